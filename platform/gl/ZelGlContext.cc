#include "ZelGlContext.h"

#include "ZelLog.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#define GL_CONTEXT_LOG(...) ZelLog(ZelLog_moduleName(), "ZelGlContext", __LINE__, __func__, __VA_ARGS__)

#ifndef EGL_PLATFORM_SURFACELESS_MESA
#define EGL_PLATFORM_SURFACELESS_MESA 0x31DD
#endif
#ifndef EGL_NO_CONFIG_KHR
#define EGL_NO_CONFIG_KHR ((EGLConfig)0)
#endif

namespace
{
/// The GL turn. Blocks of the shared context's share group, and commands of
/// contexts their callers made current, hold it one at a time and
/// recursively (lock, unlock). Fills in upload contexts hold it together
/// (share, unshare): what the software rasterizer can't have beside an
/// upload is another context queueing drawing work (which the upload looks
/// through), and a fill queues none: it only copies pixels into a texture
/// that no one else uses yet, in a share group of its own, so that fills
/// don't wait for each other on a group's texture lock either. A locker
/// waits until no fill holds a share; a fill that comes while the turn is
/// locked, or while a locker waits for it, waits until it is unlocked.
class Turn
{
public:
	void lock()
	{
		if (owner.load(std::memory_order_relaxed) == std::this_thread::get_id())
		{
			++depth;
			return;
		}
		// A fill that locks (for a block of the shared context inside it) lets
		// go of its share while it holds the lock.
		bool wasSharing = suspend();
		mutex.lock();
		owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
		depth = 1;
		resumeOnUnlock = wasSharing;
		locked.store(true);
		spinUntil([&] { return sharers.load() == 0; });
		for (int uploads; (uploads = sharers.load()) != 0;)
			sharers.wait(uploads);
	}
	void unlock()
	{
		if (--depth > 0)
			return;
		bool resume = resumeOnUnlock;
		owner.store(std::thread::id(), std::memory_order_relaxed);
		locked.store(false);
		mutex.unlock();
		locked.notify_all();
		if (resume)
			this->resume();
	}
	/// Holds the turn together with other fills, on a thread that doesn't hold it otherwise.
	void share()
	{
		sharing = true;
		enter();
	}
	void unshare()
	{
		sharing = false;
		leave();
	}
	/// Lets go of the calling thread's share for a while; false when it has none.
	bool suspend()
	{
		if (!sharing)
			return false;
		sharing = false;
		leave();
		return true;
	}
	void resume()
	{
		sharing = true;
		enter();
	}
	/// Whether the calling thread holds the turn alone.
	bool lockedHere() const
	{
		return owner.load(std::memory_order_relaxed) == std::this_thread::get_id();
	}
	/// Whether the calling thread holds the turn, alone or shared.
	bool heldHere() const
	{
		return sharing || owner.load(std::memory_order_relaxed) == std::this_thread::get_id();
	}

private:
	/// Spins for a short while until `done`: a fill gives up its share within
	/// tens of microseconds (a band of rows), sooner than a sleeping thread
	/// wakes up here; false when it spun for nothing.
	template <typename Done>
	static bool spinUntil(const Done &done)
	{
		auto deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(100);
		while (!done())
		{
			for (int i = 0; i < 64; ++i)
			{
#if defined(__x86_64__) || defined(__i386__)
				__builtin_ia32_pause();
#endif
			}
			if (std::chrono::steady_clock::now() > deadline)
				return false;
		}
		return true;
	}

	// A fill counts itself in, then looks for a locker; a locker shows
	// itself, then waits for the count to drop to 0: one of them sees the other.
	void enter()
	{
		for (;;)
		{
			sharers.fetch_add(1);
			if (!locked.load())
				return;
			leave();
			if (!spinUntil([&] { return !locked.load(); }))
				locked.wait(true);
		}
	}
	void leave()
	{
		if (sharers.fetch_sub(1) == 1)
			sharers.notify_all();
	}

	std::mutex mutex;
	std::atomic<std::thread::id> owner{};
	int depth = 0;                ///< the owner's locks
	bool resumeOnUnlock = false;  ///< the owner let go of a share to lock, and takes it back
	std::atomic<bool> locked{false};
	std::atomic<int> sharers{0};
	/// Whether the calling thread holds a share now (of the one turn there is).
	static thread_local bool sharing;
};
thread_local bool Turn::sharing = false;
}

struct ZelGlContextInternal
{
	EGLDisplay display = EGL_NO_DISPLAY;
	EGLContext context = EGL_NO_CONTEXT;
	EGLConfig config = EGL_NO_CONFIG_KHR;  ///< NULL for a config-less context
	bool onX11 = false;
	std::string renderer;
	int32_t rendererId = 0;
	int32_t maxSamples = 0;
	Turn lock;  ///< the shared context's is the GL turn
	bool prepared = false;  ///< an aside context in the drawing state
};

