// The application library: main-thread execution, the runtime hooks, the
// working directory, the menu model and the framework path.

#include "LogCapture.h"
#include "ZelApp.h"
#include "ZelDispatch.h"
#include "ZelRuntimeEventLoop.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace
{

/// Runs the main loop on this (the test's main) thread until `done`, or fails after a minute.
void runMainLoopUntil(const std::atomic<bool> &done)
{
	// A steady clock, so that a change of the system time neither shortens nor stretches the
	// minute.
	auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
	while (!done.load())
	{
		ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the main loop waited too long";
		// Blocks handed over by other threads run inside this call, on the thread that makes it.
		// That is why the tests call this helper from the thread they registered as the main one.
		ZelEventLoop_processEvent(0);
	}
}

TEST(ZelAppTest, ExecuteOnMainThreadRunsThereAndWaitsOrRunsAtOnce)
{
	// Makes the thread running this test the main one; it has to come before any block is handed
	// over.
	ZelDispatch_setMainThread();
	std::thread::id mainThread = std::this_thread::get_id();

	// On the main thread: at once, without a drain.
	bool ranAtOnce = false;
	ZelApp_executeOnMainThread([&] { ranAtOnce = std::this_thread::get_id() == mainThread; });
	EXPECT_TRUE(ranAtOnce);

	// From workers: on the main thread, and each caller returns only after its block ran.
	constexpr int workers = 4;
	std::atomic<int> onMain{0}, returnedAfterRun{0}, finished{0};
	std::atomic<bool> allDone{false};
	std::vector<std::thread> threads;
	for (int i = 0; i < workers; ++i)
		threads.emplace_back([&] {
			// A plain bool on the worker's stack, set by the main thread. That works only because
			// the call does not return before the block has run.
			bool ran = false;
			ZelApp_executeOnMainThread([&] {
				if (std::this_thread::get_id() == mainThread)
					++onMain;
				ran = true;
			});
			if (ran)
				++returnedAfterRun;
			// Each worker gets a different count from the increment, so only the one that reaches
			// 4 sets `allDone`.
			if (++finished == workers)
				allDone = true;
		});
	// The loop must run before the joins: the workers wait for blocks that only this thread can
	// run, so joining first would wait for ever.
	runMainLoopUntil(allDone);
	for (std::thread &t : threads)
		t.join();
	EXPECT_EQ(onMain.load(), workers);
	EXPECT_EQ(returnedAfterRun.load(), workers);

	LogCapture log;
	// An empty function is not called, which would throw std::bad_function_call, but reported in
	// the log.
	ZelApp_executeOnMainThread({});
	EXPECT_TRUE(log.contains("No block to run on the main thread"));
}

TEST(ZelAppTest, InitSetsUpTheShellOnceOnTheMainThread)
{
	ZelDispatch_setMainThread();
	std::thread::id mainThread = std::this_thread::get_id();
	std::atomic<int> runs{0};
	std::atomic<bool> onMain{true};
	ZelApp_setShellInitialiser([&] {
		++runs;
		if (std::this_thread::get_id() != mainThread)
			onMain = false;
	});
	ZelApp_init(false);  // screens and movies: no shell
	EXPECT_EQ(runs.load(), 0);
	// This state belongs to the process, so the check holds only while nothing earlier in the same
	// process has called ZelApp_init(true).
	EXPECT_FALSE(ZelApp_isInitialised());

	std::atomic<bool> done{false};
	std::thread worker([&] {
		// Two calls from a worker and a third from the main thread still give one run, and that
		// one on the main thread.
		ZelApp_init(true);
		ZelApp_init(true);
		done = true;
	});
	runMainLoopUntil(done);
	worker.join();
	ZelApp_init(true);
	EXPECT_EQ(runs.load(), 1);
	EXPECT_TRUE(onMain.load());
	EXPECT_TRUE(ZelApp_isInitialised());
	// The initialiser refers to this test's locals, so it is taken out before they go.
	ZelApp_setShellInitialiser({});
}

TEST(ZelAppTest, StopTerminationAndWorkingDirectoryGoThroughTheRuntimeHooks)
{
	// With a null buffer getcwd allocates the string itself, hence the free at the end.
	char *cwd = getcwd(nullptr, 0);
	// No hooks: nothing happens, and the working directory is the current one.
	ZelApp_setRuntimeHooks({});
	ZelStopComposition();
	ZelDisableTermination();
	ZelEnableTermination();
	EXPECT_STREQ(ZelGetWorkingDirectory(), cwd);

	int stops = 0, disables = 0, enables = 0;
	std::string runtimeDirectory;
	ZelAppRuntimeHooks hooks;
	hooks.stopComposition = [&] { ++stops; };
	hooks.disableTermination = [&] { ++disables; };
	hooks.enableTermination = [&] { ++enables; };
	// Reads the variable at each call, so the directory assigned further down is seen without
	// setting the hooks again.
	hooks.workingDirectory = [&] { return runtimeDirectory; };
	ZelApp_setRuntimeHooks(hooks);
	ZelStopComposition();
	ZelDisableTermination();
	ZelDisableTermination();
	ZelEnableTermination();
	// Calls are passed on one for one: two disables and one enable arrive as such, with no pairing
	// or counting in between.
	EXPECT_EQ(stops, 1);
	EXPECT_EQ(disables, 2);
	EXPECT_EQ(enables, 1);

	// An empty runtime directory means the process's current directory.
	EXPECT_STREQ(ZelGetWorkingDirectory(), cwd);
	runtimeDirectory = "/srv/movies";
	EXPECT_STREQ(ZelGetWorkingDirectory(), "/srv/movies");
	// The hooks hold references to this test's counters and directory, so they are cleared before
	// the test ends.
	ZelApp_setRuntimeHooks({});
	free(cwd);
}

TEST(ZelAppTest, MenusAreInstalledRestoredAndAnswerKeyEquivalents)
{
	int fullScreenToggles = 0, minimises = 0;
	auto fullScreen = std::make_shared<ZelMenuItem>();
	fullScreen->title = "Enter Full Screen";
	fullScreen->keyEquivalent = "f";
	fullScreen->keyEquivalentModifiers = ZelMenuModifier_Command;
	fullScreen->tag = 1001;
	fullScreen->action = [&] { ++fullScreenToggles; };
	// The tags lie at two levels, 1000 on the top item and 1001 inside its submenu, so the lookups
	// below can tell whether a search goes down into submenus.
	auto view = std::make_shared<ZelMenuItem>();
	view->tag = 1000;
	view->submenu = std::make_shared<ZelMenu>();
	view->submenu->items = {fullScreen};
	auto minimise = std::make_shared<ZelMenuItem>();
	minimise->title = "Minimize";
	minimise->keyEquivalent = "m";
	minimise->keyEquivalentModifiers = ZelMenuModifier_Command;
	minimise->action = [&] { ++minimises; };
	auto window = std::make_shared<ZelMenuItem>();
	window->submenu = std::make_shared<ZelMenu>();
	window->submenu->items = {minimise};

	std::shared_ptr<ZelMenu> before = ZelApp_getMainMenu();
	// Installing hands back the menu it replaced, which is how a caller can restore it later.
	std::shared_ptr<ZelMenu> old = ZelApp_setMenuItems({view, window});
	EXPECT_EQ(old, before);
	std::shared_ptr<ZelMenu> installed = ZelApp_getMainMenu();
	ASSERT_NE(installed, nullptr);
	ASSERT_NE(installed->itemWithTag(1000), nullptr);
	EXPECT_EQ(installed->itemWithTag(1000)->submenu->itemWithTag(1001), fullScreen);
	EXPECT_EQ(installed->itemWithTag(1001), nullptr);  // only the menu's own items

	// Key equivalents, unlike tags, are looked for inside submenus. Key and modifiers must both
	// match exactly: an added Option or a capital F finds nothing.
	EXPECT_TRUE(ZelApp_performKeyEquivalent("f", ZelMenuModifier_Command));
	EXPECT_FALSE(ZelApp_performKeyEquivalent("f", ZelMenuModifier_Command | ZelMenuModifier_Option));
	EXPECT_FALSE(ZelApp_performKeyEquivalent("F", ZelMenuModifier_Command));
	// The two top items were given no key equivalent, and an empty key must not pick one of them.
	EXPECT_FALSE(ZelApp_performKeyEquivalent("", 0));
	EXPECT_TRUE(ZelApp_performKeyEquivalent("m", ZelMenuModifier_Command));
	// Of all the tries with f or F only the first ran the action, so a refused key has no side
	// effect.
	EXPECT_EQ(fullScreenToggles, 1);
	EXPECT_EQ(minimises, 1);

	// A second window's menu replaces it; restoring gives the first back; NULL changes nothing.
	std::shared_ptr<ZelMenu> first = ZelApp_setMenuItems({window});
	EXPECT_EQ(first, installed);
	// The menu now installed holds only `window`, so the f item is out of reach although it still
	// exists.
	EXPECT_FALSE(ZelApp_performKeyEquivalent("f", ZelMenuModifier_Command));
	ZelApp_setMenu(first);
	EXPECT_EQ(ZelApp_getMainMenu(), installed);
	ZelApp_setMenu(nullptr);
	EXPECT_EQ(ZelApp_getMainMenu(), installed);
	// Puts back the menu from before the test, whose own items refer to local counters.
	ZelApp_setMenu(old);
}

TEST(ZelAppTest, NameDefaultsAndFrameworkOverride)
{
	char *name = ZelApp_getName();
	EXPECT_STREQ(name, "QOBA");
	free(name);  // the caller's copy
	EXPECT_EQ(ZelGraphicsWindowDefaultWidth, 1024);
	EXPECT_EQ(ZelApp_splashWindow, nullptr);
	EXPECT_GT(ZelApp_windowFadeSeconds, 0);

	// The last argument, 1, replaces a value that the environment may already hold.
	setenv("QOBA_FRAMEWORK_PATH", "/opt/qoba-test/framework", 1);
	const char *first = ZelGetFrameworkOrRunnerFrameworkPath();
	EXPECT_STREQ(first, "/opt/qoba-test/framework");
	// Compares the two pointers, not their text: the second call must return the very same string.
	EXPECT_EQ(ZelGetFrameworkOrRunnerFrameworkPath(), first);  // borrowed, stable
	unsetenv("QOBA_FRAMEWORK_PATH");
	EXPECT_STREQ(first, "/opt/qoba-test/framework");  // still valid after the environment changed
}

}
