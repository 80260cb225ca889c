// The theme specialisations of the select-latest and list-maker classes.

#include "ZelListEntries.h"
#include "ZelNodeTestKit.h"
#include "ZelSelectEntries.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using namespace zel::nodetest;

/// Themes of one class that differ in one field, each held by the test.
std::vector<ZelUiTheme> makeThemes(size_t count)
{
	std::vector<ZelUiTheme> themes;
	for (size_t i = 0; i < count; ++i)
	{
		// The first argument is the field that differs: 0.1 for the first theme, 0.2 for the
		// second and so on.
		themes.push_back(ZelUiTheme_makeButtonRounded(0.1 * (double)(i + 1), 0.08, ZelFont_makeDefault(), 0, {}, {}, {}, {}, {}, {}, {}, {}, {},
													   {}, 0, 0.5));
		// Making a theme leaves it without a counted reference; this retain is the single one the
		// tests count, and the caller has to release it.
		ZelUiTheme_retain(themes.back());
	}
	return themes;
}
}

TEST(ThemeClasses, SelectLatestOfEightPassesTheFirstThemeTheEventCameThrough)
{
	std::vector<ZelUiTheme> t = makeThemes(8);
	ZelUiTheme latest = nullptr;
	// Events come through options 5 and 7, and the lower-numbered one wins.
	zel_select_latest_8_ZelUiTheme__nodeEvent(t[0], false, t[1], false, t[2], false, t[3], false, t[4], true, t[5], false, t[6], true, t[7],
											  false, &latest);
	EXPECT_EQ(latest, t[4]);
	// `latest` still points to t[4] from the call before, so null here proves that option 8's
	// absent theme was passed on and not skipped.
	zel_select_latest_8_ZelUiTheme__nodeEvent(t[0], false, t[1], false, t[2], false, t[3], false, t[4], false, t[5], false, t[6], false,
											  nullptr, true, &latest);
	EXPECT_EQ(latest, nullptr);
	// The class lends what it passes on: no reference is taken.
	EXPECT_EQ(references(t[4]), 1);
	for (ZelUiTheme theme : t)
		ZelUiTheme_release(theme);
}

TEST(ThemeClasses, MakeListOfFiveKeepsPortOrderAndAbsentThemes)
{
	std::vector<ZelUiTheme> t = makeThemes(5);
	Output<ZelList_ZelUiTheme> first(nullptr, ZelList_ZelUiTheme_retain, ZelList_ZelUiTheme_release);
	first.run([&](ZelList_ZelUiTheme *list, bool *event) {
		// The second theme is absent on purpose: it must keep its place as a null item, so the
		// list still counts 5 and t[4] stays at position 5.
		zel_list_make_5_ZelUiTheme__nodeEvent(t[0], false, nullptr, false, t[2], false, t[3], false, t[4], true, list, event);
	});
	Output<ZelList_ZelUiTheme> second(nullptr, ZelList_ZelUiTheme_retain, ZelList_ZelUiTheme_release);
	second.run([&](ZelList_ZelUiTheme *list, bool *event) {
		zel_list_make_5_ZelUiTheme__nodeEvent(t[0], false, nullptr, false, t[2], false, t[3], false, t[4], true, list, event);
	});
	ASSERT_EQ(ZelListGetCount_ZelUiTheme(first.value), 5u);
	EXPECT_EQ(ZelListGetValue_ZelUiTheme(first.value, 1), t[0]);
	EXPECT_EQ(ZelListGetValue_ZelUiTheme(first.value, 2), nullptr);
	EXPECT_EQ(ZelListGetValue_ZelUiTheme(first.value, 5), t[4]);
	// The same inputs make a new list each time, yet the two compare equal item by item, the null
	// included.
	EXPECT_NE(first.value, second.value);
	EXPECT_TRUE(ZelList_ZelUiTheme_areEqual(first.value, second.value));
	// The fifth input had an event, but the class leaves its own event output unset.
	EXPECT_FALSE(first.event);
	// Each theme is held by the test and by both lists.
	EXPECT_EQ(references(t[0]), 3);
	// Gives up only the test's references; both lists still hold their themes until the ports go
	// at the end of the test.
	for (ZelUiTheme theme : t)
		ZelUiTheme_release(theme);
}
