// A generated subcomposition running as instance nodes of a generated parent:
// published outputs back into the parent's chain, one-input and refresh-only
// events, two instances at once, pause, manual fires, refused fire requests,
// ports by identifier, and the generator's checks of the frame.

#include "ZelSubcompositionTestSupport.h"
#include "ZelGeneratorRun.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <tuple>

namespace
{

using C = SubParentComposition;

int countPrefix(const std::vector<std::string> &lines, const std::string &prefix)
{
	return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string &l) { return l.rfind(prefix, 0) == 0; }));
}

bool ran(const std::string &prefix)
{
	std::vector<std::string> calls = test_sub_classes::calls();
	return std::any_of(calls.begin(), calls.end(), [&](const std::string &c) { return c.rfind(prefix, 0) == 0; });
}

TEST(ZelSubcompositionTest, SetUpInstallsTheRelays)
{
	C c;
	const std::vector<std::tuple<CompositionState *, uint64_t, const void *>> relays = {
		{c.clock1, 0, reinterpret_cast<const void *>(&Top__Clock1__test_subclock__PublishedInputsTrigger__spunOff)},
		{c.clock1, 7, reinterpret_cast<const void *>(&Top__Clock1__test_subclock__ManuallyFirableTrigger__spunOff)},
		{c.clock2, 0, reinterpret_cast<const void *>(&Top__Clock2__test_subclock__PublishedInputsTrigger__spunOff)},
		{c.clock2, 7, reinterpret_cast<const void *>(&Top__Clock2__test_subclock__ManuallyFirableTrigger__spunOff)},
	};
	for (const auto &[instance, node, relay] : relays)
		EXPECT_EQ(C::triggerFunction(instance, node), relay) << instance->compositionIdentifier << " node " << node;
}

TEST(ZelSubcompositionTest, PublishedOutputsReturnIntoTheParentsChain)
{
	size_t baseline = ZelHeap_getRegisteredCount();
	{
		C c;
		size_t before = ZelHeap_getRegisteredCount();
		Top__TestSubParent__Seconds__fired(10);
		ASSERT_TRUE(c.settle());
		EXPECT_EQ(C::text(c.state, "Show1:shown"), "5/f3");
		EXPECT_EQ(C::text(c.state, "Clock1:dhms"), "5/f3");
		EXPECT_EQ(C::text(c.clock1, "PublishedOutputs:dhms"), "5/f3");
		EXPECT_TRUE(c.outputEvent(c.clock1));
		EXPECT_EQ(C::real(c.clock2, "PublishedInputs:Seconds"), 380707.0) << "the other instance is untouched";

		std::vector<std::string> records = c.sink->records();
		EXPECT_EQ(countPrefix(records, "started Top Clock1"), 1);
		EXPECT_EQ(countPrefix(records, "started Top/Clock1 Describe"), 1);
		EXPECT_EQ(countPrefix(records, "eventFinished Top/Clock1 "), 1) << "the run ends as an event of the instance";
		EXPECT_EQ(countPrefix(records, "eventFinished Top "), 1);
		EXPECT_EQ(countPrefix(records, "input Top/Clock1 Half:value event=0"), 1) << "the data-only push";
		EXPECT_TRUE(C::eventually([&] { return c.heldNodes().empty(); }));
		EXPECT_TRUE(C::eventually([&] { return ZelHeap_getRegisteredCount() == before + 0 || ZelHeap_getRegisteredCount() == before + 1; }));
		// Runs replace texts: repeated runs leave no reference behind.
		size_t afterOne = ZelHeap_getRegisteredCount();
		for (int i = 0; i < 5; ++i)
			Top__TestSubParent__Seconds__fired(i);
		ASSERT_TRUE(c.settle());
		EXPECT_TRUE(C::eventually([&] { return ZelHeap_getRegisteredCount() == afterOne; }))
			<< ZelHeap_getRegisteredCount() << " registered, " << afterOne << " after one run";
	}
	// The events' last references are dropped by their workers just after
	// the events count as finished.
	EXPECT_TRUE(SubParentComposition::eventually([&] { return ZelHeap_getRegisteredCount() == baseline; }));
}