#if defined(__SANITIZE_THREAD__)
#define ZEL_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZEL_THREAD_SANITIZER 1
#endif
#endif
#ifdef ZEL_THREAD_SANITIZER
/// The software rasterizer guards the state its contexts share with futex-based
/// locks that ThreadSanitizer can't see: contexts of one share group used on
/// several threads at once (aside blocks) would be reported as racing inside
/// it, and inside the compiler library it compiles shaders with (its
/// once-made globals are set up with atomics of code the sanitizer doesn't see).
extern "C" const char *__tsan_default_suppressions()
{
	return "race:swrast_dri.so\nrace:libLLVM\n";
}
#endif

namespace
{
/// Never destroyed: GL objects, pools and caches outlive static destruction.
std::atomic<ZelGlContextInternal *> sharedContext{nullptr};
std::once_flag sharedContextOnce;
std::mutex nativeDisplayMutex;
Display *nativeDisplay = nullptr;
bool nativeDisplayGiven = false;

/// Blocks the calling thread is inside, and what was current before the outermost one.
struct ThreadState
{
	/// A thread that used EGL gives back its state there as it ends, while
	/// the library is sure to be loaded: left to the library's own per-thread
	/// clean-up, it could be freed a second time by the library's unload at
	/// exit (the dispatch pool's threads wait for this before exit goes on).
	~ThreadState()
	{
		if (apiBound)
			eglReleaseThread();
	}

	int depth = 0;
	bool apiBound = false;
	EGLDisplay previousDisplay = EGL_NO_DISPLAY;
	EGLContext previousContext = EGL_NO_CONTEXT;
	EGLSurface previousDraw = EGL_NO_SURFACE;
	EGLSurface previousRead = EGL_NO_SURFACE;
};
thread_local ThreadState threadState;

/// Contexts made beside the shared one (each used by one block at a time),
/// made as needed up to a bound and then kept: for blocks run aside, in the
/// shared context's share group, and for uploads, each in a group of its own.
constexpr size_t maximumAsideContexts = 8;
struct ContextPool
{
	explicit ContextPool(bool ownGroups) : ownGroups(ownGroups) {}
	const bool ownGroups;
	std::mutex mutex;
	std::vector<ZelGlContextInternal *> idle;
	size_t count = 0;
	bool unavailable = false;
};
/// Never destroyed, as the contexts themselves.
ContextPool &asideContexts(void)
{
	static ContextPool *contexts = new ContextPool(false);
	return *contexts;
}
ContextPool &uploadContexts(void)
{
	static ContextPool *contexts = new ContextPool(true);
	return *contexts;
}
/// The aside context of the block the calling thread is inside, if any.
thread_local ZelGlContextInternal *currentAside = nullptr;
/// ZelGlContext_takeTurn blocks the calling thread is inside.
thread_local int turnDepth = 0;

const char *eglErrorText(EGLint error)
{
	switch (error)
	{
		case EGL_SUCCESS: return "EGL_SUCCESS";
		case EGL_NOT_INITIALIZED: return "EGL_NOT_INITIALIZED";
		case EGL_BAD_ACCESS: return "EGL_BAD_ACCESS";
		case EGL_BAD_ALLOC: return "EGL_BAD_ALLOC";
		case EGL_BAD_ATTRIBUTE: return "EGL_BAD_ATTRIBUTE";
		case EGL_BAD_CONFIG: return "EGL_BAD_CONFIG";
		case EGL_BAD_CONTEXT: return "EGL_BAD_CONTEXT";
		case EGL_BAD_CURRENT_SURFACE: return "EGL_BAD_CURRENT_SURFACE";
		case EGL_BAD_DISPLAY: return "EGL_BAD_DISPLAY";
		case EGL_BAD_MATCH: return "EGL_BAD_MATCH";
		case EGL_BAD_NATIVE_PIXMAP: return "EGL_BAD_NATIVE_PIXMAP";
		case EGL_BAD_NATIVE_WINDOW: return "EGL_BAD_NATIVE_WINDOW";
		case EGL_BAD_PARAMETER: return "EGL_BAD_PARAMETER";
		case EGL_BAD_SURFACE: return "EGL_BAD_SURFACE";
		case EGL_CONTEXT_LOST: return "EGL_CONTEXT_LOST";
		default: return "unknown EGL error";
	}
}

bool hasExtension(const char *extensions, const char *name)
{
	if (!extensions)
		return false;
	size_t length = strlen(name);
	for (const char *p = extensions; (p = strstr(p, name)); p += length)
		if ((p == extensions || p[-1] == ' ') && (p[length] == ' ' || p[length] == '\0'))
			return true;
	return false;
}

EGLDisplay openX11Display(void)
{
	const char *displayName = getenv("DISPLAY");
	Display *x11;
	{
		std::lock_guard<std::mutex> guard(nativeDisplayMutex);
		x11 = nativeDisplay;
		if (!x11 && !nativeDisplayGiven)
		{
			if (!displayName || !*displayName)
				return EGL_NO_DISPLAY;
			XInitThreads();
			x11 = XOpenDisplay(nullptr);
			if (!x11)
			{
				GL_CONTEXT_LOG("Couldn't open X11 display \"%s\"; using a surfaceless display.", displayName);
				return EGL_NO_DISPLAY;
			}
			nativeDisplay = x11;  // kept open for the life of the process
		}
	}
	if (!x11)
		return EGL_NO_DISPLAY;
	EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_X11_KHR, x11, nullptr);
	if (display == EGL_NO_DISPLAY)
		return EGL_NO_DISPLAY;
	if (!eglInitialize(display, nullptr, nullptr))
	{
		GL_CONTEXT_LOG("Warning: Couldn't initialise EGL on the X11 display (%s); using a surfaceless display.", eglErrorText(eglGetError()));
		return EGL_NO_DISPLAY;
	}
	return display;
}

