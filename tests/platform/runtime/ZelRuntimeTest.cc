// Composition states, registration, contexts, the output-event rule,
// executing events, chain scheduling, pause, telemetry and issued handles.

#include "ZelDispatch.h"
#include "ZelHeap.h"
#include "ZelRuntimeCompositionState.h"
#include "ZelRuntimeContexts.h"
#include "ZelRuntimeEventLoop.h"
#include "ZelRuntimeHandles.h"
#include "ZelRuntimeNodeLocks.h"
#include "ZelRuntimeScheduler.h"
#include "ZelRuntimeState.h"
#include "ZelRuntimeTelemetry.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Two tiny port types. Type 0: a real (8 bytes, default 0, JSON number).
// Type 1: a reference-counted text (8-byte handle, default "none", JSON string).
// Type 2: event only.
constexpr uint64_t realType = 0, textType = 1, eventType = 2;

// The string is registered with no reference held yet, so each caller must retain it before a
// release can free it. One retain in storeFromJson therefore gives the count of 1 that the first
// composition test expects.
char *makeText(const char *s)
{
	char *text = strdup(s);
	ZelRegisterF(text, free, "ZelRuntimeTest", __LINE__, __func__, "text");
	return text;
}

// Reads the one JSON form each test type has; anything else gives the default.
double parseReal(const char *json, bool *ok)
{
	// strtod reports failure only through end. Text with no number leaves end at json, and a
	// number with a tail, such as "12abc", stops before the terminator. Both make ok false, so the
	// value returned counts only when ok is true.
	char *end = nullptr;
	double value = strtod(json, &end);
	*ok = end != json && *end == '\0';
	return value;
}

// Overwrites the buffer without looking at what it held, so a caller replacing a live text must
// release it first, as setPortValue does. An event-only type has no data and falls through both
// branches.
void storeFromJson(uint64_t typeIndex, void *buffer, const char *json)
{
	if (typeIndex == realType)
	{
		bool ok;
		double value = parseReal(json, &ok);
		*static_cast<double *>(buffer) = ok ? value : 0;
	}
	else if (typeIndex == textType)
	{
		size_t n = strlen(json);
		// The quotes are cut off and nothing inside is unescaped: "hello" with its quotes is 7
		// characters, so 5 are copied from index 1. The n >= 2 test keeps a lone quote, which is
		// both first and last character, from giving a length of -1. Empty text becomes "none".
		std::string content = n >= 2 && json[0] == '"' && json[n - 1] == '"' ? std::string(json + 1, n - 2) : "none";
		char *text = makeText(content.c_str());
		ZelRetain(text);
		*static_cast<char **>(buffer) = text;
	}
}

// Drops the buffer's reference but leaves the old pointer in place, so the buffer has to be
// overwritten or given up afterwards. Reals own nothing and need no work.
void releaseData(void *buffer, uint64_t typeIndex)
{
	if (typeIndex == textType)
		ZelRelease(*static_cast<char **>(buffer));
}

// Serves both for first values and for later changes, told apart by the two flags: old value only
// releases, new value only stores, both replace. The order is lock, release, store, unlock. The
// three unnamed ints are ignored.
void setPortValue(CompositionState *state, const char *portIdentifier, const char *json, int isThreadSafe, int, int, int hasOldValue, int hasNewValue)
{
	// NULL comes back for an unknown port and for an event-only one. Returning here also keeps the
	// unknown index from reaching the node lock below.
	void *buffer = zelGetDataForPort(state, portIdentifier);
	if (!buffer)
		return;
	uint64_t typeIndex = zelGetTypeIndexForPort(state, portIdentifier);
	uint64_t nodeIndex = zelGetNodeIndexForPort(state, portIdentifier);
	uint64_t eventId = 0;
	if (isThreadSafe)
	{
		// The lock is taken in the name of an event, so a call from outside any event draws a
		// fresh id to own it. Callers that pass isThreadSafe as 0 get no locking at all.
		eventId = zelGetNextEventId(state);
		zelLockNode(state, nodeIndex, eventId);
	}
	// Must come before the store: storeFromJson replaces the text pointer, and the old string's
	// reference could then no longer be dropped.
	if (hasOldValue)
		releaseData(buffer, typeIndex);
	// A null json is turned into empty text because strlen and strtod need a real string. Empty
	// text then gives the type's default.
	if (hasNewValue)
		storeFromJson(typeIndex, buffer, json ? json : "");
	if (isThreadSafe)
		zelUnlockNode(state, nodeIndex);
}

// Registration takes a getter for each node, but no test here reads a value as text, so this one
// has nothing to give.
char *getPortValue(CompositionState *, const char *, int, int)
{
	return nullptr;
}

void fireTriggerPortEvent(CompositionState *, const char *)
{
}

// One port as both the context builder and the metadata registration see it. The blocking numbers
// are 0 for none, 1 for door and 2 for wall. The initial value is JSON text, where "" asks for the
// type's default.
struct PortSpec
{
	const char *name;
	uint64_t typeIndex;
	int blocking;  // -1 output
	bool isTrigger;
	const char *initial;
};

// Positions carry meaning: a node's place in its list is its node index and a port's place in
// ports is its port index. Reordering either breaks the numbers written into the tests, such as 2
// for "Label" and 4 for "Sub".
struct NodeSpec
{
	const char *identifier;
	bool isSubcomposition;
	std::vector<PortSpec> ports;
};

// The top level: six nodes, the fifth an instance of a two-node subcomposition.
const std::vector<NodeSpec> topNodes = {
	{"Fire", false, {{"refresh", eventType, 0, false, ""}, {"fired", realType, -1, true, ""}}},
	{"Add", false, {{"refresh", eventType, 0, false, ""}, {"value", realType, 0, false, "1.5"}, {"sum", realType, -1, false, ""}}},
	{"Label", false, {{"text", textType, 1, false, "\"hello\""}, {"label", textType, -1, false, ""}}},
	{"Gate", false, {{"gate", realType, 2, false, "not json"}, {"done", eventType, -1, false, ""}}},
	{"Sub", true, {{"in", realType, 0, false, "2"}, {"out", realType, -1, false, ""}}},
	{"Show", false, {{"text", textType, 0, false, ""}}},
};
// Registered under "Top/Sub", with node indexes that start again at 0, so "Inner" is node 1 here
// while "Add" is node 1 of the top level.
const std::vector<NodeSpec> subNodes = {
	{"PublishedInputsTrigger", false, {{"refresh", eventType, 0, false, ""}, {"x", realType, 0, false, ""}, {"spunOff", eventType, -1, true, ""}}},
	{"Inner", false, {{"value", realType, 0, false, "7"}}},
};

