// The console window on an X display: lines appended from a worker, drawn
// dark on white; typing through the window system's key events reaches the
// triggers; Backspace changes nothing; the Edit menu's shortcuts; closing.

#include "ZelWindowText.h"

#include "ZelApp.h"
#include "ZelClipboard.h"
#include "ZelHeap.h"
#include "ZelText.h"
#include "ZelWindowPlatform.h"

#include "LogCapture.h"
#include "WindowSystemFixture.h"

#include <X11/Xutil.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Guards the three vectors below, which record() fills and the test bodies read and clear.
std::mutex reportsMutex;
std::vector<std::string> lines, words, characters;
// Holds a reference while the characters are copied into a std::string, so the entry outlives the
// ZelText. A null text is recorded as an empty string.
void record(std::vector<std::string> &into, ZelText text)
{
	ZelRetain(text);
	std::lock_guard<std::mutex> lock(reportsMutex);
	into.push_back(text ? text : "");
	ZelRelease(text);
}
// The triggers are passed without a context argument, which is why their reports land in vectors
// at file level.
void onLine(ZelText text) { record(lines, text); }
void onWord(ZelText text) { record(words, text); }
void onCharacter(ZelText text) { record(characters, text); }

// The tests make, change, close and release the window through onWorker, while the test's own
// thread pumps, dispatches events and queries the console's state.
class ConsoleWindow : public WindowSystemFixture
{
protected:
	void SetUp() override
	{
		WindowSystemFixture::SetUp();
		// A skip in the base SetUp returns only from that function, so it has to be checked for
		// here.
		if (IsSkipped())
			return;
		// The vectors outlive each test, so reports left by an earlier one are dropped here.
		std::lock_guard<std::mutex> lock(reportsMutex);
		lines.clear();
		words.clear();
		characters.clear();
	}
	void TearDown() override
	{
		// The window is null when the test was skipped or never opened one, as GoogleTest calls
		// TearDown after a skip too.
		if (window)
		{
			// Closing comes before the release, and the pump between them lasts longer than the
			// fade, so the test still holds its reference while the window fades out.
			onWorker([&] { ZelWindowText_close(window); });
			pumpFor(ZelApp_windowFadeSeconds + 0.3);
			onWorker([&] { ZelRelease(window); });
			pumpFor(0.1);
		}
		WindowSystemFixture::TearDown();
	}
	void open()
	{
		onWorker([&] {
			window = ZelWindowText_make();
			if (window)
				ZelRetain(window);  // the test's own reference, as a node's would be
		});
		ASSERT_TRUE(window);
		// Once a frame has been drawn, the tests can send events and read pixels.
		ASSERT_TRUE(pumpUntil([&] { return zel::console::getFramesDrawn(window) > 0; }, 5));
	}
	// Sends a key press straight to the platform's dispatcher on the calling thread, with no
	// release after it. Typed letters share the key code 0xFFFF, so `typed` alone tells them
	// apart.
	void key(uint16_t keyCode, std::u32string typed, uint64_t modifiers = 0)
	{
		ZelPlatformEvent event;
		event.type = ZelPlatformEvent_KeyDown;
		event.window = static_cast<ZelPlatformWindow>(zel::console::getPlatformWindow(window));
		event.keyCode = keyCode;
		event.modifierFlags = modifiers;
		event.characters = std::move(typed);
		ZelWindowPlatform_dispatchEvent(event);
	}
	/// The window's pixels (0xRRGGBB, top row first), read from the screen.
	std::vector<uint32_t> pixels(int *width, int *height)
	{
		// Gives the latest change time to be drawn, because the predicate passed to screen() below
		// accepts whatever picture it is given.
		pumpFor(0.3);
		ZelPlatformRect frame = ZelWindowPlatform_getState(static_cast<ZelPlatformWindow>(zel::console::getPlatformWindow(window))).frame;
		// The platform's frame has to be converted to X11 coordinates, whose rows count down from
		// the top, before the screen is read.
		ZelPlatformRect x11 = ZelWindowPlatform_x11RectFromScreen(frame, ZelWindowPlatform_getPrimaryScreenFrame());
		*width = int(x11.width);
		*height = int(x11.height);
		return screen(int(x11.x), int(x11.y), *width, *height, [](const std::vector<uint32_t> &) { return true; });
	}
	ZelWindowText window = nullptr;
};

