// Screens: JSON, summaries, equality, the list and realizing against a null
// screen source, "secondary" with one display, and reconfiguration notices.

#include "InputTestSupport.h"
#include "LogCapture.h"

#include "ZelList_ZelScreen.h"
#include "ZelScreen.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{

template <typename Check>
void withScreen(const char *json, Check check)
{
	withValue(json, ZelScreen_makeFromJson, ZelScreen_retain, ZelScreen_release, check);
}

std::string screenJson(ZelScreen screen)
{
	return takeText(ZelScreen_getString(screen));
}

/// Takes over a screen returned with a new name: holds it while the test looks at it.
struct HeldScreen
{
	// Retaining first pairs with the release in the destructor. A copied holder would release
	// without having retained, so each returned screen gets one holder of its own.
	explicit HeldScreen(ZelScreen screen) : screen(screen) { ZelScreen_retain(screen); }
	~HeldScreen() { ZelScreen_release(screen); }
	ZelScreen screen;
};

// These values return in the name the tests expect: 321, week 10, and year 30, which EDID counts
// from 1990, give "(321, 2020-W10)".
const std::vector<uint8_t> dellEdid = makeEdid("DEL", 0x4123, 321, 10, 30, "U2720Q");

/// A primary display at (100, 50) and a second one to its right at twice the pixels.
std::vector<zel::screen::Display> twoDisplays()
{
	// The second display starts at 100 + 1440 = 1540, so the two touch without a gap. The first
	// has no EDID, which makes it the case for the "Unknown display" name.
	return {makeDisplay(11, 100, 50, 1440, 900, 1440), makeDisplay(22, 1540, 50, 1440, 900, 2880, dellEdid)};
}

}

TEST(ZelScreen, JsonReadsSelectorsAndWritesTheirKeys)
{
	withScreen("{\"type\":\"active\"}", [](ZelScreen s) {
		EXPECT_EQ(s.type, ZelScreenType_Active);
		// In a selector, -1 marks an id or mask that was not given; the name is an empty text and
		// not null.
		EXPECT_EQ(s.id, -1);
		EXPECT_EQ(s.displayMask, -1);
		EXPECT_STREQ(s.name, "");
		EXPECT_FALSE(s.isRealized);
		EXPECT_EQ(takeText(ZelScreen_getSummary(s)), "The screen with the active window.");
	});
	// Type names are matched with their case, and a wrong, null or missing type gives the active
	// screen.
	for (const char *json : {"{\"type\":\"Primary\"}", "{\"type\":null}", "{\"type\":3}", "{}"})
		withScreen(json, [&](ZelScreen s) { EXPECT_EQ(s.type, ZelScreenType_Active) << json; });

	struct Row
	{
		const char *in;
		const char *out;
		const char *summary;
	};
	// Only the field a selector works by is written: match-id keeps the id and match-name the
	// name, while "primary" drops both even though the input had them.
	const Row rows[] = {
		{"{\"type\":\"match-id\",\"id\":5}", "{\"type\":\"match-id\",\"id\":5,\"isMirrored\":false}", "Screen #5"},
		{"{\"isMirrored\":true,\"name\":\"DELL\",\"type\":\"match-name\"}", "{\"type\":\"match-name\",\"name\":\"DELL\",\"isMirrored\":true}",
		 "The first screen whose name contains \"DELL\""},
		{"{\"type\":\"primary\",\"id\":5,\"name\":\"x\"}", "{\"type\":\"primary\",\"isMirrored\":false}",
		 "The primary screen (with the menu bar)."},
		{"{\"type\":\"secondary\",\"width\":5}", "{\"type\":\"secondary\",\"isMirrored\":false}", "A secondary screen."},
	};
	for (const Row &row : rows)
		withScreen(row.in, [&](ZelScreen s) {
			EXPECT_EQ(screenJson(s), row.out);
			EXPECT_EQ(takeText(ZelScreen_getSummary(s)), row.summary);
		});
}

