/*
 * Runs a graphics window from creation to close. Platform events arrive through the handlers and
 * monitors that make installs, and requests arrive as properties; after a change of frame,
 * refreshCache copies the platform's state into fields that other threads can read. The cached
 * rectangle and programmaticallyResizingWindow together separate the user's changes from the
 * program's own, which decides which triggers fire. Menus follow focus, drawing is left to the
 * layer, and a recorder receives frames while one is set. close takes these connections down
 * before the platform window is destroyed, and the destructor calls it if nobody has.
 */
#include "ZelGraphicsWindow.h"

#include "ZelDispatch.h"
#include "ZelList_ZelWindowProperty.h"
#include "ZelRecordingDestination.h"
#include "ZelWindowFade.h"
#include "ZelLog.h"
#include "ZelMouseCoordinates.h"
#include "ZelWindowReference.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#define WINDOW_LOG(...) ZelLog(ZelLog_moduleName(), "ZelGraphicsWindow", __LINE__, __func__, __VA_ARGS__)

namespace
{
/// Virtual key code of Escape.
constexpr uint16_t escapeKeyCode = 53;
// The tags let updateFullScreenMenu and updateUI find their items in the installed main menu
// without keeping pointers to them. Items that needn't be found have tag 0.
constexpr int64_t viewMenuTag = 1000;
constexpr int64_t fullScreenItemTag = 1001;
constexpr int64_t recordItemTag = 1002;
/// The documented content height of a new window, in points.
constexpr int initialContentHeight = 768;
/// The open graphics windows, oldest first: changed on the main thread under
/// the mutex, so that other threads may read them under it.
std::mutex openWindowsMutex;
// cycleWindows follows this order.
std::vector<ZelGraphicsWindow *> openWindows;

/// The active screen is the one that holds the focused graphics window (the
/// display under the window's centre); with none focused, the primary one.
void installActiveDisplayProvider(void)
{
	// One provider serves all windows: it looks through the list anew at each call, so it needn't
	// be installed again when windows come and go.
	static std::once_flag once;
	std::call_once(once, [] {
		zel::input::setActiveDisplayProvider([]() -> int64_t {
			ZelScreen screen;
			{
				// The lock is held until the screen has been found. close takes the same lock to
				// unlist a window before destroying it, so the focused window can't vanish in
				// between.
				std::lock_guard<std::mutex> lock(openWindowsMutex);
				auto focused = std::find_if(openWindows.begin(), openWindows.end(),
					[](ZelGraphicsWindow *window) { return window->isFocusedCached(); });
				screen = focused == openWindows.end() ? ZelScreen_getPrimary() : ZelWindowReference_getScreen(*focused);
			}
			ZelScreen_retain(screen);
			// The id is copied out before the release, after which the screen may no longer exist.
			int64_t id = screen.id;
			ZelScreen_release(screen);
			return id;
		});
	});
}
}

// Gives the key in the form menu items use: one lower-case printable ASCII character, or an empty
// string when the event has no such key. Control characters are turned back into their letters, so
// Control-F, which arrives as 6, gives 'a' + 5, "f".
std::string ZelGraphicsWindow_keyEquivalentOf(const ZelPlatformEvent &event)
{
	if (event.characters.size() != 1)
		return "";
	char32_t c = event.characters[0];
	if (c >= 1 && c <= 26)
		c = U'a' + (c - 1);
	else if (c >= U'A' && c <= U'Z')
		c = c - U'A' + U'a';
	// This range also guarantees that the narrowing to char below loses nothing.
	if (c < 0x20 || c > 0x7E)
		return "";
	return std::string(1, char(c));
}

// Works out a content size with the ratio of width to height. A window the user has resized keeps
// its live width and gets a new height: 1600x900 asked of a window 800 wide gives 800x450.
// Otherwise the asked size is used. Either result is then shrunk, ratio kept, until it fits.
void ZelGraphicsWindow_fitAspectRatio(uint32_t width, uint32_t height, bool userResized, ZelPlatformRect live,
	ZelPlatformRect fit, double *outWidth, double *outHeight)
{
	// Sides below the minimum are raised before the ratio is taken, so the ratio is that of the
	// raised sides.
	double w = std::max<uint32_t>(width, ZelGraphicsWindowMinSize);
	double h = std::max<uint32_t>(height, ZelGraphicsWindowMinSize);
	double ratio = w / h;
	if (userResized)
	{
		w = live.width;
		h = live.width / ratio;
	}
	// A fit rectangle without an area sets no limit.
	if (fit.width > 0 && fit.height > 0 && (w > fit.width || h > fit.height))
	{
		// The side that hits its limit first decides. In 1280x1024, 1600x900 is wider than the
		// space and becomes 1280x720; in 1280x800, 1000x1000 is narrower than the space and
		// becomes 800x800.
		if (ratio >= fit.width / fit.height)
		{
			w = fit.width;
			h = fit.width / ratio;
		}
		else
		{
			w = fit.height * ratio;
			h = fit.height;
		}
	}
	*outWidth = w;
	*outHeight = h;
}

