#pragma once
/**
 * ZelGraphicsLayer: puts a graphics window's frames on the screen.
 *
 * For each frame it asks its owner for a finished frame (a pooled surface,
 * ZelIoSurfacePool.h, rendered in the shared context), and copies it into the
 * window with one upright rectangle, texel for pixel, in the window's own GL
 * context (ZelWindowPlatform.h), after waiting on the surface's fence. When
 * the shared context renders on the processor (ZelGlContext_isSoftwareRenderer),
 * the frame's pixels are read back and put straight into the window as a
 * frame of pixels instead (ZelWindowPlatform_beginPixelFrame), without the
 * window's context; a window that can't take them is drawn through its context.
 * An owner that can draw a frame without the GL at all (a draw-pixels
 * callback) is asked first to draw it straight into that frame of pixels.
 * Around that it keeps the renderer told of the drawing size and backing
 * scale, letterboxes the picture in full screen when the window has an aspect
 * ratio or wasn't resizable, throttles redraw requests (one outstanding, with
 * a 0.4-second fallback), hands each frame to the window's recorder, owns the
 * window's display refresh, and logs a frame rate when debug logging is on.
 *
 * Threads:
 * - make and close run on the main thread.
 * - Each frame runs on the layer's own serial draw queue, one at a time: its
 *   callbacks, the recorder hand-off, the copy and the swap, in the window's
 *   own GL context made current there for the frame. Nobody waits for it: a
 *   redraw request (draw, setNeedsDisplay; any thread) posts the frame to the
 *   draw queue, so the main queue stays free while the window draws and two
 *   windows ask for their frames at the same time.
 * - The window context's GL work (making it current, the copy, the swap,
 *   releasing it) takes the GL turn of the share group
 *   (ZelGlContext_takeTurn), after the draw callback has returned: nothing
 *   that waits for another thread or queue runs while the turn is held, and
 *   the wait for the rasterizer to finish the copy gives the turn up.
 * - Nothing on the draw queue waits for the main thread: the layer reads only
 *   cached state of its window (ZelGraphicsLayerWindow), and window changes it
 *   asks for (scheduleResize) must be posted by the window, not waited for.
 *   What waits for the draw queue (display, waitForFrames, withShownSurface,
 *   close) must therefore not be called from it.
 * - The callbacks run on the draw queue only (the init callback excepted,
 *   which runs inside make), and leave the calling thread's current GL
 *   context as they found it. A backing change seen on the main thread is
 *   handed to the draw queue, so it never overlaps a frame.
 *
 * Ownership: shared (std::shared_ptr); a frame or backing change posted to the
 * draw queue keeps the layer alive until it has run (the last reference may
 * thus go on the draw queue). The layer holds its window without owning it:
 * the window must outlive it or close it first. close waits for the frame in
 * flight, makes the frames still queued draw nothing, and gives back the
 * surface held, the GL objects of the window's context and the display
 * refresh; after it the window may destroy its platform window. The draw queue
 * goes with the layer.
 */

#include "ZelDisplayRefresh.h"
#include "ZelGraphicsView.h"
#include "ZelIoSurfacePool.h"
#include "ZelWindowPlatform.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

typedef struct ZelDispatchQueueInternal *ZelDispatchQueue;

extern "C" {
typedef void (*ZelGraphicsLayer_InitCallback)(void *userData, float backingScaleFactor);
typedef void (*ZelGraphicsLayer_UpdateBackingCallback)(void *userData, float backingScaleFactor);
typedef void (*ZelGraphicsLayer_ResizeCallback)(void *userData, uint32_t width, uint32_t height);
/// A new frame (the handle passes to the layer), or NULL when there is none.
typedef ZelIoSurfacePoolHandle (*ZelGraphicsLayer_DrawCallback)(void *userData);
/// Draws the next frame without the GL into `pixels`: `width` x `height` 8-bit
/// BGRA pixels (the viewport), rows top first, `bytesPerRow` apart. False when
/// it can't (nothing it wrote counts): the frame is then asked of the draw callback.
typedef bool (*ZelGraphicsLayer_DrawPixelsCallback)(void *userData, uint8_t *pixels, size_t bytesPerRow, uint32_t width, uint32_t height);
}

/// The style-mask bit of a resizable window.
constexpr uint64_t ZelGraphicsLayer_ResizableStyleMask = 8;

