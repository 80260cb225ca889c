// Keyboard listeners over synthetic key events, on the null window system.

#include "ListenerTestSupport.h"
#include "ZelHeap.h"
#include "ZelKeyboard.h"

#include <string>
#include <vector>

namespace
{
// Sends hand-built key events to one keyboard listener and compares what its callbacks record, in
// order, with expected lists. The fixture makes and retains the listener once the null window
// stands; one helper sends characters, another key codes, both through the window system's
// dispatch. Callbacks that can capture write to the fixture's log, while plain function triggers
// write to vectors at file level. Those vectors outlive a test, so a test clears them before it
// listens.
class KeyboardListeners : public NullWindowTest
{
protected:
	void SetUp() override
	{
		NullWindowTest::SetUp();
		keyboard = ZelKeyboard_make();
		ZelRetain(keyboard);
	}
	void TearDown() override
	{
		// Stop before release: the callbacks hold `this` and write to the log. The base comes last
		// because it destroys the view and window the listener was started on.
		ZelKeyboard_stopListening(keyboard);
		ZelRelease(keyboard);
		NullWindowTest::TearDown();
	}
	void listenForTyping(ZelGraphicsView *in)
	{
		// One log for all three callbacks keeps their order relative to each other. A character
		// entry ends in its modifier set as a number, so "char:A/2" is an A typed with set 2.
		ZelKeyboard_startListeningForTypingWithCallback(
			keyboard, [this](ZelText t) { log.push_back("line:" + std::string(t)); }, [this](ZelText t) { log.push_back("word:" + std::string(t)); },
			[this](ZelText t, uint32_t m) { log.push_back("char:" + std::string(t) + "/" + std::to_string(m)); }, in);
	}
	/// A key going down in `in` that types `characters`.
	void type(std::u32string characters, uint64_t flags = 0, ZelPlatformWindow in = nullptr)
	{
		ZelPlatformEvent event;
		event.type = ZelPlatformEvent_KeyDown;
		// A null `in` means the fixture's window.
		event.window = in ? in : window;
		event.modifierFlags = flags;
		event.characters = std::move(characters);
		ZelWindowPlatform_dispatchEvent(event);
	}
	void key(ZelPlatformEventType type, uint16_t code, uint64_t flags = 0, bool repeat = false)
	{
		ZelPlatformEvent event;
		event.type = type;
		event.window = window;
		event.keyCode = code;
		event.modifierFlags = flags;
		event.isARepeat = repeat;
		ZelWindowPlatform_dispatchEvent(event);
	}

	ZelKeyboard keyboard = nullptr;
	std::vector<std::string> log;
};

std::vector<std::string> buttons;
void pressed(void) { buttons.push_back("pressed"); }
void released(void) { buttons.push_back("released"); }
std::vector<std::string> plain;
void plainCharacter(ZelText t) { plain.push_back(t); }
}

// A key's character is reported first, then the word it ends, then the line. Return after "ab c"
// so gives "char:\r/0", "word:c", "line:ab c": the space ended the word "ab" but stays in the
// line.
TEST_F(KeyboardListeners, CharactersWordsAndLines)
{
	using Log = std::vector<std::string>;
	struct Case
	{
		const char *what;
		// Each string is one key event, and one event may carry several characters, each reported
		// by itself.
		std::vector<std::u32string> keys;
		Log expected;
	};
	// The value 0xD800 is a surrogate, which a U"" literal can't spell, so that string is built
	// from a count and a value.
	const Case cases[] = {
		{"a, b, space, c, Return", {U"a", U"b", U" ", U"c", U"\r"},
			{"char:a/0", "char:b/0", "char: /0", "word:ab", "char:c/0", "char:\r/0", "word:c", "line:ab c"}},
		{"Delete edits the word and is still reported", {U"a", U"b", U"\b", U"c", U" "},
			{"char:a/0", "char:b/0", "char:\b/0", "char:c/0", "char: /0", "word:ac"}},
		{"a second space gives no word; Return on an empty line gives an empty line", {U"x", U" ", U" ", U"\r", U"\n"},
			{"char:x/0", "char: /0", "word:x", "char: /0", "char:\r/0", "line:x  ", "char:\n/0", "line:"}},
		{"a character beyond the BMP arrives whole; Delete removes it whole", {U"\U0001F600", U"\b", U"\U0001F600", U"z", U"\t"},
			{"char:\xF0\x9F\x98\x80/0", "char:\b/0", "char:\xF0\x9F\x98\x80/0", "char:z/0", "char:\t/0", "word:\xF0\x9F\x98\x80z"}},
		{"one key typing several characters", {U"e\u0301 "},
			{"char:e/0", "char:\xCC\x81/0", "char: /0", "word:e\xCC\x81"}},
		{"a value that is no character is dropped", {std::u32string(1, char32_t(0xD800)), U"q", U" "},
			{"char:q/0", "char: /0", "word:q"}},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		log.clear();
		// Each start must begin with empty text: the Delete case ends with "ac " and no Return,
		// yet the next case expects exactly "line:x  ".
		listenForTyping(view.get());
		for (const std::u32string &k : c.keys)
			type(k);
		ZelKeyboard_stopListening(keyboard);
		EXPECT_EQ(log, c.expected);
	}
}

