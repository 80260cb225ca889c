// The X11 source: XRandR on connections of its own. Queries share one
// connection under a lock; change notices come through a second connection
// that only the watching thread reads.

#include "ZelScreenPlatform.h"

#include "ZelModuleLog.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

namespace zel::screen
{

namespace
{

/// The longest EDID we read: the base block and seven extensions.
constexpr long edidLongs = 256;

// The mask drops the reflection bits, which share the value with the rotation: a picture turned by
// 90 and mirrored in x is 2 + 16 = 18, and 18 & 0xF = 2 gives 90. RR_Rotate_0 falls through to 0.
double rotationDegrees(Rotation rotation)
{
	switch (rotation & 0xF)
	{
	case RR_Rotate_90:
		return 90;
	case RR_Rotate_180:
		return 180;
	case RR_Rotate_270:
		return 270;
	}
	return 0;
}

// The length is asked for in units of 32 bits, so 256 of them are at most 1024 bytes; a longer
// property is cut there. The result is empty when the property is absent, can't be read or isn't
// made of bytes.
std::vector<uint8_t> readEdid(::Display *display, RROutput output, Atom edidAtom)
{
	std::vector<uint8_t> bytes;
	if (edidAtom == None)
		return bytes;
	Atom actualType = None;
	int actualFormat = 0;
	unsigned long itemCount = 0, bytesAfter = 0;
	unsigned char *data = nullptr;
	if (XRRGetOutputProperty(display, output, edidAtom, 0, edidLongs, False, False, AnyPropertyType, &actualType,
							 &actualFormat, &itemCount, &bytesAfter, &data) == Success &&
		data && actualFormat == 8)
		bytes.assign(data, data + itemCount);
	// Xlib allocates the data, also when its format is refused above.
	if (data)
		XFree(data);
	return bytes;
}

/// The displays of an X screen that has no usable RandR outputs: the whole screen, id 0.
void addWholeScreen(::Display *display, std::vector<Display> &displays)
{
	Display whole;
	int screen = DefaultScreen(display);
	whole.width = whole.pixelWidth = DisplayWidth(display, screen);
	whole.height = whole.pixelHeight = DisplayHeight(display, screen);
	whole.millimetreWidth = DisplayWidthMM(display, screen);
	whole.millimetreHeight = DisplayHeightMM(display, screen);
	whole.isPrimary = true;
	displays.push_back(whole);
}

// Needs crtcs[i] to be the CRTC of displays[i]. Each ordered pair is visited, so both partners get
// marked. Two outputs on different CRTCs that both show 1920x1080 at 0,0 are mirrors; one of
// 1280x720 at the same corner is not.
void markMirrors(std::vector<Display> &displays, const std::vector<RRCrtc> &crtcs)
{
	for (size_t i = 0; i < displays.size(); ++i)
		for (size_t j = 0; j < displays.size(); ++j)
		{
			if (i == j)
				continue;
			const Display &a = displays[i], &b = displays[j];
			bool sameCrtc = crtcs[i] == crtcs[j];
			bool sameRectangle = a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
			if (sameCrtc || sameRectangle)
				displays[i].isMirrored = true;
		}
}

// Two connections keep queries and notices apart: getDisplays uses `display` under `mutex`, while
// the watcher thread opens no lock of its own and reads only the connection that watch gave it. A
// handler may thus call getDisplays even while unwatch waits for it holding watchMutex.
class X11Source : public Source
{
public:
	explicit X11Source(::Display *display, const char *displayName) : display(display), name(displayName ? displayName : "")
	{
		int errorBase = 0;
		hasRandr = XRRQueryExtension(display, &eventBase, &errorBase);
		int major = 0, minor = 0;
		// Version 1.3 brought the primary output and the current-resources query that getDisplays
		// relies on. An older server is treated as having no RandR at all.
		if (hasRandr && (!XRRQueryVersion(display, &major, &minor) || major < 1 || (major == 1 && minor < 3)))
			hasRandr = false;
		// True means the atom is looked up but not created; if nobody has defined it the result is
		// None, and readEdid then gives no bytes.
		edidAtom = XInternAtom(display, RR_PROPERTY_RANDR_EDID, True);
	}

	~X11Source() override
	{
		// The watcher uses this object, so it must have ended before the members go.
		unwatch();
		XCloseDisplay(display);
	}

