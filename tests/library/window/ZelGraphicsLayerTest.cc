// The drawing layer without a display: viewports, the redraw throttle, the
// resize and draw callbacks, and what close gives back.

#include "ZelApp.h"
#include "ZelDispatch.h"
#include "ZelGlContext.h"
#include "ZelGraphicsLayer.h"
#include "ZelLog.h"
#include "ZelShader.h"

#include "LogCapture.h"
#include "TestLayerWindow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

// Checks a drawing layer against a null window system, so each outcome is read from records and
// counters instead of a screen. The first two tests need no layer: one feeds frame inputs to the
// viewport computation, the other runs the copy shaders in a framebuffer and reads a pixel back.
// The others build a layer on a test window with recording callbacks: a resize stores the size,
// the draw callback takes a pooled surface of that size, and the window records what the layer
// hands on. The records are plain fields, so tests read them only once display, waitForFrames or
// close has returned.
TEST(ZelGraphicsLayer, ComputesTheViewport)
{
	struct Case
	{
		const char *name;
		ZelGraphicsLayerFrameInput input;
		ZelPlatformRect viewport;
	};
	// A 1920x1080 full-screen input; the defaults make it resizable with an empty windowed
	// rectangle, so a case names only what it varies.
	auto fullScreen = [](double aw, double ah, uint64_t style = ZelGraphicsLayer_ResizableStyleMask, ZelPlatformRect windowed = {}) {
		ZelGraphicsLayerFrameInput input;
		input.width = 1920;
		input.height = 1080;
		input.fullScreen = true;
		input.aspectWidth = aw;
		input.aspectHeight = ah;
		input.styleMaskWhenWindowed = style;
		input.contentRectWhenWindowed = windowed;
		return input;
	};
	ZelGraphicsLayerFrameInput retina;
	retina.width = 400;
	retina.height = 300;
	retina.backingScaleFactor = 2;
	// Differs from the pillarbox case in this flag alone, so a different viewport can only come
	// from not being full screen.
	ZelGraphicsLayerFrameInput windowedWithRatio = fullScreen(4, 3);
	windowedWithRatio.fullScreen = false;
	// Worked bars: 4:3 gives 1080 * 4 / 3 = 1440 wide, leaving (1920 - 1440) / 2 = 240 each side.
	// 21:9 gives 1920 * 9 / 21 = 822.86, cut to 822, leaving (1080 - 822) / 2 = 129. A fixed
	// 640x480 window sits at (1920 - 640) / 2 = 640 and (1080 - 480) / 2 = 300; its windowed
	// origin (10, 20) plays no part.
	const Case cases[] = {
		{"2x windowed", retina, {0, 0, 800, 600}},
		{"windowed: the ratio doesn't letterbox", windowedWithRatio, {0, 0, 1920, 1080}},
		{"4:3 pillarbox", fullScreen(4, 3), {240, 0, 1440, 1080}},
		{"21:9 letterbox", fullScreen(21, 9), {0, 129, 1920, 822}},
		{"no ratio", fullScreen(0, 0), {0, 0, 1920, 1080}},
		{"not resizable: its windowed size, centred", fullScreen(16, 9, 0, {10, 20, 640, 480}), {640, 300, 640, 480}},
		{"not resizable wins over the ratio", fullScreen(4, 3, 1 | 4, {0, 0, 640, 480}), {640, 300, 640, 480}},
	};
	for (const Case &c : cases)
		EXPECT_EQ(ZelGraphicsLayer_computeViewport(c.input), c.viewport) << c.name;
}

