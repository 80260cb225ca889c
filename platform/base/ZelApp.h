#pragma once
/**
 * The application library: the shell around the composition.
 *
 * - The main thread: ZelApp_executeOnMainThread runs a block there (through
 *   the main queue, which the main loop drains).
 * - Stop and termination control, and the working directory: these ask the
 *   process's runtime through hooks that the process entry installs
 *   (ZelApp_setRuntimeHooks); before that, stop and termination do nothing and
 *   the working directory is the process's current directory.
 * - Menus: an in-process model (there is no native menu bar). The window code
 *   installs its menus while one of its windows is main and runs their key
 *   equivalents in its key path.
 * - Paths: the resources folder, found from the executable's own path, and
 *   the framework folder in it (licence texts); the launch directory, where
 *   the process was started before the process entry moved it to "/"
 *   (zel::app::enterRootDirectory), against which paths the user gave are read.
 *
 * Every function may be called from any thread unless its comment says otherwise.
 */

#include <pthread.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

extern "C" {

/// The main thread, recorded by the process entry before main (and by tests
/// that run a main loop of their own).
extern pthread_t ZelApp_mainThread;
/// The splash window, or NULL (there is none in this program).
extern void *ZelApp_splashWindow;
/// Seconds of a window's fade in and out.
extern double ZelApp_windowFadeSeconds;
/// A new window's content width in points; text scaling depends on it.
extern int32_t ZelGraphicsWindowDefaultWidth;

/// Sets up the application shell. `isGuiApplication` true (keyboard, mouse,
/// window code, start-up) sets up the window shell once; false (screens,
/// movies) only records the call. Repeatable: only the first true call acts.
void ZelApp_init(bool isGuiApplication);
/// True once ZelApp_init(true) has set up the shell.
bool ZelApp_isInitialised(void);

/// The application's name, malloc'ed; the caller frees it.
char *ZelApp_getName(void);

/// The framework folder (its licences are in Versions/2/Documentation/Licenses),
/// or NULL when none is found. Borrowed: valid for the life of the process.
/// Looked up in this order: the environment variable QOBA_FRAMEWORK_PATH when
/// it is set and not empty (a relative one read from the launch directory);
/// then "framework" in the resources folder (see ZelApp_getResourcesPath).
const char *ZelGetFrameworkOrRunnerFrameworkPath(void);
/// The bundle resources folder, or NULL: share/qoba beside the executable's
/// bin folder when installed, else a "resources" folder in the executable's
/// folder or up to three folders above it (the build tree). Borrowed: valid for
/// the life of the process.
const char *ZelApp_getResourcesPath(void);

/// The directory against which relative paths are resolved (the process's
/// current directory when the runtime was given none). Borrowed: the caller
/// neither frees nor keeps it; valid until the calling thread's next call.
const char *ZelGetWorkingDirectory(void);

/// Asks the composition to stop; returns at once.
void ZelStopComposition(void);
/// Hold off and allow quitting, in pairs: a stop asked for meanwhile waits.
void ZelDisableTermination(void);
void ZelEnableTermination(void);

}

/// Returns after `block` has run on the main thread. On the main thread it runs
/// at once; from another thread it waits until the main loop has run it (so the
/// caller must not hold anything the main thread may wait for). An empty block
/// is logged and ignored.
void ZelApp_executeOnMainThread(std::function<void()> block);

/// What the process's runtime offers the application library. Any member may
/// be empty (that operation then does nothing, or gives the current directory).
struct ZelAppRuntimeHooks
{
	std::function<void()> stopComposition;
	std::function<void()> disableTermination;
	std::function<void()> enableTermination;
	/// The runtime's working directory ("" means the current directory).
	std::function<std::string()> workingDirectory;
};
/// Installs the hooks (empty hooks remove them).
void ZelApp_setRuntimeHooks(ZelAppRuntimeHooks hooks);

namespace zel::app
{
/// The process entry's choice of working directory, the one a desktop starts
/// an application in: "/". The current directory is first recorded as the
/// launch directory. From "/" the program's own relative paths (the
/// composition's images) name files of the resources folder wherever the
/// program was started, and the process keeps no folder of the user's busy
/// (a drive that is to be unmounted, say). On the main thread, before the
/// runtime starts; later calls do nothing. A current directory that cannot be
/// read (it was removed) is logged, and the user's relative paths are then
/// read from "/"; a failed change to "/" is logged, and the process stays.
void enterRootDirectory(void);
/// The directory the process was started in: the one recorded by
/// enterRootDirectory, else the current directory; "" when unknown.
std::string launchDirectory(void);
/// A path the user gave (a folder named in the environment): a relative one
/// is read from the launch directory, as the user meant it; an absolute one,
/// and "", are returned as they are.
std::string resolveUserPath(const std::string &path);
}

/// Runs once, on the main thread, at the first ZelApp_init(true): the window
/// system's set-up. Install it before the composition starts.
void ZelApp_setShellInitialiser(std::function<void()> initialiser);

// ---------------------------------------------------------------- menus

/// Modifier bits of a key equivalent (the event record's bits).
enum : uint64_t
{
	ZelMenuModifier_Shift = 1ULL << 17,
	ZelMenuModifier_Control = 1ULL << 18,
	ZelMenuModifier_Option = 1ULL << 19,
	ZelMenuModifier_Command = 1ULL << 20,
};

struct ZelMenu;

/// One item: a title, an optional key equivalent with its modifiers, a tag
/// (0 for none), an action, an optional submenu, and an optional test of
/// whether it can be chosen now (none: always).
struct ZelMenuItem
{
	std::string title;
	std::string keyEquivalent;
	uint64_t keyEquivalentModifiers = 0;
	int64_t tag = 0;
	std::function<void()> action;
	std::shared_ptr<ZelMenu> submenu;
	std::function<bool()> isEnabled;
};

/// A menu: its items in order. Not locked: build a menu on one thread, then
/// hand it over; change an installed menu's titles only on the main thread.
struct ZelMenu
{
	std::vector<std::shared_ptr<ZelMenuItem>> items;

	/// The first item with `tag` among the items (not in submenus), or NULL.
	std::shared_ptr<ZelMenuItem> itemWithTag(int64_t tag) const;
	/// The first item, searching submenus depth first, whose key equivalent is
	/// `key` (case-sensitive) with exactly `modifiers`, or NULL. An empty key matches nothing.
	std::shared_ptr<ZelMenuItem> itemForKeyEquivalent(const std::string &key, uint64_t modifiers) const;
};

/// Installs a main menu made of `items` (top-level items whose submenus hold
/// the entries); returns the menu installed before (NULL when none was).
std::shared_ptr<ZelMenu> ZelApp_setMenuItems(std::vector<std::shared_ptr<ZelMenuItem>> items);
/// Installs `menu` as the main menu again. NULL does nothing.
void ZelApp_setMenu(std::shared_ptr<ZelMenu> menu);
/// The main menu now installed, or NULL.
std::shared_ptr<ZelMenu> ZelApp_getMainMenu(void);
/// Runs the action of the main menu's item for this key equivalent, if any
/// and enabled (on the calling thread, which should be the main thread). True when one ran.
bool ZelApp_performKeyEquivalent(const std::string &key, uint64_t modifiers);
