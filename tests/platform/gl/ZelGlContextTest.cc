// The shared GL context: current inside blocks, nestable, one thread at a
// time, handed out in the drawing state, usable from many threads at once.

#include "ZelGlContext.h"
#include "ZelGlPool.h"

#include <EGL/egl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace
{
bool haveContext(void)
{
	return ZelGlContext_getShared() != nullptr;
}
}

TEST(ZelGlContext, IsCompatibilityProfileAndCompilesGlsl120)
{
	ASSERT_TRUE(haveContext());
	bool ran = false;
	ZelGlContext_perform([&](ZelGlContext context) {
		ran = true;
		EXPECT_EQ(context, ZelGlContext_getShared());
		EXPECT_FALSE(ZelGlContext_isOpenGL32Core(context));
		std::string version = (const char *)glGetString(GL_VERSION);
		EXPECT_NE(version.find("Compatibility"), std::string::npos) << version;

		const char *source = "#version 120\nuniform sampler2DRect t;\nvoid main() { gl_FragColor = texture2DRect(t, gl_FragCoord.xy); }\n";
		GLuint shader = glCreateShader(GL_FRAGMENT_SHADER);
		glShaderSource(shader, 1, &source, nullptr);
		glCompileShader(shader);
		GLint compiled = 0;
		glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
		EXPECT_EQ(compiled, GL_TRUE);
		glDeleteShader(shader);
		EXPECT_GT(ZelGlContext_getMaximumSupportedMultisampling(context), 0);
	});
	EXPECT_TRUE(ran);
	EXPECT_FALSE(std::string(ZelGlContext_getRendererText()).empty());
	EXPECT_NE(ZelGlContext_getRendererId(), 0);
}

TEST(ZelGlContext, ComesInTheDrawingState)
{
	ASSERT_TRUE(haveContext());
	ZelGlContext_perform([](ZelGlContext) {
		EXPECT_TRUE(glIsEnabled(GL_BLEND));
		GLint value = 0;
		glGetIntegerv(GL_BLEND_SRC_RGB, &value);
		EXPECT_EQ(value, GL_ONE);
		glGetIntegerv(GL_BLEND_SRC_ALPHA, &value);
		EXPECT_EQ(value, GL_ONE);
		glGetIntegerv(GL_BLEND_DST_RGB, &value);
		EXPECT_EQ(value, GL_ONE_MINUS_SRC_ALPHA);
		glGetIntegerv(GL_BLEND_DST_ALPHA, &value);
		EXPECT_EQ(value, GL_ONE_MINUS_SRC_ALPHA);
		glGetIntegerv(GL_BLEND_EQUATION_RGB, &value);
		EXPECT_EQ(value, GL_FUNC_ADD);
		glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &value);
		EXPECT_EQ(value, GL_FUNC_ADD);
		EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
		GLboolean depthMask = GL_FALSE;
		glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
		EXPECT_TRUE(depthMask);
		EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
		glGetIntegerv(GL_CULL_FACE_MODE, &value);
		EXPECT_EQ(value, GL_BACK);
		EXPECT_FALSE(glIsEnabled(GL_SAMPLE_ALPHA_TO_COVERAGE));
		EXPECT_FALSE(glIsEnabled(GL_SAMPLE_ALPHA_TO_ONE));
		EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
	});
}

TEST(ZelGlContext, IsCurrentOnlyInsideBlocksAndNests)
{
	ASSERT_TRUE(haveContext());
	EGLContext shared = (EGLContext)ZelGlContext_getPlatformContext();
	eglBindAPI(EGL_OPENGL_API);
	EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
	int depth = 0;
	ZelGlContext_perform([&](ZelGlContext) {
		EXPECT_EQ(eglGetCurrentContext(), shared);
		ZelGlContext_perform([&](ZelGlContext) {
			EXPECT_EQ(eglGetCurrentContext(), shared);
			ZelGlContext_perform([&](ZelGlContext) { depth = 3; });
		});
		// Leaving an inner block keeps the context current for the outer one.
		EXPECT_EQ(eglGetCurrentContext(), shared);
	});
	EXPECT_EQ(depth, 3);
	EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
}

