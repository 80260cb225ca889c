// The window-property classes (a chain building a description, positions
// truncated, repeated titles, descriptions never changed in place) and the
// screen class against a display list the test sets.

#include "LogCapture.h"
#include "ZelNodeTestKit.h"
#include "ZelScreenEntries.h"
#include "ZelScreenPlatform.h"
#include "ZelList_ZelWindowProperty.h"
#include "ZelWindowEntries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

namespace
{
using zel::nodetest::Held;
using zel::nodetest::Output;
using zel::nodetest::RegisteredProbe;

// Holds the description that one event writes. It starts at null and hands the retain and release
// functions to Output, so a test never releases the result by hand.
struct DescriptionOutput : Output<ZelWindowDescription>
{
	DescriptionOutput() : Output<ZelWindowDescription>(nullptr, ZelWindowDescription_retain, ZelWindowDescription_release) {}
};

uint64_t countOf(ZelWindowDescription description)
{
	return ZelListGetCount_ZelWindowProperty(description);
}

// Positions count from 1: the tests read the first property at 1 and the last at countOf.
ZelWindowProperty at(ZelWindowDescription description, uint64_t position)
{
	return ZelListGetValue_ZelWindowProperty(description, position);
}

// Runs the position event on its own. The handle returned is the one held in out and is not
// retained here, so out must outlive every use of it.
ZelWindowDescription position(DescriptionOutput &out, ZelWindowDescription in, ZelPoint2d topLeft, ZelCoordinateUnit unit)
{
	out.run([&](ZelWindowDescription *changed, bool *) { zel_window_position2__nodeEvent(in, topLeft, unit, changed); });
	return out.value;
}
}

TEST(WindowPropertyClasses, ChainAppendsFourPropertiesInOrder)
{
	// Declared outside the inner block so that the title and all four outputs are destroyed before
	// the probe is read at the end.
	RegisteredProbe probe;
	{
		Held<ZelText> title(ZelText_make("QOBA CTRL"), ZelText_retain, ZelText_release);
		DescriptionOutput p, s, r, t;
		// A null input starts a new description. The fractions show the cut to whole numbers: 40.7
		// is stored as 40 and 60.2 as 60.
		position(p, nullptr, {40.7f, 60.2f}, ZelCoordinateUnit_Zel);
		s.run([&](ZelWindowDescription *changed, bool *) { zel_window_size2__nodeEvent(p.value, 800, 600, ZelCoordinateUnit_Pixels, changed); });
		r.run([&](ZelWindowDescription *changed, bool *) { zel_window_resizable2__nodeEvent(s.value, 0, changed); });
		t.run([&](ZelWindowDescription *changed, bool *) { zel_window_title2__nodeEvent(r.value, title, changed); });

		// Each class copied what it was given: every step's description keeps its own length.
		EXPECT_EQ(countOf(p.value), 1u);
		EXPECT_EQ(countOf(s.value), 2u);
		EXPECT_EQ(countOf(r.value), 3u);
		// An assertion rather than an expectation, because the reads below need all four positions
		// to exist.
		ASSERT_EQ(countOf(t.value), 4u);

		ZelWindowProperty first = at(t.value, 1), second = at(t.value, 2), third = at(t.value, 3), fourth = at(t.value, 4);
		EXPECT_EQ(first.type, ZelWindowPropertyType_Position);
		EXPECT_EQ(first.unit, ZelCoordinateUnit_Zel);
		EXPECT_EQ(first.left, 40);
		EXPECT_EQ(first.top, 60);
		EXPECT_EQ(second.type, ZelWindowPropertyType_Size);
		EXPECT_EQ(second.unit, ZelCoordinateUnit_Pixels);
		EXPECT_EQ(second.width, 800);
		EXPECT_EQ(second.height, 600);
		EXPECT_EQ(third.type, ZelWindowPropertyType_Resizable);
		// The resizable and title events take no unit, and their properties are expected to carry
		// Points. The Pixels given to the size step must not leak into them.
		EXPECT_EQ(third.unit, ZelCoordinateUnit_Points);
		EXPECT_EQ(third.resizable, 0);
		EXPECT_EQ(fourth.type, ZelWindowPropertyType_Title);
		EXPECT_EQ(fourth.unit, ZelCoordinateUnit_Points);
		EXPECT_EQ(std::string(fourth.title), "QOBA CTRL");
		// Only the last of the four descriptions contains the title, since the other three were
		// built before it was added. That gives one reference for it and one for the local holder.
		EXPECT_EQ(zel::nodetest::references(title.get()), 2);  // the test's and the description's
	}
	EXPECT_EQ(probe.added(), 0u);  // descriptions and the title freed
}

