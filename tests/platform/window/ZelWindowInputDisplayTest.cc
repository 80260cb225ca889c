// Input injected through the X server (XTest) reaches local monitors as event records.

#include "WindowSystemFixture.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <vector>

namespace
{
// Tests inject input at root coordinates written as 60 + dx, 70 + dy. The window is opened at (60,
// 70), so dx and dy are offsets from its top-left corner. record() collects what the monitors see,
// and the tests pump until enough records have come in.
class WindowInput : public WindowSystemFixture
{
protected:
	void SetUp() override
	{
		WindowSystemFixture::SetUp();
		// A skip or fatal failure in the base's SetUp only returns from that call, so it has to be
		// checked before going on.
		if (IsSkipped() || HasFatalFailure())
			return;
		int event, error, major, minor;
		ASSERT_TRUE(XTestQueryExtension(x, &event, &error, &major, &minor));
		window = openFocusedWindow(60, 70, 400, 300);
		ASSERT_TRUE(window);
	}
	void TearDown() override
	{
		// The callbacks capture this fixture and append to its vector, so they must be gone before
		// it is destroyed.
		for (uint64_t token : monitors)
			ZelWindowPlatform_removeMonitor(token);
		// GoogleTest runs TearDown even when SetUp stopped early, and the window is still null
		// then.
		if (window)
			ZelWindowPlatform_destroyWindow(window);
		WindowSystemFixture::TearDown();
	}
	void record(uint64_t mask)
	{
		monitors.push_back(ZelWindowPlatform_addLocalMonitor(mask, [this](ZelPlatformEvent *e) {
			// The record is copied so that it can be read after dispatch. Returning the event
			// passes it on; null would stop it.
			events.push_back(*e);
			return e;
		}));
	}
	void key(KeySym symbol, bool down)
	{
		// XTest takes hardware key codes, so the symbol is looked up in the server's current
		// keyboard mapping.
		XTestFakeKeyEvent(x, XKeysymToKeycode(x, symbol), down, 0);
		// Xlib buffers requests; without a flush the key could stay in the client while the test
		// waits for it.
		XFlush(x);
	}

	ZelPlatformWindow window = nullptr;
	std::vector<uint64_t> monitors;
	std::vector<ZelPlatformEvent> events;
};
}

TEST_F(WindowInput, APressWithCtrlArrivesAsLeftMouseDownWithCommandInWindowCoordinates)
{
	record(ZelPlatformEventMask(ZelPlatformEvent_LeftMouseDown) | ZelPlatformEventMask(ZelPlatformEvent_LeftMouseUp) | ZelPlatformEventMask(ZelPlatformEvent_FlagsChanged));
	// Screen -1 means the screen the pointer is on. The target is 100 right of and 50 below the
	// window's top-left corner.
	XTestFakeMotionEvent(x, -1, 60 + 100, 70 + 50, 0);
	key(XK_Control_L, true);
	XTestFakeButtonEvent(x, 1, True, 0);
	XTestFakeButtonEvent(x, 1, False, 0);
	key(XK_Control_L, false);
	XFlush(x);
	// Four records are due: Control down, button down, button up, Control up. The motion isn't in
	// the mask.
	ASSERT_TRUE(pumpUntil([&] { return events.size() >= 4; }));

	EXPECT_EQ(events[0].type, ZelPlatformEvent_FlagsChanged);
	EXPECT_EQ(events[0].keyCode, 0x37);
	EXPECT_EQ(events[0].modifierFlags, uint64_t(ZelPlatformModifier_Command));

	const ZelPlatformEvent &down = events[1];
	EXPECT_EQ(down.type, ZelPlatformEvent_LeftMouseDown);
	EXPECT_EQ(down.window, window);
	EXPECT_EQ(down.modifierFlags, uint64_t(ZelPlatformModifier_Command));
	// Window base: origin at the content area's bottom left, y up.
	EXPECT_DOUBLE_EQ(down.locationX, 100);
	// 50 below the top of a 300-high content area is 250 above its bottom.
	EXPECT_DOUBLE_EQ(down.locationY, 300 - 50);
	EXPECT_EQ(down.clickCount, 1);
	EXPECT_EQ(events[2].type, ZelPlatformEvent_LeftMouseUp);
	EXPECT_EQ(events[2].clickCount, 1);
	EXPECT_EQ(events[3].type, ZelPlatformEvent_FlagsChanged);
	EXPECT_EQ(events[3].modifierFlags, 0u);

	// The mouse position in screen space follows the event.
	double mx, my;
	ZelWindowPlatform_getMouseLocation(&mx, &my);
	ZelPlatformRect frame = ZelWindowPlatform_getState(window).frame;
	EXPECT_DOUBLE_EQ(mx, frame.x + 100);
	// The frame's y is its bottom edge in screen space, so the same 250 is added to it.
	EXPECT_DOUBLE_EQ(my, frame.y + 250);
}