	bool getDisplays(std::vector<Display> &displays) override
	{
		std::lock_guard<std::mutex> lock(mutex);
		displays.clear();
		if (!hasRandr)
		{
			addWholeScreen(display, displays);
			return true;
		}
		Window root = DefaultRootWindow(display);
		// The "Current" form returns what the server already knows, without making it probe the
		// hardware for outputs.
		XRRScreenResources *resources = XRRGetScreenResourcesCurrent(display, root);
		if (!resources)
		{
			ZEL_LOG_ERROR("Couldn't get display info: no screen resources.");
			return false;
		}
		RROutput primary = XRRGetOutputPrimary(display, root);
		std::vector<RRCrtc> crtcs;
		for (int i = 0; i < resources->noutput; ++i)
		{
			XRROutputInfo *output = XRRGetOutputInfo(display, resources, resources->outputs[i]);
			if (!output)
				continue;
			// A monitor that is plugged in but switched off has no CRTC and is left out.
			if (output->connection == RR_Connected && output->crtc != None)
				if (XRRCrtcInfo *crtc = XRRGetCrtcInfo(display, resources, output->crtc))
				{
					Display d;
					d.id = static_cast<uint32_t>(resources->outputs[i]);
					d.connector.assign(output->name, output->nameLen);
					d.x = crtc->x;
					d.y = crtc->y;
					d.width = static_cast<int32_t>(crtc->width);
					d.height = static_cast<int32_t>(crtc->height);
					d.millimetreWidth = static_cast<int32_t>(output->mm_width);
					d.millimetreHeight = static_cast<int32_t>(output->mm_height);
					d.rotation = rotationDegrees(crtc->rotation);
					d.isPrimary = resources->outputs[i] == primary;
					for (int m = 0; m < resources->nmode; ++m)
						if (resources->modes[m].id == crtc->mode)
						{
							const XRRModeInfo &mode = resources->modes[m];
							d.pixelWidth = static_cast<int32_t>(mode.width);
							d.pixelHeight = static_cast<int32_t>(mode.height);
							// The totals include the blanking intervals, so the pixel clock
							// divided by them gives frames per second: 148500000 / (2200 * 1125) =
							// 60. A mode without totals gives 0, unknown.
							double dots = static_cast<double>(mode.hTotal) * static_cast<double>(mode.vTotal);
							d.refreshRate = dots > 0 ? static_cast<double>(mode.dotClock) / dots : 0;
						}
					d.edid = readEdid(display, resources->outputs[i], edidAtom);
					// The primary display goes first.
					if (d.isPrimary)
					{
						displays.insert(displays.begin(), std::move(d));
						// Inserted at the same place as its display, since markMirrors pairs the
						// two lists by index.
						crtcs.insert(crtcs.begin(), output->crtc);
					}
					else
					{
						displays.push_back(std::move(d));
						crtcs.push_back(output->crtc);
					}
					XRRFreeCrtcInfo(crtc);
				}
			XRRFreeOutputInfo(output);
		}
		XRRFreeScreenResources(resources);
		// Every output is off or unreadable, yet the X screen still exists.
		if (displays.empty())
		{
			addWholeScreen(display, displays);
			return true;
		}
		if (primary == None)
			displays.front().isPrimary = true;
		markMirrors(displays, crtcs);
		return true;
	}

