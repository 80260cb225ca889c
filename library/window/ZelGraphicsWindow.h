#pragma once
/**
 * ZelGraphicsWindow: the application window in which a composition's frames
 * appear. It owns a platform window (ZelWindowPlatform.h), its content view
 * and drawing layer, applies window properties, switches borderless full
 * screen on its monitor, locks its content to an aspect ratio, installs its
 * menus while it is the main (focused) window and runs their shortcuts from
 * the key path (Ctrl acts as Command), fires its trigger functions, and turns
 * files dragged over it and dropped on it into drag events.
 *
 * The procedural face (ZelWindowOpenGl_*) is in ZelWindowOpenGl.h and the
 * value face (ZelWindowReference_*) in ZelWindowReference.h; both handle this
 * object, registered with the reference-counting heap (ZelHeap.h).
 *
 * Threads:
 * - make, close, applyProperties, setFullScreen, setAspectRatio,
 *   unlockAspectRatio and everything marked "main thread" run on the main
 *   thread (the window system's thread).
 * - The cached state (content rectangle, full screen, aspect ratio, backing
 *   scale, title) may be read from any thread without waiting for the main
 *   thread; the drawing layer's draw queue reads nothing else.
 * - Trigger slots are written whole and read whole (atomics).
 *
 * Ownership: the object owns its platform window until close (which also
 * closes the layer and gives back every X resource of the window); the
 * object itself is freed by ZelWindowOpenGl_destroy on the main thread.
 */

#include "ZelDragEvent.h"
#include "ZelGraphicsLayer.h"
#include "ZelMenuHolder.h"
#include "ZelWindowRecorder.h"
#include "ZelGraphicsView.h"
#include "ZelTriggerSet.h"
#include "ZelWindowProperty.h"

#include "ZelApp.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

/// The modifiers that take part in key equivalents.
constexpr uint64_t ZelGraphicsWindow_KeyEquivalentModifierMask = ZelMenuModifier_Shift | ZelMenuModifier_Control | ZelMenuModifier_Option | ZelMenuModifier_Command;
/// The key equivalent a key-down event names ("" when none): Command turns
/// letters into control characters (1 for a ... 26 for z), which name their letter.
std::string ZelGraphicsWindow_keyEquivalentOf(const ZelPlatformEvent &event);

class ZelGraphicsWindow;
/// The updated-window and showed-window triggers take the window (a ZelWindowReference).
typedef void (*ZelGraphicsWindow_WindowTrigger)(void *window);
typedef void (*ZelGraphicsWindow_DragTrigger)(ZelDragEvent event);

/// The smallest content size, in points, either way.
constexpr int ZelGraphicsWindowMinSize = 5;
/// Style-mask bits: titled, closable, miniaturizable, resizable. Borderless is 0.
constexpr uint64_t ZelGraphicsWindow_TitledStyleMask = 1 | 2 | 4;

/// The content size an aspect-ratio lock of `width`:`height` asks for:
/// the ratio's own numbers, or the window's width kept when the user resized
/// it; then fitted inside `fit` (the screen's visible frame) keeping the ratio.
void ZelGraphicsWindow_fitAspectRatio(uint32_t width, uint32_t height, bool userResized, ZelPlatformRect live,
	ZelPlatformRect fit, double *outWidth, double *outHeight);

class ZelGraphicsWindow : public ZelGraphicsLayerWindow, public ZelWindowRecorderSource
{
public:
	/// A new window (main thread): visible, alpha 0 (the caller fades it in),
	/// with its layer made (which calls the init callback). NULL when the
	/// window system can't make a window (logged).
	static ZelGraphicsWindow *make(ZelGraphicsLayer_InitCallback initCallback,
		ZelGraphicsLayer_UpdateBackingCallback updateBackingCallback, ZelGraphicsLayer_ResizeCallback resizeCallback,
		ZelGraphicsLayer_DrawCallback drawCallback, void *userData);
	~ZelGraphicsWindow() override;
	ZelGraphicsWindow(const ZelGraphicsWindow &) = delete;
	ZelGraphicsWindow &operator=(const ZelGraphicsWindow &) = delete;