// Builds a node's context with its ports in the order of the spec, which must match the order
// registerNodes uses, or a port's identifier would lead to another port's buffer.
NodeContext *makeContext(const NodeSpec &node, const std::string &compositionIdentifier)
{
	// The last argument is how many output events the context keeps. The instance gets 1, for its
	// single output "out"; plain nodes get 0.
	NodeContext *context = zelCreateNodeContext(false, node.isSubcomposition, node.isSubcomposition ? 1 : 0);
	// Allocated with malloc and never freed here: the array passes to the node context along with
	// the port contexts in it.
	PortContext **ports = static_cast<PortContext **>(malloc(sizeof(PortContext *) * node.ports.size()));
	for (size_t i = 0; i < node.ports.size(); ++i)
	{
		const PortSpec &spec = node.ports[i];
		// Garbage on purpose: the runtime must zero-fill before the setter reads.
		void *buffer = nullptr;
		if (spec.typeIndex != eventType)
		{
			// Eight bytes hold either a double or a text pointer, so one size does for both data
			// types. Event-only ports keep a null buffer, which is what makes their data lookup
			// give NULL.
			buffer = malloc(8);
			memset(buffer, 0xAB, 8);
		}
		// Only triggers get a label, made of composition, node and port, so that two compositions
		// never share one. The queue test compares it word for word.
		std::string label = spec.isTrigger ? "org.qoba.test.composition." + compositionIdentifier + ":" + node.identifier + ":" + spec.name : "";
		ports[i] = zelCreatePortContext(buffer, spec.isTrigger, label.c_str());
		if (spec.blocking >= 0)
			zelSetPortContextEventBlocking(ports[i], spec.blocking);
	}
	zelSetNodeContextPortContexts(context, ports, node.ports.size());
	return context;
}

// Called with an index within the composition, counted in registration order. Past the end of the
// list it gives NULL rather than reading beyond the vector.
NodeContext *createTopContext(uint64_t nodeIndex)
{
	return nodeIndex < topNodes.size() ? makeContext(topNodes[nodeIndex], "Top") : nullptr;
}

NodeContext *createSubContext(uint64_t nodeIndex)
{
	return nodeIndex < subNodes.size() ? makeContext(subNodes[nodeIndex], "Top/Sub") : nullptr;
}

// Adds each node before its ports. All nodes share the same callbacks and differ only in the
// function that creates their contexts.
void registerNodes(CompositionState *state, const std::vector<NodeSpec> &nodes, ZelCreateContextForNodeFunction create)
{
	for (const NodeSpec &node : nodes)
	{
		zelAddNodeMetadata(state, node.identifier, create, setPortValue, getPortValue, fireTriggerPortEvent, releaseData);
		for (const PortSpec &port : node.ports)
		{
			// Ports are looked up by node and port name joined with a colon, as in "Add:value".
			// The string dies with this iteration, so later lookups can't lean on this pointer.
			std::string identifier = std::string(node.identifier) + ":" + port.name;
			zelAddPortMetadata(state, identifier.c_str(), port.name, port.typeIndex, port.initial);
		}
	}
}

// Registers the top nodes one at a time, so that the subcomposition's own nodes are added right
// after the node that is its instance. Indexes keep counting across the separate calls: "Sub" is
// still node 4.
void registerTestComposition(CompositionState *top)
{
	for (const NodeSpec &node : topNodes)
	{
		registerNodes(top, {node}, createTopContext);
		if (node.isSubcomposition)
		{
			char *childIdentifier = zelConcatenateStrings2("Top/", node.identifier);
			// A short-lived state is enough. Nodes are filed under the runtime and the identifier,
			// which is why the fixture's separate "Top/Sub" state finds them later.
			CompositionState *child = zelCreateCompositionState(zelGetCompositionStateRuntimeState(top), childIdentifier);
			registerNodes(child, subNodes, createSubContext);
			// The state holds the identifier's pointer rather than a copy, so the text is freed
			// only after the state.
			zelFreeCompositionState(child);
			free(childIdentifier);
		}
	}
}

// Gives each test a fully registered and initialized "Top" with its "Top/Sub" instance. The two
// states are plain handles; the contexts belong to the runtime and are made and destroyed through
// the top state alone.
class ZelRuntimeCompositionTest : public testing::Test
{
protected:
	void SetUp() override
	{
		// Taken before any port value exists, so a return to this count proves that every
		// registered text was released.
		baseline = ZelHeap_getRegisteredCount();
		top = zelCreateCompositionState(&runtime, "Top");
		sub = zelCreateCompositionState(&runtime, "Top/Sub");
		registerTestComposition(top);
		zelInitContextForTopLevelComposition(top, true, 0);
	}
	void TearDown() override
	{
		// A test may already have finished the composition itself. The context lookup then gives
		// NULL, and the second finish is skipped.
		if (top && zelGetCompositionContext(top))
			zelFiniContextForTopLevelComposition(top);
		zelFreeCompositionState(top);
		zelFreeCompositionState(sub);
	}
	// Reads through the pointer unchecked, here and in text below: the port must exist, hold data
	// and be of the matching type.
	double real(CompositionState *state, const char *port) { return *static_cast<double *>(zelGetDataForPort(state, port)); }
	const char *text(CompositionState *state, const char *port) { return *static_cast<char **>(zelGetDataForPort(state, port)); }

	size_t baseline = 0;
	ZelRuntimeState runtime;
	CompositionState *top = nullptr;
	CompositionState *sub = nullptr;
};

TEST_F(ZelRuntimeCompositionTest, EveryPortHoldsItsInitialValueOrTheTypeDefault)
{
	EXPECT_EQ(real(top, "Add:value"), 1.5);
	EXPECT_EQ(real(top, "Add:sum"), 0.0);        // "" gives the default
	EXPECT_EQ(real(top, "Fire:fired"), 0.0);
	EXPECT_EQ(real(top, "Gate:gate"), 0.0);      // text that isn't JSON gives the default
	EXPECT_EQ(real(top, "Sub:in"), 2.0);
	EXPECT_STREQ(text(top, "Label:text"), "hello");
	EXPECT_STREQ(text(top, "Label:label"), "none");
	EXPECT_STREQ(text(top, "Show:text"), "none");
	// Exactly the one reference the setter took. A higher count would mean a reference that a
	// single release at the end could not drop.
	EXPECT_EQ(ZelHeap_getReferenceCount(text(top, "Label:text")), 1);
	EXPECT_EQ(real(sub, "Inner:value"), 7.0);
	EXPECT_EQ(real(sub, "PublishedInputsTrigger:x"), 0.0);
}

