// The target side of XDND on a connection of our own (see the header).
// XCB, not Xlib: the protocol's errors (a source window that vanished
// meanwhile) come back as events here, where Xlib would hand them to a
// process-wide error handler that the window library resets.

#include "ZelWindowDragX11.h"

#include "ZelLog.h"

#include <xcb/xcb.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#define DRAG_LOG(...) ZelLog(ZelLog_moduleName(), "ZelWindowDragX11", __LINE__, __func__, __VA_ARGS__)

namespace zel::window
{

namespace
{

/// `item` with its %XX escapes decoded; an escaped NUL and malformed escapes stay as written.
std::string decodeEscapes(const std::string &item)
{
	std::string decoded;
	for (size_t i = 0; i < item.size(); ++i)
	{
		bool escape = item[i] == '%' && i + 2 < item.size() && isxdigit(static_cast<unsigned char>(item[i + 1])) &&
					  isxdigit(static_cast<unsigned char>(item[i + 2]));
		char digits[3] = {escape ? item[i + 1] : '0', escape ? item[i + 2] : '0', 0};
		long value = strtol(digits, nullptr, 16);
		if (escape && value != 0)
		{
			decoded += char(value);
			i += 2;
		}
		else
			decoded += item[i];
	}
	return decoded;
}

}

std::vector<std::string> parseUriList(const std::string &text)
{
	std::vector<std::string> items;
	size_t start = 0;
	while (start < text.size())
	{
		size_t end = text.find('\n', start);
		if (end == std::string::npos)
			end = text.size();
		std::string line = text.substr(start, end - start);
		start = end + 1;
		if (!line.empty() && line.back() == '\r')
			line.pop_back();
		if (line.empty() || line[0] == '#')
			continue;
		if (line.compare(0, 7, "file://") == 0)
		{
			// The host, if any, up to the path's first "/".
			size_t slash = line.find('/', 7);
			line = slash == std::string::npos ? std::string() : line.substr(slash);
			if (line.empty())
				continue;
		}
		items.push_back(decodeEscapes(line));
	}
	return items;
}

namespace
{

/// Our protocol version, and the longest list of files read (bytes).
constexpr uint32_t xdndVersion = 5;
constexpr uint32_t longestList = 1 << 20;

/// XCB's events and replies are malloc'ed.
struct FreeXcb
{
	void operator()(void *pointer) const { free(pointer); }
};
template <typename Reply>
using Owned = std::unique_ptr<Reply, FreeXcb>;
using Event = Owned<xcb_generic_event_t>;

/// One drag over one of our windows, from its XdndEnter to its leave or drop.
struct Drag
{
	xcb_window_t source = XCB_NONE;
	xcb_window_t target = XCB_NONE;  ///< the window the source means (not the proxy)
	ZelPlatformWindow window = nullptr;
	bool offersFiles = false;
	bool requested = false;    ///< the list of files was asked for
	bool arrived = false;      ///< the answer came
	bool haveFiles = false;    ///< and held a list of files
	std::vector<std::string> paths;
	bool entered = false;      ///< the entered phase reached the window
	bool positionPending = false;  ///< a position waits for the list before it is answered
	int16_t rootX = 0, rootY = 0;
	xcb_timestamp_t time = XCB_CURRENT_TIME;
	bool accepted = false;     ///< the last answer the source had
	bool dropPending = false;  ///< dropped before the list came
	double locationX = 0, locationY = 0;
};

class XcbDragReceiver : public DragReceiver
{
public:
	XcbDragReceiver(xcb_connection_t *connection, xcb_window_t root, std::function<void()> wake)
		: connection(connection), root(root), wake(std::move(wake))
	{
		const char *names[] = {"XdndAware", "XdndProxy", "XdndEnter", "XdndPosition", "XdndStatus", "XdndLeave",
			"XdndDrop", "XdndFinished", "XdndSelection", "XdndTypeList", "XdndActionCopy", "text/uri-list", "INCR",
			"QOBA_XDND_DATA", "QOBA_XDND_STOP"};
		xcb_intern_atom_cookie_t cookies[std::size(names)];
		for (size_t i = 0; i < std::size(names); ++i)
			cookies[i] = xcb_intern_atom(connection, 0, uint16_t(strlen(names[i])), names[i]);
		xcb_atom_t *atoms[] = {&aware, &proxyAtom, &enter, &position, &status, &leave, &drop, &finished, &selection,
			&typeList, &actionCopy, &uriList, &incr, &dataProperty, &stopAtom};
		for (size_t i = 0; i < std::size(names); ++i)
		{
			Owned<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookies[i], nullptr));
			*atoms[i] = reply ? reply->atom : XCB_NONE;
		}
		proxy = xcb_generate_id(connection);
		xcb_create_window(connection, 0, proxy, root, -10, -10, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
			XCB_COPY_FROM_PARENT, 0, nullptr);
		// The proxy names itself, so that sources know the property is not left over from a crash.
		xcb_change_property(connection, XCB_PROP_MODE_REPLACE, proxy, aware, XCB_ATOM_ATOM, 32, 1, &xdndVersion);
		xcb_change_property(connection, XCB_PROP_MODE_REPLACE, proxy, proxyAtom, XCB_ATOM_WINDOW, 32, 1, &proxy);
		xcb_flush(connection);
		waiter = std::thread([this] { waitForEvents(); });
	}

