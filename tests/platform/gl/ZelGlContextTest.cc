// The shared GL context: current inside blocks, nestable, one thread at a
// time, handed out in the drawing state, usable from many threads at once.

#include "ZelGlContext.h"
#include "ZelGlPool.h"
#include "ZelChildProcess.h"

#include <EGL/egl.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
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

// Blocks of the shared context, aside blocks and turns taken for a context of
// the caller's own take turns: the software rasterizer is not safe for
// commands of two contexts of a share group at once.
TEST(ZelGlContext, RunsOneBlockAtATime)
{
	ASSERT_TRUE(haveContext());
	std::atomic<int> inside{0};
	std::atomic<int> overlaps{0};
	auto inTurn = [](const std::function<void(ZelGlContext)> &block) { ZelGlContext_takeTurn([&] { block(nullptr); }); };
	const std::function<void(const std::function<void(ZelGlContext)> &)> kinds[] = {ZelGlContext_perform, ZelGlContext_performAside, inTurn};
	std::vector<std::thread> threads;
	for (int t = 0; t < 9; ++t)
		threads.emplace_back([&, t] {
			const auto &perform = kinds[t % 3];
			for (int i = 0; i < 50; ++i)
				perform([&](ZelGlContext) {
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

// Work an aside block or a fill in an upload context does outside the turn
// lets the shared context's blocks run meanwhile, and the block or fill keeps
// its context.
TEST(ZelGlContext, WorkOutsideTheTurnLetsOtherBlocksRun)
{
	ASSERT_TRUE(haveContext());
	const struct
	{
		const char *name;
		std::function<bool(const std::function<void()> &)> run;  ///< false: it couldn't
	} kinds[] = {
		{"aside block", [](const std::function<void()> &work) {
			 ZelGlContext_performAside([&](ZelGlContext) { work(); });
			 return true;
		 }},
		{"fill", [](const std::function<void()> &work) {
			 GLuint texture = 0;
			 ZelGlUploadTarget target = nullptr;
			 ZelGlContext_perform([&](ZelGlContext context) {
				 texture = ZelGlTexturePool_use(context, ZelGlTexturePool_Allocate, GL_TEXTURE_2D, GL_RGBA, 4, 4, GL_RGBA, nullptr);
				 target = ZelGlContext_makeUploadTarget(texture);
			 });
			 bool filled = ZelGlContext_fillUploadTarget(target, work);
			 ZelGlTexturePool_disuse(ZelGlTexturePool_Allocate, GL_TEXTURE_2D, GL_RGBA, 4, 4, texture);
			 return filled;
		 }},
	};
	for (const auto &kind : kinds)
	{
		SCOPED_TRACE(kind.name);
		if (kind.name == std::string("fill") && !ZelGlContext_hasUploadContexts())
			continue;  // this GL has none
		std::mutex mutex;
		std::condition_variable changed;
		bool outside = false, otherRan = false, otherRanInTime = false, stillCurrent = false;
		std::thread other([&] {
			{
				std::unique_lock<std::mutex> guard(mutex);
				changed.wait(guard, [&] { return outside; });
			}
			ZelGlContext_perform([&](ZelGlContext) {
				std::lock_guard<std::mutex> guard(mutex);
				otherRan = true;
				changed.notify_all();
			});
		});
		bool ran = kind.run([&] {
			EGLContext own = eglGetCurrentContext();
			ZelGlContext_outsideTurn([&] {
				std::unique_lock<std::mutex> guard(mutex);
				outside = true;
				changed.notify_all();
				otherRanInTime = changed.wait_for(guard, std::chrono::seconds(20), [&] { return otherRan; });
			});
			stillCurrent = eglGetCurrentContext() == own && own != EGL_NO_CONTEXT;
		});
		if (!ran)
		{
			std::lock_guard<std::mutex> guard(mutex);
			outside = true;
			changed.notify_all();
		}
		other.join();
		EXPECT_TRUE(ran);
		EXPECT_TRUE(otherRanInTime) << "the shared context's block waited for the work outside the turn";
		EXPECT_TRUE(stillCurrent);
	}
}

// Eight threads take pooled textures, upload their own pattern in one block
// (of the shared context, or aside) and read it back in a later, nested block
// of the shared context while the others do the same.
class ZelGlContextUploads : public testing::TestWithParam<bool>
{
};

TEST_P(ZelGlContextUploads, ThreadsUploadAndReadBackPooledTexturesConcurrently)
{
	ASSERT_TRUE(haveContext());
	bool aside = GetParam();
	auto upload = aside ? ZelGlContext_performAside : ZelGlContext_perform;
	constexpr int threadCount = 8, rounds = 40, width = 37, height = 11;
	// Earlier tests of the process may have left idle textures of their own.
	const size_t idleBefore = ZelGlTexturePool_getIdleCount();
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
				upload([&](ZelGlContext context) {
					upload([&](ZelGlContext inner) {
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
	EXPECT_LE(ZelGlTexturePool_getIdleCount(), idleBefore + threadCount);
}

INSTANTIATE_TEST_SUITE_P(SharedOrAside, ZelGlContextUploads, testing::Bool(), [](const testing::TestParamInfo<bool> &info) { return info.param ? "Aside" : "Shared"; });

// An aside block runs in another context of the share group; inside a block
// of the shared context it joins that block, and an aside block nested in
// another keeps its context.
TEST(ZelGlContext, RunsAsideBlocksInAContextOfTheirOwn)
{
	ASSERT_TRUE(haveContext());
	EGLContext shared = (EGLContext)ZelGlContext_getPlatformContext();
	eglBindAPI(EGL_OPENGL_API);
	EGLContext asideContext = EGL_NO_CONTEXT, nestedContext = EGL_NO_CONTEXT;
	ZelGlContext sharedHandle = nullptr, asideHandle = nullptr;
	GLuint texture = 0;
	const unsigned char pattern[4 * 4] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
	bool drawingState = false;
	ZelGlContext_performAside([&](ZelGlContext context) {
		asideHandle = context;
		asideContext = eglGetCurrentContext();
		drawingState = glIsEnabled(GL_BLEND) && glIsEnabled(GL_CULL_FACE) && !glIsEnabled(GL_DEPTH_TEST);
		ZelGlContext_performAside([&](ZelGlContext) { nestedContext = eglGetCurrentContext(); });
		glGenTextures(1, &texture);
		glBindTexture(GL_TEXTURE_2D, texture);
		glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, pattern);
		glBindTexture(GL_TEXTURE_2D, 0);
	});
	EXPECT_NE(asideContext, EGL_NO_CONTEXT);
	EXPECT_NE(asideContext, shared);
	EXPECT_EQ(nestedContext, asideContext);
	EXPECT_TRUE(drawingState);
	EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);

	// What the aside block made is complete in the shared context.
	unsigned char readBack[4 * 4] = {};
	EGLContext joined = EGL_NO_CONTEXT;
	ZelGlContext_perform([&](ZelGlContext context) {
		sharedHandle = context;
		ZelGlContext_performAside([&](ZelGlContext) { joined = eglGetCurrentContext(); });
		glBindTexture(GL_TEXTURE_2D, texture);
		glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, readBack);
		glBindTexture(GL_TEXTURE_2D, 0);
		glDeleteTextures(1, &texture);
	});
	EXPECT_EQ(joined, shared);
	EXPECT_NE(asideHandle, sharedHandle);
	EXPECT_EQ(memcmp(readBack, pattern, sizeof pattern), 0);
}

TEST(ZelGlContextSoftwareRendererThreads, RuleKeepsTheUsersValueAndCapsManyCpus)
{
	const unsigned cap = ZelGlContext_softwareRendererThreads;
	const struct
	{
		const char *userValue;
		unsigned cpuCount;
		unsigned expected;
	} cases[] = {
		{nullptr, 32, cap}, {"", 32, cap}, {nullptr, cap + 1, cap},      // unset on many CPUs: capped
		{nullptr, cap, 0}, {nullptr, 0, 0},                              // few CPUs: the renderer's own count already fits
		{"3", 32, 0}, {"0", 32, 0}, {"64", 32, 0}, {"many", 32, 0},      // the user's value, whatever it is, is kept
	};
	for (const auto &c : cases)
		EXPECT_EQ(ZelGlContext_chooseSoftwareRendererThreads(c.userValue, c.cpuCount), c.expected)
			<< (c.userValue ? c.userValue : "(unset)") << " on " << c.cpuCount << " CPUs";
}

namespace
{
/// The rasterizer threads of this process (threads named "llvmpipe-N").
int countRasterizerThreads(void)
{
	int count = 0;
	if (DIR *tasks = opendir("/proc/self/task"))
	{
		while (dirent *entry = readdir(tasks))
		{
			std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
			std::string name;
			if (std::getline(comm, name) && name.rfind("llvmpipe-", 0) == 0)
				++count;
		}
		closedir(tasks);
	}
	return count;
}

/// Runs the child test below in a new process of this binary with
/// LP_NUM_THREADS as given (unset when NULL); its output and log.
std::string runChild(const char *threads)
{
	std::string path = zel::test::selfPath();
	if (path.empty())
		return "";
	std::string command = threads ? std::string("env LP_NUM_THREADS=") + threads : std::string("env -u LP_NUM_THREADS");
	command += std::string(" QOBA_GL_THREADS_CHILD=1 '") + path + "' --gtest_filter=ZelGlContextSoftwareRendererThreads.ChildReports 2>&1";
	std::string output;
	if (FILE *pipe = popen(command.c_str(), "r"))
	{
		char buffer[4096];
		while (size_t read = fread(buffer, 1, sizeof buffer, pipe))
			output.append(buffer, read);
		pclose(pipe);
	}
	return output;
}

std::string field(const std::string &output, const std::string &name)
{
	size_t at = output.find(name + "=[");
	if (at == std::string::npos)
		return "(missing)";
	at += name.size() + 2;
	return output.substr(at, output.find(']', at) - at);
}
}

TEST(ZelGlContextSoftwareRendererThreads, ChildReports)
{
	if (!getenv("QOBA_GL_THREADS_CHILD"))
		GTEST_SKIP() << "runs in the child process of the test below";
	ASSERT_TRUE(haveContext());
	std::string renderer;
	ZelGlContext_perform([&](ZelGlContext) { renderer = (const char *)glGetString(GL_RENDERER); });
	const char *threads = getenv("LP_NUM_THREADS");
	// Each thread names itself once it runs: on a busy machine the last may not have yet.
	int expected = threads ? atoi(threads) : 0, rasterizers = countRasterizerThreads();
	for (int i = 0; i < 500 && rasterizers < expected; ++i, rasterizers = countRasterizerThreads())
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	printf("renderer=[%s] variable=[%s] rasterizers=[%d]\n", renderer.c_str(), threads ? threads : "unset", rasterizers);
}

TEST(ZelGlContextSoftwareRendererThreads, SetBeforeTheFirstContextUnlessTheUserDid)
{
	ASSERT_TRUE(haveContext());
	std::string renderer;
	ZelGlContext_perform([&](ZelGlContext) { renderer = (const char *)glGetString(GL_RENDERER); });
	if (renderer.find("llvmpipe") == std::string::npos)
		GTEST_SKIP() << "the rasterizer threads are the software renderer's; this one is " << renderer;

	std::string chosen = runChild(nullptr);
	unsigned cpus = std::thread::hardware_concurrency();
	if (cpus > ZelGlContext_softwareRendererThreads)
	{
		std::string cap = std::to_string(ZelGlContext_softwareRendererThreads);
		EXPECT_EQ(field(chosen, "variable"), cap) << chosen;
		EXPECT_EQ(field(chosen, "rasterizers"), cap) << "the renderer started as many threads";
		EXPECT_NE(chosen.find("Software renderer: LP_NUM_THREADS=" + cap + " (chosen here"), std::string::npos) << chosen;
	}
	else
		EXPECT_EQ(field(chosen, "variable"), "unset") << chosen;

	std::string users = runChild("3");
	EXPECT_EQ(field(users, "variable"), "3") << users;
	EXPECT_EQ(field(users, "rasterizers"), "3") << users;
	EXPECT_NE(users.find("Software renderer: LP_NUM_THREADS=3, as set"), std::string::npos) << users;
}
