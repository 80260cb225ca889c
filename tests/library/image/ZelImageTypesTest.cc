// Colour depth and wrap mode values.

#include "ZelImage.h"
#include "ZelImageColorDepth.h"
#include "ZelImageWrapMode.h"
#include "ZelList_ZelImageColorDepth.h"
#include "ZelList_ZelImageWrapMode.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
// Checks how colour depths and wrap modes convert to and from JSON, summaries, lists of allowed
// values and OpenGL internal formats. Tables pair an input with its expected value, and inputs
// that match no known name are expected to give a default. Two helpers handle ownership: one
// copies a C string and frees the original, the other parses text, converts it and drops the JSON
// object. The internal format checks also run backwards, from a stored format to its depth.
std::string takeText(char *text)
{
	std::string result = text ? text : "(null)";
	free(text);
	return result;
}

template <typename F>
auto fromJson(const char *text, F read)
{
	// Null text skips the parser, so the converter itself receives a null object and its default
	// can be checked.
	json_object *json = text ? json_tokener_parse(text) : nullptr;
	auto value = read(json);
	// The reference is dropped only after the conversion, since the converter reads from the
	// object; the returned enum doesn't depend on it.
	json_object_put(json);
	return value;
}
}

TEST(ZelImageColorDepth, JsonSummaryAndAllowedValues)
{
	// Matching is exact: "16BPC" in capitals and the bare number 16, which parses as an integer
	// and not a string, both give 8 bits.
	struct { const char *json; ZelImageColorDepth value; } rows[] = {
		{"\"8bpc\"", ZelImageColorDepth_8}, {"\"16bpc\"", ZelImageColorDepth_16}, {"\"32bpc\"", ZelImageColorDepth_32},
		{"\"16BPC\"", ZelImageColorDepth_8}, {"16", ZelImageColorDepth_8}, {nullptr, ZelImageColorDepth_8},
	};
	for (const auto &row : rows)
		EXPECT_EQ(fromJson(row.json, ZelImageColorDepth_makeFromJson), row.value) << (row.json ? row.json : "NULL");
	EXPECT_EQ(takeText(ZelImageColorDepth_getString(ZelImageColorDepth_16)), "\"16bpc\"");
	EXPECT_EQ(takeText(ZelImageColorDepth_getString((ZelImageColorDepth)3)), "\"\"");
	EXPECT_EQ(takeText(ZelImageColorDepth_getSummary(ZelImageColorDepth_32)), "32 bits per channel");
	EXPECT_EQ(takeText(ZelImageColorDepth_getSummary((ZelImageColorDepth)5)), "0 bits per channel");
	ZelList_ZelImageColorDepth list = ZelImageColorDepth_getAllowedValues();
	ASSERT_EQ(ZelListGetCount_ZelImageColorDepth(list), 3u);
	// List indices start at 1, so index 3 is the last of three values.
	EXPECT_EQ(ZelListGetValue_ZelImageColorDepth(list, 3), ZelImageColorDepth_32);
	ZelList_ZelImageColorDepth_retain(list);
	ZelList_ZelImageColorDepth_release(list);
}

TEST(ZelImageColorDepth, InternalFormats)
{
	// Depth 7 is no enumerator and is expected to give the 8-bit format, here GL_LUMINANCE8.
	struct { GLenum base; ZelImageColorDepth depth; GLenum internal; } rows[] = {
		{GL_BGRA, ZelImageColorDepth_16, GL_RGBA16F_ARB}, {GL_RGBA, ZelImageColorDepth_32, GL_RGBA32F_ARB}, {GL_BGRA, ZelImageColorDepth_8, GL_RGBA},
		{GL_YCBCR_422_APPLE, ZelImageColorDepth_8, GL_RGB}, {GL_BGR, ZelImageColorDepth_16, GL_RGB16F_ARB}, {GL_RGB, ZelImageColorDepth_32, GL_RGB32F_ARB},
		{GL_LUMINANCE, (ZelImageColorDepth)7, GL_LUMINANCE8}, {GL_LUMINANCE, ZelImageColorDepth_32, GL_LUMINANCE32F_ARB},
		{GL_LUMINANCE_ALPHA, ZelImageColorDepth_8, GL_LUMINANCE8_ALPHA8}, {GL_LUMINANCE_ALPHA, ZelImageColorDepth_16, GL_LUMINANCE_ALPHA16F_ARB},
	};
	for (const auto &row : rows)
		EXPECT_EQ(ZelImageColorDepth_getGlInternalFormat(row.base, row.depth), row.internal) << row.base << " " << row.depth;
	// An image stored in the internal format of a depth has that depth.
	for (GLenum base : {GL_RGB, GL_BGR, GL_YCBCR_422_APPLE, GL_RGBA, GL_BGRA, GL_LUMINANCE, GL_LUMINANCE_ALPHA})
		for (ZelImageColorDepth depth : {ZelImageColorDepth_8, ZelImageColorDepth_16, ZelImageColorDepth_32})
		{
			// Everything but the internal format stays zero, so the depth has to be worked out
			// from that field alone.
			_ZelImage record{};
			record.glInternalFormat = ZelImageColorDepth_getGlInternalFormat(base, depth);
			EXPECT_EQ(ZelImage_getColorDepth(&record), depth) << base << " " << depth;
		}
	// Capturing starts here, so the log holds only what the next call writes; 1902 in the message
	// is hexadecimal.
	LogCapture log;
	EXPECT_EQ(ZelImageColorDepth_getGlInternalFormat(GL_DEPTH_COMPONENT, ZelImageColorDepth_8), (GLenum)GL_RGB);
	EXPECT_TRUE(log.contains("Error: Unknown baseFormat 1902 (GL_DEPTH_COMPONENT)"));
}

TEST(ZelImageWrapMode, JsonSummaryAndAllowedValues)
{
	struct { const char *json; ZelImageWrapMode value; } rows[] = {
		{"\"none\"", ZelImageWrapMode_None}, {"\"clamp\"", ZelImageWrapMode_ClampEdge}, {"\"repeat\"", ZelImageWrapMode_Repeat},
		{"\"mirror\"", ZelImageWrapMode_MirroredRepeat}, {"\"Mirror\"", ZelImageWrapMode_None}, {"3", ZelImageWrapMode_None},
	};
	// The JSON text is streamed without a null check, so a null row added here would need the
	// fallback used for colour depths.
	for (const auto &row : rows)
		EXPECT_EQ(fromJson(row.json, ZelImageWrapMode_makeFromJson), row.value) << row.json;
	EXPECT_EQ(takeText(ZelImageWrapMode_getString(ZelImageWrapMode_ClampEdge)), "\"clamp\"");
	EXPECT_EQ(takeText(ZelImageWrapMode_getString((ZelImageWrapMode)4)), "\"\"");
	EXPECT_EQ(takeText(ZelImageWrapMode_getSummary(ZelImageWrapMode_MirroredRepeat)), "Mirror Repeat");
	EXPECT_EQ(takeText(ZelImageWrapMode_getSummary((ZelImageWrapMode)4)), "");
	ZelList_ZelImageWrapMode list = ZelImageWrapMode_getAllowedValues();
	ASSERT_EQ(ZelListGetCount_ZelImageWrapMode(list), 4u);
	EXPECT_EQ(ZelListGetValue_ZelImageWrapMode(list, 1), ZelImageWrapMode_None);
	EXPECT_EQ(ZelListGetValue_ZelImageWrapMode(list, 4), ZelImageWrapMode_MirroredRepeat);
	ZelList_ZelImageWrapMode_retain(list);
	ZelList_ZelImageWrapMode_release(list);
}