// Both copies of a surface into a window, drawn into a framebuffer with
// alpha: colours stay in their channels (a BGRA surface, half transparent),
// the window without alpha gets the texels as they are and the one with alpha
// an alpha of 1.
TEST(ZelGraphicsLayer, CopiesSurfacesColourForColour)
{
	// Four different byte values, so swapped channels show up, and an alpha that is neither 0 nor
	// 1, so passing it through differs from forcing it opaque.
	const uint32_t texel = 0x80102040;  // BGRA bytes 40 20 10 80: red 0x10, green 0x20, blue 0x40, alpha 0x80
	for (bool windowHasAlpha : {false, true})
	{
		uint32_t out = 0;
		ZelGlContext_perform([&](ZelGlContext context) {
			std::vector<uint32_t> pixels(8 * 8, texel);
			GLuint textures[2];
			glGenTextures(2, textures);
			glBindTexture(GL_TEXTURE_2D, textures[0]);
			glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 8, 8, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
			// The default minifying filter wants mipmaps; without this the one-level texture is
			// incomplete and doesn't sample its texels.
			glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
			glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
			glBindTexture(GL_TEXTURE_2D, textures[1]);
			glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 8, 8, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
			GLuint framebuffer;
			glGenFramebuffers(1, &framebuffer);
			glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
			glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures[1], 0);
			const char *vertexSource, *fragmentSource;
			ZelGraphicsLayer_getCopyShaderSources(windowHasAlpha, &vertexSource, &fragmentSource);
			GLuint program = glCreateProgram();
			for (auto [stage, source] : {std::pair{GL_VERTEX_SHADER, vertexSource}, std::pair{GL_FRAGMENT_SHADER, fragmentSource}})
			{
				GLuint shader = glCreateShader(stage);
				glShaderSource(shader, 1, &source, nullptr);
				glCompileShader(shader);
				glAttachShader(program, shader);
				// The shader is only marked for deletion while attached; it goes when the program
				// does.
				glDeleteShader(shader);
			}
			// Attribute locations take effect at link time, so this has to come before
			// glLinkProgram to match the pointer set up for index 0.
			glBindAttribLocation(program, 0, "position");
			glLinkProgram(program);
			glUseProgram(program);
			glUniform1i(glGetUniformLocation(program, "t"), 0);
			// Two triangles covering all of clip space; each vertex is two floats, hence the
			// stride of 8 below.
			const float quad[12] = {-1, -1, 1, -1, -1, 1, -1, 1, 1, -1, 1, 1};
			GLuint array, buffer;
			glGenVertexArrays(1, &array);
			glBindVertexArray(array);
			glGenBuffers(1, &buffer);
			glBindBuffer(GL_ARRAY_BUFFER, buffer);
			glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
			glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
			glEnableVertexAttribArray(0);
			glViewport(0, 0, 8, 8);
			// With blending on, the half-transparent texel could mix with the target's undefined
			// contents.
			glDisable(GL_BLEND);
			glBindTexture(GL_TEXTURE_2D, textures[0]);
			glDrawArrays(GL_TRIANGLES, 0, 6);
			// Reads the target while its framebuffer is still bound. BGRA bytes land in a
			// little-endian integer laid out like texel, so the two compare directly.
			glReadPixels(3, 3, 1, 1, GL_BGRA, GL_UNSIGNED_BYTE, &out);
			glBindVertexArray(0);
			glDeleteVertexArrays(1, &array);
			glDeleteBuffers(1, &buffer);
			glUseProgram(0);
			glDeleteProgram(program);
			glBindFramebuffer(GL_FRAMEBUFFER, 0);
			glDeleteFramebuffers(1, &framebuffer);
			glBindTexture(GL_TEXTURE_2D, 0);
			glDeleteTextures(2, textures);
			ZelShader_resetContext(context);  // its record of the current program is stale
		});
		EXPECT_EQ(out & 0xFFFFFF, texel & 0xFFFFFF) << std::hex << out << (windowHasAlpha ? " (window with alpha)" : "");
		EXPECT_EQ(out >> 24, windowHasAlpha ? 0xFFu : texel >> 24) << std::hex << out;
	}
}

