#include "ZelNodeClass.h"
#include "ZelUrlEntries.h"

#include "ZelHeap.h"
#include "ZelUrl.h"

ZEL_CLASS_DETAILS(zel_url_get_file, "Get File URL Values", "1.0.0",
				  ",\"dependencies\":[\"ZelUrl\"],\"node\":{\"exampleCompositions\":[]}")

namespace
{
/// `part` (a new text) as one can show it: a Linux name that is not UTF-8 is
/// a text of length 0 that shows as nothing, and gets U+FFFD for its bytes
/// that are not, as a file manager shows it. The path stays as it is: it is
/// what opens the file.
ZelText showable(ZelText part)
{
	if (!part || !part[0] || ZelText_length(part) > 0)
		return part;
	ZelText shown = zel::text::makeShowable(part);
	ZelRetain(part);
	ZelRelease(part);
	return shown;
}
}

extern "C" void zel_url_get_file__nodeEvent(ZelText url, ZelText *path, ZelText *folder, ZelText *fileName,
											ZelText *extension)
{
	// A url that cannot be split makes no part: all four stay no text.
	ZelText parts[4] = {nullptr, nullptr, nullptr, nullptr};
	ZelUrl_getFileParts(url, &parts[0], &parts[1], &parts[2], &parts[3]);
	*path = parts[0];
	*folder = showable(parts[1]);
	*fileName = showable(parts[2]);
	*extension = showable(parts[3]);
}
