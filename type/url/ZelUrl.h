#pragma once
/**
 * ZelUrl: a URL value, or before normalisation a file path.
 *
 * A URL is a ZelText (ZelText.h): a reference-counted UTF-8 string, NULL
 * allowed. Every text returned here is a new text (count 0; the caller
 * retains what it keeps); heap strings (summaries, JSON texts) are malloc'ed
 * for the caller to free. No function retains, releases or changes its
 * arguments.
 *
 * Canonical form (ZelUrl_normalize): a URL with a scheme, unchanged except
 * that spaces become "%20"; or "file:" followed directly by an absolute POSIX
 * path ("file:/home/me/clip.mov"), with the reserved bytes of the path
 * percent-escaped. Every byte of 0x80 or above is escaped, so a canonical URL
 * is ASCII; one trailing "/" is removed (the root folder is "file:").
 * Escapes use upper-case digits.
 *
 * A colon in a file name is a colon: a path becomes "%3A" in a URL and comes
 * back as ":" (no look-alike character either way), so path → URL → path
 * gives the same bytes.
 *
 * Relative paths resolve against the working directory (ZelGetWorkingDirectory).
 * When the working directory is "/" (as for a program started from a desktop
 * launcher), they resolve against the program's resources folder instead
 * (ZelApp_getResourcesPath), when there is one.
 *
 * Nothing here fails for a non-NULL text. Every function may run on any
 * thread; normalisation reads HOME, the working directory and the file
 * system at each call.
 */

#include "ZelGenericList.h"
#include "ZelText.h"
#include "ZelTypeConvention.h"

#include <cstdint>
#include <string>

typedef const char *ZelUrl;

ZEL_MODULE_DETAILS_DECLARE(ZelUrl)

/// Flags of ZelUrl_normalize (a bit set).
enum ZelUrlNormalizeFlags : uint32_t
{
	/// The URL names a file to be written: a relative path that would resolve
	/// in the resources folder resolves on the user's desktop instead.
	ZelUrlNormalize_forWriting = 1,
	/// A text that is neither a URL with a scheme nor an absolute or "~" path
	/// becomes "http://" followed by the text.
	ZelUrlNormalize_assumeWeb = 2,
	/// A path that does not exist is also looked for among installed applications.
	ZelUrlNormalize_findApplication = 4,
};

extern "C" {

/// The 44 bytes a POSIX path escapes in a URL: 0x01–0x1F, then " $ & + , : ; = ? @ #, space, %.
extern const char ZelUrl_reservedCharacters[];

// Value-type operations ---------------------------------------------------------

/// A JSON string gives a new URL of its text; anything else "" (never NULL).
ZelUrl ZelUrl_makeFromJson(json_object *json);
/// A JSON string of the URL; NULL gives "".
json_object *ZelUrl_getJson(ZelUrl url);
/// The URL cut to 1024 UTF-16 units then "…", a password shown as "***"; NULL gives "". Heap string.
char *ZelUrl_getSummary(ZelUrl url);
/// The JSON text. Heap string.
char *ZelUrl_getString(ZelUrl url);
/// As ZelText_areEqual and ZelText_isLessThan.
bool ZelUrl_areEqual(ZelUrl a, ZelUrl b);
bool ZelUrl_isLessThan(ZelUrl a, ZelUrl b);
void ZelUrl_retain(ZelUrl url);
void ZelUrl_release(ZelUrl url);

// Parts -------------------------------------------------------------------------------

/// Splits the URL. Each out-parameter may be NULL (that part is not made).
/// True when the URL could be split: the parts present as new texts, NULL for
/// the parts absent ("user" is the whole user information, password included);
/// the port as written, else 80 for "http", 443 for "https", 0 otherwise.
/// "data:…" URLs give only the scheme. NULL and "" give false.
bool ZelUrl_getParts(ZelUrl url, ZelText *scheme, ZelText *user, ZelText *host, uint64_t *port, ZelText *path,
					 ZelText *query, ZelText *fragment);
/// For a file URL: the POSIX path, its folder (with trailing "/"; NULL when the
/// path has no "/"), the file name without extension and the extension (NULL
/// when the name has no "."; "" when it ends with "."). False for NULL, "" and
/// URLs that are not file URLs (then only `path` is written, as NULL, and
/// only for the latter).
bool ZelUrl_getFileParts(ZelUrl url, ZelText *path, ZelText *folder, ZelText *fileName, ZelText *extension);
/// The POSIX path of a "file:" URL (escapes decoded; a decoded zero byte ends
/// it), or NULL for NULL and other URLs.
ZelText ZelUrl_getPosixPath(ZelUrl url);
/// `path` (not NULL) with its reserved bytes escaped, for use after "file:".
ZelText ZelUrl_escapePosixPath(const char *path);
/// `text` (not NULL) with every byte of 0x80 or above escaped.
ZelText ZelUrl_escapeUTF8(const char *text);
/// `text` (not NULL) with its percent escapes decoded; a "%" with fewer than two
/// characters after it ends the result.
ZelText ZelUrl_decodeRFC3986(const char *text);

// Normalisation and tests ---------------------------------------------------------------

/// The canonical URL of a URL or path (see above); NULL gives NULL.
ZelUrl ZelUrl_normalize(ZelUrl url, uint32_t flags);
/// True for a non-empty text without scheme that begins neither with "/" nor "~".
bool ZelUrl_isRelativePath(ZelUrl url);
/// Whether a file URL names a bundle: a folder shown as one item, here a
/// folder whose name ends in ".app", ".bundle", ".framework" or ".plugin"
/// (any case) or that holds Contents/Info.plist. A symbolic link is no bundle.
/// False for NULL, "", other URLs and anything that is not a folder; a path
/// that cannot be examined (missing, unreadable) gives false with
/// "Error: Couldn't check '<url>': <reason>".
bool ZelUrl_isBundle(ZelUrl url);
/// The text itself (copied) when its extension, lower-cased, is in
/// `extensions` (a JSON array of lower-case extensions without dots); else the
/// text, "." and the array's first extension. An array without a string is
/// logged and gives a copy.
ZelText ZelUrl_appendFileExtension(ZelUrl url, json_object *extensions);

}

namespace zel::url
{

/// For tests: makes `folder` the resources folder (NULL goes back to the
/// application's). Not thread-safe against normalisation.
void setResourcesFolderForTesting(const char *folder);

/// The URL with the password of its user information replaced by "***"
/// ("http://me:secret@h/" gives "http://me:***@h/"); other texts unchanged.
/// NULL gives "".
std::string redactPassword(const char *url);

}
