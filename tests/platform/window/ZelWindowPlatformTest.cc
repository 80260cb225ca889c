// The window system's pure parts and its null implementation (no display).

#include "ZelApp.h"
#include "ZelDispatch.h"
#include "ZelWindowDragX11.h"
#include "ZelWindowPlatform.h"

#include "LogCapture.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <vector>

namespace
{
/// The test's thread is the main thread, and the window system is the null one.
void startNullWindowSystem()
{
	ZelDispatch_setMainThread();
	// False selects the implementation without a display. Several tests call this helper, so in a
	// full run it is repeated within one process.
	ZelWindowPlatform_install(false);
	ZelApp_init(true);
}
}

TEST(ZelWindowPlatform, ConvertsBetweenScreenSpaceAndX11)
{
	// x11 has its origin at the root's top left with y down; screen has y up from the primary
	// screen's bottom edge, and its y is the rectangle's bottom.
	struct Case
	{
		ZelPlatformRect x11;
		ZelPlatformRect primary;
		ZelPlatformRect screen;
	};
	const Case cases[] = {
		// A window 50 below the top of a 1080-high primary screen: its bottom is 550 above the screen's bottom.
		{{100, 50, 640, 480}, {0, 0, 1920, 1080}, {100, 550, 640, 480}},
		// The top-left corner of the primary screen.
		{{0, 0, 10, 10}, {0, 0, 1920, 1080}, {0, 1070, 10, 10}},
		// A second screen to the right and lower than a primary that isn't at the root's origin.
		{{1920, 200, 1280, 1024}, {0, 100, 1920, 1080}, {1920, -44, 1280, 1024}},
	};
	for (const Case &c : cases)
	{
		// The flip is y = primary.y + primary.height - x11.y - height. For the third case that is
		// 100 + 1080 - 200 - 1024 = -44: the second screen reaches 44 below the primary's bottom.
		ZelPlatformRect screen = ZelWindowPlatform_screenRectFromX11(c.x11, c.primary);
		EXPECT_EQ(screen, c.screen) << screen.x << "," << screen.y;
		// Converting back must give the exact input, so the two functions have to be changed
		// together.
		EXPECT_EQ(ZelWindowPlatform_x11RectFromScreen(screen, c.primary), c.x11);
	}
}

TEST(ZelWindowPlatform, ReadsADraggedListOfFiles)
{
	struct Case
	{
		const char *name;
		std::string uriList;
		std::vector<std::string> paths;
	};
	const Case cases[] = {
		{"file URIs in order, escapes decoded", "file:///tmp/my%20movie.mov\r\nfile:///tmp/caf%C3%A9:%20b.mp4\r\n",
			{"/tmp/my movie.mov", "/tmp/caf\xC3\xA9: b.mp4"}},
		{"a host is left out", "file://laptop/home/a.mov\r\nfile://localhost/b\r\n", {"/home/a.mov", "/b"}},
		{"comments, empty lines, a lone LF, no last line end", "# from a file manager\r\n\r\nfile:///a\nfile:///b", {"/a", "/b"}},
		{"other URIs are kept (decoded)", "https://example.com/a%2Fb\r\n", {"https://example.com/a/b"}},
		{"an escaped NUL and malformed escapes stay as written", "file:///a%00b\r\nfile:///c%zz%4\r\nfile:///d%\r\n",
			{"/a%00b", "/c%zz%4", "/d%"}},
		{"a file URI without a path is no item", "file://host\r\nfile:///x\r\n", {"/x"}},
		{"nothing", "", {}},
	};
	for (const Case &c : cases)
		EXPECT_EQ(zel::window::parseUriList(c.uriList), c.paths) << c.name;
}

TEST(ZelWindowPlatform, CountsClicks)
{
	// One row is one press; y is 5 throughout, so only time, x and button decide the count.
	struct Press
	{
		int32_t button;
		double time;
		double x;
		int64_t expected;
	};
	// The third press is 0.79 after the first but only 0.49 after the second, so it still counts.
	// The fourth comes 0.61 after the third and starts again at 1. The fifth is soon enough but 18
	// points away.
	const Press presses[] = {
		{0, 0.0, 10, 1},
		{0, 0.3, 11, 2},    // within the interval and a few points: a double click
		{0, 0.79, 12, 3},   // each press is measured from the previous one
		{0, 1.4, 12, 1},    // too late
		{0, 1.5, 30, 1},    // too far
		{1, 1.6, 30, 1},    // another button
		{1, 1.7, 30, 2},
	};
	// One counter takes all the rows, so each expected count depends on the rows before it and
	// their order matters.
	ZelPlatformClickCounter counter;
	for (const Press &p : presses)
	{
		EXPECT_EQ(counter.press(p.button, p.time, p.x, 5), p.expected) << "at " << p.time;
		// Reading the current count must not advance it.
		EXPECT_EQ(counter.current(), p.expected);
	}
}