TEST(ZelSubcompositionTest, TheRunHappensOnTheThreadOfItsNodeEvent)
{
	// The node event would only wait for the instance's run, so it runs the
	// run's workers itself: the nodes inside and the parent's node after the
	// instance all run on one thread, event after event.
	C c;
	for (int i = 0; i < 3; ++i)
	{
		SCOPED_TRACE(i);
		test_sub_classes::clearCalls();
		Top__TestSubParent__Seconds__fired(10 + 2 * i);
		ASSERT_TRUE(c.settle());
		std::vector<std::string> calls = test_sub_classes::calls();
		std::vector<std::thread::id> threads = test_sub_classes::callThreads();
		ASSERT_EQ(calls.size(), 3u);
		EXPECT_EQ(calls[0].rfind("half:", 0), 0u) << calls[0];
		EXPECT_EQ(calls[1].rfind("describe:", 0), 0u) << calls[1];
		EXPECT_EQ(calls[2], "show:" + std::to_string(5 + i) + "/f3");
		EXPECT_EQ(threads[0], threads[2]) << "Half ran on a thread of its own";
		EXPECT_EQ(threads[1], threads[2]) << "Describe ran on a thread of its own";
	}
}

struct EventCase
{
	const char *name;
	std::function<void()> fire;
	std::vector<std::string> inside;  // classes that ran inside the instance
	std::string dhms;
	bool outputEvent;
};

TEST(ZelSubcompositionTest, OneInputAndRefreshOnlyEvents)
{
	const std::vector<EventCase> cases = {
		{"Seconds only: Format goes on as data, its receiver does not run", [] { Top__TestSubParent__Seconds__fired(8); },
		 {"half:", "describe:4/f3"}, "4/f3", true},
		{"Format only: Seconds reaches Half as data, Half does not run", [] { Top__TestSubParent__Format__fired(5); },
		 {"pick:5", "describe:0/f5"}, "0/f5", true},
		{"refresh only: the run happens, nothing inside is hit, no output event", [] { Top__TestSubParent__Poke__pulsed(); },
		 {}, "", false},
	};
	for (const EventCase &e : cases)
	{
		SCOPED_TRACE(e.name);
		C c;
		e.fire();
		ASSERT_TRUE(c.settle());
		std::vector<std::string> calls = test_sub_classes::calls();
		std::vector<std::string> inside;
		for (const std::string &call : calls)
			if (call.rfind("show:", 0) != 0)
				inside.push_back(call);
		ASSERT_EQ(inside.size(), e.inside.size());
		for (size_t i = 0; i < inside.size(); ++i)
			EXPECT_EQ(inside[i].rfind(e.inside[i], 0), 0u) << inside[i];
		EXPECT_EQ(C::text(c.clock1, "PublishedOutputs:dhms"), e.dhms);
		EXPECT_EQ(c.outputEvent(c.clock1), e.outputEvent);
		// Whatever the event, both receivers hold the current inputs.
		EXPECT_EQ(C::real(c.clock1, "Half:value"), C::real(c.state, "Clock1:Seconds"));
		EXPECT_EQ(C::integer(c.clock1, "Pick:format"), C::integer(c.state, "Clock1:Format"));
		EXPECT_TRUE(C::eventually([&] { return c.heldNodes().empty(); }));
	}
}

TEST(ZelSubcompositionTest, TwoInstancesRunAtOnceWithoutSharingState)
{
	C c;
	test_sub_classes::holdDescribe(true);
	Top__TestSubParent__Seconds__fired(10);
	Top__TestSubParent__Seconds2__fired(20);
	EXPECT_TRUE(C::eventually([] { return test_sub_classes::describing() == 2; })) << "both runs are inside their instance at once";
	test_sub_classes::holdDescribe(false);
	ASSERT_TRUE(c.settle());
	EXPECT_EQ(C::text(c.state, "Show1:shown"), "5/f3");
	EXPECT_EQ(C::text(c.state, "Show2:shown"), "10/f3");
	EXPECT_EQ(C::real(c.clock1, "Half:value"), 10);
	EXPECT_EQ(C::real(c.clock2, "Half:value"), 20);
	std::vector<std::string> records = c.sink->records();
	EXPECT_EQ(countPrefix(records, "eventFinished Top/Clock1 "), 1);
	EXPECT_EQ(countPrefix(records, "eventFinished Top/Clock2 "), 1);
	EXPECT_TRUE(C::eventually([&] { return c.heldNodes().empty(); }));
}

