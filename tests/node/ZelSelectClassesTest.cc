// Select classes: which option reaches the output, and whether the event
// goes with it (the classes' flags under the output-event rule).

#include "ZelNodeTestKit.h"
#include "ZelSelectEntries.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace
{
using namespace zel::nodetest;

// Short names for the two blocking modes that SelectInput2 hands to outputEvent, one beside each
// input's event flag.
constexpr auto None = ZelPortEventBlocking_None;
constexpr auto Door = ZelPortEventBlocking_Door;

TEST(SelectInput8, ClampsTheIndex)
{
	// Each text is its own position counted from 1, so the text that comes out names the index the
	// class settled on.
	const std::array<ZelText, 8> options = {"1", "2", "3", "4", "5", "6", "7", "8"};
	struct Case
	{
		ZelInteger which;
		const char *chosen;
	};
	// Anything below 1 gives option 1 and anything above 8 gives option 8. The two extremes also
	// cover narrowing before the clamp: the low 32 bits of INT64_MAX read as -1, which would
	// choose "1" where "8" is expected.
	const Case cases[] = {{0, "1"}, {-3, "1"}, {1, "1"}, {2, "2"}, {7, "7"}, {8, "8"}, {100, "8"}, {INT64_MIN, "1"}, {INT64_MAX, "8"}};
	for (const Case &c : cases)
	{
		ZelText out = nullptr;
		bool outEvent = false;
		// Only option 8's event: it reaches the output only when option 8 is chosen.
		zel_select_in_8_ZelText__nodeEvent(c.which, options[0], false, options[1], false, options[2], false, options[3], false,
										   options[4], false, options[5], false, options[6], false, options[7], true, &out,
										   &outEvent);
		EXPECT_EQ(std::string(out), c.chosen) << c.which;
		EXPECT_EQ(outEvent, std::string(c.chosen) == "8") << c.which;
	}
}

TEST(SelectInput2, EventsFollowTheChosenOption)
{
	struct Case
	{
		ZelInteger which;
		bool whichEvent, event1, event2;
		ZelReal value;
		bool passes;
	};
	// Options 1 and 2 carry the values 10 and 20, so the value column tells which one was chosen
	// whatever the events did.
	const Case cases[] = {
		{0, false, true, false, 10, true},   // which 0 chooses option 1
		{5, false, false, true, 20, true},   // which 5 chooses option 2
		{1, false, false, true, 10, false},  // an event into the other option passes nowhere, the value still flows
		{2, true, false, false, 20, true},   // an event into `which` alone passes with the chosen value
	};
	for (const Case &c : cases)
	{
		ZelReal out = 0;
		bool flag = false;
		zel_select_in_2_ZelReal__nodeEvent(c.which, 10, c.event1, 20, c.event2, &out, &flag);
		EXPECT_EQ(out, c.value) << c.which;
		// The class is never given whichEvent; it only reports the chosen option's own event in
		// flag, and outputEvent combines that with the inputs' modes. In the third row event2
		// arrives while option 1 is chosen, so flag stays false and the Door input does not pass.
		// In the fourth row only `which` has an event, and its None mode lets it pass although
		// flag is false.
		EXPECT_EQ(outputEvent({{None, false}, {None, c.whichEvent}, {Door, c.event1}, {Door, c.event2}}, flag), c.passes) << c.which;
	}
}

TEST(SelectInputBoolean, ZeroIsFalseAnythingElseTrue)
{
	// The value 2 shows that the test is for nonzero, not for equality with 1. In the text call
	// only the "no" option has an event, so flag must be true for 0 alone.
	for (ZelBoolean which : {0ull, 1ull, 2ull})
	{
		ZelText text = nullptr;
		bool flag = false;
		zel_select_in_boolean_ZelText__nodeEvent(which, "no", true, "yes", false, &text, &flag);
		EXPECT_EQ(std::string(text), which ? "yes" : "no");
		EXPECT_EQ(flag, which == 0);
		ZelReal real = 0;
		zel_select_in_boolean_ZelReal__nodeEvent(which, -1, false, 1, true, &real, &flag);
		EXPECT_EQ(real, which ? 1 : -1);
	}
	ZelText item = ZelText_make("x");
	Held<ZelList_ZelText> yes(ZelListCreateWithValueArray_ZelText(&item, 1), ZelList_ZelText_retain, ZelList_ZelText_release);
	Output<ZelList_ZelText> out(nullptr, ZelList_ZelText_retain, ZelList_ZelText_release);
	out.run([&](ZelList_ZelText *o, bool *e) { zel_select_in_list_boolean_ZelText__nodeEvent(1, nullptr, false, yes, true, o, e); });
	// Pointers are compared, so a copy with equal items would fail. The two references are the one
	// held by `yes` and the one the port took.
	EXPECT_EQ(out.value, yes.get());
	EXPECT_TRUE(out.event);
	EXPECT_EQ(references(yes.get()), 2);
}

TEST(SelectInput, ALayerIsPassedOnAsTheSameLayer)
{
	// Both layers are empty, so only their addresses tell them apart; the comparisons below are of
	// identity, not of content.
	Held<ZelLayer> no(ZelLayer_makeEmpty(), ZelLayer_retain, ZelLayer_release);
	Held<ZelLayer> yes(ZelLayer_makeEmpty(), ZelLayer_retain, ZelLayer_release);
	struct Case
	{
		ZelBoolean which;
		bool noEvent, yesEvent;
		ZelLayer out;
		bool outEvent;
	} cases[] = {
		{0, true, false, no, true}, {0, false, true, no, false}, {1, false, true, yes, true}, {7, true, false, yes, false},
	};
	for (const Case &c : cases)
	{
		// The port is made anew for each row so that its reference ends with the row. The first
		// two rows both give `no` and both expect 2 references, which fails if the earlier port
		// still held the layer.
		Output<ZelLayer> out(nullptr, ZelLayer_retain, ZelLayer_release);
		out.run([&](ZelLayer *o, bool *e) { zel_select_in_boolean_ZelLayer__nodeEvent(c.which, no, c.noEvent, yes, c.yesEvent, o, e); });
		EXPECT_EQ(out.value, c.out) << c.which;
		EXPECT_EQ(out.event, c.outEvent) << c.which;
		EXPECT_EQ(references(c.out), 2) << "the test's and the port's";
	}
	// No layer chosen: the port holds none.
	Output<ZelLayer> out(yes.get(), ZelLayer_retain, ZelLayer_release);
	// This port starts out holding `yes`, so writing null has to give that reference up: the count
	// falls back to 1, the test's own.
	out.run([&](ZelLayer *o, bool *e) { zel_select_in_boolean_ZelLayer__nodeEvent(1, no, true, nullptr, true, o, e); });
	EXPECT_EQ(out.value, nullptr);
	EXPECT_EQ(references(yes.get()), 1);
}

TEST(SelectEventOutput, SendsToTheChosenSide)
{
	for (ZelBoolean which : {0ull, 1ull})
		for (bool whichEvent : {false, true})
		{
			bool falseOption = false, trueOption = false;
			// The two event inputs get opposite values, so exactly one of them is set in each
			// pass. Either one alone must reach the side `which` names, and the other side must
			// stay false.
			zel_select_out_boolean_event__nodeEvent(which, whichEvent, !whichEvent, &falseOption, &trueOption);
			EXPECT_EQ(falseOption, which == 0);
			EXPECT_EQ(trueOption, which == 1);
		}
}

TEST(SelectLatest, TheFirstOptionTheEventCameThrough)
{
	struct Case
	{
		bool event1, event2;
		ZelReal latest;
	};
	// With no event at all the result falls back to option 1, and with both events the
	// lower-numbered option wins.
	const Case cases2[] = {{false, false, 1}, {true, false, 1}, {false, true, 2}, {true, true, 1}};
	for (const Case &c : cases2)
	{
		ZelReal latest = 0;
		zel_select_latest_2_ZelReal__nodeEvent(1, c.event1, 2, c.event2, &latest);
		EXPECT_EQ(latest, c.latest) << c.event1 << c.event2;
	}
	// Options 3 and 5 reached: option 3.
	ZelText latest = nullptr;
	zel_select_latest_8_ZelText__nodeEvent("1", false, "2", false, "3", true, "4", false, "5", true, "6", false, "7", false,
										   "8", false, &latest);
	EXPECT_EQ(std::string(latest), "3");
	ZelReal real = 0;
	// Only the last option has an event, so the search has to run through all eight before it may
	// fall back to option 1.
	zel_select_latest_8_ZelReal__nodeEvent(1, false, 2, false, 3, false, 4, false, 5, false, 6, false, 7, false, 8, true, &real);
	EXPECT_EQ(real, 8);

	// A drag event is copied whole.
	ZelDragEvent first{}, second{};
	first.position = {1, 2};
	second.position = {3, 4};
	ZelDragEvent out{};
	zel_select_latest_2_ZelDragEvent__nodeEvent(first, false, second, true, &out);
	EXPECT_EQ(out.position.x, 3);
	EXPECT_EQ(out.position.y, 4);
	// Starting at 9, a value neither option has, shows that the class writes its output even when
	// no event came: option 1's 0 replaces it.
	ZelBoolean boolean = 9;
	zel_select_latest_2_ZelBoolean__nodeEvent(0, false, 1, false, &boolean);
	EXPECT_EQ(boolean, 0u);
}

}