TEST(ZelWindowPlatform, MapsKeysToVirtualKeyCodes)
{
	struct Row
	{
		int glfwKey;
		uint16_t code;
	};
	// 0x00 is a real code, the A key's, so keys without a code give 0xFFFF instead of zero.
	const Row rows[] = {
		{GLFW_KEY_A, 0x00}, {GLFW_KEY_E, 0x0E}, {GLFW_KEY_SPACE, 0x31}, {GLFW_KEY_ESCAPE, 0x35},
		{GLFW_KEY_LEFT, 0x7B}, {GLFW_KEY_UP, 0x7E}, {GLFW_KEY_GRAVE_ACCENT, 0x32},
		{GLFW_KEY_LEFT_CONTROL, 0x37},  // Ctrl is Command
		{GLFW_KEY_LEFT_SUPER, 0x3B},    // Super is Control
		{GLFW_KEY_LEFT_ALT, 0x3A},      // Alt is Option
		{GLFW_KEY_INSERT, 0x72}, {GLFW_KEY_NUM_LOCK, 0x47}, {GLFW_KEY_KP_ENTER, 0x4C},
		{GLFW_KEY_MENU, 0xFFFF}, {GLFW_KEY_UNKNOWN, 0xFFFF},
	};
	for (const Row &row : rows)
		EXPECT_EQ(ZelWindowPlatform_virtualKeyCodeForGlfwKey(row.glfwKey), row.code) << "GLFW key " << row.glfwKey;
}

TEST(ZelWindowPlatform, DrawsTheCircleCursor)
{
	// 48 by 48 pixels of four bytes each, 9216 in all; the drawing function gets only a pointer,
	// so the caller must provide the full size.
	std::vector<uint8_t> pixels(48 * 48 * 4);
	ZelWindowPlatform_drawCircleCursor(pixels.data());
	// Rows follow one another from the top: (24, 24) starts at byte (24 * 48 + 24) * 4 = 4704.
	auto at = [&](int x, int y) { return &pixels[(y * 48 + x) * 4]; };
	// Inside: white at alpha 0.75.
	EXPECT_EQ(at(24, 24)[0], 255);
	// 0.75 * 255 is 191.25, stored as 191.
	EXPECT_EQ(at(24, 24)[3], 191);
	// Outside the inset circle: transparent.
	EXPECT_EQ(at(0, 0)[3], 0);
	EXPECT_EQ(at(47, 47)[3], 0);
	// (5, 5) is about 26.9 from the centre at (24, 24), beyond the radius of 23; a filled square
	// would fail here.
	EXPECT_EQ(at(5, 5)[3], 0);
	// On the rim (radius 23 from the centre): darker than the fill.
	EXPECT_LT(at(24, 1)[0], 255);
	EXPECT_GT(at(24, 1)[3], 0);
}

