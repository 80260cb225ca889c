// Pixel frames through MIT-SHM with xcb: requests checked one by one, so
// that nothing here touches Xlib's process-wide error handler.

#include "ZelWindowPixelsX11.h"

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>

namespace
{
struct Segment
{
	xcb_shm_seg_t id = 0;
	int memory = -1;              ///< the System V segment
	uint8_t *pixels = nullptr;
	size_t bytes = 0;
	bool read = true;             ///< the server has read what was put from it
};
}

struct zel::window::ShmPresenter::Internal
{
	xcb_connection_t *connection = nullptr;
	xcb_window_t window = 0;
	xcb_gcontext_t gc = 0;
	uint8_t depth = 0;
	uint8_t completionEvent = 0;  ///< the response type of a completion
	Segment segments[2];
	int next = 0;                 ///< the segment the next frame goes into
	int begun = -1;               ///< the segment of the frame begun last
	bool broken = false;

	~Internal()
	{
		if (!connection)
			return;
		for (Segment &segment : segments)
			release(segment);
		if (gc)
			xcb_free_gc(connection, gc);
		// A round trip: the server has let go of all of them before this returns.
		free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
		xcb_disconnect(connection);
	}

	void release(Segment &segment)
	{
		if (segment.pixels)
		{
			if (!broken)
				xcb_shm_detach(connection, segment.id);
			shmdt(segment.pixels);
		}
		segment = Segment();
	}

	/// A segment of at least `bytes` bytes, attached to the server; false when it can't be had.
	bool allocate(Segment &segment, size_t bytes)
	{
		release(segment);
		int memory = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
		if (memory < 0)
			return false;
		void *address = shmat(memory, nullptr, 0);
		if (address == reinterpret_cast<void *>(-1))
		{
			shmctl(memory, IPC_RMID, nullptr);
			return false;
		}
		segment.id = xcb_generate_id(connection);
		xcb_generic_error_t *error = xcb_request_check(connection, xcb_shm_attach_checked(connection, segment.id, uint32_t(memory), 0));
		// Gone once both sides have let go of it: nothing is left behind if the process ends.
		shmctl(memory, IPC_RMID, nullptr);
		if (error)
		{
			free(error);
			shmdt(address);
			segment = Segment();
			return false;
		}
		segment.memory = memory;
		segment.pixels = static_cast<uint8_t *>(address);
		segment.bytes = bytes;
		segment.read = true;
		return true;
	}

	/// Waits for the server to have read `segment`; false when the connection broke.
	bool awaitRead(Segment &segment)
	{
		while (!segment.read)
		{
			xcb_generic_event_t *event = xcb_wait_for_event(connection);
			if (!event)
			{
				broken = true;
				return false;
			}
			if ((event->response_type & 0x7F) == completionEvent)
			{
				auto *completion = reinterpret_cast<xcb_shm_completion_event_t *>(event);
				for (Segment &s : segments)
					if (s.pixels && s.id == completion->shmseg)
						s.read = true;
			}
			else if (event->response_type == 0)
			{
				// An error of a put: the window is gone or changed; nothing more is shown this way.
				free(event);
				broken = true;
				return false;
			}
			free(event);
		}
		return true;
	}
};

namespace zel::window
{

ShmPresenter::ShmPresenter(std::unique_ptr<Internal> made) : internal(std::move(made)) {}

ShmPresenter::~ShmPresenter() = default;

std::unique_ptr<ShmPresenter> ShmPresenter::make(const std::string &displayName, uint32_t window, std::string *why)
{
	auto made = std::make_unique<Internal>();
	made->connection = xcb_connect(displayName.empty() ? nullptr : displayName.c_str(), nullptr);
	if (!made->connection || xcb_connection_has_error(made->connection))
	{
		*why = "no connection to the display";
		return nullptr;
	}
	xcb_connection_t *connection = made->connection;
	const xcb_query_extension_reply_t *extension = xcb_get_extension_data(connection, &xcb_shm_id);
	xcb_shm_query_version_reply_t *version = extension && extension->present ? xcb_shm_query_version_reply(connection, xcb_shm_query_version(connection), nullptr) : nullptr;
	if (!version)
	{
		*why = "the display has no shared memory extension";
		return nullptr;
	}
	free(version);
	made->completionEvent = uint8_t(extension->first_event + XCB_SHM_COMPLETION);

	// The window's pixels must be 32-bit words of blue, green and red bytes, low byte first.
	xcb_get_geometry_reply_t *geometry = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
	xcb_get_window_attributes_reply_t *attributes = xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
	uint8_t depth = geometry ? geometry->depth : 0;
	xcb_visualid_t visual = attributes ? attributes->visual : 0;
	free(geometry);
	free(attributes);
	const xcb_setup_t *setup = xcb_get_setup(connection);
	bool pixelsFit = false;
	for (xcb_format_iterator_t f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
		if (f.data->depth == depth && f.data->bits_per_pixel == 32)
			pixelsFit = true;
	bool visualFits = false;
	for (xcb_screen_iterator_t s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s))
		for (xcb_depth_iterator_t d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d))
			for (xcb_visualtype_iterator_t v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
				if (v.data->visual_id == visual)
					visualFits = d.data->depth == depth && v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR && v.data->red_mask == 0xFF0000
								 && v.data->green_mask == 0xFF00 && v.data->blue_mask == 0xFF;
	if (!pixelsFit || !visualFits || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST || (depth != 24 && depth != 32))
	{
		*why = "the window's pixels aren't 32-bit BGRX";
		return nullptr;
	}
	made->window = window;
	made->depth = depth;
	made->gc = xcb_generate_id(connection);
	uint32_t noExposures = 0;
	xcb_generic_error_t *error = xcb_request_check(connection, xcb_create_gc_checked(connection, made->gc, window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures));
	if (error)
	{
		free(error);
		made->gc = 0;
		*why = "no graphics context for the window";
		return nullptr;
	}
	// A first segment shows whether the server can attach ours (not over a network).
	if (!made->allocate(made->segments[0], 4096))
	{
		*why = "the server can't attach this process's shared memory";
		return nullptr;
	}
	return std::unique_ptr<ShmPresenter>(new ShmPresenter(std::move(made)));
}

bool ShmPresenter::begin(uint32_t width, uint32_t height, ZelPlatformPixelFrame *frame)
{
	Internal &p = *internal;
	if (p.broken || !width || !height || width > 32767 || height > 32767)
		return false;
	Segment &segment = p.segments[p.next];
	if (!p.awaitRead(segment))
		return false;
	size_t bytesPerRow = size_t(width) * 4, bytes = bytesPerRow * height;
	if (segment.bytes < bytes && !p.allocate(segment, bytes))
		return false;
	p.begun = p.next;
	p.next ^= 1;
	frame->pixels = segment.pixels;
	frame->bytesPerRow = bytesPerRow;
	frame->width = width;
	frame->height = height;
	return true;
}

void ShmPresenter::present(const ZelPlatformPixelFrame &frame)
{
	Internal &p = *internal;
	if (p.broken || p.begun < 0 || frame.pixels != p.segments[p.begun].pixels)
		return;
	Segment &segment = p.segments[p.begun];
	p.begun = -1;
	segment.read = false;
	xcb_shm_put_image(p.connection, p.window, p.gc, uint16_t(frame.width), uint16_t(frame.height), 0, 0, uint16_t(frame.width), uint16_t(frame.height), 0,
		0, p.depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 1, segment.id, 0);
	xcb_flush(p.connection);
}

}