namespace
{
/// A window of the null window system, open for the scope.
struct TestWindow : TestLayerWindow
{
	TestWindow(int width, int height) { open(width, height); }
	// Tests declare the window before its layer, so the layer is destroyed first and the window
	// closes after it.
	~TestWindow() override { close(); }
};

struct Renderer
{
	std::vector<std::pair<uint32_t, uint32_t>> resizes;
	std::vector<float> inits;
	int draws = 0;
	// When false the draw callback still counts the call but returns no surface.
	bool giveFrames = true;
	uint32_t width = 0, height = 0;
};

void onInit(void *user, float scale) { static_cast<Renderer *>(user)->inits.push_back(scale); }
void onResize(void *user, uint32_t w, uint32_t h)
{
	Renderer *r = static_cast<Renderer *>(user);
	r->resizes.push_back({w, h});
	r->width = w;
	r->height = h;
}
ZelIoSurfacePoolHandle onDraw(void *user)
{
	Renderer *r = static_cast<Renderer *>(user);
	++r->draws;
	if (!r->giveFrames)
		return nullptr;
	ZelIoSurfacePoolHandle surface = nullptr;
	// Uses the size from the last resize callback, so the layer has to report a size before its
	// first draw. The surface's contents don't matter here, so no texture is asked for.
	ZelGlContext_perform([&](ZelGlContext context) { surface = ZelIoSurfacePool_use(context, uint16_t(r->width), uint16_t(r->height), nullptr); });
	return surface;
}

class GraphicsLayer : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ZelDispatch_setMainThread();
		ZelWindowPlatform_install(false);
		ZelApp_init(true);
	}
};
}

TEST_F(GraphicsLayer, ThrottlesRedrawRequestsUntilADisplay)
{
	TestWindow window(400, 300);
	Renderer renderer;
	auto layer = ZelGraphicsLayer::make(&window, onInit, nullptr, 1, onResize, onDraw, &renderer);
	EXPECT_EQ(renderer.inits, std::vector<float>{1});

	// Creating the layer starts the throttle as an accepted request would.
	EXPECT_FALSE(layer->draw()) << "within 0.4 s of the layer's creation";
	layer->display();
	// Held on the draw queue, the frames asked for can't begin meanwhile.
	layer->withShownSurface([&](ZelIoSurfacePoolHandle) {
		EXPECT_TRUE(layer->draw()) << "a display happened since";
		EXPECT_FALSE(layer->draw()) << "the accepted request hasn't been displayed yet";
	});
	layer->waitForFrames();
	EXPECT_EQ(renderer.draws, 2) << "the accepted request displays once";
	EXPECT_TRUE(layer->draw()) << "its frame began";
	layer->waitForFrames();

	// A frame that doesn't begin: the next request waits out the 0.4 s.
	layer->display();
	layer->withShownSurface([&](ZelIoSurfacePoolHandle) {
		EXPECT_TRUE(layer->draw());
		// Refused at 100 ms, accepted at 100 + 350 = 450 ms, just past the 0.4 s limit.
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
		EXPECT_FALSE(layer->draw());
		std::this_thread::sleep_for(std::chrono::milliseconds(350));
		EXPECT_TRUE(layer->draw());
	});
	layer->waitForFrames();
	// Two draws from before, one for the request after them, one for the explicit display, and one
	// shared by both held requests: 2 + 1 + 1 + 1 = 5.
	EXPECT_EQ(renderer.draws, 5) << "the two requests taken while held made one frame";
	layer->close();
}

TEST_F(GraphicsLayer, TellsTheRendererItsSizeOnceAndHandsFramesOn)
{
	TestWindow window(400, 300);
	Renderer renderer;
	// The pool is shared by the whole process, so counts are compared with this starting value and
	// not with zero.
	size_t busyBefore = ZelIoSurfacePool_getBusyCount();
	auto layer = ZelGraphicsLayer::make(&window, nullptr, nullptr, 1, onResize, onDraw, &renderer);

	layer->display();
	layer->display();
	EXPECT_EQ(renderer.resizes, (std::vector<std::pair<uint32_t, uint32_t>>{{400, 300}})) << "a second frame at the same size calls no resize";
	EXPECT_EQ(window.view->getViewport(), (ZelPlatformRect{0, 0, 400, 300}));
	EXPECT_EQ(window.saved.size(), 2u) << "each frame goes to the recorder";
	EXPECT_EQ(ZelIoSurfacePool_getBusyCount(), busyBefore + 1) << "only the latest frame is held";

	// Full screen with a 4:3 lock: the renderer is told the letterboxed size.
	window.aspectWidth = 4;
	window.aspectHeight = 3;
	ZelWindowPlatform_setFullScreen(window.platform, true, {});
	layer->display();
	// 1080 * 4 / 3 = 1440, centred on a 1920-wide screen.
	EXPECT_EQ(renderer.resizes.back(), (std::pair<uint32_t, uint32_t>{1440, 1080}));
	EXPECT_EQ(window.view->getViewport(), (ZelPlatformRect{240, 0, 1440, 1080}));

	// No frame: nothing held; the previous one was already given back.
	renderer.giveFrames = false;
	layer->display();
	EXPECT_EQ(ZelIoSurfacePool_getBusyCount(), busyBefore);

	renderer.giveFrames = true;
	layer->display();
	EXPECT_EQ(ZelIoSurfacePool_getBusyCount(), busyBefore + 1);
	layer->close();
	EXPECT_EQ(ZelIoSurfacePool_getBusyCount(), busyBefore) << "close gives the held surface back";
	int draws = renderer.draws;
	layer->display();
	EXPECT_EQ(renderer.draws, draws) << "a closed layer draws nothing";
	EXPECT_EQ(layer->getDisplayRefresh(), nullptr);
}