TEST(ZelWindowPlatform, MonitorsSeeEventsInOrderAndCanStopThem)
{
	startNullWindowSystem();
	std::vector<std::string> seen;
	uint64_t first = ZelWindowPlatform_addLocalMonitor(ZelPlatformEventMask(ZelPlatformEvent_LeftMouseDown), [&](ZelPlatformEvent *e) {
		seen.push_back("first");
		return e;
	});
	// Declared before the second monitor because that one captures it by reference; the token is
	// filled in further down, before any event is dispatched.
	uint64_t stopper = 0;
	uint64_t second = ZelWindowPlatform_addLocalMonitor(ZelPlatformEventMask_Any, [&](ZelPlatformEvent *e) -> ZelPlatformEvent * {
		seen.push_back("second " + std::to_string(e->type));
		if (e->type == ZelPlatformEvent_KeyDown)
		{
			ZelWindowPlatform_removeMonitor(stopper);  // removed while dispatching: it sees nothing more
			return e;
		}
		// Null ends the dispatch, so the third monitor never sees the right mouse press.
		return e->type == ZelPlatformEvent_RightMouseDown ? nullptr : e;
	});
	stopper = ZelWindowPlatform_addLocalMonitor(ZelPlatformEventMask_Any, [&](ZelPlatformEvent *e) {
		seen.push_back("third " + std::to_string(e->type));
		return e;
	});

	ZelPlatformEvent event;
	event.type = ZelPlatformEvent_LeftMouseDown;
	event.modifierFlags = ZelPlatformModifier_Shift;
	ZelWindowPlatform_dispatchEvent(event);
	event.type = ZelPlatformEvent_RightMouseDown;
	ZelWindowPlatform_dispatchEvent(event);
	event.type = ZelPlatformEvent_KeyDown;
	ZelWindowPlatform_dispatchEvent(event);
	// The left press reaches all three monitors, the right press stops at the second, and the key
	// press reaches only the second, which has just removed the third. The first one's mask admits
	// left presses alone.
	EXPECT_EQ(seen, (std::vector<std::string>{"first", "second 1", "third 1", "second 3", "second 10"}));
	// The flags come from the last dispatched event; no keyboard is involved.
	EXPECT_EQ(ZelWindowPlatform_getModifierFlags(), ZelPlatformModifier_Shift);

	// The third monitor is already gone, so these two removals leave none. The callbacks also
	// refer to locals of this test and must not outlive it.
	ZelWindowPlatform_removeMonitor(first);
	ZelWindowPlatform_removeMonitor(second);
	seen.clear();
	ZelWindowPlatform_dispatchEvent(event);
	EXPECT_TRUE(seen.empty());
}

TEST(ZelWindowPlatform, NullWindowsKeepTheirStateAndFullScreenCoversTheScreen)
{
	startNullWindowSystem();
	EXPECT_FALSE(ZelWindowPlatform_hasDisplay());
	ZelPlatformWindowOptions options;
	options.width = 800;
	options.height = 600;
	ZelPlatformWindow window = ZelWindowPlatform_createWindow(options);
	ASSERT_TRUE(window);
	int resizes = 0;
	ZelPlatformWindowHandlers handlers;
	handlers.resized = [&] { ++resizes; };
	// Set after creation, so the initial 800 by 600 size isn't counted.
	ZelWindowPlatform_setHandlers(window, handlers);

	ZelPlatformRect windowed{100, 200, 400, 300};
	ZelWindowPlatform_setFrame(window, windowed);
	EXPECT_EQ(ZelWindowPlatform_getState(window).frame, windowed);
	ZelWindowPlatform_setFullScreen(window, true, windowed);
	ZelPlatformWindowState state = ZelWindowPlatform_getState(window);
	EXPECT_TRUE(state.fullScreen);
	EXPECT_EQ(state.frame, ZelWindowPlatform_getPrimaryScreenFrame());
	EXPECT_EQ(state.framebufferWidth, 1920);
	// The frame passed when leaving full screen is the one the window takes.
	ZelWindowPlatform_setFullScreen(window, false, windowed);
	EXPECT_EQ(ZelWindowPlatform_getState(window).frame, windowed);
	// One resize each for setFrame, entering full screen and leaving it.
	EXPECT_EQ(resizes, 3);

	// A new window starts with cursor 1, and 6 is the highest accepted value.
	EXPECT_EQ(ZelWindowPlatform_getCursor(window), 1);
	EXPECT_TRUE(ZelWindowPlatform_setCursor(window, 6));
	EXPECT_FALSE(ZelWindowPlatform_setCursor(window, 7));
	EXPECT_EQ(ZelWindowPlatform_getCursor(window), 6);
	// Without a display there is no OpenGL context to make current.
	EXPECT_FALSE(ZelWindowPlatform_makeContextCurrent(window));
	ZelWindowPlatform_destroyWindow(window);
}

TEST(ZelWindowPlatform, ClipboardTakesOnlyValidUtf8)
{
	startNullWindowSystem();
	ZelWindowPlatform_setClipboardText("caf\xC3\xA9 \xF0\x9F\x99\x81");
	EXPECT_EQ(ZelWindowPlatform_getClipboardText(), "caf\xC3\xA9 \xF0\x9F\x99\x81");
	LogCapture log;
	// In turn: a lead byte without its continuation, an overlong form of the slash, a UTF-16
	// surrogate, and a code point above U+10FFFF.
	const char *invalid[] = {"\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80"};
	for (const char *text : invalid)
		ZelWindowPlatform_setClipboardText(text);
	// Refused text leaves the earlier contents in place instead of clearing them.
	EXPECT_EQ(ZelWindowPlatform_getClipboardText(), "caf\xC3\xA9 \xF0\x9F\x99\x81");
	EXPECT_TRUE(log.contains("isn't valid UTF-8"));
}
