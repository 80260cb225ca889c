/*
 * Gestures become calls of registered functions on the main queue, while the viewport is a
 * rectangle copied under a mutex. Registering and firing both post blocks that capture the shared
 * holder of the sets, not the view, so a block still queued when the view is destroyed has valid
 * sets to work on. A trigger added before a gesture is fired is in its set by the time that
 * gesture's block runs.
 */
#include "ZelGraphicsView.h"

#include "ZelDispatch.h"
#include "ZelHeap.h"

#include <algorithm>
#include <set>

/// Sets of trigger addresses (a set holds each function once). Main thread only.
struct ZelGraphicsView::TriggerSets
{
	std::set<TouchesTrigger> touches;
	std::set<ZoomedTrigger> zoomed;
	std::set<SwipedTrigger> swipedLeft;
	std::set<SwipedTrigger> swipedRight;
};

ZelGraphicsView::ZelGraphicsView(ZelPlatformWindow window)
	: window(window), sets(std::make_shared<TriggerSets>())
{
	// No lock is needed here, as no other thread can know the view yet. The window member is
	// already set by the initialiser list, and getFrame reads it.
	viewport = getFrame();
}

ZelPlatformRect ZelGraphicsView::getViewport(void) const
{
	std::lock_guard<std::mutex> lock(viewportMutex);
	return viewport;
}

void ZelGraphicsView::setViewport(ZelPlatformRect newViewport)
{
	std::lock_guard<std::mutex> lock(viewportMutex);
	viewport = newViewport;
}

ZelPlatformRect ZelGraphicsView::getFrame(void) const
{
	ZelPlatformRect frame = ZelWindowPlatform_getState(window).frame;
	return ZelPlatformRect{0, 0, frame.width, frame.height};
}

void ZelGraphicsView::viewDidMoveToWindow(void)
{
	if (window)
		setViewport(getFrame());
}

bool ZelGraphicsView::resetCursorRects(int cursor)
{
	return ZelWindowPlatform_setCursor(window, cursor);
}

void ZelGraphicsView::setBackingPropertiesHandler(std::function<void()> handler)
{
	// A new handler replaces the old one, and an empty one turns the reaction off.
	backingPropertiesHandler = std::move(handler);
}

void ZelGraphicsView::viewDidChangeBackingProperties(void)
{
	if (backingPropertiesHandler)
		backingPropertiesHandler();
}

void ZelGraphicsView::addTouchesMovedTrigger(TouchesTrigger touches, ZoomedTrigger zoomed, SwipedTrigger swipedLeft, SwipedTrigger swipedRight)
{
	changeTriggers(true, touches, zoomed, swipedLeft, swipedRight);
}

void ZelGraphicsView::removeTouchesMovedTrigger(TouchesTrigger touches, ZoomedTrigger zoomed, SwipedTrigger swipedLeft, SwipedTrigger swipedRight)
{
	changeTriggers(false, touches, zoomed, swipedLeft, swipedRight);
}

void ZelGraphicsView::changeTriggers(bool add, TouchesTrigger touches, ZoomedTrigger zoomed, SwipedTrigger swipedLeft, SwipedTrigger swipedRight)
{
	ZelDispatch_async(ZelDispatch_getMainQueue(), [s = sets, add, touches, zoomed, swipedLeft, swipedRight] {
		// Adding a function twice keeps one entry, so a single removal undoes any number of
		// additions. Removing a function that isn't there changes nothing.
		auto change = [add](auto &set, auto function) {
			if (add)
				set.insert(function);
			else
				set.erase(function);
		};
		change(s->touches, touches);
		change(s->zoomed, zoomed);
		change(s->swipedLeft, swipedLeft);
		change(s->swipedRight, swipedRight);
	});
}

std::vector<ZelPoint2d> ZelGraphicsView::touchPoints(std::vector<Touch> touches, double deviceWidth, double deviceHeight)
{
	// Positions are compared as floats, so touches that differ by less than a float can hold keep
	// the order they came in.
	std::stable_sort(touches.begin(), touches.end(), [](const Touch &a, const Touch &b) { return float(a.x) < float(b.x); });
	// On a 160 by 100 device the aspect is 0.625, and a touch at (0.75, 1) becomes (0.5, 0.625). A
	// width of 0 gives aspect 0, which puts the points at y 0 instead of dividing by zero.
	float aspect = deviceWidth != 0 ? float(deviceHeight / deviceWidth) : 0.f;
	std::vector<ZelPoint2d> points;
	for (const Touch &touch : touches)
		points.push_back(ZelPoint2d_make(float(2 * touch.x - 1), float(2 * touch.y - 1) * aspect));
	return points;
}

void ZelGraphicsView::fireTouches(std::vector<Touch> touches, double deviceWidth, double deviceHeight)
{
	std::vector<ZelPoint2d> points = touchPoints(std::move(touches), deviceWidth, deviceHeight);
	ZelDispatch_async(ZelDispatch_getMainQueue(), [s = sets, points] {
		ZelList_ZelPoint2d list = ZelListCreate_ZelPoint2d();
		for (const ZelPoint2d &point : points)
			ZelListAppendValue_ZelPoint2d(list, point);
		// A trigger that keeps the list takes its own reference; an untaken list is freed here.
		ZelRetain(list);
		// A trigger may add or remove triggers from inside this loop: those changes are posted as
		// later blocks, so the set being walked stays as it is.
		for (TouchesTrigger trigger : s->touches)
			if (trigger)
				trigger(list);
		ZelRelease(list);
	});
}

void ZelGraphicsView::magnify(double magnification)
{
	if (magnification == 0)
		return;
	ZelDispatch_async(ZelDispatch_getMainQueue(), [s = sets, magnification] {
		for (ZoomedTrigger trigger : s->zoomed)
			if (trigger)
				trigger(magnification);
	});
}

void ZelGraphicsView::swipe(double deltaX)
{
	// The second test catches NaN, which would otherwise count as a right swipe because NaN > 0 is
	// false.
	if (deltaX == 0 || deltaX != deltaX)
		return;
	ZelDispatch_async(ZelDispatch_getMainQueue(), [s = sets, left = deltaX > 0] {
		for (SwipedTrigger trigger : left ? s->swipedLeft : s->swipedRight)
			if (trigger)
				trigger();
	});
}
