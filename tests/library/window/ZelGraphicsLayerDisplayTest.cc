// The drawing layer on an X display: what reaches the screen, read back from the X server.

#include "ZelGlContext.h"
#include "ZelGraphicsLayer.h"

#include "TestLayerWindow.h"
#include "WindowSystemFixture.h"

#include <X11/Xutil.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

namespace
{
/// The gradient every frame shows: red along x, green along y, blue mixed (surface pixel (0, 0) is the bottom left).
uint32_t gradient(uint32_t x, uint32_t y)
{
	return ((x & 255) << 16) | ((y & 255) << 8) | ((x * 3 + y * 5) & 255);
}

struct GradientRenderer
{
	uint32_t width = 0, height = 0;
	std::atomic<int> draws{0};
	std::function<void()> beforeDraw;            ///< runs first in the draw callback
	uint32_t shrinkWidth = 0, shrinkHeight = 0;  ///< the surface is this much smaller than the view
	uint32_t alpha = 0xFF;                       ///< the surface's alpha everywhere
	std::atomic<int> pixelDraws{0};              ///< calls of the draw-pixels callback
	bool declinePixels = false;                  ///< the draw-pixels callback declines
};

void onResize(void *user, uint32_t w, uint32_t h)
{
	static_cast<GradientRenderer *>(user)->width = w;
	static_cast<GradientRenderer *>(user)->height = h;
}

/// The same gradient drawn without the GL, rows top first; declined when the renderer says so.
bool onDrawPixels(void *user, uint8_t *pixels, size_t bytesPerRow, uint32_t width, uint32_t height)
{
	GradientRenderer *r = static_cast<GradientRenderer *>(user);
	++r->pixelDraws;
	if (r->declinePixels)
		return false;
	for (uint32_t row = 0; row < height; ++row)
		for (uint32_t x = 0; x < width; ++x)
		{
			uint32_t value = 0xFF000000u | gradient(x, height - 1 - row);
			memcpy(pixels + bytesPerRow * row + x * 4, &value, 4);
		}
	return true;
}

ZelIoSurfacePoolHandle onDraw(void *user)
{
	GradientRenderer *r = static_cast<GradientRenderer *>(user);
	if (r->beforeDraw)
		r->beforeDraw();
	++r->draws;
	uint32_t width = r->width - r->shrinkWidth, height = r->height - r->shrinkHeight;
	std::vector<uint32_t> pixels(size_t(width) * height);
	for (uint32_t y = 0; y < height; ++y)
		for (uint32_t x = 0; x < width; ++x)
			pixels[y * width + x] = (r->alpha << 24) | gradient(x, y);  // BGRA bytes, little-endian
	ZelIoSurfacePoolHandle surface = nullptr;
	ZelGlContext_perform([&](ZelGlContext context) {
		GLuint texture = 0;
		surface = ZelIoSurfacePool_use(context, uint16_t(width), uint16_t(height), &texture);
		if (!surface)
			return;
		glBindTexture(ZelIoSurfacePool_textureTarget, texture);
		glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
		glTexSubImage2D(ZelIoSurfacePool_textureTarget, 0, 0, 0, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
		glBindTexture(ZelIoSurfacePool_textureTarget, 0);
		ZelIoSurfacePool_fence(surface);
	});
	return surface;
}

/// Every case both ways a frame reaches the window: as pixels put into it
/// (without a GPU), and through the window's GL context.
class LayerOnDisplay : public WindowSystemFixture, public testing::WithParamInterface<bool>
{
protected:
	bool asPixels() const { return GetParam(); }
	void TearDown() override
	{
		if (layer)
			layer->close();
		layer.reset();
		if (window.platform)
			window.close();
		WindowSystemFixture::TearDown();
	}

	/// A window whose content's top-left corner is at (left, top) of the root window, with its layer.
	void open(int left, int top, int width, int height)
	{
		window.open(width, height);
		ASSERT_TRUE(window.platform);
		place(window.platform, left, top, width, height);
		layer = ZelGraphicsLayer::make(&window, nullptr, nullptr, 1, onResize, onDraw, &renderer);
		if (asPixels() && !layer->getPresentsPixels())
			GTEST_SKIP() << "frames go into windows as pixels only without a GPU";
		layer->setPresentsPixels(asPixels());
		pumpFor(0.2);
	}
	/// Whether the window's pixels (rows top first) are the gradient, surface pixel (0, 0) at the bottom left.
	static std::function<bool(const std::vector<uint32_t> &)> showsTheGradient(int width, int height)
	{
		return [width, height](const std::vector<uint32_t> &pixels) {
			for (int row = 0; row < height; ++row)
				for (int column = 0; column < width; ++column)
					if (pixels[size_t(row) * width + column] != gradient(column, height - 1 - row))
						return false;
			return true;
		};
	}
	/// After frames: they went the way the case asked for (a window that can't take pixels turns the layer to its context).
	void expectTheWayAsked() { EXPECT_EQ(layer->getPresentsPixels(), asPixels()); }
	TestLayerWindow window;
	GradientRenderer renderer;
	std::shared_ptr<ZelGraphicsLayer> layer;
};
}

TEST_P(LayerOnDisplay, ShowsTheFrameExactly)
{
	const int left = 30, top = 40, width = 320, height = 200;
	open(left, top, width, height);
	if (IsSkipped())
		return;
	layer->display();
	ASSERT_EQ(layer->getFramesDrawn(), 1u);
	auto matches = showsTheGradient(width, height);
	std::vector<uint32_t> pixels = screen(left, top, width, height, matches);
	// Surface pixel (0, 0) is the bottom-left pixel of the window: no flip, no scaling.
	EXPECT_EQ(pixels[size_t(height - 1) * width], gradient(0, 0));
	EXPECT_EQ(pixels[0], gradient(0, height - 1));
	EXPECT_EQ(pixels[width - 1], gradient(width - 1, height - 1));
	EXPECT_TRUE(matches(pixels)) << "every pixel of the window shows the frame's pixel";
	expectTheWayAsked();
	screenshot();
}

// An owner that draws frames without the GL is asked first and its pixels
// go straight into the window; one that declines gets the frame through the
// draw callback; a layer that shows frames through the window's context never asks.
TEST_P(LayerOnDisplay, FramesDrawnWithoutTheGlGoStraightIntoTheWindow)
{
	const int left = 30, top = 40, width = 320, height = 200;
	open(left, top, width, height);
	if (IsSkipped())
		return;
	layer->setDrawPixelsCallback(onDrawPixels);
	auto matches = showsTheGradient(width, height);
	for (bool decline : {false, true})
	{
		SCOPED_TRACE(decline ? "declined" : "drawn");
		renderer.declinePixels = decline;
		int drawsBefore = renderer.draws.load(), pixelDrawsBefore = renderer.pixelDraws.load();
		uint64_t framesBefore = layer->getFramesDrawn();
		layer->display();
		EXPECT_EQ(layer->getFramesDrawn(), framesBefore + 1);
		EXPECT_EQ(renderer.pixelDraws.load() - pixelDrawsBefore, asPixels() ? 1 : 0);
		EXPECT_EQ(renderer.draws.load() - drawsBefore, asPixels() && !decline ? 0 : 1) << "the draw callback is the fallback";
		EXPECT_TRUE(matches(screen(left, top, width, height, matches)));
	}
	expectTheWayAsked();
}

// A surface that fills the window is copied; one that doesn't (a renderer a
// resize behind) is drawn with black around it. Either way every pixel shows
// opaque, whatever alpha the surface holds.
TEST_P(LayerOnDisplay, ShowsSurfacesOfEveryFitAndAlphaOpaque)
{
	const int left = 30, top = 40, width = 320, height = 200;
	open(left, top, width, height);
	if (IsSkipped())
		return;
	struct Case
	{
		uint32_t shrinkWidth, shrinkHeight, alpha;
	};
	for (const Case &c : {Case{0, 0, 0x00}, Case{0, 0, 0x80}, Case{24, 0, 0xFF}, Case{0, 10, 0x00}, Case{24, 10, 0x80}})
	{
		SCOPED_TRACE(testing::Message() << "surface " << c.shrinkWidth << "x" << c.shrinkHeight << " smaller, alpha " << c.alpha);
		renderer.shrinkWidth = c.shrinkWidth;
		renderer.shrinkHeight = c.shrinkHeight;
		renderer.alpha = c.alpha;
		layer->display();
		const int shownWidth = width - int(c.shrinkWidth), shownHeight = height - int(c.shrinkHeight);
		// Surface pixel (0, 0) is the window's bottom-left pixel; black where the surface doesn't reach.
		auto expected = [&](int row, int column) {
			int y = height - 1 - row;
			return column < shownWidth && y < shownHeight ? gradient(column, y) : 0u;
		};
		auto matches = [&](const std::vector<uint32_t> &pixels) {
			for (int row = 0; row < height; ++row)
				for (int column = 0; column < width; ++column)
					if (pixels[size_t(row) * width + column] != expected(row, column))
						return false;
			return true;
		};
		std::vector<uint32_t> pixels = screen(left, top, width, height, matches);
		EXPECT_EQ(pixels[size_t(height - 1) * width], gradient(0, 0));
		EXPECT_EQ(pixels[0], expected(0, 0));
		EXPECT_EQ(pixels[width - 1], expected(0, width - 1));
		EXPECT_TRUE(matches(pixels));
	}
	expectTheWayAsked();
}

TEST_P(LayerOnDisplay, LetterboxesA4To3LockInFullScreen)
{
	open(0, 0, 640, 480);
	if (IsSkipped())
		return;
	window.aspectWidth = 4;
	window.aspectHeight = 3;
	ZelWindowPlatform_setFullScreen(window.platform, true, {});
	pumpFor(0.2);
	ZelPlatformWindowState state = ZelWindowPlatform_getState(window.platform);
	ASSERT_TRUE(state.fullScreen);
	ASSERT_EQ(state.frame, ZelWindowPlatform_getPrimaryScreenFrame());
	const int screenWidth = int(state.frame.width), screenHeight = int(state.frame.height);
	const int pictureWidth = screenHeight * 4 / 3, bar = (screenWidth - pictureWidth) / 2;
	layer->display();
	EXPECT_EQ(renderer.width, uint32_t(pictureWidth));
	EXPECT_EQ(renderer.height, uint32_t(screenHeight));

	// One row across the middle of the screen.
	const int row = screenHeight / 2;
	auto matches = [&](const std::vector<uint32_t> &pixels) {
		for (int column = 0; column < screenWidth; ++column)
		{
			bool inBar = column < bar || column >= bar + pictureWidth;
			uint32_t expected = inBar ? 0 : gradient(column - bar, screenHeight - 1 - row);
			if (pixels[column] != expected)
				return false;
		}
		return true;
	};
	std::vector<uint32_t> pixels = screen(0, row, screenWidth, 1, matches);
	EXPECT_EQ(pixels[0], 0u);
	EXPECT_EQ(pixels[bar - 1], 0u);
	EXPECT_EQ(pixels[bar], gradient(0, screenHeight - 1 - row));
	EXPECT_EQ(pixels[bar + pictureWidth - 1], gradient(pictureWidth - 1, screenHeight - 1 - row));
	EXPECT_EQ(pixels[screenWidth - 1], 0u);
	EXPECT_TRUE(matches(pixels)) << "black bars left and right, the picture between";
	expectTheWayAsked();
	screenshot();
}

// The window closes while its frame is being drawn and another is queued: the
// frame in flight ends before close returns, the queued one never touches the
// window, which is destroyed at once.
TEST_P(LayerOnDisplay, ClosingWithAFrameInFlightAndOneQueuedIsClean)
{
	open(30, 40, 320, 200);
	if (IsSkipped())
		return;
	std::weak_ptr<ZelGraphicsLayer> weak = layer;
	std::atomic<bool> entered{false}, sawClosed{false};
	renderer.beforeDraw = [&] {
		if (entered.exchange(true))
			return;
		// The first frame is held until the window starts closing.
		for (int i = 0; i < 2000 && !weak.lock()->isClosed(); ++i)
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		sawClosed = weak.lock()->isClosed();
	};
	layer->setNeedsDisplay();
	ASSERT_TRUE(pumpUntil([&] { return entered.load(); }));
	layer->setNeedsDisplay();
	layer->close();
	window.close();
	EXPECT_TRUE(sawClosed.load());
	EXPECT_EQ(renderer.draws.load(), 1) << "the queued frame drew";
	EXPECT_EQ(layer->getFramesDrawn(), 1u) << "the frame in flight reached the window before it went";
	layer.reset();
	EXPECT_TRUE(weak.expired());
}

INSTANTIATE_TEST_SUITE_P(BothWays, LayerOnDisplay, testing::Values(true, false),
						 [](const testing::TestParamInfo<bool> &info) { return info.param ? "AsPixels" : "ThroughTheContext"; });