TEST(ZelSubcompositionTest, PauseInsideAnInstanceDoesNotHangAndManualFiresEnd)
{
	C c;
	test_sub_classes::holdDescribe(true);
	Top__TestSubParent__Seconds__fired(6);
	ASSERT_TRUE(C::eventually([] { return test_sub_classes::describing() == 1; }));
	c.runtime.pause();
	// A manual fire while paused and while a run holds PublishedOutputs' lock set: reported finished.
	test_subclock__compositionFireTriggerPortEvent(c.clock1, "ManuallyFirableTrigger:spunOff");
	test_sub_classes::holdDescribe(false);
	ASSERT_TRUE(c.settle()) << "the run inside the instance ends although the composition is paused";
	EXPECT_EQ(C::text(c.state, "Show1:shown"), "3/f3");
	std::vector<std::string> records = c.sink->records();
	EXPECT_EQ(countPrefix(records, "output Top/Clock1 ManuallyFirableTrigger:spunOff"), 0);
	EXPECT_EQ(countPrefix(records, "eventFinished Top/Clock1 "), 2);

	c.runtime.unpause();
	test_subclock__compositionFireTriggerPortEvent(c.clock1, "ManuallyFirableTrigger:spunOff");
	ASSERT_TRUE(c.settle());
	records = c.sink->records();
	EXPECT_EQ(countPrefix(records, "output Top/Clock1 ManuallyFirableTrigger:spunOff event=1 data=0"), 1);
	// Spun-off events never keep a later parent event waiting.
	Top__TestSubParent__Seconds__fired(2);
	ASSERT_TRUE(c.settle());
	EXPECT_EQ(C::text(c.state, "Show1:shown"), "1/f3");
	EXPECT_TRUE(C::eventually([&] { return c.heldNodes().empty(); }));
}

TEST(ZelSubcompositionTest, InputRelayFiredFromOutsideIsRefused)
{
	C c;
	{
		LogCapture log;
		test_subclock__compositionFireTriggerPortEvent(c.clock1, "PublishedInputsTrigger:spunOff");
		ASSERT_TRUE(c.settle());
		EXPECT_TRUE(log.contains("refused"));
	}
	EXPECT_TRUE(c.heldNodes().empty()) << "nothing was unlocked or left locked";
	EXPECT_TRUE(test_sub_classes::calls().empty());

	// While a parent event runs inside the instance, an outside request is refused too.
	test_sub_classes::holdDescribe(true);
	Top__TestSubParent__Seconds__fired(4);
	ASSERT_TRUE(C::eventually([] { return test_sub_classes::describing() == 1; }));
	{
		LogCapture log;
		test_subclock__compositionFireTriggerPortEvent(c.clock1, "PublishedInputsTrigger:spunOff");
		EXPECT_TRUE(log.contains("refused"));
	}
	test_sub_classes::holdDescribe(false);
	ASSERT_TRUE(c.settle());
	// The executing group stayed balanced: later runs still end.
	Top__TestSubParent__Seconds__fired(12);
	ASSERT_TRUE(c.settle());
	EXPECT_EQ(C::text(c.state, "Show1:shown"), "6/f3");
	EXPECT_EQ(countPrefix(c.sink->records(), "started Top/Clock1 Describe"), 2);
}