TEST(WindowPropertyClasses, PositionTruncatesTowardZero)
{
	// The inputs tell truncation from its neighbours: -0.5 gives 0 where rounding down would give
	// -1, and 3.99 gives 3 where rounding to nearest would give 4. NAN has no nearest end and is
	// expected as 0.
	struct Case
	{
		ZelPoint2d topLeft;
		ZelInteger left, top;
	} cases[] = {
		{{12.9f, -0.5f}, 12, 0},
		{{-12.9f, 3.99f}, -12, 3},
		{{NAN, INFINITY}, 0, INT64_MAX},  // out of range: the nearest end, never undefined
		{{-1e30f, 1e30f}, INT64_MIN, INT64_MAX},
	};
	for (const Case &c : cases)
	{
		DescriptionOutput out;
		// A fresh output for each case means the new property is the only one, at position 1. The
		// output is still alive when the property is read.
		ZelWindowProperty property = at(position(out, nullptr, c.topLeft, ZelCoordinateUnit_Pixels), 1);
		EXPECT_EQ(property.left, c.left) << c.topLeft.x;
		EXPECT_EQ(property.top, c.top) << c.topLeft.y;
		EXPECT_EQ(property.unit, ZelCoordinateUnit_Pixels);
	}
}

TEST(WindowPropertyClasses, SameDescriptionTwiceGivesTwoTitlesTheLastDecides)
{
	Held<ZelText> a(ZelText_make("first"), ZelText_retain, ZelText_release);
	Held<ZelText> b(ZelText_make("second"), ZelText_retain, ZelText_release);
	DescriptionOutput once, twice;
	// The first title goes onto a null description and the second onto that result, so the second
	// call has an existing title to deal with. It is appended, not replaced.
	once.run([&](ZelWindowDescription *changed, bool *) { zel_window_title2__nodeEvent(nullptr, a, changed); });
	twice.run([&](ZelWindowDescription *changed, bool *) { zel_window_title2__nodeEvent(once.value, b, changed); });
	ASSERT_EQ(countOf(twice.value), 2u);
	EXPECT_EQ(std::string(at(twice.value, 1).title), "first");
	EXPECT_EQ(std::string(at(twice.value, 2).title), "second");
	// Filtering by type keeps both titles in their order, so the last position of the filtered
	// list holds the deciding one. The list is a separate object with its own release.
	Held<ZelList_ZelWindowProperty> titles(ZelWindowProperty_getPropertiesWithType(twice.value, ZelWindowPropertyType_Title),
										   ZelList_ZelWindowProperty_retain, ZelList_ZelWindowProperty_release);
	EXPECT_EQ(std::string(at(titles, countOf(titles)).title), "second");
	EXPECT_EQ(countOf(once.value), 1u);
}

namespace
{
/// The process's displays replaced by a list the test sets, while it lives.
class NullScreens
{
public:
	// The members are initialised in the order they are declared, so source must stay ahead of
	// previous: setSource is called with it and returns the source it displaces.
	explicit NullScreens(std::vector<zel::screen::Display> displays)
		: source(std::make_shared<zel::screen::NullSource>(std::move(displays))), previous(zel::screen::setSource(source))
	{
	}
	// Puts the displaced source back, so instances must end in the reverse order of their
	// creation.
	~NullScreens() { zel::screen::setSource(previous); }
	zel::screen::NullSource *operator->() { return source.get(); }

private:
	std::shared_ptr<zel::screen::NullSource> source;
	std::shared_ptr<zel::screen::Source> previous;
};

zel::screen::Display display(uint32_t id, int32_t x, int32_t width, int32_t height, int32_t pixelWidth, bool primary)
{
	zel::screen::Display d;
	d.id = id;
	d.connector = "DP-" + std::to_string(id);
	d.x = x;
	d.width = width;
	d.height = height;
	d.pixelWidth = pixelWidth;
	// The scale is a whole-number division, so width must not be zero and pixelWidth should be a
	// multiple of it. For 1440 points and 2880 pixels the scale is 2, and a height of 900 gives
	// 1800.
	d.pixelHeight = height * (pixelWidth / width);
	d.isPrimary = primary;
	d.model = id;  // no EDID: the name tells the model
	return d;
}

/// The seven outputs of one screen event.
struct ScreenValues
{
	Output<ZelText> name{nullptr, ZelText_retain, ZelText_release};
	// No case expects -1, so an output the event leaves unwritten fails the comparison. Starting
	// from 0 would hide that, as 0 is a valid result for several fields.
	ZelPoint2d topLeft{-1, -1};
	ZelInteger width = -1, height = -1, dpiHorizontal = -1, dpiVertical = -1;
	ZelBoolean mirrored = -1;