TEST_F(WindowInput, KeysArriveWithVirtualKeyCodesAndText)
{
	record(ZelPlatformEventMask(ZelPlatformEvent_KeyDown) | ZelPlatformEventMask(ZelPlatformEvent_KeyUp));
	XTestFakeMotionEvent(x, -1, 60 + 10, 70 + 10, 0);
	key(XK_a, true);
	key(XK_a, false);
	key(XK_Return, true);
	key(XK_Return, false);
	key(XK_Control_L, true);
	key(XK_c, true);
	key(XK_c, false);
	key(XK_Control_L, false);
	// Six records are the down and up of a, Return and c. Control adds none, because modifiers
	// arrive as FlagsChanged, which this mask leaves out.
	ASSERT_TRUE(pumpUntil([&] { return events.size() >= 6; })) << events.size() << " events";

	EXPECT_EQ(events[0].type, ZelPlatformEvent_KeyDown);
	EXPECT_EQ(events[0].keyCode, 0x00);
	EXPECT_EQ(events[0].characters, U"a");
	EXPECT_EQ(events[1].type, ZelPlatformEvent_KeyUp);
	EXPECT_EQ(events[2].keyCode, 0x24);
	// One character with code 13, a carriage return; the constructor's first argument is the
	// count.
	EXPECT_EQ(events[2].characters, std::u32string(1, 13));
	// Ctrl (Command) with a letter types the letter's control character.
	EXPECT_EQ(events[4].keyCode, 0x08);
	EXPECT_EQ(events[4].modifierFlags, uint64_t(ZelPlatformModifier_Command));
	// c is the third letter, so its control character has code 3.
	EXPECT_EQ(events[4].characters, std::u32string(1, 3));
}

TEST_F(WindowInput, FullScreenCoversThePrimaryScreenAndGivesTheFrameBack)
{
	// This frame is handed to both full-screen calls and is what the window must have again at the
	// end.
	ZelPlatformWindowState windowed = ZelWindowPlatform_getState(window);
	EXPECT_EQ(windowed.frame.width, 400);
	EXPECT_EQ(windowed.framebufferWidth, 400);
	EXPECT_TRUE(windowed.visible);
	int resizes = 0;
	ZelPlatformWindowHandlers handlers;
	handlers.resized = [&] { ++resizes; };
	ZelWindowPlatform_setHandlers(window, handlers);

	ZelWindowPlatform_setFullScreen(window, true, windowed.frame);
	// The change goes through the X server, so events have to be handled before the state is read.
	pumpFor(0.2);
	ZelPlatformWindowState full = ZelWindowPlatform_getState(window);
	EXPECT_TRUE(full.fullScreen);
	EXPECT_EQ(full.frame, ZelWindowPlatform_getPrimaryScreenFrame());
	EXPECT_EQ(full.framebufferWidth, int(full.frame.width));
	EXPECT_EQ(full.framebufferHeight, int(full.frame.height));
	EXPECT_GE(resizes, 1);

	ZelWindowPlatform_setFullScreen(window, false, windowed.frame);
	pumpFor(0.2);
	ZelPlatformWindowState back = ZelWindowPlatform_getState(window);
	EXPECT_FALSE(back.fullScreen);
	EXPECT_EQ(back.frame, windowed.frame);
}

TEST_F(WindowInput, CursorsAndTheClipboard)
{
	for (int cursor = 0; cursor <= 6; ++cursor)
	{
		EXPECT_TRUE(ZelWindowPlatform_setCursor(window, cursor));
		EXPECT_EQ(ZelWindowPlatform_getCursor(window), cursor);
	}
	// The loop left the cursor at 6, so a refused value must leave it there.
	EXPECT_FALSE(ZelWindowPlatform_setCursor(window, -1));
	EXPECT_EQ(ZelWindowPlatform_getCursor(window), 6) << "an unknown cursor changes nothing";

	ZelWindowPlatform_setClipboardText("Zel \xE2\x9E\x9E clip");
	EXPECT_EQ(ZelWindowPlatform_getClipboardText(), "Zel \xE2\x9E\x9E clip");
}

TEST_F(WindowInput, DragsAndDoubleClicks)
{
	// Plain motion isn't in the mask, so the first move leaves no record; the move with the button
	// held arrives as a drag.
	record(ZelPlatformEventMask(ZelPlatformEvent_LeftMouseDown) | ZelPlatformEventMask(ZelPlatformEvent_LeftMouseUp) | ZelPlatformEventMask(ZelPlatformEvent_LeftMouseDragged));
	XTestFakeMotionEvent(x, -1, 60 + 20, 70 + 20, 0);
	XTestFakeButtonEvent(x, 1, True, 0);
	XTestFakeMotionEvent(x, -1, 60 + 30, 70 + 25, 0);
	XTestFakeButtonEvent(x, 1, False, 0);
	XTestFakeButtonEvent(x, 1, True, 0);
	XTestFakeButtonEvent(x, 1, False, 0);
	XTestFakeButtonEvent(x, 1, True, 0);
	XTestFakeButtonEvent(x, 1, False, 0);
	XFlush(x);
	// The seven records are down, drag, up, then down and up twice.
	ASSERT_TRUE(pumpUntil([&] { return events.size() >= 7; })) << events.size() << " events";
	ASSERT_EQ(events[1].type, ZelPlatformEvent_LeftMouseDragged);
	EXPECT_DOUBLE_EQ(events[1].deltaX, 10);
	EXPECT_DOUBLE_EQ(events[1].deltaY, 5) << "down the screen";
	// Deltas grow down the screen while locations grow upwards: moving from 20 to 25 below the top
	// gives deltaY 5 and locationY 275.
	EXPECT_DOUBLE_EQ(events[1].locationY, 300 - 25);
	EXPECT_EQ(events[2].type, ZelPlatformEvent_LeftMouseUp);
	EXPECT_EQ(events[3].type, ZelPlatformEvent_LeftMouseDown);
	EXPECT_EQ(events[3].clickCount, 1) << "10 points from the first press: a new series";
	EXPECT_EQ(events[4].clickCount, 1);
	// The third press is at the second's place, at once: a double click.
	EXPECT_EQ(events[5].clickCount, 2);
	EXPECT_EQ(events[6].type, ZelPlatformEvent_LeftMouseUp);
	// A release carries the count of its press.
	EXPECT_EQ(events[6].clickCount, 2);
}
