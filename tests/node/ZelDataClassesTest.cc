// Data, dictionary and logic classes: the tables of their edge cases, and
// the references of counted values passed through them.

#include "ZelDataEntries.h"
#include "ZelDictionaryEntries.h"
#include "ZelList_ZelBoolean.h"
#include "ZelLogicEntries.h"
#include "ZelNodeTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
using namespace zel::nodetest;

// The returned Held owns one reference to a newly made text and gives it back when it goes out of
// scope, so the counts the tests below expect start from 1.
Held<ZelText> text(const char *bytes)
{
	return Held<ZelText>(ZelText_make(bytes), ZelText_retain, ZelText_release);
}

TEST(ShareValue, PassesTheSameValueOrHandle)
{
	Held<ZelText> a = text("shared");
	// Output keeps a reference to whatever the last run put in it. The first run therefore takes
	// the count of a from 1 to 2, and the second, which outputs null, must let go of a and bring
	// it back to 1.
	Output<ZelText> out(nullptr, ZelText_retain, ZelText_release);
	out.run([&](ZelText *o, bool *) { zel_data_share_ZelText__nodeEvent(a, o); });
	EXPECT_EQ(out.value, a.get());
	EXPECT_EQ(references(a.get()), 2);
	out.run([&](ZelText *o, bool *) { zel_data_share_ZelText__nodeEvent(nullptr, o); });
	EXPECT_EQ(out.value, nullptr);
	EXPECT_EQ(references(a.get()), 1);

	ZelColor colour{0.25f, 0.5f, 0.75f, 1}, shared{};
	zel_data_share_ZelColor__nodeEvent(colour, &shared);
	EXPECT_TRUE(ZelColor_areEqual(colour, shared));
	ZelReal real = 0;
	zel_data_share_ZelReal__nodeEvent(-2.5, &real);
	EXPECT_EQ(real, -2.5);
	ZelInteger integer = 0;
	zel_data_share_ZelInteger__nodeEvent(INT64_MIN, &integer);
	EXPECT_EQ(integer, INT64_MIN);
}

TEST(HoldValue, OutputsOnlyOnUpdate)
{
	struct Step
	{
		bool update;
		ZelReal value;  // the port's data: the latest value sent, with or without its event
		bool valueEvent;
		// Expected output after this step, whether or not the step wrote it.
		ZelReal held;
	};
	// Initial held value 7: an update before any value outputs the port's current value.
	const Step script[] = {{false, 1, true, 7}, {true, 1, false, 1}, {false, 2, true, 1}, {true, 3, true, 3}};
	// One variable serves the whole script because the entry leaves its output alone without an
	// update. Step three sends 2 with no update and must still read the 1 written by step two.
	ZelReal held = 7;
	for (const Step &step : script)
	{
		zel_data_hold2_ZelReal__nodeEvent(step.update, step.value, step.valueEvent, &held);
		EXPECT_EQ(held, step.held);
	}
	// A value alone (a wall) passes no event; the update (blocking none) passes it.
	EXPECT_FALSE(outputEvent({{ZelPortEventBlocking_None, false}, {ZelPortEventBlocking_None, false}, {ZelPortEventBlocking_Wall, true}}, false));

	Held<ZelText> a = text("a");
	Output<ZelText> out(nullptr, ZelText_retain, ZelText_release);
	out.run([&](ZelText *o, bool *) { zel_data_hold2_ZelText__nodeEvent(false, a, true, o); });
	EXPECT_EQ(out.value, nullptr);
	// The update comes without a value event here, yet the text sent in the run before is output,
	// since the port still carries it.
	out.run([&](ZelText *o, bool *) { zel_data_hold2_ZelText__nodeEvent(true, a, false, o); });
	EXPECT_EQ(out.value, a.get());
}