	~XcbDragReceiver() override
	{
		// The waiting thread ends at our own message.
		const uint32_t nothing[5] = {};
		sendMessage(proxy, proxy, stopAtom, nothing);
		waiter.join();
		xcb_destroy_window(connection, proxy);
		xcb_disconnect(connection);
	}

	void addWindow(uint32_t x11Window, ZelPlatformWindow window) override
	{
		windows[x11Window] = window;
		xcb_change_property(connection, XCB_PROP_MODE_REPLACE, x11Window, proxyAtom, XCB_ATOM_WINDOW, 32, 1, &proxy);
		xcb_flush(connection);
	}

	void removeWindow(uint32_t x11Window) override
	{
		auto found = windows.find(x11Window);
		if (found == windows.end())
			return;
		if (drag.window == found->second)
			drag.window = nullptr;
		windows.erase(found);
		xcb_delete_property(connection, x11Window, proxyAtom);
		xcb_flush(connection);
	}

	void handleEvents(void) override
	{
		while (true)
		{
			Event event;
			{
				std::lock_guard<std::mutex> lock(queueMutex);
				if (queue.empty())
					return;
				event = std::move(queue.front());
				queue.pop_front();
			}
			handle(event.get());
		}
	}

private:
	void waitForEvents(void)
	{
		while (xcb_generic_event_t *next = xcb_wait_for_event(connection))
		{
			Event event(next);
			uint8_t type = event->response_type & 0x7F;
			if (type == XCB_CLIENT_MESSAGE && reinterpret_cast<xcb_client_message_event_t *>(next)->type == stopAtom)
				return;
			if (type != XCB_CLIENT_MESSAGE && type != XCB_SELECTION_NOTIFY)
				continue;  // errors of requests whose windows went away meanwhile, and nothing else
			{
				std::lock_guard<std::mutex> lock(queueMutex);
				queue.push_back(std::move(event));
			}
			wake();
		}
		DRAG_LOG("Error: The drag-and-drop connection to the X server broke; drags are no longer reported.");
	}

	void handle(xcb_generic_event_t *event)
	{
		if ((event->response_type & 0x7F) == XCB_SELECTION_NOTIFY)
		{
			listArrived(*reinterpret_cast<xcb_selection_notify_event_t *>(event));
			return;
		}
		const xcb_client_message_event_t &message = *reinterpret_cast<xcb_client_message_event_t *>(event);
		if (message.format != 32)
			return;
		const uint32_t *data = message.data.data32;
		if (message.type == enter)
			entered(message.window, data);
		else if (data[0] != drag.source || drag.source == XCB_NONE)
			return;  // a message of no drag we know
		else if (message.type == position)
			moved(int16_t(data[2] >> 16), int16_t(data[2] & 0xFFFF), data[3]);
		else if (message.type == leave)
			left();
		else if (message.type == drop)
			dropped(data[2]);
	}

