#include "ZelNodeClass.h"
#include "ZelUrlClasses.h"

#include "ZelUrl.h"

ZEL_CLASS_DETAILS(zel_url_get_file, "Get File URL Values", "1.0.0",
				  ",\"dependencies\":[\"ZelUrl\"],\"node\":{\"exampleCompositions\":[]}")

extern "C" void zel_url_get_file__nodeEvent(ZelText url, ZelText *path, ZelText *folder, ZelText *fileName,
											ZelText *extension)
{
	// A url that cannot be split makes no part: all four stay no text.
	ZelText parts[4] = {nullptr, nullptr, nullptr, nullptr};
	ZelUrl_getFileParts(url, &parts[0], &parts[1], &parts[2], &parts[3]);
	*path = parts[0];
	*folder = parts[1];
	*fileName = parts[2];
	*extension = parts[3];
}
