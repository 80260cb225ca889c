#pragma once
// Private to the window facility: what an implementation of the window
// system provides, and the part of a window record that every implementation shares.

#include "ZelWindowPlatform.h"

#include <atomic>
#include <mutex>

struct ZelPlatformWindowInternal
{
	virtual ~ZelPlatformWindowInternal() = default;

	std::mutex stateMutex;
	ZelPlatformWindowState state;  ///< under stateMutex; written on the main thread
	std::atomic<int> cursor{1};
	ZelPlatformWindowHandlers handlers;  ///< main thread only

	ZelPlatformWindowState snapshot(void)
	{
		std::lock_guard<std::mutex> lock(stateMutex);
		return state;
	}
	void store(const ZelPlatformWindowState &newState)
	{
		std::lock_guard<std::mutex> lock(stateMutex);
		state = newState;
	}
};

namespace zel::window
{
/// One implementation of the window system. Everything runs on the main thread
/// unless its name says otherwise; windows are the implementation's own records.
class Backend
{
public:
	virtual ~Backend() = default;
	virtual bool start(void) = 0;
	/// Waits up to `timeoutSeconds` for window events (0: poll) and handles them.
	virtual void waitForEvents(double timeoutSeconds) = 0;
	/// Any thread: makes waitForEvents return.
	virtual void wake(void) = 0;
	virtual bool hasDisplay(void) = 0;

	virtual ZelPlatformWindow createWindow(const ZelPlatformWindowOptions &options) = 0;
	virtual void destroyWindow(ZelPlatformWindow window) = 0;
	virtual void setTitle(ZelPlatformWindow window, const char *title) = 0;
	virtual void setFrame(ZelPlatformWindow window, ZelPlatformRect frame) = 0;
	virtual void show(ZelPlatformWindow window) = 0;
	virtual void focus(ZelPlatformWindow window) = 0;
	virtual void iconify(ZelPlatformWindow window) = 0;
	virtual void setFullScreen(ZelPlatformWindow window, bool fullScreen, ZelPlatformRect windowedFrame) = 0;
	virtual void setResizable(ZelPlatformWindow window, bool resizable) = 0;
	virtual void setAspectRatio(ZelPlatformWindow window, int width, int height) = 0;
	virtual void setMinimumSize(ZelPlatformWindow window, int width, int height) = 0;
	virtual void setOpacity(ZelPlatformWindow window, float opacity) = 0;
	virtual void setLevel(ZelPlatformWindow window, int level) = 0;
	virtual void applyCursor(ZelPlatformWindow window, int cursor) = 0;

	// Any thread.
	virtual bool makeContextCurrent(ZelPlatformWindow window) = 0;
	virtual void swapBuffers(ZelPlatformWindow window) = 0;
	virtual void releaseContext(ZelPlatformWindow window) = 0;
	virtual bool beginPixelFrame(ZelPlatformWindow window, uint32_t width, uint32_t height, ZelPlatformPixelFrame *frame) = 0;
	virtual void presentPixelFrame(ZelPlatformWindow window, const ZelPlatformPixelFrame &frame) = 0;
	virtual ZelPlatformRect primaryScreenFrame(void) = 0;
	virtual double mainDisplayRefreshRate(void) = 0;

	virtual std::string clipboardText(void) = 0;
	virtual void setClipboardText(const std::string &text) = 0;
};

Backend *makeGlfwBackend(void);
Backend *makeNullBackend(void);

/// The last modifier bits and mouse position (screen space), kept by the dispatch of events.
void noteEventState(const ZelPlatformEvent &event);
bool isValidUtf8(const std::string &text);
}
