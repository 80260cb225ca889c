/*
 * Turns a URL into one heap buffer and a byte count. ZelUrl_fetch picks the route: text starting
 * with "data:" is decoded in place, everything else is normalised first and then read as a file
 * when it has a POSIX path, or through libcurl when it is http or https. For web requests, libcurl
 * hands each piece to ZelUrl_curlCallback, which grows a buffer local to that request, and
 * fetchWeb converts some HTML bodies before passing the buffer on. Fetches share only the two
 * atomic time-outs and libcurl's one-time set-up.
 */
#include "ZelUrlFetch.h"

#include "ZelBase64.h"

#include "ZelHeap.h"
#include "ZelModuleLog.h"

#include <curl/curl.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <strings.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

ZEL_MODULE_DETAILS(ZelUrlFetch, "{\"title\":\"ZelUrlFetch\",\"dependencies\":[\"ZelBase64\",\"ZelText\",\"ZelUrl\",\"curl\",\"crypto\",\"ssl\",\"z\"]}")

namespace
{

const char userAgent[] = "Zel/2.4.4 (https://qoba.invalid/)";
const long maximumRedirects = 30;
const long defaultTimeoutSeconds = 30;

// Atomic because a fetch on one thread may read them while another thread sets them.
std::atomic<long> connectTimeoutSeconds{defaultTimeoutSeconds};
std::atomic<long> lowSpeedTimeSeconds{defaultTimeoutSeconds};

const uint32_t encodingLatin1 = 0x0201;
const uint32_t encodingAscii = 0x0600;
const uint32_t encodingUtf8 = 0x08000100;

// fetchWeb calls this again although it also runs at load, so a fetch made during another file's
// static initialisation still finds libcurl ready. The once flag makes repeated calls harmless.
void initializeCurl()
{
	static std::once_flag once;
	std::call_once(once, [] { curl_global_init(CURL_GLOBAL_ALL); });
}

// libcurl is set up when the program loads, before any thread fetches.
const bool curlInitializedAtLoad = (initializeCurl(), true);

const char *encodingName(uint32_t encoding)
{
	switch (encoding)
	{
	case encodingLatin1:
		return "Western (ISO Latin 1)";
	case encodingAscii:
		return "Western (ASCII)";
	case encodingUtf8:
		return "Unicode (UTF-8)";
	default:
		return "an unknown encoding";
	}
}

// Expects a url that starts with "data:", which ZelUrl_fetch has checked; the search for the comma
// starts just after those five characters.
bool fetchData(const char *url, void **data, unsigned int *dataLength)
{
	const char *comma = strchr(url + 5, ',');
	if (!comma)
		return false;
	size_t commaIndex = static_cast<size_t>(comma - url);
	// The bound keeps comma - 7 from reaching back into "data:", which takes 5 characters, while
	// ";base64" takes 7. In "data:;base64,QUJD" the comma has index 12, so the comparison starts
	// at index 5 and matches. The marker must stand directly before the comma and in lower case.
	bool base64 = commaIndex >= 12 && strncmp(comma - 7, ";base64", 7) == 0;
	ZelText payload = ZelUrl_decodeRFC3986(comma + 1);
	// The decoded text arrives with count 0, so this retain paired with the release below is what
	// frees it.
	ZelRetain(payload);
	bool ok = true;
	if (base64)
	{
		uint64_t length = 0;
		char *bytes = ZelBase64_decode(payload, &length);
		if (!bytes)
		{
			ZEL_LOG_ERROR("Couldn't allocate the data of a data: URL.");
			ok = false;
		}
		*data = bytes;
		*dataLength = static_cast<unsigned int>(length);
	}
	else
	{
		size_t length = strlen(payload);
		*data = zel::type::copyText(payload);
		*dataLength = static_cast<unsigned int>(length);
	}
	ZelRelease(payload);
	return ok;
}

bool fetchFile(const char *path, void **data, unsigned int *dataLength)
{
	// Opened without blocking, so that a FIFO is refused instead of waited on.
	int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
	FILE *file = descriptor >= 0 ? fdopen(descriptor, "rb") : nullptr;
	if (!file)
	{
		// fdopen takes over the descriptor only when it succeeds; after a failure it must be
		// closed here. On the normal path fclose closes both.
		if (descriptor >= 0)
			close(descriptor);
		ZEL_LOG_ERROR("Could not read file \"%s\"", path);
		return false;
	}
	bool ok = false;
	struct stat info;
	// Examines the open descriptor rather than the path, so the checks apply to the very file that
	// is read, even if the path is replaced meanwhile.
	if (fstat(descriptor, &info) != 0)
		ZEL_LOG_ERROR("Could not read file \"%s\": %s", path, strerror(errno));
	else if (!S_ISREG(info.st_mode))
		ZEL_LOG_ERROR("Could not read file \"%s\": it is not a regular file.", path);
	else if (static_cast<uint64_t>(info.st_size) >= UINT32_MAX)
		ZEL_LOG_ERROR("Could not read file \"%s\": it is too large (%lld bytes).", path, static_cast<long long>(info.st_size));
	else
	{
		size_t size = static_cast<size_t>(info.st_size);
		// The extra byte holds the closing zero and also gives an empty file a real one-byte
		// allocation, so it succeeds with length 0.
		char *buffer = static_cast<char *>(malloc(size + 1));
		if (!buffer)
			ZEL_LOG_ERROR("Could not read file \"%s\": out of memory.", path);
		else
		{
			// A file that shrank after fstat gives a short read without setting errno. Clearing it
			// first lets that case be reported as EIO instead of a stale error.
			errno = 0;
			size_t read = fread(buffer, 1, size, file);
			if (read < size)
			{
				free(buffer);
				ZEL_LOG_ERROR("Could not read all the data from file \"%s\": %s", path, strerror(errno ? errno : EIO));
			}
			else
			{
				buffer[size] = 0;
				*data = buffer;
				*dataLength = static_cast<unsigned int>(size);
				ok = true;
			}
		}
	}
	fclose(file);
	return ok;
}

bool fetchWeb(const char *url, void **data, unsigned int *dataLength)
{
	initializeCurl();
	ZelUrlFetchBuffer buffer{nullptr, 0};
	CURL *curl = curl_easy_init();
	if (!curl)
	{
		ZEL_LOG_ERROR("cURL initialization failed.");
		return false;
	}
	// Keeps libcurl from using signals for time-outs, which would be unsafe with fetches on
	// several threads.
	curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
	if (ZelIsDebugEnabled())
		ZEL_LOG("GET %s", zel::url::redactPassword(url).c_str());
	curl_easy_setopt(curl, CURLOPT_URL, url);
	curl_easy_setopt(curl, CURLOPT_USERAGENT, userAgent);
	curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
	curl_easy_setopt(curl, CURLOPT_MAXREDIRS, maximumRedirects);
	curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
	// Redirect targets are limited separately, so a server cannot send the request on to a file or
	// another scheme.
	curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
	curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, connectTimeoutSeconds.load());
	curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
	curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, lowSpeedTimeSeconds.load());
	curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, ZelUrl_curlCallback);
	curl_easy_setopt(curl, CURLOPT_WRITEDATA, &buffer);

	bool ok = false;
	CURLcode result = curl_easy_perform(curl);
	long status = 0;
	// The body has already been collected by now, so an error page sent with status 404 is in the
	// buffer and is freed at the end.
	if (result != CURLE_OK)
		ZEL_LOG_ERROR("cURL request failed: %s (%d)", curl_easy_strerror(result), static_cast<int>(result));
	else if (curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status >= 400)
		ZEL_LOG_ERROR("HTTP request failed with status %ld.", status);
	else
	{
		if (ZelIsDebugEnabled())
			ZEL_LOG("Received %zu bytes.", static_cast<size_t>(buffer.length));
		if (buffer.data && buffer.length > 0)
		{
			char *contentType = nullptr;
			if (curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &contentType) == CURLE_OK && contentType)
			{
				if (ZelIsDebugEnabled())
					ZEL_LOG("Content-Type: %s", contentType);
				// The whole header value is compared, ignoring case. HTML without a charset counts
				// as Latin-1, while "text/html; charset=utf-8" matches neither form and its bytes
				// pass through unchanged. A failed conversion also leaves the original bytes to be
				// returned.
				if (strcasecmp(contentType, "text/html; charset=iso-8859-1") == 0 || strcasecmp(contentType, "text/html") == 0)
					ZelUrlFetch_convertToUTF8(&buffer, encodingLatin1);
			}
			if (buffer.length >= UINT32_MAX)
				ZEL_LOG_ERROR("The response is too large (%llu bytes).", static_cast<unsigned long long>(buffer.length));
			else
			{
				*data = buffer.data;
				*dataLength = static_cast<unsigned int>(buffer.length);
				// Ownership has moved to the caller; clearing the pointer turns the free below
				// into a no-op. On every other path that free disposes of the partial or refused
				// body.
				buffer.data = nullptr;
				ok = true;
			}
		}
	}
	free(buffer.data);
	curl_easy_cleanup(curl);
	return ok;
}

}