EGLDisplay openSurfacelessDisplay(void)
{
	if (!hasExtension(eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS), "EGL_MESA_platform_surfaceless"))
	{
		GL_CONTEXT_LOG("Error: EGL offers no surfaceless platform.");
		return EGL_NO_DISPLAY;
	}
	EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
	if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr))
	{
		GL_CONTEXT_LOG("Error: Couldn't initialise a surfaceless EGL display (%s).", eglErrorText(eglGetError()));
		return EGL_NO_DISPLAY;
	}
	return display;
}

/// The state every drawer expects and leaves.
void setInitialState(void)
{
	glEnable(GL_BLEND);
	glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
	glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
	glDepthMask(GL_TRUE);
	glDisable(GL_DEPTH_TEST);
	glEnable(GL_CULL_FACE);
	glCullFace(GL_BACK);
	glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
	glDisable(GL_SAMPLE_ALPHA_TO_ONE);
}

int32_t hashRenderer(const std::string &text)
{
	uint32_t hash = 2166136261u;
	for (unsigned char c : text)
	{
		hash ^= c;
		hash *= 16777619u;
	}
	return (int32_t)(hash & 0x7fffffff);
}

/// The software renderer's thread count is read when its screen is made, at
/// the display's initialisation: applies the rule of the header before that.
/// True when the count is this program's choice rather than the user's.
bool limitSoftwareRendererThreads(void)
{
	unsigned threads = ZelGlContext_chooseSoftwareRendererThreads(getenv("LP_NUM_THREADS"), std::thread::hardware_concurrency());
	if (!threads)
		return false;
	setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 1);
	return true;
}

bool isSoftwareRenderer(const std::string &renderer)
{
	for (const char *name : {"llvmpipe", "softpipe", "swrast"})
		if (renderer.find(name) != std::string::npos)
			return true;
	return false;
}

void makeSharedContext(void)
{
	bool threadsChosen = limitSoftwareRendererThreads();
	EGLDisplay display = openX11Display();
	bool onX11 = display != EGL_NO_DISPLAY;
	if (!onX11)
		display = openSurfacelessDisplay();
	if (display == EGL_NO_DISPLAY)
		return;

	if (!eglBindAPI(EGL_OPENGL_API))
	{
		GL_CONTEXT_LOG("Error: EGL doesn't offer desktop OpenGL (%s).", eglErrorText(eglGetError()));
		return;
	}
	threadState.apiBound = true;

	const char *extensions = eglQueryString(display, EGL_EXTENSIONS);
	if (!hasExtension(extensions, "EGL_KHR_surfaceless_context"))
	{
		GL_CONTEXT_LOG("Error: EGL can't make a context current without a surface.");
		return;
	}
	EGLConfig config = EGL_NO_CONFIG_KHR;
	if (!hasExtension(extensions, "EGL_KHR_no_config_context"))
	{
		const EGLint configAttributes[] = {
			EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
			EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
			EGL_NONE};
		EGLint count = 0;
		if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count < 1)
		{
			GL_CONTEXT_LOG("Error: EGL offers no OpenGL configuration.");
			return;
		}
	}

	const EGLint contextAttributes[] = {
		EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
		EGL_NONE};
	EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
	if (context == EGL_NO_CONTEXT)
	{
		GL_CONTEXT_LOG("Error: Couldn't create the shared OpenGL context (%s).", eglErrorText(eglGetError()));
		return;
	}

	EGLDisplay previousDisplay = eglGetCurrentDisplay();
	EGLContext previousContext = eglGetCurrentContext();
	EGLSurface previousDraw = eglGetCurrentSurface(EGL_DRAW);
	EGLSurface previousRead = eglGetCurrentSurface(EGL_READ);
	if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
	{
		GL_CONTEXT_LOG("Error: Couldn't make the shared OpenGL context current (%s).", eglErrorText(eglGetError()));
		eglDestroyContext(display, context);
		return;
	}

	ZelGlContextInternal *shared = new ZelGlContextInternal;
	shared->display = display;
	shared->context = context;
	shared->config = config;
	shared->onX11 = onX11;
	const char *renderer = (const char *)glGetString(GL_RENDERER);
	shared->renderer = renderer ? renderer : "";
	shared->rendererId = hashRenderer(shared->renderer);
	GLint samples = 0;
	glGetIntegerv(GL_MAX_SAMPLES, &samples);
	shared->maxSamples = samples;
	setInitialState();
	glFlush();
	while (glGetError() != GL_NO_ERROR) {}

	const char *version = (const char *)glGetString(GL_VERSION);
	GL_CONTEXT_LOG("Shared OpenGL context: %s, %s, on %s display.", version ? version : "?", shared->renderer.c_str(), onX11 ? "the X11" : "a surfaceless");
	if (isSoftwareRenderer(shared->renderer) && getenv("LP_NUM_THREADS"))
		GL_CONTEXT_LOG("Software renderer: LP_NUM_THREADS=%s%s.", getenv("LP_NUM_THREADS"),
					   threadsChosen ? " (chosen here: frames are copies and simple passes; set LP_NUM_THREADS to choose)" : ", as set");

	if (previousContext != EGL_NO_CONTEXT)
		eglMakeCurrent(previousDisplay, previousDraw, previousRead, previousContext);
	else
		eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
	sharedContext.store(shared);
}

}