	// Only the name is an object that needs releasing, so it alone goes through run; the plain
	// numbers are written straight into the members.
	void get(ZelScreen screen)
	{
		name.run([&](ZelText *text, bool *) {
			zel_screen_get__nodeEvent(screen, text, &topLeft, &width, &height, &dpiHorizontal, &dpiVertical, &mirrored);
		});
	}
};

// The caller owns the screen returned and wraps it in Held. The parsed tree is given up before the
// return, so the screen cannot lean on this function's reference to it.
ZelScreen screenFromJson(const char *text)
{
	json_object *json = json_tokener_parse(text);
	ZelScreen screen = ZelScreen_makeFromJson(json);
	json_object_put(json);
	return screen;
}
}

TEST(GetScreenValues, RealizesTheScreenOrGivesItsOwnFields)
{
	// The second display starts at x 1440, where the first ends. The expected dpi is 72 times the
	// scale: 2880 / 1440 gives 144, and 1920 / 1920 gives 72.
	NullScreens screens({display(7, 0, 1440, 900, 2880, true), display(8, 1440, 1920, 1080, 1920, false)});
	struct Case
	{
		const char *json;
		// True when a display is found, whose name is only checked for not being empty. False when
		// none matches, and then the input's own name and fields come back, with sizes of 0.
		bool named;
		float x;
		ZelInteger width, height, dpi;
		ZelBoolean mirrored;
	} cases[] = {
		{"{\"type\":\"active\"}", true, 0, 1440, 900, 144, 0},  // no focused window: the primary display
		{"{\"type\":\"secondary\"}", true, 1440, 1920, 1080, 72, 0},
		{"{\"type\":\"match-id\",\"id\":8}", true, 1440, 1920, 1080, 72, 0},
		{"{\"type\":\"match-name\",\"name\":\"Nowhere\",\"isMirrored\":true}", false, 0, 0, 0, 0, 1},
	};
	for (const Case &c : cases)
	{
		Held<ZelScreen> screen(screenFromJson(c.json), ZelScreen_retain, ZelScreen_release);
		ScreenValues values;
		values.get(screen);
		// Stops the test on a null name, which strlen and std::string below could not take.
		ASSERT_NE(values.name.value, nullptr) << c.json;
		if (c.named)
			EXPECT_GT(strlen(values.name.value), 0u) << c.json;
		else
			EXPECT_EQ(std::string(values.name.value), "Nowhere");  // the input's own name
		EXPECT_EQ(values.topLeft.x, c.x) << c.json;
		EXPECT_EQ(values.topLeft.y, 0) << c.json;
		EXPECT_EQ(values.width, c.width) << c.json;
		EXPECT_EQ(values.height, c.height) << c.json;
		EXPECT_EQ(values.dpiHorizontal, c.dpi) << c.json;
		EXPECT_EQ(values.dpiVertical, c.dpi) << c.json;
		EXPECT_EQ(values.mirrored, c.mirrored) << c.json;
	}

	// The two displays give two different names.
	ScreenValues primary, secondary;
	Held<ZelScreen> p(screenFromJson("{\"type\":\"primary\"}"), ZelScreen_retain, ZelScreen_release);
	Held<ZelScreen> s(screenFromJson("{\"type\":\"secondary\"}"), ZelScreen_retain, ZelScreen_release);
	primary.get(p);
	secondary.get(s);
	EXPECT_NE(std::string(primary.name.value), std::string(secondary.name.value));
}

// With no screen reported at all (none online, or a list that cannot be read) the class gives a
// stand-in screen of 1920x1080 at 72 dpi, and says so: what is sized from it never gets a zero size.
TEST(GetScreenValues, WithNoScreenReportedGivesTheFallbackScreenAndSaysSo)
{
	// Both rounds use an empty list; the flag alone separates a list with nothing in it from one
	// that fails to be read.
	for (bool failing : {false, true})
	{
		SCOPED_TRACE(failing ? "an unreadable display list" : "no display online");
		NullScreens screens({});
		screens->setFailing(failing);
		// Created anew in each round, so a message from the first cannot satisfy the check in the
		// second.
		LogCapture log;
		// With no displays even an id that matches nothing gets the fallback, unlike the unmatched
		// name in the test above, which keeps its own zero size because displays exist.
		for (const char *json : {"{\"type\":\"active\"}", "{\"type\":\"primary\"}", "{\"type\":\"match-id\",\"id\":8}"})
		{
			Held<ZelScreen> screen(screenFromJson(json), ZelScreen_retain, ZelScreen_release);
			ScreenValues values;
			values.get(screen);
			EXPECT_EQ(values.width, 1920) << json;
			EXPECT_EQ(values.height, 1080) << json;
			EXPECT_EQ(values.dpiHorizontal, 72) << json;
			EXPECT_EQ(values.dpiVertical, 72) << json;
			EXPECT_EQ(values.topLeft.x, 0) << json;
			EXPECT_EQ(values.topLeft.y, 0) << json;
			EXPECT_EQ(values.mirrored, 0) << json;
		}
		EXPECT_TRUE(log.contains("No screen is reported; using a 1920x1080 screen at 72 dpi."));
	}
}
