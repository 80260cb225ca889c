// The composition frame: a definition driven through its interface by a
// runtime state, the trigger entries it installs, and the exported functions.

#include "LogCapture.h"
#include "ZelCompositionFrame.h"
#include "ZelRuntime.h"
#include "ZelRuntimeContexts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace
{

// Checks the composition frame in two ways: a full run driven by a ZelRuntimeState, and direct
// calls of the exported functions after registration. The definition's callbacks build a small
// composition, Top with an instance Sub inside it, and write what they were asked into one shared
// list through note(). The tests then compare that list as exact text, so order, identifier and
// runtime are checked together. The definition reaches its runtime through frameRuntime, which
// each test points at its own local runtime and clears at the end.
ZelRuntimeState *frameRuntime = nullptr;
// Guards the call list, since callbacks may arrive on another thread than the test's.
std::mutex callsMutex;
std::vector<std::string> calls;
// Copied out by triggerStart, because the contexts holding the functions are gone by the time the
// test can look.
const void *installedTop = nullptr;
const void *installedRelay = nullptr;

// Writes entries such as "triggerStart Top". A null state gives "(none)", and a state of another
// runtime adds " (other runtime)", so either one fails the exact comparison in the tests.
void note(CompositionState *state, const std::string &what)
{
	std::lock_guard<std::mutex> lock(callsMutex);
	std::string identifier = state ? state->compositionIdentifier : "(none)";
	bool ownRuntime = state && state->runtimeState == frameRuntime;
	calls.push_back(what + " " + identifier + (ownRuntime ? "" : " (other runtime)"));
	// No state is made current by the frame.
	if (zelGetCurrentCompositionStateFromThreadLocalStorage())
		calls.push_back("a state was current");
}

// Empty, as the tests look only at the addresses.
void topEntry() {}
void relayEntry() {}

NodeContext *createContext(uint64_t)
{
	NodeContext *node = zelCreateNodeContext(false, false, 0);
	// The allocation, the slots filled and the count passed to zelSetNodeContextPortContexts must
	// agree: slots 0 to 2, count 3.
	PortContext **ports = static_cast<PortContext **>(malloc(3 * sizeof(PortContext *)));
	ports[0] = zelCreatePortContext(nullptr, false, "");
	zelSetPortContextEventBlocking(ports[0], ZelPortEventBlocking_None);
	ports[1] = zelCreatePortContext(nullptr, false, "");
	// Index 2 is the trigger port that installTriggerFunctions and triggerStart look up; moving it
	// means changing both.
	ports[2] = zelCreatePortContext(nullptr, true, "org.qoba.test.frame.spunOff");
	zelSetNodeContextPortContexts(node, ports, 3);
	return node;
}

NodeContext *createInstanceContext(uint64_t)
{
	// The count of 1 matches the single node that addNodeMetadata registers under "Top/Sub".
	return zelCreateNodeContext(false, true, 1);
}

void setPort(CompositionState *, const char *, const char *, int, int, int, int, int) {}
char *getPort(CompositionState *, const char *, int, int) { return nullptr; }
void firePort(CompositionState *, const char *) {}
void releasePort(void *, uint64_t) {}

// Ports are named by index: "Fire" with 3 ports gives "Fire:p0", "Fire:p1" and "Fire:p2". The
// count should match the port contexts that the create function makes; 0 adds none.
void addNode(CompositionState *state, const char *identifier, ZelCreateContextForNodeFunction create, int ports)
{
	zelAddNodeMetadata(state, identifier, create, setPort, getPort, firePort, releasePort);
	for (int i = 0; i < ports; ++i)
	{
		std::string port = std::string(identifier) + ":p" + std::to_string(i);
		zelAddPortMetadata(state, port.c_str(), ("p" + std::to_string(i)).c_str(), 0, nullptr);
	}
}

// Top: node 0 "Fire" (3 ports, trigger on 2), node 1 "Sub" (an instance whose
// node 0 "PublishedInputsTrigger" has its trigger on port 2).
void addNodeMetadata(CompositionState *state)
{
	note(state, "addNodeMetadata");
	addNode(state, "Fire", createContext, 3);
	addNode(state, "Sub", createInstanceContext, 0);
	// The state serves only to address the inner composition. What is registered through it
	// outlives it, as later callbacks reach the same node through fresh states with the same
	// identifier.
	CompositionState *sub = zelCreateCompositionState(state->runtimeState, "Top/Sub");
	addNode(sub, "PublishedInputsTrigger", createContext, 3);
	zelFreeCompositionState(sub);
}

// Puts the presence of node 0's context into the recorded text, so a call made too early shows up
// as a differing entry.
void performDataOnlyTransmissions(CompositionState *state)
{
	// Contexts exist by now.
	note(state, zelGetNodeContext(state, 0) ? "transmissions after contexts" : "transmissions before contexts");
}

void instanceInit(CompositionState *state) { note(state, "instanceInit"); }
void instanceFini(CompositionState *state) { note(state, "instanceFini"); }

void triggerStart(CompositionState *state)
{
	note(state, "triggerStart");
	// Read while the composition runs: the entries are already installed and the contexts still
	// exist.
	installedTop = zelGetPortContextTriggerFunction(zelGetNodeContextPortContext(zelGetNodeContext(state, 0), 2));
	CompositionState *sub = zelCreateCompositionState(state->runtimeState, "Top/Sub");
	installedRelay = zelGetPortContextTriggerFunction(zelGetNodeContextPortContext(zelGetNodeContext(sub, 0), 2));
	zelFreeCompositionState(sub);
}

void triggerStop(CompositionState *state) { note(state, "triggerStop"); }

void setPortValue(CompositionState *state, const char *port, const char *value, bool a, bool b, bool c, bool d, bool e)
{
	// One false flag among the five changes the text to "missing flags", so the caller has to pass
	// all of them as true.
	note(state, std::string("setPortValue ") + port + "=" + value + (a && b && c && d && e ? " all flags" : " missing flags"));
}

void setPublishedInput(CompositionState *state, const char *, const char *, bool) { note(state, "setPublished"); }

// Installs the entry on Fire's trigger and the relay on the instance's, as generated code does.
void installTriggerFunctions(CompositionState *state)
{
	note(state, zelGetNodeContext(state, 0) ? "installTriggerFunctions after contexts" : "installTriggerFunctions before contexts");
	zelSetPortContextTriggerFunction(zelGetNodeContextPortContext(zelGetNodeContext(state, 0), 2), reinterpret_cast<const void *>(topEntry));
	CompositionState *sub = zelCreateCompositionState(state->runtimeState, "Top/Sub");
	zelSetPortContextTriggerFunction(zelGetNodeContextPortContext(zelGetNodeContext(sub, 0), 2), reinterpret_cast<const void *>(relayEntry));
	zelFreeCompositionState(sub);
}

// Holds the address of frameRuntime, not its value, so a test can switch runtimes without touching
// or registering the definition again.
const ZelCompositionDefinition definition = {
	"test.frame", "test_frame", "{}", &frameRuntime,
	addNodeMetadata, performDataOnlyTransmissions, instanceInit, instanceFini, triggerStart, triggerStop,
	setPortValue, setPublishedInput, installTriggerFunctions,
};

class ZelCompositionFrameTest : public testing::Test
{
protected:
	void SetUp() override
	{
		// These variables are file-wide and would otherwise carry one test's results into the
		// next.
		calls.clear();
		installedTop = installedRelay = nullptr;
	}
	// Moves the list out and leaves it empty, so each check sees only the calls made since the
	// previous one.
	std::vector<std::string> takeCalls()
	{
		std::lock_guard<std::mutex> lock(callsMutex);
		return std::move(calls);
	}
};

TEST_F(ZelCompositionFrameTest, RuntimeDrivesTheDefinitionAndEntriesAreInstalled)
{
	ZelRuntimeState runtime;
	// Must be set before the start, because note() compares every state's runtime with it.
	frameRuntime = &runtime;
	using Frame = ZelCompositionFrameFor<definition>;
	runtime.setCompositionInterface(Frame::compositionInterface());
	runtime.init(nullptr, nullptr, nullptr, false, 0, -1, false, "", nullptr);
	LogCapture log;
	runtime.startComposition();
	Frame::setInputPortValue("Fire:p0", "1");
	runtime.stopCompositionAsOrderedByComposition();
	// An assertion, not an expectation: if the composition has not stopped, the test ends here and
	// does not go on to fini() and the checks.
	ASSERT_TRUE(runtime.waitUntilStopped(60));
	runtime.fini();

	std::vector<std::string> got = takeCalls();
	// The set-port call may come at any point after the start; take it out to check the order of the rest.
	auto setPortCall = std::find(got.begin(), got.end(), "setPortValue Fire:p0=1 all flags Top");
	EXPECT_NE(setPortCall, got.end());
	// The expectation above does not end the test, and erasing end() would be undefined.
	if (setPortCall != got.end())
		got.erase(setPortCall);
	EXPECT_EQ(got, (std::vector<std::string>{"addNodeMetadata Top", "transmissions after contexts Top",
											  "installTriggerFunctions after contexts Top", "instanceInit Top", "triggerStart Top",
											  "triggerStop Top", "instanceFini Top"}));
	EXPECT_EQ(installedTop, reinterpret_cast<const void *>(topEntry));
	EXPECT_EQ(installedRelay, reinterpret_cast<const void *>(relayEntry));
	// Clean-up destroyed the contexts.
	CompositionState *top = zelCreateCompositionState(&runtime, "Top");
	EXPECT_EQ(zelGetCompositionContext(top), nullptr);
	zelFreeCompositionState(top);
	// The runtime is a local about to go away, and the other test's check without a runtime state
	// needs a null pointer here.
	frameRuntime = nullptr;
}

TEST_F(ZelCompositionFrameTest, ExportedFunctionsForwardToTheRegisteredCompositionOnly)
{
	ZelRuntimeState runtime;
	{
		// Nothing registered: nothing happens.
		zelInstanceInit();
		zelSetInputPortValue("Fire:p0", "1");
		setPublishedInputPortValue("x", "1");
		EXPECT_TRUE(takeCalls().empty());
	}
	// The exported functions use the definition's runtime state; without one they log and do nothing.
	ZelCompositionFrame_register(&definition);
	EXPECT_TRUE(ZelRuntime_hasComposition());
	{
		LogCapture log;
		// frameRuntime is still null, so the call reaches a registered definition that has no
		// runtime.
		zelInstanceTriggerStop();
		EXPECT_TRUE(takeCalls().empty());
		EXPECT_TRUE(log.contains("without a runtime state"));
	}
	// Enough to connect the registered definition, which reads the pointer through its address.
	frameRuntime = &runtime;
	zelInstanceInit();
	// The quotes belong to the value and must arrive unchanged, as the expected entry shows.
	zelSetInputPortValue("Fire:p1", "\"a\"");
	setPublishedInputPortValue("x", "1");
	EXPECT_EQ(getPublishedInputPortValue("x", 0), nullptr);
	EXPECT_EQ(getPublishedOutputPortValue("x", 1), nullptr);
	firePublishedInputPortEvent(nullptr, 0);
	// Just three entries: the two getters and the event call above leave no trace in the list.
	EXPECT_EQ(takeCalls(), (std::vector<std::string>{"instanceInit Top", "setPortValue Fire:p1=\"a\" all flags Top", "setPublished Top"}));

	EXPECT_FALSE(zelShouldShowSplashWindow());
	EXPECT_EQ(getPublishedInputPortCount(), 0u);
	EXPECT_EQ(getPublishedOutputPortCount(), 0u);
	// With no published ports each array is still non-null and starts with a null terminator. The
	// assertion comes first because the next check reads element 0.
	for (char **(*array)(void) : {getPublishedInputPortNames, getPublishedOutputPortNames, getPublishedInputPortTypes,
								  getPublishedOutputPortTypes, getPublishedInputPortDetails, getPublishedOutputPortDetails})
	{
		ASSERT_NE(array(), nullptr);
		EXPECT_EQ(array()[0], nullptr);
	}

	// Registration outlasts the test, so it is withdrawn here; the exported functions must then do
	// nothing again.
	ZelCompositionFrame_register(nullptr);
	EXPECT_FALSE(ZelRuntime_hasComposition());
	zelInstanceInit();
	EXPECT_TRUE(takeCalls().empty());
	frameRuntime = nullptr;
}

}
