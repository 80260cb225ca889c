// The top-level composition's tables against the runtime: what registration
// hands over (nodes, ports, types, initial values, nested subcompositions)
// and the contexts that context creation makes.

#include "ZelTopLevelTestDoubles.h"

#include "LogCapture.h"

#include "qoba.h"

#include "ZelBoolean.h"
#include "ZelColor.h"
#include "ZelDispatch.h"
#include "ZelHeap.h"
#include "ZelInteger.h"
#include "ZelPoint2d.h"
#include "ZelRange.h"
#include "ZelReal.h"
#include "ZelRuntimeContexts.h"
#include "ZelRuntimeRegistry.h"
#include "ZelRuntimeState.h"
#include "ZelText.h"

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{

// Checks the composition's static tables against what a runtime holds once they have been
// registered and contexts created from them. The fixture does both for a composition named "Top",
// and its tests then walk the runtime's record and the tables side by side, relying on node n of
// the record being row n of the tables. Expected figures come from three places: the tables, the
// description file parsed here, and literal numbers, so a table is not measured only against
// itself. The tests without the fixture read the tables or the module details directly, or call
// context creation without a runtime. Child registrations go to one shared recorder, which has to
// be reset before each registration.
const zel::engine::Composition &tables = qoba_top::composition;
using zel::engine::Direction;
using zel::test::topLevelRecorder;

// Type index of ports that carry no data. It is the last of the 43 rows in the type table, has
// size 0, and a port of this type has a null data buffer.
constexpr uint64_t eventOnly = 42;

// Does no bounds check: `node` must be below the table's node count. Several nodes can share one
// class, so what is read through here holds for all of them.
const zel::engine::NodeClass &classOf(uint64_t node)
{
	return *tables.nodes[node].nodeClass;
}

// Gives what the class fixes for a port: name, type, direction and blocking. `port` counts from 0
// within the class, and port 0 is "refresh".
const zel::engine::PortSignature &signatureOf(uint64_t node, uint64_t port)
{
	return classOf(node).ports[port];
}

// Gives what belongs to this one node's port: its full identifier and initial value. The rows of
// all nodes lie in one flat array, so the port's position is added to the node's first row; with a
// first row of 100, port 3 is row 103.
const zel::engine::PortRow &portOf(uint64_t node, uint64_t port)
{
	return tables.ports[tables.nodes[node].firstPort + port];
}

/// The index of port `name` of node `node` in its class's signature.
uint64_t portIndex(uint64_t node, const char *name)
{
	for (uint64_t p = 0; p < classOf(node).portCount; ++p)
		if (strcmp(classOf(node).ports[p].name, name) == 0)
			return p;
	// The failure is recorded but does not stop the caller, which goes on with index 0, the
	// "refresh" port. Later mismatches in the same test may only follow from this one.
	ADD_FAILURE() << "no port " << name << " on node " << node;
	return 0;
}

// Any kind of instance data counts, since the runtime's node context keeps just a yes or no to
// compare with.
bool hasInstanceData(uint64_t node)
{
	return classOf(node).instanceData != zel::engine::InstanceData::None;
}

/// The initial values as the description writes them: "value NODE:PORT JSON",
/// the JSON text being the rest of the line after one run of blanks.
std::map<std::string, std::string> descriptionValues()
{
	std::map<std::string, std::string> values;
	// A file that cannot be opened yields an empty map, which the caller's check for 914 entries
	// turns into a failure.
	std::ifstream in(QOBA_TOP_DESCRIPTION, std::ios::binary);
	std::string line;
	while (std::getline(in, line))
	{
		// Searching backwards from position 0 can match only at the start of the line, so "value "
		// inside another record is ignored.
		if (line.rfind("value ", 0) != 0)
			continue;
		// For "value MakeFont5:characterSpacing 1." the port starts at 6, right after "value ",
		// and ends at 32; the text starts at 33 and is "1.".
		size_t start = line.find_first_not_of(" \t", 6);
		size_t end = line.find_first_of(" \t", start);
		size_t text = line.find_first_not_of(" \t", end);
		// The text is kept raw, with its escapes and inner blanks, because registration must hand
		// over the same bytes. A port listed twice would keep only its last value and lower the
		// map's size. A record without a text makes substr throw.
		values[line.substr(start, end - start)] = line.substr(text);
	}
	return values;
}

// Gives each test its own runtime with the whole graph registered and its contexts created, so no
// test sees another's port values.
class ZelTopLevelTablesTest : public testing::Test
{
protected:
	void SetUp() override
	{
		// Must come before registration, which is when the child registrations that a later test
		// reads are recorded.
		zel::test::resetTopLevelRecorder();
		top = zelCreateCompositionState(&runtime, "Top");
		QOBADt6FfGx86_64__compositionAddNodeMetadata(top);
		// Runs after registration because contexts are made for the nodes that are registered by
		// then.
		zelInitContextForTopLevelComposition(top, true, 0);
		record = ZelRuntime_findRecord(top, "test");
		// A fatal failure here skips the test body, so the tests can use `record` without checking
		// it. TearDown still runs.
		ASSERT_NE(record, nullptr);
	}
	void TearDown() override
	{
		// The record is null when SetUp failed to find it; then only the state is freed. Otherwise
		// the contexts are finished first, while the state they are reached through still exists.
		if (record)
			zelFiniContextForTopLevelComposition(top);
		zelFreeCompositionState(top);
	}
	// Copies the raw bytes of a port's buffer into a T. T must be the port's real type, as the
	// size is not checked. No reference is taken, so a text read this way is only borrowed from
	// the port and must not be released by the test. An event-only port has no buffer: that
	// records a failure and returns a zero-initialised T.
	template <class T>
	T data(const char *portIdentifier)
	{
		T value{};
		void *buffer = zelGetDataForPort(top, portIdentifier);
		EXPECT_NE(buffer, nullptr) << portIdentifier;
		if (buffer)
			memcpy(&value, buffer, sizeof(T));
		return value;
	}

	ZelRuntimeState runtime;
	CompositionState *top = nullptr;
	ZelCompositionRecord *record = nullptr;
};

TEST_F(ZelTopLevelTablesTest, RegistrationHandsOverEveryNodeAndPortWithTypeAndInitialValue)
{
	ASSERT_EQ(record->nodes.size(), 376u);
	// Read from the description rather than from the tables, so a value lost or altered on the way
	// into the tables shows up here.
	std::map<std::string, std::string> expected = descriptionValues();
	ASSERT_EQ(expected.size(), 914u);

	size_t ports = 0, triggers = 0, eventPorts = 0, values = 0;
	std::map<int, size_t> blocking;
	for (size_t n = 0; n < record->nodes.size(); ++n)
	{
		const ZelNodeRecord &node = record->nodes[n];
		EXPECT_EQ(node.identifier, tables.nodes[n].identifier);
		// Every node carries the top level's five functions, nodes that are subcompositions
		// included.
		EXPECT_EQ(node.createContextForNode, &QOBADt6FfGx86_64__compositionCreateContextForNode);
		EXPECT_EQ(node.setPortValue, &QOBADt6FfGx86_64__compositionSetPortValue);
		EXPECT_EQ(node.getPortValue, &QOBADt6FfGx86_64__compositionGetPortValue);
		EXPECT_EQ(node.fireTriggerPortEvent, &QOBADt6FfGx86_64__compositionFireTriggerPortEvent);
		EXPECT_EQ(node.releasePortData, &QOBADt6FfGx86_64__compositionReleasePortData);
		ASSERT_EQ(node.ports.size(), classOf(n).portCount) << node.identifier;
		EXPECT_EQ(node.ports[0].name, "refresh");
		EXPECT_EQ(node.ports[0].typeIndex, eventOnly);
		EXPECT_EQ(node.ports[0].initialValue, "");
		for (size_t p = 0; p < node.ports.size(); ++p)
		{
			const ZelPortRecord &port = node.ports[p];
			const zel::engine::PortSignature &signature = signatureOf(n, p);
			// A port's identifier is the node's identifier, a colon and the port's name, as in
			// "MakeActionButton4:pressed".
			EXPECT_EQ(port.identifier, node.identifier + ":" + signature.name);
			EXPECT_EQ(port.name, signature.name);
			EXPECT_EQ(port.typeIndex, signature.typeIndex);
			auto value = expected.find(port.identifier);
			// Works in both directions: a port with a record must hold its exact text, and a port
			// without one must hold the empty string.
			EXPECT_EQ(port.initialValue, value == expected.end() ? "" : value->second) << port.identifier;
			if (!port.initialValue.empty())
			{
				++values;
				// Only data inputs may have an initial value; outputs, triggers and event-only
				// ports must have none.
				EXPECT_EQ(signature.direction, Direction::Input) << port.identifier;
				EXPECT_NE(port.typeIndex, eventOnly) << port.identifier;
			}
			++ports;
			triggers += signature.direction == Direction::Trigger;
			eventPorts += port.typeIndex == eventOnly;
			// Blocking is counted for inputs only, since it has no meaning for the other
			// directions.
			if (signature.direction == Direction::Input)
				++blocking[signature.blocking];
		}
	}
	EXPECT_EQ(ports, 2255u);
	EXPECT_EQ(triggers, 86u);
	EXPECT_EQ(eventPorts, 500u);
	// Equal to the number of records in the description, so together with the comparison above no
	// record names a port that was never registered.
	EXPECT_EQ(values, 914u);
	// The three groups add up to 1810 inputs. Of the 2255 ports that leaves 445, of which 86 are
	// triggers.
	EXPECT_EQ(blocking, (std::map<int, size_t>{{0, 1702}, {1, 81}, {2, 27}}));  // the two cursors' steps are doors
	EXPECT_EQ(qoba_top::portCount, 2255u);
	EXPECT_EQ(tables.portCount, 2255u);

	// Lookups by port identifier resolve to what was registered.
	EXPECT_EQ(zelGetNodeIndexForPort(top, "MakeActionButton4:pressed"), 7u);
	EXPECT_EQ(zelGetTypeIndexForPort(top, "MakeActionButton4:pressed"), eventOnly);
	EXPECT_EQ(zelGetDataForPort(top, "MakeActionButton4:pressed"), nullptr);
	// The two sevens are unrelated: the runtime lookup above gives the node's index in the graph,
	// this one the port's position within its class.
	EXPECT_EQ(portIndex(qoba_top::MakeActionButton4__node, "pressed"), 7u);
	EXPECT_EQ(zelGetNodeIndexForPort(top, "MakeList3:list"), qoba_top::MakeList3__node);
	EXPECT_EQ(portIndex(qoba_top::MakeList3__node, "list"), 23u);
}

TEST_F(ZelTopLevelTablesTest, EveryNodeAndPortContextExistsWithBufferTriggerQueueAndBlocking)
{
	// Counts nodes by instance data, subcomposition flag and number of output events, so an
	// unexpected combination appears as an extra key.
	std::map<std::tuple<bool, bool, size_t>, size_t> kinds;
	size_t triggerQueues = 0;
	for (uint64_t n = 0; n < 376; ++n)
	{
		NodeContext *node = zelGetNodeContext(top, n);
		ASSERT_NE(node, nullptr) << n;
		const zel::engine::NodeClass &nodeClass = classOf(n);
		++kinds[{node->hasInstanceData, node->isSubcomposition, node->outputEventCount}];
		EXPECT_EQ(node->hasInstanceData, hasInstanceData(n)) << n;
		EXPECT_EQ(node->isSubcomposition, nodeClass.isSubcomposition) << n;
		ASSERT_EQ(zelGetNodeContextPortCount(node), nodeClass.portCount) << n;
		for (uint64_t p = 0; p < nodeClass.portCount; ++p)
		{
			PortContext *port = zelGetNodeContextPortContext(node, p);
			ASSERT_NE(port, nullptr);
			const zel::engine::PortSignature &signature = signatureOf(n, p);
			const char *identifier = portOf(n, p).identifier;
			// Compares two conditions, so it fails both for a data port without a buffer and for
			// an event-only port that has one.
			EXPECT_EQ(zelGetPortContextData(port) == nullptr, signature.typeIndex == eventOnly) << identifier;
			EXPECT_EQ(port->isTrigger, signature.direction == Direction::Trigger) << identifier;
			if (signature.direction == Direction::Trigger)
			{
				++triggerQueues;
				ASSERT_NE(zelGetPortContextTriggerQueue(port), nullptr) << identifier;
				// The label is a fixed prefix followed by the port identifier, which makes each
				// trigger's queue recognisable by name.
				EXPECT_EQ(std::string(ZelDispatch_getLabel(zelGetPortContextTriggerQueue(port))), std::string("org.qoba.composition.") + identifier);
				EXPECT_NE(zelGetPortContextTriggerSemaphore(port), nullptr) << identifier;
			}
			else
			{
				EXPECT_EQ(zelGetPortContextTriggerQueue(port), nullptr) << identifier;
			}
			// Outputs and triggers are expected to hold -1, which keeps them apart from inputs
			// whose blocking is 0.
			int blocking = signature.direction == Direction::Input ? signature.blocking : -1;
			EXPECT_EQ(port->eventBlocking, blocking) << identifier;
		}
	}
	EXPECT_EQ(triggerQueues, 86u);
	using Kind = std::tuple<bool, bool, size_t>;
	// 118 + 6 + 252 gives all 376 nodes. The six subcompositions have one output event each and no
	// instance data; ordinary nodes have no output events.
	EXPECT_EQ(kinds, (std::map<Kind, size_t>{{{true, false, 0}, 118}, {{false, true, 1}, 6}, {{false, false, 0}, 252}}));

	// The worked examples: a start trigger, a data-carrying trigger, a subcomposition node.
	NodeContext *start = zelGetNodeContext(top, 0);
	EXPECT_STREQ(ZelDispatch_getLabel(zelGetPortContextTriggerQueue(zelGetNodeContextPortContext(start, 1))),
				 "org.qoba.composition.FireOnStart3:started");
	EXPECT_EQ(zelGetPortContextData(zelGetNodeContextPortContext(start, 1)), nullptr);
	// Unlike the start trigger above, this trigger has a data buffer: being a trigger and carrying
	// data are independent.
	PortContext *requestedFrame = zelGetNodeContextPortContext(zelGetNodeContext(top, 1), 1);
	EXPECT_NE(zelGetPortContextData(requestedFrame), nullptr);
	EXPECT_TRUE(requestedFrame->isTrigger);
	NodeContext *title = zelGetNodeContext(top, 101);
	EXPECT_EQ(zelGetNodeContextPortCount(title), 4u);
	EXPECT_EQ(title->outputEventCount, 1u);
	EXPECT_TRUE(title->isSubcomposition);
	EXPECT_FALSE(title->hasInstanceData);
	EXPECT_EQ(zelGetPortContextData(zelGetNodeContextPortContext(title, 0)), nullptr);
	EXPECT_EQ(zelGetNodeContextPortContext(title, 3)->eventBlocking, -1);
}

TEST_F(ZelTopLevelTablesTest, BuffersHoldTheirInitialValuesReadLeniently)
{
	// Every data port holds exactly what its registered text gives (its type's default for none).
	size_t dataPorts = 0;
	for (const ZelNodeRecord &node : record->nodes)
		for (const ZelPortRecord &port : node.ports)
			if (port.typeIndex != eventOnly)
			{
				++dataPorts;
				const zel::engine::TypeOps &type = tables.types[port.typeIndex];
				// Scratch space for a value of any type in the table, so it has the largest value
				// size, and it is zeroed before use.
				alignas(16) unsigned char fresh[zel::engine::maxValueSize] = {};
				// An empty text is not parsed; the null object passed on makes the type produce
				// its default.
				json_object *json = port.initialValue.empty() ? nullptr : json_tokener_parse(port.initialValue.c_str());
				type.makeFromJson(fresh, json);
				json_object_put(json);
				// The retain is matched by the release below, which lets go of the fresh value
				// once its string has been made.
				type.retain(fresh);
				char *expected = type.getString(fresh);
				type.release(fresh);
				// Both strings belong to the caller and are freed after the comparison. Comparing
				// strings lets one loop cover every type.
				char *held = QOBADt6FfGx86_64__compositionGetPortValue(top, port.identifier.c_str(), 1, 0);
				ASSERT_NE(held, nullptr) << port.identifier;
				EXPECT_STREQ(held, expected) << port.identifier;
				free(held);
				free(expected);
			}
	// 2255 ports less 500 event-only ones: 1755 buffers compared.
	EXPECT_EQ(dataPorts, 2255u - 500u);

	EXPECT_EQ(data<ZelReal>("MakeSlider2:setValue"), 0.40000000000000002);
	EXPECT_EQ(data<ZelReal>("MakeFont5:characterSpacing"), 1.0);    // "1."
	EXPECT_EQ(data<ZelReal>("MakeRandomValue5:maximum"), 1.0);      // "1."
	EXPECT_EQ(data<ZelReal>("MakeFont5:lineSpacing"), 1.0);         // "1.000000"
	EXPECT_EQ(data<ZelReal>("MakeNumberField:setValue"), INFINITY); // "Infinity"
	EXPECT_EQ(data<ZelReal>("CLIPLENGTH2:wrapWidth"), INFINITY);    // "\"inf\""
	EXPECT_EQ(data<ZelReal>("DURATION3:wrapWidth"), INFINITY);
	EXPECT_EQ(data<ZelReal>("PlayMovie2:setTime"), 0.0);            // the JSON string ""
	// The description writes 0.29999999999999999, which parses to the same double as 0.3, so an
	// exact comparison holds.
	EXPECT_EQ(data<ZelReal>("MakeActionButtonTheme2:cornerRoundness"), 0.3);
	EXPECT_EQ(data<ZelReal>("LimitToRange:maximum"), 10.0);         // "10" on a real port
	EXPECT_TRUE(data<ZelBoolean>("ReceiveKeyboardButtons6:repeatWhenHeld"));
	EXPECT_STREQ(data<ZelText>("MakeSlider2:label"), "");
	EXPECT_STREQ(data<ZelText>("MakeActionButton2:label"), "\xE2\x9A\xA1\xEF\xB8\x8F");
	// The description's text has an escaped slash, "\/", which JSON reads as a plain slash.
	EXPECT_STREQ(data<ZelText>("MakeList20:2"), " / ");
	EXPECT_STREQ(data<ZelText>("AppendTexts9:separator"), "/.../");
	ZelRange range = data<ZelRange>("MakeSlider2:range");
	EXPECT_EQ(range.minimum, 0.0);
	EXPECT_EQ(range.maximum, 2.0);
	ZelPoint2d position = data<ZelPoint2d>("MakeToggleButton5:position");
	// The coordinate is a float, and -0.4 has no exact binary form, hence the comparison with a
	// tolerance.
	EXPECT_FLOAT_EQ(position.x, -0.4f);
}

TEST_F(ZelTopLevelTablesTest, SubcompositionsRegisterIntoChildStatesRightAfterTheirNode)
{
	struct Expected
	{
		uint64_t node;
		const char *function;
		const char *child;
	};
	const Expected expected[] = {
		{101, "text_qOCreateTitleFromFile__compositionAddNodeMetadata", "Top/QOCreateTitleFromFile"},
		{214, "dateTime_qODateTimeConverter__compositionAddNodeMetadata", "Top/QODateTimeConverter2"},
		{218, "dateTime_qODateTimeConverterColon2__compositionAddNodeMetadata", "Top/QODateTimeConverterColon2"},
		{235, "dateTime_qODateTimeConverter__compositionAddNodeMetadata", "Top/QODateTimeConverter"},
		{328, "dateTime_qODateTimeConverterColon2__compositionAddNodeMetadata", "Top/QODateTimeConverterColon"},
		{354, "dateTime_qODateTimeConverter__compositionAddNodeMetadata", "Top/QODateTimeConverter4"},
	};
	// Filled while SetUp registered the graph; the order of the calls is the order of the nodes.
	const std::vector<zel::test::ChildRegistration> &calls = topLevelRecorder().childRegistrations;
	ASSERT_EQ(calls.size(), std::size(expected));
	for (size_t i = 0; i < calls.size(); ++i)
	{
		SCOPED_TRACE(expected[i].child);
		EXPECT_EQ(calls[i].function, expected[i].function);
		EXPECT_EQ(calls[i].childIdentifier, expected[i].child);
		// The call came right after the node's last port, before the next node.
		EXPECT_EQ(calls[i].topNodeCount, expected[i].node + 1);
		EXPECT_EQ(calls[i].lastNodePortCount, classOf(expected[i].node).portCount);
		EXPECT_TRUE(classOf(expected[i].node).isSubcomposition);

		// The child's nodes went into the child composition, under a copied identifier.
		CompositionState *child = zelCreateCompositionState(&runtime, expected[i].child);
		ZelCompositionRecord *childRecord = ZelRuntime_findRecord(child, "test");
		ASSERT_NE(childRecord, nullptr);
		ASSERT_EQ(childRecord->nodes.size(), 1u);
		EXPECT_EQ(childRecord->nodes[0].identifier, "PublishedInputsTrigger");
		// The child has no context of its own making: its composition context is the parent's
		// context for the node that contains it.
		EXPECT_EQ(zelGetCompositionContext(child), zelGetNodeContext(top, expected[i].node));
		zelFreeCompositionState(child);
	}
	// The child's node must be unknown to the parent, both in its record and through the port
	// lookup.
	EXPECT_EQ(record->nodesByIdentifier.count("PublishedInputsTrigger"), 0u);
	EXPECT_EQ(zelGetNodeIndexForPort(top, "PublishedInputsTrigger:spunOff"), ZelRuntimeUnknownIndex);
}

// Runs without the fixture, so context creation is shown to depend on the tables alone.
TEST(ZelTopLevelContextTest, AnIndexOutsideTheGraphGivesNoContext)
{
	{
		LogCapture log;
		// With 376 nodes the last valid index is 375, so 376 is the first one to be refused. The
		// largest 64-bit value covers a bounds check that adds to the index and wraps round.
		EXPECT_EQ(QOBADt6FfGx86_64__compositionCreateContextForNode(376), nullptr);
		EXPECT_EQ(QOBADt6FfGx86_64__compositionCreateContextForNode(UINT64_MAX), nullptr);
		EXPECT_TRUE(log.contains("\"Top\" has no node 376"));
		EXPECT_TRUE(log.contains("has no node 18446744073709551615"));
	}

	// The last node still gets its context (made here without a runtime record; destroyed by hand).
	NodeContext *last = QOBADt6FfGx86_64__compositionCreateContextForNode(375);
	ASSERT_NE(last, nullptr);
	EXPECT_EQ(zelGetNodeContextPortCount(last), 9u);
	ZelRuntime_destroyNodeContext(last);
}

// An identifier is only a label, and behaviour follows the class. These nodes have identifiers
// that suggest another class or are misspelt; they must stay as they are, because port identifiers
// are built from them.
TEST(ZelTopLevelTablesFiguresTest, IdentifiersThatContradictTheirClassAreKept)
{
	struct Row
	{
		uint64_t node;
		const char *identifier;
		const char *nodeClass;
	};
	const Row rows[] = {
		{18, "MakeSlider", "zel.ui.make.toggle"},
		{124, "ArrangeLayersInRow5", "zel.layer.arrange.grid"},
		{153, "ArrangeLayersInGrid3", "zel.layer.arrange.column"},
		{155, "ArrangeLayersInRow4", "zel.layer.arrange.column"},
		{165, "CalculateWdith2", "zel.math.calculate"},
		{169, "ArrangeLayersInRow2", "zel.layer.arrange.grid"},
		{254, "BecameLessThan4", "zel.data.becameGreaterThan.ZelReal"},
		{340, "ArrangeLayersInColumn2", "zel.layer.arrange.row"},
	};
	for (const Row &row : rows)
	{
		EXPECT_STREQ(tables.nodes[row.node].identifier, row.identifier);
		EXPECT_STREQ(classOf(row.node).name, row.nodeClass) << row.identifier;
	}
	// The toggle named like a slider has the toggle's eleven ports, its `changed` a boolean trigger.
	EXPECT_EQ(classOf(qoba_top::MakeSlider__node).portCount, 11u);
	EXPECT_STREQ(portOf(18, portIndex(18, "changed")).identifier, "MakeSlider:changed");
	EXPECT_EQ(signatureOf(18, portIndex(18, "changed")).typeIndex, 0u);
	EXPECT_EQ(signatureOf(18, portIndex(18, "changed")).direction, Direction::Trigger);
	// The part after the colon comes from the class, so it says "greater" although the node's
	// identifier says "less".
	EXPECT_STREQ(portOf(254, portIndex(254, "becameGreaterThan")).identifier, "BecameLessThan4:becameGreaterThan");
}

// Looks at the stored text before any parsing. Forms such as "1." and "1.000000" read as the same
// number, so only a comparison of the text shows that neither was rewritten.
TEST(ZelTopLevelTablesFiguresTest, TrickyInitialValuesAreKeptByteForByte)
{
	struct Row
	{
		const char *port;
		const char *json;
	};
	const Row rows[] = {
		{"MakeFont5:characterSpacing", "1."},
		{"MakeFont5:lineSpacing", "1.000000"},
		{"MakeNumberField:setValue", "Infinity"},
		{"CLIPLENGTH2:wrapWidth", "\"inf\""},
		{"MakeSlider2:label", "\"\""},
		{"MakeActionButton4:theme", ""},
		{"MakeActionButtonTheme2:cornerRoundness", "0.29999999999999999"},
		{"MakeList20:2", "\" \\/ \""},
		{"AppendTexts9:separator", "\"\\/...\\/\""},
		{"CalculateWidth2:expression", "{\"expressions\":[\"A \\/ 72\"],\"inputVariables\":[\"A\"],\"outputVariables\":[\"result\"]}"},
		{"MakeActionButton2:label", "\"\xE2\x9A\xA1\xEF\xB8\x8F\""},
		{"SelectLatest17:option1", "\"\xE2\xAC\x87\xEF\xB8\x8E Drag video folder here \xE2\xAC\x87\xEF\xB8\x8E\""},
		{"SelectLatest17:option2", "\"\xF0\x9F\x99\x81 NOT A FOLDER!\""},
	};
	std::map<std::string, std::string> all;
	for (size_t i = 0; i < tables.portCount; ++i)
		all[tables.ports[i].identifier] = tables.ports[i].initialValue;
	for (const Row &row : rows)
	{
		// Has to come before the lookup below, which would insert an empty string for a missing
		// port. MakeActionButton4:theme expects an empty text and would then pass without
		// existing.
		ASSERT_EQ(all.count(row.port), 1u) << row.port;
		EXPECT_EQ(all[row.port], row.json) << row.port;
	}
}

TEST(ZelTopLevelTablesFiguresTest, TypeTableSizesMatchTheTypesThatExist)
{
	ASSERT_EQ(tables.typeCount, 43u);
	EXPECT_EQ(tables.types[eventOnly].size, 0u);
	size_t checked = 0;
	for (uint64_t t = 0; t < eventOnly; ++t)
	{
		ASSERT_NE(tables.types[t].size, 0u) << t;
		// Types without a counterpart among the test types are skipped; for them only the nonzero
		// size is checked.
		if (const zel::test::TestType *type = zel::test::testType(t))
		{
			++checked;
			EXPECT_STREQ(type->name, tables.types[t].name);
			EXPECT_EQ(type->size, tables.types[t].size) << type->name;
		}
	}
	// Fixes how many of the 42 data types were compared, so a lookup that finds nothing cannot
	// pass unnoticed.
	EXPECT_EQ(checked, 20u);
}

// The exported metadata: compact JSON with the keys in their order, the
// application's title, version and description, and every class the graph
// uses named once, in ascending byte order.
TEST(ZelTopLevelTablesFiguresTest, TheModuleDetailsDescribeTheApplication)
{
	const std::string text = QOBADt6FfGx86_64__moduleDetails;
	json_object *details = json_tokener_parse(text.c_str());
	ASSERT_NE(details, nullptr) << text;
	// json-c keeps keys in insertion order and its plain form adds no blanks, so parsing and
	// writing the text again gives the same bytes only if it was compact already.
	EXPECT_EQ(json_object_to_json_string_ext(details, JSON_C_TO_STRING_PLAIN), text) << "compact, in this key order";

	std::vector<std::string> keys;
	json_object_object_foreach(details, key, value)
	{
		(void)value;
		keys.push_back(key);
	}
	EXPECT_EQ(keys, (std::vector<std::string>{"title", "description", "keywords", "version", "dependencies", "compatibility", "node"}));
	// Points into the parsed tree and holds no reference of its own, so it is valid only until
	// `details` is released.
	json_object *field = nullptr;
	ASSERT_TRUE(json_object_object_get_ex(details, "title", &field));
	EXPECT_STREQ(json_object_get_string(field), "QOBA");
	ASSERT_TRUE(json_object_object_get_ex(details, "version", &field));
	EXPECT_STREQ(json_object_get_string(field), "0.2 RC2 0210");
	ASSERT_TRUE(json_object_object_get_ex(details, "description", &field));
	EXPECT_NE(std::string(json_object_get_string(field)).find("video archive"), std::string::npos);
	ASSERT_TRUE(json_object_object_get_ex(details, "keywords", &field));
	EXPECT_TRUE(json_object_is_type(field, json_type_array) && json_object_array_length(field) == 0);
	ASSERT_TRUE(json_object_object_get_ex(details, "compatibility", &field));
	// The lookup succeeds with a null object: the key is present and its value is JSON null, which
	// differs from a missing key.
	EXPECT_EQ(field, nullptr);
	ASSERT_TRUE(json_object_object_get_ex(details, "node", &field));
	EXPECT_TRUE(json_object_is_type(field, json_type_object) && json_object_object_length(field) == 0);

	// The set drops repeated classes and sorts by bytes, which is exactly the form the dependency
	// list must have.
	std::set<std::string> used;
	for (size_t n = 0; n < tables.nodeCount; ++n)
		used.insert(tables.nodes[n].nodeClass->name);
	ASSERT_TRUE(json_object_object_get_ex(details, "dependencies", &field));
	std::vector<std::string> dependencies;
	for (size_t i = 0; i < json_object_array_length(field); ++i)
		dependencies.push_back(json_object_get_string(json_object_array_get_idx(field, i)));
	EXPECT_EQ(dependencies.size(), 123u);
	EXPECT_EQ(dependencies, std::vector<std::string>(used.begin(), used.end())) << "each class once, in byte order";
	// Stops the test here, as reading the front or back of an empty vector is undefined.
	ASSERT_FALSE(dependencies.empty());
	EXPECT_EQ(dependencies.front(), "dateTime.qODateTimeConverter");
	EXPECT_EQ(dependencies.back(), "zel.window.title2");
	// Releases the whole tree. The keys and dependencies were copied into strings, and `field` is
	// not used after this.
	json_object_put(details);
}

}