TEST_F(ZelRuntimeCompositionTest, LookupsByPortAndNodeIdentifier)
{
	EXPECT_EQ(zelGetNodeIndexForPort(top, "Label:label"), 2u);
	EXPECT_EQ(zelGetTypeIndexForPort(top, "Label:label"), textType);
	EXPECT_EQ(zelGetNodeIndexForPort(sub, "Inner:value"), 1u);
	// The lookup by name must reach the very buffer the context holds, not a copy: node 2 is
	// "Label" and its port 1 is "label".
	EXPECT_EQ(zelGetDataForPort(top, "Label:label"), zelGetPortContextData(zelGetNodeContextPortContext(zelGetNodeContext(top, 2), 1)));

	// Unknown ports, event-only ports and a port of another composition give NULL.
	EXPECT_EQ(zelGetDataForPort(top, "Nobody:here"), nullptr);
	EXPECT_EQ(zelGetDataForPort(top, "Gate:done"), nullptr);
	EXPECT_EQ(zelGetDataForPort(top, "Fire:refresh"), nullptr);
	EXPECT_EQ(zelGetDataForPort(top, "Inner:value"), nullptr);
	EXPECT_EQ(zelGetDataForPort(top, nullptr), nullptr);
	EXPECT_EQ(zelGetNodeIndexForPort(top, "Nobody:here"), ZelRuntimeUnknownIndex);
	EXPECT_EQ(zelGetTypeIndexForPort(top, "Nobody:here"), ZelRuntimeUnknownIndex);

	LogCapture log;
	// The top level has nodes 0 to 5, so 6 is the first index out of range. Likewise "Show" has a
	// single port, which makes port 1 the first one past its end.
	EXPECT_EQ(zelGetNodeContext(top, 6), nullptr);
	EXPECT_EQ(zelGetNodeContextPortContext(zelGetNodeContext(top, 5), 1), nullptr);
	EXPECT_EQ(zelGetNodeContextPortContext(nullptr, 0), nullptr);
	// No node was ever registered under this identifier, so even index 0 is out of range, and the
	// message has to name the composition.
	CompositionState *unknown = zelCreateCompositionState(&runtime, "Elsewhere");
	EXPECT_EQ(zelGetNodeContext(unknown, 0), nullptr);
	zelFreeCompositionState(unknown);
	EXPECT_TRUE(log.contains("out of range"));
	EXPECT_TRUE(log.contains("\"Elsewhere\""));
}

TEST_F(ZelRuntimeCompositionTest, CompositionContextOfAnInstanceIsItsNodeInTheParent)
{
	NodeContext *instance = zelGetNodeContext(top, 4);
	ASSERT_NE(instance, nullptr);
	// Same object, not an equal one: whatever is recorded on the instance's node context is seen
	// through the subcomposition's state too, and the reverse.
	EXPECT_EQ(zelGetCompositionContext(sub), instance);
	NodeContext *topContext = zelGetCompositionContext(top);
	ASSERT_NE(topContext, nullptr);
	EXPECT_NE(topContext, instance);
	EXPECT_NE(zelGetNodeContextExecutingGroup(instance), nullptr);
}

TEST_F(ZelRuntimeCompositionTest, TriggerPortsHaveTheirOwnLabelledQueueAndACountOneSemaphore)
{
	PortContext *fired = zelGetNodeContextPortContext(zelGetNodeContext(top, 0), 1);
	PortContext *spunOff = zelGetNodeContextPortContext(zelGetNodeContext(sub, 0), 2);
	ASSERT_NE(zelGetPortContextTriggerQueue(fired), nullptr);
	ASSERT_NE(zelGetPortContextTriggerQueue(spunOff), nullptr);
	EXPECT_NE(zelGetPortContextTriggerQueue(fired), zelGetPortContextTriggerQueue(spunOff));
	EXPECT_STREQ(ZelDispatch_getLabel(zelGetPortContextTriggerQueue(fired)), "org.qoba.test.composition.Top:Fire:fired");
	EXPECT_STREQ(ZelDispatch_getLabel(zelGetPortContextTriggerQueue(spunOff)), "org.qoba.test.composition.Top/Sub:PublishedInputsTrigger:spunOff");

	ZelDispatchSemaphore semaphore = zelGetPortContextTriggerSemaphore(fired);
	ASSERT_NE(semaphore, nullptr);
	// ZelDispatchTimeNow makes both waits return at once. The first takes the only count and gives
	// 0; the second finds none left and gives a nonzero result instead of blocking.
	EXPECT_EQ(ZelDispatchSemaphore_wait(semaphore, ZelDispatchTimeNow), 0);
	EXPECT_NE(ZelDispatchSemaphore_wait(semaphore, ZelDispatchTimeNow), 0);
	// Puts back the count taken above, so the semaphore reaches teardown as it was created.
	ZelDispatchSemaphore_signal(semaphore);

	// Ports that aren't triggers have neither.
	PortContext *plain = zelGetNodeContextPortContext(zelGetNodeContext(top, 1), 1);
	EXPECT_EQ(zelGetPortContextTriggerQueue(plain), nullptr);
	EXPECT_EQ(zelGetPortContextTriggerSemaphore(plain), nullptr);

	int marker;
	// The function is kept as a bare pointer and only compared, never called, so any address will
	// do.
	zelSetPortContextTriggerFunction(fired, &marker);
	EXPECT_EQ(zelGetPortContextTriggerFunction(fired), &marker);
}

TEST_F(ZelRuntimeCompositionTest, FiniReleasesEveryValueAndDestroysTheContexts)
{
	// A port set from outside: the old value is released, the new one held once.
	setPortValue(top, "Label:text", "\"again\"", 1, 0, 0, 1, 1);
	EXPECT_STREQ(text(top, "Label:text"), "again");
	// Owner 0 means unlocked. The thread-safe path of the setter took the lock of node 2, so this
	// shows it was given back.
	EXPECT_EQ(zelGetNodeLockOwner(top, 2), 0u);
	// Without this the check after the finish would prove nothing: there must be registered texts
	// left to release.
	EXPECT_GT(ZelHeap_getRegisteredCount(), baseline);

	zelFiniContextForTopLevelComposition(top);
	EXPECT_EQ(ZelHeap_getRegisteredCount(), baseline);
	LogCapture log;
	EXPECT_EQ(zelGetNodeContext(top, 0), nullptr);
	EXPECT_EQ(zelGetDataForPort(top, "Add:value"), nullptr);
	// The instance's context lived inside its parent's, so finishing the top level takes the
	// subcomposition's context with it.
	EXPECT_EQ(zelGetCompositionContext(sub), nullptr);
}