namespace zel::url
{

// Zero or a negative value restores the default. A request copies the values when it is set up, so
// one already running is not affected.
void setFetchTimeoutsForTesting(long connectSeconds, long lowSpeedSeconds)
{
	connectTimeoutSeconds = connectSeconds > 0 ? connectSeconds : defaultTimeoutSeconds;
	lowSpeedTimeSeconds = lowSpeedSeconds > 0 ? lowSpeedSeconds : defaultTimeoutSeconds;
}

}

extern "C" size_t ZelUrl_curlCallback(void *bytes, size_t itemSize, size_t itemCount, void *userData)
{
	ZelUrlFetchBuffer *buffer = static_cast<ZelUrlFetchBuffer *>(userData);
	size_t n = itemSize * itemCount;
	char *grown = static_cast<char *>(realloc(buffer->data, buffer->length + n + 1));
	// The old block survives a failed realloc and stays in the buffer for fetchWeb to free.
	// Returning 0 for a non-empty piece makes libcurl abort the transfer with a write error.
	if (!grown)
	{
		ZEL_LOG_ERROR("realloc() returned NULL (out of memory?).");
		return 0;
	}
	buffer->data = grown;
	memcpy(buffer->data + buffer->length, bytes, n);
	buffer->length += n;
	buffer->data[buffer->length] = 0;
	return n;
}

