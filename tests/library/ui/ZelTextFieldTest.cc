// The text field: focus by presses inside and outside, typing only while
// focused, validators with the insertion position, the end of a session
// exactly once, and the field drawn by its theme (placeholder faint, caret
// in an empty focused field).

#include "UiTestSupport.h"

#include "../text/TextTestSupport.h"
#include "ZelList_ZelInteraction.h"
#include "ZelTextField.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct Calls
{
	int validated = 0, ended = 0;
	std::string lastText;
	const char *replacement = nullptr;
};

std::vector<std::pair<uint32_t, uint16_t>> charactersSeen;

bool acceptDigits(ZelText, uint32_t character, uint16_t position)
{
	charactersSeen.push_back({character, position});
	return character >= '0' && character <= '9';
}

bool validateText(void *userData, ZelText text, ZelText *replacement)
{
	Calls *calls = static_cast<Calls *>(userData);
	++calls->validated;
	calls->lastText = text;
	if (!calls->replacement)
		return false;
	*replacement = ZelText_make(calls->replacement);
	return true;
}

void sessionEnded(void *userData, ZelText text)
{
	Calls *calls = static_cast<Calls *>(userData);
	++calls->ended;
	calls->lastText = text;
}

/// A field of the pinned font, its last layer as the window's root, and interactions in that window.
struct Field
{
	Calls calls;
	ZelTextField field;
	Held *layer = nullptr;
	explicit Field(int64_t lineCount = 1)
	{
		field = ZelTextField_make(lineCount, &calls);
		ZelRetain(field);
		ZelUiTheme theme = ZelUiTheme_makeTextFieldRounded(pinnedFont(24), ZelAnchor_make(ZelHorizontalAlignment_Left, ZelVerticalAlignment_Top),
														   ZelPoint2d{0.02f, 0.01f}, ZelColor{0, 0, 0, 0.7f}, ZelColor{0, 0, 0, 0.8f},
														   ZelColor{0, 0, 0, 1}, ZelColor{1, 1, 1, 0.5f}, ZelColor{1, 1, 1, 0.6f}, ZelColor{1, 1, 1, 1},
														   ZelColor{0.46f, 0.46f, 0.46f, 1}, ZelColor{0.46f, 0.48f, 0.49f, 1}, ZelColor{0.46f, 0.48f, 1, 1},
														   0.005, ZelColor{0, 0, 0, 1}, ZelColor{0.7f, 0.84f, 1, 1}, 0.5);
		ZelTextField_setTheme(field, theme);
		ZelTextField_setLayerWidth(field, 0.5);
		ZelTextField_setValidateTextInputCallback(field, validateText);
		ZelTextField_setSessionEndedCallback(field, sessionEnded);
		render();
	}
	~Field()
	{
		delete layer;
		ZelRelease(field);
	}
	ZelLayer render()
	{
		delete layer;
		layer = new Held(ZelTextField_createTextLayer(field));
		return (ZelLayer)layer->value;
	}
	/// One interaction at `point` in a 1024 × 768 window showing the field's layer.
	bool interact(ZelInteractionType type, ZelPoint2d point, int clickCount = 1, unsigned long pixelsWide = 1024)
	{
		ZelInteraction interaction = ZelInteraction_make();
		interaction.position = point;
		interaction.type = type;
		interaction.isPressed = type == ZelInteractionType_Press;
		interaction.clickCount = clickCount;
		ZelList_ZelInteraction list = ZelListCreate_ZelInteraction();
		ZelListAppendValue_ZelInteraction(list, interaction);
		ZelRenderedLayers layers = ZelRenderedLayers_make((ZelLayer)layer->value, pixelsWide, 768, 1, list);
		Held hold(layers);
		return ZelTextField_onRenderedLayers(field, &layers);
	}
	void type(const char *character, uint32_t modifiers = 0) { ZelTextField_onTypedCharacter(field, ZelText_make(character), modifiers); }
	std::string text() { return taken(strdup(ZelTextField_getText(field))); }
	void focus() { ASSERT_TRUE(interact(ZelInteractionType_Press, ZelPoint2d{0, 0})); }
};