TEST(ZelRuntimeCompositionStateTest, RecordFieldsConcatenationAndCopies)
{
	ZelRuntimeState runtime;
	const char *identifier = "Top/X";
	CompositionState *state = zelCreateCompositionState(&runtime, identifier);
	ASSERT_NE(state, nullptr);
	// Two fields, in this order, read directly by the hooks.
	EXPECT_EQ(reinterpret_cast<void **>(state)[0], &runtime);
	// Compares pointers, not text: the state borrows the identifier, and the caller must keep it
	// alive as long as the state.
	EXPECT_EQ(reinterpret_cast<const char **>(state)[1], identifier);
	EXPECT_EQ(zelGetCompositionStateRuntimeState(state), &runtime);
	EXPECT_EQ(zelGetCompositionStateCompositionIdentifier(state), identifier);
	// Registered with `free` by trigger entries: it must come from malloc.
	ASSERT_EQ(ZelRegisterF(state, free, "ZelRuntimeTest", __LINE__, __func__, "state"), 0);
	// Takes the only reference, so the ZelRelease further down frees the state through free. That
	// state must not go to zelFreeCompositionState as well.
	ZelRetain(state);
	CompositionState *other = zelCreateCompositionState(&runtime, "Top/X");
	// The identifier's text decides the number, not the state object: two states for "Top/X"
	// agree, while "Top" differs.
	EXPECT_EQ(zelGetCompositionUniqueIdentifier(other), zelGetCompositionUniqueIdentifier(state));
	CompositionState *top = zelCreateCompositionState(&runtime, "Top");
	EXPECT_NE(zelGetCompositionUniqueIdentifier(top), zelGetCompositionUniqueIdentifier(state));
	ZelRelease(state);

	char *joined = zelConcatenateStrings2("Top", "/Sub");
	EXPECT_STREQ(joined, "Top/Sub");
	free(joined);
	// A null part counts as empty text. The result is still a new string that the caller frees.
	joined = zelConcatenateStrings2(nullptr, "x");
	EXPECT_STREQ(joined, "x");
	free(joined);

	// The thread's states nest.
	EXPECT_EQ(zelGetCurrentCompositionStateFromThreadLocalStorage(), nullptr);
	EXPECT_EQ(zelCopyCompositionStateFromThreadLocalStorage(), nullptr);
	zelAddCompositionStateToThreadLocalStorage(top);
	zelAddCompositionStateToThreadLocalStorage(other);
	EXPECT_EQ(zelGetCurrentCompositionStateFromThreadLocalStorage(), other);
	// Copies the current state, which is the inner one. The copy is the caller's own and outlives
	// the removals below.
	CompositionState *copy = zelCopyCompositionStateFromThreadLocalStorage();
	zelRemoveCompositionStateFromThreadLocalStorage();
	EXPECT_EQ(zelGetCurrentCompositionStateFromThreadLocalStorage(), top);
	zelRemoveCompositionStateFromThreadLocalStorage();
	EXPECT_EQ(zelGetCurrentCompositionStateFromThreadLocalStorage(), nullptr);
	// Deep nesting (subcompositions inside subcompositions) comes back level by level.
	std::vector<CompositionState *> levels;
	// All forty states share one identifier, so only their addresses tell the levels apart. The
	// check after each push catches a level lost while the nesting grows.
	for (int level = 0; level < 40; ++level)
	{
		levels.push_back(zelCreateCompositionState(&runtime, "Top"));
		zelAddCompositionStateToThreadLocalStorage(levels.back());
		ASSERT_EQ(zelGetCurrentCompositionStateFromThreadLocalStorage(), levels.back()) << level;
	}
	for (int level = 39; level >= 0; --level)
	{
		// Checked before each removal: taking off one level must bring back exactly the one
		// beneath it, down to level 0.
		ASSERT_EQ(zelGetCurrentCompositionStateFromThreadLocalStorage(), levels[level]) << level;
		zelRemoveCompositionStateFromThreadLocalStorage();
		zelFreeCompositionState(levels[level]);
	}
	EXPECT_EQ(zelGetCurrentCompositionStateFromThreadLocalStorage(), nullptr);
	{
		LogCapture log;
		// Removing with nothing on the stack has to be reported and survived, not run below the
		// bottom.
		zelRemoveCompositionStateFromThreadLocalStorage();
		EXPECT_TRUE(log.contains("No composition state is current"));
	}

	// The copy keeps its own identifier after the original's text is gone.
	char *temporary = strdup("Top/Temporary");
	CompositionState *temporaryState = zelCreateCompositionState(&runtime, temporary);
	zelAddCompositionStateToThreadLocalStorage(temporaryState);
	CompositionState *kept = zelCopyCompositionStateFromThreadLocalStorage();
	zelRemoveCompositionStateFromThreadLocalStorage();
	zelFreeCompositionState(temporaryState);
	free(temporary);
	EXPECT_STREQ(zelGetCompositionStateCompositionIdentifier(kept), "Top/Temporary");
	EXPECT_EQ(zelGetCompositionStateRuntimeState(kept), &runtime);
	EXPECT_STREQ(zelGetCompositionStateCompositionIdentifier(copy), "Top/X");
	// Freed with plain free while the other copy goes through zelFreeCompositionState: a copy has
	// to stand either way of ending it.
	free(kept);
	zelFreeCompositionState(copy);
	zelFreeCompositionState(other);
	zelFreeCompositionState(top);
}

// The output-event rule: none passes the event to every output; a door only
// through the flags the class set; a wall never.
TEST(ZelRuntimeOutputEventTest, DoorWallAndNoneRule)
{
	// One setup of the rule. The first two lists run in parallel, one entry per input; the last
	// two run in parallel, one entry per output.
	struct Case
	{
		const char *name;
		std::vector<int> inputBlocking;
		std::vector<bool> inputEvent;
		std::vector<bool> classFlags;  // the outputs' flags before the rule
		std::vector<bool> expected;
	};
	// The strongest input hit decides. Any none (0) that was hit raises every output, whatever
	// else was hit. Failing that, a hit door (1) leaves the class's flags standing, so {true,
	// false} stays {true, false}. With only walls (2) hit, or nothing, all flags are cleared:
	// {true, true} becomes {false, false}.
	const std::vector<Case> cases = {
		{"none hit", {0, 1}, {true, false}, {false, false}, {true, true}},
		{"none hit overrides door", {0, 1}, {true, true}, {true, false}, {true, true}},
		{"door hit, class set one", {0, 1}, {false, true}, {true, false}, {true, false}},
		{"door hit, class set none", {1}, {true}, {false, false}, {false, false}},
		{"wall hit only", {2}, {true}, {false, false}, {false, false}},
		{"wall hit, class flag cleared", {2}, {true}, {true, true}, {false, false}},
		{"wall and door hit, class flags stand", {1, 2}, {true, true}, {false, true}, {false, true}},
		{"wall and none hit", {0, 2}, {true, true}, {false, false}, {true, true}},
		{"nothing hit", {0, 1, 2}, {false, false, false}, {true, false}, {false, false}},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		size_t inputs = c.inputBlocking.size(), outputs = c.classFlags.size();
		NodeContext *node = zelCreateNodeContext(false, false, 0);
		PortContext **ports = static_cast<PortContext **>(malloc(sizeof(PortContext *) * (inputs + outputs)));
		for (size_t i = 0; i < inputs; ++i)
		{
			// Inputs are the ports given a blocking. Outputs below get none, and that alone tells
			// them apart: in "nothing hit" an output's flag is up, yet zelEventHitAnyInputPort
			// must say false.
			ports[i] = zelCreatePortContext(nullptr, false, "");
			zelSetPortContextEventBlocking(ports[i], c.inputBlocking[i]);
			zelSetPortContextEvent(ports[i], c.inputEvent[i]);
		}
		for (size_t o = 0; o < outputs; ++o)
		{
			ports[inputs + o] = zelCreatePortContext(nullptr, false, "");
			zelSetPortContextEvent(ports[inputs + o], c.classFlags[o]);
		}
		zelSetNodeContextPortContexts(node, ports, inputs + outputs);
		bool anyHit = false;
		for (bool e : c.inputEvent)
			anyHit = anyHit || e;
		EXPECT_EQ(zelEventHitAnyInputPort(node), anyHit);
		zelSetOutputEventsAfterNodeExecution(node);
		for (size_t o = 0; o < outputs; ++o)
			EXPECT_EQ(zelGetPortContextEvent(zelGetNodeContextPortContext(node, inputs + o)), c.expected[o]) << "output " << o;
		// The rule writes outputs only. Input flags have to survive it and are cleared by the
		// separate reset that follows.
		for (size_t i = 0; i < inputs; ++i)
			EXPECT_EQ(zelGetPortContextEvent(zelGetNodeContextPortContext(node, i)), c.inputEvent[i]) << "input " << i;
		zelResetNodeContextEvents(node);
		for (size_t p = 0; p < inputs + outputs; ++p)
			EXPECT_FALSE(zelGetPortContextEvent(zelGetNodeContextPortContext(node, p)));
		// Frees the port contexts and their array too, which the node took over when they were
		// set.
		zelFreeNodeContext(node);
	}

	LogCapture log;
	PortContext *port = zelCreatePortContext(nullptr, false, "");
	zelSetPortContextEventBlocking(port, 7);
	EXPECT_TRUE(log.contains("Unknown event blocking 7"));
	NodeContext *node = zelCreateNodeContext(false, false, 0);
	PortContext **ports = static_cast<PortContext **>(malloc(sizeof(PortContext *) * 2));
	ports[0] = port;
	ports[1] = zelCreatePortContext(nullptr, false, "");
	zelSetNodeContextPortContexts(node, ports, 2);
	zelSetPortContextEvent(port, true);
	zelSetOutputEventsAfterNodeExecution(node);
	// The input was hit, so a blocking treated as none would have raised this output.
	EXPECT_FALSE(zelGetPortContextEvent(ports[1]));  // unknown blocking acts as a wall
	zelFreeNodeContext(node);
}

