// The drawing layer's threads, without a display: a frame runs on the layer's
// own queue while the main queue goes on, two windows draw at once, and a
// frame in flight or still queued when the layer closes or is let go is safe.

#include "ZelApp.h"
#include "ZelDispatch.h"
#include "ZelGlContext.h"
#include "ZelGraphicsLayer.h"
#include "ZelGraphicsWindow.h"

#include "Eventually.h"
#include "TestLayerWindow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace
{
struct TestWindow : TestLayerWindow
{
	TestWindow() { open(100, 100); }
	~TestWindow() override { close(); }
};

/// A renderer whose draw callback runs `during` (the first `slowFrames` frames
/// only) before handing out a 100x100 surface.
struct SlowRenderer
{
	std::atomic<int> entered{0};
	std::atomic<int> finished{0};
	std::atomic<bool> inDraw{false};
	int slowFrames = 1;
	std::function<void()> during;
};

ZelIoSurfacePoolHandle slowDraw(void *user)
{
	SlowRenderer *r = static_cast<SlowRenderer *>(user);
	r->inDraw = true;
	if (r->entered++ < r->slowFrames && r->during)
		r->during();
	ZelIoSurfacePoolHandle surface = nullptr;
	ZelGlContext_perform([&](ZelGlContext context) { surface = ZelIoSurfacePool_use(context, 100, 100, nullptr); });
	r->inDraw = false;
	++r->finished;
	return surface;
}

void noResize(void *, uint32_t, uint32_t) {}

class LayerThreads : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ZelDispatch_setMainThread();
		ZelWindowPlatform_install(false);
		ZelApp_init(true);
	}
	static std::shared_ptr<ZelGraphicsLayer> make(TestLayerWindow &window, SlowRenderer &renderer,
		ZelGraphicsLayer_UpdateBackingCallback updateBacking = nullptr)
	{
		return ZelGraphicsLayer::make(&window, nullptr, updateBacking, 1, noResize, slowDraw, &renderer);
	}
};
}

TEST_F(LayerThreads, AFrameBeingDrawnLeavesTheMainQueueFree)
{
	TestWindow window;
	SlowRenderer renderer;
	std::atomic<bool> mainBlockRan{false};
	std::atomic<bool> sawMainBlock{false};
	// The frame holds its draw callback until a block posted to the main queue after it has run.
	renderer.during = [&] { sawMainBlock = eventually([&] { return mainBlockRan.load(); }, 2); };
	auto layer = make(window, renderer);

	layer->setNeedsDisplay();
	ZelDispatch_async(ZelDispatch_getMainQueue(), [&] { mainBlockRan = true; });
	ZelDispatch_drainMainQueue();
	EXPECT_TRUE(mainBlockRan.load());
	layer->waitForFrames();
	EXPECT_TRUE(sawMainBlock.load()) << "the main queue waited for the frame";
	EXPECT_EQ(renderer.finished.load(), 1);
	layer->close();
}

TEST_F(LayerThreads, AWindowsRenderAsksForAFrameWithoutTheMainThread)
{
	SlowRenderer renderer;
	ZelGraphicsWindow *window = ZelGraphicsWindow::make(nullptr, nullptr, noResize, slowDraw, &renderer);
	ASSERT_TRUE(window);
	// The main thread doesn't run its queue meanwhile: a worker that waited for it would stay stuck.
	std::atomic<bool> returned{false};
	std::thread worker([&] {
		window->enableShowedWindowTrigger(nullptr, nullptr);
		std::this_thread::sleep_for(std::chrono::milliseconds(450));  // past the first request's throttle
		window->draw();
		window->disableTriggers();
		returned = true;
	});
	bool returnedAlone = eventually([&] { return returned.load(); }, 3);
	while (!returned)
		ZelDispatch_drainMainQueue();
	worker.join();
	EXPECT_TRUE(returnedAlone) << "asking for a frame waited for the main thread";
	EXPECT_TRUE(eventually([&] { return renderer.finished.load() == 1; })) << "the request drew a frame";
	window->close();
	delete window;
}

