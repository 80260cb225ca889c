// Windows' GL work beside the share group's other contexts on an X display.
// The software rasterizer doesn't allow commands of two contexts of one share
// group at once, so a window's copy and swap, and the making and destroying
// of contexts, must take the same turn as the shared context's renders and
// the uploads made aside. They are seen here by wrapping the GL and EGL entry
// points that make them: each checks that no block of another context is
// inside its turn.

#include "ZelGlContext.h"
#include "ZelGraphicsLayer.h"

#include "TestLayerWindow.h"
#include "WindowSystemFixture.h"

#include <EGL/egl.h>
#include <dlfcn.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
/// Blocks of other contexts between their first and last command (the test's own).
std::atomic<int> othersInTurn{0};
std::atomic<int> windowCommands{0}, contextsMadeOrDestroyed{0};
std::atomic<int> overlaps{0};

void check(std::atomic<int> &calls = windowCommands)
{
	++calls;
	if (othersInTurn.load())
		++overlaps;
}

template <class Function>
Function real(const char *name)
{
	return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}
}

// The calls of the layer, the window system and the GL context resolve to
// these (the test is linked with their objects); each passes the call on to
// the real function.
extern "C" EGLBoolean eglSwapBuffers(EGLDisplay display, EGLSurface surface)
{
	static auto swap = real<EGLBoolean (*)(EGLDisplay, EGLSurface)>("eglSwapBuffers");
	check();
	EGLBoolean shown = swap(display, surface);
	check();
	return shown;
}

extern "C" EGLBoolean eglMakeCurrent(EGLDisplay display, EGLSurface draw, EGLSurface read, EGLContext context)
{
	static auto makeCurrent = real<EGLBoolean (*)(EGLDisplay, EGLSurface, EGLSurface, EGLContext)>("eglMakeCurrent");
	// Only window contexts are made current with a surface.
	if (draw != EGL_NO_SURFACE)
		check();
	return makeCurrent(display, draw, read, context);
}

extern "C" EGLContext eglCreateContext(EGLDisplay display, EGLConfig config, EGLContext share, const EGLint *attributes)
{
	static auto make = real<EGLContext (*)(EGLDisplay, EGLConfig, EGLContext, const EGLint *)>("eglCreateContext");
	check(contextsMadeOrDestroyed);
	EGLContext context = make(display, config, share, attributes);
	check(contextsMadeOrDestroyed);
	return context;
}

extern "C" EGLBoolean eglDestroyContext(EGLDisplay display, EGLContext context)
{
	static auto destroy = real<EGLBoolean (*)(EGLDisplay, EGLContext)>("eglDestroyContext");
	check(contextsMadeOrDestroyed);
	EGLBoolean destroyed = destroy(display, context);
	check(contextsMadeOrDestroyed);
	return destroyed;
}

extern "C" void glBlitFramebuffer(GLint sx0, GLint sy0, GLint sx1, GLint sy1, GLint dx0, GLint dy0, GLint dx1, GLint dy1,
	GLbitfield mask, GLenum filter)
{
	static auto blit = real<void (*)(GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield, GLenum)>("glBlitFramebuffer");
	check();
	blit(sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1, mask, filter);
	check();
}

namespace
{
/// The colour of frame `n` of a window, as the X server shows it (0xRRGGBB).
uint32_t colourOf(int window, int n)
{
	return uint32_t(0x40 + 0x60 * window) << 16 | uint32_t(n * 37 % 256) << 8 | uint32_t(255 - n * 11 % 256);
}

/// A window's renderer: each frame is a surface of the window's size cleared to the frame's colour.
struct ClearRenderer
{
	int window = 0;
	uint32_t width = 0, height = 0;
	std::atomic<int> frames{0};
	GLuint framebuffer = 0;
};

void onResize(void *user, uint32_t w, uint32_t h)
{
	static_cast<ClearRenderer *>(user)->width = w;
	static_cast<ClearRenderer *>(user)->height = h;
}

ZelIoSurfacePoolHandle onDraw(void *user)
{
	ClearRenderer *r = static_cast<ClearRenderer *>(user);
	uint32_t rgb = colourOf(r->window, r->frames.load());
	ZelIoSurfacePoolHandle surface = nullptr;
	ZelGlContext_perform([&](ZelGlContext context) {
		GLuint texture = 0;
		surface = ZelIoSurfacePool_use(context, uint16_t(r->width), uint16_t(r->height), &texture);
		if (!surface)
			return;
		if (!r->framebuffer)
			glGenFramebuffers(1, &r->framebuffer);
		glBindFramebuffer(GL_FRAMEBUFFER, r->framebuffer);
		glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, ZelIoSurfacePool_textureTarget, texture, 0);
		glClearColor(float(rgb >> 16) / 255, float(rgb >> 8 & 255) / 255, float(rgb & 255) / 255, 1);
		glClear(GL_COLOR_BUFFER_BIT);
		glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, ZelIoSurfacePool_textureTarget, 0, 0);
		glBindFramebuffer(GL_FRAMEBUFFER, 0);
		ZelIoSurfacePool_fence(surface);
	});
	++r->frames;
	return surface;
}

