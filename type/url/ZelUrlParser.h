#pragma once
/**
 * ZelUrlParser: splits a URL into its parts with http-parser's URL splitter.
 *
 * It differs from the stock splitter in one point: a URL that has a scheme and
 * "//" but no host ("file:///a/b", "file://?q") is accepted, with the host
 * absent. A host, when there is one, is validated as usual. Texts longer than
 * 65,535 bytes are rejected (the splitter's offsets are 16-bit).
 *
 * Pure functions; any thread.
 */

#include <cstddef>
#include <cstdint>

namespace zel::url
{

/// Where one part lies in the text: `present` false when the URL lacks it.
struct UrlField
{
	bool present = false;
	size_t offset = 0;
	size_t length = 0;
};

/// The parts of a split URL, as byte ranges of the text that was split.
struct UrlFields
{
	UrlField scheme, host, port, path, query, fragment, userInfo;
	/// The port written in the URL (0 when none).
	uint16_t portNumber = 0;
};

/// Splits `length` bytes of `url` (not in CONNECT mode). False when the
/// splitter rejects the text; `fields` is then unspecified.
bool parseUrl(const char *url, size_t length, UrlFields &fields);

}
