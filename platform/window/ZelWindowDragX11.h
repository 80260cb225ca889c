#pragma once
// Private to the window facility: the target side of the X drag-and-drop
// protocol (XDND, version 5) for the windows of the GLFW implementation,
// which on its own reports drops only.
//
// A DragReceiver has a connection of its own to the X display and one
// unmapped window on it, the drop proxy: every window given to addWindow
// names the proxy in its XdndProxy property, so that drag sources send their
// messages for the window to the proxy. The receiver answers them (status,
// finish), fetches the dragged list of files (text/uri-list) from the
// source's XdndSelection, and hands each phase (entered, moved, exited,
// dropped) to the window's handlers through ZelWindowPlatform_dispatchDrag.
// Drags that offer no list of files are refused without reaching a handler.
//
// Threads: one thread of the receiver's own waits for the connection's
// events, queues them and wakes the main loop (`wake`); everything else,
// handleEvents included, runs on the main thread. Handlers run there too.
//
// Failure: a connection that can't be made gives no receiver (make returns
// NULL with the reason). Protocol errors (a source that vanished, data that
// can't be read) end that drag as refused, with a log line for data that
// can't be read; the window system goes on.

#include "ZelWindowPlatform.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zel::window
{

/// The files of a text/uri-list as a drop gives them: one line per item,
/// lines ending in CR LF (a lone LF too), comments (#) and empty lines left
/// out; "file://" and the host after it removed, so that files are paths;
/// %XX escapes of every item decoded, except an escaped NUL and malformed
/// escapes, which stay as written.
std::vector<std::string> parseUriList(const std::string &text);

class DragReceiver
{
public:
	/// A receiver on a connection of its own to `displayName`; NULL, with `why` set, when none can be made.
	static std::unique_ptr<DragReceiver> make(const std::string &displayName, std::function<void()> wake, std::string *why);
	virtual ~DragReceiver() = default;
	/// Drags over the X window `x11Window` go to `window`'s handlers from now on.
	virtual void addWindow(uint32_t x11Window, ZelPlatformWindow window) = 0;
	/// Before the window goes: no drag reaches it any more (a drag over it is refused from here on).
	virtual void removeWindow(uint32_t x11Window) = 0;
	/// Handles the protocol messages that have arrived (main thread).
	virtual void handleEvents(void) = 0;
};

}