unsigned ZelGlContext_chooseSoftwareRendererThreads(const char *userValue, unsigned cpuCount)
{
	if (userValue && *userValue)
		return 0;
	return cpuCount > ZelGlContext_softwareRendererThreads ? ZelGlContext_softwareRendererThreads : 0;
}

namespace
{
ZelGlContextInternal *shared(void)
{
	std::call_once(sharedContextOnce, makeSharedContext);
	return sharedContext.load();
}

/// EGL's API of the calling thread: contexts are made, and made current, for desktop OpenGL.
void bindOpenGlApi(void)
{
	ThreadState &state = threadState;
	if (!state.apiBound)
	{
		eglBindAPI(EGL_OPENGL_API);
		state.apiBound = true;
	}
}

/// Ends a block: on the way out of the outermost one, gives the thread back what was current before.
struct BlockScope
{
	ZelGlContextInternal *context;
	bool current = false;

	explicit BlockScope(ZelGlContextInternal *c) : context(c)
	{
		context->lock.lock();
		ThreadState &state = threadState;
		if (state.depth == 0)
		{
			bindOpenGlApi();
			state.previousDisplay = eglGetCurrentDisplay();
			state.previousContext = eglGetCurrentContext();
			state.previousDraw = eglGetCurrentSurface(EGL_DRAW);
			state.previousRead = eglGetCurrentSurface(EGL_READ);
			if (state.previousContext != context->context
				&& !eglMakeCurrent(context->display, EGL_NO_SURFACE, EGL_NO_SURFACE, context->context))
			{
				GL_CONTEXT_LOG("Error: Couldn't make the shared OpenGL context current (%s).", eglErrorText(eglGetError()));
				context->lock.unlock();
				return;
			}
		}
		++state.depth;
		current = true;
	}
	~BlockScope()
	{
		if (!current)
			return;
		ThreadState &state = threadState;
		if (--state.depth == 0 && state.previousContext != context->context)
		{
			if (state.previousContext != EGL_NO_CONTEXT)
				eglMakeCurrent(state.previousDisplay, state.previousDraw, state.previousRead, state.previousContext);
			else
				eglMakeCurrent(context->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
		}
		context->lock.unlock();
	}
};

/// An idle context of `contexts`, made when none is idle and the bound allows; NULL otherwise.
ZelGlContextInternal *takeContext(ContextPool &contexts, ZelGlContextInternal *shared)
{
	{
		std::lock_guard<std::mutex> guard(contexts.mutex);
		if (!contexts.idle.empty())
		{
			ZelGlContextInternal *aside = contexts.idle.back();
			contexts.idle.pop_back();
			return aside;
		}
		if (contexts.unavailable || contexts.count >= maximumAsideContexts)
			return nullptr;
		++contexts.count;
	}
	bindOpenGlApi();
	const EGLint contextAttributes[] = {
		EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
		EGL_NONE};
	// A new context joins the rasterizer's list of contexts and sets up its
	// state there: it takes its turn like the group's commands.
	EGLContext context;
	{
		std::lock_guard<Turn> turn(shared->lock);
		context = eglCreateContext(shared->display, shared->config, contexts.ownGroups ? EGL_NO_CONTEXT : shared->context, contextAttributes);
	}
	if (context == EGL_NO_CONTEXT)
	{
		std::lock_guard<std::mutex> guard(contexts.mutex);
		--contexts.count;
		if (!contexts.unavailable)
			GL_CONTEXT_LOG("Warning: Couldn't create a context beside the shared one (%s); its work runs %s.", eglErrorText(eglGetError()),
						   contexts.ownGroups ? "aside, one upload at a time" : "in the shared context");
		contexts.unavailable = true;
		return nullptr;
	}
	auto *aside = new ZelGlContextInternal;  // kept for the life of the process, as the shared one
	aside->display = shared->display;
	aside->context = context;
	aside->config = shared->config;
	aside->onX11 = shared->onX11;
	aside->renderer = shared->renderer;
	aside->rendererId = shared->rendererId;
	aside->maxSamples = shared->maxSamples;
	return aside;
}

void giveBackContext(ContextPool &contexts, ZelGlContextInternal *aside)
{
	std::lock_guard<std::mutex> guard(contexts.mutex);
	contexts.idle.push_back(aside);
}

/// Waits, outside the GL turn, until the current context's commands so far
/// have finished; false when the wait can't be had (no fence). The turn is
/// the calling thread's lock or, for an upload, its share.
bool waitForCommands(Turn &turn, bool shared = false)
{
	GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
	if (!fence)
		return false;
	glFlush();
	if (shared)
		turn.suspend();
	else
		turn.unlock();
	GLenum status;
	do
		status = glClientWaitSync(fence, 0, 1000000000ull);
	while (status == GL_TIMEOUT_EXPIRED);
	if (shared)
		turn.resume();
	else
		turn.lock();
	glDeleteSync(fence);
	return status != GL_WAIT_FAILED;
}

/// A block in an aside context: current on the way in, finished and given back on the way out.
///
/// The software rasterizer is not safe for GL commands of two contexts of one
/// share group at the same time: a texture upload in one context looks through
/// the work queued in the other contexts (of every share group of the display)
/// while their own threads queue and retire it, and reads memory that is being
/// freed. So an aside block takes its turn with the shared context's blocks:
/// it holds the shared context's lock while it issues commands. Only the wait for its commands to finish
/// runs outside, so that the rasterizer's threads still work on an upload while
/// the shared context draws.
struct AsideScope
{
	ZelGlContextInternal *context;
	Turn &turn;
	EGLDisplay previousDisplay = EGL_NO_DISPLAY;
	EGLContext previousContext = EGL_NO_CONTEXT;
	EGLSurface previousDraw = EGL_NO_SURFACE;
	EGLSurface previousRead = EGL_NO_SURFACE;
	bool current = false;

