#pragma once
/**
 * ZelGraphicsView: the content view of a graphics window. It keeps the
 * viewport in which the drawing layer puts the picture, shows the window's
 * cursor, and holds the trigger sets of trackpad gestures.
 *
 * Threads: the viewport is written on the layer's draw queue and read on any
 * thread, always whole. Cursor choice runs on the main thread. Trigger-set
 * changes and firing are posted to the main queue and run there in the order
 * posted; the sets live as long as the last posted block that uses them.
 * This platform reports no touches, pinches or swipes: the fire functions
 * exist for the platform layer (and tests) to call.
 *
 * Ownership: the window owns its view; the view doesn't own the platform window.
 */

#include "ZelList_ZelPoint2d.h"
#include "ZelReal.h"
#include "ZelWindowPlatform.h"

#include <memory>
#include <mutex>
#include <vector>

class ZelGraphicsView
{
public:
	typedef void (*TouchesTrigger)(ZelList_ZelPoint2d touches);
	typedef void (*ZoomedTrigger)(ZelReal magnification);
	typedef void (*SwipedTrigger)(void);

	/// One touch: its position normalised to the trackpad (0 to 1 each way, y up).
	struct Touch
	{
		double x;
		double y;
	};

	explicit ZelGraphicsView(ZelPlatformWindow window);
	ZelGraphicsView(const ZelGraphicsView &) = delete;
	ZelGraphicsView &operator=(const ZelGraphicsView &) = delete;

	ZelPlatformWindow getWindow(void) const { return window; }

	/// Where the layer draws: in pixels once the layer has drawn a frame, the view's frame in points before.
	ZelPlatformRect getViewport(void) const;
	void setViewport(ZelPlatformRect viewport);
	/// The view entered its window: the viewport becomes the view's frame (points). Main thread.
	void viewDidMoveToWindow(void);
	/// The view's frame in points: origin 0, 0, the window's content size.
	ZelPlatformRect getFrame(void) const;

	/// Shows `cursor` (a ZelCursor value, 0 to 6) over the content area; other
	/// values choose nothing. Returns whether a cursor was chosen. Main thread.
	bool resetCursorRects(int cursor);
	/// The circle cursor's frame inside its picture: (0, 0, 48, 48).
	ZelPlatformRect getCircleRect(void) const { return ZelPlatformRect{0, 0, 48, 48}; }

	/// Runs when the backing scale factor changes (the window sets it: the
	/// layer's reaction, then a display). Main thread.
	void setBackingPropertiesHandler(std::function<void()> handler);
	void viewDidChangeBackingProperties(void);

	/// Posts the addition (removal) of each function to its set; NULL functions are held too, and skipped when firing.
	void addTouchesMovedTrigger(TouchesTrigger touches, ZoomedTrigger zoomed, SwipedTrigger swipedLeft, SwipedTrigger swipedRight);
	void removeTouchesMovedTrigger(TouchesTrigger touches, ZoomedTrigger zoomed, SwipedTrigger swipedLeft, SwipedTrigger swipedRight);
	/// The touches of one event on a device of `deviceWidth` x `deviceHeight`:
	/// sorted by x, mapped to (2x - 1, (2y - 1) * height / width), posted to the touch triggers.
	void fireTouches(std::vector<Touch> touches, double deviceWidth, double deviceHeight);
	/// A pinch: posts the magnification to the zoomed triggers; 0 does nothing.
	void magnify(double magnification);
	/// A swipe: delta > 0 posts to the swiped-left triggers, < 0 to the swiped-right ones, 0 does nothing.
	void swipe(double deltaX);

	/// The touch points of fireTouches, as the triggers get them (for the platform layer and tests).
	static std::vector<ZelPoint2d> touchPoints(std::vector<Touch> touches, double deviceWidth, double deviceHeight);

private:
	struct TriggerSets;
	void changeTriggers(bool add, TouchesTrigger touches, ZoomedTrigger zoomed, SwipedTrigger swipedLeft, SwipedTrigger swipedRight);
	ZelPlatformWindow window;
	mutable std::mutex viewportMutex;
	ZelPlatformRect viewport;
	std::function<void()> backingPropertiesHandler;
	std::shared_ptr<TriggerSets> sets;
};