namespace
{
std::vector<float> backingUpdates;
void onUpdateBacking(void *, float scale) { backingUpdates.push_back(scale); }
}

TEST_F(GraphicsLayer, ABackingChangeKeepsThePixelSizeWhenAsked)
{
	// The window cached 2 (it was on a 2x screen); the platform now says 1.
	TestWindow window(400, 300);
	window.cached = 2;
	window.maintainsPixelSize = true;
	Renderer renderer;
	// The list is global and outlives a test, so it starts empty here.
	backingUpdates.clear();
	auto layer = ZelGraphicsLayer::make(&window, nullptr, onUpdateBacking, 2, onResize, onDraw, &renderer);
	// Has to exist before the display that logs the change.
	LogCapture log;
	layer->display();
	EXPECT_TRUE(log.contains("backingScaleFactor changed from 2 to 1"));
	EXPECT_EQ(backingUpdates, std::vector<float>{1});
	EXPECT_EQ(window.cached, 1);
	// Asked to keep its pixels: twice the points; the renderer learns the pixel size now.
	EXPECT_EQ(window.scheduledResizes, (std::vector<std::pair<double, double>>{{800, 600}}));
	// Stops the test here if no resize came, as front() on an empty vector is undefined.
	ASSERT_GE(renderer.resizes.size(), 1u);
	// The very first size is already 400x300 at scale 1; the old scale of 2 would have given
	// 800x600, so the scale is updated before the size is worked out.
	EXPECT_EQ(renderer.resizes.front(), (std::pair<uint32_t, uint32_t>{400, 300}));
	layer->display();
	EXPECT_EQ(backingUpdates.size(), 1u) << "no change the second time";
	layer->close();
}

namespace
{
std::atomic<int> refreshes{0};
// Starts at -1 so that a first refresh at 0 seconds can be told from none at all.
std::atomic<double> firstRefresh{-1};
void onRefresh(ZelReal seconds)
{
	// The old value is 0 for the first call only, so later refreshes leave the recorded time
	// alone.
	if (refreshes++ == 0)
		firstRefresh = seconds;
}
}

TEST_F(GraphicsLayer, ItsTriggersDriveTheWindowsRequestedFrame)
{
	TestWindow window(100, 100);
	// Set before the triggers are enabled, so the first refresh already finds its callback.
	window.requestedFrame = onRefresh;
	Renderer renderer;
	auto layer = ZelGraphicsLayer::make(&window, nullptr, nullptr, 1, onResize, onDraw, &renderer);
	layer->enableTriggers();
	// Polls for at most 400 * 5 ms, about 2 s, and ends early at the third refresh.
	for (int i = 0; i < 400 && refreshes < 3; ++i)
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	layer->disableTriggers();
	EXPECT_GE(refreshes.load(), 3);
	EXPECT_EQ(firstRefresh.load(), 0.0);
	int count = refreshes;
	// Long enough for several more refreshes at an ordinary display rate, had the triggers kept
	// running.
	std::this_thread::sleep_for(std::chrono::milliseconds(60));
	EXPECT_EQ(refreshes.load(), count) << "no refresh after disable returned";
	layer->close();
}