/// What the layer reads of its window and asks of it. Every read answers from
/// state the window caches, from any thread, without waiting for the main thread.
class ZelGraphicsLayerWindow
{
public:
	virtual ~ZelGraphicsLayerWindow() = default;
	virtual ZelPlatformWindow getPlatformWindow(void) = 0;
	virtual ZelGraphicsView *getContentView(void) = 0;
	virtual float getBackingScaleFactorCached(void) = 0;
	virtual void setBackingScaleFactorCached(float scale) = 0;
	virtual bool maintainsPixelSizeWhenBackingChanges(void) = 0;
	/// Resize the content to this size in points, later (posted): called on the draw queue.
	virtual void scheduleResize(double width, double height) = 0;
	/// The content aspect ratio (width, height); 0, 0 when none.
	virtual void getContentAspectRatio(double *width, double *height) = 0;
	virtual bool isFullScreen(void) = 0;
	virtual uint64_t getStyleMaskWhenWindowed(void) = 0;
	/// The content rectangle to restore when full screen ends, in points.
	virtual ZelPlatformRect getContentRectWhenWindowed(void) = 0;
	/// Hands a new frame to a running recorder; nothing when none runs.
	virtual void saveImage(ZelIoSurfacePoolHandle) {}
	/// Whether frames must come as surfaces (a recorder runs): they are then not drawn as pixels.
	virtual bool wantsSurfaces(void) { return false; }
	virtual ZelDisplayRefresh_RequestedFrameTrigger getRequestedFrame(void) = 0;
};

/// What frame preparation knows of the window (all sizes in points unless said).
struct ZelGraphicsLayerFrameInput
{
	double width = 0;                   ///< the layer's size in points
	double height = 0;
	double backingScaleFactor = 1;
	bool fullScreen = false;
	double aspectWidth = 0;             ///< the content aspect ratio; 0, 0 for none
	double aspectHeight = 0;
	uint64_t styleMaskWhenWindowed = ZelGraphicsLayer_ResizableStyleMask;
	ZelPlatformRect contentRectWhenWindowed;
};

/// The viewport (pixels) in which a frame is drawn: the whole layer; in full
/// screen with an aspect ratio, the largest centred rectangle of that ratio;
/// in full screen for a window that wasn't resizable, its windowed pixel size, centred.
ZelPlatformRect ZelGraphicsLayer_computeViewport(const ZelGraphicsLayerFrameInput &input);

/// The GLSL stages that copy a surface into a window (vertex attribute
/// "position", sampler "t"): the texels as they are into a framebuffer
/// without alpha; with alpha forced to 1 into one with alpha. For tests.
void ZelGraphicsLayer_getCopyShaderSources(bool windowHasAlpha, const char **vertexSource, const char **fragmentSource);

class ZelGraphicsLayer : public std::enable_shared_from_this<ZelGraphicsLayer>
{
public:
	/// A new layer for `window` (main thread); calls the init callback with `backingScaleFactor`.
	static std::shared_ptr<ZelGraphicsLayer> make(ZelGraphicsLayerWindow *window,
		ZelGraphicsLayer_InitCallback initCallback, ZelGraphicsLayer_UpdateBackingCallback updateBackingCallback,
		float backingScaleFactor, ZelGraphicsLayer_ResizeCallback resizeCallback,
		ZelGraphicsLayer_DrawCallback drawCallback, void *userData);
	~ZelGraphicsLayer();
	ZelGraphicsLayer(const ZelGraphicsLayer &) = delete;
	ZelGraphicsLayer &operator=(const ZelGraphicsLayer &) = delete;

	/// Starts the display refresh with the window's requested-frame trigger.
	void enableTriggers(void);
	/// Stops the display refresh; returns once it has stopped.
	void disableTriggers(void);