// Returns null when the platform can't create a window. The window starts hidden and fully
// transparent, and is shown once its handlers, monitors and layer are in place. This method
// doesn't raise the opacity again: that is left to setAlphaValue or fade.
ZelGraphicsWindow *ZelGraphicsWindow::make(ZelGraphicsLayer_InitCallback initCallback,
	ZelGraphicsLayer_UpdateBackingCallback updateBackingCallback, ZelGraphicsLayer_ResizeCallback resizeCallback,
	ZelGraphicsLayer_DrawCallback drawCallback, void *userData)
{
	installActiveDisplayProvider();
	ZelPlatformWindowOptions options;
	options.width = ZelGraphicsWindowDefaultWidth;
	options.height = initialContentHeight;
	options.visible = false;
	// A new window is titled with the application's name.
	char *name = ZelApp_getName();
	options.title = name ? name : "";
	// The title above is a copy, so the name can be freed now; free accepts null.
	free(name);
	ZelPlatformWindow platform = ZelWindowPlatform_createWindow(options);
	if (!platform)
		return nullptr;

	ZelGraphicsWindow *window = new ZelGraphicsWindow;
	window->platform = platform;
	// The options have already titled the platform window; this call also fills titleBackup, from
	// which setFullScreen restores the title.
	window->setTitle(options.title.c_str());
	window->view = std::make_unique<ZelGraphicsView>(platform);
	window->dragEntered = std::make_unique<ZelTriggerSet<ZelDragEvent>>(ZelDragEvent_retain, ZelDragEvent_release);
	window->dragMovedTo = std::make_unique<ZelTriggerSet<ZelDragEvent>>(ZelDragEvent_retain, ZelDragEvent_release);
	window->dragCompleted = std::make_unique<ZelTriggerSet<ZelDragEvent>>(ZelDragEvent_retain, ZelDragEvent_release);
	window->dragExited = std::make_unique<ZelTriggerSet<ZelDragEvent>>(ZelDragEvent_retain, ZelDragEvent_release);
	ZelWindowPlatform_setMinimumSize(platform, ZelGraphicsWindowMinSize, ZelGraphicsWindowMinSize);
	window->setAlphaValue(0);

	// Centred on the primary screen.
	ZelPlatformRect primary = ZelWindowPlatform_getPrimaryScreenFrame();
	// Without a known primary screen the window stays where the platform put it. Rounding down
	// keeps the origin on whole points: a height of 768 on a 1080 screen gives y 156.
	if (primary.width > 0)
		ZelWindowPlatform_setFrame(platform, ZelPlatformRect{std::floor((primary.width - options.width) / 2),
			std::floor((primary.height - options.height) / 2), double(options.width), double(options.height)});
	ZelPlatformWindowState initial = ZelWindowPlatform_getState(platform);
	window->backingScaleFactorCached = initial.backingScaleFactor;
	// The cache is filled before the handlers are installed, so that the first resize or move
	// event is compared with a real rectangle.
	window->refreshCache();

	// The handlers capture a plain pointer to the window. That holds because close removes them
	// before the platform window is destroyed.
	ZelPlatformWindowHandlers handlers;
	// Passing false leaves it to windowDidResize to decide whether the change was the user's.
	handlers.resized = [window] { window->windowDidResize(false); };
	handlers.moved = [window] { window->windowDidMove(); };
	handlers.focusChanged = [window](bool isFocused) {
		// The flag is set before the menus change, so code run by the switch already sees the new
		// focus.
		window->focused = isFocused;
		if (isFocused)
			window->becomeMainWindow();
		else
			window->resignMainWindow();
	};
	handlers.exposed = [window] {
		// The handlers are installed before the layer is made, so an event may come while there is
		// none.
		if (window->layer)
			window->layer->setNeedsDisplay();
	};
	handlers.dragged = [window](const ZelPlatformDrag &drag) {
		switch (drag.phase)
		{
		case ZelPlatformDrag_Entered: return window->draggingEntered(drag);
		case ZelPlatformDrag_Moved: return window->draggingUpdated(drag);
		case ZelPlatformDrag_Dropped: return window->performDragOperation(drag);
		case ZelPlatformDrag_Exited: window->draggingExited(drag); return false;
		}
		return false;
	};
	ZelWindowPlatform_setHandlers(platform, std::move(handlers));

	// keyDown returns null for a key it has used and the event itself for one that should travel
	// on.
	window->keyMonitor = ZelWindowPlatform_addLocalMonitor(ZelPlatformEventMask(ZelPlatformEvent_KeyDown),
		[window](ZelPlatformEvent *event) { return window->keyDown(event); });
	window->mouseMonitor = ZelWindowPlatform_addLocalMonitor(
		ZelPlatformEventMask(ZelPlatformEvent_LeftMouseDown) | ZelPlatformEventMask(ZelPlatformEvent_LeftMouseUp),
		[window](ZelPlatformEvent *event) {
			// scheduleResize reads this flag to hold back a resize while the button is down.
			if (event->type == ZelPlatformEvent_LeftMouseDown)
				window->leftMouseDown = true;
			else
			{
				window->leftMouseDown = false;
				// The button is up: a resize held back by scheduleResize is carried out now. A
				// pending size of 0 means there is none.
				if (window->pendingResizeWidth > 0 && window->pendingResizeHeight > 0 && window->platform)
				{
					double width = window->pendingResizeWidth, height = window->pendingResizeHeight;
					// The pending size is cleared before the resize, so that it can't be applied a
					// second time.
					window->pendingResizeWidth = window->pendingResizeHeight = 0;
					window->resizeKeepingTop(width, height);
				}
			}
			return event;
		});

	window->layer = ZelGraphicsLayer::make(window, initCallback, updateBackingCallback, initial.backingScaleFactor,
		resizeCallback, drawCallback, userData);
	window->view->setBackingPropertiesHandler([window] {
		if (window->layer)
			window->layer->viewDidChangeBackingProperties();
	});
	ZelWindowPlatform_show(platform);
	// Showing the window can change its frame or state, so the cache is read again.
	window->refreshCache();
	{
		std::lock_guard<std::mutex> lock(openWindowsMutex);
		// The window is listed last, once it is fully built, since the active display provider and
		// cycleWindows use whatever they find in the list.
		openWindows.push_back(window);
	}
	return window;
}

ZelGraphicsWindow::~ZelGraphicsWindow()
{
	// This comes first: blocks and fades that hold a weak reference to alive then find it expired
	// and leave the window alone. close is skipped when it has already run, as platform is null by
	// then.
	alive.reset();
	if (platform)
		close();
}

