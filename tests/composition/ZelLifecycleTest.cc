// Node-instance initialisation, trigger start, trigger update and
// finalisation, driven by the generated lifecycle tables of the fixture.

#include "ZelLifecycleTestSupport.h"
#include "ZelGeneratorRun.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>

using namespace test_lifecycle;

namespace
{

std::vector<std::string> withPrefixes(const std::vector<std::string> &lines, std::initializer_list<const char *> prefixes)
{
	std::vector<std::string> out;
	for (const std::string &line : lines)
		for (const char *prefix : prefixes)
			if (line.rfind(prefix, 0) == 0)
			{
				out.push_back(line);
				break;
			}
	return out;
}

uint64_t word(void *slot)
{
	uint64_t value = 0;
	memcpy(&value, slot, sizeof value);
	return value;
}

TEST(ZelLifecycleTest, InitVisitsTheTableInOrderAndFiniEndsWhatInitBegan)
{
	LifecycleComposition c;
	lc::clearCalls();
	EXPECT_EQ(TestLifecycle__nodeInstanceInit(c.state), nullptr);

	// Table order (not node order); the player gets url, loop, rate, setTime from
	// its ports 2, 3, 4, 1; every class runs with the composition state current.
	std::vector<std::string> inits = withPrefixes(lc::calls(), {"layer.init", "player.init", "compare.init", "start.init", "cycle.init", "ticker.init"});
	ASSERT_EQ(inits.size(), 8u);
	EXPECT_EQ(inits[1], "player.init url=movie.mov loop=1 rate=1.5 setTime=2.5 @Top");
	EXPECT_EQ(inits[2], "compare.init @Top");
	EXPECT_EQ(inits[3], "start.init @Top");
	EXPECT_EQ(inits[4], "cycle.init @Top");
	EXPECT_EQ(inits[5], "ticker.init @Top");
	EXPECT_EQ(inits[7], "start.init @Top");
	EXPECT_EQ(zelGetCurrentCompositionStateFromThreadLocalStorage(), nullptr);

	// Identifiers drawn in visiting order: Layer2 (step 1) before Layer1 (step 7).
	EXPECT_LT(word(c.slot(Layer2__node)), word(c.slot(Layer1__node)));
	EXPECT_EQ(inits[0], "layer.init " + std::to_string(word(c.slot(Layer2__node))) + " @Top");
	// The boolean slot holds false; heap data are held once, by their slot.
	EXPECT_EQ(*static_cast<unsigned char *>(c.slot(Cmp__node)), 0);
	for (uint64_t node : {Player__node, Start1__node, Start2__node, Cycle__node, Ticker__node})
		EXPECT_EQ(ZelHeap_getReferenceCount(c.datum(node)), 1) << node;
	// Nodes without instance data get no slot and their ports are not read.
	for (uint64_t node : {Calc__node, Pulse__node, Hold__node, MakerK__node})
		EXPECT_EQ(c.slot(node), nullptr) << node;
	EXPECT_EQ(lc::liveData(), 5);

	lc::clearCalls();
	TestLifecycle__nodeInstanceFini(c.state);
	std::vector<std::string> finis = withPrefixes(lc::calls(), {"player.fini", "start.fini", "ticker.fini", "cycle", "layer", "compare"});
	ASSERT_EQ(finis.size(), 4u);  // the cycle is released without finishing; layers and comparisons need nothing
	EXPECT_EQ(finis[0].rfind("player.fini player#", 0), 0u) << finis[0];
	EXPECT_EQ(finis[1].rfind("start.fini", 0), 0u);
	EXPECT_EQ(finis[2].rfind("ticker.fini", 0), 0u);
	EXPECT_EQ(finis[3].rfind("start.fini", 0), 0u);
	EXPECT_EQ(lc::callsStartingWith("free:").size(), 5u);
	EXPECT_EQ(lc::liveData(), 0);
	EXPECT_NE(word(c.slot(Layer1__node)), 0u);  // identifier slots are left alone
}

TEST(ZelLifecycleTest, StartEndsWithTheFireOnStartNodesAndASecondStartFiresNothing)
{
	LifecycleComposition c;
	TestLifecycle__nodeInstanceInit(c.state);
	lc::clearCalls();
	TestLifecycle__nodeInstanceTriggerStart(c.state);
	std::vector<std::string> starts = withPrefixes(lc::calls(), {"player.start", "ticker.start", "start.start"});
	ASSERT_EQ(starts.size(), 4u);
	EXPECT_EQ(starts[0], "player.start " + lc::datumName(c.datum(Player__node)) + " decoded @Top");
	EXPECT_EQ(starts[1], "ticker.start @Top");
	EXPECT_EQ(starts[2], "start.start " + lc::datumName(c.datum(Start1__node)) + " @Top");
	EXPECT_EQ(starts[3], "start.start " + lc::datumName(c.datum(Start2__node)) + " @Top");
	ASSERT_TRUE(LifecycleComposition::eventually([] { return lc::callsStartingWith("seen").size() == 2; }));

	TestLifecycle__nodeInstanceTriggerStart(c.state);
	ASSERT_TRUE(c.settle());
	EXPECT_EQ(lc::callsStartingWith("start.start").size(), 4u);
	EXPECT_EQ(lc::callsStartingWith("seen").size(), 2u);
	// Each start keeps the datum: its count stays one.
	EXPECT_EQ(ZelHeap_getReferenceCount(c.datum(Start1__node)), 1);

	lc::clearCalls();
	TestLifecycle__nodeInstanceTriggerStop(c.state);
	std::vector<std::string> stops = withPrefixes(lc::calls(), {"player.stop", "ticker.stop", "start."});
	ASSERT_EQ(stops.size(), 2u);  // classes without a trigger stop are not called
	EXPECT_EQ(stops[0].rfind("player.stop", 0), 0u);
	EXPECT_EQ(stops[1], "ticker.stop @Top");
	TestLifecycle__nodeInstanceFini(c.state);
	EXPECT_EQ(lc::liveData(), 0);
}

TEST(ZelLifecycleTest, SettingAnInputOfATriggerNodeUpdatesItsClass)
{
	LifecycleComposition c;
	TestLifecycle__nodeInstanceInit(c.state);
	LcDatum *first = c.datum(Player__node);
	lc::clearCalls();

	c.set("Player:url", "\"other.mov\"", 1, 1, 0, 1, 1);
	std::vector<std::string> updates = lc::callsStartingWith("player.update");
	ASSERT_EQ(updates.size(), 1u);
	EXPECT_EQ(updates[0], "player.update " + lc::datumName(first) + " setTime=2.5 url=other.mov loop=1 rate=1.5 decoded @Top");
	EXPECT_EQ(c.datum(Player__node), first);
	EXPECT_EQ(ZelHeap_getReferenceCount(first), 1);

	// Without shouldUpdateTriggers the class hears nothing; a call without a new value still updates.
	c.set("Player:rate", "3", 1, 0, 0, 1, 1);
	EXPECT_EQ(lc::callsStartingWith("player.update").size(), 1u);
	c.set("Player:rate", nullptr, 1, 1, 0, 0, 0);
	EXPECT_EQ(lc::callsStartingWith("player.update").size(), 2u);
	EXPECT_NE(lc::callsStartingWith("player.update").back().find("rate=3"), std::string::npos);

	// A class that replaces its datum: the new one is held once, the old one freed.
	lc::setReplaceOnUpdate(true);
	c.set("Player:loop", "0", 1, 1, 0, 1, 1);
	LcDatum *second = c.datum(Player__node);
	ASSERT_NE(second, first);
	EXPECT_EQ(ZelHeap_getReferenceCount(second), 1);
	EXPECT_EQ(lc::callsStartingWith("free:").size(), 1u);
	EXPECT_TRUE(c.heldNodes().empty());
	TestLifecycle__nodeInstanceFini(c.state);
	EXPECT_EQ(lc::liveData(), 0);
}

TEST(ZelLifecycleTest, GeneratorRejectsInconsistentLifecycleRecords)
{
	struct Case
	{
		const char *file;  // in the workspace
		const char *replace;
		const char *with;
		const char *message;
		const char *named = nullptr;  // the file the message names, when not the changed one
	};
	const Case cases[] = {
		{"lifecycle.composition", "start Player,Ticker,Start1,Start2", "start Player,Start1,Ticker,Start2", "those come last"},
		{"classes/lc.layer.signature", "lifecycle lc.layer kind=identifier", "lifecycle lc.layer kind=heap", "needs \"instance=object\""},
		{"lifecycle.composition", "instances Ticker,Layer1,Start2", "instances Ticker,Layer1", "missing from the instances"},
		{"lifecycle.composition", "maker Dict feeds=Calc:values", "maker Dict feeds=Sum:values", "takes TestList"},
		{"classes/lc.player.signature", "lifecycle lc.player kind=heap inputs=url,loop,rate,setTime",
		 "lifecycle lc.player kind=heap inputs=url,decoded", "is not in"},
		{"lifecycle.composition", "setup-run MakerV,Dict,MakerK,Dict,MakerA", "setup-run MakerV,Dict,MakerK,Dict", "never runs at set-up"},
		{"lifecycle.composition", "fire-triggers=5", "fire-triggers=85", "fire-triggers=85 but the lifecycle gives 5"},
		// Two same-typed inputs swapped in a signature: the node's values, in port order, show it.
		{"classes/lc.player.signature", "\tport in loop TestReal none\n\tport in rate TestReal none\n",
		 "\tport in rate TestReal none\n\tport in loop TestReal none\n",
		 "value Player:rate: the values of \"Player\" follow the port order of class \"lc.player\", where \"rate\" comes before \"loop\"",
		 "lifecycle.composition"},
	};
	for (const Case &k : cases)
	{
		zel::test::GeneratorWorkspace workspace({std::string(QOBA_COMPOSITION_FIXTURES) + "/lifecycle.composition"});
		ASSERT_TRUE(workspace.change(k.file, k.replace, k.with)) << k.replace;
		zel::test::GeneratorRun result = workspace.run();
		EXPECT_NE(result.status, 0) << k.with;
		EXPECT_NE(result.output.find(k.message), std::string::npos) << k.with << "\n" << result.output;
		EXPECT_NE(result.output.find(workspace.path(k.named ? k.named : k.file) + ":"), std::string::npos) << result.output;
	}
}

}
