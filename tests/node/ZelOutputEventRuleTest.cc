// The output-event rule, checked once as a table through the kit's function
// and through a node context of the runtime, which must agree row by row.

#include "ZelNodeTestKit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

namespace
{
using zel::nodetest::outputEvent;

struct Row
{
	const char *name;
	std::vector<std::pair<ZelPortEventBlocking, bool>> inputs;  // refresh first
	bool classFlag;
	bool expected;
};

constexpr auto None = ZelPortEventBlocking_None;
constexpr auto Door = ZelPortEventBlocking_Door;
constexpr auto Wall = ZelPortEventBlocking_Wall;

const Row rows[] = {
	{"refresh only passes to every output", {{None, true}, {Door, false}}, false, true},
	{"none input passes whatever the flag", {{None, false}, {None, true}}, false, true},
	{"door with flag passes", {{None, false}, {Door, true}}, true, true},
	{"door without flag stops, data or not", {{None, false}, {Door, true}}, false, false},
	{"wall only never passes", {{None, false}, {Wall, true}}, true, false},
	{"door and wall follow the flag", {{None, false}, {Door, true}, {Wall, true}}, true, true},
	{"door and none pass everything", {{None, false}, {Door, true}, {None, true}}, false, true},
	{"nothing reached", {{None, false}, {Door, false}, {Wall, false}}, true, false},
};

// The same row through the runtime's contexts: inputs, then one output holding the class flag.
bool runtimeOutputEvent(const Row &row)
{
	size_t count = row.inputs.size() + 1;
	auto **ports = static_cast<PortContext **>(malloc(count * sizeof(PortContext *)));
	for (size_t i = 0; i < row.inputs.size(); ++i)
	{
		ports[i] = zelCreatePortContext(nullptr, false, nullptr);
		zelSetPortContextEventBlocking(ports[i], row.inputs[i].first);
		zelSetPortContextEvent(ports[i], row.inputs[i].second);
	}
	ports[count - 1] = zelCreatePortContext(nullptr, false, nullptr);
	zelSetPortContextEvent(ports[count - 1], row.classFlag);
	NodeContext *node = zelCreateNodeContext(false, false, 0);
	zelSetNodeContextPortContexts(node, ports, count);
	zelSetOutputEventsAfterNodeExecution(node);
	bool event = zelGetPortContextEvent(zelGetNodeContextPortContext(node, count - 1));
	zelFreeNodeContext(node);
	return event;
}

TEST(ZelOutputEventRule, TableAgreesWithTheRuntime)
{
	for (const Row &row : rows)
	{
		zel::runtime::InputHits hits;
		for (const auto &[blocking, hit] : row.inputs)
			hits.add(blocking, hit);
		EXPECT_EQ(zel::runtime::outputCarriesEvent(hits, row.classFlag), row.expected) << row.name;
		EXPECT_EQ(runtimeOutputEvent(row), row.expected) << row.name;
	}
}

TEST(ZelNodeTestKit, RecorderWaitsForCallsFromOtherThreads)
{
	struct Tag;
	using Fired = zel::nodetest::Recorder<Tag, double>;
	Fired::reset();
	std::thread firing([] {
		for (int i = 0; i < 3; ++i)
			Fired::fire(i * 0.5);
	});
	EXPECT_TRUE(Fired::waitFor(3));
	firing.join();
	EXPECT_EQ(Fired::values(), (std::vector<double>{0, 0.5, 1}));
	EXPECT_FALSE(Fired::waitFor(4, std::chrono::milliseconds(20)));
	Fired::reset();
}

}