TEST(ZelRuntimeExecutingEventTest, AnInstanceKeepsOneRunRecordAndFreesItWithItself)
{
	// Static because the lambda must convert to a plain function pointer and so can't capture a
	// local. It outlives the test body, hence the clear before use.
	static std::vector<int> released;
	released.clear();
	auto release = [](void *record) { released.push_back(*static_cast<int *>(record)); };
	int first = 1, second = 2, third = 3;
	NodeContext *instance = zelCreateNodeContext(false, true, 0);
	EXPECT_EQ(zelTakeNodeContextRunRecord(instance, nullptr, nullptr), nullptr) << "none until one is made";
	EXPECT_EQ(zelTakeNodeContextRunRecord(instance, &first, release), &first);
	// Offering a second record hands it over all the same: the call returns the first one and
	// releases the second, so the caller must go on with what it gets back.
	EXPECT_EQ(zelTakeNodeContextRunRecord(instance, &second, release), &first) << "the one installed stays";
	EXPECT_EQ(zelTakeNodeContextRunRecord(instance, nullptr, nullptr), &first);
	EXPECT_EQ(released, std::vector<int>{2}) << "the one made too late is let go at once";
	NodeContext *plain = zelCreateNodeContext(false, false, 0);
	// Here, too, the record offered is released even though nothing is kept, so a caller never has
	// to free a record it has passed in.
	EXPECT_EQ(zelTakeNodeContextRunRecord(plain, &third, release), nullptr) << "only instances keep runs";
	EXPECT_EQ(released, (std::vector<int>{2, 3}));
	zelFreeNodeContext(plain);
	zelFreeNodeContext(instance);
	// The installed record is released last, when its instance is freed. Freeing the plain node
	// added nothing to the list.
	EXPECT_EQ(released, (std::vector<int>{2, 3, 1}));
}

TEST(ZelRuntimeExecutingEventTest, FinishedIsTrueOnceWhenTheLastStartedEventEnds)
{
	NodeContext *instance = zelCreateNodeContext(false, true, 1);
	EXPECT_EQ(zelGetOneExecutingEvent(instance), 0u);
	zelStartedExecutingEvent(instance, 10);
	zelSpunOffExecutingEvent(instance, 20);
	// A started event is preferred over a spun-off one while both are running.
	EXPECT_EQ(zelGetOneExecutingEvent(instance), 10u);
	zelStartedExecutingEvent(instance, 11);
	// Event 10 is still running, so 11 isn't the last one. Only the call that empties the started
	// set gives true.
	EXPECT_FALSE(zelFinishedExecutingEvent(instance, 11));
	// A spun-off event never holds the node event back, nor counts as the last.
	EXPECT_FALSE(zelFinishedExecutingEvent(instance, 20));
	EXPECT_TRUE(zelFinishedExecutingEvent(instance, 10));
	// Ending 10 again finds it gone. A second true here would let the node's event be finished
	// twice.
	EXPECT_FALSE(zelFinishedExecutingEvent(instance, 10));
	// The spun-off event alone does not make a started event wait.
	zelSpunOffExecutingEvent(instance, 21);
	zelStartedExecutingEvent(instance, 12);
	EXPECT_TRUE(zelFinishedExecutingEvent(instance, 12));
	// With no started event left, the spun-off one still running is given; 20 has already ended.
	EXPECT_EQ(zelGetOneExecutingEvent(instance), 21u);

	// The instance was created with one output event, so index 0 is the only valid one. Index 1 is
	// refused and reads as false.
	zelSetNodeContextOutputEvent(instance, 0, true);
	EXPECT_TRUE(zelGetNodeContextOutputEvent(instance, 0));
	LogCapture log;
	zelSetNodeContextOutputEvent(instance, 1, true);
	EXPECT_FALSE(zelGetNodeContextOutputEvent(instance, 1));
	NodeContext *plain = zelCreateNodeContext(false, false, 0);
	// Only subcomposition contexts track running events. On a plain node the start is logged and
	// dropped, so the finish that follows can't be the last of anything.
	zelStartedExecutingEvent(plain, 1);
	EXPECT_FALSE(zelFinishedExecutingEvent(plain, 1));
	EXPECT_EQ(zelGetNodeContextExecutingGroup(plain), nullptr);
	EXPECT_TRUE(log.contains("not a subcomposition context"));
	zelFreeNodeContext(plain);
	zelFreeNodeContext(instance);
}

// Scheduling: a worker appends its chain index; the test drives returns by hand.
struct ChainRun
{
	// Collects the names of chains as their workers run, on whatever thread that is. Every access
	// to the list goes through the mutex, except where a test resets it between passes with no
	// worker left running.
	std::mutex mutex;
	std::condition_variable changed;
	std::vector<std::string> started;
	void add(std::string entry)
	{
		// Notified under the lock: the waiter may destroy this as soon as it sees the entry.
		std::lock_guard<std::mutex> lock(mutex);
		started.push_back(std::move(entry));
		changed.notify_all();
	}
	bool waitFor(size_t count)
	{
		std::unique_lock<std::mutex> lock(mutex);
		// The condition also covers entries added before the wait began. After ten seconds it
		// gives false, so a chain that never starts fails the test instead of hanging it.
		return changed.wait_for(lock, std::chrono::seconds(10), [&] { return started.size() >= count; });
	}
	std::vector<std::string> snapshot()
	{
		std::lock_guard<std::mutex> lock(mutex);
		return started;
	}
};

// Passed to workers as a bare pointer and not freed by them. The test keeps it on its stack and
// must see the worker run before leaving that scope.
struct ChainContext
{
	ChainRun *run;
	std::string name;
};

void recordChain(void *context)
{
	ChainContext *c = static_cast<ChainContext *>(context);
	c->run->add(c->name);
}

