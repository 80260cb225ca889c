#pragma once
/**
 * ZelUrlFetch: reads everything a URL points to into memory.
 *
 * "data:" URLs are served from their own text, file URLs (and paths, which are
 * normalised first) from the file system, and "http:"/"https:" URLs through
 * libcurl. No other scheme is fetched, from the network or by a redirect.
 *
 * Web requests: a GET that follows at most 30 redirects, gives up when the
 * connection cannot be made within 30 seconds or when fewer than 1 byte per
 * second arrives for 30 seconds, and verifies the peer of an https server.
 * A response with an HTTP status of 400 or more, or with no body, is a failure.
 * An HTML body in ISO Latin-1 (by its content type) is converted to UTF-8.
 *
 * Files: only regular files smaller than 4 GiB are read (a directory, a FIFO
 * or a device fails with a log line).
 *
 * A fetch blocks the calling thread until the file is read or the transfer
 * ends; any thread may fetch at the same time. libcurl is set up once, at
 * load. Failures log one error line (none for an empty URL, a "data:" URL
 * without "," and an empty web response) and give false. A URL's password
 * never appears in a log line.
 */

#include "ZelTypeConvention.h"
#include "ZelUrl.h"

#include <cstddef>
#include <cstdint>

ZEL_MODULE_DETAILS_DECLARE(ZelUrlFetch)

/// The response of one web request as it arrives.
struct ZelUrlFetchBuffer
{
	/// malloc'ed; NULL until something arrived, then always followed by a zero byte.
	char *data;
	/// Bytes in `data`, the zero byte not counted.
	uint64_t length;
};

extern "C" {

/// On success `data` receives a malloc'ed buffer (the caller frees it) and
/// `dataLength` its byte count; after the counted bytes there is one zero
/// byte, except for a Base64 "data:" URL. On failure the outputs are not to be used.
bool ZelUrl_fetch(ZelUrl url, void **data, unsigned int *dataLength);
/// Replaces the buffer's bytes (up to the first zero) with their UTF-8 form,
/// reading them in `encoding` (0x0201 ISO Latin-1, 0x0600 ASCII, 0x08000100
/// UTF-8). Bytes that cannot be read in it are logged and left as they are.
void ZelUrlFetch_convertToUTF8(ZelUrlFetchBuffer *buffer, uint32_t encoding);
/// libcurl's write callback: appends the piece to `buffer`; 0 when it cannot grow.
size_t ZelUrl_curlCallback(void *bytes, size_t itemSize, size_t itemCount, void *buffer);

}

namespace zel::url
{

/// For tests: the connect time-out and the low-speed time (seconds) of web
/// requests; 0 restores the defaults (30 each).
void setFetchTimeoutsForTesting(long connectSeconds, long lowSpeedSeconds);

}
