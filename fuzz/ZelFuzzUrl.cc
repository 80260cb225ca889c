// Fuzz target for the URL family: URLs, UUIDs, file types and their lists
// from JSON; splitting, normalising and escaping URLs and file paths; Base64
// both ways; file-type tests; HTML stripping; status texts and serialisable
// objects from JSON.

#include "ZelFuzzSupport.h"

#include "ZelBase64.h"
#include "ZelFileType.h"
#include "ZelList_ZelFileType.h"
#include "ZelList_ZelUrl.h"
#include "ZelList_ZelUuid.h"
#include "ZelOsStatus.h"
#include "ZelSerializable.h"
#include "ZelText.h"
#include "ZelTextHtml.h"
#include "ZelUrl.h"
#include "ZelUuid.h"

namespace
{

using namespace zel::fuzz;

// Splits one URL in several ways and checks two rules: a path survives escaping and decoding, and
// a normalised URL is ASCII.
void parts(FuzzedDataProvider &data)
{
	ZelUrl url = ZelText_make(data.ConsumeRandomLengthString(512).c_str());
	ZelText_retain(url);
	// Null at the start, so the loop below never reads an uninitialised pointer, whichever parts
	// the URL has.
	ZelText scheme = nullptr, user = nullptr, host = nullptr, path = nullptr, query = nullptr, fragment = nullptr;
	uint64_t port = 0;
	ZelUrl_getParts(url, &scheme, &user, &host, &port, &path, &query, &fragment);
	for (ZelText part : {scheme, user, host, path, query, fragment})
		drop(part);
	ZelText folder = nullptr, fileName = nullptr, extension = nullptr;
	// The text path pointed to was dropped in the loop above; without this reset a stale pointer
	// could be dropped a second time.
	path = nullptr;
	ZelUrl_getFileParts(url, &path, &folder, &fileName, &extension);
	for (ZelText part : {path, folder, fileName, extension})
		drop(part);
	drop(ZelUrl_getPosixPath(url));
	ZelText escaped = ZelUrl_escapePosixPath(url);
	// An escaped path decodes back to itself.
	ZelText decoded = ZelUrl_decodeRFC3986(escaped);
	if (strcmp(decoded, url) != 0)
		fail("an escaped path does not decode to itself", url, decoded);
	drop(decoded);
	drop(escaped);
	drop(ZelUrl_escapeUTF8(url));
	drop(ZelUrl_decodeRFC3986(url));
	ZelUrl_isRelativePath(url);
	ZelUrl_isBundle(url);
	free(ZelUrl_getSummary(url));

	// Normalising, without looking among installed applications (the file system's
	// contents are no input here).
	uint32_t flags = data.ConsumeIntegral<uint32_t>() & (ZelUrlNormalize_forWriting | ZelUrlNormalize_assumeWeb);
	// The mask lets through only the two flags named above, whatever the other drawn bits are.
	ZelUrl normal = ZelUrl_normalize(url, flags);
	// A null result is accepted; only a URL that was produced has to be ASCII.
	if (normal && !ZelText_isASCII7(normal))
		fail("a canonical URL is not ASCII", url, normal);
	drop(normal);

	json_object *extensions = parse(data.ConsumeRemainingBytesAsString());
	drop(ZelUrl_appendFileExtension(url, extensions));
	json_object_put(extensions);
	ZelText_release(url);
}

void base64(FuzzedDataProvider &data)
{
	// Kept as a std::string and passed with its size, so zero bytes inside the data take part in
	// the round trip.
	std::string bytes = data.ConsumeRandomLengthString(1024);
	char *encoded = ZelBase64_encode(bytes.size(), bytes.data());
	uint64_t length = 0;
	char *decoded = ZelBase64_decode(encoded, &length);
	// The lengths are compared first, so memcmp runs only when both buffers hold that many bytes.
	if (length != bytes.size() || memcmp(decoded, bytes.data(), length) != 0)
		fail("Base64 does not give the bytes back", bytes, std::string(decoded, length));
	free(decoded);
	free(encoded);
	// Any text decodes to something.
	std::string text = data.ConsumeRemainingBytesAsString();
	// Here the text need not be Base64 at all, so there is no expected result to compare.
	decoded = ZelBase64_decode(text.c_str(), &length);
	free(decoded);
}

void fileTypes(FuzzedDataProvider &data)
{
	ZelFileType type = static_cast<ZelFileType>(data.ConsumeIntegralInRange<uint32_t>(0, 14));
	std::string name = data.ConsumeRemainingBytesAsString();
	ZelFileType_isFileOfType(name.c_str(), type);
	// The same type is also tested with a null name, which no drawn string can produce.
	ZelFileType_isFileOfType(nullptr, type);
	ZelFileType_getExtensions(type);
}

void html(FuzzedDataProvider &data)
{
	ZelText html = ZelText_make(data.ConsumeRemainingBytesAsString().c_str());
	ZelText_retain(html);
	ZelText plain = ZelText_removeHtml(html);
	// The output is held to UTF-8 only if the input was valid, as broken bytes may simply be
	// carried over.
	if (isValid(html) && !isValid(plain))
		fail("text stripped of HTML is not valid UTF-8", html, plain);
	drop(plain);
	ZelText_release(html);
}

void serializable(FuzzedDataProvider &data)
{
	json_object *json = parse(data.ConsumeRemainingBytesAsString());
	ZelSerializable *object = ZelSerializable::makeFromJson(json);
	// The JSON is given back first, so the object must not depend on it in the calls below.
	json_object_put(json);
	if (object)
	{
		// Takes a reference for the calls below; the matching ZelRelease gives it up once the
		// object's JSON and summary are freed.
		ZelRetain(object);
		json_object_put(object->getJson());
		free(object->getSummary());
		ZelRelease(object);
	}
	free(ZelOsStatus_getText(data.ConsumeIntegral<int32_t>()));
}

std::vector<Case> cases()
{
	// The first six entries exercise types and lists by their common functions; the rest are the
	// functions above.
	return {
		valueCase("url", ZEL_FUZZ_CONVENTION(ZelUrl)),
		valueCase("uuid", ZEL_FUZZ_CONVENTION(ZelUuid)),
		valueCase("file-type", ZEL_FUZZ_CONVENTION(ZelFileType)),
		listCase("list-url", ZEL_FUZZ_LIST_FULL(ZelUrl)),
		listCase("list-uuid", ZEL_FUZZ_LIST_REDUCED(ZelUuid)),
		listCase("list-file-type", ZEL_FUZZ_LIST_REDUCED(ZelFileType)),
		{"parts", parts},
		{"base64", base64},
		{"file-types", fileTypes},
		{"html", html},
		{"serializable", serializable},
	};
}

}

ZEL_FUZZ_TARGET(cases)