// The array goes to zelScheduleChainWorker and isn't freed here. At least one element is
// allocated, since malloc of 0 bytes may return NULL even on success.
uint64_t *upstreamOf(std::initializer_list<uint64_t> chains)
{
	uint64_t *array = static_cast<uint64_t *>(malloc(sizeof(uint64_t) * std::max<size_t>(chains.size(), 1)));
	size_t i = 0;
	for (uint64_t c : chains)
		array[i++] = c;
	return array;
}

// Plays the compiled composition by hand: tests schedule workers and return threads in a chosen
// order, then read the outcome from the started chains and the sink's records.
class ZelRuntimeSchedulingTest : public testing::Test
{
protected:
	void SetUp() override
	{
		runtime.setTelemetrySink(sink);
		queue = ZelDispatch_getGlobalQueue(ZelDispatchPriority_Default);
	}
	void TearDown() override
	{
		zelFreeCompositionState(top);
		zelFreeCompositionState(sub);
	}
	// Counts whole-line matches, so "eventFinished Top 7" isn't found in a line for "Top/Sub" or
	// for event 70.
	size_t countRecords(const std::string &line)
	{
		size_t n = 0;
		for (const std::string &r : sink->records())
			n += r == line;
		return n;
	}

	// Declared before the two states on purpose of order: members are initialized as declared, and
	// both states take this object's address.
	ZelRuntimeState runtime;
	std::shared_ptr<ZelRuntimeRecordingSink> sink = std::make_shared<ZelRuntimeRecordingSink>();
	CompositionState *top = zelCreateCompositionState(&runtime, "Top");
	CompositionState *sub = zelCreateCompositionState(&runtime, "Top/Sub");
	ZelDispatchQueue queue = nullptr;
	ChainRun run;
};

TEST_F(ZelRuntimeSchedulingTest, ChainsStartOnlyAfterTheChainsTheyWaitForPerCompositionAndEvent)
{
	// The event's record kept by the runtime, then in the block of a state made for the event.
	struct EventState
	{
		CompositionState state;
		// Raw storage with the size and alignment of a record. Nothing is constructed here;
		// attaching only receives the address.
		alignas(ZelRuntimeEventRecord) unsigned char record[sizeof(ZelRuntimeEventRecord)];
	} block{{&runtime, "Top", nullptr, nullptr}, {}};
	ZelRuntime_attachEventRecord(&block.state, block.record);
	// The same steps run once for each place the record can live. The ids differ, 100 and 200,
	// because the sink keeps the first pass's lines and the counts below expect exactly one.
	for (CompositionState *state : {top, &block.state})
	{
		// Event `id` of "Top" has four chains: 0 inline, 1 and 2 wait for 0, 3 waits for 1 and 2.
		// "Top/Sub" runs an event with the same id whose chain 0 must not count for "Top".
		uint64_t id = state == top ? 100 : 200;
		std::string finishedTop = "eventFinished Top " + std::to_string(id);
		SCOPED_TRACE(finishedTop);
		// Both passes share the list, and the waits below count from zero.
		run.started.clear();
		zelScheduleTriggerWorker(state, queue, nullptr, [](void *) {}, 1, 3, id, 4);
		zelScheduleTriggerWorker(sub, queue, nullptr, [](void *) {}, -1, -1, id, 1);
		ChainContext c1{&run, "Top 1"}, c2{&run, "Top 2"}, c3{&run, "Top 3"}, s0{&run, "Sub 0"};

		// Chain 0 runs inline, so it is granted threads and gets no worker. The test ends it by
		// returning those threads.
		zelGrantThreadsToChain(state, 1, 1, id, 0);
		// Chain 3 is scheduled before chain 2 exists.
		zelScheduleChainWorker(state, queue, &c3, recordChain, 1, 1, id, 3, upstreamOf({1, 2}), 2);
		zelScheduleChainWorker(state, queue, &c1, recordChain, 1, 1, id, 1, upstreamOf({0}), 1);
		// With nothing upstream this chain starts at once, while chains 1 and 3 of "Top" stay
		// back.
		zelScheduleChainWorker(sub, queue, &s0, recordChain, 1, 1, id, 0, upstreamOf({}), 0);
		ASSERT_TRUE(run.waitFor(1));
		EXPECT_EQ(run.snapshot(), std::vector<std::string>{"Sub 0"});

		// Ends the only chain of the subcomposition's event. If events were told apart by id
		// alone, this would also count as chain 0 of "Top" and release its chain 1.
		zelReturnThreadsForChainWorker(sub, id, 0);
		EXPECT_EQ(countRecords("eventFinished Top/Sub " + std::to_string(id)), 1u);
		zelReturnThreadsForChainWorker(state, id, 0);
		ASSERT_TRUE(run.waitFor(2));
		// Scheduled after chain 0 has returned: a chain whose upstream is already done must start
		// right away, as no later return would wake it.
		zelScheduleChainWorker(state, queue, &c2, recordChain, 1, 1, id, 2, upstreamOf({0}), 1);
		ASSERT_TRUE(run.waitFor(3));
		zelReturnThreadsForChainWorker(state, id, 1);
		ZelDispatch_sync(queue, [] {});
		EXPECT_EQ(run.snapshot().size(), 3u);  // chain 3 still waits for chain 2
		zelReturnThreadsForChainWorker(state, id, 2);
		ASSERT_TRUE(run.waitFor(4));
		EXPECT_EQ(run.snapshot().back(), "Top 3");
		// Chain 3 has started but not returned. An event ends with the return of its last chain,
		// not with its start.
		EXPECT_EQ(countRecords(finishedTop), 0u);
		EXPECT_EQ(runtime.getScheduler().getEventsInFlight(), 1u);
		zelReturnThreadsForChainWorker(state, id, 3);
		EXPECT_EQ(countRecords(finishedTop), 1u);
		EXPECT_EQ(runtime.getScheduler().getEventsInFlight(), 0u);

		// Once ended, the event is gone: a late return finds nothing to end.
		LogCapture log;
		zelReturnThreadsForChainWorker(state, id, 0);
		EXPECT_TRUE(log.contains("isn't running"));
		EXPECT_EQ(countRecords(finishedTop), 1u);
	}
	// The record's storage is a local of this test, so the state lets go of it before the block
	// disappears.
	ZelRuntime_detachEventRecord(&block.state);
}

