// Mouse listeners over synthetic events, on the null window system.

#include "ListenerTestSupport.h"
#include "ZelHeap.h"
#include "ZelLog.h"
#include "ZelMouse.h"
#include "ZelMouseCoordinates.h"

#include <mutex>
#include <thread>
#include <vector>

namespace
{
// Sends synthetic mouse events to a mouse listener and checks whether it fires and with which
// point. The fixture makes and retains the listener over the null window; the tests start it for
// one kind of event, send events, stop it and look at the points collected. Click triggers are
// plain functions, so they write to a list at file level, under a mutex because the decision comes
// later than the event. Expected points mostly come from the coordinate helpers, which have tests
// of their own.
class MouseListeners : public NullWindowTest
{
protected:
	void SetUp() override
	{
		NullWindowTest::SetUp();
		context = ZelMouse_make();
		ZelRetain(context);
	}
	void TearDown() override
	{
		// Stop before release, and both before the base destroys the view and window. A test may
		// have stopped it already; a second stop does nothing more.
		ZelMouse_stopListening(context);
		ZelRelease(context);
		NullWindowTest::TearDown();
	}
	// The block holds `this`, so it must not be called after the fixture is gone; the stop in
	// TearDown sees to that.
	ZelMousePositionBlock recorder()
	{
		return [this](ZelPoint2d p) { fired.push_back(p); };
	}
	void send(const ZelPlatformEvent &event) { ZelWindowPlatform_dispatchEvent(event); }

	ZelMouse context = nullptr;
	std::vector<ZelPoint2d> fired;
};

std::mutex clickMutex;
std::vector<std::string> clicks;
void singleClicked(ZelPoint2d) { std::lock_guard<std::mutex> lock(clickMutex); clicks.push_back("single"); }
void doubleClicked(ZelPoint2d) { std::lock_guard<std::mutex> lock(clickMutex); clicks.push_back("double"); }
void tripleClicked(ZelPoint2d) { std::lock_guard<std::mutex> lock(clickMutex); clicks.push_back("triple"); }
}

