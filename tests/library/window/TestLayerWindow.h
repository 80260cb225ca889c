/*
 * Answers the layer's questions about its window from plain fields, so a test sets a field and the
 * layer reads it at its next query. Calls that would act on a real window are only recorded, in
 * arrival order, for the test to inspect. The fullscreen query is the exception: it reads the live
 * platform state, so it belongs between open() and close().
 */
#pragma once
// A window for the drawing layer in tests: a platform window and the cached state the layer reads.

#include "ZelGraphicsLayer.h"

#include <memory>
#include <utility>
#include <vector>

struct TestLayerWindow : ZelGraphicsLayerWindow
{
	ZelPlatformWindow platform = nullptr;
	std::unique_ptr<ZelGraphicsView> view;
	float cached = 1;
	double aspectWidth = 0, aspectHeight = 0;
	std::vector<ZelIoSurfacePoolHandle> saved;
	bool maintainsPixelSize = false;
	ZelDisplayRefresh_RequestedFrameTrigger requestedFrame = nullptr;
	std::vector<std::pair<double, double>> scheduledResizes;

	/// Opens the platform window (main thread); the test destroys it with close().
	void open(int width, int height)
	{
		ZelPlatformWindowOptions options;
		options.width = width;
		options.height = height;
		platform = ZelWindowPlatform_createWindow(options);
		// Built from the handle, so the window has to exist first; until then getContentView()
		// returns null.
		view = std::make_unique<ZelGraphicsView>(platform);
	}
	void close()
	{
		ZelWindowPlatform_destroyWindow(platform);
		platform = nullptr;
	}

	ZelPlatformWindow getPlatformWindow(void) override { return platform; }
	ZelGraphicsView *getContentView(void) override { return view.get(); }
	float getBackingScaleFactorCached(void) override { return cached; }
	void setBackingScaleFactorCached(float scale) override { cached = scale; }
	bool maintainsPixelSizeWhenBackingChanges(void) override { return maintainsPixelSize; }
	// Nothing is resized here: two requests leave two entries, even when their sizes are equal.
	void scheduleResize(double width, double height) override { scheduledResizes.push_back({width, height}); }
	void getContentAspectRatio(double *w, double *h) override
	{
		*w = aspectWidth;
		*h = aspectHeight;
	}
	bool isFullScreen(void) override { return ZelWindowPlatform_getState(platform).fullScreen; }
	uint64_t getStyleMaskWhenWindowed(void) override { return 13; }
	ZelPlatformRect getContentRectWhenWindowed(void) override { return {}; }
	void saveImage(ZelIoSurfacePoolHandle surface) override { saved.push_back(surface); }
	ZelDisplayRefresh_RequestedFrameTrigger getRequestedFrame(void) override { return requestedFrame; }
};
