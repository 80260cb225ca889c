// The JSON forms of images: pointer, surface and colour, read back with their pixels.

#include "ImagePixels.h"

#include "ZelCubemap.h"
#include "ZelGlPool.h"
#include "ZelHeap.h"
#include "ZelImageJson.h"
#include "ZelIoSurfacePool.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace imagetest;

namespace
{
const Bgra red{0, 0, 255, 255}, halfBlue{128, 0, 0, 128};

class ZelImageJsonTest : public ::testing::Test
{
protected:
	void SetUp() override { ASSERT_NE(ZelGlContext_getShared(), nullptr); }
};

// Takes over a string from the library: copies it and frees the original, so callers can use the
// result inside an expression without a leak. Null is accepted.
std::string takeText(char *text)
{
	std::string copy = text ? text : "";
	free(text);
	return copy;
}
}

TEST_F(ZelImageJsonTest, PointerFormRoundTripsOnceAndHoldsTheImageWhileTheJsonLives)
{
	Held image(makeImage(2, 1, {red, halfBlue}));
	ASSERT_NE(image.image, nullptr);
	std::string text = takeText(ZelImage_getString(image));
	// Searching backwards from position 0 can match at the start alone, so this is a test for a
	// prefix.
	EXPECT_EQ(text.rfind("{\"pointer\":", 0), 0u) << text;
	EXPECT_EQ(ZelHeap_getReferenceCount(image.image), 1) << "writing takes no reference";

	json_object *json = json_tokener_parse(text.c_str());
	// The first read claims the text for this JSON object, which then holds a reference. Reading
	// the object again finds the same image, while a second parse of the same text gets nothing.
	EXPECT_EQ(ZelImage_makeFromJson(json), image.image);
	EXPECT_EQ(ZelHeap_getReferenceCount(image.image), 2) << "the JSON object holds the image";
	EXPECT_EQ(ZelImage_makeFromJson(json), image.image) << "the same object reads it again";
	json_object *again = json_tokener_parse(text.c_str());
	{
		LogCapture log;
		EXPECT_EQ(ZelImage_makeFromJson(again), nullptr) << "a text is taken over once";
	}
	json_object_put(again);
	// Gives up the object's reference. The count falls from 2 to 1, so neither the second read nor
	// the refused one left a reference behind.
	json_object_put(json);
	EXPECT_EQ(ZelHeap_getReferenceCount(image.image), 1);
}

TEST_F(ZelImageJsonTest, PointersFromOutsideOrToFreedImagesAreRefused)
{
	Held live(makeImage(1, 1, {red}));
	char text[64];
	// The address is that of a live image, so the refusal can't come from a bad address. The text
	// needs at most 11 + 20 + 1 characters and the terminator, 33 of the 64 bytes.
	snprintf(text, sizeof text, "{\"pointer\":%llu}", (unsigned long long)(uintptr_t)live.image);
	json_object *forged = json_tokener_parse(text);
	EXPECT_EQ(ZelImage_makeFromJson(forged), nullptr) << "never written by this process";
	EXPECT_EQ(ZelHeap_getReferenceCount(live.image), 1);
	json_object_put(forged);

	// A plain pointer instead of a holder, because the image has to be freed in the middle of the
	// test, between writing the text and reading it.
	ZelImage doomed = makeImage(1, 1, {red});
	ZelImage_retain(doomed);
	std::string written = takeText(ZelImage_getString(doomed));
	ZelImage_release(doomed);
	json_object *stale = json_tokener_parse(written.c_str());
	EXPECT_EQ(ZelImage_makeFromJson(stale), nullptr) << "the image is gone";
	json_object_put(stale);

	// The address has to be a JSON number; a string of digits is refused.
	json_object *garbage = json_tokener_parse("{\"pointer\":\"12345\"}");
	EXPECT_EQ(ZelImage_makeFromJson(garbage), nullptr);
	json_object_put(garbage);
	EXPECT_EQ(takeText(ZelImage_getString(nullptr)), "null");
	EXPECT_EQ(takeText(ZelImage_getInterprocessString(nullptr)), "null");
}

TEST_F(ZelImageJsonTest, PointerFormWithOtherDimensionsSharesTheTexture)
{
	Held image(makeImage(2, 1, {red, halfBlue}));
	json_object *json = ZelImage_getJson(image);
	// Other dimensions give a new image record over the same texture, without a copy of the
	// pixels. The matching 2 x 1 further down gives back the original image itself.
	Held resized(ZelImage_makeFromJsonWithDimensions(json, 1, 1));
	ASSERT_NE(resized.image, nullptr);
	EXPECT_NE(resized.image, image.image);
	EXPECT_EQ(resized->glTextureName, image->glTextureName);
	EXPECT_EQ(resized->pixelsWide, 1u);
	EXPECT_EQ(ZelImage_makeFromJsonWithDimensions(json, 2, 1), image.image);
	json_object_put(json);
}