TEST(SummarizeValue, GivesPlainText)
{
	// Runs one entry against a fresh Output and copies the characters out before that Output
	// releases the text. The absent case is spelled out because a std::string cannot be built from
	// a null pointer.
	auto summary = [](auto entry) {
		Output<ZelText> out(nullptr, ZelText_retain, ZelText_release);
		out.run([&](ZelText *o, bool *) { entry(o); });
		return std::string(out.value ? out.value : "(absent)");
	};
	EXPECT_EQ(summary([](ZelText *o) { zel_data_summarize_ZelInteger__nodeEvent(-5, o); }), "-5");
	EXPECT_EQ(summary([](ZelText *o) { zel_data_summarize_ZelReal__nodeEvent(0.1, o); }), "0.1");
	EXPECT_EQ(summary([](ZelText *o) { zel_data_summarize_ZelReal__nodeEvent(1.0 / 3, o); }), "0.33333333333");
	Held<ZelText> markup = text("a < b & c");
	EXPECT_EQ(summary([&](ZelText *o) { zel_data_summarize_ZelText__nodeEvent(markup, o); }), "a < b & c");
	// An absent and an empty text summarise alike.
	Held<ZelText> empty = text("");
	// The two summaries are compared only with each other, so the test does not fix what that
	// common text is.
	EXPECT_EQ(summary([](ZelText *o) { zel_data_summarize_ZelText__nodeEvent(nullptr, o); }),
			  summary([&](ZelText *o) { zel_data_summarize_ZelText__nodeEvent(empty, o); }));
	// Of 1100 characters the first 1024 stay and a three-byte mark follows, 1027 bytes in all.
	std::string longText(1100, 'x');
	Held<ZelText> tooLong = text(longText.c_str());
	EXPECT_EQ(summary([&](ZelText *o) { zel_data_summarize_ZelText__nodeEvent(tooLong, o); }),
			  std::string(1024, 'x') + "\xE2\x80\xA6");
}

TEST(CompareIntegers, StrictAndSigned)
{
	struct Case
	{
		ZelInteger a, b;
		ZelBoolean greater, less;
	};
	// The last pair spans the whole range: a comparison made by subtracting b from a would
	// overflow there.
	const Case cases[] = {{3, 3, 0, 0}, {4, 3, 1, 0}, {-4, 3, 0, 1}, {INT64_MIN, INT64_MAX, 0, 1}};
	for (const Case &c : cases)
	{
		// 9 is neither false nor true, so an entry that leaves its output unwritten fails the
		// check.
		ZelBoolean greater = 9, less = 9;
		zel_data_isGreaterThan_ZelInteger__nodeEvent(c.a, c.b, &greater);
		zel_data_isLessThan_ZelInteger__nodeEvent(c.a, c.b, &less);
		EXPECT_EQ(greater, c.greater) << c.a << " " << c.b;
		EXPECT_EQ(less, c.less) << c.a << " " << c.b;
	}
}

TEST(CompareIntegers, MagnitudeAgainstABound)
{
	struct Case
	{
		ZelInteger a, b;
		ZelBoolean greater;
	};
	// Only a is taken by magnitude; b keeps its sign, so 0 against -1 is greater. The magnitude of
	// INT64_MIN is one more than INT64_MAX and does not fit the signed type, so negating a first
	// would overflow in the last two cases.
	const Case cases[] = {{0, 0, 0},  {-1, 0, 1}, {1, 0, 1},         {-3, 3, 0},
						  {-4, 3, 1}, {0, -1, 1}, {INT64_MIN, 0, 1}, {INT64_MIN, INT64_MAX, 1}};
	for (const Case &c : cases)
	{
		ZelBoolean greater = 9;
		zel_data_isMagnitudeGreaterThan_ZelInteger__nodeEvent(c.a, c.b, &greater);
		EXPECT_EQ(greater, c.greater) << c.a << " " << c.b;
	}
}

TEST(BecameLessGreaterThan, FireWhenTheRelationStartsToHold)
{
	struct Step
	{
		ZelReal a, b;
		bool becameLess, becameGreater;
	};
	const Step script[] = {
		{1, 2, true, false},   // holds on the first event: fires
		{1, 3, false, false},  // still holds
		{5, 3, false, true},
		{1, 3, true, false},   // starts again
		{NAN, 3, false, false}, // a NaN compares false both ways
		{1, 3, true, false},
		{3, NAN, false, false},
		{4, 3, false, true},
	};
	// Each slot carries from step to step whether its relation held last time. It must start as
	// not holding, or 1 < 2 in the first step would not fire. The NaN step clears it, which is why
	// 1 < 3 fires again right after.
	bool lessSlot = zel_data_becameLessThan_ZelReal__nodeInstanceInit();
	bool greaterSlot = zel_data_becameGreaterThan_ZelReal__nodeInstanceInit();
	for (const Step &step : script)
	{
		bool less = false, greater = false;
		// One entry gets its event flag with a and the other with b, so the script also shows that
		// a change on either side can fire.
		zel_data_becameLessThan_ZelReal__nodeInstanceEvent(&lessSlot, step.a, true, step.b, false, &less);
		zel_data_becameGreaterThan_ZelReal__nodeInstanceEvent(&greaterSlot, step.a, false, step.b, true, &greater);
		EXPECT_EQ(less, step.becameLess) << step.a << " " << step.b;
		EXPECT_EQ(greater, step.becameGreater) << step.a << " " << step.b;
	}
}