const ZelPoint2d outside = {0.9f, 0.5f};

ZelLayer child(ZelLayer group, const char *name)
{
	for (ZelLayer layer : childrenOf(group))
		if (nameOf(layer) == name)
			return layer;
	return nullptr;
}
}

TEST(TextField, FocusFromPressesAndTypingOnlyWhileFocused)
{
	Field f;
	f.type("7");
	EXPECT_EQ(f.text(), "");
	// The first rendered layers bring a new window size; a move that changes nothing then asks for nothing.
	EXPECT_TRUE(f.interact(ZelInteractionType_Move, outside));
	EXPECT_FALSE(f.interact(ZelInteractionType_Move, outside));
	// A press inside focuses, places the cursor and asks for a redraw.
	EXPECT_TRUE(f.interact(ZelInteractionType_Press, ZelPoint2d{0, 0}));
	f.type("4");
	f.type("2");
	f.type("ab"); // several code points: ignored
	EXPECT_EQ(f.text(), "42");
	EXPECT_EQ(f.calls.ended, 0);
	// A press outside unfocuses: the session ends once, with the text.
	EXPECT_TRUE(f.interact(ZelInteractionType_Press, outside));
	EXPECT_EQ(f.calls.validated, 1);
	EXPECT_EQ(f.calls.ended, 1);
	EXPECT_EQ(f.calls.lastText, "42");
	f.type("9");
	EXPECT_EQ(f.text(), "42");
	EXPECT_FALSE(f.interact(ZelInteractionType_Press, outside));
	EXPECT_EQ(f.calls.ended, 1);
}

TEST(TextField, KeysThatEndTheSession)
{
	struct Case
	{
		int64_t lines;
		const char *key;
		uint32_t modifiers;
		bool ends;
	} cases[] = {
		{1, "\x1B", 0, true},  {1, "\x03", 0, true},  {1, "\x0D", 0, true},	{1, "\x09", 16, true},
		{2, "\x0D", 0, false}, {2, "\x09", 0, false}, {2, "\x1B", 0, true},	{1, "\x03", 16, false},
	};
	for (const Case &c : cases)
	{
		Field f(c.lines);
		f.focus();
		f.calls.replacement = "replaced";
		f.type(c.key, c.modifiers);
		std::string what = std::to_string((int)c.key[0]) + " with " + std::to_string(c.lines) + " lines";
		EXPECT_EQ(f.calls.ended, c.ends ? 1 : 0) << what;
		EXPECT_EQ(f.calls.validated, c.ends ? 1 : 0) << what;
		if (c.ends)
		{
			EXPECT_EQ(f.text(), "replaced") << what;
			EXPECT_EQ(f.calls.lastText, "replaced") << what;
			// Unfocused now: Escape does nothing more.
			f.type("\x1B");
			EXPECT_EQ(f.calls.ended, 1) << what;
		}
	}
}

TEST(TextField, CharacterValidatorSeesTheInsertionPosition)
{
	Field f;
	ZelTextField_setValidateCharInputCallback(f.field, acceptDigits);
	f.focus();
	charactersSeen.clear();
	f.type("1");
	f.type("x");
	f.type("2");
	f.type("3");
	EXPECT_EQ(f.text(), "123");
	ASSERT_EQ(charactersSeen.size(), 4u);
	EXPECT_EQ(charactersSeen[2], (std::pair<uint32_t, uint16_t>{'2', 1}));
	EXPECT_EQ(charactersSeen[3], (std::pair<uint32_t, uint16_t>{'3', 2}));
	// Control keys never reach it; a selection's lower end is the position.
	f.type("\x1C");		   // Left
	f.type("\x1C", 2);	   // Shift+Left
	f.type("\x1C", 2);	   // Shift+Left: 0 ... 1 ... selected from 2 down to 0
	charactersSeen.clear();
	f.type("9");
	ASSERT_EQ(charactersSeen.size(), 1u);
	EXPECT_EQ(charactersSeen[0].second, 0);
	EXPECT_EQ(f.text(), "93");
}