	AsideScope(ZelGlContextInternal *c, ZelGlContextInternal *shared) : context(c), turn(shared->lock)
	{
		turn.lock();
		bindOpenGlApi();
		previousDisplay = eglGetCurrentDisplay();
		previousContext = eglGetCurrentContext();
		previousDraw = eglGetCurrentSurface(EGL_DRAW);
		previousRead = eglGetCurrentSurface(EGL_READ);
		if (!eglMakeCurrent(context->display, EGL_NO_SURFACE, EGL_NO_SURFACE, context->context))
		{
			GL_CONTEXT_LOG("Error: Couldn't make a context beside the shared one current (%s).", eglErrorText(eglGetError()));
			return;
		}
		if (!context->prepared)
		{
			setInitialState();
			context->prepared = true;
		}
		current = true;
		currentAside = context;
	}
	~AsideScope()
	{
		if (current)
		{
			// Another context sees what this one did once its commands have finished.
			if (!waitForCommands(turn))
				glFinish();
			currentAside = nullptr;
			if (previousContext != EGL_NO_CONTEXT)
				eglMakeCurrent(previousDisplay, previousDraw, previousRead, previousContext);
			else
				eglMakeCurrent(context->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
		}
		turn.unlock();
		giveBackContext(asideContexts(), context);
	}
};

/// The upload context of the upload the calling thread is inside, if any.
thread_local ZelGlContextInternal *currentUpload = nullptr;

/// What upload contexts need of EGL and the GL, looked up once.
struct UploadSupport
{
	const char *missing = nullptr;  ///< the extension or entry point lacking, if any
	PFNEGLCREATEIMAGEKHRPROC createImage = nullptr;
	PFNEGLDESTROYIMAGEKHRPROC destroyImage = nullptr;
	PFNGLEGLIMAGETARGETTEXTURE2DOESPROC targetTexture = nullptr;
};
std::atomic<bool> uploadContextsAllowed{true};
std::atomic<bool> loggedUploadFallback{false};

/// Looked up once, in a block of the shared context (nested in the caller's, if it is in one).
const UploadSupport &uploadSupport(ZelGlContextInternal *shared)
{
	static const UploadSupport support = [shared] {
		UploadSupport found;
		std::string glExtensions;
		ZelGlContext_perform([&](ZelGlContext) {
			GLint count = 0;
			glGetIntegerv(GL_NUM_EXTENSIONS, &count);
			for (GLint i = 0; i < count; ++i)
				if (const char *name = (const char *)glGetStringi(GL_EXTENSIONS, (GLuint)i))
					glExtensions.append(name).append(" ");
		});
		found.missing = ZelGlContext_missingUploadExtension(eglQueryString(shared->display, EGL_EXTENSIONS), glExtensions.c_str());
		if (found.missing)
			return found;
		found.createImage = (PFNEGLCREATEIMAGEKHRPROC)eglGetProcAddress("eglCreateImageKHR");
		found.destroyImage = (PFNEGLDESTROYIMAGEKHRPROC)eglGetProcAddress("eglDestroyImageKHR");
		found.targetTexture = (PFNGLEGLIMAGETARGETTEXTURE2DOESPROC)eglGetProcAddress("glEGLImageTargetTexture2DOES");
		if (!found.createImage || !found.destroyImage || !found.targetTexture)
			found.missing = !found.createImage ? "eglCreateImageKHR" : !found.destroyImage ? "eglDestroyImageKHR" : "glEGLImageTargetTexture2DOES";
		return found;
	}();
	return support;
}

void logUploadFallback(const std::string &reason)
{
	if (!loggedUploadFallback.exchange(true))
		GL_CONTEXT_LOG("Warning: Textures are filled one at a time, aside: %s.", reason.c_str());
}

/// The fill of an upload in an upload context: the context current and the
/// texture's storage bound under a name of its own on the way in; the
/// name deleted and the commands finished on the way out. It holds a share
/// of the turn throughout, except while it waits for the commands.
struct UploadScope
{
	ZelGlContextInternal *context;
	Turn &turn;
	GLuint sibling = 0;
	bool current = false;
	bool bound = false;