// ---------------------------------------------------------------- cached state

ZelPlatformWindowState ZelGraphicsWindow::state(void)
{
	return ZelWindowPlatform_getState(platform);
}

void ZelGraphicsWindow::refreshCache(void)
{
	if (!platform)
		return;
	// The platform is asked before the lock is taken, so readers on other threads don't wait for
	// it.
	ZelPlatformWindowState s = state();
	{
		std::lock_guard<std::mutex> lock(cacheMutex);
		contentRectCached = s.frame;
		screenFrameCached = s.screenFrame;
	}
	fullScreenCached = s.fullScreen;
	// Focus follows the focus events (which also switch the menus), not the server's state ahead of them.
}

ZelPlatformRect ZelGraphicsWindow::getContentRectCached(void)
{
	// The rectangle is copied under the lock, so a reader on another thread can't get half of an
	// update.
	std::lock_guard<std::mutex> lock(cacheMutex);
	return contentRectCached;
}

ZelPlatformRect ZelGraphicsWindow::getScreenFrameCached(void)
{
	std::lock_guard<std::mutex> lock(cacheMutex);
	return screenFrameCached;
}

ZelPlatformRect ZelGraphicsWindow::getContentRectWhenWindowed(void)
{
	// The frame the window goes back to when it leaves full screen. setFullScreen stores it on
	// entry, and position and size properties applied in full screen change it instead of the
	// window.
	std::lock_guard<std::mutex> lock(cacheMutex);
	return contentRectWhenWindowed;
}

void ZelGraphicsWindow::getContentAspectRatio(double *width, double *height)
{
	// Both are 0 once unlockAspectRatio has run, meaning no fixed ratio.
	std::lock_guard<std::mutex> lock(cacheMutex);
	*width = aspectWidth;
	*height = aspectHeight;
}

std::string ZelGraphicsWindow::getTitle(void)
{
	std::lock_guard<std::mutex> lock(cacheMutex);
	return titleBackup;
}

bool ZelGraphicsWindow::isFullScreen(void)
{
	return fullScreenCached.load();
}

// ---------------------------------------------------------------- triggers

void ZelGraphicsWindow::fireUpdatedWindow(void)
{
	// The pointer is loaded once into a local, so a concurrent disableTriggers can't make it null
	// between the test and the call.
	if (ZelGraphicsWindow_WindowTrigger trigger = updatedWindow.load())
		trigger(this);
}

void ZelGraphicsWindow::fireShowedWindow(void)
{
	if (ZelGraphicsWindow_WindowTrigger trigger = showedWindow.load())
		trigger(this);
}

void ZelGraphicsWindow::enableUpdatedWindowTrigger(ZelGraphicsWindow_WindowTrigger trigger)
{
	// The trigger is called once straight away, so the listener learns the present state without
	// waiting for a change.
	updatedWindow = trigger;
	fireUpdatedWindow();
	if (layer)
		layer->enableTriggers();
}

void ZelGraphicsWindow::enableShowedWindowTrigger(ZelGraphicsWindow_WindowTrigger showed, ZelDisplayRefresh_RequestedFrameTrigger frame)
{
	showedWindow = showed;
	fireShowedWindow();
	// Stored before the layer's triggers are enabled, so the layer finds the frame trigger in
	// place.
	requestedFrame = frame;
	if (layer)
		layer->enableTriggers();
}

void ZelGraphicsWindow::disableTriggers(void)
{
	// The layer is stopped before the pointers are cleared, the reverse of the order in which they
	// were enabled.
	if (layer)
		layer->disableTriggers();
	updatedWindow = nullptr;
	showedWindow = nullptr;
	requestedFrame = nullptr;
}

void ZelGraphicsWindow::draw(void)
{
	if (layer)
		layer->draw();
}

// ---------------------------------------------------------------- window events

void ZelGraphicsWindow::windowDidResize(bool countsAsUser)
{
	// The old size is recorded nowhere but in the cache, so it must be read before refreshCache
	// overwrites it. Our own changes go through setContentFrame, which refreshes the cache at
	// once; when their event arrives later, both rectangles are equal and nothing fires.
	ZelPlatformRect before = getContentRectCached();
	refreshCache();
	ZelPlatformRect after = getContentRectCached();
	// X reports our own changes again, later, as configure events: only a
	// content size we didn't ask for is the user's.
	bool sizeChanged = before.width != after.width || before.height != after.height;
	if (countsAsUser || (!programmaticallyResizingWindow && sizeChanged))
	{
		// From now on setAspectRatioToWidth keeps the width the window has instead of taking the
		// requested one.
		userResizedWindow = true;
		fireUpdatedWindow();
		fireShowedWindow();
	}
	if (layer)
		layer->setNeedsDisplay();
}

void ZelGraphicsWindow::windowDidMove(void)
{
	ZelPlatformRect before = getContentRectCached();
	refreshCache();
	ZelPlatformRect after = getContentRectCached();
	// As with sizes: X repeats our own moves later; only a new position counts.
	if (before.x == after.x && before.y == after.y)
		return;
	// A move made while the program is resizing is told to the updated trigger alone.
	// setAspectRatioToWidth fires the showed trigger itself when it is done.
	fireUpdatedWindow();
	if (!programmaticallyResizingWindow)
		fireShowedWindow();
}

void ZelGraphicsWindow::setContentFrame(ZelPlatformRect frame)
{
	// The common way to set a windowed frame: sides below the minimum are raised, and the cache is
	// refreshed without waiting for the platform's event, which windowDidResize and windowDidMove
	// rely on to recognise our own changes.
	frame.width = std::max<double>(frame.width, ZelGraphicsWindowMinSize);
	frame.height = std::max<double>(frame.height, ZelGraphicsWindowMinSize);
	ZelWindowPlatform_setFrame(platform, frame);
	refreshCache();
}

