#pragma once
// Private to the window facility: frames of BGRA pixels put into one X11
// window through shared memory (MIT-SHM), on an X connection of their own.
//
// Two shared segments take turns: a frame is written into one while the
// server may still be reading the other, and a segment is written again
// only once the server has said it has read it (its completion event).
//
// Threads: one caller at a time (the window's drawing thread); the
// connection is this presenter's alone. Failure: make gives NULL (and says
// why in `why`) when the display, the extension or the window's visual
// doesn't allow it; a connection that breaks later makes begin give false.

#include "ZelWindowPlatform.h"

#include <cstdint>
#include <memory>
#include <string>

namespace zel::window
{
class ShmPresenter
{
public:
	/// A presenter for the X11 window `window` on the display named `displayName`, or NULL.
	static std::unique_ptr<ShmPresenter> make(const std::string &displayName, uint32_t window, std::string *why);
	~ShmPresenter();
	ShmPresenter(const ShmPresenter &) = delete;
	ShmPresenter &operator=(const ShmPresenter &) = delete;

	/// A buffer of `width` x `height` pixels for the next frame; false when the connection failed.
	bool begin(uint32_t width, uint32_t height, ZelPlatformPixelFrame *frame);
	/// Puts the buffer begun last into the window at its top-left corner.
	void present(const ZelPlatformPixelFrame &frame);

	struct Internal;

private:
	explicit ShmPresenter(std::unique_ptr<Internal> internal);
	std::unique_ptr<Internal> internal;
};
}