	void entered(xcb_window_t target, const uint32_t *data)
	{
		if (drag.entered)
			left();
		drag = Drag{};
		uint32_t version = data[1] >> 24;
		if (version > xdndVersion)
			return;
		drag.source = data[0];
		drag.target = target;
		auto known = windows.find(target);
		drag.window = known == windows.end() ? nullptr : known->second;
		std::vector<xcb_atom_t> types(data + 2, data + 5);
		if (data[1] & 1)
		{
			// More than three types: the source lists them all.
			xcb_get_property_cookie_t cookie = xcb_get_property(connection, 0, drag.source, typeList, XCB_ATOM_ATOM, 0, 1024);
			if (Owned<xcb_get_property_reply_t> reply{xcb_get_property_reply(connection, cookie, nullptr)}; reply && reply->format == 32)
			{
				const xcb_atom_t *listed = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
				types.assign(listed, listed + xcb_get_property_value_length(reply.get()) / 4);
			}
		}
		for (xcb_atom_t type : types)
			drag.offersFiles = drag.offersFiles || (type != XCB_NONE && type == uriList);
	}

	void moved(int16_t rootX, int16_t rootY, xcb_timestamp_t time)
	{
		drag.rootX = rootX;
		drag.rootY = rootY;
		drag.time = time;
		if (!drag.offersFiles || !drag.window)
		{
			sendStatus(false);
			return;
		}
		drag.positionPending = true;
		if (!drag.requested)
		{
			// The list is read once, at the first position; the answer waits for it.
			xcb_convert_selection(connection, proxy, selection, uriList, dataProperty, time);
			xcb_flush(connection);
			drag.requested = true;
		}
		if (drag.arrived)
			answerPosition();
	}

	void listArrived(const xcb_selection_notify_event_t &notice)
	{
		if (notice.requestor != proxy || notice.selection != selection || !drag.requested || drag.arrived)
			return;
		drag.arrived = true;
		if (notice.property != XCB_NONE)
			readList();
		if (drag.positionPending)
			answerPosition();
		if (drag.dropPending)
			finishDrop();
	}

