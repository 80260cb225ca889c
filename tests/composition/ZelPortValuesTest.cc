// Port values by type index, firing trigger ports by identifier, the set-up
// data-only transmissions and the set-port update plans of the fixture.

#include "ZelLifecycleTestSupport.h"

#include "LogCapture.h"
#include "ZelEnginePortValues.h"
#include "ZelRuntimeHandles.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace test_lifecycle
{
extern const zel::engine::PortValuePlans portValuePlans;
}

using namespace test_lifecycle;

namespace
{

TEST(ZelPortValuesTest, SetAndGetByTypeIndexFlagsAndSerialisation)
{
	struct Case
	{
		const char *port;
		const char *json;
		const char *summary;
		const char *text;
	};
	const Case cases[] = {
		{"Player:setTime", "3.5", "3.5", "3.5"},
		{"Player:url", "\"a b\"", "a b", "\"a b\""},
		{"Sum:values", "[1,2]", "list[1,2]", "[1,2]"},
		{"Calc:values", "{\"keys\":[1],\"values\":[2,3]}", "pair[1][2,3]", "{\"keys\":[1],\"values\":[2,3]}"},
		{"Hold:handle", "{\"label\":7}", "handle 7", nullptr},
		{"Player:decoded", "-1", "-1", "-1"},  // a data trigger port has a buffer like any other
	};
	LifecycleComposition c;
	for (const Case &k : cases)
	{
		SCOPED_TRACE(k.port);
		c.sink->clear();
		c.set(k.port, k.json, 1, 0, 1, 1, 1);
		size_t registered = ZelHeap_getRegisteredCount();
		EXPECT_EQ(c.get(k.port, 0), k.summary);
		if (k.text)
		{
			EXPECT_EQ(c.get(k.port, 1), k.text);
			EXPECT_EQ(c.get(k.port, 2), k.text);  // the interprocess form is the JSON form
		}
		EXPECT_EQ(c.sink->records(), (std::vector<std::string>{std::string("input Top ") + k.port + " event=0 data=1 summary=" + k.summary}));
		// Replacing the value releases the old one: nothing accumulates.
		c.set(k.port, k.json, 1, 0, 0, 1, 1);
		EXPECT_EQ(ZelHeap_getRegisteredCount(), registered);
		EXPECT_TRUE(c.heldNodes().empty());

		// Old value dropped with no new one: the buffer never keeps the released value.
		c.sink->clear();
		c.set(k.port, nullptr, 1, 0, 1, 1, 0);
		std::vector<unsigned char> zero(16, 0);
		EXPECT_EQ(memcmp(zelGetDataForPort(c.state, k.port), zero.data(), std::min<size_t>(16, strcmp(k.port, "Calc:values") ? 8 : 16)), 0);
		EXPECT_EQ(c.sink->records(), (std::vector<std::string>{std::string("input Top ") + k.port + " event=0 data=1 summary=(null)"}));
		c.set(k.port, k.json, 1, 0, 0, 0, 1);
	}
}

TEST(ZelPortValuesTest, UnknownAndEventOnlyPortsDoNothing)
{
	LifecycleComposition c;
	LogCapture log;
	size_t registered = ZelHeap_getRegisteredCount();
	for (const char *port : {"Nobody:here", "Counter:hit", "Start1:started", "Player:refresh", "player:url"})
	{
		c.sink->clear();
		c.set(port, "1", 1, 1, 1, 1, 1);
		EXPECT_EQ(c.get(port, 1), "(NULL)") << port;
		EXPECT_TRUE(c.sink->records().empty()) << port;
	}
	EXPECT_TRUE(log.contains("no data port \"Nobody:here\""));
	EXPECT_EQ(ZelHeap_getRegisteredCount(), registered);
	EXPECT_TRUE(c.heldNodes().empty());

	// Text that is not JSON stores the type's default, with a log line.
	c.set("Player:setTime", "{oops", 1, 0, 0, 1, 1);
	EXPECT_EQ(c.value<double>("Player:setTime"), 0);
	EXPECT_TRUE(log.contains("unreadable JSON"));

	// Releasing port data by type index drops the reference and clears the buffer.
	c.set("Sum:values", "[5]", 1, 0, 0, 1, 1);
	TestList held = c.value<TestList>("Sum:values");
	ZelRetain(held);
	TestLifecycle__compositionReleasePortData(zelGetDataForPort(c.state, "Sum:values"), 2);
	EXPECT_EQ(c.value<TestList>("Sum:values"), nullptr);
	EXPECT_EQ(ZelHeap_getReferenceCount(held), 1);
	ZelRelease(held);
	TestLifecycle__compositionReleasePortData(zelGetDataForPort(c.state, "Sum:values"), 99);
	EXPECT_TRUE(log.contains("no type 99"));
}

TEST(ZelPortValuesTest, PointerFormIsHonouredOnlyForLiveHandlesThisProcessIssued)
{
	LifecycleComposition c;
	LogCapture log;
	TestHandle mine = TestHandle_make(5);
	ZelRetain(mine);
	std::string forged = "{\"pointer\":" + std::to_string(reinterpret_cast<uintptr_t>(mine)) + "}";

	// Never serialised by this process: refused, the type's default is stored.
	c.set("Hold:handle", forged.c_str(), 1, 0, 0, 1, 1);
	EXPECT_EQ(c.value<TestHandle>("Hold:handle"), nullptr);
	EXPECT_TRUE(log.contains("didn't hand out"));
	EXPECT_EQ(ZelHeap_getReferenceCount(mine), 1);

	// Serialised here and alive: the same object, now also held by the port.
	char *issued = TestHandle_getString(mine);
	c.set("Hold:handle", issued, 1, 0, 0, 1, 1);
	EXPECT_EQ(c.value<TestHandle>("Hold:handle"), mine);
	EXPECT_EQ(ZelHeap_getReferenceCount(mine), 2);
	// Storing the object the port already holds: its count rises before it falls.
	c.set("Hold:handle", issued, 1, 0, 0, 1, 1);
	EXPECT_EQ(ZelHeap_getReferenceCount(mine), 2);

	// Once the object is gone its old handle is refused.
	c.set("Hold:handle", "null", 1, 0, 0, 1, 1);
	ZelRelease(mine);
	c.set("Hold:handle", issued, 1, 0, 0, 1, 1);
	EXPECT_EQ(c.value<TestHandle>("Hold:handle"), nullptr);
	free(issued);
}

TEST(ZelPortValuesTest, FiringByIdentifierCoversExactlyTheTriggerPorts)
{
	LifecycleComposition c;
	// The fire table is every trigger port of the graph, in ascending byte order.
	std::vector<std::string> triggers;
	for (size_t n = 0; n < composition.nodeCount; ++n)
		for (size_t p = 0; p < composition.nodes[n].nodeClass->portCount; ++p)
			if (composition.nodes[n].nodeClass->ports[p].direction == zel::engine::Direction::Trigger)
				triggers.push_back(zel::engine::portIdentifierOf(composition, n, p));
	std::sort(triggers.begin(), triggers.end());
	ASSERT_EQ(portValuePlans.firePortCount, triggers.size());
	for (size_t i = 0; i < triggers.size(); ++i)
		EXPECT_EQ(triggers[i], zel::engine::portIdentifierOf(composition, portValuePlans.firePorts[i].node, portValuePlans.firePorts[i].port));

	// A data trigger fires the value its buffer holds, each time.
	c.set("Player:decoded", "4.25", 1, 0, 0, 1, 1);
	TestLifecycle__compositionFireTriggerPortEvent(c.state, "Player:decoded");
	TestLifecycle__compositionFireTriggerPortEvent(c.state, "Player:decoded");
	// An event-only trigger fires without a lock.
	TestLifecycle__compositionFireTriggerPortEvent(c.state, "Start2:started");
	ASSERT_TRUE(c.settle());
	EXPECT_EQ(lc::callsStartingWith("decoded"), (std::vector<std::string>{"decoded 4.25 @Top", "decoded 4.25 @Top"}));
	EXPECT_EQ(lc::callsStartingWith("seen").size(), 1u);

	LogCapture log;
	lc::clearCalls();
	for (const char *id : {"Player:url", "Counter:hit", "Player:refresh", "Nobody:fired", "player:decoded", "Player", ""})
		TestLifecycle__compositionFireTriggerPortEvent(c.state, id);
	TestLifecycle__compositionFireTriggerPortEvent(c.state, nullptr);
	ASSERT_TRUE(c.settle());
	EXPECT_TRUE(lc::calls().empty());
	EXPECT_TRUE(log.lines().empty()) << "passed over without a log line";
	EXPECT_TRUE(c.heldNodes().empty());

	// The top level has no published inputs: setting one changes nothing.
	TestLifecycle__compositionSetPublishedInputPortValue(c.state, "Player:url", "\"x\"", 1);
	EXPECT_EQ(c.get("Player:url", 0), "movie.mov");
}

TEST(ZelPortValuesTest, SetUpRunsEveryMakerAndPushesWithoutEvents)
{
	LifecycleComposition c;  // set-up ran in the constructor
	EXPECT_EQ(lc::calls(), (std::vector<std::string>{
		"make 10,20 flags=11 out=0 held=- @Top",
		"dict [][10,20] @Top",
		"make 100,200 flags=11 out=0 held=- @Top",
		"dict [100,200][10,20] @Top",
		"make 1,2 flags=11 out=0 held=- @Top",
	}));
	// The fed input holds the maker's very object; the two ports are its only holders.
	TestList list = c.value<TestList>("MakerA:list");
	EXPECT_EQ(c.value<TestList>("Sum:values"), list);
	EXPECT_EQ(ZelHeap_getReferenceCount(list), 2);
	TestPair pair = c.value<TestPair>("Calc:values");
	EXPECT_EQ(pair.keys, c.value<TestList>("MakerK:list"));
	EXPECT_EQ(pair.values, c.value<TestList>("MakerV:list"));
	// keys: MakerK's output, Dict's keys, Dict's output, Calc's input.
	EXPECT_EQ(ZelHeap_getReferenceCount(pair.keys), 4);
	// No event is left on the makers or the fed inputs, and nothing is held.
	for (uint64_t node : {MakerA__node, MakerK__node, Dict__node, Calc__node, Sum__node})
	{
		NodeContext *context = zelGetNodeContext(c.state, node);
		for (size_t p = 0; p < zelGetNodeContextPortCount(context); ++p)
			EXPECT_FALSE(zelGetPortContextEvent(zelGetNodeContextPortContext(context, p))) << node << ":" << p;
	}
	EXPECT_TRUE(c.heldNodes().empty());
	EXPECT_TRUE(c.sink->records().empty());
}

TEST(ZelPortValuesTest, SetPortReRunsMakerPlansUnderTheirLocks)
{
	LifecycleComposition c;
	lc::clearCalls();
	c.sink->clear();
	// A plan of two makers whose fed nodes (0, 2) lie below the maker (15): all
	// three are held together while it runs, and released afterwards.
	c.set("MakerK:2", "7", 1, 1, 1, 1, 1);
	EXPECT_EQ(lc::calls(), (std::vector<std::string>{"make 100,7 flags=11 out=0 held=0,2,15 @Top", "dict [100,7][10,20] @Top"}));
	EXPECT_EQ(c.sink->records(), (std::vector<std::string>{
		"output Top MakerK:list event=0 data=0 summary=(null)",
		"input Top Dict:keys event=0 data=0 summary=(null)",
		"output Top Dict:dictionary event=0 data=0 summary=(null)",
		"input Top Calc:values event=0 data=0 summary=(null)",
		"input Top MakerK:2 event=0 data=1 summary=7",
	}));
	EXPECT_EQ(c.get("Calc:values", 1), "{\"keys\":[100,7],\"values\":[10,20]}");
	EXPECT_TRUE(c.heldNodes().empty());

	// Only the output watched: the output report carries the summary, the input report none.
	lc::clearCalls();
	c.sink->clear();
	c.sink->watchPort("Dict:dictionary");
	c.set("Dict:values", "[4]", 0, 1, 0, 1, 1);
	EXPECT_EQ(lc::calls(), (std::vector<std::string>{"dict [100,7][4] @Top"}));
	EXPECT_EQ(c.sink->records(), (std::vector<std::string>{
		"output Top Dict:dictionary event=0 data=1 summary=pair[100,7][4]",
		"input Top Calc:values event=0 data=0 summary=(null)",
	}));

	// Not thread-safe: the port's node is not held, the fed nodes still are.
	lc::clearCalls();
	c.set("MakerA:1", "9", 0, 1, 0, 1, 1);
	EXPECT_EQ(lc::calls(), (std::vector<std::string>{"make 9,2 flags=11 out=0 held=1 @Top"}));
	EXPECT_EQ(c.get("Sum:values", 1), "[9,2]");
	// No update without shouldUpdateTriggers, and no fed node ever runs.
	lc::clearCalls();
	c.set("MakerA:1", "8", 1, 0, 0, 1, 1);
	EXPECT_TRUE(lc::calls().empty());
	EXPECT_EQ(c.get("Sum:values", 1), "[9,2]");
	EXPECT_TRUE(lc::callsStartingWith("sum").empty());
	EXPECT_TRUE(c.heldNodes().empty());
	for (uint64_t node : {Sum__node, Calc__node})
		EXPECT_FALSE(zelGetPortContextEvent(zelGetNodeContextPortContext(zelGetNodeContext(c.state, node), 1)));
}

}