	// ---- the drawing layer's view of the window (any thread)
	ZelPlatformWindow getPlatformWindow(void) override { return platform; }
	ZelGraphicsView *getContentView(void) override { return view.get(); }
	float getBackingScaleFactorCached(void) override { return backingScaleFactorCached.load(); }
	void setBackingScaleFactorCached(float scale) override { backingScaleFactorCached = scale; }
	bool maintainsPixelSizeWhenBackingChanges(void) override { return maintainsPixelSize.load(); }
	void scheduleResize(double width, double height) override;
	void getContentAspectRatio(double *width, double *height) override;
	bool isFullScreen(void) override;
	uint64_t getStyleMaskWhenWindowed(void) override { return styleMaskWhenWindowed.load(); }
	ZelPlatformRect getContentRectWhenWindowed(void) override;
	ZelDisplayRefresh_RequestedFrameTrigger getRequestedFrame(void) override { return requestedFrame.load(); }
	/// Hands the frame to the running recorder, if any (the draw queue).
	void saveImage(ZelIoSurfacePoolHandle surface) override;
	/// A running recorder takes surfaces.
	bool wantsSurfaces(void) override { return isRecording(); }

	// ---- the recorder's view of the window
	void getContentPixelSize(int32_t *width, int32_t *height) override;
	void withShownSurface(const std::function<void(ZelIoSurfacePoolHandle)> &block) override;

	// ---- cached state (any thread)
	/// The content rectangle (screen space, points), refreshed after every resize and move.
	ZelPlatformRect getContentRectCached(void);
	/// The frame of the screen the window is on (screen space).
	ZelPlatformRect getScreenFrameCached(void);
	bool isFocusedCached(void) { return focused.load(); }
	std::string getTitle(void);
	float getAlphaValue(void) { return alpha.load(); }
	bool getUserResizedWindow(void) { return userResizedWindow.load(); }
	bool isClosed(void) { return closed.load(); }
	uint64_t getCompositionUid(void) { return compositionUid; }
	void setCompositionUid(uint64_t uid) { compositionUid = uid; }
	/// The drawing layer (any thread; set once, in make).
	std::shared_ptr<ZelGraphicsLayer> getLayer(void) { return layer; }

	// ---- triggers (any thread; the enable functions fire on the calling thread)
	void enableUpdatedWindowTrigger(ZelGraphicsWindow_WindowTrigger updatedWindow);
	void enableShowedWindowTrigger(ZelGraphicsWindow_WindowTrigger showedWindow, ZelDisplayRefresh_RequestedFrameTrigger requestedFrame);
	void disableTriggers(void);
	/// Asks the layer for a frame (any thread; never waits for the main thread).
	void draw(void);

	// ---- main thread
	void setTitle(const char *title);
	/// Applies the properties in list order.
	void applyProperties(ZelList_ZelWindowProperty properties);
	void setAlphaValue(float value);
	/// Fades the alpha to `target` over `seconds`, then runs `completion` (main thread, posted).
	void fade(float target, double seconds, std::function<void()> completion);
	void makeKey(void);
	/// Borderless full screen on `screen` (screen space; NULL: the window's own screen), or back to the windowed frame.
	void setFullScreen(bool fullScreen, const ZelPlatformRect *screen = nullptr);
	void toggleFullScreen(void) { setFullScreen(!isFullScreen()); }
	void setAspectRatioToWidth(uint32_t width, uint32_t height);
	void unlockAspectRatio(void);
	/// The window's menus became or stopped being the installed ones (the window gained or lost focus).
	void becomeMainWindow(void);
	void resignMainWindow(void);
	/// The Window menu: the window fills its screen, or goes back to the frame it had.
	void zoom(void);
	/// The Window menu: the next open graphics window becomes the key window.
	void cycleWindows(void);
	/// The File menu's recording item: starts a recording into a temporary
	/// movie, or stops the running one and moves its movie where recordings go.
	void toggleRecording(void);
	/// Finishes the running recording (if any) and saves its movie.
	void stopRecording(void);
	bool isRecording(void);
	/// Where the running or just-finished recording is written ("" when none).
	std::string getTemporaryMoviePath(void);
	/// Files dropped at the pointer's last known location: as performDragOperation.
	bool performDrop(const std::vector<std::string> &paths);
	/// Closes the layer, then the platform window (every X resource of it).
	void close(void);