	UploadScope(ZelGlContextInternal *c, ZelGlContextInternal *shared, const UploadSupport &support, EGLImageKHR image) : context(c), turn(shared->lock)
	{
		turn.share();
		bindOpenGlApi();
		if (!eglMakeCurrent(context->display, EGL_NO_SURFACE, EGL_NO_SURFACE, context->context))
		{
			GL_CONTEXT_LOG("Error: Couldn't make an upload context current (%s).", eglErrorText(eglGetError()));
			support.destroyImage(context->display, image);
			return;
		}
		current = true;
		currentUpload = context;
		while (glGetError() != GL_NO_ERROR) {}
		glGenTextures(1, &sibling);
		glBindTexture(GL_TEXTURE_2D, sibling);
		support.targetTexture(GL_TEXTURE_2D, (GLeglImageOES)image);
		GLenum error = glGetError();
		// The name keeps the storage; the image is no longer needed.
		support.destroyImage(context->display, image);
		if (error != GL_NO_ERROR)
		{
			logUploadFallback(std::string("an upload context couldn't bind a texture's image (") + ZelGlContext_glErrorText(error) + ")");
			return;
		}
		bound = true;
	}
	~UploadScope()
	{
		if (current)
		{
			glBindTexture(GL_TEXTURE_2D, 0);
			glDeleteTextures(1, &sibling);
			// Another context sees what this one did once its commands have finished.
			if (!waitForCommands(turn, true))
				glFinish();
			currentUpload = nullptr;
			eglMakeCurrent(context->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
		}
		turn.unshare();
		giveBackContext(uploadContexts(), context);
	}
};
}

void ZelGlContext_perform(const std::function<void(ZelGlContext context)> &block)
{
	ZelGlContextInternal *context = shared();
	if (!context)
	{
		static std::once_flag logged;
		std::call_once(logged, [] { GL_CONTEXT_LOG("Error: There is no OpenGL context; GL work is skipped."); });
		return;
	}
	if (!block)
		return;
	BlockScope scope(context);
	if (!scope.current)
		return;
	block(context);
}

void ZelGlContext_performAside(const std::function<void(ZelGlContext context)> &block)
{
	ZelGlContextInternal *context = shared();
	// Inside a block already (or without any context): the work joins it.
	if (!context || !block || threadState.depth > 0)
	{
		ZelGlContext_perform(block);
		return;
	}
	if (ZelGlContextInternal *aside = currentAside)
	{
		block(aside);
		return;
	}
	ZelGlContextInternal *aside = takeContext(asideContexts(), context);
	if (!aside)
	{
		ZelGlContext_perform(block);
		return;
	}
	bool ran = false;
	{
		AsideScope scope(aside, context);
		if (scope.current)
		{
			block(aside);
			ran = true;
		}
	}
	if (!ran)
		ZelGlContext_perform(block);
}

const char *ZelGlContext_missingUploadExtension(const char *eglExtensions, const char *glExtensions)
{
	for (const char *name : {"EGL_KHR_image_base", "EGL_KHR_gl_texture_2D_image"})
		if (!hasExtension(eglExtensions, name))
			return name;
	return hasExtension(glExtensions, "GL_OES_EGL_image") ? nullptr : "GL_OES_EGL_image";
}

void ZelGlContext_setUploadContextsAllowed(bool allowed)
{
	uploadContextsAllowed.store(allowed);
	loggedUploadFallback.store(false);
}

bool ZelGlContext_hasUploadContexts(void)
{
	ZelGlContextInternal *context = shared();
	if (!context || !uploadContextsAllowed.load() || uploadSupport(context).missing)
		return false;
	ContextPool &contexts = uploadContexts();
	std::lock_guard<std::mutex> guard(contexts.mutex);
	return !contexts.unavailable;
}

/// An EGL image of a texture of the shared context's share group.
struct ZelGlUploadTargetInternal
{
	EGLDisplay display;
	EGLImageKHR image;
};

ZelGlUploadTarget ZelGlContext_makeUploadTarget(GLuint texture)
{
	ZelGlContextInternal *shared = sharedContext.load();
	if (!shared || !texture)
		return nullptr;
	if (!shared->lock.lockedHere() || currentUpload)
	{
		GL_CONTEXT_LOG("Error: An upload target is made outside a block of the shared context.");
		return nullptr;
	}
	if (!uploadContextsAllowed.load())
	{
		logUploadFallback("upload contexts are turned off");
		return nullptr;
	}
	// Looked up before the first target: a block of the shared context runs at once here.
	const UploadSupport &support = uploadSupport(shared);
	if (support.missing)
	{
		logUploadFallback(std::string("the display or the GL lacks ") + support.missing);
		return nullptr;
	}
	// What the block made is complete for the upload context's commands.
	glFlush();
	const EGLint attributes[] = {EGL_GL_TEXTURE_LEVEL_KHR, 0, EGL_IMAGE_PRESERVED_KHR, EGL_TRUE, EGL_NONE};
	EGLImageKHR image = support.createImage(shared->display, shared->context, EGL_GL_TEXTURE_2D_KHR, (EGLClientBuffer)(uintptr_t)texture, attributes);
	if (image == EGL_NO_IMAGE_KHR)
	{
		logUploadFallback(std::string("no image of texture ") + std::to_string(texture) + " could be made (" + eglErrorText(eglGetError()) + ")");
		return nullptr;
	}
	return new ZelGlUploadTargetInternal{shared->display, image};
}

void ZelGlContext_discardUploadTarget(ZelGlUploadTarget target)
{
	if (!target)
		return;
	if (ZelGlContextInternal *shared = sharedContext.load())
		uploadSupport(shared).destroyImage(target->display, target->image);
	delete target;
}

bool ZelGlContext_fillUploadTarget(ZelGlUploadTarget target, const std::function<void()> &fill)
{
	ZelGlContextInternal *shared = sharedContext.load();
	if (!target || !shared)
	{
		ZelGlContext_discardUploadTarget(target);
		return false;
	}
	bindOpenGlApi();
	// Inside a block or a turn, or with a context of the caller's current:
	// making an upload context current would be a command of the thread's context.
	ZelGlContextInternal *upload = nullptr;
	if (fill && uploadContextsAllowed.load() && threadState.depth == 0 && !currentAside && !currentUpload && !shared->lock.heldHere()
		&& eglGetCurrentContext() == EGL_NO_CONTEXT)
		upload = takeContext(uploadContexts(), shared);
	if (!upload)
	{
		ZelGlContext_discardUploadTarget(target);
		return false;
	}
	bool filled = false;
	{
		UploadScope scope(upload, shared, uploadSupport(shared), target->image);
		if (scope.bound)
		{
			fill();
			filled = true;
		}
	}
	delete target;  // its image went with the scope
	return filled;
}

void ZelGlContext_takeTurn(const std::function<void()> &block)
{
	if (!block)
		return;
	ZelGlContextInternal *context = shared();
	if (!context)
	{
		block();
		return;
	}
	std::lock_guard<Turn> turn(context->lock);
	struct Depth
	{
		Depth() { ++turnDepth; }
		~Depth() { --turnDepth; }
	} depth;
	block();
}

void ZelGlContext_finishOutsideTurn(void)
{
	ZelGlContextInternal *context = sharedContext.load();
	// The turn can be given up only where this thread holds it once, by one takeTurn.
	if (context && turnDepth == 1 && threadState.depth == 0 && !currentAside && waitForCommands(context->lock))
		return;
	glFinish();
}

void ZelGlContext_waitForFence(GLsync fence)
{
	if (!fence)
		return;
	auto wait = [fence] {
		GLenum status;
		do
			status = glClientWaitSync(fence, 0, 1000000000ull);
		while (status == GL_TIMEOUT_EXPIRED);
	};
	ZelGlContextInternal *context = sharedContext.load();
	// As in outsideTurn: only an aside block's own hold is given up.
	if (!currentAside || threadState.depth > 0 || !context)
	{
		wait();
		return;
	}
	context->lock.unlock();
	wait();
	context->lock.lock();
}

void ZelGlContext_outsideTurn(const std::function<void()> &block)
{
	if (!block)
		return;
	ZelGlContextInternal *context = sharedContext.load();
	// Only an aside block's own hold, or an upload's share, is given up: a
	// block of the shared context nested in it keeps the turn.
	if ((!currentAside && !currentUpload) || threadState.depth > 0 || !context)
	{
		block();
		return;
	}
	if (currentUpload)
	{
		if (!context->lock.suspend())
		{
			block();
			return;
		}
		struct Resume
		{
			Turn &turn;
			~Resume() { turn.resume(); }
		} resume{context->lock};
		block();
		return;
	}
	context->lock.unlock();
	struct Retake
	{
		Turn &lock;
		~Retake() { lock.lock(); }
	} retake{context->lock};
	block();
}

ZelGlContext ZelGlContext_getShared(void)
{
	return shared();
}

bool ZelGlContext_isOpenGL32Core(ZelGlContext)
{
	return false;
}

int32_t ZelGlContext_getMaximumSupportedMultisampling(ZelGlContext)
{
	ZelGlContextInternal *context = shared();
	return context ? context->maxSamples : 0;
}

ZelGlPixelFormat ZelGlContext_makePlatformPixelFormat(bool hasDepthBuffer, bool openGL32Core, int32_t)
{
	ZelGlContextInternal *context = shared();
	if (!context)
		return nullptr;
	if (openGL32Core)
		GL_CONTEXT_LOG("Warning: Core-profile pixel formats aren't offered; using the compatibility profile.");
	const EGLint attributes[] = {
		EGL_SURFACE_TYPE, context->onX11 ? EGL_WINDOW_BIT : EGL_PBUFFER_BIT,
		EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
		EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
		EGL_DEPTH_SIZE, hasDepthBuffer ? 24 : 0,
		EGL_NONE};
	EGLConfig config = nullptr;
	EGLint count = 0;
	if (!eglChooseConfig(context->display, attributes, &config, 1, &count) || count < 1)
	{
		GL_CONTEXT_LOG("Error: The display offers no matching pixel format.");
		return nullptr;
	}
	return config;
}

const char *ZelGlContext_glErrorText(GLenum error)
{
	switch (error)
	{
		case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
		case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
		case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
		case GL_STACK_OVERFLOW: return "GL_STACK_OVERFLOW";
		case GL_STACK_UNDERFLOW: return "GL_STACK_UNDERFLOW";
		case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY";
		case 0x0506: return "GL_INVALID_FRAMEBUFFER_OPERATION";
		default: return "unknown GL error";
	}
}

void _ZGL(ZelGlContext, const char *file, unsigned int line, const char *function)
{
	// A lost context reports the same error for ever; stop after a few.
	for (int i = 0; i < 16; ++i)
	{
		GLenum error = glGetError();
		if (error == GL_NO_ERROR)
			return;
		ZelLog(ZelLog_moduleName(), file ? file : "", line, function ? function : "", "Error: OpenGL error 0x%04x (%s)", error, ZelGlContext_glErrorText(error));
	}
}

const char *ZelGlContext_getRendererText(void)
{
	ZelGlContextInternal *context = shared();
	return context ? context->renderer.c_str() : "";
}

bool ZelGlContext_isSoftwareRenderer(void)
{
	ZelGlContextInternal *context = shared();
	return context && isSoftwareRenderer(context->renderer);
}

int32_t ZelGlContext_getRendererId(void)
{
	ZelGlContextInternal *context = shared();
	return context ? context->rendererId : 0;
}

void ZelGlContext_setNativeDisplay(void *x11Display)
{
	std::lock_guard<std::mutex> guard(nativeDisplayMutex);
	if (sharedContext.load())
	{
		GL_CONTEXT_LOG("Warning: The shared OpenGL context already exists; its display can't change.");
		return;
	}
	nativeDisplay = (Display *)x11Display;
	nativeDisplayGiven = true;
}

void *ZelGlContext_getPlatformDisplay(void)
{
	ZelGlContextInternal *context = shared();
	return context ? context->display : nullptr;
}

void *ZelGlContext_getPlatformContext(void)
{
	ZelGlContextInternal *context = shared();
	return context ? context->context : nullptr;
}

bool ZelGlContext_isOnX11Display(void)
{
	ZelGlContextInternal *context = shared();
	return context && context->onX11;
}
