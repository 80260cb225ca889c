#include "ZelFileEntries.h"
#include "ZelNodeClass.h"

#include "ZelHeap.h"
#include "ZelModuleLog.h"
#include "ZelUrl.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

ZEL_CLASS_DETAILS(zel_file_list, "List Files", "1.0.2",
				  ",\"dependencies\":[\"ZelUrlFetch\"],\"node\":{\"exampleCompositions\":[]}")

namespace
{

/// A text made by a type function (count 0), copied out and given back.
std::string take(ZelText text)
{
	std::string bytes = text ? text : "";
	ZelRetain(text);
	ZelRelease(text);
	return bytes;
}

/// The path escaped for a file URL. A Linux name is any bytes, and one that is
/// not UTF-8 would make a URL that no text operation takes (its length is 0,
/// and it equals nothing, itself included): its bytes of 0x80 and above are
/// escaped too, as a normalised URL has them, and it opens as it is named.
std::string escaped(const std::string &path)
{
	std::string url = take(ZelUrl_escapePosixPath(path.c_str()));
	// A text that decodes has a length (one cut short at its end does not).
	if (url.empty() || ZelText_length(url.c_str()) > 0)
		return url;
	return take(ZelUrl_escapeUTF8(url.c_str()));
}

/// `folder` + "/" + `name`, without doubling the slash of the root folder.
std::string joined(const std::string &folder, const std::string &name)
{
	return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

using FolderId = std::pair<dev_t, ino_t>;

/// One folder being listed: its path, its names in sorted order and where the walk is.
struct Level
{
	std::string path;
	std::string url;  ///< "file://" and the escaped path
	FolderId id;
	ZelList_ZelText names = nullptr;  ///< retained
	uint64_t next = 1;
};

/// Sorts `names` of which some are not UTF-8. Such a name orders before and
/// after nothing, and one among the others leaves the sort free to put the
/// rest in any order: each name is ordered by the text it shows as (a name
/// that is not UTF-8 with U+FFFD for its ill-formed bytes), ties by its bytes.
void sortWithUndecodableNames(ZelList_ZelText names)
{
	struct Name
	{
		ZelText shown;  ///< retained
		std::string bytes;
	};
	std::vector<Name> sorted;
	const uint64_t count = ZelListGetCount_ZelText(names);
	for (uint64_t i = 1; i <= count; ++i)
	{
		ZelText name = ZelListGetValue_ZelText(names, i);
		ZelText shown = zel::text::makeShowable(name);
		ZelRetain(shown);
		sorted.push_back({shown, name});
	}
	std::sort(sorted.begin(), sorted.end(), [](const Name &a, const Name &b) {
		if (ZelText_isLessThan(a.shown, b.shown))
			return true;
		return !ZelText_isLessThan(b.shown, a.shown) && a.bytes < b.bytes;
	});
	ZelListRemoveAll_ZelText(names);
	for (const Name &name : sorted)
	{
		ZelListAppendValue_ZelText(names, ZelText_make(name.bytes.c_str()));
		ZelRelease(name.shown);
	}
}

/// Reads the names of `path` that do not begin with "." into `level`, sorted.
/// False when the folder cannot be opened: logged when something is there.
bool readFolder(const std::string &path, Level &level)
{
	DIR *folder = opendir(path.c_str());
	if (!folder)
	{
		if (access(path.c_str(), F_OK) == 0)
			ZEL_LOG_ERROR("Couldn't open folder '%s'.", path.c_str());
		return false;
	}
	struct stat info;
	level.id = fstat(dirfd(folder), &info) == 0 ? FolderId(info.st_dev, info.st_ino) : FolderId(0, 0);
	level.path = path;
	level.url = "file://" + escaped(path);
	level.names = ZelListCreate_ZelText();
	ZelList_ZelText_retain(level.names);
	bool allDecode = true;
	while (struct dirent *entry = readdir(folder))
		if (entry->d_name[0] != '.')
		{
			ZelText name = ZelText_make(entry->d_name);
			allDecode = allDecode && ZelText_length(name) > 0;
			ZelListAppendValue_ZelText(level.names, name);
		}
	closedir(folder);
	if (allDecode)
		ZelListSort_ZelText(level.names);
	else
		sortWithUndecodableNames(level.names);
	return true;
}

/// The URLs of the folder at `path` and, when asked, of its subfolders,
/// depth first: a subfolder's own URL (for the folder type) and then its
/// contents come at its place among its siblings. Walks with a stack of its
/// own, so a deep tree cannot exhaust a worker's stack.
ZelList_ZelText listFiles(const std::string &path, bool includeSubfolders, ZelFileType type)
{
	ZelList_ZelText files = ZelListCreate_ZelText();
	std::vector<Level> stack(1);
	if (!readFolder(path, stack.back()))
		return files;
	std::set<FolderId> open = {stack.back().id};
	while (!stack.empty())
	{
		Level &level = stack.back();
		if (level.next > ZelListGetCount_ZelText(level.names))
		{
			open.erase(level.id);
			ZelList_ZelText_release(level.names);
			stack.pop_back();
			continue;
		}
		const std::string name = ZelListGetValue_ZelText(level.names, level.next++);
		const std::string entryPath = joined(level.path, name);
		const std::string entryUrl = joined(level.url, escaped(name));

		// lstat does not follow a symbolic link: a link to a folder is a file here.
		struct stat info;
		const bool isFolder = lstat(entryPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
		if (isFolder && !ZelUrl_isBundle(entryUrl.c_str()))
		{
			if (type == ZelFileType_Folder)
				ZelListAppendValue_ZelText(files, ZelText_make(entryUrl.c_str()));
			// A folder already open further up (a bind mount of an ancestor) would repeat forever.
			if (includeSubfolders && !open.count(FolderId(info.st_dev, info.st_ino)))
			{
				Level sub;
				if (readFolder(entryPath, sub))
				{
					open.insert(sub.id);
					stack.push_back(std::move(sub));
				}
			}
		}
		else if (ZelFileType_isFileOfType(entryUrl.c_str(), type))
			ZelListAppendValue_ZelText(files, ZelText_make(entryUrl.c_str()));
	}
	return files;
}

}

/// Lists `folder` (a URL or a path; normalised first). A missing folder text
/// leaves `files` as it was; a remote URL gives an empty list.
extern "C" void zel_file_list__nodeEvent(ZelText folder, ZelBoolean includeSubfolders, ZelFileType fileType,
										 ZelList_ZelText *files)
{
	if (!folder)
		return;
	ZelUrl url = ZelUrl_normalize(folder, 0);
	ZelRetain(url);
	ZelText path = ZelUrl_getPosixPath(url);
	ZelRetain(path);
	if (!path)
	{
		ZEL_LOG_ERROR("Couldn't list files in '%s' because remote URLs are not supported.",
					  zel::url::redactPassword(url).c_str());
		*files = ZelListCreate_ZelText();
	}
	else
		// "file:" alone is the root folder (normalising drops the trailing "/" of "file:/").
		*files = listFiles(path[0] ? path : "/", includeSubfolders != 0, fileType);
	ZelRelease(url);
	ZelRelease(path);
}