	/// A redraw request (any thread): taken when more than 0.4 seconds passed
	/// since the last taken one or a frame began since; then a frame is posted
	/// to the draw queue. Returns whether it was taken.
	bool draw(void);
	/// Posts a frame to the draw queue unless one is already waiting there or
	/// the layer is closed (any thread): bounds changes, exposure, new content.
	void setNeedsDisplay(void);
	/// Runs `block` on the draw queue with the surface shown now (NULL when
	/// none), which stays held until `block` returns. Not from the draw queue.
	void withShownSurface(const std::function<void(ZelIoSurfacePoolHandle)> &block);
	/// Draws one frame on the draw queue and returns once it is shown (any
	/// thread but the draw queue; nothing when closed).
	void display(void);
	/// Returns once every frame posted before the call has run (any thread but the draw queue).
	void waitForFrames(void);
	/// Reacts to a change of the window's backing scale factor: at once on the
	/// draw queue; from any other thread it is posted there.
	void viewDidChangeBackingProperties(void);
	/// Draws nothing more: waits for the frame in flight, then gives back the
	/// held surface, the GL objects and the display refresh (main thread).
	void close(void);

	bool isClosed(void) const { return closed.load(); }
	/// The callback asked first for frames drawn without the GL (see above);
	/// set before the first frame. NULL: every frame comes from the draw callback.
	void setDrawPixelsCallback(ZelGraphicsLayer_DrawPixelsCallback callback) { drawPixelsCallback.store(callback); }
	/// Whether frames go into the window as pixels (see above); tests set it to try either way.
	bool getPresentsPixels(void) const { return presentsPixels.load(); }
	void setPresentsPixels(bool pixels) { presentsPixels.store(pixels); }
	/// Displays that drew a frame (for tests and benchmarks).
	uint64_t getFramesDrawn(void) const { return framesDrawn.load(); }
	ZelDisplayRefresh getDisplayRefresh(void) const { return displayRefresh; }

private:
	ZelGraphicsLayer() = default;
	void displayOnDrawQueue(void);
	/// The frame setNeedsDisplay posts (a plain function: nothing is allocated to post it).
	static void displayPostedFrame(void *layer, void *, void *);
	void frameBlock(void);
	void prepareFrame(void);
	/// The viewport for this frame, the renderer told of a change first.
	void updateViewport(void);
	/// A frame drawn by the draw-pixels callback and shown; false when there was none.
	bool drawPixelsFrame(void);
	/// Copies `surface` into the window's current context; false (logged) when its texture isn't usable there.
	bool copySurface(ZelIoSurfacePoolHandle surface, unsigned int texture, uint16_t width, uint16_t height,
		const ZelPlatformRect &viewport, const ZelPlatformRect &layerRect);
	/// Puts `surface` into the window as a frame of pixels, placed as copySurface places it; false when it can't.
	bool presentPixels(ZelPlatformWindow platformWindow, ZelIoSurfacePoolHandle surface, uint16_t width, uint16_t height,
		const ZelPlatformRect &viewport, const ZelPlatformRect &layerRect);
	void makeGlObjects(void);
	void deleteGlObjects(void);
	void giveBackSurface(void);

	ZelGraphicsLayerWindow *window = nullptr;
	ZelIoSurfacePoolHandle ioSurface = nullptr;  ///< draw queue only
	ZelGraphicsLayer_InitCallback initCallback = nullptr;
	ZelGraphicsLayer_UpdateBackingCallback updateBackingCallback = nullptr;
	ZelGraphicsLayer_ResizeCallback resizeCallback = nullptr;
	ZelGraphicsLayer_DrawCallback drawCallback = nullptr;
	void *userData = nullptr;
	ZelDispatchQueue drawQueue = nullptr;
	std::atomic<double> renderScheduled{0};
	std::atomic<bool> displayPosted{false};
	/// The layer's reference that the posted frame holds: set by the poster
	/// that turned displayPosted on, taken by the frame before it turns it off.
	std::shared_ptr<ZelGraphicsLayer> postedFrameHolds;
	ZelDisplayRefresh displayRefresh = nullptr;
	bool glObjectsMade = false;  ///< draw queue only
	unsigned int vertexArray = 0, vertexBuffer = 0, vertexShader = 0, fragmentShader = 0, program = 0, sampler = 0;
	bool firstFrame = true;  ///< draw queue only
	std::atomic<bool> closed{false};
	std::atomic<bool> presentsPixels{false};
	std::atomic<ZelGraphicsLayer_DrawPixelsCallback> drawPixelsCallback{nullptr};
	uint64_t framesRenderedSinceProfileLogged = 0;  ///< draw queue only
	double lastProfileLoggedTime = 0;  ///< draw queue only
	std::atomic<uint64_t> framesDrawn{0};
};