TEST(ZelSubcompositionTest, PortsByIdentifierAndPublishedInputs)
{
	C c;
	// A published input set from outside reaches its receiver as data, without an event.
	test_subclock__compositionSetPortValue(c.clock1, "PublishedInputs:Format", "7", 1, 1, 1, 1, 1);
	EXPECT_EQ(C::integer(c.clock1, "Pick:format"), 7);
	EXPECT_EQ(C::real(c.clock1, "Half:value"), 380707.0);
	EXPECT_FALSE(ran("pick:"));
	EXPECT_EQ(C::text(c.clock1, "PublishedOutputs:dhms"), "");
	std::vector<std::string> records = c.sink->records();
	EXPECT_EQ(countPrefix(records, "input Top/Clock1 Pick:format event=0"), 1);
	EXPECT_EQ(countPrefix(records, "input Top/Clock1 PublishedInputs:Format event=0 data=1"), 1);

	// Another node's port: only the value changes.
	test_subclock__compositionSetPortValue(c.clock1, "Half:value", "9", 1, 1, 0, 1, 1);
	EXPECT_EQ(C::real(c.clock1, "Half:value"), 9);
	EXPECT_EQ(C::integer(c.clock1, "Pick:format"), 7);

	char *summary = test_subclock__compositionGetPortValue(c.clock1, "Pick:format", 0, 1);
	char *json = test_subclock__compositionGetPortValue(c.clock1, "PublishedInputs:Seconds", 1, 1);
	ASSERT_TRUE(summary && json);
	EXPECT_STREQ(summary, "7");
	EXPECT_STREQ(json, "380707.0");
	free(summary);
	free(json);
	EXPECT_EQ(test_subclock__compositionGetPortValue(c.clock1, "PublishedOutputs:gather", 0, 1), nullptr);
	EXPECT_EQ(test_subclock__compositionGetPortValue(c.clock1, "Nothing:here", 0, 1), nullptr);

	// Set-up form (not running): stored, not pushed. Names are exact.
	test_subclock__compositionSetPublishedInputPortValue(c.clock2, "Seconds", "42", 0);
	EXPECT_EQ(C::real(c.clock2, "PublishedInputs:Seconds"), 42);
	EXPECT_EQ(C::real(c.clock2, "Half:value"), 0) << "nothing pushed yet";
	{
		LogCapture log;
		for (const char *other : {"seconds", "Seconds ", "", "Half"})
			test_subclock__compositionSetPublishedInputPortValue(c.clock2, other, "1", 0);
		test_subclock__compositionSetPublishedInputPortValue(c.clock2, nullptr, "1", 1);
		EXPECT_TRUE(log.lines().empty()) << "passed over without a log line";
	}
	EXPECT_EQ(C::real(c.clock2, "PublishedInputs:Seconds"), 42);
	// Running form: stored and pushed at once.
	test_subclock__compositionSetPublishedInputPortValue(c.clock2, "Seconds", "44", 1);
	EXPECT_EQ(C::real(c.clock2, "Half:value"), 44);
	EXPECT_TRUE(c.heldNodes().empty());
}

