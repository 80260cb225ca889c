#pragma once
/**
 * The procedural face of the graphics window (ZelGraphicsWindow.h), for the
 * node class that renders into its own window.
 *
 * A ZelWindowOpenGl is the ZelGraphicsWindow itself, registered with the
 * reference-counting heap at count 0 with ZelWindowOpenGl_destroy as its
 * deallocator; holders retain and release it with ZelRetain / ZelRelease.
 *
 * Threads: ZelWindowOpenGl_make, _setProperties and _close wait for the main
 * thread and must be called from another thread. _setAspectRatio and
 * _unlockAspectRatio only post to the main queue (any thread). _destroy,
 * _enableTriggers*, _disableTriggers and _redraw may be called from any
 * thread; the enable functions fire their trigger on the calling thread.
 * _redraw and the trigger functions never wait for the main thread: the
 * frame is drawn on the window's own draw queue (ZelGraphicsLayer.h).
 *
 * Failure: nothing is reported; property failures are logged by the window.
 * _make gives NULL when the window system can't make a window (logged).
 */

#include "ZelDisplayRefresh.h"
#include "ZelGraphicsLayer.h"
#include "ZelWindowProperty.h"

#include <functional>

typedef void *ZelWindowOpenGl;
/// Triggers of the window: each takes the window (a ZelWindowReference).
typedef void (*ZelWindowOpenGl_WindowTrigger)(void *window);

extern "C" {

ZelWindowOpenGl ZelWindowOpenGl_make(ZelGraphicsLayer_InitCallback initCallback,
	ZelGraphicsLayer_UpdateBackingCallback updateBackingCallback, ZelGraphicsLayer_ResizeCallback resizeCallback,
	ZelGraphicsLayer_DrawCallback drawCallback, void *userData);
void ZelWindowOpenGl_destroy(void *window);
void ZelWindowOpenGl_enableTriggers(ZelWindowOpenGl window, ZelWindowOpenGl_WindowTrigger updatedWindow);
void ZelWindowOpenGl_enableTriggers_deprecated(ZelWindowOpenGl window, ZelWindowOpenGl_WindowTrigger showedWindow,
	ZelDisplayRefresh_RequestedFrameTrigger requestedFrame);
void ZelWindowOpenGl_disableTriggers(ZelWindowOpenGl window);
void ZelWindowOpenGl_redraw(ZelWindowOpenGl window);
void ZelWindowOpenGl_setProperties(ZelWindowOpenGl window, ZelList_ZelWindowProperty properties);
void ZelWindowOpenGl_setAspectRatio(ZelWindowOpenGl window, uint32_t width, uint32_t height);
void ZelWindowOpenGl_unlockAspectRatio(ZelWindowOpenGl window);

}

/// The callback the window's layer asks first for frames drawn without the GL
/// (ZelGraphicsLayer.h), with the userData given to make. Any thread.
void ZelWindowOpenGl_setDrawPixelsCallback(ZelWindowOpenGl window, ZelGraphicsLayer_DrawPixelsCallback callback);

/// Closes the window (at once in full screen, after a fade otherwise), then
/// releases the reference it took and runs `completion` on the main thread.
void ZelWindowOpenGl_close(ZelWindowOpenGl window, std::function<void()> completion);
