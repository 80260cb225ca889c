/*
 * Wraps the graphics window in plain functions over an opaque handle, moving work to the main
 * thread where needed. Making a window registers it with the reference-counting heap, with the
 * destroy function as deallocator. Calls that leave work for later hold a reference until it has
 * run, while trigger and redraw calls go straight to the window on the calling thread.
 */
#include "ZelWindowOpenGl.h"

#include "ZelApp.h"
#include "ZelDispatch.h"
#include "ZelGraphicsWindow.h"
#include "ZelHeap.h"
#include "ZelRuntimeCompositionState.h"
#include "ZelWindowReference.h"

#include <cstdlib>

namespace
{
ZelGraphicsWindow *windowOf(ZelWindowOpenGl window)
{
	// The cast is valid because the handle is the very pointer that make returned.
	return static_cast<ZelGraphicsWindow *>(window);
}
}

ZelWindowOpenGl ZelWindowOpenGl_make(ZelGraphicsLayer_InitCallback initCallback,
	ZelGraphicsLayer_UpdateBackingCallback updateBackingCallback, ZelGraphicsLayer_ResizeCallback resizeCallback,
	ZelGraphicsLayer_DrawCallback drawCallback, void *userData)
{
	// Composition state is thread-local, so a copy is taken here and lent to the main thread for
	// the length of the block; it is freed only after the block has run.
	CompositionState *state = zelCopyCompositionStateFromThreadLocalStorage();
	ZelGraphicsWindow *window = nullptr;
	ZelApp_executeOnMainThread([&] {
		// The init callback runs inside make, with the caller's composition state.
		if (state)
			zelAddCompositionStateToThreadLocalStorage(state);
		ZelApp_init(true);
		window = ZelGraphicsWindow::make(initCallback, updateBackingCallback, resizeCallback, drawCallback, userData);
		if (window)
		{
			window->setCompositionUid(zelGetCompositionUniqueIdentifier(state));
			// Made transparent before it becomes key, so the window doesn't flash up ahead of the
			// fade to 1.
			window->setAlphaValue(0);
			window->makeKey();
			window->fade(1, ZelApp_windowFadeSeconds, nullptr);
		}
		if (state)
			zelRemoveCompositionStateFromThreadLocalStorage();
	});
	free(state);
	if (window)
		ZelRegisterF(window, ZelWindowOpenGl_destroy, "ZelWindow", 228, "ZelWindowOpenGl_make", "window");
	return window;
}

void ZelWindowOpenGl_setDrawPixelsCallback(ZelWindowOpenGl window, ZelGraphicsLayer_DrawPixelsCallback callback)
{
	if (ZelGraphicsWindow *w = windowOf(window))
		if (auto layer = w->getLayer())
			layer->setDrawPixelsCallback(callback);
}

void ZelWindowOpenGl_destroy(void *window)
{
	// No stale pointer may resolve to this address from now on.
	zel::window::forgetSerializedWindow(window);
	ZelApp_executeOnMainThread([window] { delete windowOf(window); });
}

void ZelWindowOpenGl_enableTriggers(ZelWindowOpenGl window, ZelWindowOpenGl_WindowTrigger updatedWindow)
{
	windowOf(window)->enableUpdatedWindowTrigger(updatedWindow);
}

void ZelWindowOpenGl_enableTriggers_deprecated(ZelWindowOpenGl window, ZelWindowOpenGl_WindowTrigger showedWindow,
	ZelDisplayRefresh_RequestedFrameTrigger requestedFrame)
{
	windowOf(window)->enableShowedWindowTrigger(showedWindow, requestedFrame);
}

void ZelWindowOpenGl_disableTriggers(ZelWindowOpenGl window)
{
	windowOf(window)->disableTriggers();
}

void ZelWindowOpenGl_redraw(ZelWindowOpenGl window)
{
	windowOf(window)->draw();
}

void ZelWindowOpenGl_setProperties(ZelWindowOpenGl window, ZelList_ZelWindowProperty properties)
{
	ZelApp_executeOnMainThread([=] { windowOf(window)->applyProperties(properties); });
}

void ZelWindowOpenGl_setAspectRatio(ZelWindowOpenGl window, uint32_t width, uint32_t height)
{
	// The block may run after this function returns, so it needs its own reference; without one
	// the window could be destroyed first.
	ZelRetain(window);
	ZelDispatch_async(ZelDispatch_getMainQueue(), [=] {
		windowOf(window)->setAspectRatioToWidth(width, height);
		ZelRelease(window);
	});
}

void ZelWindowOpenGl_unlockAspectRatio(ZelWindowOpenGl window)
{
	ZelRetain(window);
	ZelDispatch_async(ZelDispatch_getMainQueue(), [=] {
		windowOf(window)->unlockAspectRatio();
		ZelRelease(window);
	});
}

void ZelWindowOpenGl_close(ZelWindowOpenGl window, std::function<void()> completion)
{
	ZelRetain(window);
	ZelApp_executeOnMainThread([=] {
		ZelGraphicsWindow *w = windowOf(window);
		// Captures by value, since a fade can run it after this block has ended. The reference is
		// dropped before the completion runs, so a completion that uses the window needs a
		// reference of its own.
		auto finish = [window, completion] {
			windowOf(window)->close();
			ZelRelease(window);
			if (completion)
				completion();
		};
		if (w->isFullScreen())
			finish();
		else
			w->fade(0, ZelApp_windowFadeSeconds, finish);
	});
}
