/*
 * Holds the application shell's process-wide state, each group of it under its own mutex, and
 * finds the program's folders on disk. Hooks, the shell initialiser and menu actions are fetched
 * under a lock but run after it is released, so one that comes back for the same lock doesn't
 * deadlock. Shell set-up is handed to the main thread, which also puts competing first calls in
 * order. User paths depend on the launch directory, so it must be recorded before the process
 * moves to "/".
 */
#include "ZelApp.h"

#include "ZelDispatch.h"
#include "ZelLog.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

#define APP_LOG(...) ZelLog(ZelLog_moduleName(), "ZelApp", __LINE__, __func__, __VA_ARGS__)

extern "C" {
pthread_t ZelApp_mainThread;
void *ZelApp_splashWindow = nullptr;
double ZelApp_windowFadeSeconds = 0.25;
int32_t ZelGraphicsWindowDefaultWidth = 1024;
}

namespace
{
std::mutex hooksMutex;
ZelAppRuntimeHooks runtimeHooks;

std::mutex initMutex;
std::function<void()> shellInitialiser;
std::atomic<bool> shellInitialised{false};

std::mutex menuMutex;
std::shared_ptr<ZelMenu> mainMenu;

std::mutex launchMutex;
bool launchRecorded = false;
std::string recordedLaunchDirectory;

/// The process's current directory, or "" (logged) when it cannot be read.
std::string currentDirectory()
{
	char *current = getcwd(nullptr, 0);
	if (!current)
	{
		APP_LOG("Error: The working directory is unknown: %s", strerror(errno));
		return "";
	}
	std::string directory = current;
	free(current);
	return directory;
}

/// Texts handed out as borrowed for the life of the process: each distinct text is kept once.
const char *intern(const std::string &text)
{
	// A set's nodes never move and nothing is erased, so the pointers stay valid as texts are
	// added. The set itself is never freed, so they also hold during exit handlers.
	static std::mutex mutex;
	static std::set<std::string> *texts = new std::set<std::string>;
	std::lock_guard<std::mutex> lock(mutex);
	return texts->insert(text).first->c_str();
}

bool isDirectory(const std::string &path)
{
	struct stat info;
	return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

/// The executable's path, or "" when unknown or longer than 1,024 characters.
std::string executablePath()
{
	char buffer[1025];
	ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
	if (length < 0)
	{
		APP_LOG("Error: The executable's path is unknown: %s", strerror(errno));
		return "";
	}
	// readlink cuts a long path silently and adds no terminator. The spare byte tells the cases
	// apart: 1,024 characters return 1024 and pass, while a longer path fills all 1025 and is
	// refused.
	if (static_cast<size_t>(length) >= sizeof buffer)
	{
		APP_LOG("Error: The executable's path is longer than %zu characters.", sizeof buffer - 1);
		return "";
	}
	return std::string(buffer, static_cast<size_t>(length));
}

std::string findResourcesPath()
{
	std::string path = executablePath();
	size_t slash = path.rfind('/');
	if (slash == std::string::npos)
		return "";
	std::string folder = path.substr(0, slash);
	// Installed: <prefix>/bin/qoba beside <prefix>/share/qoba.
	size_t binSlash = folder.rfind('/');
	// For /opt/q/bin/qoba the folder is /opt/q/bin, so /opt/q/share/qoba is tried.
	if (binSlash != std::string::npos && folder.compare(binSlash + 1, std::string::npos, "bin") == 0)
	{
		std::string installed = folder.substr(0, binSlash) + "/share/qoba";
		if (isDirectory(installed))
			return installed;
	}
	// Run from the build tree: the executable sits a few folders below the build's resources folder.
	for (int up = 0; up <= 3 && !folder.empty(); ++up)
	{
		// From /b/x/y/qoba this tries /b/x/y/resources, /b/x/resources and /b/resources, then
		// stops as the folder becomes empty.
		std::string candidate = folder + "/resources";
		if (isDirectory(candidate))
			return candidate;
		size_t parent = folder.rfind('/');
		if (parent == std::string::npos)
			break;
		folder.resize(parent);
	}
	return "";
}
}

extern "C" {

void ZelApp_init(bool isGuiApplication)
{
	if (!isGuiApplication || shellInitialised.load())
		return;
	std::function<void()> initialise = [] {
		std::function<void()> initialiser;
		{
			std::lock_guard<std::mutex> lock(initMutex);
			// Two threads may both pass the unlocked test above. Their blocks run one after the
			// other on the main thread, and the later one stops here.
			if (shellInitialised.load())
				return;
			initialiser = shellInitialiser;
		}
		if (initialiser)
			initialiser();
		// Set only after the initialiser returns, so a thread that reads true finds the set-up
		// finished. It is set without an initialiser too, and one installed later then never runs.
		shellInitialised.store(true);
	};
	ZelApp_executeOnMainThread(initialise);
}

bool ZelApp_isInitialised(void)
{
	return shellInitialised.load();
}

char *ZelApp_getName(void)
{
	return strdup(QOBA_APP_TITLE);
}

const char *ZelApp_getResourcesPath(void)
{
	// Looked up once, at the first call; a failed lookup is kept as well, so a folder created
	// later isn't noticed.
	static const char *resources = [] {
		std::string path = findResourcesPath();
		return path.empty() ? nullptr : intern(path);
	}();
	return resources;
}

const char *ZelGetFrameworkOrRunnerFrameworkPath(void)
{
	const char *overridePath = getenv("QOBA_FRAMEWORK_PATH");
	// The override is returned without checking that the folder exists, unlike the fallback below.
	if (overridePath && *overridePath)
		return intern(zel::app::resolveUserPath(overridePath));
	const char *resources = ZelApp_getResourcesPath();
	if (!resources)
		return nullptr;
	std::string framework = std::string(resources) + "/framework";
	return isDirectory(framework) ? intern(framework) : nullptr;
}

const char *ZelGetWorkingDirectory(void)
{
	// One text per thread, so another thread's call can't change the text this caller is reading.
	thread_local std::string directory;
	std::function<std::string()> hook;
	{
		std::lock_guard<std::mutex> lock(hooksMutex);
		hook = runtimeHooks.workingDirectory;
	}
	directory = hook ? hook() : std::string();
	if (directory.empty())
		directory = currentDirectory();
	return directory.c_str();
}

void ZelStopComposition(void)
{
	std::function<void()> hook;
	{
		std::lock_guard<std::mutex> lock(hooksMutex);
		hook = runtimeHooks.stopComposition;
	}
	if (hook)
		hook();
}

// Nothing is counted here: pairing the calls is left to the hooks.
void ZelDisableTermination(void)
{
	std::function<void()> hook;
	{
		std::lock_guard<std::mutex> lock(hooksMutex);
		hook = runtimeHooks.disableTermination;
	}
	if (hook)
		hook();
}

void ZelEnableTermination(void)
{
	std::function<void()> hook;
	{
		std::lock_guard<std::mutex> lock(hooksMutex);
		hook = runtimeHooks.enableTermination;
	}
	if (hook)
		hook();
}

}

void ZelApp_executeOnMainThread(std::function<void()> block)
{
	if (!block)
	{
		APP_LOG("Error: No block to run on the main thread.");
		return;
	}
	// No thread counts as the main one until ZelDispatch_setMainThread has been called.
	if (ZelDispatch_isMainThread())
	{
		block();
		return;
	}
	ZelDispatch_sync(ZelDispatch_getMainQueue(), std::move(block));
}

void ZelApp_setRuntimeHooks(ZelAppRuntimeHooks hooks)
{
	std::lock_guard<std::mutex> lock(hooksMutex);
	runtimeHooks = std::move(hooks);
}

void ZelApp_setShellInitialiser(std::function<void()> initialiser)
{
	std::lock_guard<std::mutex> lock(initMutex);
	shellInitialiser = std::move(initialiser);
}

// ---------------------------------------------------------------- the launch directory

void zel::app::enterRootDirectory(void)
{
	std::lock_guard<std::mutex> lock(launchMutex);
	if (launchRecorded)
		return;
	recordedLaunchDirectory = currentDirectory();
	// Set even when the directory is unknown (""), so a later call can't record "/" in its place.
	launchRecorded = true;
	if (chdir("/") != 0)
		APP_LOG("Error: Couldn't change the working directory to \"/\": %s", strerror(errno));
}

std::string zel::app::launchDirectory(void)
{
	{
		std::lock_guard<std::mutex> lock(launchMutex);
		if (launchRecorded)
			return recordedLaunchDirectory;
	}
	return currentDirectory();
}

std::string zel::app::resolveUserPath(const std::string &path)
{
	if (path.empty() || path[0] == '/')
		return path;
	std::string folder = launchDirectory();
	// With no known folder the path stays relative, and so is read from the process's current
	// directory.
	if (folder.empty())
		return path;
	// Started in "/", "a" gives "/a" rather than "//a"; started in "/home", it gives "/home/a".
	return folder.back() == '/' ? folder + path : folder + "/" + path;
}

// ---------------------------------------------------------------- menus

std::shared_ptr<ZelMenuItem> ZelMenu::itemWithTag(int64_t tag) const
{
	// Tag 0 finds the first untagged item, since 0 is the default.
	for (const std::shared_ptr<ZelMenuItem> &item : items)
		if (item && item->tag == tag)
			return item;
	return nullptr;
}

std::shared_ptr<ZelMenuItem> ZelMenu::itemForKeyEquivalent(const std::string &key, uint64_t modifiers) const
{
	// Items without a key equivalent hold "", which an empty key would otherwise match.
	if (key.empty())
		return nullptr;
	for (const std::shared_ptr<ZelMenuItem> &item : items)
	{
		if (!item)
			continue;
		// The whole modifier word must be equal: Command (1 << 20) doesn't match Command with
		// Shift, and other event bits must be masked off by the caller.
		if (item->keyEquivalent == key && item->keyEquivalentModifiers == modifiers)
			return item;
		if (item->submenu)
			if (std::shared_ptr<ZelMenuItem> found = item->submenu->itemForKeyEquivalent(key, modifiers))
				return found;
	}
	return nullptr;
}

std::shared_ptr<ZelMenu> ZelApp_setMenuItems(std::vector<std::shared_ptr<ZelMenuItem>> items)
{
	auto menu = std::make_shared<ZelMenu>();
	menu->items = std::move(items);
	std::lock_guard<std::mutex> lock(menuMutex);
	// Taking the old menu and installing the new one under one lock lets the caller restore
	// exactly what it replaced, through ZelApp_setMenu.
	std::shared_ptr<ZelMenu> previous = std::move(mainMenu);
	mainMenu = std::move(menu);
	return previous;
}

void ZelApp_setMenu(std::shared_ptr<ZelMenu> menu)
{
	if (!menu)
		return;
	std::lock_guard<std::mutex> lock(menuMutex);
	mainMenu = std::move(menu);
}

std::shared_ptr<ZelMenu> ZelApp_getMainMenu(void)
{
	std::lock_guard<std::mutex> lock(menuMutex);
	return mainMenu;
}

bool ZelApp_performKeyEquivalent(const std::string &key, uint64_t modifiers)
{
	// This reference keeps the menu alive even if the action installs another.
	std::shared_ptr<ZelMenu> menu = ZelApp_getMainMenu();
	if (!menu)
		return false;
	std::shared_ptr<ZelMenuItem> item = menu->itemForKeyEquivalent(key, modifiers);
	// Only the first match counts: when it is disabled or has no action, no later item with the
	// same keys is tried.
	if (!item || !item->action || (item->isEnabled && !item->isEnabled()))
		return false;
	item->action();
	return true;
}