void ZelGraphicsWindow::resizeKeepingTop(double width, double height)
{
	ZelPlatformRect frame = state().frame;
	// y is the bottom edge, so it moves by the change in height to keep the top still. From y 100
	// and height 768, a new height of 600 gives y 268, and the top stays at 868.
	frame.y += frame.height - height;
	frame.width = width;
	frame.height = height;
	setContentFrame(frame);
}

void ZelGraphicsWindow::scheduleResize(double width, double height)
{
	// Called on the draw queue: post, never wait for the main thread.
	std::weak_ptr<bool> life = alive;
	ZelDispatch_async(ZelDispatch_getMainQueue(), [this, life, width, height] {
		// The test of life must come first: when it has expired the window is gone, and reading
		// platform would touch freed memory.
		if (life.expired() || !platform)
			return;
		if (ZelIsDebugEnabled())
			WINDOW_LOG("Requested to resize to %gx%g points.", width, height);
		if (leftMouseDown)
		{
			if (ZelIsDebugEnabled())
				WINDOW_LOG("    The window is being dragged; deferring the resize.");
			// A later request replaces an earlier one, so the last size asked for is the one
			// applied when the mouse monitor sees the button go up.
			pendingResizeWidth = width;
			pendingResizeHeight = height;
			return;
		}
		resizeKeepingTop(width, height);
	});
}

// ---------------------------------------------------------------- main-thread operations

void ZelGraphicsWindow::setTitle(const char *title)
{
	{
		std::lock_guard<std::mutex> lock(cacheMutex);
		// The title is kept even without a platform window; null counts as empty.
		titleBackup = title ? title : "";
	}
	if (platform)
		ZelWindowPlatform_setTitle(platform, title ? title : "");
}

void ZelGraphicsWindow::setAlphaValue(float value)
{
	// Remembered because fade starts from this value.
	alpha = value;
	if (platform)
		ZelWindowPlatform_setOpacity(platform, value);
}

void ZelGraphicsWindow::fade(float target, double seconds, std::function<void()> completion)
{
	// The new number makes the check of a fade still running return false, so two fades don't both
	// set the opacity. The new one starts from the opacity reached so far, which avoids a jump.
	uint64_t generation = ++fadeGeneration;
	zel::window::fadeOpacity(
		alive, [this, generation] { return generation == fadeGeneration; }, alpha.load(), target, seconds,
		[this](float value) { setAlphaValue(value); }, std::move(completion));
}

void ZelGraphicsWindow::makeKey(void)
{
	if (!platform)
		return;
	ZelWindowPlatform_focus(platform);
	refreshCache();
}

void ZelGraphicsWindow::applyProperties(ZelList_ZelWindowProperty properties)
{
	uint64_t count = ZelListGetCount_ZelWindowProperty(properties);
	// List positions start at 1, hence the loop up to and including count.
	for (uint64_t i = 1; i <= count; ++i)
	{
		ZelWindowProperty property = ZelListGetValue_ZelWindowProperty(properties, i);
		if (ZelIsDebugEnabled())
		{
			char *summary = ZelWindowProperty_getSummary(property);
			WINDOW_LOG("%s", summary);
			free(summary);
		}
		applyProperty(property);
	}
}

void ZelGraphicsWindow::applyProperty(const ZelWindowProperty &property)
{
	// Tested for each property, since a trigger fired by an earlier one in the list may have
	// closed the window.
	if (!platform)
		return;
	switch (property.type)
	{
	case ZelWindowPropertyType_Title:
		setTitle(property.title ? property.title : "");
		fireUpdatedWindow();
		break;
	case ZelWindowPropertyType_FullScreen:
		applyFullScreenProperty(property);
		break;
	case ZelWindowPropertyType_Position:
	{
		// Pixels are points here (backing scale 1); top is measured from the top of the primary screen.
		double primaryHeight = ZelWindowPlatform_getPrimaryScreenFrame().height;
		// In full screen the position is noted for the return to a window and nothing moves now.
		if (isFullScreen())
		{
			std::lock_guard<std::mutex> lock(cacheMutex);
			contentRectWhenWindowed.x = double(property.left);
			contentRectWhenWindowed.y = primaryHeight - contentRectWhenWindowed.height - double(property.top);
			break;
		}
		ZelPlatformRect frame = state().frame;
		frame.x = double(property.left);
		// Turns a distance from the top into a bottom edge: on a primary screen 1080 high, a
		// window 768 high with top 100 gets y 212.
		frame.y = primaryHeight - frame.height - double(property.top);
		setContentFrame(frame);
		break;
	}
	case ZelWindowPropertyType_Size:
	{
		maintainsPixelSize = property.unit == ZelCoordinateUnit_Pixels;
		double width = double(property.width), height = double(property.height);
		if (isFullScreen())
		{
			std::lock_guard<std::mutex> lock(cacheMutex);
			// Keeps the top edge of the stored frame, as resizeKeepingTop does for a live one.
			contentRectWhenWindowed.y += contentRectWhenWindowed.height - height;
			contentRectWhenWindowed.width = width;
			contentRectWhenWindowed.height = height;
			break;
		}
		if (!(width >= 1 && height >= 1 && width <= 32767 && height <= 32767))
		{
			WINDOW_LOG("Error: Couldn't change window size to %lldx%lld: %s", (long long)property.width,
				(long long)property.height, "the size is outside 1 to 32767 points");
			break;
		}
		resizeKeepingTop(width, height);
		break;
	}
	case ZelWindowPropertyType_AspectRatio:
	{
		double ratio = property.aspectRatio;
		// Written as a negated range so that NaN, for which both comparisons are false, is refused
		// too.
		if (!(ratio >= 0.0001 && ratio <= 10000))
		{
			WINDOW_LOG("Error: Couldn't change window aspect ratio to %g since it's unrealistically narrow.", ratio);
			break;
		}
		// The width is kept and the height follows from it: 1000 wide at ratio 1.6 asks for
		// 1000x625.
		double w = state().frame.width;
		setAspectRatioToWidth(uint32_t(w), uint32_t(w / ratio));
		break;
	}
	case ZelWindowPropertyType_AspectRatioReset:
		unlockAspectRatio();
		break;
	case ZelWindowPropertyType_Resizable:
		if (isFullScreen())
		{
			// The change is kept in the saved style mask, which setFullScreen turns back into
			// resizable on leaving full screen.
			uint64_t mask = styleMaskWhenWindowed.load();
			styleMaskWhenWindowed = property.resizable ? mask | ZelGraphicsLayer_ResizableStyleMask : mask & ~ZelGraphicsLayer_ResizableStyleMask;
		}
		else
		{
			resizable = property.resizable;
			ZelWindowPlatform_setResizable(platform, resizable);
		}
		break;
	case ZelWindowPropertyType_Cursor:
		view->resetCursorRects(int(property.cursor));
		break;
	case ZelWindowPropertyType_Level:
		// A level other than these three leaves the window where it is.
		if (property.level == ZelWindowLevel_Background)
			ZelWindowPlatform_setLevel(platform, -1);
		else if (property.level == ZelWindowLevel_Normal)
			ZelWindowPlatform_setLevel(platform, 0);
		else if (property.level == ZelWindowLevel_Floating)
			ZelWindowPlatform_setLevel(platform, 1);
		break;
	default:  // interaction properties are the caller's; unknown ones are ignored
		break;
	}
}