extern "C" void ZelUrlFetch_convertToUTF8(ZelUrlFetchBuffer *buffer, uint32_t encoding)
{
	if (!buffer || !buffer->data)
		return;
	const unsigned char *in = reinterpret_cast<const unsigned char *>(buffer->data);
	std::string converted;
	bool readable = true;
	if (encoding == encodingLatin1)
	{
		for (const unsigned char *p = in; *p; ++p)
		{
			if (*p < 0x80)
				converted += static_cast<char>(*p);
			else
			{
				// Latin-1 values equal their code points, so each high byte becomes two UTF-8
				// bytes: 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
				converted += static_cast<char>(0xC0 | (*p >> 6));
				converted += static_cast<char>(0x80 | (*p & 0x3F));
			}
		}
	}
	else if (encoding == encodingAscii)
	{
		for (const unsigned char *p = in; *p && readable; ++p)
			readable = *p < 0x80;
		converted = buffer->data;
	}
	else if (encoding == encodingUtf8)
	{
		const char *start = buffer->data;
		// A leading byte order mark is dropped, so the converted text begins with its first real
		// character.
		if (strncmp(start, "\xEF\xBB\xBF", 3) == 0)
			start += 3;
		readable = ZelText_isValidUtf8(reinterpret_cast<const unsigned char *>(start), strlen(start));
		converted = start;
	}
	else
		readable = false;

	if (!readable)
	{
		ZEL_LOG_ERROR("Couldn't convert response from %s to UTF-8.", encodingName(encoding));
		return;
	}
	char *bytes = zel::type::copyText(converted.c_str());
	if (!bytes)
	{
		ZEL_LOG_ERROR("Couldn't convert response from %s to UTF-8.", encodingName(encoding));
		return;
	}
	// The old bytes are freed only once the replacement exists, so every failure above leaves the
	// buffer intact.
	free(buffer->data);
	buffer->data = bytes;
	buffer->length = converted.size();
	ZEL_LOG("Converted response from %s to UTF-8.", encodingName(encoding));
}

extern "C" bool ZelUrl_fetch(ZelUrl url, void **data, unsigned int *dataLength)
{
	if (!url || !url[0] || !data || !dataLength)
		return false;
	if (strncmp(url, "data:", 5) == 0)
		return fetchData(url, data, dataLength);

	ZelUrl normalized = ZelUrl_normalize(url, 0);
	ZelRetain(normalized);
	ZelText path = ZelUrl_getPosixPath(normalized);
	ZelRetain(path);
	bool ok;
	if (path)
		ok = fetchFile(path, data, dataLength);
	else
	{
		if (strncasecmp(normalized, "http:", 5) == 0 || strncasecmp(normalized, "https:", 6) == 0)
			ok = fetchWeb(normalized, data, dataLength);
		else
		{
			ZEL_LOG_ERROR("Couldn't fetch '%s': only http and https URLs are fetched from the network.",
						  zel::url::redactPassword(normalized).c_str());
			ok = false;
		}
	}
	ZelRelease(path);
	ZelRelease(normalized);
	return ok;
}