TEST(ZelSubcompositionTest, MakersRerunWhenTheirPortIsSetAndAtSetUp)
{
	C c;
	// A maker's port set with shouldUpdateTriggers: the maker runs again and its output reaches
	// the input it feeds as data, with telemetry for both; the receiver does not run.
	test_subclock__compositionSetPortValue(c.clock1, "Join:b", "\"ond\"", 1, 1, 1, 1, 1);
	EXPECT_EQ(C::text(c.clock1, "Join:joined"), "second");
	EXPECT_EQ(C::text(c.clock1, "Tail:text"), "second");
	EXPECT_EQ(test_sub_classes::calls(), std::vector<std::string>{"join:second"});
	std::vector<std::string> records = c.sink->records();
	EXPECT_EQ(countPrefix(records, "output Top/Clock1 Join:joined event=0"), 1);
	EXPECT_EQ(countPrefix(records, "input Top/Clock1 Tail:text event=0"), 1);
	EXPECT_EQ(countPrefix(records, "input Top/Clock1 Join:b event=0 data=1"), 1);
	EXPECT_EQ(C::text(c.clock2, "Tail:text"), "(null)") << "the other instance is untouched";

	// Without shouldUpdateTriggers only the value changes.
	test_subclock__compositionSetPortValue(c.clock1, "Join:a", "\"mil\"", 1, 0, 0, 1, 1);
	EXPECT_EQ(C::text(c.clock1, "Join:a"), "mil");
	EXPECT_EQ(C::text(c.clock1, "Tail:text"), "second");
	EXPECT_EQ(test_sub_classes::calls().size(), 1u);
	EXPECT_TRUE(c.heldNodes().empty());

	// Set-up, as a parent does it: the published inputs stored, then the makers run and the
	// published inputs reach their receivers, quietly and without running any of them.
	size_t recordCount = c.sink->records().size();
	test_subclock__compositionSetPublishedInputPortValue(c.clock2, "Seconds", "42", 0);
	test_subclock__compositionSetPublishedInputPortValue(c.clock2, "Format", "5", 0);
	EXPECT_EQ(C::real(c.clock2, "Half:value"), 0) << "stored, not pushed";
	test_subclock__compositionPerformDataOnlyTransmissions(c.clock2);
	EXPECT_EQ(C::text(c.clock2, "Tail:text"), "seconds");
	EXPECT_EQ(C::real(c.clock2, "Half:value"), 42);
	EXPECT_EQ(C::integer(c.clock2, "Pick:format"), 5);
	EXPECT_EQ(test_sub_classes::calls().back(), "join:seconds");
	EXPECT_FALSE(ran("half:") || ran("pick:"));
	EXPECT_EQ(c.sink->records().size(), recordCount) << "set-up sends no telemetry";
	EXPECT_TRUE(c.heldNodes().empty());
	// The set-up push leaves no event behind: a later run sees only the parent's events.
	Top__TestSubParent__Seconds2__fired(8);
	ASSERT_TRUE(c.settle());
	EXPECT_EQ(C::text(c.state, "Show2:shown"), "4/f3");
	EXPECT_FALSE(ran("pick:"));
}

// The generator's checks of a subcomposition's frame ---------------------------

TEST(ZelSubcompositionGeneratorTest, FrameMistakesAreRejected)
{
	const std::string fixture = std::string(QOBA_COMPOSITION_FIXTURES) + "/subclock.composition";
	const std::string inputs = "node/zel.in.2.Seconds.Format.ZelReal.ZelInteger.signature";
	struct Mutation
	{
		const char *file;  // in the workspace
		const char *from;
		const char *to;
		const char *message;
	};
	const std::vector<Mutation> mutations = {
		{"subclock.composition", "cable Describe:text PublishedOutputs:dhms data\n", "", "PublishedOutputs"},
		{"subclock.composition", "cable Half:half Describe:seconds data\n",
		 "cable Half:half Describe:seconds data\ncable PublishedInputsTrigger:spunOff Half:value event\n", "no cable"},
		{inputs.c_str(), "\tport in Seconds ZelReal door event\n", "\tport in Seconds ZelReal none event\n", "door input"},
		{"subclock.composition", "trigger ManuallyFirableTrigger:spunOff value=- mode=spinoff chains=0",
		 "trigger ManuallyFirableTrigger:spunOff value=- chains=0", "feeds nothing"},
		{"subclock.composition", "trigger PublishedInputsTrigger:spunOff value=- threads=-1..-1",
		 "trigger PublishedInputsTrigger:spunOff value=- threads=1..1", "parent's threads"},
	};
	zel::test::GeneratorRun good = zel::test::runGenerator(fixture + zel::test::projectFolders() + " --check");
	EXPECT_EQ(good.status, 0) << good.output;
	for (const Mutation &m : mutations)
	{
		SCOPED_TRACE(m.message);
		zel::test::GeneratorWorkspace workspace({fixture});
		ASSERT_TRUE(workspace.change(m.file, m.from, m.to));
		zel::test::GeneratorRun result = workspace.run();
		EXPECT_NE(result.status, 0);
		EXPECT_NE(result.output.find(m.message), std::string::npos) << result.output;
	}
}

}