void ZelGraphicsWindow::applyFullScreenProperty(const ZelWindowProperty &property)
{
	// S: the online display the property names, if any.
	ZelScreen target;
	// Entering full screen needs the named display to exist; leaving it doesn't, and then no
	// screen is passed on.
	bool found = ZelScreen_getNSScreen(property.screen, &target);
	bool was = isFullScreen(), want = property.fullScreen;
	if (want && !found)
		return;
	ZelPlatformRect screen;
	bool other = false;
	if (found)
	{
		ZelScreen_retain(target);
		double primaryHeight = ZelWindowPlatform_getPrimaryScreenFrame().height;
		// Display positions count down from the top of the primary screen, window frames count up
		// from its bottom. With a primary screen 1080 high, a display 1440 high whose top is at 0
		// gets y 1080 - 0 - 1440 = -360.
		screen = ZelPlatformRect{target.topLeft.x, primaryHeight - target.topLeft.y - double(target.height),
			double(target.width), double(target.height)};
		ZelScreen current = ZelWindowReference_getScreen(this);
		ZelScreen_retain(current);
		other = current.id != target.id;
		ZelScreen_release(current);
		ZelScreen_release(target);
	}
	if (was && want && other)
	{
		// Displays never have separate spaces here: full screen moves to S at once.
		setFullScreen(false);
		setFullScreen(true, &screen);
	}
	else if (was != want)
		setFullScreen(want, found ? &screen : nullptr);
	else if (found && !was)
	{
		// The window is and stays windowed, so naming a display just centres it there.
		ZelPlatformRect frame = state().frame;
		frame.x = std::floor(screen.x + screen.width / 2 - frame.width / 2);
		frame.y = std::floor(screen.y + screen.height / 2 - frame.height / 2);
		setContentFrame(frame);
	}
}

void ZelGraphicsWindow::setFullScreen(bool fullScreen, const ZelPlatformRect *screen)
{
	// Asking for the present state does nothing, so no trigger fires and the saved windowed frame
	// isn't overwritten by a full-screen one.
	if (!platform || fullScreen == isFullScreen())
		return;
	// Resize events that arrive during the change aren't taken for the user's.
	// finishFullScreenTransition clears the flag.
	programmaticallyResizingWindow = true;
	double aw, ah;
	getContentAspectRatio(&aw, &ah);
	if (fullScreen)
	{
		ZelPlatformWindowState s = state();
		{
			std::lock_guard<std::mutex> lock(cacheMutex);
			// Saved before the window may be centred on another screen below, so that leaving full
			// screen returns it to where it really was.
			contentRectWhenWindowed = s.frame;
		}
		styleMaskWhenWindowed = ZelGraphicsWindow_TitledStyleMask | (resizable ? ZelGraphicsLayer_ResizableStyleMask : 0);
		// On another screen: centre the window on it first, so that the window's monitor is that screen.
		if (screen && !(*screen == s.screenFrame))
			ZelWindowPlatform_setFrame(platform, ZelPlatformRect{std::floor(screen->x + screen->width / 2 - s.frame.width / 2),
				std::floor(screen->y + screen->height / 2 - s.frame.height / 2), s.frame.width, s.frame.height});
		ZelWindowPlatform_setFullScreen(platform, true, {});
	}
	else
	{
		// The mask may have been changed by a resizable property since full screen began, so it
		// decides here, not the old value of resizable.
		uint64_t mask = styleMaskWhenWindowed.load();
		ZelWindowPlatform_setFullScreen(platform, false, getContentRectWhenWindowed());
		resizable = (mask & ZelGraphicsLayer_ResizableStyleMask) != 0;
		ZelWindowPlatform_setResizable(platform, resizable);
		// Gives the platform window the kept title again.
		setTitle(getTitle().c_str());
	}
	// A fixed ratio is set anew after the switch, in both directions.
	if (aw > 0 && ah > 0)
		ZelWindowPlatform_setAspectRatio(platform, int(aw), int(ah));
	finishFullScreenTransition();
	// Must follow the transition: the item's title depends on the cached full-screen state, which
	// windowDidResize has just refreshed.
	updateFullScreenMenu();
}

