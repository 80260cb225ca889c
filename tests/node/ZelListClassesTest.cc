// List classes called as the generated code calls them: the makers from their
// one template, stepping through a list, the item-by-item processing loop, and
// the readers of a list.

#include "ZelAnnotationTexts.h"
#include "ZelListEntries.h"
#include "ZelNodeTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace
{
using namespace zel::nodetest;

using TextList = Held<ZelList_ZelText>;

// A list of texts held by the test; nullopt items are absent texts.
ZelList_ZelText makeTexts(const std::vector<std::optional<std::string>> &items)
{
	// No reference is taken here: the callers hand the list to a Held along with its retain and
	// release functions, and the reference counts checked later (1 for the test alone) rest on
	// that.
	ZelList_ZelText list = ZelListCreate_ZelText();
	for (const auto &item : items)
		ZelListAppendValue_ZelText(list, item ? ZelText_make(item->c_str()) : nullptr);
	return list;
}

// The items of a text list; "<absent>" for an absent text.
std::vector<std::string> itemsOf(ZelList_ZelText list)
{
	std::vector<std::string> items;
	// List items are numbered from 1, so the loop runs up to and including the count.
	for (uint64_t i = 1; i <= ZelListGetCount_ZelText(list); ++i)
	{
		ZelText item = ZelListGetValue_ZelText(list, i);
		items.push_back(item ? item : "<absent>");
	}
	return items;
}

// Constructing a std::string from a null pointer is undefined, so null becomes a marker. Applied
// to both sides of a comparison, it also lets an expected null match an absent text by content.
std::string textOf(ZelText text)
{
	return text ? text : "<absent>";
}

// Calls makers of several sizes twice each with the same texts, then checks order, list identity
// and references. The lambdas give the makers, whose parameter counts differ, one common
// signature. Only the last item's flag is set, yet all the items are expected in the list.
TEST(ListMakers, EachGivesItsItemsInPortOrderAndANewListPerCall)
{
	using Call = std::function<void(const std::vector<ZelText> &, ZelList_ZelText *)>;
	// clang-format off
	const std::vector<std::pair<size_t, Call>> makers = {
		{1, [](auto &t, auto *l) { bool e; zel_list_make_1_ZelText__nodeEvent(t[0], 0, l, &e); }},
		{2, [](auto &t, auto *l) { bool e; zel_list_make_2_ZelText__nodeEvent(t[0], 0, t[1], 1, l, &e); }},
		{3, [](auto &t, auto *l) { bool e; zel_list_make_3_ZelText__nodeEvent(t[0], 0, t[1], 0, t[2], 1, l, &e); }},
		{4, [](auto &t, auto *l) { bool e; zel_list_make_4_ZelText__nodeEvent(t[0], 0, t[1], 0, t[2], 0, t[3], 1, l, &e); }},
		{6, [](auto &t, auto *l) { bool e; zel_list_make_6_ZelText__nodeEvent(t[0], 0, t[1], 0, t[2], 0, t[3], 0, t[4], 0, t[5], 1, l, &e); }},
		{8, [](auto &t, auto *l) { bool e; zel_list_make_8_ZelText__nodeEvent(t[0], 0, t[1], 0, t[2], 0, t[3], 0, t[4], 0, t[5], 0, t[6], 0, t[7], 1, l, &e); }},
	};
	// clang-format on
	for (const auto &[n, call] : makers)
	{
		// Item 2 (where there is one) is absent: it stays as an absent element in its place.
		std::vector<ZelText> texts;
		std::vector<std::string> expected;
		// For n = 3 this expects "1", "<absent>", "3"; for n = 1 there is no item 2, so it expects
		// just "1". A maker that skipped null items would give a shorter list.
		for (size_t i = 1; i <= n; ++i)
		{
			texts.push_back(i == 2 ? nullptr : ZelText_make(std::to_string(i).c_str()));
			expected.push_back(i == 2 ? "<absent>" : std::to_string(i));
			// The test takes its own reference before the lists take theirs. This is the third
			// reference counted below, and it keeps the texts alive whatever the lists do.
			if (texts.back())
				ZelText_retain(texts.back());
		}
		Output<ZelList_ZelText> first(nullptr, ZelList_ZelText_retain, ZelList_ZelText_release);
		first.run([&](ZelList_ZelText *list, bool *) { call(texts, list); });
		Output<ZelList_ZelText> second(nullptr, ZelList_ZelText_retain, ZelList_ZelText_release);
		second.run([&](ZelList_ZelText *list, bool *) { call(texts, list); });
		EXPECT_EQ(itemsOf(first.value), expected) << n;
		// Different pointers but equal contents: the second call built its own list and did not
		// hand out the first again.
		EXPECT_NE(first.value, second.value) << n;
		EXPECT_TRUE(ZelList_ZelText_areEqual(first.value, second.value)) << n;
		EXPECT_FALSE(first.event) << "a maker never sets its list flag";
		EXPECT_EQ(references(first.value), 1) << "the port's reference only";
		// Each present item is held by both lists and the test.
		EXPECT_EQ(references(texts[0]), 3);
		for (ZelText text : texts)
			if (text)
				ZelText_release(text);
	}
}

// Beside each parameter a maker keeps its role, its type and the port whose
// event a flag carries, in parameter order.
TEST(ListMakers, EachParameterIsAnnotatedWithItsRoleTypeAndPort)
{
	namespace a = zel::node::parameterAnnotations;
	// The annotations are read as one flat sequence: a data entry and an event entry for each
	// item, then the same pair for the list. An event entry names its port under "data": "1", "2"
	// or "list".
	EXPECT_EQ(zel::test::annotationTexts(a::zel_list_make_2_ZelText),
			  (std::vector<std::string>{"zelInputData zelType:ZelText zelDetails:{}", "zelInputEvent zelDetails:{\"data\":\"1\"}",
										"zelInputData zelType:ZelText zelDetails:{}", "zelInputEvent zelDetails:{\"data\":\"2\"}",
										"zelOutputData zelType:ZelList_ZelText zelDetails:{}",
										"zelOutputEvent zelDetails:{\"data\":\"list\"}"}));
	struct Case
	{
		const zel::node::ParameterAnnotations &annotations;
		size_t items;
		const char *type;
	} cases[] = {
		{a::zel_list_make_1_ZelReal, 1, "ZelReal"},
		{a::zel_list_make_2_ZelBoolean, 2, "ZelBoolean"},
		{a::zel_list_make_5_ZelUiTheme, 5, "ZelUiTheme"},
		{a::zel_list_make_22_ZelLayer, 22, "ZelLayer"},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.type);
		std::vector<std::string> texts = zel::test::annotationTexts(c.annotations);
		// Two texts per item and two for the list: 5 items give 12. This is an ASSERT because the
		// indexing below would run past the end of a shorter vector.
		ASSERT_EQ(texts.size(), 2 * c.items + 2);
		for (size_t n = 1; n <= c.items; ++n)
		{
			// With n counted from 1, item n has its data at 2n - 2 and its event at 2n - 1: item 1
			// at 0 and 1, item 5 at 8 and 9. The list's pair follows at 2 * items, which is 10 for
			// five items.
			EXPECT_EQ(texts[2 * n - 2], std::string("zelInputData zelType:") + c.type + " zelDetails:{}");
			EXPECT_EQ(texts[2 * n - 1], "zelInputEvent zelDetails:{\"data\":\"" + std::to_string(n) + "\"}");
		}
		EXPECT_EQ(texts[2 * c.items], std::string("zelOutputData zelType:ZelList_") + c.type + " zelDetails:{}");
		EXPECT_EQ(texts.back(), "zelOutputEvent zelDetails:{\"data\":\"list\"}");
	}
}