	void watch(ChangeHandler newHandler) override
	{
		// Replacing the handler joins the watcher, and a thread that joined itself would never
		// return.
		if (isWatcherThread())
		{
			ZEL_LOG_ERROR("Display watching can't be restarted from its own change handler; it goes on.");
			return;
		}
		std::lock_guard<std::mutex> lock(watchMutex);
		// The old watcher must be gone before its pipe and thread members are filled again;
		// assigning to a thread that is still joinable ends the process. Any failure below
		// therefore leaves nothing watched.
		stopWatching();
		if (!hasRandr)
			return;
		::Display *watchDisplay = XOpenDisplay(name.empty() ? nullptr : name.c_str());
		if (!watchDisplay)
		{
			ZEL_LOG_ERROR("Couldn't open a connection to watch display changes.");
			return;
		}
		if (pipe(stopPipe) != 0)
		{
			ZEL_LOG_ERROR("Couldn't make the pipe that stops display watching.");
			XCloseDisplay(watchDisplay);
			return;
		}
		XRRSelectInput(watchDisplay, DefaultRootWindow(watchDisplay),
					   RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
		XFlush(watchDisplay);
		// The thread owns its connection and its handler from here on; watchLoop closes the
		// connection when it ends.
		watcher = std::thread([this, watchDisplay, handler = std::move(newHandler)] {
			// Set before the first notice can be delivered, so that a call from within the handler
			// is recognised.
			watcherId = std::this_thread::get_id();
			watchLoop(watchDisplay, handler);
		});
	}

	void unwatch() override
	{
		if (isWatcherThread())
		{
			ZEL_LOG_ERROR("Display watching can't be stopped from its own change handler; it goes on.");
			return;
		}
		std::lock_guard<std::mutex> lock(watchMutex);
		stopWatching();
	}

private:
	// Call with watchMutex held. One byte in the pipe wakes the watcher from its poll; the join
	// then waits out a handler that is still running, which is what lets unwatch promise that it
	// won't run again. The pipe is closed only after that, as the watcher polls it until it ends.
	// Does nothing when no watcher was started.
	void stopWatching()
	{
		if (!watcher.joinable())
			return;
		char stop = 1;
		ssize_t written = write(stopPipe[1], &stop, 1);
		(void)written;
		watcher.join();
		close(stopPipe[0]);
		close(stopPipe[1]);
	}

	bool isWatcherThread() const
	{
		return watcherId.load() == std::this_thread::get_id();
	}

	void watchLoop(::Display *watchDisplay, const ChangeHandler &handler)
	{
		int watchEventBase = 0, watchErrorBase = 0;
		XRRQueryExtension(watchDisplay, &watchEventBase, &watchErrorBase);
		for (;;)
		{
			// Emptied before each poll: Xlib may already have read events into its own queue, and
			// the socket would then show nothing while they wait.
			while (XPending(watchDisplay))
			{
				XEvent event;
				XNextEvent(watchDisplay, &event);
				XRRUpdateConfiguration(&event);
				deliver(watchDisplay, watchEventBase, event, handler);
			}
			pollfd fds[2] = {{ConnectionNumber(watchDisplay), POLLIN, 0}, {stopPipe[0], POLLIN, 0}};
			// Waits without a time limit. A signal only leads to another round, since the revents
			// fields are still 0.
			if (poll(fds, 2, -1) < 0 && errno != EINTR)
				break;
			if (fds[1].revents)
				break;
		}
		XCloseDisplay(watchDisplay);
	}

	/// Turns one RandR event into notices.
	void deliver(::Display *watchDisplay, int watchEventBase, const XEvent &event, const ChangeHandler &handler)
	{
		if (event.type == watchEventBase + RRScreenChangeNotify)
		{
			// The notice concerns the whole screen, so it goes out under the primary output's id,
			// or 0 when none is set.
			handler(primaryOutput(watchDisplay), ChangeFlag_DesktopShapeChanged);
			return;
		}
		if (event.type != watchEventBase + RRNotify)
			return;
		// RandR's notices share one event type; the subtype tells which structure the event really
		// holds, so it is read before the casts below.
		const XRRNotifyEvent &notify = reinterpret_cast<const XRRNotifyEvent &>(event);
		if (notify.subtype == RRNotify_OutputChange)
		{
			const XRROutputChangeNotifyEvent &change = reinterpret_cast<const XRROutputChangeNotifyEvent &>(event);
			// The same test as in getDisplays: Added means that the output is now connected and
			// driven by a CRTC, Removed that it isn't. The earlier state is not compared.
			uint32_t flags = change.connection == RR_Connected && change.crtc != None ? ChangeFlag_Added : ChangeFlag_Removed;
			handler(static_cast<uint32_t>(change.output), flags);
		}
		else if (notify.subtype == RRNotify_CrtcChange)
		{
			const XRRCrtcChangeNotifyEvent &change = reinterpret_cast<const XRRCrtcChangeNotifyEvent &>(event);
			// A CRTC may drive several mirrored outputs, and each gets its own notice. One that
			// was switched off drives none, so nothing is sent here.
			for (RROutput output : outputsOf(watchDisplay, change.crtc))
				handler(static_cast<uint32_t>(output), ChangeFlag_Moved | ChangeFlag_SetMode);
		}
	}

	static uint32_t primaryOutput(::Display *watchDisplay)
	{
		return static_cast<uint32_t>(XRRGetOutputPrimary(watchDisplay, DefaultRootWindow(watchDisplay)));
	}

	// Asks on the watcher's own connection, so the query lock isn't needed. Empty when the server
	// no longer gives the resources or the CRTC.
	static std::vector<RROutput> outputsOf(::Display *watchDisplay, RRCrtc crtcId)
	{
		std::vector<RROutput> outputs;
		XRRScreenResources *resources = XRRGetScreenResourcesCurrent(watchDisplay, DefaultRootWindow(watchDisplay));
		if (!resources)
			return outputs;
		if (XRRCrtcInfo *crtc = XRRGetCrtcInfo(watchDisplay, resources, crtcId))
		{
			outputs.assign(crtc->outputs, crtc->outputs + crtc->noutput);
			XRRFreeCrtcInfo(crtc);
		}
		XRRFreeScreenResources(resources);
		return outputs;
	}

	std::mutex mutex;
	::Display *display;
	// Kept so that watch can open its second connection to the same display; empty stands for the
	// default one.
	std::string name;
	bool hasRandr = false;
	int eventBase = 0;
	Atom edidAtom = None;
	std::mutex watchMutex; ///< serialises watch and unwatch
	std::thread watcher;
	std::atomic<std::thread::id> watcherId{};
	int stopPipe[2] = {-1, -1};
};

}

std::unique_ptr<Source> makeX11Source(const char *displayName)
{
	// Must come before the connection is opened, since Xlib gives its per-display locks only to
	// displays opened afterwards.
	XInitThreads();
	::Display *display = XOpenDisplay(displayName);
	if (!display)
		return nullptr;
	return std::make_unique<X11Source>(display, displayName);
}

}