void ZelGraphicsWindow::finishFullScreenTransition(void)
{
	programmaticallyResizingWindow = false;
	// Passing true fires both triggers even when the content size turns out the same, so listeners
	// hear of each completed switch.
	windowDidResize(true);
	makeKey();
}

void ZelGraphicsWindow::setAspectRatioToWidth(uint32_t width, uint32_t height)
{
	if (!platform)
		return;
	double w = std::max<uint32_t>(width, ZelGraphicsWindowMinSize);
	double h = std::max<uint32_t>(height, ZelGraphicsWindowMinSize);
	{
		std::lock_guard<std::mutex> lock(cacheMutex);
		// The raised sides are compared, so repeating a request changes nothing and fires nothing.
		if (aspectWidth == w && aspectHeight == h)
			return;
		aspectWidth = w;
		aspectHeight = h;
	}
	ZelWindowPlatform_setAspectRatio(platform, int(w), int(h));
	// A full-screen window keeps its size. The stored ratio is given to the platform again when
	// full screen ends.
	if (isFullScreen())
	{
		fireUpdatedWindow();
		fireShowedWindow();
		return;
	}
	ZelPlatformWindowState s = state();
	ZelPlatformRect live = s.frame;
	double newWidth, newHeight;
	ZelGraphicsWindow_fitAspectRatio(uint32_t(w), uint32_t(h), userResizedWindow.load(), live, s.screenFrame, &newWidth, &newHeight);
	// The top-left corner stays.
	ZelPlatformRect frame{live.x, live.y + live.height - newHeight, newWidth, newHeight};
	// The flag keeps events that arrive during the change from counting as the user's; the
	// triggers are then fired once, below, with the final frame in the cache.
	programmaticallyResizingWindow = true;
	setContentFrame(frame);
	programmaticallyResizingWindow = false;
	fireUpdatedWindow();
	fireShowedWindow();
}

void ZelGraphicsWindow::unlockAspectRatio(void)
{
	{
		std::lock_guard<std::mutex> lock(cacheMutex);
		// 0 by 0 stands for no ratio, both here and in the call to the platform. The window keeps
		// its present size, and setFullScreen has no ratio to set again.
		aspectWidth = aspectHeight = 0;
	}
	if (platform)
		ZelWindowPlatform_setAspectRatio(platform, 0, 0);
}

// ---------------------------------------------------------------- menus and keys

void ZelGraphicsWindow::becomeMainWindow(void)
{
	// Builds one menu item; the action may be triggered by its key through
	// ZelApp_performKeyEquivalent in keyDown.
	auto item = [](const char *title, const char *key, uint64_t modifiers, int64_t tag, std::function<void()> action) {
		auto i = std::make_shared<ZelMenuItem>();
		i->title = title;
		i->keyEquivalent = key;
		i->keyEquivalentModifiers = modifiers;
		i->tag = tag;
		i->action = std::move(action);
		return i;
	};
	auto topLevel = [](int64_t tag, std::vector<std::shared_ptr<ZelMenuItem>> items) {
		auto i = std::make_shared<ZelMenuItem>();
		i->tag = tag;
		i->submenu = std::make_shared<ZelMenu>();
		i->submenu->items = std::move(items);
		return i;
	};
	// The recording and full-screen items start without a title, because theirs depend on the
	// window's state. updateUI and updateFullScreenMenu fill them in.
	auto file = topLevel(0, {item("", "e", ZelMenuModifier_Command | ZelMenuModifier_Option, recordItemTag, [this] { toggleRecording(); })});
	auto viewMenu = topLevel(viewMenuTag, {item("", "f", ZelMenuModifier_Command, fullScreenItemTag, [this] { toggleFullScreen(); })});
	auto windowMenu = topLevel(0, {
		item("Minimize", "m", ZelMenuModifier_Command, 0, [this] {
			if (platform)
				ZelWindowPlatform_iconify(platform);
		}),
		item("Zoom", "", 0, 0, [this] { zoom(); }),
		item("Cycle Through Windows", "`", ZelMenuModifier_Command, 0, [this] { cycleWindows(); }),
	});
	menus.install({file, viewMenu, windowMenu});
	// Both updates look for their items in the application's main menu, so they have to come after
	// the install.
	updateFullScreenMenu();
	updateUI();
}

void ZelGraphicsWindow::resignMainWindow(void)
{
	// close calls this too, so the items whose actions hold this window are withdrawn before it
	// goes away.
	menus.restore();
}

void ZelGraphicsWindow::zoom(void)
{
	if (!platform || isFullScreen())
		return;
	// Between the screen's frame and the frame the window had before.
	ZelPlatformWindowState s = state();
	// Zooming a window that fills the screen takes it back to the remembered frame. If none is
	// remembered, its width is 0 and the other branch runs.
	if (s.frame == s.screenFrame && zoomedFrom.width > 0)
		setContentFrame(zoomedFrom);
	else
	{
		zoomedFrom = s.frame;
		setContentFrame(s.screenFrame);
	}
}

void ZelGraphicsWindow::cycleWindows(void)
{
	// The list is read without its mutex because it changes on the main thread, where menu actions
	// run too. After the newest window the oldest comes next; with fewer than two there is nowhere
	// to go.
	auto at = std::find(openWindows.begin(), openWindows.end(), this);
	if (at == openWindows.end() || openWindows.size() < 2)
		return;
	++at;
	(at == openWindows.end() ? openWindows.front() : *at)->makeKey();
}

