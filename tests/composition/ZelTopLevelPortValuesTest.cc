// The top-level composition's port operations, firing by identifier, set-up
// data-only transmissions and set-port update plans, run through its
// generated code against the recording doubles of its node classes.

#include "ZelTopLevelTestSupport.h"

#include "LogCapture.h"

#include "ZelDictionary_ZelText_ZelReal.h"
#include "ZelList_ZelText.h"
#include "ZelRuntimeHandles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

namespace
{

// Checks the port operations by reading back what they leave behind: the text lines the doubles
// append to one shared record, the port buffers, the reference counts, the held nodes and the
// captured log. Building a TopLevelComposition already runs set-up and fills that record, so a
// test that measures a later step calls clearCalls first, acts, and then reads calls. Expected
// node indices, counts and plan positions are written out as numbers, so a change to the
// composition's graph can move them together.
const zel::engine::Composition &tables = qoba_top::composition;
using top_doubles::calls;
using top_doubles::callsStartingWith;

// One port of one node in the graph. The node is an index into tables.nodes, and the port is its
// position in the node class's own port list, not its position in the flat table tables.ports.
struct GraphPort
{
	uint64_t node;
	uint64_t port;
	std::string identifier;
	zel::engine::Direction direction;
	uint32_t typeIndex;
};

// Walks the nodes in table order and joins two sources: the class signature gives the direction
// and type, while the flat port table gives the identifier of this particular node's port.
std::vector<GraphPort> graphPorts()
{
	std::vector<GraphPort> out;
	for (size_t n = 0; n < tables.nodeCount; ++n)
	{
		const zel::engine::NodeClass &cls = *tables.nodes[n].nodeClass;
		for (uint32_t p = 0; p < cls.portCount; ++p)
		{
			const zel::engine::PortSignature &signature = cls.ports[p];
			// A node's ports lie side by side in the flat table in class order. With firstPort 10,
			// the class's port 2 is tables.ports[12].
			out.push_back({n, p, tables.ports[tables.nodes[n].firstPort + p].identifier, signature.direction, signature.typeIndex});
		}
	}
	return out;
}

// Fires at all the graph's ports, not just the triggers, so that a trigger missing from the plan
// and an ordinary port wrongly accepted both show up. The identifiers that fired are then compared
// with the plan.
TEST(ZelTopLevelPortValuesTest, FiringByIdentifierReachesExactlyTheEightySixTriggerPorts)
{
	TopLevelComposition c;
	const zel::engine::PortValuePlans &plans = qoba_top::portValuePlans;
	ASSERT_EQ(plans.firePortCount, 86u);

	std::set<std::string> triggers;
	size_t eventOnly = 0;
	for (const GraphPort &port : graphPorts())
	{
		// Emptied for each port, so that the lines read below belong to this one fire.
		top_doubles::clearCalls();
		QOBADt6FfGx86_64__compositionFireTriggerPortEvent(c.state, port.identifier.c_str());
		std::vector<std::string> lines = calls();
		if (port.direction != zel::engine::Direction::Trigger)
		{
			EXPECT_TRUE(lines.empty()) << port.identifier << " is no trigger port: " << (lines.empty() ? "" : lines[0]);
			continue;
		}
		triggers.insert(port.identifier);
		// Stops the test unless there is exactly one line, because lines[0] is read next.
		ASSERT_EQ(lines.size(), 1u) << port.identifier;
		// For this type the fire line is the identifier alone. That holds for 37 of the 86
		// triggers; the other 49 must also carry the JSON of the value now in the port.
		if (port.typeIndex == 42)
		{
			++eventOnly;
			EXPECT_EQ(lines[0], "fire " + port.identifier);
		}
		else
			EXPECT_EQ(lines[0], "fire " + port.identifier + " " + c.json(port.identifier)) << "fired with the port's value";
	}
	EXPECT_EQ(triggers.size(), 86u);
	EXPECT_EQ(eventOnly, 37u);
	for (size_t i = 0; i < plans.firePortCount; ++i)
		EXPECT_EQ(triggers.count(zel::engine::portIdentifierOf(qoba_top::composition, plans.firePorts[i].node, plans.firePorts[i].port)), 1u);

	top_doubles::clearCalls();
	// Capture starts after the sweep above, so only the bad identifiers can put a line in it.
	LogCapture log;
	// The whole identifier has to match: an unknown node, a missing port name, a missing colon and
	// a trailing space are each passed over.
	for (const char *bad : {"Nope:started", "FireOnStart:", "FireOnStart", "", "FireOnStart:started "})
		QOBADt6FfGx86_64__compositionFireTriggerPortEvent(c.state, bad);
	QOBADt6FfGx86_64__compositionFireTriggerPortEvent(c.state, nullptr);
	EXPECT_TRUE(calls().empty());
	EXPECT_TRUE(log.lines().empty()) << "passed over without a log line";
	EXPECT_TRUE(c.heldNodes().empty());
}

// Reads the record that the constructor left, so nothing may clear it before the checks.
TEST(ZelTopLevelPortValuesTest, SetUpRunsEveryMakerAndPushesItsValueWithoutAnEvent)
{
	TopLevelComposition c;  // set-up ran in the constructor
	std::vector<std::string> makes = callsStartingWith("make ");
	// These two counts must hold before the loop, which uses one index for both the recorded calls
	// and the planned runs.
	ASSERT_EQ(makes.size(), 44u);
	ASSERT_EQ(qoba_top::portValuePlans.setupRunCount, 44u);
	for (size_t k = 0; k < makes.size(); ++k)
	{
		// The k-th call is held against the k-th planned step, so a right set of makers run in the
		// wrong order still fails.
		const zel::engine::MakerStep &step = *qoba_top::portValuePlans.setupRuns[k];
		SCOPED_TRACE(TopLevelComposition::identifier(step.node));
		EXPECT_EQ(makes[k].rfind("make " + TopLevelComposition::className(step.node) + " ", 0), 0u);
		EXPECT_NE(makes[k].find(" held=-"), std::string::npos) << "set-up takes no lock";
		// An item is recorded as its value and its event flag, as in 1="B"/1, so "/0" would mean
		// an item that came without an event.
		EXPECT_EQ(makes[k].find("/0"), std::string::npos) << "every item arrives with its event: " << makes[k];
		// Nothing is left pending on the maker or on the input it feeds.
		NodeContext *maker = zelGetNodeContext(c.state, step.node);
		for (size_t i = 0; i < zelGetNodeContextPortCount(maker); ++i)
			EXPECT_FALSE(zelGetPortContextEvent(zelGetNodeContextPortContext(maker, i)));
		EXPECT_FALSE(zelGetPortContextEvent(zelGetNodeContextPortContext(zelGetNodeContext(c.state, step.fedNode), step.fedPort)));
	}
	EXPECT_EQ(makes[0].rfind("make zel.list.make.5.ZelLayer ", 0), 0u);
	// Index 23 is the 24th of the 44 runs. A maker added ahead of it in the plan shifts this
	// position.
	EXPECT_EQ(makes[23].rfind("make zel.dictionary.make.ZelText.ZelReal ", 0), 0u);

	// The fed input holds the maker's very value, held by the two ports.
	void *list = c.handleIn("MakeList15:list");
	// Without this check, two empty ports would compare equal below and the sharing would seem
	// proved.
	ASSERT_NE(list, nullptr);
	EXPECT_EQ(c.handleIn("ArrangeLayersInRow6:layers"), list);
	EXPECT_EQ(ZelHeap_getReferenceCount(list), 2);

	// The dictionary of the second run pairs MakeList35's keys with MakeList33's values.
	ZelDictionary_ZelText_ZelReal dictionary;
	// A byte copy takes no reference to the two lists, so there is nothing to release afterwards.
	memcpy(&dictionary, c.buffer("CalculateWidth2:values"), sizeof dictionary);
	// Compared by address: the dictionary must share the makers' lists, and lists with equal
	// contents would not do.
	EXPECT_EQ(static_cast<void *>(dictionary.keys), c.handleIn("MakeList35:list"));
	EXPECT_EQ(static_cast<void *>(dictionary.values), c.handleIn("MakeList33:list"));
	EXPECT_EQ(c.json("MakeList35:list"), "[\"A\"]");

	// Each subcomposition instance gets its two published inputs, unlocked, then performs its own set-up.
	std::vector<std::string> instances;
	for (const std::string &line : calls())
		if (line.rfind("set-published ", 0) == 0 || line.rfind("perform ", 0) == 0)
			instances.push_back(line);
	// The exact sequence matters: for each of the six instances both inputs come before its
	// perform. Instances of one subcomposition are told apart by path, as with the three that use
	// dateTime_qODateTimeConverter.
	const std::vector<std::string> expected = {
		"set-published text_qOCreateTitleFromFile Top/QOCreateTitleFromFile Filename=\"----\" 0",
		"set-published text_qOCreateTitleFromFile Top/QOCreateTitleFromFile MaxChars=75 0",
		"perform text_qOCreateTitleFromFile Top/QOCreateTitleFromFile",
		"set-published dateTime_qODateTimeConverter Top/QODateTimeConverter2 Seconds=380707.0 0",
		"set-published dateTime_qODateTimeConverter Top/QODateTimeConverter2 Format=3 0",
		"perform dateTime_qODateTimeConverter Top/QODateTimeConverter2",
		"set-published dateTime_qODateTimeConverterColon2 Top/QODateTimeConverterColon2 Seconds=380707.0 0",
		"set-published dateTime_qODateTimeConverterColon2 Top/QODateTimeConverterColon2 Format=2 0",
		"perform dateTime_qODateTimeConverterColon2 Top/QODateTimeConverterColon2",
		"set-published dateTime_qODateTimeConverter Top/QODateTimeConverter Seconds=380707.0 0",
		"set-published dateTime_qODateTimeConverter Top/QODateTimeConverter Format=3 0",
		"perform dateTime_qODateTimeConverter Top/QODateTimeConverter",
		"set-published dateTime_qODateTimeConverterColon2 Top/QODateTimeConverterColon Seconds=380707.0 0",
		"set-published dateTime_qODateTimeConverterColon2 Top/QODateTimeConverterColon Format=2 0",
		"perform dateTime_qODateTimeConverterColon2 Top/QODateTimeConverterColon",
		"set-published dateTime_qODateTimeConverter Top/QODateTimeConverter4 Seconds=380707.0 0",
		"set-published dateTime_qODateTimeConverter Top/QODateTimeConverter4 Format=2 0",
		"perform dateTime_qODateTimeConverter Top/QODateTimeConverter4",
	};
	EXPECT_EQ(instances, expected);
}

TEST(ZelTopLevelPortValuesTest, SettingAMakersItemReRunsItsPlanUnderTheUnionOfLocks)
{
	TopLevelComposition c;
	ASSERT_EQ(qoba_top::portValuePlans.updateCount, 49u);
	// The plan lists only the fed nodes, 86 and 87. The node being set, 337, is added when the
	// plan runs, which is why the calls below show three held nodes.
	const zel::engine::UpdatePlan *plan = zel::engine::updatePlanFor(qoba_top::portValuePlans, qoba_top::MakeList35__node);
	ASSERT_NE(plan, nullptr);
	ASSERT_EQ(plan->lockCount, 2u);
	EXPECT_EQ(plan->locks[0], 86u);
	EXPECT_EQ(plan->locks[1], 87u);

	top_doubles::clearCalls();
	c.set("MakeList35:1", "\"B\"", 1, 1);
	std::vector<std::string> lines = calls();
	// The list maker has to come first, since the dictionary takes the new list as its keys. The
	// other order would leave the old list in the dictionary.
	ASSERT_EQ(lines.size(), 2u);
	// The port's own node (337) and the fed nodes are held together while both makers run.
	EXPECT_EQ(lines[0], "make zel.list.make.1.ZelText 1=\"B\"/1 held=86,87,337");
	EXPECT_EQ(lines[1].rfind("make zel.dictionary.make.ZelText.ZelReal ", 0), 0u);
	EXPECT_NE(lines[1].find(" held=86,87,337"), std::string::npos) << lines[1];
	EXPECT_TRUE(c.heldNodes().empty());
	ZelDictionary_ZelText_ZelReal dictionary;
	memcpy(&dictionary, c.buffer("CalculateWidth2:values"), sizeof dictionary);
	// Shows that the dictionary was rebuilt around the new list and passed on to the port it
	// feeds.
	EXPECT_EQ(static_cast<void *>(dictionary.keys), c.handleIn("MakeList35:list"));
	EXPECT_EQ(c.json("MakeList35:list"), "[\"B\"]");

	// Without the update flag nothing runs; a node without a plan runs nothing either.
	top_doubles::clearCalls();
	c.set("MakeList35:1", "\"C\"", 1, 0);
	// The flag is set here, but this node has no plan, so the empty record covers both ways of
	// running nothing.
	c.set("AppendTexts6:separator", "\"-\"", 1, 1);
	EXPECT_TRUE(calls().empty());
	EXPECT_TRUE(c.heldNodes().empty());
}

TEST(ZelTopLevelPortValuesTest, SettingAListenersInputCallsItsTriggerUpdate)
{
	TopLevelComposition c;
	QOBADt6FfGx86_64__nodeInstanceInit(c.state);
	// The serial marks this node's own instance data, so the line expected below also proves that
	// the update was handed the right instance.
	int serial = c.datum(qoba_top::ReceiveKeyboardButtons2__node)->serial;
	top_doubles::clearCalls();
	c.set("ReceiveKeyboardButtons2:repeatWhenHeld", "true", 1, 1);
	std::vector<std::string> lines = calls();
	ASSERT_EQ(lines.size(), 1u);
	// The update gets all the listener's inputs at their present values, not just the changed one,
	// together with both of its trigger ports.
	EXPECT_EQ(lines[0], "update zel.keyboard.button2 #" + std::to_string(serial) +
						" window=" + c.json("ReceiveKeyboardButtons2:window") + " key=" + c.json("ReceiveKeyboardButtons2:key") +
						" modifierKey=" + c.json("ReceiveKeyboardButtons2:modifierKey") + " repeatWhenHeld=true" +
						" triggers=ReceiveKeyboardButtons2:pressed,ReceiveKeyboardButtons2:released");
	EXPECT_TRUE(c.heldNodes().empty());
	QOBADt6FfGx86_64__nodeInstanceFini(c.state);
}

// A set from outside that re-runs MakeList35's plan (its node 337, fed nodes
// 86 and 87) races an event that holds 86 and 87 and then takes 337. Taking
// the port's node before the lower-indexed fed nodes would deadlock; the set
// takes all three in one ascending call.
TEST(ZelTopLevelPortValuesTest, AnOutsideSetNeverDeadlocksWithAnEventInAscendingOrder)
{
	TopLevelComposition c;
	top_doubles::clearCalls();
	std::atomic<bool> done{false};
	std::atomic<int> events{0};
	std::thread event([&] {
		// Both indices are below 337, so this thread also locks in ascending order.
		const uint64_t fed[] = {86, 87};
		while (!done)
		{
			uint64_t id = zelGetNextEventId(c.state);
			zelLockNodes(c.state, fed, 2, id);
			// Gives the setter a chance to ask for its nodes while 86 and 87 are held and 337 is
			// not, the moment at which a wrong order would lock up.
			std::this_thread::yield();
			zelLockNode(c.state, 337, id);
			// The order of release is free; only the order of taking can cause a deadlock.
			zelUnlockNodes(c.state, fed, 2);
			zelUnlockNode(c.state, 337);
			++events;
		}
	});
	std::thread setter([&] {
		for (int i = 0; i < 400; ++i)
			c.set("MakeList35:1", i % 2 ? "\"x\"" : "\"y\"", 1, 1);
		done = true;
	});
	// Waits on the flag before joining, because a join on a deadlocked thread would never return.
	// The limit turns a deadlock into a failed check.
	auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
	while (!done && std::chrono::steady_clock::now() < deadline)
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	ASSERT_TRUE(done) << "the set and the event deadlocked";
	setter.join();
	event.join();
	EXPECT_GT(events.load(), 0);
	EXPECT_TRUE(c.heldNodes().empty());
	// One list make for each of the 400 sets: contention neither drops a set nor repeats it.
	EXPECT_EQ(callsStartingWith("make zel.list.make.1.ZelText").size(), 400u);
}

TEST(ZelTopLevelPortValuesTest, APointerFormFromOutsideIsHonouredOnlyForAnIssuedLiveHandle)
{
	TopLevelComposition c;
	const std::string port = "MakeList15:1";  // a layer input (a handle type)
	TopObject *object = top_doubles::makeObject("ZelLayer", "mine");
	// The test's own reference. It keeps the object alive when the port lets go and makes 1 the
	// count expected whenever the port does not hold it.
	ZelRetain(object);
	// The address is written in decimal: 0x1000 would give {"pointer":4096}.
	std::string pointer = "{\"pointer\":" + std::to_string(reinterpret_cast<uintptr_t>(object)) + "}";

	struct Case
	{
		const char *what;
		const char *issuedAs;  // nullptr: never issued
		bool accepted;
	};
	// The object and the text are the same in all three cases; only what was issued for the
	// address differs, so that alone decides the outcome.
	const Case cases[] = {
		{"an address this process never issued", nullptr, false},
		{"an address issued for another kind", "ZelImage", false},
		{"an issued live handle", "ZelLayer", true},
	};
	for (const Case &test : cases)
	{
		SCOPED_TRACE(test.what);
		if (test.issuedAs)
			ZelRuntimeHandles_issue(object, test.issuedAs);
		LogCapture log;
		c.set(port, pointer.c_str(), 1, 0);
		EXPECT_EQ(c.handleIn(port), test.accepted ? static_cast<void *>(object) : nullptr);
		// An accepted handle is retained by the port, which takes the count from 1 to 2. A refused
		// one leaves it at 1.
		EXPECT_EQ(ZelHeap_getReferenceCount(object), test.accepted ? 2 : 1);
		// A refusal must leave a log line, and an accepted handle must leave none.
		EXPECT_EQ(log.lines().empty(), test.accepted);
		// Makes the port give up its reference, and the revoke after it withdraws the issue, so
		// the next case starts from a count of 1 and an address not issued.
		c.set(port, "null", 1, 0);
		ZelRuntimeHandles_revoke(object);
	}
	ZelRelease(object);
}

TEST(ZelTopLevelPortValuesTest, UnknownAndEventOnlyPortsDoNothingAndAReleasedValueLeavesItsBuffer)
{
	TopLevelComposition c;
	LogCapture log;
	EXPECT_EQ(c.json("Nope:value"), "(NULL)");
	EXPECT_EQ(c.json("FireOnStart:started"), "(NULL)");
	top_doubles::clearCalls();
	c.set("Nope:value", "1", 1, 1);
	c.set("MakeList15:refresh", "1", 1, 1);
	EXPECT_TRUE(calls().empty());
	// Unlike firing, which passes over an unknown name silently, these operations name it in the
	// log.
	EXPECT_TRUE(log.contains("Nope:value"));

	// Old value without a new one: released and cleared, never left dangling.
	void *list = c.handleIn("MakeList15:list");
	ASSERT_EQ(ZelHeap_getReferenceCount(list), 2);
	// Only the fed input lets go: the count falls from 2 to 1 and the maker's output still holds
	// the list.
	c.set("ArrangeLayersInRow6:layers", nullptr, 1, 0, 0, 1, 0);
	EXPECT_EQ(c.handleIn("ArrangeLayersInRow6:layers"), nullptr);
	EXPECT_EQ(ZelHeap_getReferenceCount(list), 1);
	// Gives up the last counted reference, so the list pointer must not be read from here on; only
	// the port's buffer is checked.
	QOBADt6FfGx86_64__compositionReleasePortData(c.buffer("MakeList15:list"), 7);
	EXPECT_EQ(c.handleIn("MakeList15:list"), nullptr);

	// Summary and JSON text by type index: a number, a text, a list of texts.
	c.set("MakeList35:1", "\"A\"", 1, 1);
	EXPECT_EQ(c.json("MakeList35:list", 1), "[\"A\"]");
	EXPECT_EQ(c.json("MakeList35:1", 1), "\"A\"");
	ZelText text;
	memcpy(&text, c.buffer("MakeList35:1"), sizeof text);
	// The summary is a heap string owned by the caller, so it is freed once the comparison is
	// done.
	char *summary = ZelText_getSummary(text);
	EXPECT_EQ(c.json("MakeList35:1", 0), summary) << "serialisation 0 gives the type's summary";
	free(summary);
	EXPECT_EQ(c.json("MakeList35:1", 2), c.json("MakeList35:1", 1)) << "a text has no interprocess form: its JSON serves";
}

TEST(ZelTopLevelPortValuesTest, ImagesAndMovieFramesAloneGiveTheirInterprocessText)
{
	TopLevelComposition c;
	// An image port (type 37), a movie-frame port (type 21) and a number port beside them.
	const char *image = "ConvertFrameToImage:image", *frame = "GetFrameValues:videoFrame";
	for (const char *port : {image, frame})
	{
		SCOPED_TRACE(port);
		std::string json = c.json(port, 1);
		// An empty port would give "(NULL)" and leave the comparisons below with no real value to
		// test.
		ASSERT_NE(json, "(NULL)");
		EXPECT_EQ(c.json(port, 2), "interprocess " + json);
		EXPECT_EQ(c.json(port, 7), "interprocess " + json) << "every kind but 0 and 1 asks for the interprocess text";
	}
	// A number has no interprocess form, so asking for one gives its plain JSON, without the
	// prefix.
	EXPECT_EQ(c.json("GetFrameValues:timestamp", 2), c.json("GetFrameValues:timestamp", 1));
}

}