	// ---- file drags. Each phase makes a drag event (makeDragEvent) and fires
	// its set; the answer is whether an event was made, which is whether
	// anybody listens (main thread).
	bool draggingEntered(const ZelPlatformDrag &drag);
	bool draggingUpdated(const ZelPlatformDrag &drag);
	bool performDragOperation(const ZelPlatformDrag &drag);
	void draggingExited(const ZelPlatformDrag &drag);
	// Any thread.
	void addDragCallbacks(ZelGraphicsWindow_DragTrigger entered, ZelGraphicsWindow_DragTrigger movedTo,
		ZelGraphicsWindow_DragTrigger completed, ZelGraphicsWindow_DragTrigger exited);
	void removeDragCallbacks(ZelGraphicsWindow_DragTrigger entered, ZelGraphicsWindow_DragTrigger movedTo,
		ZelGraphicsWindow_DragTrigger completed, ZelGraphicsWindow_DragTrigger exited);

private:
	ZelGraphicsWindow() = default;
	void fireUpdatedWindow(void);
	void fireShowedWindow(void);
	void windowDidResize(bool countsAsUser);
	void windowDidMove(void);
	void refreshCache(void);
	ZelPlatformWindowState state(void);
	void setContentFrame(ZelPlatformRect frame);
	/// Sets the content size, keeping the content's top edge where it is.
	void resizeKeepingTop(double width, double height);
	void applyProperty(const ZelWindowProperty &property);
	void applyFullScreenProperty(const ZelWindowProperty &property);
	void finishFullScreenTransition(void);
	void updateFullScreenMenu(void);
	/// The recording item's title follows whether a recorder runs.
	void updateUI(void);
	void promptToSaveMovie(void);
	ZelPlatformEvent *keyDown(ZelPlatformEvent *event);
	/// The event of a drag phase: the pointer through the view's viewport in
	/// framework coordinates, and the files as URLs. False (no event) while
	/// nobody listens.
	bool makeDragEvent(ZelDragEvent *event, const ZelPlatformDrag &drag);
	/// Makes the phase's event and fires `set` with it; false when no event was made.
	bool fireDrag(ZelTriggerSet<ZelDragEvent> &set, const ZelPlatformDrag &drag);

	ZelPlatformWindow platform = nullptr;  ///< main thread; NULL once closed
	std::unique_ptr<ZelGraphicsView> view;
	/// Set in make before the window is handed out and kept until it is freed:
	/// any thread reads it without waiting for the main thread.
	std::shared_ptr<ZelGraphicsLayer> layer;
	uint64_t keyMonitor = 0;
	uint64_t mouseMonitor = 0;
	uint64_t compositionUid = 0;

	std::mutex cacheMutex;
	ZelPlatformRect contentRectCached;   ///< under cacheMutex
	ZelPlatformRect screenFrameCached;   ///< under cacheMutex
	ZelPlatformRect contentRectWhenWindowed;  ///< under cacheMutex
	std::string titleBackup;             ///< under cacheMutex
	double aspectWidth = 0, aspectHeight = 0;  ///< under cacheMutex
	std::atomic<bool> fullScreenCached{false};
	std::atomic<bool> focused{false};
	std::atomic<float> backingScaleFactorCached{1};
	std::atomic<bool> maintainsPixelSize{false};
	std::atomic<uint64_t> styleMaskWhenWindowed{ZelGraphicsWindow_TitledStyleMask | ZelGraphicsLayer_ResizableStyleMask};
	std::atomic<float> alpha{1};
	std::atomic<bool> closed{false};
	std::atomic<bool> userResizedWindow{false};
	bool programmaticallyResizingWindow = false;  ///< main thread
	bool resizable = true;                        ///< main thread: the live style's resizable bit
	bool leftMouseDown = false;                   ///< main thread
	double pendingResizeWidth = 0, pendingResizeHeight = 0;  ///< main thread
	std::shared_ptr<bool> alive = std::make_shared<bool>(true);  ///< blocks posted to the main queue hold it weakly
	uint64_t fadeGeneration = 0;                  ///< main thread: a newer fade stops an older one
	ZelMenuHolder menus;                          ///< main thread
	ZelPlatformRect zoomedFrom;                   ///< main thread: the frame before zooming
	std::mutex recorderMutex;
	std::shared_ptr<ZelWindowRecorder> recorder;  ///< under recorderMutex; set and cleared on the main thread
	std::string temporaryMoviePath;               ///< under recorderMutex

	std::atomic<ZelGraphicsWindow_WindowTrigger> updatedWindow{nullptr};
	std::atomic<ZelGraphicsWindow_WindowTrigger> showedWindow{nullptr};
	std::atomic<ZelDisplayRefresh_RequestedFrameTrigger> requestedFrame{nullptr};

	std::unique_ptr<ZelTriggerSet<ZelDragEvent>> dragEntered, dragMovedTo, dragCompleted, dragExited;
};