TEST(ZelScreen, EqualityIgnoresTypeAndMaskAndOrderUsesId)
{
	NullScreens screens(twoDisplays());
	HeldScreen a(ZelScreen_getPrimary());
	// A plain copy that shares its name with the held screen. It is neither retained nor released,
	// so `a` must outlive it.
	ZelScreen b = a.screen;
	b.type = ZelScreenType_Secondary;
	b.displayMask = 99;
	EXPECT_TRUE(ZelScreen_areEqual(a.screen, b));
	b.dpiVertical = 1;
	EXPECT_FALSE(ZelScreen_areEqual(a.screen, b));
	b = a.screen;
	// The width goes down while the id goes up from 11 to 12, and the order follows the id. With
	// the id back at 11 neither is less, although the widths still differ.
	b.width = 0;
	b.id = 12;
	EXPECT_TRUE(ZelScreen_isLessThan(a.screen, b));
	EXPECT_FALSE(ZelScreen_isLessThan(b, a.screen));
	b.id = 11;
	EXPECT_FALSE(ZelScreen_isLessThan(a.screen, b));
	EXPECT_FALSE(ZelScreen_isLessThan(b, a.screen));
}

TEST(ZelScreen, ListRealizesEveryDisplay)
{
	NullScreens screens(twoDisplays());
	ZelList_ZelScreen list = ZelScreen_getList();
	// The screens read from the list below are not retained themselves, so their names are looked
	// at before the list is released.
	ZelList_ZelScreen_retain(list);
	ASSERT_EQ(ZelListGetCount_ZelScreen(list), 2u);

	ZelScreen first = ZelListGetValue_ZelScreen(list, 1);
	EXPECT_TRUE(first.isRealized);
	EXPECT_EQ(first.type, ZelScreenType_MatchId);
	EXPECT_EQ(first.id, 11);
	EXPECT_EQ(first.displayMask, 1);
	// Positions are measured from the primary display's top-left corner: (100, 50) becomes (0, 0),
	// and the second display's (1540, 50) becomes (1440, 0).
	EXPECT_TRUE(ZelPoint2d_areEqual(first.topLeft, ZelPoint2d_make(0, 0)));
	EXPECT_EQ(first.dpiHorizontal, 72);
	EXPECT_STREQ(first.name, "Unknown display (vendor 0x0000, model 0x0000)");

	ZelScreen second = ZelListGetValue_ZelScreen(list, 2);
	EXPECT_EQ(second.id, 22);
	EXPECT_EQ(second.displayMask, 2);
	EXPECT_TRUE(ZelPoint2d_areEqual(second.topLeft, ZelPoint2d_make(1440, 0)));
	EXPECT_EQ(second.width, 1440);
	EXPECT_EQ(second.height, 900);
	// The scale is pixels over points, 2880 / 1440 = 2, and each unit of scale counts 72 DPI,
	// which makes 144. The first display has scale 1 and 72 DPI.
	EXPECT_EQ(second.dpiHorizontal, 144);
	EXPECT_EQ(second.dpiVertical, 144);
	EXPECT_STREQ(second.name, "Dell Inc.: U2720Q (321, 2020-W10)");
	EXPECT_EQ(takeText(ZelScreen_getSummary(second)),
			  "<div>Screen \"Dell Inc.: U2720Q (321, 2020-W10)\"</div>\n<div>1440 x 900 points</div>\n<div>144 x 144 DPI</div>");
	// A realized screen writes itself as its id.
	EXPECT_EQ(screenJson(second), "{\"type\":\"match-id\",\"id\":22,\"isMirrored\":false}");
	ZelList_ZelScreen_release(list);

	// An empty list hands out a default screen that needs no release.
	ZelList_ZelScreen empty = ZelListCreate_ZelScreen();
	ZelList_ZelScreen_retain(empty);
	EXPECT_EQ(ZelListGetValue_ZelScreen(empty, 1).type, ZelScreenType_Active);
	EXPECT_STREQ(ZelListGetValue_ZelScreen(empty, 1).name, "");
	ZelList_ZelScreen_release(empty);
}