TEST_F(ZelRuntimeSchedulingTest, AChainThatReturnsTwiceReleasesTheChainsWaitingForItOnce)
{
	// Chain 2 waits for chains 0 and 1, and chain 1 for chain 0. Chain 0 returns twice.
	uint64_t id = 300;
	zelScheduleTriggerWorker(top, queue, nullptr, [](void *) {}, 1, 1, id, 3);
	ChainContext c1{&run, "1"}, c2{&run, "2"};
	zelGrantThreadsToChain(top, 1, 1, id, 0);
	zelScheduleChainWorker(top, queue, &c2, recordChain, 1, 1, id, 2, upstreamOf({0, 1}), 2);
	zelScheduleChainWorker(top, queue, &c1, recordChain, 1, 1, id, 1, upstreamOf({0}), 1);
	zelReturnThreadsForChainWorker(top, id, 0);
	ASSERT_TRUE(run.waitFor(1));
	// Chain 2 began with two chains to wait for and has one left. Counting this repeated return
	// would bring it to zero and start chain 2 before chain 1 is done.
	zelReturnThreadsForChainWorker(top, id, 0);
	ZelDispatch_sync(queue, [] {});
	// There is no signal to wait for when nothing should happen, so a chain 2 started by mistake
	// gets a moment to show up in the list.
	std::this_thread::sleep_for(std::chrono::milliseconds(20));
	EXPECT_EQ(run.snapshot(), std::vector<std::string>{"1"});  // chain 2 still waits for chain 1
	zelReturnThreadsForChainWorker(top, id, 1);
	ASSERT_TRUE(run.waitFor(2));
	EXPECT_EQ(run.snapshot().back(), "2");
	// Three returns have now been made for an event of three chains, but two were for chain 0. The
	// repeat must not count toward the end of the event either.
	EXPECT_EQ(countRecords("eventFinished Top 300"), 0u);
	zelReturnThreadsForChainWorker(top, id, 2);
	EXPECT_EQ(countRecords("eventFinished Top 300"), 1u);
	EXPECT_EQ(runtime.getScheduler().getEventsInFlight(), 0u);
}

TEST_F(ZelRuntimeSchedulingTest, EventsWithoutChainsAndPausedEventsEndOnceAtTheTriggerWorkersReturn)
{
	// With a chain count of 0 no chain will ever return, so the trigger worker's own return has to
	// end the event.
	zelScheduleTriggerWorker(top, queue, nullptr, [](void *) {}, 1, 1, 7, 0);
	EXPECT_EQ(runtime.getScheduler().getEventsInFlight(), 1u);
	zelReturnThreadsForTriggerWorker(top, 7);
	EXPECT_EQ(countRecords("eventFinished Top 7"), 1u);

	// Paused: the worker reports the event finished itself, then returns its threads.
	runtime.pause();
	EXPECT_TRUE(zelIsPaused(top));
	// Announces five chains that are never scheduled. Waiting for them would leave the event in
	// flight for good.
	zelScheduleTriggerWorker(top, queue, nullptr, [](void *) {}, 1, 5, 8, 5);
	// The finish is reported here, and the return that follows must end the event without a second
	// report: the count below is 1, not 2.
	zelSendEventFinished(top, 8);
	zelReturnThreadsForTriggerWorker(top, 8);
	EXPECT_EQ(countRecords("eventFinished Top 8"), 1u);
	EXPECT_EQ(runtime.getScheduler().getEventsInFlight(), 0u);
	runtime.unpause();
	EXPECT_FALSE(zelIsPaused(top));

	LogCapture log;
	zelReturnThreadsForChainWorker(top, 999, 0);
	EXPECT_TRUE(log.contains("isn't running"));
}

// Walks through the full life of a trigger worker's context: create, schedule, return the threads,
// free.
TEST_F(ZelRuntimeSchedulingTest, TriggerWorkerRunsOnThePortQueueAndItsContextOwnsValueAndBox)
{
	ZelDispatchQueue portQueue = ZelDispatch_createSerialQueue("org.qoba.test.port");
	struct Seen
	{
		std::atomic<bool> onQueue{false};
		std::atomic<int> runs{0};
		ZelDispatchQueue queue;
	} seen;
	seen.queue = portQueue;
	// The worker is a lambda turned into a plain function pointer, so it can't capture seen and
	// reaches it through this static.
	static Seen *current;
	current = &seen;
	double *value = static_cast<double *>(malloc(sizeof(double)));
	*value = 4.25;
	uint64_t *box = static_cast<uint64_t *>(malloc(sizeof(uint64_t)));
	*box = zelGetNextEventId(top);
	// Takes over both malloc blocks. From here on only zelFreeTriggerWorkerContext frees them.
	void *context = zelCreateTriggerWorkerContext(top, value, box);
	ZelTriggerWorkerContext *fields = static_cast<ZelTriggerWorkerContext *>(context);
	EXPECT_EQ(fields->compositionState, top);
	EXPECT_EQ(fields->dataCopy, value);
	EXPECT_EQ(fields->eventIdPtr, box);
	zelScheduleTriggerWorker(top, portQueue, context, [](void *c) {
		current->onQueue = ZelDispatch_isCurrentQueue(current->queue);
		++current->runs;
		// The state and the event id are read out of the context, so the return has to come before
		// the free on the next line.
		zelReturnThreadsForTriggerWorker(static_cast<ZelTriggerWorkerContext *>(c)->compositionState, *static_cast<ZelTriggerWorkerContext *>(c)->eventIdPtr);
		zelFreeTriggerWorkerContext(c);  // frees the value copy and the box too (ASan checks)
	}, 1, 1, *box, 0);
	// The queue is serial, so this empty block runs only after the worker has finished. The checks
	// below then read settled values.
	ZelDispatch_sync(portQueue, [] {});
	EXPECT_TRUE(seen.onQueue);
	EXPECT_EQ(seen.runs, 1);
	ZelDispatch_release(portQueue);
}

// Chains made ready together run on one thread only when their workers are
// known to be short: a worker never seen, one whose average a long run has
// pushed up, and one that found no slot in the table never count as short.
TEST(ZelRuntimeWorkerCostsTest, OnlyWorkersSeenToRunShortAreShort)
{
	auto costs = std::make_unique<ZelRuntimeWorkerCosts>();
	ZelWorkerFunction quick = [](void *) {};
	// The yield gives this lambda a body unlike the one above. Costs are kept per function
	// address, so the two must not end up as one function.
	ZelWorkerFunction slow = [](void *) { std::this_thread::yield(); };
	constexpr uint64_t shortRun = ZelRuntimeWorkerCosts::shortRun;
	EXPECT_FALSE(costs->isShort(quick));
	EXPECT_FALSE(costs->isShort(nullptr));
	costs->record(nullptr, 1);
	costs->record(quick, shortRun / 5);
	costs->record(slow, shortRun * 20);
	EXPECT_TRUE(costs->isShort(quick));
	EXPECT_FALSE(costs->isShort(slow));

	// One long run keeps a short worker long for a while; short runs bring it back.
	costs->record(quick, shortRun * 20);
	EXPECT_FALSE(costs->isShort(quick));
	int runsBack = 0;
	// The bound of 100 ends the loop if the average never comes down, and the check after it then
	// fails.
	while (!costs->isShort(quick) && runsBack < 100)
	{
		costs->record(quick, shortRun / 5);
		++runsBack;
	}
	EXPECT_TRUE(costs->isShort(quick));
	// More than 3 short runs and fewer than 40 are needed: one long run must weigh for a while but
	// not for good.
	EXPECT_GT(runsBack, 3);
	EXPECT_LT(runsBack, 40);

	// More workers than slots: the ones left out are never short, the ones in stay as they were.
	std::vector<uintptr_t> fake(4096);
	for (size_t i = 0; i < fake.size(); ++i)
	{
		// Made-up addresses, 16 apart, that serve only as table keys. They are recorded and looked
		// up but never called.
		fake[i] = 0x100000 + i * 16;
		costs->record(reinterpret_cast<ZelWorkerFunction>(fake[i]), 10);
	}
	size_t known = 0;
	for (uintptr_t worker : fake)
		known += costs->isShort(reinterpret_cast<ZelWorkerFunction>(worker));
	EXPECT_GT(known, 0u);
	// Two of the 1024 slots belong to quick and slow, so at most 1022 of the 4096 fake workers can
	// be known.
	EXPECT_LE(known, 1024u - 2u);
	EXPECT_TRUE(costs->isShort(quick));
	EXPECT_FALSE(costs->isShort(slow));
}