void ZelGraphicsWindow::updateFullScreenMenu(void)
{
	// Changes the menu now installed and returns quietly when the item isn't there.
	std::shared_ptr<ZelMenu> menu = ZelApp_getMainMenu();
	if (!menu)
		return;
	std::shared_ptr<ZelMenuItem> view = menu->itemWithTag(viewMenuTag);
	if (!view || !view->submenu)
		return;
	if (std::shared_ptr<ZelMenuItem> item = view->submenu->itemWithTag(fullScreenItemTag))
		item->title = isFullScreen() ? "Exit Full Screen" : "Enter Full Screen";
}

// ---------------------------------------------------------------- recording

void ZelGraphicsWindow::updateUI(void)
{
	// Without this test a window that isn't the main one would put its own recording state into
	// another window's menu.
	if (!menus.isInstalled())
		return;
	std::shared_ptr<ZelMenu> menu = ZelApp_getMainMenu();
	if (!menu)
		return;
	for (const std::shared_ptr<ZelMenuItem> &top : menu->items)
		if (top && top->submenu)
			if (std::shared_ptr<ZelMenuItem> item = top->submenu->itemWithTag(recordItemTag))
				item->title = isRecording() ? "Stop Recording\u2026" : "Start Recording";
}

bool ZelGraphicsWindow::isRecording(void)
{
	std::lock_guard<std::mutex> lock(recorderMutex);
	return recorder != nullptr;
}

std::string ZelGraphicsWindow::getTemporaryMoviePath(void)
{
	std::lock_guard<std::mutex> lock(recorderMutex);
	return temporaryMoviePath;
}

namespace {
/// A new, empty file in the user's temporary folder, made exclusively so that
/// nobody else's file or link can stand in for it; "" when none can be made.
std::string makeTemporaryMoviePath(void)
{
	std::error_code error;
	std::filesystem::path folder = std::filesystem::temp_directory_path(error);
	// The error_code overload reports a missing folder here instead of throwing.
	if (error)
		folder = "/tmp";
	char *name = ZelApp_getName();
	std::string pattern = (folder / (std::string(name ? name : "Recording") + "-XXXXXX.mov")).string();
	free(name);
	// mkstemps writes the final name into its argument, so it needs a writable copy that ends in a
	// zero byte.
	std::vector<char> path(pattern.begin(), pattern.end());
	path.push_back(0);
	// The 4 is the length of ".mov": the six X's before it are replaced by characters that make
	// the name unique. The file is created by this call, and the descriptor isn't needed after
	// that.
	int fd = mkstemps(path.data(), 4);
	if (fd < 0)
		return "";
	::close(fd);
	return path.data();
}
}  // namespace

void ZelGraphicsWindow::toggleRecording(void)
{
	if (isRecording())
	{
		stopRecording();
		return;
	}
	std::string path = makeTemporaryMoviePath();
	if (path.empty())
	{
		WINDOW_LOG("Error: Couldn't make a temporary file for the recording.");
		return;
	}
	std::shared_ptr<ZelWindowRecorder> made = ZelWindowRecorder::make(this, path);
	if (!made)
	{
		// The empty file was made before the recorder, so it is removed when there is no recorder
		// to fill it.
		std::filesystem::remove(path);
		return;
	}
	{
		// Recorder and path are set under one lock, so another thread can't see a recorder without
		// its path.
		std::lock_guard<std::mutex> lock(recorderMutex);
		recorder = made;
		temporaryMoviePath = path;
	}
	// Called after the lock is gone: updateUI asks isRecording, which takes the same mutex and
	// would deadlock.
	updateUI();
}

void ZelGraphicsWindow::stopRecording(void)
{
	std::shared_ptr<ZelWindowRecorder> running;
	{
		std::lock_guard<std::mutex> lock(recorderMutex);
		// Taking the recorder out under the lock makes isRecording false at once and gives
		// saveImage nothing to use. Of two calls, the second finds it empty and returns. The slow
		// finish then runs without the lock.
		running.swap(recorder);
	}
	if (!running)
		return;
	// The movie must be finished before promptToSaveMovie hands its file over for moving.
	running->finish();
	running.reset();
	updateUI();
	if (isFullScreen())
		setFullScreen(false);
	// Termination is held off while the movie is being moved to its place, then allowed again.
	ZelDisableTermination();
	promptToSaveMovie();
	ZelEnableTermination();
}

void ZelGraphicsWindow::promptToSaveMovie(void)
{
	std::string path;
	{
		std::lock_guard<std::mutex> lock(recorderMutex);
		// The swap empties the member, so the same movie isn't saved twice.
		path.swap(temporaryMoviePath);
	}
	if (path.empty())
		return;
	// There is no save panel: the movie goes to the recordings folder, and stays
	// where it was written (logged) when it can't be moved there.
	ZelRecordingDestination_save(path);
}

void ZelGraphicsWindow::saveImage(ZelIoSurfacePoolHandle surface)
{
	std::shared_ptr<ZelWindowRecorder> running;
	{
		std::lock_guard<std::mutex> lock(recorderMutex);
		// A reference of its own keeps the recorder alive if stopRecording takes it away during
		// the save, and the lock isn't held while the image is saved.
		running = recorder;
	}
	if (running)
		running->saveImage(surface);
}

void ZelGraphicsWindow::getContentPixelSize(int32_t *width, int32_t *height)
{
	// Uses cached values, so the platform isn't asked. At scale 2, 800x600 points give 1600x1200
	// pixels; fractions are cut off.
	ZelPlatformRect content = getContentRectCached();
	double scale = backingScaleFactorCached.load();
	*width = int32_t(content.width * scale);
	*height = int32_t(content.height * scale);
}

void ZelGraphicsWindow::withShownSurface(const std::function<void(ZelIoSurfacePoolHandle)> &block)
{
	// The block runs without a layer too, with null, so a caller must expect that.
	if (layer)
		layer->withShownSurface(block);
	else
		block(nullptr);
}