TEST(TextField, SetTextTruncatesAndRendersThroughTheTheme)
{
	Field f(2);
	ZelTextField_setText(f.field, ZelText_make("a\nb\nc"));
	EXPECT_EQ(f.text(), "a\nb");
	ZelTextField_setLineCount(f.field, 1);
	EXPECT_EQ(f.text(), "a");
	ZelTextField_setText(f.field, nullptr);
	EXPECT_EQ(f.text(), "");

	// Empty and unfocused: the placeholder at a quarter of the text colour's alpha.
	ZelTextField_setPlaceholderText(f.field, ZelText_make("Seconds"));
	ZelLayer layer = f.render();
	EXPECT_NE(ZelLayer_getId(layer), 0u);
	ZelLayer text = child(layer, "Text");
	ASSERT_NE(text, nullptr);
	EXPECT_STREQ(ZelSceneObject_getText(text), "Seconds");
	EXPECT_NEAR(ZelSceneObject_getTextFont(text).color.a, 0.7f * 0.25f, 1e-6);
	EXPECT_EQ(child(layer, "Text Cursor"), nullptr);

	// Focused and empty without a placeholder: still a caret.
	ZelTextField_setPlaceholderText(f.field, ZelText_make(""));
	f.focus();
	layer = f.render();
	EXPECT_EQ(child(layer, "Text"), nullptr);
	EXPECT_NE(child(layer, "Text Cursor"), nullptr);

	// With text: drawn at full alpha with the active colour, a selection highlighted.
	f.type("1");
	f.type("2");
	f.type("\x1C", 2);
	layer = f.render();
	ZelLayer shown = child(layer, "Text");
	ASSERT_NE(shown, nullptr);
	EXPECT_STREQ(ZelSceneObject_getText(shown), "12");
	EXPECT_NEAR(ZelSceneObject_getTextFont(shown).color.a, 1, 1e-6);
	EXPECT_NE(child(layer, "Text Highlight 0"), nullptr);
	EXPECT_NE(child(layer, "Text Cursor"), nullptr);
}

TEST(TextField, ClicksPlaceTheCursorInTheLaidOutText)
{
	Field f;
	ZelTextField_setText(f.field, ZelText_make("123456"));
	f.render();
	f.focus();
	// A click at the text's left edge puts the cursor before the first character.
	ZelLayer layer = f.render();
	ZelLayer text = child(layer, "Text");
	ASSERT_NE(text, nullptr);
	ZelPoint3d textAt = ZelSceneObject_getTranslation(text);
	EXPECT_TRUE(f.interact(ZelInteractionType_Press, ZelPoint2d{textAt.x + 0.001f, textAt.y - 0.02f}));
	f.type("0");
	EXPECT_EQ(f.text(), "0123456");
	// A double click selects the word; typing replaces it.
	f.render();
	EXPECT_TRUE(f.interact(ZelInteractionType_Press, ZelPoint2d{textAt.x + 0.05f, textAt.y - 0.02f}, 2));
	f.type("9");
	EXPECT_EQ(f.text(), "9");
}

TEST(TextField, DragsAndWindowSizes)
{
	Field f;
	ZelTextField_setText(f.field, ZelText_make("123456"));
	f.render();
	f.focus();
	ZelLayer text = child(f.render(), "Text");
	ASSERT_NE(text, nullptr);
	ZelPoint3d textAt = ZelSceneObject_getTranslation(text);
	ZelPoint2d start = {textAt.x + 0.001f, textAt.y - 0.02f};
	EXPECT_TRUE(f.interact(ZelInteractionType_Press, start));
	// A drag that moves nothing asks for nothing; a new window size still asks for a redraw.
	EXPECT_FALSE(f.interact(ZelInteractionType_Drag, start));
	EXPECT_TRUE(f.interact(ZelInteractionType_Drag, start, 0, 800));
	// A drag across the text selects it: typing replaces the selection.
	EXPECT_TRUE(f.interact(ZelInteractionType_Drag, ZelPoint2d{start.x + 0.5f, start.y}, 0, 800));
	f.type("7");
	EXPECT_EQ(f.text(), "7");
}