// One event per case, with a fresh start and stop around it, so a case can't see the listener of
// the one before.
TEST_F(MouseListeners, PressesAndReleasesByButtonModifierAndPlace)
{
	enum Kind { Press, Release };
	struct Case
	{
		const char *what;
		Kind kind;
		ZelMouseButton button;
		ZelModifierKey modifier;
		// Used by releases only; presses have no such choice.
		bool fireWherever;
		ZelPlatformEventType type;
		double x;
		uint64_t flags;
		bool fires;
	};
	const uint64_t control = ZelPlatformModifier_Control, shift = ZelPlatformModifier_Shift, command = ZelPlatformModifier_Command;
	// A left button with Control stands for the right button, and the modifier asked for is then
	// not compared: a right listener wanting Shift fires on Control and left. A real right press
	// must still match its modifier. An x of 700 lies outside the 640 wide view.
	const Case cases[] = {
		{"left press inside", Press, ZelMouseButton_Left, ZelModifierKey_None, false, ZelPlatformEvent_LeftMouseDown, 100, 0, true},
		{"left press outside the view", Press, ZelMouseButton_Left, ZelModifierKey_None, false, ZelPlatformEvent_LeftMouseDown, 700, 0, false},
		{"left press with Ctrl when none is asked for", Press, ZelMouseButton_Left, ZelModifierKey_None, false, ZelPlatformEvent_LeftMouseDown, 100, command, false},
		{"right press for a left listener", Press, ZelMouseButton_Left, ZelModifierKey_Any, false, ZelPlatformEvent_RightMouseDown, 100, 0, false},
		{"middle press for any", Press, ZelMouseButton_Any, ZelModifierKey_Any, false, ZelPlatformEvent_OtherMouseDown, 100, 0, true},
		{"Control-click as a right press, whatever the modifier", Press, ZelMouseButton_Right, ZelModifierKey_Shift, false, ZelPlatformEvent_LeftMouseDown, 100, control, true},
		{"plain left press for a right listener", Press, ZelMouseButton_Right, ZelModifierKey_Any, false, ZelPlatformEvent_LeftMouseDown, 100, shift, false},
		{"right press with its modifier", Press, ZelMouseButton_Right, ZelModifierKey_Shift, false, ZelPlatformEvent_RightMouseDown, 100, shift, true},
		{"right press without its modifier", Press, ZelMouseButton_Right, ZelModifierKey_Shift, false, ZelPlatformEvent_RightMouseDown, 100, 0, false},
		{"release outside, fired wherever", Release, ZelMouseButton_Left, ZelModifierKey_Any, true, ZelPlatformEvent_LeftMouseUp, 700, 0, true},
		{"release outside, only inside", Release, ZelMouseButton_Left, ZelModifierKey_Any, false, ZelPlatformEvent_LeftMouseUp, 700, 0, false},
		{"Control-click release for a right listener", Release, ZelMouseButton_Right, ZelModifierKey_None, false, ZelPlatformEvent_LeftMouseUp, 100, control, true},
		{"a button value outside the table", Press, ZelMouseButton(7), ZelModifierKey_Any, false, ZelPlatformEvent_LeftMouseDown, 100, 0, false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		fired.clear();
		if (c.kind == Press)
			ZelMouse_startListeningForPressesWithCallback(context, recorder(), nullptr, c.button, view.get(), c.modifier);
		else
			ZelMouse_startListeningForReleasesWithCallback(context, recorder(), c.button, view.get(), c.modifier, c.fireWherever);
		send(mouse(c.type, c.x, 181, c.flags));
		ZelMouse_stopListening(context);
		// Fatal on a mismatch, because the point is read below.
		ASSERT_EQ(fired.size(), c.fires ? 1u : 0u);
		if (!c.fires)
			continue;
		// Window row 181 is view row 180, as the conversion drops one row. Column 100 of 640 gives
		// 2 * 100 / 639 - 1, about -0.687.
		ZelPoint2d expected = ZelMouse_convertViewToZelCoordinates(view.get(), c.x, 180);
		EXPECT_FLOAT_EQ(fired[0].x, expected.x);
		EXPECT_FLOAT_EQ(fired[0].y, expected.y);
	}
	// Beyond +1 when released to the right of the view.
	ZelMouse_startListeningForReleases(context, nullptr, ZelMouseButton_Left, view.get(), ZelModifierKey_Any, true);
	// Matches the listener, which has a null trigger: the event must pass without a call.
	send(mouse(ZelPlatformEvent_LeftMouseUp, 100, 100));
	ZelMouse_stopListening(context);
	ZelMouse_startListeningForReleasesWithCallback(context, recorder(), ZelMouseButton_Left, view.get(), ZelModifierKey_Any, true);
	fired.clear();
	send(mouse(ZelPlatformEvent_LeftMouseUp, 960, 100));
	ASSERT_EQ(fired.size(), 1u);
	// The point isn't clamped to the view: 2 * 960 / 639 - 1 is about 2.005.
	EXPECT_GT(fired[0].x, 1.9f);
}

TEST_F(MouseListeners, EventsOfAnotherWindowAndWindowlessListeners)
{
	ZelPlatformWindow other = ZelWindowPlatform_createWindow(ZelPlatformWindowOptions{});
	ZelMouse_startListeningForPressesWithCallback(context, recorder(), nullptr, ZelMouseButton_Left, view.get(), ZelModifierKey_Any);
	ZelPlatformEvent event = mouse(ZelPlatformEvent_LeftMouseDown, 100, 100);
	// The helper names the fixture's window. The position would be inside the view, so only the
	// window can keep this press from firing.
	event.window = other;
	send(event);
	EXPECT_TRUE(fired.empty()) << "a press in another window belongs to it";
	ZelMouse_stopListening(context);

	// Without a window: top-left screen coordinates; inside over the event's window.
	ZelMouse_startListeningForPressesWithCallback(context, recorder(), nullptr, ZelMouseButton_Left, nullptr, ZelModifierKey_Any);
	send(mouse(ZelPlatformEvent_LeftMouseDown, 100, 60));
	ASSERT_EQ(fired.size(), 1u);
	EXPECT_FLOAT_EQ(fired[0].x, 100);
	// The window's top edge is the screen's and y grows downwards here, so 60 above the base of a
	// 360 high window is 300 below the top.
	EXPECT_FLOAT_EQ(fired[0].y, 360 - 60);
	ZelMouse_stopListening(context);

	// In full screen the pointer's screen position decides, whichever window the event names.
	ZelWindowPlatform_setFullScreen(window, true, ZelWindowPlatform_getState(window).frame);
	view->setViewport(ZelPlatformRect{0, 0, 1920, 1080});
	fired.clear();
	ZelMouse_startListeningForPressesWithCallback(context, recorder(), nullptr, ZelMouseButton_Left, view.get(), ZelModifierKey_Any);
	send(mouse(ZelPlatformEvent_LeftMouseDown, 1920, 1080));
	event = mouse(ZelPlatformEvent_LeftMouseDown, 5, 5);
	event.window = other;
	send(event);
	ASSERT_EQ(fired.size(), 2u);
	// The far corner is one past the last pixel and is scaled onto it. So x is exactly +1, and y
	// is the height over the width, 1080 / 1920 = 0.5625.
	EXPECT_FLOAT_EQ(fired[0].x, 1);
	EXPECT_FLOAT_EQ(fired[0].y, 0.5625f);
	// The other window's content starts at (0, 600) on the screen: (5, 605) scaled by 1080/1081 is on row 604.
	ZelPoint2d expected = ZelMouse_convertViewToZelCoordinates(view.get(), 5, 604);
	EXPECT_FLOAT_EQ(fired[1].x, expected.x);
	EXPECT_FLOAT_EQ(fired[1].y, expected.y);
	ZelWindowPlatform_destroyWindow(other);
}

TEST_F(MouseListeners, MovesStartWithTheCurrentPositionAndFollowDragsAnywhere)
{
	// The pointer was last seen left of the window.
	send(mouse(ZelPlatformEvent_MouseMoved, -100, 180));
	// With a modifier key asked for, starting reports nothing by itself; the first point has to
	// come from an event.
	ZelMouse_startListeningForMovesWithCallback(context, recorder(), view.get(), ZelModifierKey_Shift);
	EXPECT_TRUE(fired.empty()) << "no initial position with a modifier key";
	ZelMouse_stopListening(context);

	for (ZelModifierKey modifier : {ZelModifierKey_Any, ZelModifierKey_None})
	{
		fired.clear();
		// Sent again in each round, since the round before left the pointer at (10, 10).
		send(mouse(ZelPlatformEvent_MouseMoved, -100, 180));
		ZelMouse_startListeningForMovesWithCallback(context, recorder(), view.get(), modifier);
		ASSERT_EQ(fired.size(), 1u) << "the current position at once, outside too";
		// Window row 180 is view row 179, and column -100 gives 2 * -100 / 639 - 1, about -1.313.
		ZelPoint2d expected = ZelMouse_convertViewToZelCoordinates(view.get(), -100, 179);
		EXPECT_FLOAT_EQ(fired[0].x, expected.x);
		EXPECT_LT(fired[0].x, -1);
		EXPECT_FLOAT_EQ(fired[0].y, expected.y);
		send(mouse(ZelPlatformEvent_MouseMoved, 800, 10));
		send(mouse(ZelPlatformEvent_RightMouseDragged, 10, 10));
		// The initial position, a move beyond the right edge and a drag with the right button make
		// three: a move listener doesn't ask which button is held.
		EXPECT_EQ(fired.size(), 3u) << "moves and drags, outside the view too";
		ZelMouse_stopListening(context);
	}
	// Stopping must also end the listener's use of the shared status; a monitor left behind would
	// break tests that expect none at their start.
	EXPECT_FALSE(zel::window::isMouseStatusMonitorInstalled());
}

TEST_F(MouseListeners, DragsScrollsAndDeltas)
{
	// Asks for no modifier, yet the Control drag with the left button counts: as with presses,
	// Control turns it into the right button and isn't held against the filter.
	ZelMouse_startListeningForDragsWithCallback(context, recorder(), ZelMouseButton_Right, view.get(), ZelModifierKey_None, false);
	send(mouse(ZelPlatformEvent_RightMouseDragged, 10, 10));
	send(mouse(ZelPlatformEvent_LeftMouseDragged, 10, 10));
	send(mouse(ZelPlatformEvent_LeftMouseDragged, 10, 10, ZelPlatformModifier_Control));
	send(mouse(ZelPlatformEvent_OtherMouseDragged, 10, 10));
	EXPECT_EQ(fired.size(), 2u) << "right drags and Control left drags";
	ZelMouse_stopListening(context);

	fired.clear();
	ZelMouse_startListeningForScrollsWithCallback(context, recorder(), view.get(), ZelModifierKey_Any);
	ZelPlatformEvent scroll = mouse(ZelPlatformEvent_ScrollWheel, 10, 10);
	// Too small a movement to be reported.
	scroll.deltaY = 0.000005;
	send(scroll);
	scroll.deltaX = 3;
	scroll.deltaY = 2;
	send(scroll);
	// An event without a window doesn't belong to the view's window, so it is dropped.
	scroll.window = nullptr;
	send(scroll);
	ASSERT_EQ(fired.size(), 1u);
	// Of three scrolls one fires. Its amounts aren't scaled to the view, but x changes sign: (3,
	// 2) arrives as (-3, 2).
	EXPECT_FLOAT_EQ(fired[0].x, -3);
	EXPECT_FLOAT_EQ(fired[0].y, 2);
	ZelMouse_stopListening(context);

	fired.clear();
	ZelMouse_startListeningForDeltas(context, nullptr, view.get(), ZelModifierKey_Any);
	ZelMouse_stopListening(context);
	ZelMouse_startListeningForScrolls(context, nullptr, view.get(), ZelModifierKey_Any);
	send(scroll);
	ZelMouse_stopListening(context);
}

TEST_F(MouseListeners, DeltasScaleByTheViewWidth)
{
	std::vector<ZelPoint2d> deltas;
	// The trigger is a plain function, so its lambda can't capture. A static can be used without
	// capturing and points to this test's vector.
	static std::vector<ZelPoint2d> *sink;
	sink = &deltas;
	ZelMouse_startListeningForDeltas(context, [](ZelPoint2d p) { sink->push_back(p); }, view.get(), ZelModifierKey_Any);
	ZelPlatformEvent move = mouse(ZelPlatformEvent_MouseMoved, 10, 10);
	// Below the smallest delta reported, so only the second move fires.
	move.deltaX = 0.00005;
	send(move);
	move.deltaX = 32;
	move.deltaY = 64;
	send(move);
	ASSERT_EQ(deltas.size(), 1u);
	// Both axes scale by the width of 640, which keeps their proportion: 2 * 32 / 640 = 0.1 and 2
	// * 64 / 640 = 0.2. Here y changes sign and x doesn't, the reverse of scrolls.
	EXPECT_FLOAT_EQ(deltas[0].x, 0.1f);
	EXPECT_FLOAT_EQ(deltas[0].y, -0.2f);
	ZelMouse_stopListening(context);
	// The vector is about to go, so the static must not keep pointing to it.
	sink = nullptr;
}

// Clicks are told by releases and their click counts. A release only starts a wait, and the last
// count of the series picks the trigger, so a double click doesn't fire the single trigger first.
TEST_F(MouseListeners, ClicksDecideOnceTheSeriesEnds)
{
	clicks.clear();
	ZelMouse_startListeningForClicks(context, singleClicked, doubleClicked, tripleClicked, ZelMouseButton_Left, view.get(), ZelModifierKey_Any);
	// A double click: releases with counts 1 and 2 in quick succession.
	send(mouse(ZelPlatformEvent_LeftMouseUp, 50, 50, 0, 1));
	// The count of 2 replaces the pending 1, which is why just "double" is recorded.
	send(mouse(ZelPlatformEvent_LeftMouseUp, 50, 50, 0, 2));
	{
		std::lock_guard<std::mutex> lock(clickMutex);
		EXPECT_TRUE(clicks.empty()) << "nothing before the interval has passed";
	}
	// Stopping waits for the pending decisions.
	ZelMouse_stopListening(context);
	// Read without the lock: stopping has waited, so no trigger is still to run.
	EXPECT_EQ(clicks, std::vector<std::string>{"double"});

	clicks.clear();
	ZelMouse_startListeningForClicks(context, singleClicked, nullptr, tripleClicked, ZelMouseButton_Left, view.get(), ZelModifierKey_Any);
	double start = ZelLogGetElapsedTime();
	send(mouse(ZelPlatformEvent_LeftMouseUp, 50, 50, 0, 1));
	ZelMouse_stopListening(context);
	// Shows that stopping really waited for the decision, about one double-click interval; the
	// factor 0.9 leaves room for timer inaccuracy.
	EXPECT_GE(ZelLogGetElapsedTime() - start, ZelPlatformDoubleClickInterval * 0.9);
	send(mouse(ZelPlatformEvent_LeftMouseUp, 50, 50, 0, 5));
	EXPECT_EQ(clicks, std::vector<std::string>{"single"}) << "a stopped listener fires nothing more";

	// A lone click outside the view, and a series ending in a count with no trigger, fire nothing.
	clicks.clear();
	ZelMouse_startListeningForClicks(context, singleClicked, nullptr, tripleClicked, ZelMouseButton_Left, view.get(), ZelModifierKey_Any);
	send(mouse(ZelPlatformEvent_LeftMouseUp, 700, 50, 0, 1));
	send(mouse(ZelPlatformEvent_LeftMouseUp, 50, 50, 0, 1));
	// Ends the series at 2, whose trigger is null. The listener must not fall back to the single
	// trigger for the earlier count.
	send(mouse(ZelPlatformEvent_LeftMouseUp, 50, 50, 0, 2));
	ZelMouse_stopListening(context);
	EXPECT_TRUE(clicks.empty());
	ZelMouse_stopListening(context);
}

// Starts and stops listeners on a second thread while this one, the main thread, dispatches
// events, so a listener may be stopped in the middle of a dispatch.
TEST_F(MouseListeners, StoppingFromAnotherThreadWhileEventsArrive)
{
	std::atomic<bool> done{false};
	std::thread stopper([&] {
		for (int i = 0; i < 200; ++i)
		{
			ZelMouse other = ZelMouse_make();
			ZelRetain(other);
			// Shift matches the events sent below. It also means starting reports no initial
			// position, so the callback runs for events only.
			ZelMouse_startListeningForMovesWithCallback(other, [](ZelPoint2d) {}, view.get(), ZelModifierKey_Shift);
			ZelMouse_stopListening(other);
			ZelRelease(other);
		}
		done = true;
	});
	while (!done)
		send(mouse(ZelPlatformEvent_MouseMoved, 10, 10, ZelPlatformModifier_Shift));
	// Join before `done` and the view go, as the thread refers to both.
	stopper.join();
}
