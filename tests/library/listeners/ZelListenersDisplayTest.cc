// A press and typing injected through the X server (XTest) reach the listeners.

#include "WindowSystemFixture.h"
#include "ZelGraphicsView.h"
#include "ZelHeap.h"
#include "ZelKeyboard.h"
#include "ZelMouse.h"
#include "ZelMouseCoordinates.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Injects a mouse press and typing through XTest and checks that a mouse and a keyboard listener
// on one view both report them. The fixture opens a focused window at a known screen position,
// from which the test works out where to press. The input is queued, flushed, and then pumped
// until both listeners have reported enough or the wait fails.
class ListenersOnDisplay : public WindowSystemFixture
{
protected:
	void SetUp() override
	{
		WindowSystemFixture::SetUp();
		// A skip or fatal failure in the base only returns from the base's own SetUp, so it has to
		// be checked here before going on.
		if (IsSkipped() || HasFatalFailure())
			return;
		int event, error, major, minor;
		ASSERT_TRUE(XTestQueryExtension(x, &event, &error, &major, &minor));
		window = openFocusedWindow(60, 70, 400, 300);
		ASSERT_TRUE(window);
		view = std::make_unique<ZelGraphicsView>(window);
		view->viewDidMoveToWindow();
	}
	void TearDown() override
	{
		view.reset();
		// Null when SetUp returned before opening a window.
		if (window)
			ZelWindowPlatform_destroyWindow(window);
		WindowSystemFixture::TearDown();
	}
	void key(KeySym symbol)
	{
		// Key codes depend on the server's keyboard mapping, so they are looked up from the
		// symbol.
		XTestFakeKeyEvent(x, XKeysymToKeycode(x, symbol), True, 0);
		XTestFakeKeyEvent(x, XKeysymToKeycode(x, symbol), False, 0);
	}

	ZelPlatformWindow window = nullptr;
	std::unique_ptr<ZelGraphicsView> view;
};
}

TEST_F(ListenersOnDisplay, APressAndTypingReachTheListeners)
{
	std::vector<ZelPoint2d> presses;
	std::vector<std::string> typed;
	ZelMouse mouse = ZelMouse_make();
	ZelRetain(mouse);
	ZelMouse_startListeningForPressesWithCallback(mouse, [&](ZelPoint2d p) { presses.push_back(p); }, nullptr, ZelMouseButton_Left, view.get(), ZelModifierKey_None);
	ZelKeyboard keyboard = ZelKeyboard_make();
	ZelRetain(keyboard);
	ZelKeyboard_startListeningForTypingWithCallback(
		keyboard, [&](ZelText t) { typed.push_back("line:" + std::string(t)); }, [&](ZelText t) { typed.push_back("word:" + std::string(t)); },
		[&](ZelText t, uint32_t m) { typed.push_back("char:" + std::string(t) + "/" + std::to_string(m)); }, view.get());

	// A left press 100 points right of and 50 below the content area's top-left corner.
	XTestFakeMotionEvent(x, -1, 60 + 100, 70 + 50, 0);
	XTestFakeButtonEvent(x, 1, True, 0);
	XTestFakeButtonEvent(x, 1, False, 0);
	key(XK_a);
	key(XK_b);
	key(XK_space);
	key(XK_c);
	key(XK_Return);
	// Xlib may hold the requests in its output buffer until they are flushed.
	XFlush(x);
	// Eight is the number of typing entries expected below.
	ASSERT_TRUE(pumpUntil([&] { return presses.size() >= 1 && typed.size() >= 8; })) << presses.size() << " presses, " << typed.size() << " typed";

	// Window base (100, 250): one row down, then the view's framework coordinates.
	ZelPoint2d expected = ZelMouse_convertViewToZelCoordinates(view.get(), 100, 249);
	ASSERT_EQ(presses.size(), 1u);
	EXPECT_FLOAT_EQ(presses[0].x, expected.x);
	EXPECT_FLOAT_EQ(presses[0].y, expected.y);
	// Worked out apart from the helper: of 400 columns, 0 is -1 and 399 is +1, so column 100 is
	// about -0.4987.
	EXPECT_NEAR(presses[0].x, 2 * (100 - 199.5) / 399, 1e-6);
	EXPECT_EQ(typed, (std::vector<std::string>{"char:a/0", "char:b/0", "char: /0", "word:ab", "char:c/0", "char:\r/0", "word:c", "line:ab c"}));

	// Stop while the vectors the callbacks refer to still exist.
	ZelMouse_stopListening(mouse);
	ZelKeyboard_stopListening(keyboard);
	ZelRelease(mouse);
	ZelRelease(keyboard);
}
