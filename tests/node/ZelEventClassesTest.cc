// Event classes called as the generated code calls them: scripts of events
// against the flags they raise, and the references the stored values hold.

#include "ZelEventEntries.h"
#include "ZelList_ZelText.h"
#include "ZelNodeTestKit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{
using namespace zel::nodetest;

TEST(AllowFirstEvent, PassesTheFirstEventUntilReset)
{
	struct Step
	{
		bool event, reset, passes;
	};
	// Second event blocked; reset alone passes nothing; after a reset the next passes;
	// both at once pass (reset first) and close the node again.
	const Step script[] = {{true, false, true},  {true, false, false}, {false, true, false}, {true, false, true},
						   {true, true, true},   {true, false, false}, {false, false, false}};
	HeapSlot slot(zel_event_allowFirst__nodeInstanceInit);
	for (const Step &step : script)
	{
		bool firstEvent = false;
		slot.call([&](void **s) { zel_event_allowFirst__nodeInstanceEvent(s, step.event, step.reset, &firstEvent); });
		EXPECT_EQ(firstEvent, step.passes) << step.event << step.reset;
	}
	void *datum = slot.get();
	EXPECT_EQ(references(datum), 1);
	slot.finish(zel_event_allowFirst__nodeInstanceFini);
	EXPECT_EQ(references(datum), -1);  // freed
}

TEST(BecameTrueFalse, FireOnTheAwaitedValueOnly)
{
	struct Case
	{
		void *(*init)(void);
		void (*event)(void **, ZelBoolean, bool, bool *);
		std::vector<ZelBoolean> values;
		std::vector<bool> fires;
	};
	const Case cases[] = {
		// The initial last value is false: a first true fires; repeats do not; refresh-only runs still update.
		{zel_event_becameTrue__nodeInstanceInit, zel_event_becameTrue__nodeInstanceEvent, {1, 1, 0, 1, 0}, {true, false, false, true, false}},
		// Likewise for Became False: a first false does not fire, only a false after a true.
		{zel_event_becameFalse2__nodeInstanceInit, zel_event_becameFalse2__nodeInstanceEvent, {0, 0, 1, 0}, {false, false, false, true}},
		{zel_event_becameFalse2__nodeInstanceInit, zel_event_becameFalse2__nodeInstanceEvent, {1, 0}, {false, true}},
	};
	for (const Case &c : cases)
	{
		HeapSlot slot(c.init);
		for (size_t i = 0; i < c.values.size(); ++i)
		{
			bool fired = false;
			// The value flag is false on every other run: the datum follows the value all the same.
			slot.call([&](void **s) { c.event(s, c.values[i], i % 2 == 0, &fired); });
			EXPECT_EQ(fired, c.fires[i]) << "step " << i;
		}
		slot.finish(nullptr);
	}
}

TEST(ChangedText, ComparesTextsNotHandles)
{
	struct Step
	{
		const char *text;  // nullptr: absent
		bool fires;
	};
	const std::vector<std::vector<Step>> scripts = {
		{{nullptr, true}, {nullptr, false}, {"a", true}, {nullptr, true}},
		{{"same", true}, {"same", false}, {"other", true}},
		// Canonically equivalent forms (composed and decomposed é) and full-width letters count as equal.
		{{"caf\xC3\xA9", true}, {"cafe\xCC\x81", false}, {"AB", true}, {"\xEF\xBC\xA1\xEF\xBC\xA2", false}, {"AC", true}},
	};
	RegisteredProbe probe;
	for (const auto &script : scripts)
	{
		HeapSlot slot(zel_event_changed2_ZelText__nodeInstanceInit);
		std::string previous;
		for (const Step &step : script)
		{
			// A new handle each time: equal texts in different handles.
			ZelText text = step.text ? ZelText_make(step.text) : nullptr;
			if (text)
				ZelText_retain(text);
			bool changed = false;
			slot.call([&](void **s) { zel_event_changed2_ZelText__nodeInstanceEvent(s, text, true, &changed); });
			EXPECT_EQ(changed, step.fires) << (step.text ? step.text : "(absent)") << " after " << previous;
			if (text)
			{
				EXPECT_EQ(references(text), 2);  // the test's and the block's
				ZelText_release(text);
			}
			previous = step.text ? step.text : "(absent)";
		}
		slot.finish(zel_event_changed2_ZelText__nodeInstanceFini);
	}
	EXPECT_EQ(probe.added(), 0u);  // the last stored text went with the block
}