	void readList(void)
	{
		xcb_get_property_cookie_t cookie = xcb_get_property(connection, 1, proxy, dataProperty, XCB_GET_PROPERTY_TYPE_ANY, 0, longestList / 4);
		Owned<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, cookie, nullptr));
		if (!reply)
			return;
		if (reply->type == incr || reply->format != 8 || reply->bytes_after > 0)
		{
			DRAG_LOG("Error: The dragged list of files can't be read (%s); the drag is refused.",
				reply->type == incr ? "sent in parts" : reply->format != 8 ? "not text" : "longer than 1 MB");
			return;
		}
		const char *value = static_cast<const char *>(xcb_get_property_value(reply.get()));
		drag.paths = parseUriList(std::string(value, size_t(xcb_get_property_value_length(reply.get()))));
		drag.haveFiles = true;
	}

	/// The pointer's position in the window's content area (origin bottom left, y up).
	void locate(void)
	{
		xcb_translate_coordinates_cookie_t cookie = xcb_translate_coordinates(connection, root, drag.target, drag.rootX, drag.rootY);
		Owned<xcb_translate_coordinates_reply_t> reply(xcb_translate_coordinates_reply(connection, cookie, nullptr));
		if (!reply)
			return;
		drag.locationX = reply->dst_x;
		drag.locationY = ZelWindowPlatform_getState(drag.window).frame.height - reply->dst_y;
	}

	ZelPlatformDrag phase(ZelPlatformDragPhase which)
	{
		ZelPlatformDrag made;
		made.phase = which;
		made.locationX = drag.locationX;
		made.locationY = drag.locationY;
		made.paths = drag.paths;
		return made;
	}

	void answerPosition(void)
	{
		drag.positionPending = false;
		bool accept = false;
		if (drag.haveFiles && drag.window)
		{
			locate();
			ZelPlatformDragPhase which = drag.entered ? ZelPlatformDrag_Moved : ZelPlatformDrag_Entered;
			drag.entered = true;
			accept = ZelWindowPlatform_dispatchDrag(drag.window, phase(which));
		}
		sendStatus(accept);
	}

	void left(void)
	{
		if (drag.entered && drag.window)
			ZelWindowPlatform_dispatchDrag(drag.window, phase(ZelPlatformDrag_Exited));
		drag = Drag{};
	}

	void dropped(xcb_timestamp_t)
	{
		if (drag.requested && !drag.arrived)
		{
			drag.dropPending = true;
			return;
		}
		finishDrop();
	}

	void finishDrop(void)
	{
		bool taken = drag.accepted && drag.haveFiles && drag.window &&
					 ZelWindowPlatform_dispatchDrag(drag.window, phase(ZelPlatformDrag_Dropped));
		uint32_t data[5] = {drag.target, taken ? 1u : 0u, taken ? actionCopy : uint32_t(XCB_NONE), 0, 0};
		sendMessage(drag.source, drag.source, finished, data);
		drag = Drag{};
	}

	void sendStatus(bool accept)
	{
		drag.accepted = accept;
		// Bit 1: a position for every move, however small (no rectangle to stay quiet in).
		uint32_t data[5] = {drag.target, (accept ? 1u : 0u) | 2u, 0, 0, accept ? actionCopy : uint32_t(XCB_NONE)};
		sendMessage(drag.source, drag.source, status, data);
	}

	void sendMessage(xcb_window_t to, xcb_window_t window, xcb_atom_t type, const uint32_t (&data)[5])
	{
		xcb_client_message_event_t message = {};
		message.response_type = XCB_CLIENT_MESSAGE;
		message.format = 32;
		message.window = window;
		message.type = type;
		memcpy(message.data.data32, data, sizeof data);
		// A send event is 32 bytes, whatever the event.
		char wire[32] = {};
		memcpy(wire, &message, sizeof message);
		xcb_send_event(connection, 0, to, XCB_EVENT_MASK_NO_EVENT, wire);
		xcb_flush(connection);
	}
	xcb_connection_t *connection;
	xcb_window_t root;
	xcb_window_t proxy = XCB_NONE;
	std::function<void()> wake;
	xcb_atom_t aware = XCB_NONE, proxyAtom = XCB_NONE, enter = XCB_NONE, position = XCB_NONE, status = XCB_NONE,
			   leave = XCB_NONE, drop = XCB_NONE, finished = XCB_NONE, selection = XCB_NONE, typeList = XCB_NONE,
			   actionCopy = XCB_NONE, uriList = XCB_NONE, incr = XCB_NONE, dataProperty = XCB_NONE, stopAtom = XCB_NONE;
	std::map<uint32_t, ZelPlatformWindow> windows;  ///< main thread
	Drag drag;                                      ///< main thread
	std::mutex queueMutex;
	std::deque<Event> queue;  ///< under queueMutex
	std::thread waiter;
};

}

std::unique_ptr<DragReceiver> DragReceiver::make(const std::string &displayName, std::function<void()> wake, std::string *why)
{
	int screenNumber = 0;
	xcb_connection_t *connection = xcb_connect(displayName.empty() ? nullptr : displayName.c_str(), &screenNumber);
	if (xcb_connection_has_error(connection))
	{
		xcb_disconnect(connection);
		if (why)
			*why = "no connection to the X display \"" + displayName + "\"";
		return nullptr;
	}
	xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
	for (int i = 0; i < screenNumber && screens.rem; ++i)
		xcb_screen_next(&screens);
	if (!screens.rem)
	{
		xcb_disconnect(connection);
		if (why)
			*why = "the X display has no screen " + std::to_string(screenNumber);
		return nullptr;
	}
	return std::make_unique<XcbDragReceiver>(connection, screens.data->root, std::move(wake));
}

}