TEST(ZelScreen, ResolutionOfScaledAndEmptyModes)
{
	// 1680 points over 2880 pixels truncates to scale 1; a display without
	// width has no scale and 0 DPI instead of a division by zero.
	NullScreens screens({makeDisplay(1, 0, 0, 1680, 1050, 2880), makeDisplay(2, 0, 0, 0, 0, 2880)});
	ZelList_ZelScreen list = ZelScreen_getList();
	ZelList_ZelScreen_retain(list);
	// 2880 / 1680 is about 1.71 and is cut to 1, so the result is 72 and not 123.
	EXPECT_EQ(ZelListGetValue_ZelScreen(list, 1).dpiHorizontal, 72);
	EXPECT_EQ(ZelListGetValue_ZelScreen(list, 2).dpiHorizontal, 0);
	EXPECT_EQ(ZelListGetValue_ZelScreen(list, 2).dpiVertical, 0);
	ZelList_ZelScreen_release(list);
}

TEST(ZelScreen, RealizingSelectors)
{
	NullScreens screens(twoDisplays());
	struct Row
	{
		const char *selector;
		bool succeeds;
		int64_t id;
	};
	// A name matches as a part of the full name, with its case: "U2720Q" is found and "u2720q" is
	// not. An empty or absent name is part of any name, so the first display is taken. The id of a
	// failing row is not compared.
	const Row rows[] = {
		{"{\"type\":\"primary\"}", true, 11},
		{"{\"type\":\"active\"}", true, 11},
		{"{\"type\":\"secondary\"}", true, 22},
		{"{\"type\":\"match-id\",\"id\":22}", true, 22},
		{"{\"type\":\"match-id\",\"id\":23}", false, 0},
		{"{\"type\":\"match-name\",\"name\":\"U2720Q\"}", true, 22},
		{"{\"type\":\"match-name\",\"name\":\"u2720q\"}", false, 0},
		{"{\"type\":\"match-name\",\"name\":\"\"}", true, 11},
		{"{\"type\":\"match-name\"}", true, 11},
	};
	for (const Row &row : rows)
		withScreen(row.selector, [&](ZelScreen selector) {
			ZelScreen realized;
			// Zeroed so that a failed call can be seen to have left the name alone.
			memset(&realized, 0, sizeof realized);
			ASSERT_EQ(ZelScreen_realize(selector, &realized), row.succeeds) << row.selector;
			if (!row.succeeds)
			{
				EXPECT_EQ(realized.name, nullptr) << "untouched on failure";
				return;
			}
			// The holder comes after the check for failure, since a failed call leaves no screen
			// to release.
			HeldScreen held(realized);
			EXPECT_TRUE(realized.isRealized) << row.selector;
			EXPECT_EQ(realized.type, ZelScreenType_MatchId);
			EXPECT_EQ(realized.id, row.id) << row.selector;

			// A realized screen realizes to itself, with its own copy of the name.
			ZelScreen again;
			ASSERT_TRUE(ZelScreen_realize(realized, &again));
			HeldScreen heldAgain(again);
			EXPECT_TRUE(ZelScreen_areEqual(again, realized));
			// The pointers must differ because both screens are held and released separately.
			EXPECT_NE(again.name, realized.name);
		});
}

