// Fonts: JSON with its defaults, summary, equality and order; which typeface
// a font name and a character resolve to.

#include "ZelFont.h"

#include "LogCapture.h"
#include "TextTestSupport.h"

#include <json-c/json.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{

// Takes ownership of a string from malloc and frees it after copying. A null becomes the text
// "<NULL>", because building a std::string from a null pointer is undefined.
std::string take(char *text)
{
	std::string s = text ? text : "<NULL>";
	free(text);
	return s;
}

// The parsed tree is released before the font is returned, so tests that go on using the font's
// name retain the font first. For the text "null" json-c gives a null pointer, which
// json_object_put accepts.
ZelFont fontFromJson(const char *text)
{
	json_object *json = json_tokener_parse(text);
	ZelFont font = ZelFont_makeFromJson(json);
	json_object_put(json);
	return font;
}

TEST(ZelFont, JsonDefaultsDifferFromTheDefaultFont)
{
	// Three inputs without any font fields: a null pointer, a JSON string and an empty object. The
	// string does not become the font's name.
	for (const char *json : {"null", "\"Avenir\"", "{}"})
	{
		ZelFont font = fontFromJson(json);
		EXPECT_EQ(font.fontName, nullptr);
		EXPECT_EQ(font.pointSize, 0);
		EXPECT_EQ(font.underline, 0u);
		EXPECT_TRUE(ZelColor_areEqual(font.color, ZelColor_makeWithRGBA(1, 1, 1, 1)));
		EXPECT_EQ(font.alignment, ZelHorizontalAlignment_Left);
		EXPECT_EQ(font.characterSpacing, 1);
		EXPECT_EQ(font.lineSpacing, 1);
	}
	ZelFont standard = ZelFont_makeDefault();
	EXPECT_EQ(standard.pointSize, 18);
	EXPECT_EQ(standard.alignment, ZelHorizontalAlignment_Center);
	// rfind with position 0 can match only at the start, so comparing it with 0 tests for a
	// prefix.
	EXPECT_EQ(take(ZelFont_getSummary(standard)).rfind("No font 18pt<ul>", 0), 0u);
}

TEST(ZelFont, RoundTripsThroughJson)
{
	ZelFont font = fontFromJson("{\"fontName\":\"AvenirNext-DemiBold\",\"pointSize\":13,\"underline\":true,"
								"\"color\":{\"r\":0.5,\"g\":0.25,\"b\":1,\"a\":0.75},\"alignment\":\"right\",\"characterSpacing\":1.1,\"lineSpacing\":2}");
	ZelFont_retain(font);
	EXPECT_STREQ(font.fontName, "AvenirNext-DemiBold");
	EXPECT_EQ(font.alignment, ZelHorizontalAlignment_Right);
	std::string json = take(ZelFont_getString(font));
	EXPECT_EQ(json.rfind("{\"fontName\":\"AvenirNext-DemiBold\",\"pointSize\":13.0,\"underline\":true,\"color\":", 0), 0u) << json;
	// The 17 digits bring back exactly the double that was written, so the font read again is
	// neither less nor greater than the first. The summary below shows the same spacing as 1.1.
	EXPECT_NE(json.find("\"alignment\":\"right\",\"characterSpacing\":1.1000000000000001,\"lineSpacing\":2.0}"), std::string::npos) << json;
	ZelFont again = fontFromJson(json.c_str());
	ZelFont_retain(again);
	EXPECT_TRUE(ZelFont_areEqual(font, again));
	EXPECT_FALSE(ZelFont_isLessThan(font, again));
	EXPECT_FALSE(ZelFont_isLessThan(again, font));

	std::string summary = take(ZelFont_getSummary(font));
	EXPECT_EQ(summary.rfind("AvenirNext-DemiBold 13pt<ul><li>color ", 0), 0u) << summary;
	EXPECT_NE(summary.find("</li><li>underlined</li><li>Right-aligned</li><li>character spacing: 1.1</li><li>line spacing: 2</li></ul>"),
			  std::string::npos) << summary;
	ZelFont_release(again);
	ZelFont_release(font);

	ZelFont unnamed = ZelFont_makeDefault();
	std::string unnamedJson = take(ZelFont_getString(unnamed));
	EXPECT_EQ(unnamedJson.rfind("{\"fontName\":null,", 0), 0u);
	// A missing name must come back as a null pointer, not as the text "null".
	EXPECT_EQ(fontFromJson(unnamedJson.c_str()).fontName, nullptr);
	EXPECT_EQ(take(ZelFont_getSummary(unnamed)).find("<li>underlined</li>"), std::string::npos);
}