// A thread that has its own context current (a window's) gets it back after a block.
TEST(ZelGlContext, GivesBackTheThreadsOwnContext)
{
	ASSERT_TRUE(haveContext());
	EGLDisplay display = (EGLDisplay)ZelGlContext_getPlatformDisplay();
	EGLContext shared = (EGLContext)ZelGlContext_getPlatformContext();
	std::thread([&] {
		eglBindAPI(EGL_OPENGL_API);
		const EGLint attributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
		EGLContext own = eglCreateContext(display, (EGLConfig)0, shared, attributes);
		ASSERT_NE(own, EGL_NO_CONTEXT);
		ASSERT_TRUE(eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, own));
		ZelGlContext_perform([&](ZelGlContext) { EXPECT_EQ(eglGetCurrentContext(), shared); });
		EXPECT_EQ(eglGetCurrentContext(), own);
		eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
		eglDestroyContext(display, own);
	}).join();
}

TEST(ZelGlContext, RunsOneBlockAtATime)
{
	ASSERT_TRUE(haveContext());
	std::atomic<int> inside{0};
	std::atomic<int> overlaps{0};
	std::vector<std::thread> threads;
	for (int t = 0; t < 8; ++t)
		threads.emplace_back([&] {
			for (int i = 0; i < 50; ++i)
				ZelGlContext_perform([&](ZelGlContext) {
					if (inside.fetch_add(1) != 0)
						++overlaps;
					ZelGlContext_perform([&](ZelGlContext) { std::this_thread::yield(); });
					inside.fetch_sub(1);
				});
		});
	for (std::thread &thread : threads)
		thread.join();
	EXPECT_EQ(overlaps.load(), 0);
}

// Eight threads take pooled textures, upload their own pattern in one block
// and read it back in a later, nested block while the others do the same.
TEST(ZelGlContext, ThreadsUploadAndReadBackPooledTexturesConcurrently)
{
	ASSERT_TRUE(haveContext());
	constexpr int threadCount = 8, rounds = 40, width = 37, height = 11;
	std::atomic<int> wrongPixels{0}, failures{0};
	std::vector<std::thread> threads;
	for (int t = 0; t < threadCount; ++t)
		threads.emplace_back([&, t] {
			std::vector<unsigned char> pixels(width * height * 4), readBack(width * height * 4);
			for (int round = 0; round < rounds; ++round)
			{
				for (size_t i = 0; i < pixels.size(); ++i)
					pixels[i] = (unsigned char)(t * 31 + round * 7 + i * 13);
				GLuint texture = 0;
				ZelGlContext_perform([&](ZelGlContext context) {
					ZelGlContext_perform([&](ZelGlContext inner) {
						texture = ZelGlTexturePool_use(inner, ZelGlTexturePool_Allocate, GL_TEXTURE_2D, GL_RGBA, width, height, GL_BGRA, nullptr);
					});
					if (!texture)
						return;
					ZelGlTexture_retain(texture, nullptr, nullptr);
					glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
					glBindTexture(GL_TEXTURE_2D, texture);
					glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
					glBindTexture(GL_TEXTURE_2D, 0);
					glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
					glFlush();
					ZGL(context);
				});
				if (!texture)
				{
					++failures;
					continue;
				}
				std::this_thread::yield();
				ZelGlContext_perform([&](ZelGlContext) {
					ZelGlContext_perform([&](ZelGlContext) {
						glPixelStorei(GL_PACK_ALIGNMENT, 1);
						glBindTexture(GL_TEXTURE_2D, texture);
						glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, readBack.data());
						glBindTexture(GL_TEXTURE_2D, 0);
						glPixelStorei(GL_PACK_ALIGNMENT, 4);
					});
				});
				if (readBack != pixels)
					++wrongPixels;
				// The release needs no context, as when an image is freed on any thread.
				ZelGlTexture_release(ZelGlTexturePool_Allocate, GL_TEXTURE_2D, GL_RGBA, width, height, texture);
			}
		});
	for (std::thread &thread : threads)
		thread.join();
	EXPECT_EQ(failures.load(), 0);
	EXPECT_EQ(wrongPixels.load(), 0);
	// All textures came back, and the pool needed no more than one per thread.
	EXPECT_GE(ZelGlTexturePool_getIdleCount(), 1u);
	EXPECT_LE(ZelGlTexturePool_getIdleCount(), (size_t)threadCount);
}