TEST(BlockEmptyList, PassesOnlyListsWithItems)
{
	Held<ZelList_ZelText> empty(ZelListCreate_ZelText(), ZelList_ZelText_retain, ZelList_ZelText_release);
	ZelText item = ZelText_make("x");
	Held<ZelList_ZelText> one(ZelListCreateWithValueArray_ZelText(&item, 1), ZelList_ZelText_retain,
							  ZelList_ZelText_release);
	Held<ZelList_ZelText> previous(ZelListCreate_ZelText(), ZelList_ZelText_retain, ZelList_ZelText_release);
	Output<ZelList_ZelText> out(previous, ZelList_ZelText_retain, ZelList_ZelText_release);
	for (ZelList_ZelText list : {static_cast<ZelList_ZelText>(nullptr), empty.get()})
	{
		out.run([&](ZelList_ZelText *o, bool *e) { zel_event_emptyList_ZelText__nodeEvent(list, true, o, e); });
		EXPECT_FALSE(out.event);
		EXPECT_EQ(out.value, previous.get());
	}
	out.run([&](ZelList_ZelText *o, bool *e) { zel_event_emptyList_ZelText__nodeEvent(one, true, o, e); });
	EXPECT_TRUE(out.event);
	EXPECT_EQ(out.value, one.get());
	EXPECT_EQ(references(one.get()), 2);
	EXPECT_EQ(references(previous.get()), 1);
}

TEST(ShareAndSpinOff, PassAndFireOncePerRun)
{
	bool same = false;
	zel_event_share__nodeEvent(true, &same);
	EXPECT_FALSE(same);  // the rule passes it (blocking none), not the class
	EXPECT_TRUE(outputEvent({{ZelPortEventBlocking_None, false}, {ZelPortEventBlocking_None, true}}, same));

	struct Tag;
	using SpunOff = EventRecorder<Tag>;
	SpunOff::reset();
	zel_event_spinOffEvent2__nodeEvent(true, SpunOff::fire);
	zel_event_spinOffEvent2__nodeEvent(false, SpunOff::fire);  // a refresh-only run fires too
	EXPECT_EQ(SpunOff::count(), 2u);
}

TEST(FireOnStart, FiresOncePerDatum)
{
	struct Tag;
	using Started = EventRecorder<Tag>;
	Started::reset();
	HeapSlot slot(zel_event_fireOnStart__nodeInstanceInit);
	slot.call([](void **s) { zel_event_fireOnStart__nodeInstanceTriggerStart(s, Started::fire); });
	slot.call([](void **s) { zel_event_fireOnStart__nodeInstanceTriggerStart(s, Started::fire); });
	EXPECT_EQ(Started::count(), 1u);
	slot.finish(zel_event_fireOnStart__nodeInstanceFini);

	HeapSlot second(zel_event_fireOnStart__nodeInstanceInit);
	second.call([](void **s) { zel_event_fireOnStart__nodeInstanceTriggerStart(s, Started::fire); });
	EXPECT_EQ(Started::count(), 2u);
	second.finish(zel_event_fireOnStart__nodeInstanceFini);
}

TEST(FireOnDisplayRefresh, FirstFrameIsZeroAndNoneFollowsTriggerStop)
{
	struct Tag;
	using Frames = Recorder<Tag, ZelReal>;
	Frames::reset();
	HeapSlot slot(zel_event_fireOnDisplayRefresh__nodeInstanceInit);
	void *refresh = slot.get();
	EXPECT_FALSE(Frames::waitFor(1, std::chrono::milliseconds(50))) << "nothing fires before trigger start";
	slot.call([](void **s) { zel_event_fireOnDisplayRefresh__nodeInstanceTriggerStart(s, Frames::fire); });
	ASSERT_TRUE(Frames::waitFor(4));
	slot.call(zel_event_fireOnDisplayRefresh__nodeInstanceTriggerStop);
	std::vector<ZelReal> frames = Frames::values();
	EXPECT_EQ(frames[0], 0);
	for (size_t i = 1; i < frames.size(); ++i)
		EXPECT_GT(frames[i], frames[i - 1]) << "seconds since the first refresh grow";
	std::this_thread::sleep_for(std::chrono::milliseconds(100));
	EXPECT_EQ(Frames::count(), frames.size()) << "no frame after trigger stop returned";
	EXPECT_EQ(slot.get(), refresh) << "the datum is the display refresh itself";
	slot.finish(zel_event_fireOnDisplayRefresh__nodeInstanceFini);
	EXPECT_EQ(references(refresh), -1);
}

}
