// One frame of a 1920x1080 window through the drawing layer (prepare, copy from
// the shared surface, swap) beside a bare swap of the same window (make its
// context current, clear, swap): the baseline, measured in the same run.
// items_per_second is frames per second; process_cpu_ms_per_frame the CPU time
// of all the process's threads per frame. Needs an X display.

#include "ZelApp.h"
#include "ZelDispatch.h"
#include "ZelGlContext.h"
#include "ZelGraphicsLayer.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <memory>

namespace
{
constexpr int frameWidth = 1920, frameHeight = 1080;

struct BenchWindow : ZelGraphicsLayerWindow
{
	ZelPlatformWindow platform = nullptr;
	std::unique_ptr<ZelGraphicsView> view;
	float cached = 1;
	ZelPlatformWindow getPlatformWindow(void) override { return platform; }
	ZelGraphicsView *getContentView(void) override { return view.get(); }
	float getBackingScaleFactorCached(void) override { return cached; }
	void setBackingScaleFactorCached(float scale) override { cached = scale; }
	bool maintainsPixelSizeWhenBackingChanges(void) override { return false; }
	void scheduleResize(double, double) override {}
	void getContentAspectRatio(double *w, double *h) override { *w = *h = 0; }
	bool isFullScreen(void) override { return false; }
	uint64_t getStyleMaskWhenWindowed(void) override { return 13; }
	ZelPlatformRect getContentRectWhenWindowed(void) override { return {}; }
	ZelDisplayRefresh_RequestedFrameTrigger getRequestedFrame(void) override { return nullptr; }
};

/// CPU time of every thread of the process (the software renderer works on threads of its own).
double processCpuMilliseconds(void)
{
	timespec t{};
	clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
	return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct Frames
{
	uint32_t width = 0, height = 0;
};

void onResize(void *user, uint32_t w, uint32_t h)
{
	static_cast<Frames *>(user)->width = w;
	static_cast<Frames *>(user)->height = h;
}

/// A renderer that has already drawn: it hands over a pooled surface, fenced.
ZelIoSurfacePoolHandle onDraw(void *user)
{
	Frames *frames = static_cast<Frames *>(user);
	ZelIoSurfacePoolHandle surface = nullptr;
	ZelGlContext_perform([&](ZelGlContext context) {
		surface = ZelIoSurfacePool_use(context, uint16_t(frames->width), uint16_t(frames->height), nullptr);
		ZelIoSurfacePool_fence(surface);
	});
	return surface;
}

/// The window and its layer, made once on the benchmark's thread (the main thread); NULL without a display.
struct Setup
{
	BenchWindow window;
	Frames frames;
	std::shared_ptr<ZelGraphicsLayer> layer;
};

Setup *setup(void)
{
	static Setup *made = [] () -> Setup * {
		const char *display = getenv("DISPLAY");
		if (!display || !*display)
			return nullptr;
		ZelDispatch_setMainThread();
		ZelWindowPlatform_install(true);
		ZelApp_init(true);
		if (!ZelWindowPlatform_hasDisplay())
			return nullptr;
		Setup *s = new Setup;
		ZelPlatformWindowOptions options;
		options.width = frameWidth;
		options.height = frameHeight;
		options.decorated = false;
		s->window.platform = ZelWindowPlatform_createWindow(options);
		if (!s->window.platform)
			return nullptr;
		ZelWindowPlatform_setFrame(s->window.platform, ZelPlatformRect{0, 0, frameWidth, frameHeight});
		s->window.view = std::make_unique<ZelGraphicsView>(s->window.platform);
		s->layer = ZelGraphicsLayer::make(&s->window, nullptr, nullptr, 1, onResize, onDraw, &s->frames);
		return s;
	}();
	return made;
}
}

static void BM_WindowBareSwap1920x1080(benchmark::State &state)
{
	Setup *s = setup();
	if (!s)
	{
		state.SkipWithError("needs an X display");
		return;
	}
	double cpu = processCpuMilliseconds();
	for (auto _ : state)
	{
		ZelWindowPlatform_makeContextCurrent(s->window.platform);
		glClearColor(0, 0, 0, 1);
		glClear(GL_COLOR_BUFFER_BIT);
		ZelWindowPlatform_swapBuffers(s->window.platform);
		ZelWindowPlatform_releaseContext(s->window.platform);
	}
	state.counters["process_cpu_ms_per_frame"] = (processCpuMilliseconds() - cpu) / double(state.iterations());
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WindowBareSwap1920x1080)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_WindowFrameThroughDrawingLayer1920x1080(benchmark::State &state)
{
	Setup *s = setup();
	if (!s)
	{
		state.SkipWithError("needs an X display");
		return;
	}
	uint64_t before = s->layer->getFramesDrawn();
	double cpu = processCpuMilliseconds();
	for (auto _ : state)
		s->layer->display();
	state.counters["process_cpu_ms_per_frame"] = (processCpuMilliseconds() - cpu) / double(state.iterations());
	if (s->layer->getFramesDrawn() - before != uint64_t(state.iterations()))
		state.SkipWithError("a display drew no frame");
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WindowFrameThroughDrawingLayer1920x1080)->Unit(benchmark::kMillisecond)->UseRealTime();