TEST_F(ZelImageJsonTest, ARecordOfOtherDimensionsGivesTheTextureBackUnderItsRealSize)
{
	ZelImage image = makeImage(2, 1, {red, halfBlue});
	ZelImage_retain(image);
	// Name and format are copied now, because the image may be gone by the time the pool is asked.
	GLuint name = image->glTextureName;
	GLenum internalFormat = image->glInternalFormat;
	json_object *json = ZelImage_getJson(image);
	ZelImage resized = ZelImage_makeFromJsonWithDimensions(json, 5, 3);
	ZelImage_retain(resized);
	// The JSON object holds the image too, so both have to let go before the resized record is the
	// last user of the texture.
	ZelImage_release(image);
	json_object_put(json);
	ZelImage_release(resized);  // the texture's last use

	GLuint asOriginal = 0, asRecord = 0;
	ZelGlContext_perform([&](ZelGlContext context) {
		// Both sizes are taken before either is handed back. A texture filed as 5 x 3 would come
		// back here, and a later user would get a 2 x 1 texture in its place.
		asRecord = ZelGlTexturePool_use(context, ZelGlTexturePool_Allocate, GL_TEXTURE_2D, internalFormat, 5, 3, GL_BGRA, nullptr);
		asOriginal = ZelGlTexturePool_use(context, ZelGlTexturePool_Allocate, GL_TEXTURE_2D, internalFormat, 2, 1, GL_BGRA, nullptr);
	});
	EXPECT_NE(asRecord, name) << "not filed under the record's size";
	EXPECT_EQ(asOriginal, name) << "filed under the texture's own size";
	ZelGlTexturePool_disuse(ZelGlTexturePool_Allocate, GL_TEXTURE_2D, internalFormat, 5, 3, asRecord);
	ZelGlTexturePool_disuse(ZelGlTexturePool_Allocate, GL_TEXTURE_2D, internalFormat, 2, 1, asOriginal);
}

TEST_F(ZelImageJsonTest, ColourForm)
{
	json_object *json = json_tokener_parse(R"({"pixelsWide": 4, "pixelsHigh": 2, "scaleFactor": 2, "color": {"r": 1, "g": 0, "b": 0, "a": 1}})");
	Held image(ZelImage_makeFromJson(json));
	json_object_put(json);
	ASSERT_NE(image.image, nullptr);
	EXPECT_EQ(image->pixelsWide, 4u);
	EXPECT_EQ(image->pixelsHigh, 2u);
	// The text asks for a scale of 2, but the colour form leaves the factor at 1.
	EXPECT_EQ(image->scaleFactor, 1.f);
	for (Bgra p : pixelsOf(image))
		EXPECT_TRUE(near(p, red)) << p;

	// In turn: a zero, an oversized, a negative and a quoted width, no width, no colour, and an
	// array in place of an object.
	for (const char *refused : {
			 R"({"pixelsWide": 0, "pixelsHigh": 2, "color": {"r": 1, "g": 0, "b": 0, "a": 1}})",
			 R"({"pixelsWide": 70000, "pixelsHigh": 2, "color": {"r": 1, "g": 0, "b": 0, "a": 1}})",
			 R"({"pixelsWide": -4, "pixelsHigh": 2, "color": {"r": 1, "g": 0, "b": 0, "a": 1}})",
			 R"({"pixelsWide": "4", "pixelsHigh": 2, "color": {"r": 1, "g": 0, "b": 0, "a": 1}})",
			 R"({"pixelsHigh": 2, "color": {"r": 1, "g": 0, "b": 0, "a": 1}})",
			 R"({"pixelsWide": 4, "pixelsHigh": 2})",
			 R"([1, 2])",
		 })
	{
		json_object *bad = json_tokener_parse(refused);
		EXPECT_EQ(ZelImage_makeFromJson(bad), nullptr) << refused;
		json_object_put(bad);
	}
	EXPECT_EQ(ZelImage_makeFromJson(nullptr), nullptr);
}