TEST_F(KeyboardListeners, ModifierSetsOtherWindowsAndTriggerFunctions)
{
	listenForTyping(view.get());
	type(U"A", ZelPlatformModifier_Shift);
	// A control character is typed text too: code 3 with Command arrives as "\x03" with set 16.
	type(std::u32string(1, 3), ZelPlatformModifier_Command);
	// 12 is 4 + 8, two bits for three modifiers held, so not every modifier adds a bit of its own.
	type(U"x", ZelPlatformModifier_Option | ZelPlatformModifier_Control | ZelPlatformModifier_CapsLock);
	EXPECT_EQ(log, (std::vector<std::string>{"char:A/2", "char:\x03/16", "char:x/12"}));

	// Keys of another window count only while the listened window is in full screen.
	ZelPlatformWindow other = ZelWindowPlatform_createWindow(ZelPlatformWindowOptions{});
	log.clear();
	type(U"o", 0, other);
	EXPECT_TRUE(log.empty());
	ZelWindowPlatform_setFullScreen(window, true, ZelWindowPlatform_getState(window).frame);
	type(U"o", 0, other);
	EXPECT_EQ(log, std::vector<std::string>{"char:o/0"});
	ZelWindowPlatform_destroyWindow(other);
	ZelKeyboard_stopListening(keyboard);

	// The function form: characters without a modifier set; NULL triggers report nothing.
	plain.clear();
	// The view is null here, and keys of the fixture's window still arrive. "k " is one event but
	// two calls; its space would end a word, which the null word trigger leaves unreported.
	ZelKeyboard_startListeningForTyping(keyboard, nullptr, nullptr, plainCharacter, nullptr);
	type(U"k ", ZelPlatformModifier_Shift);
	EXPECT_EQ(plain, (std::vector<std::string>{"k", " "}));
	ZelKeyboard_stopListening(keyboard);
	// Stopping twice has to be tolerated, since TearDown stops the listener once more.
	ZelKeyboard_stopListening(keyboard);
	type(U"k");
	EXPECT_EQ(plain.size(), 2u) << "a stopped listener reports nothing";
}

TEST_F(KeyboardListeners, ButtonsWithRepeatAndModifierChanges)
{
	// Mac virtual key codes. That of a is 0, so a zero code is a real key and can't stand for "no
	// key".
	const uint16_t space = 0x31, shiftKey = 0x38, a = 0x00;
	const uint64_t shift = ZelPlatformModifier_Shift;
	struct Case
	{
		const char *what;
		ZelKey key;
		ZelModifierKey modifier;
		bool repeatWhenHeld;
		std::vector<std::string> expected;
	};
	// The same sequence for every listener: Space held with two repeats; a; Shift down and up; Shift+Space.
	const Case cases[] = {
		{"Space without repeats", ZelKey_Space, ZelModifierKey_None, false, {"pressed", "released"}},
		{"Space with repeats", ZelKey_Space, ZelModifierKey_None, true, {"pressed", "pressed", "pressed", "released"}},
		{"Space with Shift", ZelKey_Space, ZelModifierKey_Shift, false, {"pressed", "released"}},
		{"any key, any modifier", ZelKey_Any, ZelModifierKey_Any, false, {"pressed", "released", "pressed", "released", "released", "released", "released", "pressed", "released", "released"}},
	};
	// The any-key row traced: Space down and up give pressed, released, the repeats nothing; a
	// gives pressed, released. Shift down, up and down again give three times released, as a
	// modifier change counts as a release in both directions here. Space with Shift gives pressed,
	// released, and the last Shift change released: ten entries.
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		buttons.clear();
		ZelKeyboard_startListeningForButtons(keyboard, pressed, released, view.get(), c.key, c.modifier, c.repeatWhenHeld);
		key(ZelPlatformEvent_KeyDown, space);
		key(ZelPlatformEvent_KeyDown, space, 0, true);
		key(ZelPlatformEvent_KeyDown, space, 0, true);
		key(ZelPlatformEvent_KeyUp, space);
		key(ZelPlatformEvent_KeyDown, a);
		key(ZelPlatformEvent_KeyUp, a);
		key(ZelPlatformEvent_FlagsChanged, shiftKey, shift);
		key(ZelPlatformEvent_FlagsChanged, shiftKey, 0);
		key(ZelPlatformEvent_FlagsChanged, shiftKey, shift);
		// The modifier filter is tested against the event's flags: this press is the one the Shift
		// row reports, and the rows with modifier none skip it.
		key(ZelPlatformEvent_KeyDown, space, shift);
		key(ZelPlatformEvent_KeyUp, space, shift);
		key(ZelPlatformEvent_FlagsChanged, shiftKey, 0);
		ZelKeyboard_stopListening(keyboard);
		EXPECT_EQ(buttons, c.expected);
	}
	// Shift by name with modifier none: pressed as it goes down (whatever the filter), released as it comes up.
	buttons.clear();
	ZelKeyboard_startListeningForButtons(keyboard, pressed, released, view.get(), ZelKey_makeFromMacVirtualKeyCode(shiftKey), ZelModifierKey_None, false);
	key(ZelPlatformEvent_FlagsChanged, shiftKey, shift);
	key(ZelPlatformEvent_FlagsChanged, shiftKey, 0);
	// Another key than the one asked for, so it adds nothing to the list.
	key(ZelPlatformEvent_KeyDown, space);
	EXPECT_EQ(buttons, (std::vector<std::string>{"pressed", "released"}));
}
