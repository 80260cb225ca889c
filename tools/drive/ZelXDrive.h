#pragma once
/**
 * Acting as a user on the windows of a running program, from another X
 * client: top-level windows found by title, file drags and drops made as a
 * file manager makes them (the XDND protocol), pointer clicks and key presses through
 * XTest, and a window's pixels.
 *
 * Used by `qoba-drive` (the command-line driver), by the end-to-end test, and
 * by the display tests, whose drop target lives in their own process: every
 * wait calls an `idle` function, which such a test uses to run its main loop.
 *
 * The display is the caller's own connection (an opened Xlib `Display *`,
 * passed as its opaque struct); windows are X window ids (0 for none).
 */

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct _XDisplay;

/// What the driver does while it waits for the X server or the target: by
/// default it sleeps a millisecond.
using ZelXDriveIdle = std::function<void()>;

/// The window with this title (WM_NAME or _NET_WM_NAME, searched from the root
/// down), mapped ones first; 0 when there is none.
unsigned long ZelXDrive_findWindow(_XDisplay *display, const std::string &title);

/// Waits up to `seconds` for a mapped window with this title; 0 when none came.
unsigned long ZelXDrive_waitForWindow(_XDisplay *display, const std::string &title, double seconds, const ZelXDriveIdle &idle = {});

/// The window's top-left corner in root coordinates and its size.
struct ZelXDriveGeometry
{
	int left = 0;
	int top = 0;
	int width = 0;
	int height = 0;
};
bool ZelXDrive_geometry(_XDisplay *display, unsigned long window, ZelXDriveGeometry *geometry);

/// A `file://` URI for a path (made absolute from the working directory),
/// with every byte outside the unreserved set and "/" percent-encoded.
std::string ZelXDrive_fileUri(const std::string &path);

/// Drags `uriList` (text/uri-list, lines ending in CR LF) from a window of
/// `display` onto `target` at root point (rootX, rootY) and drops it, as a
/// file manager does (XDND version 5, through the target's drop proxy when it
/// has one). True when the target accepted the drag, took the data and said
/// it had finished, within `seconds` for each stage.
bool ZelXDrive_drop(_XDisplay *display, unsigned long target, int rootX, int rootY, const std::string &uriList,
					const ZelXDriveIdle &idle = {}, double seconds = 3);

/// A point of the root window.
struct ZelXDrivePoint
{
	int x = 0;
	int y = 0;
};

/// Drags `data` (of MIME type `type`: by default a text/uri-list) from a
/// window of `display` over `target` through the root points of `path` in
/// turn, then away again without dropping (XdndEnter, one XdndPosition per
/// point, each answered before the next, XdndLeave). True when the target
/// answered every position within `seconds`; `answers` (may be NULL) gets
/// whether it accepted the drag at each.
bool ZelXDrive_drag(_XDisplay *display, unsigned long target, const std::vector<ZelXDrivePoint> &path, const std::string &data,
					std::vector<bool> *answers = nullptr, const ZelXDriveIdle &idle = {}, double seconds = 3,
					const std::string &type = "text/uri-list");

/// Raises the window and clicks the left button at (x, y) pixels from its
/// top-left corner (pointer motion, press, release).
bool ZelXDrive_click(_XDisplay *display, unsigned long window, int x, int y);

/// Moves the pointer to (x, y) pixels from the window's top-left corner.
bool ZelXDrive_move(_XDisplay *display, unsigned long window, int x, int y);

/// Gives the window the input focus and presses and releases the key of a
/// keysym name ("space", "e", "Right", "E" holds Shift); false, with
/// `error` set, for a name the keyboard has no key for.
bool ZelXDrive_key(_XDisplay *display, unsigned long window, const std::string &keysymName, std::string *error = nullptr);

/// The window's pixels (0xRRGGBB, rows from the top), after raising it.
struct ZelXDriveImage
{
	int width = 0;
	int height = 0;
	std::vector<uint32_t> pixels;
	uint32_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }
};
bool ZelXDrive_pixels(_XDisplay *display, unsigned long window, ZelXDriveImage *image);

/// What the screen shows in a rectangle of the root window, whichever windows it comes from.
bool ZelXDrive_screenPixels(_XDisplay *display, const ZelXDriveGeometry &rectangle, ZelXDriveImage *image);

/// Writes an image as an 8-bit RGB PNG file.
bool ZelXDrive_writePng(const ZelXDriveImage &image, const std::string &path);