TEST_F(ZelImageJsonTest, SurfaceFormRoundTripsWithPixelsAndScaleOnce)
{
	Held image(makeImage(2, 1, {red, halfBlue}));
	image->scaleFactor = 2;
	size_t busy = ZelIoSurfacePool_getBusyCount();
	std::string text = takeText(ZelImage_getInterprocessString(image));
	json_object *json = json_tokener_parse(text.c_str());
	// A null result pointer asks whether the member exists and fetches nothing.
	ASSERT_TRUE(json_object_object_get_ex(json, "ioSurface", nullptr)) << text;
	EXPECT_EQ(ZelIoSurfacePool_getBusyCount(), busy + 1);

	// Reading copies the pixels into an image of its own and signals the surface, so the copy
	// stays readable afterwards.
	Held copy(ZelImage_makeFromJson(json));
	ASSERT_NE(copy.image, nullptr);
	EXPECT_EQ(copy->scaleFactor, 2.f);
	std::vector<Bgra> p = pixelsOf(copy);
	ASSERT_EQ(p.size(), 2u);
	EXPECT_TRUE(near(p[0], red)) << p[0];
	EXPECT_TRUE(near(p[1], halfBlue)) << p[1];
	EXPECT_EQ(ZelIoSurfacePool_getBusyCount(), busy) << "the reader signalled the surface";
	LogCapture log;
	// Unlike the pointer form, even the same JSON object can't be read twice: the first read gave
	// the surface back.
	EXPECT_EQ(ZelImage_makeFromJson(json), nullptr) << "a surface is read once";
	json_object_put(json);
}

TEST_F(ZelImageJsonTest, SurfaceFormChecksIdAndSizeAndScalesOnRequest)
{
	Held image(makeImage(2, 1, {red, red}));
	json_object *json = ZelImage_getInterprocessJson(image);
	ASSERT_NE(json, nullptr);
	// The real id is needed for the first forged text, which names the live 2 x 1 surface but
	// claims 64 x 64. The others use ids of zero, below zero and 1000 too high.
	int64_t id = json_object_get_int64(json_object_object_get(json, "ioSurface"));
	LogCapture log;
	// The plain literals are wrapped in std::string because the elements of a braced list must
	// share one type for the loop to deduce it.
	for (std::string forged : {
			 "{\"ioSurface\": " + std::to_string(id) + ", \"pixelsWide\": 64, \"pixelsHigh\": 64}",
			 std::string("{\"ioSurface\": 0, \"pixelsWide\": 4, \"pixelsHigh\": 2}"),
			 std::string("{\"ioSurface\": -3, \"pixelsWide\": 2, \"pixelsHigh\": 1}"),
			 "{\"ioSurface\": " + std::to_string(id + 1000) + ", \"pixelsWide\": 2, \"pixelsHigh\": 1}",
		 })
	{
		json_object *bad = json_tokener_parse(forged.c_str());
		EXPECT_EQ(ZelImage_makeFromJson(bad), nullptr) << forged;
		json_object_put(bad);
	}
	EXPECT_TRUE(log.contains("No surface"));

	// The genuine form still works after the refusals, so a refused text doesn't use up the
	// surface it names. One colour throughout keeps the expected pixels simple after scaling 2 x 1
	// to 4 x 2.
	Held scaled(ZelImage_makeFromJsonWithDimensions(json, 4, 2));
	json_object_put(json);
	ASSERT_NE(scaled.image, nullptr);
	EXPECT_EQ(scaled->pixelsWide, 4u);
	EXPECT_EQ(scaled->pixelsHigh, 2u);
	for (Bgra p : pixelsOf(scaled))
		EXPECT_TRUE(near(p, red)) << p;
}

TEST_F(ZelImageJsonTest, CubeMapJsonCarriesItsFaces)
{
	Held top(makeImage(1, 1, {red}));
	// The fifth argument is the top face; the other five are left out to show how missing faces
	// are written and read.
	ZelCubemap cubemap = ZelCubemap_makeFromImages(nullptr, nullptr, nullptr, nullptr, top, nullptr);
	ZelCubemap_retain(cubemap);
	std::string text = takeText(ZelCubemap_getString(cubemap));
	// The cube map goes before its text is read, but the holder above keeps the face alive, so the
	// pointer in the text stays valid.
	ZelCubemap_release(cubemap);
	EXPECT_NE(text.find("\"front\":null"), std::string::npos) << text;

	json_object *json = json_tokener_parse(text.c_str());
	ZelCubemap read = ZelCubemap_makeFromJson(json);
	ZelCubemap_retain(read);
	EXPECT_EQ(ZelCubemap_getTop(read), top.image);
	EXPECT_EQ(ZelCubemap_getFront(read), nullptr);
	EXPECT_EQ(ZelCubemap_getBottom(read), nullptr);
	json_object_put(json);
	// One reference is the test's own and one the cube map's; the JSON object's share has gone.
	EXPECT_EQ(ZelHeap_getReferenceCount(top.image), 2) << "the cube map holds its face after the JSON went";
	ZelCubemap_release(read);

	ZelCubemap empty = ZelCubemap_makeFromJson(nullptr);
	ZelCubemap_retain(empty);
	EXPECT_EQ(ZelCubemap_getTop(empty), nullptr);
	ZelCubemap_release(empty);
	EXPECT_EQ(takeText(ZelCubemap_getString(nullptr)), "null");
}
