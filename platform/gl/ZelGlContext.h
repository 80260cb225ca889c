#pragma once
/**
 * The one shared OpenGL context of the process.
 *
 * The context is a desktop OpenGL compatibility-profile context (legacy GL
 * and GLSL 1.20 work in it), made on first use and kept until the process
 * ends. It lives on the X11 display when DISPLAY names a display that opens
 * (so that window contexts can join its share group), and on a surfaceless
 * display otherwise (tests and tools without a display).
 *
 * All GL work of the program runs inside ZelGlContext_perform blocks: the
 * block runs at once on the calling thread with the shared context current,
 * blocks of different threads run one at a time, and a block may call
 * ZelGlContext_perform again (the inner block runs at once, nested). GL
 * objects made in a block outlive it. Work on objects no one else uses yet
 * (uploads) may run aside instead, in a context of the same share group
 * (ZelGlContext_performAside): in a context of its own, whose state no
 * other block sees, and whose wait for the rasterizer overlaps other work.
 * The filling of a new texture may run beside other fills, in a context of a
 * share group of its own (ZelGlUploadTarget).
 *
 * The context is handed out in this state, and every drawer leaves it so:
 * blending on with premultiplied-alpha factors (ONE, ONE_MINUS_SRC_ALPHA for
 * colour and alpha) and ADD equations; depth writes on; depth test off; back
 * faces culled; alpha-to-coverage and alpha-to-one off.
 *
 * Lock order (aside blocks and fills count as blocks): a caller may hold node
 * locks or a renderer's or shader's lock when it enters a block, never the
 * other way round; nothing done while holding the GL lock may wait for a lock
 * that someone else holds while entering a block.
 */

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>
#include <functional>

/// The handle of a GL context of the program (the shared one, or a window's).
typedef struct ZelGlContextInternal *ZelGlContext;
/// A pixel format for window contexts: an opaque platform configuration, or NULL.
typedef void *ZelGlPixelFormat;

/// Runs `block` with the shared context current on the calling thread and
/// returns when it has run. Any thread. When the context cannot be made (no
/// OpenGL at all), logs once and does not run the block.
void ZelGlContext_perform(const std::function<void(ZelGlContext context)> &block);

/// Runs `block` with a context of the shared context's share group that no
/// other block uses meanwhile, and returns when the block's GL commands have
/// finished, so that what it
/// made or changed is complete for every other context of the group (which
/// sees a changed texture's contents once it binds it). Any thread; for work
/// on objects of its own, such as filling a new texture. The block takes its
/// turn with ZelGlContext_perform blocks (it holds the same lock while it
/// runs: the software rasterizer doesn't allow commands of two contexts of a
/// share group at once); only the wait for its commands to finish runs
/// outside, beside the shared context's work. Such contexts are made
/// as needed, up to a few, and start in the drawing state; the block leaves
/// its context so. Called inside a ZelGlContext_perform block, when no such
/// context is free or none can be made, the block runs as ZelGlContext_perform
/// runs it; called inside an aside block, it runs at once in the same context.
void ZelGlContext_performAside(const std::function<void(ZelGlContext context)> &block);

/// A texture of the shared context's share group as an upload context sees
/// it, to be filled beside other threads' fills (opaque).
///
/// An upload context is a context of a share group of its own, made as needed
/// up to a few and kept, that sees the texture's storage through an EGL image
/// under a name of its own, and so needs neither the group's texture lock nor
/// any other object of the group. Fills hold the GL turn together: blocks of
/// the group (and ZelGlContext_takeTurn) wait until no fill issues commands,
/// and a fill waits while one of them runs.
typedef struct ZelGlUploadTargetInternal *ZelGlUploadTarget;
/// Inside a block of the shared context (or an aside block): a target for
/// `texture`, a GL_TEXTURE_2D of the group with level 0 allocated, that no one
/// else uses until it has been filled. NULL where there are no upload
/// contexts (ZelGlContext_hasUploadContexts; logged once) or no image of the
/// texture can be made (logged once): the caller then fills it itself.
ZelGlUploadTarget ZelGlContext_makeUploadTarget(GLuint texture);
/// Outside any block, turn or context of the caller's: runs `fill` in an
/// upload context with the target's texture bound to GL_TEXTURE_2D. The fill
/// may only upload into it (glTexSubImage2D, with pixel-store state that it
/// leaves as it found it) and read glGetError, and puts work that issues no GL
/// commands (making the next rows) in ZelGlContext_outsideTurn: only there
/// may it wait for another thread, since blocks (and the making of another
/// upload context) wait for every fill that holds the turn. Returns when the
/// fill's commands have finished, so that the texture's new contents are
/// complete for every context of the group. False, without running `fill`,
/// when no upload context is free or can be made, when they are turned off,
/// or when called where it must not be: the caller then fills the texture
/// otherwise. Takes the target over either way. Any thread.
bool ZelGlContext_fillUploadTarget(ZelGlUploadTarget target, const std::function<void()> &fill);
/// Lets go of a target that will not be filled (NULL allowed). Any thread.
void ZelGlContext_discardUploadTarget(ZelGlUploadTarget target);
/// Whether textures can be filled in upload contexts: the display offers EGL
/// images of GL textures and the GL binds textures to them (see
/// ZelGlContext_missingUploadExtension), upload contexts can be made, and
/// they are not turned off. Makes the shared context on first use.
bool ZelGlContext_hasUploadContexts(void);
/// Of what upload contexts need, the first extension that `eglExtensions`
/// (EGL_KHR_image_base, EGL_KHR_gl_texture_2D_image) or `glExtensions`
/// (GL_OES_EGL_image) lack, as space-separated lists (NULL for none); NULL when none is missing.
const char *ZelGlContext_missingUploadExtension(const char *eglExtensions, const char *glExtensions);
/// For tests and diagnostics: turns upload contexts off (no targets are made,
/// as where the extensions are missing, logged once at the next try, and
/// targets made before are refused) or on again. Any thread; fills already
/// running finish as they began.
void ZelGlContext_setUploadContextsAllowed(bool allowed);

