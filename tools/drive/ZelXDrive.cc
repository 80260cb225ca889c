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

double now()
{
	return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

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
	if (XGetWindowProperty(x, window, netName, 0, 1024, False, utf8, &type, &format, &items, &after, &data) == Success && data)
	{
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
	if (titleOf(x, window) == title)
	{
		XWindowAttributes attributes;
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
	return 0;
}

bool isViewable(Display *x, Window window)
{
	XWindowAttributes attributes;
	return XGetWindowAttributes(x, window, &attributes) && attributes.map_state == IsViewable;
}

void raise(Display *x, Window window)
{
	XRaiseWindow(x, window);
	XSync(x, False);
	std::this_thread::sleep_for(std::chrono::milliseconds(30));
}

}  // namespace

unsigned long ZelXDrive_findWindow(_XDisplay *x, const std::string &title)
{
	XSync(x, False);
	auto previous = XSetErrorHandler(ignoreErrors);
	Window mapped = None, any = None;
	search(x, DefaultRootWindow(x), title, &mapped, &any);
	XSync(x, False);
	XSetErrorHandler(previous);
	return mapped != None ? mapped : any;
}

unsigned long ZelXDrive_waitForWindow(_XDisplay *x, const std::string &title, double seconds, const ZelXDriveIdle &idle)
{
	double end = now() + seconds;
	while (true)
	{
		Window window = ZelXDrive_findWindow(x, title);
		if (window != None && isViewable(x, window))
			return window;
		if (now() > end)
			return None;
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
	if (!XTranslateCoordinates(x, window, DefaultRootWindow(x), 0, 0, &left, &top, &child))
		return false;
	*geometry = {left, top, attributes.width, attributes.height};
	return true;
}

std::string ZelXDrive_fileUri(const std::string &path)
{
	std::string absolute = path;
	if (absolute.empty() || absolute[0] != '/')
	{
		char buffer[PATH_MAX];
		if (getcwd(buffer, sizeof buffer))
			absolute = std::string(buffer) + "/" + path;
	}
	static const char hex[] = "0123456789ABCDEF";
	std::string uri = "file://";
	for (unsigned char c : absolute)
	{
		if (isalnum(c) || strchr("-._~/", c))
			uri += char(c);
		else
		{
			uri += '%';
			uri += hex[c >> 4];
			uri += hex[c & 15];
		}
	}
	return uri;
}

bool ZelXDrive_drop(_XDisplay *x, unsigned long target, int rootX, int rootY, const std::string &uriList, const ZelXDriveIdle &idle, double seconds)
{
	Atom aware = XInternAtom(x, "XdndAware", False), enter = XInternAtom(x, "XdndEnter", False),
		 position = XInternAtom(x, "XdndPosition", False), status = XInternAtom(x, "XdndStatus", False),
		 drop = XInternAtom(x, "XdndDrop", False), finished = XInternAtom(x, "XdndFinished", False),
		 leave = XInternAtom(x, "XdndLeave", False), selection = XInternAtom(x, "XdndSelection", False),
		 copy = XInternAtom(x, "XdndActionCopy", False), uriListType = XInternAtom(x, "text/uri-list", False);
	Atom type;
	int format;
	unsigned long items, after;
	unsigned char *data = nullptr;
	if (XGetWindowProperty(x, target, aware, 0, 1, False, AnyPropertyType, &type, &format, &items, &after, &data) != Success || !data)
		return false;
	XFree(data);

	Window source = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1, 1, 0, 0, 0);
	XSetSelectionOwner(x, selection, source, CurrentTime);
	auto send = [&](Atom message, long l1, long l2, long l3, long l4) {
		XEvent event = {};
		event.xclient.type = ClientMessage;
		event.xclient.display = x;
		event.xclient.window = target;
		event.xclient.message_type = message;
		event.xclient.format = 32;
		event.xclient.data.l[0] = long(source);
		event.xclient.data.l[1] = l1;
		event.xclient.data.l[2] = l2;
		event.xclient.data.l[3] = l3;
		event.xclient.data.l[4] = l4;
		XSendEvent(x, target, False, NoEventMask, &event);
		XFlush(x);
	};
	bool accepted = false, done = false;
	// Answers the target's messages and its request for the data until `until` holds or the time is up.
	auto serve = [&](const std::function<bool()> &until) {
		double end = now() + seconds;
		while (true)
		{
			while (XPending(x))
			{
				XEvent event;
				XNextEvent(x, &event);
				if (event.type == ClientMessage && event.xclient.message_type == status)
					accepted = event.xclient.data.l[1] & 1;
				else if (event.type == ClientMessage && event.xclient.message_type == finished)
					done = true;
				else if (event.type == SelectionRequest)
				{
					XSelectionRequestEvent &request = event.xselectionrequest;
					XEvent reply = {};
					reply.xselection.type = SelectionNotify;
					reply.xselection.requestor = request.requestor;
					reply.xselection.selection = request.selection;
					reply.xselection.target = request.target;
					reply.xselection.time = request.time;
					reply.xselection.property = None;
					if (request.target == uriListType)
					{
						XChangeProperty(x, request.requestor, request.property, uriListType, 8, PropModeReplace,
										reinterpret_cast<const unsigned char *>(uriList.data()), int(uriList.size()));
						reply.xselection.property = request.property;
					}
					XSendEvent(x, request.requestor, False, NoEventMask, &reply);
					XFlush(x);
				}
			}
			if (until())
				return true;
			if (now() > end)
				return false;
			idleOnce(idle);
		}
	};
	send(enter, 5L << 24, long(uriListType), None, None);
	send(position, 0, (long(rootX) << 16) | rootY, CurrentTime, long(copy));
	bool ok = serve([&] { return accepted; });
	if (ok)
	{
		send(drop, 0, CurrentTime, 0, 0);
		ok = serve([&] { return done; });
	}
	else
		send(leave, 0, 0, 0, 0);
	XDestroyWindow(x, source);
	XFlush(x);
	return ok;
}

bool ZelXDrive_click(_XDisplay *x, unsigned long window, int clickX, int clickY)
{
	ZelXDriveGeometry geometry;
	if (!ZelXDrive_geometry(x, window, &geometry))
		return false;
	raise(x, window);
	auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(40)); };
	// A move first, so that the widget under the pointer knows it is hovered.
	XTestFakeMotionEvent(x, -1, geometry.left + clickX, geometry.top + clickY, CurrentTime);
	XSync(x, False);
	pause();
	XTestFakeButtonEvent(x, 1, True, CurrentTime);
	XSync(x, False);
	pause();
	XTestFakeButtonEvent(x, 1, False, CurrentTime);
	XSync(x, False);
	return true;
}

