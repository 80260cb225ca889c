// Fuzz target for dropped files: the path lists that the window system hands
// a window (any bytes: spaces, "%", "#", ":", names that are not UTF-8,
// relative and odd paths) made into drag events, their JSON and the URLs the
// composition takes from them; and folders of any names and entries (files,
// folders, FIFOs, symbolic links to anywhere, loops included) dropped and
// listed as the composition lists a dropped folder.
//
// Each input of "folder" builds its entries in a scratch folder of the
// process's own, which it empties again.

#include "ZelFuzzSupport.h"

#include "ZelDragClasses.h"
#include "ZelUiEntries.h"
#include "ZelDragEvent.h"
#include "ZelFileClasses.h"
#include "ZelFileEntries.h"
#include "ZelFileType.h"
#include "ZelList_ZelUrl.h"
#include "ZelUrl.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>

namespace
{

using namespace zel::fuzz;

/// The POSIX path of a file URL ("" for the root folder's).
std::string pathOf(ZelUrl url)
{
	std::string path = takeText(ZelUrl_getPosixPath(url));
	return path.empty() ? "/" : path;
}

/// The path of a canonical URL, which normalises to itself (but for one that
/// still ends in "/": each normalisation removes one).
std::string canonicalPathOf(ZelUrl url)
{
	ZelUrl normal = ZelUrl_normalize(url, 0);
	ZelRetain(normal);
	if (strcmp(normal, url) != 0 && (!*url || url[strlen(url) - 1] != '/'))
		fail("a canonical URL does not normalise to itself", url, normal);
	ZelRelease(normal);
	return pathOf(url);
}

/// Whether `path` is absolute, with no empty, "." or ".." part (which a URL could spell otherwise).
bool isPlain(const std::string &path)
{
	if (path.empty() || path[0] != '/')
		return false;
	for (size_t start = 1; start <= path.size();)
	{
		size_t end = std::min(path.find('/', start), path.size());
		std::string part = path.substr(start, end - start);
		if ((part.empty() && path.size() > 1) || part == "." || part == "..")
			return false;
		start = end + 1;
	}
	return true;
}

/// The drag event of a drop of `paths`, checked: its JSON reads back to an
/// equal event, its URLs are the paths in their order, each absolute path's
/// URL a file URL that gives its bytes back.
ZelDragEvent dropped(ZelPoint2d position, const std::vector<std::string> &paths)
{
	ZelDragEvent event = zel::input::makeDragEvent(position, paths);
	ZelDragEvent_retain(event);
	if (ZelListGetCount_ZelUrl(event.urls) != paths.size())
		fail("a drag event with another number of URLs than paths dropped");
	for (size_t i = 0; i < paths.size(); ++i)
	{
		const std::string &path = paths[i];
		ZelUrl url = ZelListGetValue_ZelUrl(event.urls, i + 1);
		if (!isValid(url))
			fail("a dropped path's URL is not UTF-8", path, url ? url : "");
		// One trailing "/" is dropped; a path that exists is its real path.
		std::string expected = path.size() > 1 && path.back() == '/' ? path.substr(0, path.size() - 1) : path;
		if (char *real = realpath(expected.c_str(), nullptr))
		{
			expected = real;
			free(real);
		}
		// (A text that is no path, as a window system never hands, is only made into some URL.)
		if (path[0] != '/')
			continue;
		std::string back = canonicalPathOf(url);
		if (isPlain(expected) && back != expected)
			fail("a dropped path does not come back from its URL", path, back);
	}
	json_object *json = ZelDragEvent_getJson(event);
	ZelDragEvent back = ZelDragEvent_makeFromJson(json);
	json_object_put(json);
	ZelDragEvent_retain(back);
	if (!ZelDragEvent_areEqual(event, back))
		fail("a drag event's JSON does not read back to it", take(ZelDragEvent_getString(event)), take(ZelDragEvent_getString(back)));
	free(ZelDragEvent_getSummary(back));
	ZelDragEvent_release(back);
	return event;
}

void pathsCase(FuzzedDataProvider &data)
{
	ZelPoint2d position = ZelPoint2d_make(data.ConsumeFloatingPoint<float>(), data.ConsumeFloatingPoint<float>());
	std::vector<std::string> paths;
	while (data.remaining_bytes() > 0 && paths.size() < 8)
	{
		std::string path = data.ConsumeRandomLengthString(300);
		if (path.empty())
			continue;
		// Window systems hand absolute paths; a few are left as they come.
		if (path[0] != '/' && data.ConsumeIntegralInRange<int>(0, 3) != 0)
			path = "/" + path;
		paths.push_back(path.substr(0, path.find('\0')));
		if (paths.back().empty())
			paths.pop_back();
	}
	ZelDragEvent event = dropped(position, paths);
	ZelPoint2d at;
	ZelList_ZelText urls = nullptr;
	zel_ui_get_drag__nodeEvent(event, &at, &urls);
	ZelList_ZelText_retain(urls);
	if (ZelListGetCount_ZelText(urls) != paths.size())
		fail("the drag values hold another number of URLs than the drag");
	ZelList_ZelText_release(urls);
	ZelDragEvent_release(event);
}

/// A folder of the process's own in which each input builds its entries.
const std::string &scratch()
{
	static const std::string *folder = [] {
		std::string pattern = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/zel-fuzz-drop-XXXXXX";
		if (!mkdtemp(pattern.data()))
			fail("no scratch folder", pattern);
		static std::string made = pattern;
		atexit([] {
			nftw(made.c_str(), [](const char *path, const struct stat *, int, struct FTW *) { return remove(path); }, 16, FTW_DEPTH | FTW_PHYS);
		});
		return new std::string(pattern + "/dropped");
	}();
	return *folder;
}

void empty(const std::string &folder)
{
	nftw(folder.c_str(), [](const char *path, const struct stat *, int, struct FTW *) { return remove(path); }, 16, FTW_DEPTH | FTW_PHYS);
}

/// A name of any bytes but "/" and NUL, never "." or ".." (and not empty).
std::string entryName(FuzzedDataProvider &data)
{
	std::string name = data.ConsumeRandomLengthString(40);
	for (char &c : name)
		if (c == '/' || c == '\0')
			c = '_';
	if (name.empty() || name == "." || name == "..")
		name += "x";
	return name;
}

void folderCase(FuzzedDataProvider &data)
{
	const std::string &folder = scratch();
	// Each input empties it again when done; one that did not (a finding) left it behind.
	if (mkdir(folder.c_str(), 0755) != 0 && (empty(folder), mkdir(folder.c_str(), 0755) != 0))
		fail("the scratch folder cannot be made", folder);
	static const char *const extensions[] = {".mp4", ".mov", ".MOV", ".avi", ".m4v", ".mkv", ".txt", "", ".mp4.part", ".app"};
	std::set<std::string> files;  // top-level entries that are not folders, by name
	std::vector<std::string> folders = {folder};
	for (int i = 0, count = data.ConsumeIntegralInRange<int>(0, 8); i < count; ++i)
	{
		size_t parent = data.ConsumeIntegralInRange<size_t>(0, folders.size() - 1);
		std::string name = entryName(data) + data.PickValueInArray(extensions);
		std::string path = folders[parent] + "/" + name;
		bool top = parent == 0;
		switch (data.ConsumeIntegralInRange<int>(0, 3))
		{
		case 0:
			if (FILE *file = fopen(path.c_str(), "wx"))
			{
				fclose(file);
				if (top)
					files.insert(name);
			}
			break;
		case 1:
			if (mkdir(path.c_str(), 0755) == 0)
				folders.push_back(path);
			break;
		case 2:
			if (mkfifo(path.c_str(), 0644) == 0 && top)
				files.insert(name);
			break;
		default:
		{
			static const char *const targets[] = {".", "..", "/", "loop", ""};
			std::string target = data.ConsumeBool() ? std::string(data.PickValueInArray(targets)) : entryName(data);
			if (target == "loop" || target.empty())
				target = name;  // a link to itself
			if (symlink(target.c_str(), path.c_str()) == 0 && top)
				files.insert(name);
			break;
		}
		}
	}

	// Dropped on a window, as the window system hands it, then listed as the composition lists it.
	ZelDragEvent event = dropped(ZelPoint2d_make(0, 0), {folder});
	ZelUrl url = ZelListGetValue_ZelUrl(event.urls, 1);
	ZelBoolean isFolder = false;
	zel_file_isFolder__nodeEvent(url, &isFolder);
	if (!isFolder)
		fail("a dropped folder is not a folder", url);
	bool subfolders = data.ConsumeBool();
	ZelFileType type = data.ConsumeBool() ? ZelFileType_Movie : data.ConsumeBool() ? ZelFileType_Any : ZelFileType_Folder;
	ZelList_ZelText listed = nullptr;
	zel_file_list__nodeEvent(url, subfolders, type, &listed);
	ZelList_ZelText_retain(listed);
	std::multiset<std::string> found;
	for (uint64_t i = 1; i <= ZelListGetCount_ZelText(listed); ++i)
	{
		ZelText file = ZelListGetValue_ZelText(listed, i);
		// The listing's URLs are not canonical ("file://" and the path, links as they are).
		std::string path = pathOf(file);
		struct stat info;
		if (path.compare(0, folder.size() + 1, folder + "/") != 0 || lstat(path.c_str(), &info) != 0)
			fail("a listed URL names no entry of the dropped folder", file, path);
		if (path.find('/', folder.size() + 1) == std::string::npos)
			found.insert(path.substr(folder.size() + 1));
	}
	// Every top-level entry that is not a folder (a link too, wherever it points) is listed once
	// when its type fits (under the folder type, a link to a folder fits).
	for (const std::string &name : files)
	{
		if (type == ZelFileType_Folder)
			break;
		// Its URL as the listing makes it: a link stays a link (normalising would resolve it).
		std::string entry = "file:" + takeText(ZelUrl_escapeUTF8(takeText(ZelUrl_escapePosixPath((folder + "/" + name).c_str())).c_str()));
		bool fits = type == ZelFileType_Any || (type == ZelFileType_Movie && ZelFileType_isFileOfType(entry.c_str(), ZelFileType_Movie));
		if (found.count(name) != (fits && name[0] != '.' ? 1u : 0u))
			fail("a dropped folder's file is listed another number of times than its type says", name, std::to_string(found.count(name)));
	}
	ZelList_ZelText_release(listed);
	ZelDragEvent_release(event);
	empty(folder);
}

std::vector<Case> cases()
{
	return {{"paths", pathsCase}, {"folder", folderCase}};
}

}

ZEL_FUZZ_TARGET(cases)