TEST(ZelScreen, SecondaryWithOneDisplay)
{
	NullScreens screens({makeDisplay(11, 0, 0, 800, 600, 800)});
	withScreen("{\"type\":\"secondary\"}", [](ZelScreen selector) {
		ZelScreen realized;
		// Success does not promise a real screen here: the result is an unrealized match-name
		// selector with a null name. Callers have to look at `isRealized` before using it.
		ASSERT_TRUE(ZelScreen_realize(selector, &realized));
		EXPECT_FALSE(realized.isRealized);
		EXPECT_EQ(realized.type, ZelScreenType_MatchName);
		EXPECT_EQ(realized.name, nullptr);
		EXPECT_EQ(realized.id, -1);
		EXPECT_EQ(realized.displayMask, -1);
		EXPECT_EQ(realized.width, 0);
		// It names no display: realizing it again finds none, and there is no platform screen for it.
		ZelScreen none;
		memset(&none, 0, sizeof none);
		EXPECT_FALSE(ZelScreen_realize(realized, &none));
		EXPECT_FALSE(ZelScreen_getNSScreen(selector, &none));
		EXPECT_EQ(none.name, nullptr) << "untouched";
	});
}

TEST(ZelScreen, PlatformScreensOfSelectorsAndScreensAtPoints)
{
	NullScreens screens(twoDisplays());
	struct Row
	{
		const char *selector;
		int64_t id;  ///< -1: none
	};
	const Row rows[] = {
		{R"({"type":"primary"})", 11},
		{R"({"type":"secondary"})", 22},
		{R"({"type":"match-id","id":22})", 22},
		{R"({"type":"match-id","id":23})", -1},
		{R"({"type":"match-name","name":"u2720q"})", -1},
	};
	for (const Row &row : rows)
		withScreen(row.selector, [&](ZelScreen selector) {
			ZelScreen platform;
			memset(&platform, 0, sizeof platform);
			// The call must succeed exactly for the rows with an id. The zeroed struct is not
			// wrapped in a holder when it fails.
			ASSERT_EQ(ZelScreen_getNSScreen(selector, &platform), row.id >= 0) << row.selector;
			if (row.id < 0)
				return;
			HeldScreen held(platform);
			EXPECT_TRUE(platform.isRealized);
			EXPECT_EQ(platform.id, row.id) << row.selector;
		});

	// Points of the global display space (the primary's top-left is the origin): left and top edges in.
	struct Point
	{
		double x, y;
		int64_t id;
	};
	// Right and bottom edges are out: x = 1440 already belongs to the second display, 2879.5 is
	// still on it and 2880 is on none. The coordinates start at 0 although the primary sits at
	// (100, 50) in the source.
	const Point points[] = {{0, 0, 11}, {1439, 899, 11}, {1440, 0, 22}, {2879.5, 899.5, 22}, {-1, 0, -1}, {0, 900, -1}, {2880, 0, -1}};
	for (const Point &point : points)
	{
		ZelScreen at;
		memset(&at, 0, sizeof at);
		ASSERT_EQ(zel::input::getScreenAt(point.x, point.y, &at), point.id >= 0) << point.x << ", " << point.y;
		if (point.id < 0)
			continue;
		HeldScreen held(at);
		EXPECT_EQ(at.id, point.id) << point.x << ", " << point.y;
	}
}

TEST(ZelScreen, ActiveDisplayProviderAndFailures)
{
	NullScreens screens(twoDisplays());
	// The provider stays in place beyond this test, so the former one is kept and put back below.
	auto previous = zel::input::setActiveDisplayProvider([] { return int64_t{22}; });
	{
		HeldScreen active(ZelScreen_getActive());
		EXPECT_EQ(active.screen.id, 22);
	}
	// No focused window on any screen: display 0, realized with no size.
	zel::input::setActiveDisplayProvider([] { return int64_t{-1}; });
	{
		HeldScreen active(ZelScreen_getActive());
		EXPECT_TRUE(active.screen.isRealized);
		EXPECT_EQ(active.screen.id, 0);
		EXPECT_EQ(active.screen.width, 0);
		EXPECT_EQ(active.screen.dpiHorizontal, 0);
	}
	zel::input::setActiveDisplayProvider(previous);

	LogCapture log;
	// The capture above is set up first, so that it sees the error logged once the source starts
	// to fail.
	screens->setFailing(true);
	ZelList_ZelScreen list = ZelScreen_getList();
	EXPECT_EQ(ZelListGetCount_ZelScreen(list), 0u);
	// On failure the list is empty but not null, and it still needs this pair to be freed.
	ZelRetain(list);
	ZelRelease(list);
	EXPECT_TRUE(log.contains("Error: Couldn't get display info: "));
	HeldScreen secondary(ZelScreen_getSecondary());
	EXPECT_TRUE(secondary.screen.isRealized) << "the primary screen stands in";
}

