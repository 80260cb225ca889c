#include "ZelFileEntries.h"
#include "ZelNodeClass.h"

#include "ZelUrl.h"

#include <sys/stat.h>

ZEL_CLASS_DETAILS(zel_file_isFolder, "Is Folder", "1.0.0",
				  ",\"dependencies\":[\"ZelUrl\"],\"node\":{\"exampleCompositions\":[]}")

/// True when `url` (a URL or a path; normalised first) names a folder on this
/// machine, following symbolic links, whatever its name holds; false for a
/// file, a missing path, a remote URL or no text.
extern "C" void zel_file_isFolder__nodeEvent(ZelText url, ZelBoolean *isFolder)
{
	*isFolder = false;
	if (ZelText_length(url) == 0)
		return;
	ZelUrl normalized = ZelUrl_normalize(url, 0);
	ZelRetain(normalized);
	ZelText path = ZelUrl_getPosixPath(normalized);
	ZelRetain(path);
	// A link to a folder is the folder it names: the listing opens it the same way.
	struct stat info;
	if (path)
		*isFolder = stat(path[0] ? path : "/", &info) == 0 && S_ISDIR(info.st_mode);
	ZelRelease(path);
	ZelRelease(normalized);
}