TEST_F(ConsoleWindow, ShowsAppendedLinesDarkOnWhiteAndRefusesInvalidUtf8)
{
	open();
	onWorker([&] {
		for (int i = 1; i <= 3; ++i)
			ZelWindowText_appendLine(window, ("Line " + std::to_string(i) + " of the console").c_str());
	});
	// The lines are appended on the worker, so the test pumps until they show up in the text.
	ASSERT_TRUE(pumpUntil([&] { return zel::console::getText(window) == "Line 1 of the console\nLine 2 of the console\nLine 3 of the console\n"; }));
	{
		LogCapture log;
		onWorker([&] { ZelWindowText_appendLine(window, "bad \xFF byte"); });
		pumpFor(0.1);
		EXPECT_TRUE(log.contains("Attempting to write non-UTF-8 text to a console window.  Ignoring."));
	}
	EXPECT_EQ(zel::console::getText(window), "Line 1 of the console\nLine 2 of the console\nLine 3 of the console\n");

	int width = 0, height = 0;
	std::vector<uint32_t> shown = pixels(&width, &height);
	ASSERT_GT(width, 100);
	// Counts pixels whose lowest byte, blue in 0xRRGGBB, is below 0x60: black text counts, white
	// (0xFF) doesn't. The right and bottom edges are clipped to the picture, so a rectangle may
	// reach past it there; left and top must not be negative.
	auto dark = [&](int left, int top, int right, int bottom) {
		int count = 0;
		for (int row = top; row < bottom && row < height; ++row)
			for (int column = left; column < right && column < width; ++column)
				if ((shown[size_t(row) * width + column] & 0xFF) < 0x60)
					++count;
		return count;
	};
	EXPECT_GT(dark(0, 0, width / 2, 60), 50) << "the three lines at the top left";
	EXPECT_EQ(dark(0, height / 2, width, height), 0) << "white below the text";
	// The count above lets a light grey pass; this pixel near the bottom right corner has to be
	// exactly white.
	EXPECT_EQ(shown[size_t(height - 5) * width + width - 5], 0xFFFFFFu);
	screenshot();
}

TEST_F(ConsoleWindow, TheWheelScrollsBackAndNewLinesThenLeaveTheViewAlone)
{
	open();
	onWorker([&] {
		for (int i = 1; i <= 200; ++i)
			ZelWindowText_appendLine(window, ("line " + std::to_string(i)).c_str());
	});
	// With their newlines the 200 lines make 9 * 7 + 90 * 8 + 101 * 9 = 1692 characters, so more
	// than 1500 means that at least 179 lines have arrived.
	ASSERT_TRUE(pumpUntil([&] { return zel::console::getText(window).size() > 1500; }));
	pumpFor(0.3);  // a frame at the window's size settles how many lines fit
	EXPECT_TRUE(zel::console::isScrolledToEnd(window));
	EXPECT_NE(zel::console::getVisibleText(window).find("line 200"), std::string::npos);

	ZelPlatformEvent wheel;
	wheel.type = ZelPlatformEvent_ScrollWheel;
	wheel.window = static_cast<ZelPlatformWindow>(zel::console::getPlatformWindow(window));
	wheel.deltaY = 5;  // up: earlier lines
	ZelWindowPlatform_dispatchEvent(wheel);
	EXPECT_FALSE(zel::console::isScrolledToEnd(window));
	std::string shown = zel::console::getVisibleText(window);
	EXPECT_EQ(shown.find("line 200"), std::string::npos);
	onWorker([&] { ZelWindowText_appendLine(window, "line 201"); });
	// Waits on the whole text rather than the visible part, which must stay as it was.
	pumpUntil([&] { return zel::console::getText(window).find("line 201") != std::string::npos; });
	EXPECT_EQ(zel::console::getVisibleText(window), shown) << "scrolled back, the view stays";

	// Far more than the way back down: the view stops at the end and follows new lines again.
	wheel.deltaY = -1000;
	ZelWindowPlatform_dispatchEvent(wheel);
	EXPECT_TRUE(zel::console::isScrolledToEnd(window));
	onWorker([&] { ZelWindowText_appendLine(window, "line 202"); });
	ASSERT_TRUE(pumpUntil([&] { return zel::console::getVisibleText(window).find("line 202") != std::string::npos; })) << "at the end, the view follows";
}