bool ZelXDrive_key(_XDisplay *x, unsigned long window, const std::string &keysymName, std::string *error)
{
	KeySym symbol = XStringToKeysym(keysymName.c_str());
	KeyCode code = symbol == NoSymbol ? 0 : XKeysymToKeycode(x, symbol);
	if (code == 0)
	{
		if (error)
			*error = symbol == NoSymbol ? "no keysym is named \"" + keysymName + "\"" : "no key of the keyboard gives \"" + keysymName + "\"";
		return false;
	}
	// The second level of the key (Shift) when its first one is another symbol ("E" on the "e" key).
	bool shift = XkbKeycodeToKeysym(x, code, 0, 0) != symbol && XkbKeycodeToKeysym(x, code, 0, 1) == symbol;
	KeyCode shiftCode = XKeysymToKeycode(x, XK_Shift_L);
	raise(x, window);
	XSetInputFocus(x, window, RevertToParent, CurrentTime);
	XSync(x, False);
	std::this_thread::sleep_for(std::chrono::milliseconds(40));
	if (shift)
		XTestFakeKeyEvent(x, shiftCode, True, CurrentTime);
	XTestFakeKeyEvent(x, code, True, CurrentTime);
	XSync(x, False);
	std::this_thread::sleep_for(std::chrono::milliseconds(40));
	XTestFakeKeyEvent(x, code, False, CurrentTime);
	if (shift)
		XTestFakeKeyEvent(x, shiftCode, False, CurrentTime);
	XSync(x, False);
	return true;
}

bool ZelXDrive_pixels(_XDisplay *x, unsigned long window, ZelXDriveImage *image)
{
	XWindowAttributes attributes;
	if (!XGetWindowAttributes(x, window, &attributes) || attributes.map_state != IsViewable)
		return false;
	raise(x, window);
	XImage *got = XGetImage(x, window, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes, ZPixmap);
	if (!got)
		return false;
	image->width = attributes.width;
	image->height = attributes.height;
	image->pixels.assign(size_t(image->width) * image->height, 0);
	for (int row = 0; row < image->height; ++row)
		for (int column = 0; column < image->width; ++column)
			image->pixels[size_t(row) * image->width + column] = uint32_t(XGetPixel(got, column, row)) & 0xFFFFFF;
	XDestroyImage(got);
	return true;
}

bool ZelXDrive_writePng(const ZelXDriveImage &image, const std::string &path)
{
	if (image.width <= 0 || image.height <= 0)
		return false;
	std::vector<unsigned char> rgb(size_t(image.width) * image.height * 3);
	for (size_t i = 0; i < image.pixels.size(); ++i)
	{
		rgb[i * 3] = (image.pixels[i] >> 16) & 0xFF;
		rgb[i * 3 + 1] = (image.pixels[i] >> 8) & 0xFF;
		rgb[i * 3 + 2] = image.pixels[i] & 0xFF;
	}
	return stbi_write_png(path.c_str(), image.width, image.height, 3, rgb.data(), image.width * 3) != 0;
}