TEST(ZelRuntimeTelemetryTest, NullSinkAsksForNothingAndRecordingSinkKeepsReports)
{
	ZelRuntimeState runtime;
	CompositionState *state = zelCreateCompositionState(&runtime, "Top");
	// Before any sink is set, port data isn't asked for, which spares callers the cost of making a
	// summary.
	EXPECT_FALSE(zelShouldSendPortDataTelemetry(state, "A:out"));
	zelSendNodeExecutionStarted(state, "A");  // goes nowhere

	auto sink = std::make_shared<ZelRuntimeRecordingSink>();
	sink->watchPort("A:out");
	runtime.setTelemetrySink(sink);
	EXPECT_TRUE(zelShouldSendPortDataTelemetry(state, "A:out"));
	// Only watched ports ask for data. Events on other ports are still recorded, as "B:in" shows
	// with data=0.
	EXPECT_FALSE(zelShouldSendPortDataTelemetry(state, "B:in"));
	zelSendNodeExecutionStarted(state, "A");
	zelSendOutputPortsUpdated(state, "A:out", true, true, "3");
	zelSendInputPortsUpdated(state, "B:in", true, false, nullptr);
	zelSendNodeExecutionFinished(state, "A");
	zelSendEventDropped(state, "A:fired");
	EXPECT_EQ(sink->records(), (std::vector<std::string>{
								   "started Top A",
								   "output Top A:out event=1 data=1 summary=3",
								   "input Top B:in event=1 data=0 summary=(null)",
								   "finished Top A",
								   "eventDropped Top A:fired",
							   }));
	// Counted in place, as a line's start: "A:out" is not "A:outer", nor "Top A" inside another line.
	zelSendOutputPortsUpdated(state, "A:outer", true, false, nullptr);
	// Six lines are recorded by now, so the empty prefix gives 6. "output Top A:out" matches both
	// A:out and A:outer; a space after it leaves only the first. "Top A" gives 0 because every
	// line opens with the kind of report.
	const std::pair<const char *, size_t> counts[] = {
		{"output Top A:out ", 1}, {"output Top A:out", 2}, {"output ", 2}, {"Top A", 0}, {"", 6}, {"started Top A", 1},
	};
	for (const auto &[prefix, count] : counts)
		EXPECT_EQ(sink->countPrefix(prefix), count) << prefix;
	runtime.setTelemetrySink(nullptr);
	EXPECT_FALSE(zelShouldSendPortDataTelemetry(state, "A:out"));
	// A null state has no runtime to ask and simply gives false.
	EXPECT_FALSE(zelShouldSendPortDataTelemetry(nullptr, "A:out"));
	zelFreeCompositionState(state);
}

TEST(ZelRuntimeHandlesTest, OnlyLiveHandlesThisProcessIssuedAreHonoured)
{
	LogCapture log;
	char *image = makeText("image");
	ZelRuntimeHandles_issue(image, "ZelImage");
	uint64_t handle = reinterpret_cast<uintptr_t>(image);

	// Resolving a handle also takes a reference for the caller. The text had none before, so the
	// count is now 1.
	void *resolved = ZelRuntimeHandles_retainIssued(handle, "ZelImage");
	EXPECT_EQ(resolved, image);
	EXPECT_EQ(ZelHeap_getReferenceCount(image), 1);

	// Wrong kind, never issued, and a made-up number.
	EXPECT_EQ(ZelRuntimeHandles_retainIssued(handle, "ZelShader"), nullptr);
	// A live, registered heap object, yet never issued: being on the heap isn't enough for its
	// address to be accepted as a handle.
	char *other = makeText("other");
	EXPECT_EQ(ZelRuntimeHandles_retainIssued(reinterpret_cast<uintptr_t>(other), "ZelImage"), nullptr);
	EXPECT_EQ(ZelRuntimeHandles_retainIssued(0x1234, "ZelImage"), nullptr);
	EXPECT_TRUE(log.contains("didn't hand out"));

	// Revoked (its deallocator ran): no longer honoured.
	ZelRuntimeHandles_revoke(image);
	EXPECT_EQ(ZelRuntimeHandles_retainIssued(handle, "ZelImage"), nullptr);
	// Drops the single reference taken when the handle was resolved. The refused calls in between
	// took none, so this frees the text.
	ZelRelease(image);
	// This text has never been retained. Taking one reference and dropping it is what runs its
	// deallocator.
	ZelRetain(other);
	ZelRelease(other);
}

TEST(ZelRuntimeEventLoopTest, ProcessEventRunsPostedBlocksAndTheWindowSystemHook)
{
	std::atomic<int> ran{0};
	ZelDispatch_async(ZelDispatch_getMainQueue(), [&] { ++ran; });
	// Runs the pending block on this thread before returning, so the counter can be read straight
	// away.
	ZelEventLoop_processEvent(0);
	EXPECT_EQ(ran.load(), 1);

	// A block posted while the loop waits is run in the same round.
	std::thread poster([&] {
		// A short delay, so that the block tends to arrive while the loop is already waiting
		// rather than before it starts.
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
		ZelDispatch_async(ZelDispatch_getMainQueue(), [&] { ++ran; });
	});
	// One round may end its wait before the block arrives, so rounds repeat until it has run, with
	// 100 as the limit.
	for (int i = 0; i < 100 && ran.load() < 2; ++i)
		ZelEventLoop_processEvent(0);
	poster.join();
	EXPECT_EQ(ran.load(), 2);

	std::vector<double> timeouts;
	ZelEventLoop_setWindowSystemHook([&](double timeout) { timeouts.push_back(timeout); });
	ZelEventLoop_processEvent(0);
	ZelDispatch_async(ZelDispatch_getMainQueue(), [&] { ++ran; });
	ZelEventLoop_processEvent(0);
	// The hook holds a reference to the local timeouts, so it is removed before that vector goes
	// away.
	ZelEventLoop_setWindowSystemHook(nullptr);
	EXPECT_EQ(timeouts, (std::vector<double>{0.05, 0}));  // waits only when nothing ran
	EXPECT_EQ(ran.load(), 3);
}

TEST(ZelRuntimeEventLoopTest, SetLimitsRaisesTheOpenFileLimitToTheHardLimit)
{
	struct rlimit limit;
	ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
	// Acts on the whole process, so the raised limit stays in force for tests that run after this
	// one.
	ZelEventLoop_setLimits();
	struct rlimit after;
	ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &after), 0);
	// Compared with the hard limit read beforehand, so a call that lowered the hard limit to meet
	// the soft one would not pass.
	EXPECT_EQ(after.rlim_cur, limit.rlim_max);
	EXPECT_EQ(ZelEventLoop_getDispatchInteractiveAttribute(), ZelDispatchPriority_High);
}

}
