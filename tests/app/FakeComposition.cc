// A small composition for the process tests: one node with a trigger port
// that fires every few milliseconds once started. It reports its steps on
// standard output, one line each:
//   setup, entry installed, instanceInit, ran on the main thread,
//   triggerStart, stop asked after <n> events, triggerStop, instanceFini
// QOBA_FAKE_STOP_AFTER=<n> makes the n-th event ask the composition to stop
// (through the application library); otherwise it runs until it is told to stop.
// QOBA_FAKE_WORK_AT_FINI=finishes leaves work on the pool at instanceFini that
// needs the main thread and then ends ("pool work ran on the main thread",
// "pool work ended"); =stuck leaves work that never ends. The program's own
// clean-up at exit says "exit's clean-up". QOBA_FAKE_SAY_DIRECTORIES=1 adds,
// after "setup", the directories it runs with: "working directory <runtime's>",
// "launch directory <where it was started>" and "framework <folder>".

#include "ZelApp.h"
#include "ZelCompositionFrame.h"
#include "ZelDispatch.h"
#include "ZelRuntime.h"
#include "ZelRuntimeContexts.h"

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace
{
std::atomic<bool> firing{false};
std::atomic<int> eventCount{0};
int stopAfter = 0;
std::thread firingThread;

void say(const char *line)
{
	printf("%s\n", line);
	fflush(stdout);
}

void fired()
{
	int count = ++eventCount;
	if (count == stopAfter)
	{
		printf("stop asked after %d events\n", count);
		fflush(stdout);
		ZelStopComposition();
	}
}

NodeContext *createContext(uint64_t)
{
	NodeContext *node = zelCreateNodeContext(false, false, 0);
	PortContext **ports = static_cast<PortContext **>(malloc(2 * sizeof(PortContext *)));
	ports[0] = zelCreatePortContext(nullptr, false, "");
	zelSetPortContextEventBlocking(ports[0], ZelPortEventBlocking_None);
	ports[1] = zelCreatePortContext(nullptr, true, "org.qoba.test.fake.Top:Fire:fired");
	zelSetNodeContextPortContexts(node, ports, 2);
	return node;
}

void setPortValue(CompositionState *, const char *, const char *, int, int, int, int, int)
{
}

char *getPortValue(CompositionState *, const char *, int, int)
{
	return nullptr;
}

void fireTriggerPortEvent(CompositionState *, const char *)
{
}

void releasePortData(void *, uint64_t)
{
}

void addNodeMetadata(CompositionState *state)
{
	say("setup");
	if (getenv("QOBA_FAKE_SAY_DIRECTORIES"))
	{
		char *working = zelGetWorkingDirectory(nullptr);
		const char *framework = ZelGetFrameworkOrRunnerFrameworkPath();
		printf("working directory %s\nlaunch directory %s\nframework %s\n", working ? working : "(none)",
			   zel::app::launchDirectory().c_str(), framework ? framework : "(none)");
		fflush(stdout);
		free(working);
	}
	zelAddNodeMetadata(state, "Fire", createContext, setPortValue, getPortValue, fireTriggerPortEvent, releasePortData);
	zelAddPortMetadata(state, "Fire:refresh", "refresh", 0, nullptr);
	zelAddPortMetadata(state, "Fire:fired", "fired", 0, nullptr);
}

void instanceInit(CompositionState *)
{
	say("instanceInit");
	bool onMainThread = false;
	ZelApp_executeOnMainThread([&onMainThread] { onMainThread = pthread_equal(pthread_self(), ZelApp_mainThread) && ZelDispatch_isMainThread(); });
	if (onMainThread)
		say("ran on the main thread");
}

void triggerStart(CompositionState *state)
{
	auto entry = reinterpret_cast<void (*)(void)>(const_cast<void *>(
		zelGetPortContextTriggerFunction(zelGetNodeContextPortContext(zelGetNodeContext(state, 0), 1))));
	if (entry == fired)
		say("entry installed");
	firing = true;
	firingThread = std::thread([entry] {
		while (firing.load())
		{
			if (entry)
				entry();
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
		}
	});
	say("triggerStart");
}

void triggerStop(CompositionState *)
{
	firing = false;
	if (firingThread.joinable())
		firingThread.join();
	say("triggerStop");
}

/// What the program's clean-up at exit looks like to work still running.
struct ExitCleanUp
{
	~ExitCleanUp() { say("exit's clean-up"); }
} exitCleanUp;

void instanceFini(CompositionState *)
{
	say("instanceFini");
	const char *work = getenv("QOBA_FAKE_WORK_AT_FINI");
	ZelDispatchQueue global = ZelDispatch_getGlobalQueue(ZelDispatchPriority_Default);
	if (work && strcmp(work, "finishes") == 0)
		ZelDispatch_async(global, [] {
			std::this_thread::sleep_for(std::chrono::milliseconds(300));
			ZelApp_executeOnMainThread([] { say("pool work ran on the main thread"); });
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
			say("pool work ended");
		});
	else if (work && strcmp(work, "stuck") == 0)
		ZelDispatch_async(global, [] {
			for (;;)
				std::this_thread::sleep_for(std::chrono::seconds(1));
		});
}

void installTriggerFunctions(CompositionState *state)
{
	zelSetPortContextTriggerFunction(zelGetNodeContextPortContext(zelGetNodeContext(state, 0), 1), reinterpret_cast<const void *>(fired));
}

const ZelCompositionDefinition definition = {
	"test.fakeComposition", "test_fakeComposition", "{\"title\":\"Fake\"}", nullptr,
	addNodeMetadata, nullptr, instanceInit, instanceFini, triggerStart, triggerStop, nullptr, nullptr,
	installTriggerFunctions,
};

struct Registration
{
	Registration()
	{
		if (const char *text = getenv("QOBA_FAKE_STOP_AFTER"))
			stopAfter = atoi(text);
		ZelCompositionFrame_register(&definition);
	}
} registration;
}