TEST_F(ConsoleWindow, TypingAtTheEndReachesTheTriggersAndBackspaceChangesNothing)
{
	open();
	onWorker([&] { ZelWindowText_enableTriggers(window, onLine, onWord, onCharacter); });
	for (char32_t c : std::u32string(U"hello world"))
		key(0xFFFF, std::u32string(1, c));
	{
		// The block releases the lock before the next key(), since the triggers take the same
		// mutex in record(). Only "hello" has been ended by a space so far; "world" is still open.
		std::lock_guard<std::mutex> lock(reportsMutex);
		EXPECT_EQ(words, std::vector<std::string>{"hello"});
		characters.clear();
		words.clear();
	}
	// Return arrives as "\r" but is stored and reported as "\n". It ends the word "world" and the
	// whole line at once.
	key(36, U"\r");  // Return
	{
		std::lock_guard<std::mutex> lock(reportsMutex);
		EXPECT_EQ(characters, std::vector<std::string>{"\n"});
		EXPECT_EQ(words, std::vector<std::string>{"world"});
		EXPECT_EQ(lines, std::vector<std::string>{"hello world"});
	}
	key(51, U"\x7F");  // Backspace
	EXPECT_EQ(zel::console::getText(window), "hello world\n");

	// Turning the triggers off stops the reports, not the typing: the next key still adds its
	// character.
	onWorker([&] { ZelWindowText_disableTriggers(window); });
	key(0xFFFF, U"é");
	EXPECT_EQ(zel::console::getText(window), "hello world\n\u00e9");
	std::lock_guard<std::mutex> lock(reportsMutex);
	EXPECT_EQ(lines.size(), 1u) << "nothing is reported with the triggers off";
}

TEST_F(ConsoleWindow, TheEditMenuCopiesSelectsAllAndClears)
{
	open();
	// The checks run from left to right, so a missing or empty menu is never indexed while the
	// console is still installing its own.
	ASSERT_TRUE(pumpUntil([&] { return ZelApp_getMainMenu() && !ZelApp_getMainMenu()->items.empty()
		&& ZelApp_getMainMenu()->items[0]->title == "Edit"; })) << "the focused console installs its Edit menu";
	std::shared_ptr<ZelMenu> edit = ZelApp_getMainMenu()->items[0]->submenu;
	ASSERT_EQ(edit->items.size(), 3u);
	EXPECT_EQ(edit->items[0]->title, "Copy");
	EXPECT_EQ(edit->items[1]->title, "Select All");
	EXPECT_EQ(edit->items[2]->title, "Clear");

	onWorker([&] { ZelWindowText_appendLine(window, "copied text"); });
	pumpUntil([&] { return !zel::console::getText(window).empty(); });
	EXPECT_FALSE(edit->items[0]->isEnabled()) << "Copy without a selection";
	// This and Ctrl-C pass the same key code, so the control character and the modifier decide
	// which item runs. Selecting everything enables Copy in the menu fetched earlier, without
	// fetching it again.
	key(8, U"\x01", ZelPlatformModifier_Command);  // Ctrl-A
	EXPECT_TRUE(edit->items[0]->isEnabled());
	key(8, U"\x03", ZelPlatformModifier_Command);  // Ctrl-C
	ZelText clipboard = ZelClipboard_getContents();
	ASSERT_TRUE(clipboard);
	// Keeps the clipboard's text alive while it is compared. The copy includes the newline that
	// appendLine added.
	ZelRetain(clipboard);
	EXPECT_STREQ(clipboard, "copied text\n");
	ZelRelease(clipboard);
	key(40, U"\x0B", ZelPlatformModifier_Command);  // Ctrl-K
	EXPECT_EQ(zel::console::getText(window), "");
}

}  // namespace
