// The drawing layer on an X display: what reaches the screen, read back from the X server.

#include "ZelGlContext.h"
#include "ZelGraphicsLayer.h"

#include "TestLayerWindow.h"
#include "WindowSystemFixture.h"

#include <X11/Xutil.h>

#include <cstdlib>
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
	int draws = 0;
};

void onResize(void *user, uint32_t w, uint32_t h)
{
	static_cast<GradientRenderer *>(user)->width = w;
	static_cast<GradientRenderer *>(user)->height = h;
}

ZelIoSurfacePoolHandle onDraw(void *user)
{
	GradientRenderer *r = static_cast<GradientRenderer *>(user);
	++r->draws;
	std::vector<uint32_t> pixels(size_t(r->width) * r->height);
	for (uint32_t y = 0; y < r->height; ++y)
		for (uint32_t x = 0; x < r->width; ++x)
			pixels[y * r->width + x] = 0xFF000000u | gradient(x, y);  // BGRA bytes, little-endian
	ZelIoSurfacePoolHandle surface = nullptr;
	ZelGlContext_perform([&](ZelGlContext context) {
		GLuint texture = 0;
		surface = ZelIoSurfacePool_use(context, uint16_t(r->width), uint16_t(r->height), &texture);
		if (!surface)
			return;
		glBindTexture(GL_TEXTURE_RECTANGLE, texture);
		glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
		glTexSubImage2D(GL_TEXTURE_RECTANGLE, 0, 0, 0, r->width, r->height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
		glBindTexture(GL_TEXTURE_RECTANGLE, 0);
		ZelIoSurfacePool_fence(surface);
	});
	return surface;
}

class LayerOnDisplay : public WindowSystemFixture
{
protected:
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
		pumpFor(0.2);
	}
	TestLayerWindow window;
	GradientRenderer renderer;
	std::shared_ptr<ZelGraphicsLayer> layer;
};
}

TEST_F(LayerOnDisplay, ShowsTheFrameExactly)
{
	const int left = 30, top = 40, width = 320, height = 200;
	open(left, top, width, height);
	layer->display();
	ASSERT_EQ(layer->getFramesDrawn(), 1u);
	auto matches = [&](const std::vector<uint32_t> &pixels) {
		for (int row = 0; row < height; ++row)
			for (int column = 0; column < width; ++column)
				if (pixels[size_t(row) * width + column] != gradient(column, height - 1 - row))
					return false;
		return true;
	};
	std::vector<uint32_t> pixels = screen(left, top, width, height, matches);
	// Surface pixel (0, 0) is the bottom-left pixel of the window: no flip, no scaling.
	EXPECT_EQ(pixels[size_t(height - 1) * width], gradient(0, 0));
	EXPECT_EQ(pixels[0], gradient(0, height - 1));
	EXPECT_EQ(pixels[width - 1], gradient(width - 1, height - 1));
	EXPECT_TRUE(matches(pixels)) << "every pixel of the window shows the frame's pixel";
	screenshot();
}

TEST_F(LayerOnDisplay, LetterboxesA4To3LockInFullScreen)
{
	open(0, 0, 640, 480);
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
	screenshot();
}