TEST(ListMakers, RealsAndBooleansTravelByValue)
{
	Output<ZelList_ZelReal> reals(nullptr, ZelList_ZelReal_retain, ZelList_ZelReal_release);
	// The arguments alternate item and flag, so the items are 1.5, -2 and 0. The final 0 is an
	// ordinary item and must count towards the three.
	reals.run([](ZelList_ZelReal *l, bool *e) { zel_list_make_3_ZelReal__nodeEvent(1.5, 0, -2, 1, 0, 0, l, e); });
	ASSERT_EQ(ZelListGetCount_ZelReal(reals.value), 3u);
	EXPECT_EQ(ZelListGetValue_ZelReal(reals.value, 1), 1.5);
	EXPECT_EQ(ZelListGetValue_ZelReal(reals.value, 2), -2);
	EXPECT_EQ(ZelListGetValue_ZelReal(reals.value, 3), 0);
	// The same Output takes the next maker's list in place of the previous one, so the count is 1
	// and not 4.
	reals.run([](ZelList_ZelReal *l, bool *e) { zel_list_make_1_ZelReal__nodeEvent(7, 1, l, e); });
	EXPECT_EQ(ZelListGetCount_ZelReal(reals.value), 1u);
	reals.run([](ZelList_ZelReal *l, bool *e) { zel_list_make_2_ZelReal__nodeEvent(7, 1, 8, 0, l, e); });
	EXPECT_EQ(ZelListGetValue_ZelReal(reals.value, 2), 8);

	Output<ZelList_ZelBoolean> booleans(nullptr, ZelList_ZelBoolean_retain, ZelList_ZelBoolean_release);
	// Items 0 and 1 carry the opposite flags 1 and 0. A maker that mistook a flag for its item
	// would give 1, 0 instead of the expected 0, 1.
	booleans.run([](ZelList_ZelBoolean *l, bool *e) { zel_list_make_2_ZelBoolean__nodeEvent(0, 1, 1, 0, l, e); });
	ASSERT_EQ(ZelListGetCount_ZelBoolean(booleans.value), 2u);
	EXPECT_EQ(ZelListGetValue_ZelBoolean(booleans.value, 1), 0u);
	EXPECT_EQ(ZelListGetValue_ZelBoolean(booleans.value, 2), 1u);
}