/// Rasterizer threads of Mesa's software renderer (llvmpipe), which starts
/// one per CPU unless LP_NUM_THREADS says otherwise. The program's frames are
/// mostly copies and single-texture passes that the renderer draws on its
/// fast path in a few milliseconds: split among several threads, each frame
/// costs more in waking them (and they contend) than it saves; one thread
/// still draws beside the thread that asked. So, before the first context is
/// made: when LP_NUM_THREADS is unset (or empty) and the machine has more
/// CPUs than this, it is set to this; a value the user set is kept. Only the
/// software renderer reads the variable; a software context logs the count
/// once, saying who chose it.
constexpr unsigned ZelGlContext_softwareRendererThreads = 1;
/// The rule above: the LP_NUM_THREADS value to set for the user's `userValue`
/// (NULL when unset) on a machine of `cpuCount` CPUs, or 0 to leave it alone.
unsigned ZelGlContext_chooseSoftwareRendererThreads(const char *userValue, unsigned cpuCount);

/// Runs `block` holding the lock under which ZelGlContext_perform and aside
/// blocks take turns, and nothing else: for GL commands of a context of the
/// share group that the caller made current itself (a window's), which the
/// software rasterizer doesn't allow beside commands of the group's other
/// contexts; making such a context current and releasing it, and making and
/// destroying it, count as its commands. Any thread; the same lock order as a
/// block. Without a shared context the block runs without a lock.
void ZelGlContext_takeTurn(const std::function<void()> &block);

/// Inside a ZelGlContext_takeTurn block: returns when the GL commands of the
/// current context so far have finished, having given up the turn while it
/// waits, so that the rasterizer works on them while other contexts take
/// their turn. Called anywhere else (inside a block, in a nested turn), it
/// waits holding what the thread holds (glFinish).
void ZelGlContext_finishOutsideTurn(void);

/// Returns once `fence` (made in any context of the share group, and
/// flushed there) has signalled: inside an aside block, having given up the
/// turn while it waits; anywhere else, waiting holding what the thread holds.
/// Nothing for a NULL fence.
void ZelGlContext_waitForFence(GLsync fence);

/// Inside an aside block or an upload's fill: runs `block`, work that issues
/// no GL commands (such as filling the next rows of an upload), without
/// holding the turn (or the fill's share of it), so that other blocks run
/// meanwhile. Elsewhere it just runs `block`.
void ZelGlContext_outsideTurn(const std::function<void()> &block);

/// The shared context's handle, making the context on first use; NULL when it cannot be made.
ZelGlContext ZelGlContext_getShared(void);

/// False: the shared context is a compatibility-profile context.
bool ZelGlContext_isOpenGL32Core(ZelGlContext context);
/// GL_MAX_SAMPLES of the shared context (0 when there is no context).
int32_t ZelGlContext_getMaximumSupportedMultisampling(ZelGlContext context);
/// A pixel format compatible with the shared context (8-bit RGBA; a 24-bit
/// depth buffer when `hasDepthBuffer`): for window surfaces on an X11
/// display, for off-screen surfaces on a surfaceless one. `openGL32Core`
/// asks for a core-profile format, which this platform doesn't give (logged;
/// the compatibility format is returned). `displayMask` is not used. NULL
/// when there is no context or the display offers no such format.
ZelGlPixelFormat ZelGlContext_makePlatformPixelFormat(bool hasDepthBuffer, bool openGL32Core, int32_t displayMask);

/// Logs every pending GL error of the current context with the call site; call inside a block.
void _ZGL(ZelGlContext context, const char *file, unsigned int line, const char *function);
/// The name of a glGetError code ("GL_INVALID_ENUM", ...). Never freed.
const char *ZelGlContext_glErrorText(GLenum error);
#define ZGL(context) _ZGL((context), __FILE_NAME__, __LINE__, __func__)

/// The GL_RENDERER text of the shared context ("" without a context). Never freed.
const char *ZelGlContext_getRendererText(void);
/// Whether the shared context draws on the processor (Mesa's llvmpipe, softpipe or swrast); false without a context.
bool ZelGlContext_isSoftwareRenderer(void);
/// A number that identifies the renderer of the shared context (a hash of GL_RENDERER; 0 without a context).
int32_t ZelGlContext_getRendererId(void);

// For window contexts (the window layer joins the share group). The values
// are the platform's display, context and (NULL, for a config-less context)
// config handles; they are void * so that this header carries no platform types.

/// Before the shared context is first used: the X11 display connection to
/// make it on (the window system's own connection). Ignored once the context
/// exists (logged). Without this call, the shared context opens its own
/// connection to DISPLAY.
void ZelGlContext_setNativeDisplay(void *x11Display);
/// The EGL display of the shared context (NULL when there is no context).
void *ZelGlContext_getPlatformDisplay(void);
/// The EGL context of the shared context, to share with (NULL when there is no context).
void *ZelGlContext_getPlatformContext(void);
/// True when the shared context lives on an X11 display, false when surfaceless or absent.
bool ZelGlContext_isOnX11Display(void);
