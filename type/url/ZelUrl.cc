/*
 * Handles URLs as plain reference-counted texts: it compares and summarises them, splits them into
 * parts, converts between file URLs and POSIX paths, and normalises what a user typed.
 * ZelUrl_normalize classifies a text by how it begins, makes file paths absolute, resolves links
 * through fileUrl and finally escapes bytes above ASCII. The helpers work on std::string bytes,
 * and makeText turns results into new texts, which a function that doesn't hand them out has to
 * retain and release. The changeable state is the resources-folder override, guarded by a mutex.
 */
#include "ZelUrl.h"

#include "ZelUrlParser.h"

#include "ZelApp.h"
#include "ZelHeap.h"
#include "ZelModuleLog.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

ZEL_MODULE_DETAILS(ZelUrl, "{\"title\":\"URL\",\"description\":\"Uniform Resource Locator.\",\"keywords\":[\"link\"],"
						   "\"version\":\"1.0.0\",\"dependencies\":[\"ZelInteger\",\"ZelOsStatus\",\"ZelText\",\"ZelUrlParser\"]}")

extern "C" const char ZelUrl_reservedCharacters[] = "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F"
													 "\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1A\x1B\x1C\x1D\x1E\x1F"
													 "\"$&+,:;=?@# %";

namespace
{

const char hexDigits[] = "0123456789ABCDEF";

// Any character that isn't a hexadecimal digit counts as 0, so the decoders don't fail on a
// malformed escape: "%4G" decodes to 0x40.
int hexValue(char c)
{
	if (c >= '0' && c <= '9')
		return c - '0';
	if (c >= 'a' && c <= 'f')
		return c - 'a' + 10;
	if (c >= 'A' && c <= 'F')
		return c - 'A' + 10;
	return 0;
}

bool isAsciiLetter(char c)
{
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isAsciiDigit(char c)
{
	return c >= '0' && c <= '9';
}

void appendEscaped(std::string &out, unsigned char byte)
{
	out += '%';
	out += hexDigits[byte >> 4];
	out += hexDigits[byte & 0xF];
}

ZelText makeText(const std::string &bytes)
{
	return ZelText_make(bytes.c_str());
}

/// A letter, then one or more letters, digits, "+", "-" or ".", then ":".
/// (Plain ASCII tests: the answer is the same in every locale.)
bool ZelUrl_urlContainsScheme(const char *text)
{
	if (!text || !isAsciiLetter(text[0]))
		return false;
	size_t i = 1;
	while (isAsciiLetter(text[i]) || isAsciiDigit(text[i]) || text[i] == '+' || text[i] == '-' || text[i] == '.')
		++i;
	return i >= 2 && text[i] == ':';
}

/// Non-empty and beginning with "/".
bool ZelUrl_urlIsAbsoluteFilePath(const char *text)
{
	return text && text[0] == '/';
}

/// Beginning with "~" (a path from the user's home folder).
bool ZelUrl_urlIsUserRelativeFilePath(const char *text)
{
	return text && text[0] == '~';
}

bool startsWith(const char *text, const char *prefix)
{
	return text && strncmp(text, prefix, strlen(prefix)) == 0;
}

// lstat doesn't follow a final symbolic link, so a link whose target is gone still exists here;
// canonical then returns its path unchanged, because realpath fails on it.
bool exists(const std::string &path)
{
	struct stat info;
	return lstat(path.c_str(), &info) == 0;
}

/// The real path of `path` when it exists and resolves, else `path` unchanged.
std::string canonical(const std::string &path)
{
	if (!exists(path))
		return path;
	char *resolved = realpath(path.c_str(), nullptr);
	if (!resolved)
		return path;
	std::string result = resolved;
	free(resolved);
	return result;
}

/// The directory relative paths resolve against ("/" when there is none).
std::string workingDirectory()
{
	const char *directory = ZelGetWorkingDirectory();
	return directory && directory[0] ? std::string(directory) : std::string("/");
}

// Guards the two variables below, which change together. The flag tells "no override" from an
// override whose folder doesn't exist.
std::mutex resourcesOverrideMutex;
std::string resourcesOverride;
bool hasResourcesOverride = false;

/// The resources folder (real path), or "" when there is none.
std::string resourcesFolder()
{
	{
		// The lock covers just the override. When one is set it decides alone: if its folder
		// doesn't exist the answer is "", and the application's own resources aren't tried.
		std::lock_guard<std::mutex> lock(resourcesOverrideMutex);
		if (hasResourcesOverride)
			return exists(resourcesOverride) ? canonical(resourcesOverride) : std::string();
	}
	const char *resources = ZelApp_getResourcesPath();
	if (!resources || !exists(resources))
		return std::string();
	std::string resolved = canonical(resources);
	return resolved.size() < PATH_MAX ? resolved : std::string();
}

/// folder + "/" + relative, without doubling the slash of a folder that ends with one ("/").
std::string joinPath(const std::string &folder, const std::string &relative)
{
	if (!folder.empty() && folder.back() == '/')
		return folder + relative;
	return folder + "/" + relative;
}

std::string fileUrl(const std::string &path)
{
	// Leading slashes are one ("//x" is "/x"): after "file:", "//" would begin an authority.
	size_t extra = 0;
	while (extra + 1 < path.size() && path[extra] == '/' && path[extra + 1] == '/')
		++extra;
	std::string named = path.substr(extra), resolved = canonical(named);
	// A file's path with a "/" after it names nothing, but its URL (which
	// ZelUrl_normalize writes without that "/") names the file: resolve that,
	// or normalising the URL again would give another one.
	if (resolved == named && named.size() > 1 && named.back() == '/')
	{
		// For "/a/b.txt/" lstat fails because b.txt isn't a folder; without the slash the file can
		// be resolved. If that yields no different path, the slash stays here and ZelUrl_normalize
		// removes it.
		std::string file = named.substr(0, named.size() - 1);
		if (std::string real = canonical(file); real != file)
			resolved = real;
	}
	ZelText escaped = ZelUrl_escapePosixPath(resolved.c_str());
	std::string url = std::string("file:") + escaped;
	// The bytes are already copied into `url` and nobody holds the escaped text, so this pair
	// frees it.
	ZelRetain(escaped);
	ZelRelease(escaped);
	return url;
}

const char *home()
{
	return getenv("HOME");
}

/// The bytes of a file URL's path after "file:" and "//", decoded.
std::string decodePosixPath(const char *url)
{
	const char *p = url + 5;
	if (p[0] == '/' && p[1] == '/')
		p += 2;
	std::string path;
	while (*p)
	{
		unsigned char byte;
		if (*p == '%')
		{
			// Digits missing at the end of the text count as 0, so a final "%4" gives 0x40.
			// Testing *p before each digit keeps the pointer from passing the terminating zero.
			int high = 0, low = 0;
			++p;
			if (*p)
				high = hexValue(*p++);
			if (*p)
				low = hexValue(*p++);
			byte = static_cast<unsigned char>(high * 16 + low);
		}
		else
			byte = static_cast<unsigned char>(*p++);
		if (byte == 0)
			break;
		path += static_cast<char>(byte);
	}
	return path;
}

// Unlike decodePosixPath, this drops an escape that is cut off at the end ("a%4" gives "a") and
// keeps going after "%00", which puts a zero byte in the string.
std::string decodePercent(const char *text)
{
	std::string out;
	for (const char *p = text; *p;)
	{
		if (*p == '%')
		{
			if (!p[1] || !p[2])
				break;
			out += static_cast<char>(hexValue(p[1]) * 16 + hexValue(p[2]));
			p += 3;
		}
		else
			out += *p++;
	}
	return out;
}

// Escapes just the bytes from 0x80 up: 0xC3 0xA9 becomes "%C3%A9". ASCII passes through, "%"
// included, so a second run changes nothing.
std::string escapeUtf8(const std::string &text)
{
	std::string out;
	out.reserve(text.size());
	for (unsigned char byte : text)
	{
		if (byte >= 0x80)
			appendEscaped(out, byte);
		else
			out += static_cast<char>(byte);
	}
	return out;
}

// NULL stands for a part the URL lacks, as opposed to one that is present but empty. `url` must be
// the text that was parsed, since the offset counts from its start.
ZelText partText(const char *url, const zel::url::UrlField &field)
{
	if (!field.present)
		return nullptr;
	return ZelText_makeWithMaxLength(url + field.offset, field.length);
}

}

namespace zel::url
{

void setResourcesFolderForTesting(const char *folder)
{
	std::lock_guard<std::mutex> lock(resourcesOverrideMutex);
	hasResourcesOverride = folder != nullptr;
	resourcesOverride = folder ? folder : "";
}

std::string redactPassword(const char *url)
{
	if (!url)
		return std::string();
	std::string text = url;
	size_t authority = text.find("://");
	if (authority == std::string::npos || !ZelUrl_urlContainsScheme(url))
		return text;
	authority += 3;
	size_t end = text.find_first_of("/?#", authority);
	if (end == std::string::npos)
		end = text.size();
	size_t at = text.rfind('@', end == 0 ? 0 : end - 1);
	if (at == std::string::npos || at < authority)
		return text;
	size_t colon = text.find(':', authority);
	if (colon == std::string::npos || colon > at)
		return text;
	return text.substr(0, colon + 1) + "***" + text.substr(at);
}

}

// Value-type operations ---------------------------------------------------------------

extern "C" ZelUrl ZelUrl_makeFromJson(json_object *json)
{
	if (json && json_object_is_type(json, json_type_string))
		return ZelText_make(json_object_get_string(json));
	return ZelText_make("");
}

extern "C" json_object *ZelUrl_getJson(ZelUrl url)
{
	return json_object_new_string(url ? url : "");
}

extern "C" char *ZelUrl_getSummary(ZelUrl url)
{
	if (!url)
		return zel::type::copyText("");
	// The password is masked before the text is cut, because truncation could remove the "@" by
	// which it is recognised.
	ZelText shown = makeText(zel::url::redactPassword(url));
	ZelText truncated = ZelText_truncateWithEllipsis(shown, 1024, 1);
	char *summary = zel::type::copyText(truncated);
	// Truncation may hand back `shown` itself; this test keeps that one text from being released
	// twice.
	if (truncated != shown)
	{
		ZelRetain(truncated);
		ZelRelease(truncated);
	}
	ZelRetain(shown);
	ZelRelease(shown);
	return summary;
}

ZEL_TYPE_DEFINE_GET_STRING(ZelUrl)

extern "C" bool ZelUrl_areEqual(ZelUrl a, ZelUrl b)
{
	return ZelText_areEqual(a, b);
}

extern "C" bool ZelUrl_isLessThan(ZelUrl a, ZelUrl b)
{
	return ZelText_isLessThan(a, b);
}

extern "C" void ZelUrl_retain(ZelUrl url)
{
	ZelRetain(url);
}

extern "C" void ZelUrl_release(ZelUrl url)
{
	ZelRelease(url);
}

// Parts ---------------------------------------------------------------------------------

extern "C" bool ZelUrl_getParts(ZelUrl url, ZelText *scheme, ZelText *user, ZelText *host, uint64_t *port, ZelText *path,
								ZelText *query, ZelText *fragment)
{
	// When the result is false no output has been written. When it is true every output asked for
	// is set, with NULL for an absent part; a NULL output pointer skips that part.
	if (!url || !url[0])
		return false;

	std::string text = url;
	zel::url::UrlFields fields;
	if (!zel::url::parseUrl(text.data(), text.size(), fields))
	{
		if (startsWith(url, "data:"))
		{
			if (scheme)
				*scheme = ZelText_make("data");
			for (ZelText *part : {user, host, path, query, fragment})
				if (part)
					*part = nullptr;
			if (port)
				*port = 0;
			return true;
		}
		if (startsWith(url, "file:/") && text.size() >= 7 && text[6] != '/')
		{
			text = std::string("file://") + (url + 5);
			if (!zel::url::parseUrl(text.data(), text.size(), fields))
				return false;
		}
		else
			return false;
	}

	const char *bytes = text.c_str();
	if (scheme)
		*scheme = partText(bytes, fields.scheme);
	if (user)
		*user = partText(bytes, fields.userInfo);
	if (host)
		*host = partText(bytes, fields.host);
	if (path)
		*path = partText(bytes, fields.path);
	if (query)
		*query = partText(bytes, fields.query);
	if (fragment)
		*fragment = partText(bytes, fields.fragment);
	if (port)
	{
		if (fields.port.present)
			*port = fields.portNumber;
		else
		{
			std::string schemeText = fields.scheme.present ? text.substr(fields.scheme.offset, fields.scheme.length) : "";
			*port = schemeText == "http" ? 80 : schemeText == "https" ? 443 : 0;
		}
	}
	return true;
}

extern "C" bool ZelUrl_getFileParts(ZelUrl url, ZelText *path, ZelText *folder, ZelText *fileName, ZelText *extension)
{
	if (!url || !url[0])
		return false;
	ZelText posixPath = ZelUrl_getPosixPath(url);
	// If `path` is wanted the caller gets this text; otherwise the end of the function frees it.
	// For a URL that doesn't begin with "file:", *path becomes NULL and the other outputs stay
	// untouched.
	if (path)
		*path = posixPath;
	if (!posixPath)
		return false;

	// "/" and "." are single bytes in UTF-8, so byte positions cut where unit positions would.
	std::string p = posixPath;
	size_t slash = p.rfind('/');
	std::string name;
	bool hasName = true;
	if (slash != std::string::npos)
	{
		if (folder)
			*folder = makeText(p.substr(0, slash + 1));
		if (slash + 1 < p.size())
			name = p.substr(slash + 1);
		else
			hasName = false;
	}
	else
	{
		if (folder)
			*folder = nullptr;
		name = p;
	}

	// The last dot splits the name: "/a/b.tar.gz" gives folder "/a/", file name "b.tar" and
	// extension "gz". A path ending in "/" gives an empty file name and a NULL extension.
	size_t dot = hasName ? name.rfind('.') : std::string::npos;
	if (dot != std::string::npos)
	{
		if (fileName)
			*fileName = makeText(name.substr(0, dot));
		if (extension)
			*extension = makeText(name.substr(dot + 1));
	}
	else
	{
		if (fileName)
			*fileName = makeText(name);
		if (extension)
			*extension = nullptr;
	}
	if (!path)
	{
		ZelRetain(posixPath);
		ZelRelease(posixPath);
	}
	return true;
}

extern "C" ZelText ZelUrl_getPosixPath(ZelUrl url)
{
	if (!startsWith(url, "file:"))
		return nullptr;
	return makeText(decodePosixPath(url));
}

extern "C" ZelText ZelUrl_escapePosixPath(const char *path)
{
	if (!path)
		return ZelText_make("");
	std::string out;
	for (const unsigned char *p = reinterpret_cast<const unsigned char *>(path); *p; ++p)
	{
		// Bytes from 0x80 up stay raw here; ZelUrl_normalize escapes them in its last step. "/"
		// isn't in the reserved set, which preserves the separators, while "%" is, so a literal
		// one survives decoding.
		if (*p < 0x80 && strchr(ZelUrl_reservedCharacters, *p))
			appendEscaped(out, *p);
		else
			out += static_cast<char>(*p);
	}
	return makeText(out);
}

extern "C" ZelText ZelUrl_escapeUTF8(const char *text)
{
	return makeText(escapeUtf8(text ? text : ""));
}

extern "C" ZelText ZelUrl_decodeRFC3986(const char *text)
{
	return makeText(decodePercent(text ? text : ""));
}

// Normalisation ------------------------------------------------------------------------------

extern "C" ZelUrl ZelUrl_normalize(ZelUrl url, uint32_t flags)
{
	if (!url)
		return nullptr;

	std::string t;
	if (startsWith(url, "file:"))
	{
		const char *rest = url + 5;
		if (rest[0] == '/' && rest[1] == '/')
			rest += 2;
		t = decodePercent(rest);
		// "file:" alone is the root folder's canonical URL (its "/" removed): it
		// stays the root, not a relative path of nothing.
		if (t.empty())
			t = "/";
	}
	else
		t = url;

	std::string u;
	if (ZelUrl_urlContainsScheme(t.c_str()))
	{
		for (char c : t)
		{
			if (c == ' ')
				u += "%20";
			else
				u += c;
		}
	}
	else if (ZelUrl_urlIsAbsoluteFilePath(t.c_str()))
	{
		// This platform has no per-user temporary folder, so "/tmp/" paths stay.
		std::string p = t;
		if ((flags & ZelUrlNormalize_findApplication) && startsWith(p.c_str(), "/Applications/") && !exists(p)
			&& exists("/System" + p))
			p = "/System" + p;
		u = fileUrl(p);
	}
	else if (ZelUrl_urlIsUserRelativeFilePath(t.c_str()))
	{
		const char *homeFolder = home();
		u = fileUrl((homeFolder ? std::string(homeFolder) : std::string()) + t.substr(1));
	}
	else if (flags & ZelUrlNormalize_assumeWeb)
		u = "http://" + t;
	else
	{
		std::string w = workingDirectory();
		std::string p = joinPath(w, t);
		// From these working directories a relative path is taken from the resources folder for
		// reading, and from the Desktop for writing. Without a resources folder, or without HOME
		// when writing, it stays under the working directory.
		if (w == "/" || w.find("/Library/Containers/") != std::string::npos)
		{
			std::string resources = resourcesFolder();
			if (!resources.empty())
			{
				if (!(flags & ZelUrlNormalize_forWriting))
					p = joinPath(resources, t);
				else if (const char *homeFolder = home())
					p = std::string(homeFolder) + "/Desktop/" + t;
			}
		}
		if ((flags & ZelUrlNormalize_findApplication) && !exists(p))
		{
			if (const char *homeFolder = home())
			{
				std::string candidate = std::string(homeFolder) + "/Applications/" + t;
				if (exists(candidate))
					p = candidate;
			}
			// There is no break, so a later match replaces an earlier one: /System/Applications
			// wins over /Applications, and both over the home folder's.
			for (const char *root : {"/Applications/", "/System/Applications/"})
			{
				std::string candidate = root + t;
				if (exists(candidate))
					p = candidate;
			}
		}
		u = fileUrl(p);
	}

	if (!u.empty() && u.back() == '/')
		u.pop_back();
	return makeText(escapeUtf8(u));
}

extern "C" bool ZelUrl_isRelativePath(ZelUrl url)
{
	if (ZelText_length(url) == 0)
		return false;
	return !ZelUrl_urlContainsScheme(url) && !ZelUrl_urlIsAbsoluteFilePath(url) && !ZelUrl_urlIsUserRelativeFilePath(url);
}

extern "C" bool ZelUrl_isBundle(ZelUrl url)
{
	if (!url || !url[0] || !startsWith(url, "file:"))
		return false;
	std::string path = decodePosixPath(url);
	// A slash at the end would make lstat follow a symbolic link, so it is removed first; the size
	// test keeps "/" itself.
	while (path.size() > 1 && path.back() == '/')
		path.pop_back();
	// A symbolic link is a link, whatever it points to.
	struct stat info;
	if (lstat(path.c_str(), &info) != 0)
	{
		ZEL_LOG_ERROR("Couldn't check '%s': %s", zel::url::redactPassword(url).c_str(), strerror(errno));
		return false;
	}
	if (!S_ISDIR(info.st_mode))
		return false;

	// A folder named like a package, or one laid out as a package is.
	const std::string name = path.substr(path.rfind('/') + 1);
	for (const char *extension : {".app", ".bundle", ".framework", ".plugin"})
	{
		const size_t length = strlen(extension);
		if (name.size() > length && strcasecmp(name.c_str() + name.size() - length, extension) == 0)
			return true;
	}
	struct stat plist;
	return stat((path + "/Contents/Info.plist").c_str(), &plist) == 0 && S_ISREG(plist.st_mode);
}

extern "C" ZelText ZelUrl_appendFileExtension(ZelUrl url, json_object *extensions)
{
	std::string text = url ? url : "";
	const char *first = nullptr;
	size_t count = json_object_is_type(extensions, json_type_array) ? json_object_array_length(extensions) : 0;
	for (size_t i = 0; i < count && !first; ++i)
	{
		json_object *item = json_object_array_get_idx(extensions, i);
		if (json_object_is_type(item, json_type_string))
			first = json_object_get_string(item);
	}
	if (!first)
	{
		ZEL_LOG_ERROR("No file extension to append to '%s'.", zel::url::redactPassword(url).c_str());
		return makeText(text);
	}

	size_t dot = text.rfind('.');
	if (dot != std::string::npos)
	{
		std::string extension = text.substr(dot + 1);
		// Only the URL's side is lowercased, so entries must be lowercase to match. With "jpg" and
		// "png" listed, "a.PNG" stays as it is and "a.gif" becomes "a.gif.jpg".
		for (char &c : extension)
			if (c >= 'A' && c <= 'Z')
				c = static_cast<char>(c - 'A' + 'a');
		for (size_t i = 0; i < count; ++i)
		{
			json_object *item = json_object_array_get_idx(extensions, i);
			if (json_object_is_type(item, json_type_string) && extension == json_object_get_string(item))
				return makeText(text);
		}
	}
	return makeText(text + "." + first);
}