TEST(MakeDictionary, HoldsTheListsThemselves)
{
	ZelText key = ZelText_make("k");
	ZelReal value = 2.5;
	Held<ZelList_ZelText> keys(ZelListCreateWithValueArray_ZelText(&key, 1), ZelList_ZelText_retain, ZelList_ZelText_release);
	Held<ZelList_ZelReal> values(ZelListCreateWithValueArray_ZelReal(&value, 1), ZelList_ZelReal_retain, ZelList_ZelReal_release);
	{
		// The inner scope ends the life of out before the last two checks: each list goes from 2
		// references back to 1, so the dictionary holds one on each and returns it.
		Output<ZelDictionary_ZelText_ZelReal> out({}, ZelDictionary_ZelText_ZelReal_retain, ZelDictionary_ZelText_ZelReal_release);
		out.run([&](ZelDictionary_ZelText_ZelReal *o, bool *) { zel_dictionary_make_ZelText_ZelReal__nodeEvent(keys, values, o); });
		EXPECT_EQ(out.value.keys, keys.get());
		EXPECT_EQ(out.value.values, values.get());
		EXPECT_EQ(references(keys.get()), 2);
		EXPECT_EQ(references(values.get()), 2);
		// A second handle with the same characters as the key: the lookup has to match by text,
		// not by handle.
		Held<ZelText> probe = text("k");
		EXPECT_EQ(ZelDictionaryGetValueForKey_ZelText_ZelReal(out.value, probe), 2.5);
	}
	EXPECT_EQ(references(keys.get()), 1);
	EXPECT_EQ(references(values.get()), 1);
}

TEST(AreAllTrue, EmptyIsTrueAndAnyFalseIsFalse)
{
	struct Case
	{
		std::vector<ZelBoolean> values;
		// Tells a null list from an empty one, as values is empty in both cases.
		bool absent;
		ZelBoolean expected;
	};
	const Case cases[] = {{{}, true, 1}, {{}, false, 1}, {{1, 1}, false, 1}, {{1, 0, 1}, false, 0}, {{0}, false, 0}};
	for (const Case &c : cases)
	{
		ZelList_ZelBoolean list = c.absent ? nullptr : ZelListCreateWithValueArray_ZelBoolean(c.values.data(), c.values.size());
		ZelList_ZelBoolean_retain(list);
		ZelBoolean allTrue = 9;
		zel_logic_areAllTrue__nodeEvent(list, &allTrue);
		EXPECT_EQ(allTrue, c.expected) << c.values.size();
		ZelList_ZelBoolean_release(list);
	}
}

TEST(Switch, ToggleThenOnThenOff)
{
	struct Step
	{
		bool toggle, turnOn, turnOff;
		ZelBoolean state;
	};
	// The inputs apply in the order toggle, on, off. From 0, all three give 1, 1, 0. Toggle with
	// on gives 1, 1; were on applied first, the toggle would end at 0.
	const Step script[] = {
		{false, false, false, 0},  // refresh only: the unchanged state
		{true, false, false, 1}, {true, false, false, 0},
		{true, true, true, 0},     // all three end off
		{true, true, false, 1},    // toggle and on end on
		{false, false, false, 1}, {false, false, true, 0},
	};
	HeapSlot slot(zel_logic_switch__nodeInstanceInit);
	for (const Step &step : script)
	{
		// Reset for each step, so even the refresh with no event has to write the state.
		ZelBoolean value = 9;
		slot.call([&](void **s) { zel_logic_switch__nodeInstanceEvent(s, step.toggle, step.turnOn, step.turnOff, &value); });
		EXPECT_EQ(value, step.state);
	}
	slot.finish(zel_logic_switch__nodeInstanceFini);
}

}
