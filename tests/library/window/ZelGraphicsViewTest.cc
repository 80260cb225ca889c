// The graphics view: touch points, trigger sets posted to the main queue, the viewport.

#include "ZelDispatch.h"
#include "ZelGraphicsView.h"
#include "ZelHeap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Shared by the callbacks below, which append their name in call order; a test clears it before
// each phase so that it compares only what that phase fired.
std::vector<std::string> fired;
std::vector<ZelPoint2d> lastTouches;
void touchesA(ZelList_ZelPoint2d list)
{
	fired.push_back("touchesA");
	lastTouches.clear();
	// The list counts from 1, so the loop runs up to and including the count.
	for (uint64_t i = 1; i <= ZelListGetCount_ZelPoint2d(list); ++i)
		lastTouches.push_back(ZelListGetValue_ZelPoint2d(list, i));
}
void touchesB(ZelList_ZelPoint2d) { fired.push_back("touchesB"); }
void zoomed(ZelReal m) { fired.push_back("zoomed " + std::to_string(m)); }
void left(void) { fired.push_back("left"); }
void right(void) { fired.push_back("right"); }
}

TEST(ZelGraphicsView, MapsTouchesSortedByX)
{
	// Given right to left, so the sort shows. x goes from 0..1 to -1..1: 0.75 becomes 0.5.
	std::vector<ZelPoint2d> points = ZelGraphicsView::touchPoints({{0.75, 0.5}, {0.25, 0.5}}, 100, 80);
	ASSERT_EQ(points.size(), 2u);
	EXPECT_FLOAT_EQ(points[0].x, -0.5f);
	EXPECT_FLOAT_EQ(points[0].y, 0.f);
	EXPECT_FLOAT_EQ(points[1].x, 0.5f);
	points = ZelGraphicsView::touchPoints({{1, 1}}, 100, 80);
	EXPECT_FLOAT_EQ(points[0].x, 1.f);
	// y is scaled by height over width, so the top edge is 80 / 100 = 0.8, not 1.
	EXPECT_FLOAT_EQ(points[0].y, 0.8f);
}

TEST(ZelGraphicsView, TriggerSetsChangeAndFireOnTheMainQueue)
{
	ZelDispatch_setMainThread();
	fired.clear();
	ZelGraphicsView view(nullptr);
	view.addTouchesMovedTrigger(touchesA, zoomed, left, right);
	// The same four functions again: touchesA must still run only once per touch event.
	view.addTouchesMovedTrigger(touchesA, zoomed, left, right);
	view.addTouchesMovedTrigger(touchesB, nullptr, nullptr, nullptr);
	view.fireTouches({{0.5, 0.5}, {0.0, 0.0}}, 100, 80);
	EXPECT_TRUE(fired.empty()) << "posted, not run at once";
	ZelDispatch_drainMainQueue();
	ASSERT_EQ(fired.size(), 2u) << "each function once; the null one skipped";
	EXPECT_EQ(lastTouches.size(), 2u);

	fired.clear();
	// A zero magnification or swipe posts nothing; 1 swipes left and -1 right.
	view.magnify(0);
	view.magnify(-0.1);
	view.swipe(1);
	view.swipe(-1);
	view.swipe(0);
	ZelDispatch_drainMainQueue();
	EXPECT_EQ(fired, (std::vector<std::string>{"zoomed -0.100000", "left", "right"}));

	fired.clear();
	// One removal is enough although the set was added twice, and the swipe then finds no function
	// to call.
	view.removeTouchesMovedTrigger(touchesA, zoomed, left, right);
	view.fireTouches({{0.5, 0.5}}, 100, 80);
	view.swipe(1);
	ZelDispatch_drainMainQueue();
	EXPECT_EQ(fired, std::vector<std::string>{"touchesB"}) << "the other entry stays";
}

TEST(ZelGraphicsView, TheViewportIsReadAndWrittenWhole)
{
	ZelGraphicsView view(nullptr);
	std::atomic<bool> stop{false};
	std::thread writer([&] {
		// Each rectangle written has four equal fields, so a read that mixed two writes would show
		// unequal ones.
		for (int i = 0; !stop; ++i)
			view.setViewport(i % 2 ? ZelPlatformRect{1, 1, 1, 1} : ZelPlatformRect{2, 2, 2, 2});
	});
	for (int i = 0; i < 20000; ++i)
	{
		ZelPlatformRect r = view.getViewport();
		ASSERT_TRUE(r.x == r.y && r.y == r.width && r.width == r.height) << "torn read";
	}
	stop = true;
	writer.join();
}
