/*
 * Operates the windows of a running X11 program from outside: it finds them by title, feeds in
 * pointer and key input through XTest, drags data over them with XDND and reads their pixels. A
 * caller gets a window from the search or the wait and hands it to the other functions, where
 * pointer positions for clicks and moves are relative to the window and those for drags to the
 * root window. Both drag functions run on DragSource, which owns the selection while it exists.
 * Waiting is done by polling against a deadline, with an optional function of the caller's run in
 * between.
 */
#include "ZelXDrive.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <thread>

// The PNG writer the tests write their images with.
#include "StbImageWrite.h"

namespace
{

// The steady clock keeps deadlines right when the system time is changed. Its values mean
// something only when compared with each other.
double now()
{
	return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// One pass of a waiting loop. The caller's function replaces the sleep, so it can keep its own
// work going; without one, the pause keeps the loop from using a full processor core.
void idleOnce(const ZelXDriveIdle &idle)
{
	if (idle)
		idle();
	else
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

/// The window's title: _NET_WM_NAME (UTF-8) when it has one, else WM_NAME.
std::string titleOf(Display *x, Window window)
{
	Atom netName = XInternAtom(x, "_NET_WM_NAME", False), utf8 = XInternAtom(x, "UTF8_STRING", False);
	Atom type;
	int format;
	unsigned long items, after;
	unsigned char *data = nullptr;
	std::string title;
	// The length is counted in units of 32 bits, so at most 4096 bytes of the title are read. The
	// search compares whole titles, so a longer one doesn't match.
	if (XGetWindowProperty(x, window, netName, 0, 1024, False, utf8, &type, &format, &items, &after, &data) == Success && data)
	{
		// When the property has another type the server still reports success, but returns no
		// content, hence the check before the bytes are used.
		if (type == utf8 && format == 8)
			title.assign(reinterpret_cast<const char *>(data), items);
		XFree(data);
		if (!title.empty())
			return title;
	}
	char *name = nullptr;
	if (XFetchName(x, window, &name) && name)
	{
		title = name;
		XFree(name);
	}
	return title;
}

/// Depth-first search for windows titled `title`: the first mapped one, else the first one.
void search(Display *x, Window window, const std::string &title, Window *mapped, Window *any)
{
	// Both results are filled in one walk. The search ends as soon as a mapped match is found,
	// while an unmapped match is kept as second choice and the walk goes on.
	if (titleOf(x, window) == title)
	{
		XWindowAttributes attributes;
		// IsViewable also requires all ancestors to be mapped, so a mapped window in a hidden
		// parent doesn't qualify.
		bool viewable = XGetWindowAttributes(x, window, &attributes) && attributes.map_state == IsViewable;
		if (viewable && *mapped == None)
			*mapped = window;
		if (*any == None)
			*any = window;
	}
	Window root, parent, *children = nullptr;
	unsigned count = 0;
	if (!XQueryTree(x, window, &root, &parent, &children, &count))
		return;
	// Top-most first: the last children are on top.
	for (unsigned i = count; i-- > 0 && *mapped == None;)
		search(x, children[i], title, mapped, any);
	if (children)
		XFree(children);
}

/// Errors of requests about windows that went away meanwhile are not fatal here.
int ignoreErrors(Display *, XErrorEvent *)
{
	// Xlib ignores the value. What matters is returning at all, as its default handler ends the
	// program.
	return 0;
}

bool isViewable(Display *x, Window window)
{
	XWindowAttributes attributes;
	return XGetWindowAttributes(x, window, &attributes) && attributes.map_state == IsViewable;
}

// Restacking and redrawing are done by other programs and aren't reported back here. XSync only
// ensures that the server has the request, and the pause gives them time to act.
void raise(Display *x, Window window)
{
	XRaiseWindow(x, window);
	XSync(x, False);
	std::this_thread::sleep_for(std::chrono::milliseconds(30));
}

}  // namespace

unsigned long ZelXDrive_findWindow(_XDisplay *x, const std::string &title)
{
	// Delivers errors of earlier requests to the handler they belong to, before it is replaced.
	// The handler is one for the whole process, so this function shouldn't run beside other Xlib
	// work.
	XSync(x, False);
	auto previous = XSetErrorHandler(ignoreErrors);
	Window mapped = None, any = None;
	search(x, DefaultRootWindow(x), title, &mapped, &any);
	// Brings in errors of the search itself while they are still being ignored.
	XSync(x, False);
	XSetErrorHandler(previous);
	// The result may be a window that isn't mapped; callers that need a visible one must check. It
	// is None, which is 0, when no title matches.
	return mapped != None ? mapped : any;
}

unsigned long ZelXDrive_waitForWindow(_XDisplay *x, const std::string &title, double seconds, const ZelXDriveIdle &idle)
{
	double end = now() + seconds;
	while (true)
	{
		// The search comes before the time check, so even a wait of 0 seconds looks once.
		Window window = ZelXDrive_findWindow(x, title);
		if (window != None && isViewable(x, window))
			return window;
		if (now() > end)
			return None;
		// A search asks the server about many windows, so it is repeated only after twenty idle
		// passes, about 20 ms when no idle function is given.
		for (int i = 0; i < 20; ++i)
			idleOnce(idle);
	}
}

bool ZelXDrive_geometry(_XDisplay *x, unsigned long window, ZelXDriveGeometry *geometry)
{
	XWindowAttributes attributes;
	if (!XGetWindowAttributes(x, window, &attributes))
		return false;
	Window child;
	int left = 0, top = 0;
	// The position in the attributes is relative to the parent, which may be a window manager's
	// frame. Translating the window's own corner gives the place on the root window, where pointer
	// input needs it.
	if (!XTranslateCoordinates(x, window, DefaultRootWindow(x), 0, 0, &left, &top, &child))
		return false;
	*geometry = {left, top, attributes.width, attributes.height};
	return true;
}

std::string ZelXDrive_fileUri(const std::string &path)
{
	// A relative path is put behind the working directory, since the receiving program may run in
	// another one. Parts such as ".." are kept as they are.
	std::string absolute = path;
	if (absolute.empty() || absolute[0] != '/')
	{
		char buffer[PATH_MAX];
		if (getcwd(buffer, sizeof buffer))
			absolute = std::string(buffer) + "/" + path;
	}
	static const char hex[] = "0123456789ABCDEF";
	std::string uri = "file://";
	// The bytes must be unsigned: isalnum isn't defined for negative values, and the shift below
	// has to give an index from 0 to 15.
	for (unsigned char c : absolute)
	{
		if (isalnum(c) || strchr("-._~/", c))
			uri += char(c);
		else
		{
			// Each other byte becomes two hexadecimal digits: a space, 0x20, gives %20. UTF-8
			// letters are escaped byte by byte, so an é becomes %C3%A9.
			uri += '%';
			uri += hex[c >> 4];
			uri += hex[c & 15];
		}
	}
	return uri;
}

namespace
{

/// The source side of one XDND drag from a window of our own: it owns the
/// selection, answers the target's request for the data, and sends the
/// messages where the target wants them (its drop proxy when it names a
/// valid one, else the window itself).
class DragSource
{
public:
	DragSource(Display *x, Window target, const std::string &data, const ZelXDriveIdle &idle, double seconds,
			   const std::string &type = "text/uri-list")
		: x(x), target(target), data(data), idle(idle), seconds(seconds)
	{
		aware = atom("XdndAware");
		proxyAtom = atom("XdndProxy");
		enter = atom("XdndEnter");
		position = atom("XdndPosition");
		status = atom("XdndStatus");
		drop = atom("XdndDrop");
		finished = atom("XdndFinished");
		leave = atom("XdndLeave");
		selection = atom("XdndSelection");
		copy = atom("XdndActionCopy");
		dataType = atom(type.c_str());
		// Installed before the first request about the target, which may disappear at any time
		// during the drag.
		previousHandler = XSetErrorHandler(ignoreErrors);
		receiver = receiverOf(target);
		// This window is never mapped. It owns the selection and is the address the target sends
		// its answers to.
		source = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1, 1, 0, 0, 0);
		XSetSelectionOwner(x, selection, source, CurrentTime);
	}
	~DragSource()
	{
		// Destroying the window also gives up the selection. The sync fetches remaining errors
		// before the earlier handler returns, so that handler doesn't see them.
		XDestroyWindow(x, source);
		XSync(x, False);
		XSetErrorHandler(previousHandler);
	}

	/// Whether the target says it takes drags at all (XdndAware on it, or on its proxy).
	bool targetIsAware() { return hasProperty(target, aware) || (receiver != target && hasProperty(receiver, aware)); }

	// The top byte announces version 5 of XDND. The lowest bit is clear, which says that the types
	// offered, here a single one, are all in this message.
	void sendEnter() { send(enter, 5L << 24, long(dataType), None, None); }
	/// One position, and the target's answer: whether it accepts the drag there.
	bool sendPosition(int rootX, int rootY, bool *accepted)
	{
		// Cleared before sending, so that an answer to an earlier position isn't taken for this
		// one.
		answered = false;
		// Both coordinates share one value, x in the upper 16 bits: (100, 50) gives 6553650. The
		// mask keeps a negative y from overwriting x.
		send(position, 0, (long(rootX) << 16) | (rootY & 0xFFFF), CurrentTime, long(copy));
		// Returning false means there was no answer in time. A refusal is an answer, and comes
		// back through the pointer with a result of true.
		if (!serve([&] { return answered; }))
			return false;
		*accepted = lastAccepted;
		return true;
	}
	/// Drops; true when the target said it finished.
	bool sendDrop()
	{
		// The target usually asks for the data between this message and its final one, so waiting
		// here also serves that request.
		send(drop, 0, CurrentTime, 0, 0);
		return serve([&] { return done; });
	}
	void sendLeave() { send(leave, 0, 0, 0, 0); }

private:
	Atom atom(const char *name) { return XInternAtom(x, name, False); }

	bool hasProperty(Window window, Atom property)
	{
		Atom type;
		int format;
		unsigned long items, after;
		unsigned char *data = nullptr;
		// Only presence matters, so one unit of any type is enough to read.
		bool has = XGetWindowProperty(x, window, property, 0, 1, False, AnyPropertyType, &type, &format, &items, &after, &data) == Success &&
				   data && items > 0;
		if (data)
			XFree(data);
		return has;
	}

	Window windowProperty(Window window, Atom property)
	{
		Atom type;
		int format;
		unsigned long items, after;
		unsigned char *data = nullptr;
		Window value = None;
		// Xlib hands out 32-bit properties as an array of long, even where long has 64 bits, which
		// is why the value is read through unsigned long.
		if (XGetWindowProperty(x, window, property, 0, 1, False, XA_WINDOW, &type, &format, &items, &after, &data) == Success && data &&
			type == XA_WINDOW && format == 32 && items == 1)
			value = Window(reinterpret_cast<unsigned long *>(data)[0]);
		if (data)
			XFree(data);
		return value;
	}

	/// The target's drop proxy when it names itself too (else the property is left over from a crash).
	Window receiverOf(Window window)
	{
		Window proxy = windowProperty(window, proxyAtom);
		return proxy != None && windowProperty(proxy, proxyAtom) == proxy ? proxy : window;
	}

	/// A message for `target` (its window field), sent to whoever receives the target's drags.
	void send(Atom message, long l1, long l2, long l3, long l4)
	{
		XEvent event = {};
		event.xclient.type = ClientMessage;
		event.xclient.display = x;
		// The target is named even if the message goes to a proxy, which learns from this field
		// which window is meant.
		event.xclient.window = target;
		event.xclient.message_type = message;
		event.xclient.format = 32;
		event.xclient.data.l[0] = long(source);
		event.xclient.data.l[1] = l1;
		event.xclient.data.l[2] = l2;
		event.xclient.data.l[3] = l3;
		event.xclient.data.l[4] = l4;
		// With an empty event mask the server delivers to the client that created the receiving
		// window.
		XSendEvent(x, receiver, False, NoEventMask, &event);
		XFlush(x);
	}

	/// Answers the target's messages and its requests for the data until `until` holds or the time is up.
	bool serve(const std::function<bool()> &until)
	{
		double end = now() + seconds;
		while (true)
		{
			// Takes every waiting event off the connection and drops those it doesn't know, so a
			// caller that handles events on the same display would miss them.
			while (XPending(x))
			{
				XEvent event;
				XNextEvent(x, &event);
				if (event.type == ClientMessage && event.xclient.message_type == status)
				{
					// The lowest bit says whether a drop would be accepted at this place.
					lastAccepted = event.xclient.data.l[1] & 1;
					answered = true;
				}
				else if (event.type == ClientMessage && event.xclient.message_type == finished)
					done = true;
				else if (event.type == SelectionRequest)
					answerRequest(event.xselectionrequest);
			}
			// Checked before the deadline, so an answer that has already arrived counts even when
			// the time is just up.
			if (until())
				return true;
			if (now() > end)
				return false;
			idleOnce(idle);
		}
	}

	void answerRequest(const XSelectionRequestEvent &request)
	{
		XEvent reply = {};
		reply.xselection.type = SelectionNotify;
		reply.xselection.requestor = request.requestor;
		reply.xselection.selection = request.selection;
		reply.xselection.target = request.target;
		reply.xselection.time = request.time;
		// None means a refusal. It stays so for types other than the one offered, because the
		// requestor must get a reply either way or it would wait.
		reply.xselection.property = None;
		if (request.target == dataType)
		{
			// The data has to be in place before the notification goes out, since the requestor
			// reads the property when it is notified.
			XChangeProperty(x, request.requestor, request.property, dataType, 8, PropModeReplace,
							reinterpret_cast<const unsigned char *>(data.data()), int(data.size()));
			reply.xselection.property = request.property;
		}
		XSendEvent(x, request.requestor, False, NoEventMask, &reply);
		XFlush(x);
	}

	Display *x;
	Window target;
	std::string data;
	ZelXDriveIdle idle;
	double seconds;
	Atom aware, proxyAtom, enter, position, status, drop, finished, leave, selection, copy, dataType;
	// The receiver is where messages are sent, either the target or its proxy.
	Window receiver = None, source = None;
	// Set while events are served and read by the conditions that end the waiting.
	bool answered = false, lastAccepted = false, done = false;
	XErrorHandler previousHandler = nullptr;
};

}  // namespace

bool ZelXDrive_drop(_XDisplay *x, unsigned long target, int rootX, int rootY, const std::string &uriList, const ZelXDriveIdle &idle, double seconds)
{
	DragSource drag(x, target, uriList, idle, seconds);
	// Without the property there would be no answer, so this returns at once instead of waiting
	// for the time to run out.
	if (!drag.targetIsAware())
		return false;
	drag.sendEnter();
	bool accepted = false;
	// The time limit applies to each wait separately: with 3 seconds, the answer to the position
	// and the end of the drop may together take up to 6.
	if (drag.sendPosition(rootX, rootY, &accepted) && accepted)
		return drag.sendDrop();
	// Sent after a refusal or silence, so the target can end whatever it shows for a drag over it.
	drag.sendLeave();
	return false;
}

bool ZelXDrive_drag(_XDisplay *x, unsigned long target, const std::vector<ZelXDrivePoint> &path, const std::string &data,
					std::vector<bool> *answers, const ZelXDriveIdle &idle, double seconds, const std::string &type)
{
	DragSource drag(x, target, data, idle, seconds, type);
	if (!drag.targetIsAware())
		return false;
	drag.sendEnter();
	bool allAnswered = true;
	for (const ZelXDrivePoint &point : path)
	{
		bool accepted = false;
		if (!drag.sendPosition(point.x, point.y, &accepted))
		{
			// One missing answer ends the drag, so a dead target costs a single time limit and not
			// one for each point.
			allAnswered = false;
			break;
		}
		// Answers are appended in the order of the path, without clearing the vector. The result
		// is true even when points were refused, so callers must look at the answers.
		if (answers)
			answers->push_back(accepted);
	}
	drag.sendLeave();
	return allAnswered;
}

bool ZelXDrive_move(_XDisplay *x, unsigned long window, int moveX, int moveY)
{
	ZelXDriveGeometry geometry;
	if (!ZelXDrive_geometry(x, window, &geometry))
		return false;
	// The position is absolute, and screen -1 means the one the pointer is on. The window isn't
	// raised here, so another window covering that place gets the movement.
	XTestFakeMotionEvent(x, -1, geometry.left + moveX, geometry.top + moveY, CurrentTime);
	XSync(x, False);
	return true;
}

bool ZelXDrive_click(_XDisplay *x, unsigned long window, int clickX, int clickY)
{
	ZelXDriveGeometry geometry;
	if (!ZelXDrive_geometry(x, window, &geometry))
		return false;
	// Simulated input goes to whichever window is on top at that place, so the target must be
	// raised first.
	raise(x, window);
	// A move first, so that the widget under the pointer knows it is hovered.
	XTestFakeMotionEvent(x, -1, geometry.left + clickX, geometry.top + clickY, CurrentTime);
	XSync(x, False);
	// The pauses here and before the release let the program handle each step on its own, instead
	// of finding them all in its queue at once.
	std::this_thread::sleep_for(std::chrono::milliseconds(60));
	XTestFakeButtonEvent(x, 1, True, CurrentTime);
	XSync(x, False);
	std::this_thread::sleep_for(std::chrono::milliseconds(80));
	XTestFakeButtonEvent(x, 1, False, CurrentTime);
	XSync(x, False);
	return true;
}

bool ZelXDrive_key(_XDisplay *x, unsigned long window, const std::string &keysymName, std::string *error)
{
	KeySym symbol = XStringToKeysym(keysymName.c_str());
	KeyCode code = symbol == NoSymbol ? 0 : XKeysymToKeycode(x, symbol);
	// 0 isn't a valid key code, so it can stand for both failures, an unknown name and a symbol
	// the keyboard lacks. The message tells them apart.
	if (code == 0)
	{
		if (error)
			*error = symbol == NoSymbol ? "no keysym is named \"" + keysymName + "\"" : "no key of the keyboard gives \"" + keysymName + "\"";
		return false;
	}
	// The second level of the key (Shift) when its first one is another symbol ("E" on the "e" key).
	bool shift = XkbKeycodeToKeysym(x, code, 0, 0) != symbol && XkbKeycodeToKeysym(x, code, 0, 1) == symbol;
	KeyCode shiftCode = XKeysymToKeycode(x, XK_Shift_L);
	// Focused only when it is not already: a new focus would end a text field's editing.
	Window focused = None;
	int revert = 0;
	XGetInputFocus(x, &focused, &revert);
	if (focused != window)
	{
		raise(x, window);
		// Key input goes to the focused window, wherever the pointer is.
		XSetInputFocus(x, window, RevertToParent, CurrentTime);
		XSync(x, False);
		std::this_thread::sleep_for(std::chrono::milliseconds(40));
	}
	if (shift)
		XTestFakeKeyEvent(x, shiftCode, True, CurrentTime);
	XTestFakeKeyEvent(x, code, True, CurrentTime);
	XSync(x, False);
	std::this_thread::sleep_for(std::chrono::milliseconds(40));
	// Released before Shift, so that the program sees the same symbol for release and press.
	XTestFakeKeyEvent(x, code, False, CurrentTime);
	if (shift)
		XTestFakeKeyEvent(x, shiftCode, False, CurrentTime);
	XSync(x, False);
	return true;
}

namespace
{

bool read(Display *x, Window drawable, int left, int top, int width, int height, ZelXDriveImage *image)
{
	// The rectangle must lie within the drawable, or the server answers with an error instead of
	// an image.
	XImage *got = XGetImage(x, drawable, left, top, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
	if (!got)
		return false;
	image->width = width;
	image->height = height;
	// Stored row by row from the top, so a pixel is at row * width + column. The cast makes the
	// product large enough for big images.
	image->pixels.assign(size_t(width) * height, 0);
	for (int row = 0; row < height; ++row)
		for (int column = 0; column < width; ++column)
			image->pixels[size_t(row) * width + column] = uint32_t(XGetPixel(got, column, row)) & 0xFFFFFF;
	XDestroyImage(got);
	return true;
}

}  // namespace

bool ZelXDrive_pixels(_XDisplay *x, unsigned long window, ZelXDriveImage *image)
{
	XWindowAttributes attributes;
	if (!XGetWindowAttributes(x, window, &attributes) || attributes.map_state != IsViewable)
		return false;
	// Parts of a window covered by others have no defined content when read, so it is brought to
	// the top first.
	raise(x, window);
	return read(x, window, 0, 0, attributes.width, attributes.height, image);
}

bool ZelXDrive_screenPixels(_XDisplay *x, const ZelXDriveGeometry &rectangle, ZelXDriveImage *image)
{
	if (rectangle.width <= 0 || rectangle.height <= 0)
		return false;
	// Lets the server finish the requests already sent on this connection, so their effect is in
	// the picture.
	XSync(x, False);
	return read(x, DefaultRootWindow(x), rectangle.left, rectangle.top, rectangle.width, rectangle.height, image);
}

bool ZelXDrive_writePng(const ZelXDriveImage &image, const std::string &path)
{
	if (image.width <= 0 || image.height <= 0)
		return false;
	std::vector<unsigned char> rgb(size_t(image.width) * image.height * 3);
	// Runs over the pixels present, which therefore must not be more than width times height, the
	// size the buffer was made for.
	for (size_t i = 0; i < image.pixels.size(); ++i)
	{
		// Splits 0xRRGGBB into bytes, red first: 0xFF8000 becomes 255, 128, 0.
		rgb[i * 3] = (image.pixels[i] >> 16) & 0xFF;
		rgb[i * 3 + 1] = (image.pixels[i] >> 8) & 0xFF;
		rgb[i * 3 + 2] = image.pixels[i] & 0xFF;
	}
	// The last argument is the length of a row in bytes, here without padding. The writer returns
	// 0 on failure.
	return stbi_write_png(path.c_str(), image.width, image.height, 3, rgb.data(), image.width * 3) != 0;
}