TEST_F(LayerThreads, TwoWindowsDrawAtTheSameTime)
{
	TestWindow windowA, windowB;
	SlowRenderer rendererA, rendererB;
	std::atomic<int> drawing{0};
	std::atomic<int> sawBoth{0};
	// Each frame waits inside its callback for the other window's frame to be drawing too.
	auto meet = [&] {
		++drawing;
		if (eventually([&] { return drawing.load() == 2; }, 2))
			++sawBoth;
	};
	rendererA.during = meet;
	rendererB.during = meet;
	auto layerA = make(windowA, rendererA);
	auto layerB = make(windowB, rendererB);
	layerA->setNeedsDisplay();
	layerB->setNeedsDisplay();
	layerA->waitForFrames();
	layerB->waitForFrames();
	EXPECT_EQ(sawBoth.load(), 2) << "one window's frame waited for the other's";
	layerA->close();
	layerB->close();
}

TEST_F(LayerThreads, CloseWaitsForTheFrameInFlightAndTheQueuedOneDrawsNothing)
{
	size_t busyBefore = ZelIoSurfacePool_getBusyCount();
	TestWindow window;
	SlowRenderer renderer;
	std::shared_ptr<ZelGraphicsLayer> layer = make(window, renderer);
	std::weak_ptr<ZelGraphicsLayer> weak = layer;
	std::atomic<bool> sawClosed{false};
	renderer.during = [&] { sawClosed = eventually([&] { return weak.lock()->isClosed(); }, 2); };

	layer->setNeedsDisplay();
	ASSERT_TRUE(eventually([&] { return renderer.entered.load() == 1; }));
	layer->setNeedsDisplay();  // queued behind the frame in flight
	layer->close();
	EXPECT_TRUE(sawClosed.load());
	EXPECT_EQ(renderer.finished.load(), 1) << "close returned before the frame in flight ended";
	EXPECT_EQ(ZelIoSurfacePool_getBusyCount(), busyBefore) << "the frame's surface was given back";
	EXPECT_EQ(window.saved.size(), 1u);

	layer->setNeedsDisplay();
	layer->display();
	layer->waitForFrames();
	EXPECT_EQ(renderer.entered.load(), 1) << "the queued frame and later requests drew nothing";
	layer.reset();
	EXPECT_TRUE(weak.expired());
}

TEST_F(LayerThreads, ALayerLetGoWithAFrameQueuedLivesUntilTheFrameRan)
{
	size_t busyBefore = ZelIoSurfacePool_getBusyCount();
	TestWindow window;
	SlowRenderer renderer;
	std::atomic<bool> release{false};
	renderer.during = [&] { eventually([&] { return release.load(); }, 2); };
	std::shared_ptr<ZelGraphicsLayer> layer = make(window, renderer);
	std::weak_ptr<ZelGraphicsLayer> weak = layer;

	layer->setNeedsDisplay();
	ASSERT_TRUE(eventually([&] { return renderer.entered.load() == 1; }));
	layer->setNeedsDisplay();
	layer.reset();
	EXPECT_FALSE(weak.expired()) << "the frames on the draw queue hold the layer";
	release = true;
	EXPECT_TRUE(eventually([&] { return weak.expired() && ZelIoSurfacePool_getBusyCount() == busyBefore; }))
		<< "the layer, and the last frame's surface with it, went after its frames";
	EXPECT_EQ(renderer.finished.load(), 2) << "the queued frame ran on the live layer";
}

namespace
{
std::atomic<bool> backingUpdatedDuringDraw{false};
std::atomic<int> backingUpdates{0};
SlowRenderer *backingRenderer = nullptr;
void onUpdateBacking(void *, float)
{
	if (backingRenderer->inDraw)
		backingUpdatedDuringDraw = true;
	++backingUpdates;
}
}

TEST_F(LayerThreads, ABackingChangeOnTheMainThreadWaitsForTheFrame)
{
	TestWindow window;
	SlowRenderer renderer;
	backingRenderer = &renderer;
	std::atomic<bool> release{false};
	// Mid-frame the window learns of a new backing scale (it cached 2; the platform says 1).
	renderer.during = [&] { eventually([&] { return release.load(); }, 2); };
	auto layer = make(window, renderer, onUpdateBacking);
	layer->setNeedsDisplay();
	ASSERT_TRUE(eventually([&] { return renderer.entered.load() == 1; }));
	window.cached = 2;
	layer->viewDidChangeBackingProperties();
	release = true;
	layer->waitForFrames();
	EXPECT_EQ(backingUpdates.load(), 1) << "the change was seen once, after the frame";
	EXPECT_EQ(window.cached, 1);
	EXPECT_FALSE(backingUpdatedDuringDraw.load()) << "the renderer's callbacks overlapped";
	layer->close();
	backingRenderer = nullptr;
}