// Calls a maker of N layers with `layers` as its items (only item 2's flag set) and its list output.
template <class Maker, size_t... I>
void callLayerMaker(Maker maker, const std::vector<ZelLayer> &layers, ZelList_ZelLayer *list, std::index_sequence<I...>)
{
	// The pack expansion makes one (layer, flag) pair per index; tuple_cat flattens the pairs and
	// appends the list outputs, and apply spreads the result over the maker's parameters. For N =
	// 3 the call is maker(l0, false, l1, true, l2, false, list, &listEvent). `layers` must hold at
	// least N entries.
	bool listEvent = false;
	std::apply(maker, std::tuple_cat(std::make_tuple(layers[I], I == 1)..., std::make_tuple(list, &listEvent)));
}

TEST(ListMakers, LayerMakersHoldEachLayerOnceInPortOrder)
{
	using Call = std::function<void(const std::vector<ZelLayer> &, ZelList_ZelLayer *)>;
// N is pasted into the maker's name and also sizes the index sequence, so it has to be a plain
// number; the two uses then agree on the number of ports.
#define LAYER_MAKER(N)                                                                                              \
	std::pair<size_t, Call>                                                                                         \
	{                                                                                                               \
		N, [](auto &layers, auto *list) {                                                                           \
			callLayerMaker(zel_list_make_##N##_ZelLayer__nodeEvent, layers, list, std::make_index_sequence<N>()); \
		}                                                                                                           \
	}
	const std::vector<std::pair<size_t, Call>> makers = {LAYER_MAKER(1),  LAYER_MAKER(2),  LAYER_MAKER(3),  LAYER_MAKER(4),
														 LAYER_MAKER(5),  LAYER_MAKER(6),  LAYER_MAKER(9),  LAYER_MAKER(15),
														 LAYER_MAKER(16), LAYER_MAKER(22)};
#undef LAYER_MAKER
	// Created before the first layer, so the final check on it spans all the layers and lists made
	// in the loop.
	RegisteredProbe probe;
	for (const auto &[n, call] : makers)
	{
		// Item 2 (where there is one) is no layer and stays in its place; the last item repeats the first.
		std::vector<ZelLayer> layers;
		// For n = 4 this gives L1, null, L3, L1. The n > 2 condition matters at n = 1, where item
		// 1 is also the last item and layers[0] does not exist yet.
		for (size_t i = 1; i <= n; ++i)
			layers.push_back(i == 2 ? nullptr : i == n && n > 2 ? layers[0] : ZelLayer_makeEmpty());
		// The repeated layer is met twice, but the second time its count is already 1 and it is
		// skipped. The test therefore holds one reference per distinct layer, which the counts
		// below depend on.
		for (ZelLayer layer : layers)
			if (layer && references(layer) == 0)
				ZelLayer_retain(layer);
		{
			// The inner scope ends the lives of both Outputs, and with them their lists, before
			// the count after it is read.
			Output<ZelList_ZelLayer> first(nullptr, ZelList_ZelLayer_retain, ZelList_ZelLayer_release);
			first.run([&](ZelList_ZelLayer *list, bool *) { call(layers, list); });
			Output<ZelList_ZelLayer> second(nullptr, ZelList_ZelLayer_retain, ZelList_ZelLayer_release);
			second.run([&](ZelList_ZelLayer *list, bool *) { call(layers, list); });
			ASSERT_EQ(ZelListGetCount_ZelLayer(first.value), n);
			for (size_t i = 1; i <= n; ++i)
				EXPECT_EQ(ZelListGetValue_ZelLayer(first.value, i), layers[i - 1]) << n << " item " << i;
			EXPECT_NE(first.value, second.value) << n;
			EXPECT_FALSE(first.event) << "a maker never sets its list flag";
			EXPECT_EQ(references(first.value), 1) << "the port's reference only";
			// The test's reference and one per slot of each list.
			EXPECT_EQ(references(layers[0]), n > 2 ? 5 : 3) << n;
		}
		// With n > 2 both lists held the first layer twice, so its count drops from 5 to 1; for n
		// of 1 or 2 it drops from 3 to 1. The test's own reference keeps the layer valid for this
		// check.
		EXPECT_EQ(references(layers[0]), 1) << "the lists gave their references back";
		// The first layer also stands in the last place when n > 2, so it is left out here and
		// released once afterwards. Releasing it at each place would give back one reference too
		// many.
		for (ZelLayer layer : layers)
			if (layer && layer != layers[0])
				ZelLayer_release(layer);
		ZelLayer_release(layers[0]);
	}
	EXPECT_EQ(probe.added(), 0u);
}

// Runs scripts of steps against the node and checks item, position and both event flags after each
// one. The position lives in the node's instance data, so every step depends on those before it
// and the order within a script matters.
TEST(CycleThroughList, StepsWrapSaturateAndFollowAShrinkingList)
{
	struct Step
	{
		bool forward, backward, toFirst;
		// 0 is abc, 1 the empty list, 2 the five items, 3 the two items and 4 no list at all.
		int list;  // index into the lists below
		const char *item;
		// Counted from 1, with 0 for the place before the first item. It can exceed the length of
		// a list that has shrunk: "y" is read at 4 from a list of two.
		ZelInteger position;
		bool passes;  // the item and the position go on with an event
	};
	struct Script
	{
		ZelWrapMode mode;
		std::vector<Step> steps;
	};
	TextList abc(makeTexts({"a", "b", "c"}), ZelList_ZelText_retain, ZelList_ZelText_release);
	TextList empty(makeTexts({}), ZelList_ZelText_retain, ZelList_ZelText_release);
	TextList five(makeTexts({"1", "2", "3", "4", "5"}), ZelList_ZelText_retain, ZelList_ZelText_release);
	TextList two(makeTexts({"x", "y"}), ZelList_ZelText_retain, ZelList_ZelText_release);
	// These are borrowed pointers; the Held objects above own the lists and have to outlive the
	// scripts.
	const ZelList_ZelText lists[] = {abc, empty, five, two, nullptr};
	// The last step of the first script sets forward and backward together: the position stays at
	// 1, and "a" still goes on with an event.
	const Script scripts[] = {
		// Wrap: 1, 2, 3, 1; back from 1 to 3; to-first reads the first item at 0 without passing it on, and
		// the next step gives it again at 1.
		{ZelWrapMode_Wrap,
		 {{1, 0, 0, 0, "a", 1, true}, {1, 0, 0, 0, "b", 2, true}, {1, 0, 0, 0, "c", 3, true}, {1, 0, 0, 0, "a", 1, true},
		  {0, 1, 0, 0, "c", 3, true}, {0, 0, 1, 0, "a", 0, false}, {1, 0, 0, 0, "a", 1, true}, {1, 1, 0, 0, "a", 1, true}}},
		// Saturate: stays at n going forward and at 1 going back.
		{ZelWrapMode_Saturate,
		 {{1, 0, 0, 0, "a", 1, true}, {1, 0, 0, 0, "b", 2, true}, {1, 0, 0, 0, "c", 3, true}, {1, 0, 0, 0, "c", 3, true},
		  {0, 1, 0, 0, "b", 2, true}, {0, 1, 0, 0, "a", 1, true}, {0, 1, 0, 0, "a", 1, true}}},
		// An empty or absent list: back from 0 stays at 0, forward gives 1 and an absent item; no step passes
		// anything on, and the first step over the items that then arrive gives item 1.
		{ZelWrapMode_Wrap,
		 {{0, 1, 0, 1, nullptr, 0, false}, {1, 0, 0, 1, nullptr, 1, false}, {1, 0, 0, 4, nullptr, 1, false},
		  {0, 0, 1, 0, "a", 0, false}, {1, 0, 0, 0, "a", 1, true}}},
		{ZelWrapMode_Saturate, {{0, 1, 0, 1, nullptr, 0, false}, {1, 0, 0, 1, nullptr, 1, false}, {1, 0, 0, 4, nullptr, 1, false}}},
		// Five items shrink to two at position 4: the new list alone reads the last item at 4;
		// the next step first comes back to 2, then wraps to 1.
		{ZelWrapMode_Wrap,
		 {{1, 0, 0, 2, "1", 1, true}, {1, 0, 0, 2, "2", 2, true}, {1, 0, 0, 2, "3", 3, true}, {1, 0, 0, 2, "4", 4, true},
		  {0, 0, 0, 3, "y", 4, false}, {1, 0, 0, 3, "x", 1, true}}},
	};
	for (const Script &script : scripts)
	{
		// A fresh instance per script starts again before the first item, so no position leaks
		// from one script into the next.
		HeapSlot slot(zel_list_cycle2_ZelText__nodeInstanceInit);
		for (size_t i = 0; i < script.steps.size(); ++i)
		{
			const Step &s = script.steps[i];
			ZelText item = nullptr;
			ZelInteger position = -1;
			// Both flags start as the opposite of what is expected, so the check fails unless the
			// node writes them in either case. The -1 for the position serves the same end, as no
			// step expects it.
			bool itemEvent = !s.passes, positionEvent = !s.passes;
			// The flag after the list is true at every step, including the one that sets none of
			// the three signals and just brings in the shorter list.
			slot.call([&](void **d) {
				zel_list_cycle2_ZelText__nodeInstanceEvent(d, s.forward, s.backward, s.toFirst, lists[s.list], true,
														   script.mode, false, &item, &itemEvent, &position, &positionEvent);
			});
			EXPECT_EQ(textOf(item), textOf(s.item)) << "mode " << script.mode << " step " << i;
			EXPECT_EQ(position, s.position) << "mode " << script.mode << " step " << i;
			EXPECT_EQ(itemEvent, s.passes) << "mode " << script.mode << " step " << i;
			EXPECT_EQ(positionEvent, s.passes) << "mode " << script.mode << " step " << i;
		}
		slot.finish(nullptr);
	}
}

// The tags are used only as template arguments, so they need no definition. They give each
// recorder a type of its own, and with it its own record, reached through static functions that
// can be passed to the node as plain callbacks.
struct ProcessedListTag;
struct ProcessItemTag;
using ProcessedLists = Recorder<ProcessedListTag, ZelList_ZelReal, ZelList_ZelReal_retain, ZelList_ZelReal_release>;
using ProcessItems = Recorder<ProcessItemTag, ZelText, ZelText_retain, ZelText_release>;

std::vector<double> realsOf(ZelList_ZelReal list)
{
	std::vector<double> reals;
	for (uint64_t i = 1; i <= ZelListGetCount_ZelReal(list); ++i)
		reals.push_back(ZelListGetValue_ZelReal(list, i));
	return reals;
}

// Drives the item-by-item loop from outside. fire() hands the node a list, the node asks for an
// item through ProcessItems, answer() supplies the result, and after the last one the finished
// list arrives in ProcessedLists. The node's state is in the slot, while the recorders are shared
// by all the tests of the fixture.
class ProcessList : public ::testing::Test
{
protected:
	void TearDown() override
	{
		// A test may end with a run still open, as TriggerStartDropsAnUnfinishedRun does. Its
		// lists are locals that are gone by now, so the instance can be the last holder of a list
		// until it is finished here.
		slot.finish(zel_list_process_ZelText_ZelReal__nodeInstanceFini);
		// The records are static and would otherwise carry over into the next test, whose counts
		// start from 0.
		ProcessedLists::reset();
		ProcessItems::reset();
	}
	void fire(ZelList_ZelText list)
	{
		slot.call([&](void **d) {
			zel_list_process_ZelText_ZelReal__nodeInstanceEvent(list, true, 0, false, ProcessedLists::fire, ProcessItems::fire,
																d);
		});
	}
	void answer(double real)
	{
		// The list's flag is false, so the null here means that no list arrived. With the flag
		// true, as in fire(nullptr), a null list starts a run that finishes at once with an empty
		// result.
		slot.call([&](void **d) {
			zel_list_process_ZelText_ZelReal__nodeInstanceEvent(nullptr, false, real, true, ProcessedLists::fire,
																ProcessItems::fire, d);
		});
	}
	std::vector<std::string> itemsAsked()
	{
		// The record grows through the whole test, across runs, so the expected sequences below
		// include the items of earlier runs.
		std::vector<std::string> items;
		for (ZelText item : ProcessItems::values())
			items.push_back(textOf(item));
		return items;
	}
	HeapSlot slot{zel_list_process_ZelText_ZelReal__nodeInstanceInit};
};

TEST_F(ProcessList, AsksForEachItemAndGivesOneListOfAnswers)
{
	TextList abc(makeTexts({"a", "b", "c"}), ZelList_ZelText_retain, ZelList_ZelText_release);
	TextList other(makeTexts({"x"}), ZelList_ZelText_retain, ZelList_ZelText_release);
	// Were this answer kept for the coming run, 9 would turn up in the finished list, which is
	// expected to be 1, 2, 3.
	answer(9);  // idle: ignored
	fire(abc);
	EXPECT_EQ(itemsAsked(), (std::vector<std::string>{"a"}));
	// One reference is the test's and one the run's; the count is back at 1 once the third answer
	// has ended the run.
	EXPECT_EQ(references(abc.get()), 2) << "the run holds its list";
	answer(1);
	answer(2);
	// Two answers out of three: no partial list goes out.
	EXPECT_EQ(ProcessedLists::count(), 0u);
	answer(3);
	EXPECT_EQ(itemsAsked(), (std::vector<std::string>{"a", "b", "c"}));
	ASSERT_EQ(ProcessedLists::count(), 1u);
	EXPECT_EQ(realsOf(ProcessedLists::values()[0]), (std::vector<double>{1, 2, 3}));
	EXPECT_EQ(references(ProcessedLists::values()[0]), 1) << "only the recorder keeps the finished list";
	EXPECT_EQ(references(abc.get()), 1) << "the run let its list go";
	answer(4);  // idle again
	EXPECT_EQ(ProcessedLists::count(), 1u);
	// A new run starts afresh.
	fire(other);
	answer(5);
	ASSERT_EQ(ProcessedLists::count(), 2u);
	// Just the 5: neither the ignored 4 nor the answers 1 to 3 of the first run reach the second
	// list.
	EXPECT_EQ(realsOf(ProcessedLists::values()[1]), (std::vector<double>{5}));
}

// A new list mid-run replaces the run (a second folder dropped while the first is summed gets its own total):
// the answers still due to items of replaced runs come first, in order, and count for nothing.
TEST_F(ProcessList, AFireMidRunReplacesItAndTheOldAnswersPass)
{
	TextList abc(makeTexts({"a", "b", "c"}), ZelList_ZelText_retain, ZelList_ZelText_release);
	TextList xy(makeTexts({"x", "y"}), ZelList_ZelText_retain, ZelList_ZelText_release);
	TextList z(makeTexts({"z"}), ZelList_ZelText_retain, ZelList_ZelText_release);
	fire(abc);
	answer(1);  // a; b asked
	fire(xy);   // b's answer is still due
	EXPECT_EQ(itemsAsked(), (std::vector<std::string>{"a", "b", "x"}));
	// The list is released at the moment of replacement, although the answer for its item "b" has
	// yet to come.
	EXPECT_EQ(references(abc.get()), 1) << "the replaced run let its list go";
	fire(z);    // b's and x's answers are due
	answer(20); // b
	answer(30); // x
	// Two answers were outstanding when z arrived, so 20 and 30 are used up on them. Taking 20 as
	// z's answer would have finished the run here with the wrong value.
	EXPECT_EQ(ProcessedLists::count(), 0u);
	answer(7);  // z
	ASSERT_EQ(ProcessedLists::count(), 1u);
	EXPECT_EQ(realsOf(ProcessedLists::values()[0]), (std::vector<double>{7}));
	EXPECT_EQ(itemsAsked(), (std::vector<std::string>{"a", "b", "x", "z"}));
	// The next run is whole again.
	fire(xy);
	// No old answers are outstanding any more, so 4 counts for "x" straight away and 5 for "y". A
	// leftover from the earlier replacements would swallow the 4 and leave this run unfinished.
	answer(4);
	answer(5);
	ASSERT_EQ(ProcessedLists::count(), 2u);
	EXPECT_EQ(realsOf(ProcessedLists::values()[1]), (std::vector<double>{4, 5}));
}

// With no item to ask for, no answer could ever end such a run, so the list has to go out during
// the event itself. It is a real list with no items, for a null input too.
TEST_F(ProcessList, AnEmptyOrAbsentListFinishesAtOnce)
{
	TextList empty(makeTexts({}), ZelList_ZelText_retain, ZelList_ZelText_release);
	fire(empty);
	fire(nullptr);
	ASSERT_EQ(ProcessedLists::count(), 2u);
	for (ZelList_ZelReal list : ProcessedLists::values())
	{
		ASSERT_NE(list, nullptr);
		EXPECT_EQ(ZelListGetCount_ZelReal(list), 0u);
	}
	EXPECT_EQ(ProcessItems::count(), 0u);
}

TEST_F(ProcessList, AListEmptiedDuringARunEndsIt)
{
	TextList abc(makeTexts({"a", "b", "c"}), ZelList_ZelText_retain, ZelList_ZelText_release);
	fire(abc);
	answer(1);
	// The run holds a reference to this same list and not a copy of its items, so the removal
	// shows in the middle of the run.
	ZelListRemoveAll_ZelText(abc);
	// This answer belongs to "b", asked for before the removal, and still counts. The node then
	// finds no third item, so it gives out 1, 2 and does not ask for "c".
	answer(2);
	ASSERT_EQ(ProcessedLists::count(), 1u);
	EXPECT_EQ(realsOf(ProcessedLists::values()[0]), (std::vector<double>{1, 2}));
	EXPECT_EQ(itemsAsked(), (std::vector<std::string>{"a", "b"}));
	TextList other(makeTexts({"x"}), ZelList_ZelText_retain, ZelList_ZelText_release);
	fire(other);  // idle again: a new run starts
	EXPECT_EQ(itemsAsked().back(), "x");
}

TEST_F(ProcessList, TriggerStartDropsAnUnfinishedRun)
{
	TextList abc(makeTexts({"a", "b"}), ZelList_ZelText_retain, ZelList_ZelText_release);
	fire(abc);
	slot.call(zel_list_process_ZelText_ZelReal__nodeInstanceTriggerStart);
	// The dropped run has given back its reference, leaving the test's own.
	EXPECT_EQ(references(abc.get()), 1);
	answer(1);  // idle now
	fire(abc);
	// The second "a" comes from the new run. Had the answer in between been accepted, "b" would
	// have been asked for after the first "a".
	EXPECT_EQ(itemsAsked(), (std::vector<std::string>{"a", "a"}));
	EXPECT_EQ(ProcessedLists::count(), 0u);
}

TEST(ListReaders, CountTestPickAndShuffle)
{
	TextList abc(makeTexts({"a", "b", "c"}), ZelList_ZelText_retain, ZelList_ZelText_release);
	TextList empty(makeTexts({}), ZelList_ZelText_retain, ZelList_ZelText_release);

	// Positions outside the list are clamped to its ends: -2 and 0 give item 1, and 8 gives item 3
	// of three.
	const std::pair<ZelInteger, const char *> picks[] = {{-2, "a"}, {0, "a"}, {1, "a"}, {2, "b"}, {3, "c"}, {8, "c"}};
	for (const auto &[which, expected] : picks)
	{
		ZelText item = nullptr;
		zel_list_get_ZelText__nodeEvent(abc, which, &item);
		EXPECT_EQ(textOf(item), expected) << which;
	}
	// The cast gives both entries one type, without which the braced list could not be deduced. An
	// empty and an absent list must read alike in all five readers.
	for (ZelList_ZelText list : {empty.get(), ZelList_ZelText(nullptr)})
	{
		// The outputs start with values that differ from the expected ones, here and for the count
		// and the flag below, so a reader that returned without writing would be caught.
		ZelText item = "stale";
		zel_list_get_ZelText__nodeEvent(list, 1, &item);
		EXPECT_EQ(item, nullptr);
		ZelText first = "stale", last = "stale";
		zel_list_get_first_ZelText__nodeEvent(list, &first);
		zel_list_get_last_ZelText__nodeEvent(list, &last);
		EXPECT_EQ(first, nullptr);
		EXPECT_EQ(last, nullptr);
		ZelInteger count = -1;
		zel_list_count_ZelText__nodeEvent(list, &count);
		EXPECT_EQ(count, 0);
		ZelBoolean populated = 1;
		zel_list_populated_ZelText__nodeEvent(list, &populated);
		EXPECT_EQ(populated, 0u);
	}
	ZelText first = nullptr, last = nullptr;
	zel_list_get_first_ZelText__nodeEvent(abc, &first);
	zel_list_get_last_ZelText__nodeEvent(abc, &last);
	EXPECT_EQ(textOf(first), "a");
	EXPECT_EQ(textOf(last), "c");
	ZelInteger count = 0;
	zel_list_count_ZelText__nodeEvent(abc, &count);
	EXPECT_EQ(count, 3);
	ZelBoolean populated = 0;
	zel_list_populated_ZelText__nodeEvent(abc, &populated);
	EXPECT_EQ(populated, 1u);
	Held<ZelList_ZelInteger> integers(ZelListCreateWithCount_ZelInteger(1, 5), ZelList_ZelInteger_retain,
									  ZelList_ZelInteger_release);
	zel_list_populated_ZelInteger__nodeEvent(integers, &populated);
	EXPECT_EQ(populated, 1u);
	// An absent list of integers reads as unpopulated too, replacing the 1 left by the call
	// before.
	zel_list_populated_ZelInteger__nodeEvent(nullptr, &populated);
	EXPECT_EQ(populated, 0u);

	// Chaos 0: a new list in the same order; chaos 1: a permutation; the input stays as it was.
	Output<ZelList_ZelText> shuffled(nullptr, ZelList_ZelText_retain, ZelList_ZelText_release);
	shuffled.run([&](ZelList_ZelText *out, bool *) { zel_list_shuffle_ZelText__nodeEvent(abc, 0, out); });
	EXPECT_NE(shuffled.value, abc.get());
	EXPECT_EQ(itemsOf(shuffled.value), itemsOf(abc));
	shuffled.run([&](ZelList_ZelText *out, bool *) { zel_list_shuffle_ZelText__nodeEvent(abc, 1, out); });
	// The order after a full shuffle is not predictable and may even be the original one, so the
	// items are sorted first: this checks that none is lost, added or doubled.
	std::vector<std::string> items = itemsOf(shuffled.value);
	std::sort(items.begin(), items.end());
	EXPECT_EQ(items, (std::vector<std::string>{"a", "b", "c"}));
	EXPECT_EQ(itemsOf(abc), (std::vector<std::string>{"a", "b", "c"}));
	// An absent list gives an absent list, unlike the processing loop above, which answers one
	// with an empty list.
	shuffled.run([&](ZelList_ZelText *out, bool *) { zel_list_shuffle_ZelText__nodeEvent(nullptr, 1, out); });
	EXPECT_EQ(shuffled.value, nullptr);
}

}