ZelPlatformEvent *ZelGraphicsWindow::keyDown(ZelPlatformEvent *event)
{
	// The monitor can see keys meant for other windows; those pass through untouched.
	if (!platform || event->window != platform)
		return event;
	// Escape leaves full screen whatever modifiers are held, and is swallowed. In a window it goes
	// on like other keys.
	if (event->keyCode == escapeKeyCode && isFullScreen())
	{
		setFullScreen(false);
		return nullptr;
	}
	uint64_t modifiers = event->modifierFlags & ZelGraphicsWindow_KeyEquivalentModifierMask;
	// Keys without a modifier are left to the rest of the program. Repeats are left out, so
	// holding Command-F switches full screen once and not again and again.
	if (modifiers && !event->isARepeat && focused.load())
	{
		std::string key = ZelGraphicsWindow_keyEquivalentOf(*event);
		// The event is swallowed when a menu item took the key, and travels on otherwise.
		if (!key.empty() && ZelApp_performKeyEquivalent(key, modifiers))
			return nullptr;
	}
	return event;
}

// ---------------------------------------------------------------- drags

void ZelGraphicsWindow::addDragCallbacks(ZelGraphicsWindow_DragTrigger entered, ZelGraphicsWindow_DragTrigger movedTo,
	ZelGraphicsWindow_DragTrigger completed, ZelGraphicsWindow_DragTrigger exited)
{
	// The four functions are added as a group, and must be removed as one: makeDragEvent looks at
	// the entered set alone to tell whether anybody listens.
	dragEntered->addTrigger(entered);
	dragMovedTo->addTrigger(movedTo);
	dragCompleted->addTrigger(completed);
	dragExited->addTrigger(exited);
}

void ZelGraphicsWindow::removeDragCallbacks(ZelGraphicsWindow_DragTrigger entered, ZelGraphicsWindow_DragTrigger movedTo,
	ZelGraphicsWindow_DragTrigger completed, ZelGraphicsWindow_DragTrigger exited)
{
	dragEntered->removeTrigger(entered);
	dragMovedTo->removeTrigger(movedTo);
	dragCompleted->removeTrigger(completed);
	dragExited->removeTrigger(exited);
}

bool ZelGraphicsWindow::makeDragEvent(ZelDragEvent *event, const ZelPlatformDrag &drag)
{
	// The four sets are filled together: an empty one means nobody listens.
	if (dragEntered->size() == 0)
		return false;
	// Triggers get the position in the converted coordinates, not in the window's own.
	ZelPoint2d position = ZelMouse_convertWindowToZelCoordinates(view.get(), nullptr, drag.locationX, drag.locationY);
	*event = zel::input::makeDragEvent(position, drag.paths);
	return true;
}

bool ZelGraphicsWindow::fireDrag(ZelTriggerSet<ZelDragEvent> &set, const ZelPlatformDrag &drag)
{
	ZelDragEvent event;
	// Without listeners no event is built, and false tells the platform handler that nobody took
	// the drag.
	if (!makeDragEvent(&event, drag))
		return false;
	set.fire(event);
	return true;
}

bool ZelGraphicsWindow::draggingEntered(const ZelPlatformDrag &drag)
{
	return fireDrag(*dragEntered, drag);
}

bool ZelGraphicsWindow::draggingUpdated(const ZelPlatformDrag &drag)
{
	return fireDrag(*dragMovedTo, drag);
}

bool ZelGraphicsWindow::performDragOperation(const ZelPlatformDrag &drag)
{
	return fireDrag(*dragCompleted, drag);
}

void ZelGraphicsWindow::draggingExited(const ZelPlatformDrag &drag)
{
	// The result is dropped, as a drag that has left can't be accepted any more.
	fireDrag(*dragExited, drag);
}

bool ZelGraphicsWindow::performDrop(const std::vector<std::string> &paths)
{
	// Acts out a drop of these paths at the mouse, through the same route as a real one, and
	// returns whether anybody listened.
	ZelPlatformDrag drag;
	drag.phase = ZelPlatformDrag_Dropped;
	drag.paths = paths;
	double x = 0, y = 0;
	ZelWindowPlatform_getMouseLocation(&x, &y);
	ZelPlatformRect frame = getContentRectCached();
	// Turns the screen position into one inside the content: a mouse at (500, 400) over a frame
	// starting at (300, 150) gives (200, 250).
	drag.locationX = x - frame.x;
	drag.locationY = y - frame.y;
	return performDragOperation(drag);
}

// ---------------------------------------------------------------- closing

void ZelGraphicsWindow::close(void)
{
	// A second call finds no platform window and does nothing. Recording is stopped first below,
	// because it may have to leave full screen, which needs the platform window.
	if (!platform)
		return;
	closed = true;
	// A recording still running is finished and saved rather than lost with the window.
	stopRecording();
	{
		// Unlisted before anything is destroyed, so the active display provider on another thread
		// can't pick this window.
		std::lock_guard<std::mutex> lock(openWindowsMutex);
		openWindows.erase(std::remove(openWindows.begin(), openWindows.end(), this), openWindows.end());
	}
	resignMainWindow();
	if (layer)
		layer->close();
	// The monitors hold a plain pointer to this window, so they must go before it does.
	ZelWindowPlatform_removeMonitor(keyMonitor);
	ZelWindowPlatform_removeMonitor(mouseMonitor);
	keyMonitor = mouseMonitor = 0;
	// A fade still running sees that its number is out of date and stops.
	++fadeGeneration;
	// Removed before the window is destroyed, so that events caused by the destruction don't call
	// back into it.
	ZelWindowPlatform_setHandlers(platform, {});
	ZelWindowPlatform_destroyWindow(platform);
	// With platform null, later calls such as applyProperty, makeKey and setFullScreen return
	// without doing anything.
	platform = nullptr;
	fullScreenCached = false;
	focused = false;
}