TEST(ZelScreen, ReconfigurationNoticesAreLoggedAndDebounced)
{
	EXPECT_EQ(zel::input::describeReconfigurationFlags(0x10 | 0x4), "set main, added");
	// Names of the set bits are joined with commas. This value has three bits set but gives two
	// names, so a bit without a name adds nothing.
	EXPECT_EQ(zel::input::describeReconfigurationFlags(0x1002 | 0x40000), "moved, desktop shape changed");

	NullScreens screens(twoDisplays());
	LogCapture log;
	// The counter is static and outlives a single test, so it is reset before the trigger is
	// registered.
	DevicesChanged::firings = 0;
	ZelScreen_use();
	ZelScreen_addDevicesChangedTriggers(DevicesChanged::trigger);
	// Registering fires the trigger at once with the current list. The counts below therefore
	// start from 1, and the burst must bring them to 2.
	EXPECT_EQ(DevicesChanged::firings, 1) << "called once at registration";
	EXPECT_EQ(DevicesChanged::lastCount, 2u);

	screens->notify(22, 1);
	// A notice without flags leaves no log line either, which the count of one line below covers
	// too.
	screens->notify(22, 0);
	screens->notify(22, 0x10 | 0x4);
	EXPECT_TRUE(log.contains("Display \"Dell Inc.: U2720Q (321, 2020-W10)\": set main, added"));
	EXPECT_EQ(log.lines().size(), 1u) << "a begin-configuration notice logs nothing";

	// A burst of notices closer together than the quiet time fires once.
	screens->setDisplays({twoDisplays()[0]});
	for (int i = 0; i < 2; ++i)
	{
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
		screens->notify(22, 0x20);
	}
	auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
	// Polls for up to five seconds, so a slow machine doesn't fail the test while a fast one
	// doesn't wait long.
	while (DevicesChanged::firings < 2 && std::chrono::steady_clock::now() < deadline)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	// Gives an unwanted third firing time to arrive; without this wait, the exact count of 2 would
	// prove little.
	std::this_thread::sleep_for(std::chrono::milliseconds(600));
	EXPECT_EQ(DevicesChanged::firings, 2);
	EXPECT_EQ(DevicesChanged::lastCount, 1u) << "the list is read when the burst is over";

	ZelScreen_removeDevicesChangedTriggers(DevicesChanged::trigger);
	ZelScreen_disuse();
	// Not watching: notices reach nobody.
	screens->notify(11, 0x10);
	// Display 11 has no EDID, so this is the name its notice would have been logged under.
	EXPECT_FALSE(log.contains("Display \"Unknown display (vendor 0x0000, model 0x0000)\": added"));
	// One call more than ZelScreen_use() was called, made on purpose to get the error message.
	ZelScreen_disuse();
	EXPECT_TRUE(log.contains("Error: Unbalanced ZelScreen_use() / _disuse() calls."));
}

TEST(ZelScreen, ListsFiredWithoutTriggersAreFreed)
{
	NullScreens screens(twoDisplays());
	ZelScreen_use();
	// Counted after ZelScreen_use(), so that whatever it registers is already part of the number.
	size_t before = ZelHeap_getRegisteredCount();
	screens->notify(11, 0x2);
	// Waits for the delayed firing to make its list and let it go. Counting straight after the
	// notice could pass before any list was made.
	std::this_thread::sleep_for(std::chrono::milliseconds(600));
	ZelScreen_disuse();
	EXPECT_EQ(ZelHeap_getRegisteredCount(), before);
}