class LayerGlTurn : public WindowSystemFixture
{
};
}

TEST_F(LayerGlTurn, WindowsAndContextsWorkOnlyInTheirTurnBesideRendersAndUploads)
{
	ASSERT_TRUE(ZelGlContext_getShared());
	constexpr int width = 320, height = 200, framesEach = 40;
	TestLayerWindow windows[2];
	ClearRenderer renderers[2];
	std::shared_ptr<ZelGraphicsLayer> layers[2];
	for (int w = 0; w < 2; ++w)
	{
		windows[w].open(width, height);
		ASSERT_TRUE(windows[w].platform);
		place(windows[w].platform, 30 + 360 * w, 40, width, height);
		renderers[w].window = w;
		layers[w] = ZelGraphicsLayer::make(&windows[w], nullptr, nullptr, 1, onResize, onDraw, &renderers[w]);
		layers[w]->setPresentsPixels(false);  // the windows' own contexts are what this is about
	}
	pumpFor(0.2);

	// Beside the windows: the shared context renders and threads upload aside,
	// each leaving the turn only for a moment (the lock isn't fair: a thread
	// that takes it again at once would keep the windows waiting).
	std::atomic<bool> done{false};
	std::atomic<int> renders{0};
	std::vector<std::thread> others;
	others.emplace_back([&] {
		GLuint framebuffer = 0, texture = 0;
		ZelGlContext_perform([&](ZelGlContext) {
			glGenFramebuffers(1, &framebuffer);
			glGenTextures(1, &texture);
			glBindTexture(GL_TEXTURE_2D, texture);
			glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 512, 512, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
			glBindTexture(GL_TEXTURE_2D, 0);
		});
		for (int n = 0; !done.load(); ++n, std::this_thread::yield())
			ZelGlContext_perform([&](ZelGlContext) {
				++othersInTurn;
				glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
				glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
				glClearColor(float(n % 7) / 7, 0, 0, 1);
				glClear(GL_COLOR_BUFFER_BIT);
				glFlush();
				glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
				glBindFramebuffer(GL_FRAMEBUFFER, 0);
				--othersInTurn;
				++renders;
			});
		ZelGlContext_perform([&](ZelGlContext) {
			glDeleteFramebuffers(1, &framebuffer);
			glDeleteTextures(1, &texture);
		});
	});
	// The uploads make their contexts while the shared context renders.
	while (renders.load() < 3)
		std::this_thread::yield();
	for (int u = 0; u < 2; ++u)
		others.emplace_back([&] {
			std::vector<uint32_t> pixels(256 * 256, 0xff336699u);
			for (; !done.load(); std::this_thread::yield())
				ZelGlContext_performAside([&](ZelGlContext) {
					++othersInTurn;
					GLuint texture = 0;
					glGenTextures(1, &texture);
					glBindTexture(GL_TEXTURE_2D, texture);
					glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 256, 256, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
					glBindTexture(GL_TEXTURE_2D, 0);
					glDeleteTextures(1, &texture);
					--othersInTurn;
				});
		});

	// Windows open and close, making and destroying their contexts (before the
	// frames, which then cover whatever they left on the screen).
	constexpr int passingWindows = 5;
	for (int n = 0; n < passingWindows; ++n)
	{
		TestLayerWindow passing;
		passing.open(64, 64);
		EXPECT_TRUE(passing.platform);
		passing.close();
	}

	// Both windows draw their frames at once, each from a thread of its own.
	std::vector<std::thread> drawers;
	for (int w = 0; w < 2; ++w)
		drawers.emplace_back([&, w] {
			for (int f = 0; f < framesEach; ++f)
				layers[w]->display();
		});
	for (std::thread &drawer : drawers)
		drawer.join();
	done = true;
	for (std::thread &other : others)
		other.join();

	for (int w = 0; w < 2; ++w)
		EXPECT_EQ(layers[w]->getFramesDrawn(), uint64_t(framesEach)) << "window " << w;
	// Each frame made the window's context current, copied and swapped.
	EXPECT_GE(windowCommands.load(), 2 * framesEach * 3);
	// Aside contexts were made, and the passing windows' contexts made and destroyed.
	EXPECT_GE(contextsMadeOrDestroyed.load(), 2 * (1 + passingWindows * 2));
	EXPECT_EQ(overlaps.load(), 0) << "window or context commands ran while another context held the turn";

	// And each window shows its last frame.
	for (int w = 0; w < 2; ++w)
	{
		uint32_t last = colourOf(w, framesEach - 1);
		auto matches = [&](const std::vector<uint32_t> &pixels) {
			for (uint32_t pixel : pixels)
				if (pixel != last)
					return false;
			return true;
		};
		EXPECT_TRUE(matches(screen(30 + 360 * w, 40, width, height, matches))) << "window " << w;
	}
	screenshot();
	for (int w = 0; w < 2; ++w)
	{
		layers[w]->close();
		windows[w].close();
	}
	ZelGlContext_perform([&](ZelGlContext) {
		for (ClearRenderer &r : renderers)
			glDeleteFramebuffers(1, &r.framebuffer);
	});
}
