#pragma once
/**
 * ZelBase64: bytes to Base64 text and back (RFC 4648 alphabet and padding).
 *
 * Results are malloc'ed for the caller to free. Neither function fails or
 * logs. Pure; any thread.
 */

#include "ZelTypeConvention.h"

#include <cstdint>

ZEL_MODULE_DETAILS_DECLARE(ZelBase64)

extern "C" {

/// The NUL-terminated Base64 text of `byteCount` bytes (no line breaks); 0 bytes give "".
char *ZelBase64_encode(uint64_t byteCount, const char *bytes);
/// The bytes of NUL-terminated Base64 `text` (NULL reads as ""), with no
/// terminator after them; `decodedLength` receives their number. A line feed
/// or "\" is skipped anywhere; the first "=" or other foreign character ends
/// the decoding; a pending group of 2 or 3 characters gives 1 or 2 bytes.
/// Never NULL (an empty result is a 1-byte allocation).
char *ZelBase64_decode(const char *text, uint64_t *decodedLength);

}
