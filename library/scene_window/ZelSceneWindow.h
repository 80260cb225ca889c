#pragma once
/**
 * zel::scene::SceneWindow: a graphics window (ZelWindowOpenGl.h) that shows a
 * tree of scene objects through a scene renderer of its own
 * (ZelSceneRenderer.h). It is the window's drawing: it opens the window with
 * its own callbacks, so each frame goes straight down from the window's
 * drawing layer (ZelGraphicsLayer.h) into the renderer and back to the
 * screen, and nothing above it is called while a frame is drawn.
 *
 * A root is handed over, never waited for: setRoot puts the newest root into
 * a slot (a swap under a lock held for a few stores) and asks the window for
 * a redraw; the next frame takes whatever the slot holds, so a root set while
 * a frame is drawn is shown by the frame after it, and a root replaced before
 * any frame took it is never drawn. A root that draws the same as the one
 * last asked for (ZelSceneObject_drawsSameAs) is still handed over but asks
 * for no redraw: the window shows it already.
 *
 * Playback statistics (ZelPlaybackStatistics.h): each frame drawn reports the
 * newest movie frame its root holds; the root is searched for it when it is
 * handed over, and only while the statistics are recorded.
 *
 * Ownership: open() gives an object its caller owns until close(); it holds
 * one reference to its window, its renderer, the root in the slot, the root
 * the renderer holds and the root last drawn. Roots are retained when handed
 * over and released with no lock held (a last release may free images).
 *
 * Threads:
 * - open and close wait for the main thread: call them from another thread.
 * - setRoot, copyDrawnRoot and getWindow from any thread; setRoot never waits
 *   for a frame or for the main thread. Calls of setRoot may overlap (the
 *   last one's root wins); a redraw is asked for at most once per call.
 * - The renderer is used only by the window's callbacks: on the layer's draw
 *   queue, one frame at a time, and once on the main thread as the window is
 *   made. The layer tells it of sizes and backing changes between frames.
 * - Lock order: the caller's locks, then the slot's lock (taken alone), then
 *   the renderer's and the GL's, which the frame takes with the slot's let go.
 *
 * Failure: when the window system makes no window, getWindow gives NULL,
 * roots are kept but never drawn, and close runs its completion at once. A
 * frame the renderer cannot draw is not reported (the window skips it).
 */

#include "ZelSceneObject.h"
#include "ZelSceneRenderer.h"
#include "ZelWindowOpenGl.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

namespace zel::scene
{
class SceneWindow
{
public:
	/// A new window with an empty renderer, fading in (not from the main thread).
	static SceneWindow *open(void);

	/// The window (not retained for the caller); NULL when none was made.
	ZelWindowOpenGl getWindow(void) const { return window; }
	/// Hands `root` (retained) to the next frame, drawn with `multisampling`
	/// samples per pixel; true when a redraw was asked for.
	bool setRoot(ZelSceneObject root, int32_t multisampling);
	/// The root of the last frame drawn, RETAINED for the caller; NULL before the first.
	ZelSceneObject copyDrawnRoot(void);
	/// Frames the renderer drew without the GL (ZelSceneRenderer_drawAsPixels). For tests.
	uint64_t getPixelFramesDrawn(void) const { return pixelFramesDrawn.load(); }

	/// Closes the window (ZelWindowOpenGl_close) and, once drawing has stopped
	/// and the window has closed, frees this object and runs `completion` (on
	/// the main thread; at once on the calling thread when there is no window).
	void close(std::function<void()> completion);

	SceneWindow(const SceneWindow &) = delete;
	SceneWindow &operator=(const SceneWindow &) = delete;

private:
	SceneWindow() = default;
	~SceneWindow();

	static void init(void *scene, float backingScaleFactor);
	static void updateBacking(void *scene, float backingScaleFactor);
	static void resize(void *scene, uint32_t width, uint32_t height);
	static ZelIoSurfacePoolHandle draw(void *scene);
	static bool drawPixels(void *scene, uint8_t *pixels, size_t bytesPerRow, uint32_t width, uint32_t height);

	/// Draw queue: gives the renderer the root in the slot, if one came since.
	void takeHandedRoot(void);
	/// Draw queue: a frame of the renderer's root was drawn.
	void frameDrawn(void);
	ZelSceneRenderer makeRenderer(float backingScaleFactor);

	ZelWindowOpenGl window = nullptr;  ///< retained; NULL when the window system made none
	std::atomic<int32_t> multisampling{0};

	std::mutex slotMutex;                ///< guards the three fields below; nothing else is taken, and nothing released, while held
	ZelSceneObject handedRoot = nullptr;  ///< retained: the root set last, until a frame takes it
	uint64_t handedMovieFrame = 0;       ///< the newest movie frame it holds (0: none, or no statistics)
	bool handed = false;                 ///< a root was set since a frame last took one
	ZelSceneObject drawnRoot = nullptr;  ///< retained: the root of the last frame drawn

	std::mutex askedMutex;               ///< guards the two fields below (setRoot's redraw decision)
	ZelSceneObject askedRoot = nullptr;  ///< retained: the root a redraw was last asked for
	int32_t askedMultisampling = 0;

	// Draw queue only (and the init callback, before the first frame).
	ZelSceneRenderer renderer = nullptr;  ///< retained
	ZelSceneObject rendererRoot = nullptr;  ///< retained: the root the renderer was last given
	uint64_t rendererMovieFrame = 0;
	std::atomic<uint64_t> pixelFramesDrawn{0};
};
}
