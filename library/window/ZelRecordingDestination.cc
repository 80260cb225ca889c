/*
 * Picks the folder and file name for a finished recording and moves it there from its temporary
 * path. Saving asks for the folder, builds a free name in it, then renames, copying only when the
 * target is on another file system. The folder set by the process sits in one mutex-guarded
 * string, while environment values are read afresh when that string is empty.
 */
#include "ZelRecordingDestination.h"

#include "ZelApp.h"
#include "ZelLog.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

#define RECORDING_LOG(...) ZelLog(ZelLog_moduleName(), "ZelRecordingDestination", __LINE__, __func__, __VA_ARGS__)

namespace
{
std::mutex folderMutex;
std::string commandLineFolder;

/// A folder named in the environment, a relative one as the user meant it; "" when unset.
std::string environmentFolder(const char *name)
{
	const char *value = getenv(name);
	return value ? zel::app::resolveUserPath(value) : "";
}
}

void ZelRecordingDestination_setFolder(const std::string &folder)
{
	std::lock_guard<std::mutex> lock(folderMutex);
	// Stored as given: unlike an environment value, it doesn't pass through resolveUserPath.
	commandLineFolder = folder;
}

std::string ZelRecordingDestination_getFolder(void)
{
	{
		std::lock_guard<std::mutex> lock(folderMutex);
		if (!commandLineFolder.empty())
			return commandLineFolder;
	}
	std::string folder = environmentFolder("QOBA_RECORDINGS_FOLDER");
	if (!folder.empty())
		return folder;
	folder = environmentFolder("XDG_VIDEOS_DIR");
	if (!folder.empty())
		return folder;
	const char *homeValue = getenv("HOME");
	// An empty HOME counts as unset; both give /tmp/Videos.
	std::string home = homeValue ? homeValue : "";
	return (home.empty() ? std::string("/tmp") : home) + "/Videos";
}

std::string ZelRecordingDestination_makePath(const std::string &folder, const std::string &appName, time_t when)
{
	struct tm local = {};
	// localtime_r fills the caller's own struct, so threads making paths at once don't share a
	// result.
	localtime_r(&when, &local);
	char stamp[64];
	strftime(stamp, sizeof stamp, "%Y-%m-%d at %H.%M.%S", &local);
	std::string stem = folder + "/" + appName + " " + stamp;
	std::string path = stem + ".mov";
	std::error_code error;
	// A taken name leads to " 2.mov", then " 3.mov". If the check itself fails, exists answers
	// false and the loop ends with the current path.
	for (int n = 2; std::filesystem::exists(path, error); ++n)
		path = stem + " " + std::to_string(n) + ".mov";
	return path;
}

std::string ZelRecordingDestination_save(const std::string &temporaryPath)
{
	std::string folder = ZelRecordingDestination_getFolder();
	std::error_code error;
	std::filesystem::create_directories(folder, error);
	char *name = ZelApp_getName();
	std::string path = ZelRecordingDestination_makePath(folder, name ? name : "Recording", time(nullptr));
	free(name);
	std::filesystem::rename(temporaryPath, path, error);
	if (error == std::errc::cross_device_link)
	{
		// Another file system: copy, and only then remove the original.
		error.clear();
		if (std::filesystem::copy_file(temporaryPath, path, error))
			std::filesystem::remove(temporaryPath, error);
	}
	if (error)
	{
		std::error_code ignored;
		// The destination is removed only while the original still exists, so the sole copy is
		// never deleted. This clears a partial copy, and also a whole one whose original couldn't
		// be removed. The separate error code keeps the first error for the log.
		if (std::filesystem::exists(temporaryPath, ignored))
			std::filesystem::remove(path, ignored);
		RECORDING_LOG("Error: Couldn't save the recording to \"%s\": %s. It stays at \"%s\".", path.c_str(),
			error.message().c_str(), temporaryPath.c_str());
		return "";
	}
	RECORDING_LOG("Saved the recording to \"%s\".", path.c_str());
	return path;
}