TEST(ZelFont, EqualWithinToleranceYetOrdered)
{
	// Both fonts share one name, so only the size differs, by 0.000001 point: equality tolerates
	// that, while the order still tells them apart.
	ZelFont a = pinnedFont(20), b = pinnedFont(20.000001);
	EXPECT_TRUE(ZelFont_areEqual(a, b));
	EXPECT_TRUE(ZelFont_isLessThan(a, b));
	EXPECT_FALSE(ZelFont_isLessThan(b, a));
	ZelFont red = a;
	red.color = ZelColor_makeWithRGBA(1, 0, 0, 1);
	EXPECT_FALSE(ZelFont_areEqual(a, red));
	EXPECT_TRUE(ZelFont_isLessThan(red, a)); // green 0 < 1
}

TEST(ZelFont, NamesResolveToInstalledTypefaces)
{
	// Capturing starts before the first lookup, so that the loop at the end sees the log lines of
	// every lookup here, those for the null and unknown names included.
	LogCapture log;
	EXPECT_NE(zel::text::getFontFile(pinnedFamily).find("DejaVuSans.ttf"), std::string::npos);
	// The composition's names that this machine lacks: the configured geometric sans, by weight.
	struct Case
	{
		const char *name, *file;
	};
	// Each file is matched as a part of the path. The ".ttf" in the last row keeps
	// DejaVuSans-BoldOblique.ttf from matching.
	const Case cases[] = {
		{"Avenir-Medium", "URWGothic-Book"},
		{"AvenirNext-DemiBold", "URWGothic-Demi"},
		{"AvenirNextCondensed-Regular", "URWGothic-Book"},
		{"AvenirNext-Regular", "URWGothic-Book"},
		{"DejaVuSans-Bold", "DejaVuSans-Bold.ttf"}, // a PostScript name the machine has
	};
	for (const Case &c : cases)
		EXPECT_NE(zel::text::getFontFile(c.name).find(c.file), std::string::npos) << c.name << ": " << zel::text::getFontFile(c.name);
	// Which file stands in for no name or an unknown one depends on the machine, so only a
	// non-empty answer is required.
	EXPECT_FALSE(zel::text::getFontFile(nullptr).empty());
	EXPECT_FALSE(zel::text::getFontFile("No Such Typeface-Bold").empty());
	for (const ZelLogRecord &line : log.lines())
		EXPECT_EQ(line.message.rfind("Error: ", 0), std::string::npos) << line.message;
}

TEST(ZelFont, SymbolsAndEmojiComeFromFallbacks)
{
	struct Case
	{
		// The character after it, 0 for none: the variation selector 0xFE0F asks for the emoji
		// form, 0xFE0E for the text form.
		uint32_t codePoint, next;
		bool colour;
	};
	// ➞ ← ⚡️ ❏ ⬇︎ 🙁
	const Case cases[] = {{0x279E, 0, false}, {0x2190, 0, false}, {0x26A1, 0xFE0F, true}, {0x274F, 0, false}, {0x2B07, 0xFE0E, false}, {0x1F641, 0, true}};
	for (const Case &c : cases)
	{
		std::string file = zel::text::getFontFileForCharacter("Avenir-Medium", c.codePoint, c.next);
		// Checked on its own, since an empty path would also pass the next check wherever no
		// colour is expected.
		EXPECT_FALSE(file.empty()) << std::hex << c.codePoint;
		EXPECT_EQ(file.find("NotoColorEmoji") != std::string::npos, c.colour) << std::hex << c.codePoint << ": " << file;
	}
	// The substitute for the named typeface has this letter itself, so no fallback is taken.
	EXPECT_NE(zel::text::getFontFileForCharacter("Avenir-Medium", 'A', 0).find("URWGothic"), std::string::npos);
	EXPECT_EQ(zel::text::getFontFileForCharacter("Avenir-Medium", 0x10FFFD, 0), ""); // no typeface has it
}

}
