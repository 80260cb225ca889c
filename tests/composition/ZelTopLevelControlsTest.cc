// The control window's events: widget looks, Quit and reshuffle, play and
// pause, speeds, sliders, number fields and toggles. The generator holds the
// description to every figure it states (a wrong transcription is refused at
// its line), and the generated workers, run over the recording doubles (each
// class passes the event on), run every node of an event once, after the
// nodes that feed it, and give every lock back.

#include "ZelGeneratorRun.h"
#include "ZelTopLevelGraphTest.h"
#include "ZelTopLevelTestSupport.h"

#include "ZelDispatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <future>
#include <map>
#include <string>
#include <vector>

namespace
{
using zel::test::topFiles;
using Mutation = zel::test::GraphMutation;
using zel::test::recordsStartingWith;

using zel::test::GeneratorRun;
using zel::test::GeneratorWorkspace;
using zel::test::lineOf;
using zel::test::readFile;

const zel::engine::Composition &tables = qoba_top::composition;

TEST(ZelTopLevelControlsTest, AWrongTranscriptionIsRefusedAtItsLine)
{
	const std::vector<Mutation> mutations = {
		{"the reshuffle's lock count before its mend", "Switch8,BlockEmptyList3,ShuffleList count=37", "Switch8,BlockEmptyList3,ShuffleList count=33",
		 "locks MakeActionButton2:pressed: count=33 but the lock set at the trigger has 37 nodes",
		 "locks MakeActionButton2:pressed at=trigger "},
		{"the player's chain of Trim to without a detector's wait", "chain MakeToggleButton5:turnedOn 15 nodes=PlayMovie2 by=13 waits=6,9,13",
		 "chain MakeToggleButton5:turnedOn 15 nodes=PlayMovie2 by=13 waits=6,13",
		 "chain MakeToggleButton5:turnedOn 15: chain 15 waits for 6,13, but the graph gives 6,9,13"},
		{"the field not said to be reached again", "trigger MakeNumberField:updatedValue reached-again", "trigger MakeNumberField:updatedValue",
		 "trigger MakeNumberField:updatedValue: the event reaches the trigger node again; add \"reached-again\""},
		{"the volume's lock set without the control window", "nodes=RenderLayersToWindow2,MakeSlider2,MakeList39,", "nodes=MakeSlider2,MakeList39,",
		 "locks MakeSlider2:changed: lock set at the trigger misses node \"RenderLayersToWindow2\", which the event reaches"},
		{"a branching count of the fade field", "locks MakeNumberField2:updatedValue at=ShareValue14 count=8",
		 "locks MakeNumberField2:updatedValue at=ShareValue14 count=7",
		 "locks MakeNumberField2:updatedValue: count=7 but the lock set at \"ShareValue14\" has 8 nodes"},
		{"a waiting chain said to be scheduled by the trigger worker", "chain MakeActionButton3:pressed 4 nodes=PlayMovie2 by=1 waits=1,2",
		 "chain MakeActionButton3:pressed 4 nodes=PlayMovie2 by=trigger waits=1,2",
		 "chain MakeActionButton3:pressed 4: chain 4 is scheduled by the trigger worker, which is not among the chains it waits for (1,2)"},
		{"a chain count", "trigger MakeToggleButton5:turnedOn value=- threads=1..12 chains=18",
		 "trigger MakeToggleButton5:turnedOn value=- threads=1..12 chains=17",
		 "trigger MakeToggleButton5:turnedOn: chains=17 but 18 chain records are given"},
		{"the speed buttons' parallel chains", "trigger MakeActionButton6:pressed reached-again value=- threads=1..5 chains=5 parallel=5",
		 "trigger MakeActionButton6:pressed reached-again value=- threads=1..5 chains=5 parallel=4",
		 "trigger MakeActionButton6:pressed reached-again: parallel=4 but at most 5 chains of the event can run at once"},
		{"a layout group's list into the wrong row", "cable MakeList27:list ArrangeLayersInRow10:layers data",
		 "cable MakeList27:list ArrangeLayersInRow7:layers data",
		 "trigger MakeActionButton6:updatedLayer: node \"ArrangeLayersInRow7\" that the event reaches is in no chain",
		 "trigger MakeActionButton6:updatedLayer "},
		{"the at-random mend's cable deleted", "cable MakeToggleButton:turnedOn Switch8:turnOff event\n", "",
		 "chain MakeToggleButton:turnedOn 0: node \"Switch8\" is not reached by the event", "chain MakeToggleButton:turnedOn 0 "},
	};
	const std::vector<std::string> files = topFiles();
	const std::string original = readFile(files[5]);
	for (const Mutation &mutation : mutations)
	{
		SCOPED_TRACE(mutation.name);
		GeneratorWorkspace workspace(files);
		ASSERT_TRUE(workspace.change("qoba.controls", mutation.find, mutation.replace));
		int line = lineOf(mutation.at ? readFile(workspace.path("qoba.controls")) : original, mutation.at ? mutation.at : mutation.find);
		ASSERT_GT(line, 0);
		GeneratorRun result = workspace.run();
		EXPECT_EQ(result.status, 1) << result.output;
		std::string expected = workspace.path("qoba.controls") + ":" + std::to_string(line) + ": error: " + mutation.message;
		EXPECT_NE(result.output.find(expected), std::string::npos) << "expected: " << expected << "\ngot: " << result.output;
	}
}


ZelLayer look() { return top_doubles::makeObject("ZelLayer", "look"); }

struct Event
{
	const char *trigger;
	std::function<void()> fire;
	size_t nodes;  // that the event runs (the trigger node aside, unless it runs again)
	std::vector<const char *> inputs;  // inputs the event must reach (the mends among them)
};

const std::vector<Event> &events()
{
	static const std::vector<Event> all = {
		{"MakeActionButton:updatedLayer", [] { Top__QOBADt6FfGx86_64__MakeActionButton__updatedLayer(look()); }, 4, {"MakeList8:1"}},
		{"MakeActionButton3:updatedLayer", [] { Top__QOBADt6FfGx86_64__MakeActionButton3__updatedLayer(look()); }, 4, {"MakeList14:3"}},
		{"MakeSlider2:updatedLayer", [] { Top__QOBADt6FfGx86_64__MakeSlider2__updatedLayer(look()); }, 2, {"MakeList3:16"}},
		{"MakeToggleButton:updatedLayer", [] { Top__QOBADt6FfGx86_64__MakeToggleButton__updatedLayer(look()); }, 6, {"MakeList13:2"}},
		{"MakeNumberField2:updatedLayer", [] { Top__QOBADt6FfGx86_64__MakeNumberField2__updatedLayer(look()); }, 8, {"MakeList10:3"}},
		{"MakeActionButton:pressed", [] { Top__QOBADt6FfGx86_64__MakeActionButton__pressed(); }, 1, {"StopComposition:stop"}},
		{"MakeActionButton2:pressed", [] { Top__QOBADt6FfGx86_64__MakeActionButton2__pressed(); }, 36,
		 {"Switch8:turnOff", "MeasureTime:reset", "MeasureTime:start", "MakeToggleButton5:setValue"}},
		{"MakeActionButton3:pressed", [] { Top__QOBADt6FfGx86_64__MakeActionButton3__pressed(); }, 8, {"Switch8:toggle", "Switch9:turnOn"}},
		{"MakeActionButton8:pressed", [] { Top__QOBADt6FfGx86_64__MakeActionButton8__pressed(); }, 10,
		 {"SelectLatest3:option3", "PlayMovie2:playbackRate", "MakeActionButton8:theme"}},
		{"MakeLONGTIMELINESlider2:changed", [] { Top__QOBADt6FfGx86_64__MakeLONGTIMELINESlider2__changed(0.5); }, 1, {"HoldValue8:value"}},
		{"MakeSlider2:changed", [] { Top__QOBADt6FfGx86_64__MakeSlider2__changed(2.0); }, 17,
		 {"AdjustLoudness3:loudness", "FADE3:text"}},
		{"MakeNumberField:updatedValue", [] { Top__QOBADt6FfGx86_64__MakeNumberField__updatedValue(0.0); }, 42,
		 {"SelectLatest8:option1", "HoldValue:value", "HoldValue:update", "Schedule:schedule", "MakeNumberField:setValue"}},
		{"MakeNumberField2:updatedValue", [] { Top__QOBADt6FfGx86_64__MakeNumberField2__updatedValue(-1.0); }, 11,
		 {"SmoothWithDuration2:duration", "Schedule:schedule"}},
		{"MakeSlider:changed", [] { Top__QOBADt6FfGx86_64__MakeSlider__changed(true); }, 0, {}},
		{"MakeSlider:turnedOn", [] { Top__QOBADt6FfGx86_64__MakeSlider__turnedOn(); }, 10, {"Switch6:turnOn", "Switch13:turnOn"}},
		{"MakeToggleButton:changed", [] { Top__QOBADt6FfGx86_64__MakeToggleButton__changed(true); }, 34, {"HoldValue:update"}},
		{"MakeToggleButton:turnedOn", [] { Top__QOBADt6FfGx86_64__MakeToggleButton__turnedOn(); }, 21,
		 {"Switch4:turnOn", "PlayMovie2:play", "Switch8:turnOff", "FadeDuration3:value", "Schedule:schedule"}},
		{"MakeToggleButton:turnedOff", [] { Top__QOBADt6FfGx86_64__MakeToggleButton__turnedOff(); }, 21,
		 {"Switch4:turnOff", "Switch8:turnOff", "FadeDuration3:value", "Schedule:schedule"}},
		{"MakeToggleButton2:turnedOff", [] { Top__QOBADt6FfGx86_64__MakeToggleButton2__turnedOff(); }, 4, {"Switch5:turnOff"}},
		{"MakeToggleButton3:turnedOn", [] { Top__QOBADt6FfGx86_64__MakeToggleButton3__turnedOn(); }, 8,
		 {"Switch7:turnOn", "Switch10:turnOn", "AdjustLoudness2:loudness"}},
		{"MakeToggleButton4:changed", [] { Top__QOBADt6FfGx86_64__MakeToggleButton4__changed(false); }, 8, {"Switch8:turnOff"}},
		{"MakeToggleButton4:turnedOn", [] { Top__QOBADt6FfGx86_64__MakeToggleButton4__turnedOn(); }, 12,
		 {"BlockEmptyList3:list", "CycleThroughList2:goToFirst", "SpinOffEvent:fire"}},
		{"MakeToggleButton4:turnedOff", [] { Top__QOBADt6FfGx86_64__MakeToggleButton4__turnedOff(); }, 10,
		 {"Switch11:turnOff", "CycleThroughList2:goToFirst"}},
		{"MakeToggleButton5:turnedOn", [] { Top__QOBADt6FfGx86_64__MakeToggleButton5__turnedOn(); }, 36,
		 {"Switch3:turnOn", "Switch12:toggle", "Switch12:turnOn", "MeasureTime:start", "PlayMovie2:setTime"}},
		{"MakeToggleButton5:turnedOff", [] { Top__QOBADt6FfGx86_64__MakeToggleButton5__turnedOff(); }, 18, {"Switch3:turnOff", "Switch12:turnOff"}},
		{"MakeToggleButton5:changed", [] { Top__QOBADt6FfGx86_64__MakeToggleButton5__changed(true); }, 4, {"MakeList9:2", "MeasureTime:reset"}},
	};
	return all;
}

// One event of each kind runs each of its nodes once, every node after every
// node that feeds it along the event's cables, reaches the inputs it must
// (the mended cables among them), is reported finished once and leaves no
// node locked.
TEST(ZelTopLevelControlsTest, EachEventRunsEveryNodeOnceAfterItsFeedersAndGivesEveryLockBack)
{
	for (const Event &event : events())
	{
		SCOPED_TRACE(event.trigger);
		TopLevelComposition c;
		event.fire();
		ASSERT_TRUE(c.settle());
		std::vector<std::string> order = zel::test::startedNodes(c);
		std::map<std::string, size_t> position;
		for (size_t i = 0; i < order.size(); ++i)
		{
			EXPECT_EQ(position.count(order[i]), 0u) << order[i] << " ran twice";
			position[order[i]] = i;
		}
		EXPECT_EQ(order.size(), event.nodes);
		// A node that the event reaches only at wall inputs runs but passes nothing
		// on: its cables carry nothing of this event (the trigger's own targets are
		// those that no node of the event feeds).
		std::map<std::string, int> fedFrom, fedPassing;
		for (const auto &[identifier, at] : position)
		{
			const zel::engine::Node &node = tables.nodes[zel::test::topNodeIndex(identifier)];
			for (size_t o = 0; o < node.outputCount; ++o)
				for (size_t k = 0; k < node.outputs[o].cableCount; ++k)
				{
					const zel::engine::Cable &cable = node.outputs[o].cables[k];
					const zel::engine::Node &target = tables.nodes[cable.node];
					++fedFrom[target.identifier];
					if (target.nodeClass->ports[cable.port].blocking != 2)
						++fedPassing[target.identifier];
				}
		}
		for (const auto &[identifier, at] : position)
		{
			if (fedFrom[identifier] > 0 && fedPassing[identifier] == 0)
				continue;
			const zel::engine::Node &node = tables.nodes[zel::test::topNodeIndex(identifier)];
			for (size_t o = 0; o < node.outputCount; ++o)
				for (size_t k = 0; k < node.outputs[o].cableCount; ++k)
				{
					auto target = position.find(tables.nodes[node.outputs[o].cables[k].node].identifier);
					if (target != position.end() && target->first != identifier)
						EXPECT_LT(at, target->second) << identifier << " feeds " << target->first << ", which ran before it";
				}
		}
		std::vector<std::string> inputs = recordsStartingWith(c, "input Top ");
		for (const char *input : event.inputs)
			EXPECT_TRUE(std::any_of(inputs.begin(), inputs.end(),
									[&](const std::string &r) { return r.rfind(std::string(input) + " event=1", 0) == 0; }))
				<< input << " got no event";
		EXPECT_EQ(zel::test::finishedEventCount(c), 1u);
		EXPECT_TRUE(c.heldNodes().empty());
	}
}

// A widget's new look fired while the composition is paused is dropped whole:
// nothing runs, no input takes the layer, and the event is still reported
// finished; after the pause the next look re-renders the window.
TEST(ZelTopLevelControlsTest, ALookWhilePausedIsDroppedAndTheNextOneRenders)
{
	TopLevelComposition c;
	c.runtime.pause();
	Top__QOBADt6FfGx86_64__MakeToggleButton5__updatedLayer(look());
	ASSERT_TRUE(c.settle());
	EXPECT_TRUE(zel::test::startedNodes(c).empty());
	EXPECT_TRUE(recordsStartingWith(c, "input Top MakeList26:1").empty());
	EXPECT_EQ(zel::test::finishedEventCount(c), 1u);
	EXPECT_TRUE(c.heldNodes().empty());

	c.runtime.unpause();
	Top__QOBADt6FfGx86_64__MakeToggleButton5__updatedLayer(look());
	ASSERT_TRUE(c.settle());
	std::vector<std::string> order = zel::test::startedNodes(c);
	ASSERT_FALSE(order.empty());
	EXPECT_EQ(order.back(), "RenderLayersToWindow2");
}

// Two quick clicks on the "Video" toggle: on, then off. Each of its trigger
// ports has a queue of its own; here the first click's turnedOn is held up in
// its queue, so the second click's turnedOff reaches the node locks first.
// The events still apply in click order, and the switches end off.
TEST(ZelTopLevelControlsTest, TwoQuickClicksOnAToggleApplyInClickOrder)
{
	TopLevelComposition c;
	NodeContext *toggle = zelGetNodeContext(c.state, zel::test::topNodeIndex("MakeSlider"));
	uint64_t turnedOn = 0;
	for (; turnedOn < tables.nodes[zel::test::topNodeIndex("MakeSlider")].nodeClass->portCount; ++turnedOn)
		if (std::string(tables.nodes[zel::test::topNodeIndex("MakeSlider")].nodeClass->ports[turnedOn].name) == "turnedOn")
			break;
	std::promise<void> release;
	std::shared_future<void> released = release.get_future().share();
	ZelDispatch_async(zelGetPortContextTriggerQueue(zelGetNodeContextPortContext(toggle, turnedOn)), [released] { released.wait(); });

	Top__QOBADt6FfGx86_64__MakeSlider__turnedOn();
	Top__QOBADt6FfGx86_64__MakeSlider__turnedOff();
	// Room for the second click's event to overtake, were it allowed to.
	TestRuntime::eventually([&] { return zel::test::finishedEventCount(c) > 0; }, 0.3);
	release.set_value();
	ASSERT_TRUE(c.settle());

	std::vector<std::string> switched;
	for (const std::string &input : recordsStartingWith(c, "input Top Switch6:"))
		switched.push_back(input.substr(0, input.find(' ')));
	EXPECT_EQ(switched, std::vector<std::string>({"turnOn", "turnOff"}));
	EXPECT_EQ(zel::test::finishedEventCount(c), 2u);
	EXPECT_TRUE(c.heldNodes().empty());
}

}
