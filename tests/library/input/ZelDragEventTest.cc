// Drag events: JSON with and without URL lists, summaries, equality and
// order, and events made from dropped paths.

#include "InputTestSupport.h"

#include "ZelDragEvent.h"

#include <gtest/gtest.h>

namespace
{

// Binds the drag event's parse, retain and release functions to withValue, so a test supplies only
// the JSON and a callback. Calls may be nested, as the equality test does to look at two events
// together.
template <typename Check>
void withEvent(const char *json, Check check)
{
	withValue(json, ZelDragEvent_makeFromJson, ZelDragEvent_retain, ZelDragEvent_release, check);
}

}

TEST(ZelDragEvent, JsonWithAndWithoutUrls)
{
	struct Row
	{
		const char *in;
		const char *out;
		// Tells a missing list from an empty one: `{}` leaves `urls` null and writes no "urls"
		// key, while `"urls":[]` gives a list that is not null and writes `[]`.
		bool hasList;
	};
	// The last row also reads a position given as an array, and shows that the position is written
	// before the URLs even when the input has them the other way round.
	const Row rows[] = {
		{"{\"position\":{\"x\":0.5,\"y\":-0.25}}", "{\"position\":{\"x\":0.5,\"y\":-0.25}}", false},
		{"{}", "{\"position\":{\"x\":0.0,\"y\":0.0}}", false},
		{"{\"urls\":[]}", "{\"position\":{\"x\":0.0,\"y\":0.0},\"urls\":[]}", true},
		{"{\"urls\":[\"file:\\/\\/\\/a.mov\",\"file:\\/\\/\\/b.mov\"],\"position\":[1,2]}",
		 "{\"position\":{\"x\":1.0,\"y\":2.0},\"urls\":[\"file:\\/\\/\\/a.mov\",\"file:\\/\\/\\/b.mov\"]}", true},
	};
	for (const Row &row : rows)
		withEvent(row.in, [&](ZelDragEvent event) {
			EXPECT_EQ(event.urls != nullptr, row.hasList) << row.in;
			EXPECT_EQ(takeText(ZelDragEvent_getString(event)), row.out) << row.in;
		});

	withEvent("{\"position\":{\"x\":0.5,\"y\":-0.25},\"urls\":[\"file:\\/\\/\\/a.mov\"]}", [](ZelDragEvent event) {
		EXPECT_EQ(takeText(ZelDragEvent_getSummary(event)), "0.5,-0.25<br>List containing 1 item: <ul>\n<li>file:///a.mov</li></ul>");
	});
	withEvent("{}", [](ZelDragEvent event) { EXPECT_EQ(takeText(ZelDragEvent_getSummary(event)), "0,0<br>Empty list"); });
}

TEST(ZelDragEvent, EqualityAndOrder)
{
	withEvent("{\"position\":[0.1,0.2],\"urls\":[\"a\",\"b\"]}", [](ZelDragEvent a) {
		// Positions within the tolerance are equal; the order of positions is exact.
		withEvent("{\"position\":[0.100004,0.2],\"urls\":[\"a\",\"b\"]}", [&](ZelDragEvent b) {
			// Both hold at once: 0.100004 is 0.000004 above 0.1, near enough to be equal, yet the
			// order still sees it as larger. Equal events may therefore be ordered.
			EXPECT_TRUE(ZelDragEvent_areEqual(a, b));
			EXPECT_TRUE(ZelDragEvent_isLessThan(a, b));
		});
		withEvent("{\"position\":[0.1,0.2],\"urls\":[\"a\",\"b\"]}", [&](ZelDragEvent b) {
			EXPECT_FALSE(ZelDragEvent_isLessThan(a, b));
			EXPECT_FALSE(ZelDragEvent_isLessThan(b, a));
		});
		withEvent("{\"position\":[0.1,0.2],\"urls\":[\"a\",\"c\"]}", [&](ZelDragEvent c) {
			EXPECT_FALSE(ZelDragEvent_areEqual(a, c));
			EXPECT_TRUE(ZelDragEvent_isLessThan(a, c));
		});
		// Positions decide before the lists do.
		withEvent("{\"position\":[0.0,0.2],\"urls\":[\"z\",\"z\",\"z\"]}", [&](ZelDragEvent d) {
			// Here x is 0.0 against 0.1, so `d` comes first although its list is longer and its
			// texts sort later.
			EXPECT_TRUE(ZelDragEvent_isLessThan(d, a));
			EXPECT_FALSE(ZelDragEvent_isLessThan(a, d));
		});
	});
}

TEST(ZelDragEvent, DroppedPathsBecomeFileUrls)
{
	ZelDragEvent event = zel::input::makeDragEvent(ZelPoint2d_make(-0.5f, 0.25f), {"/tmp/a movie.mov", "/tmp/b.mov"});
	// Retained before its list is read. The release has to stay last, since the strings compared
	// below are reached through the event.
	ZelDragEvent_retain(event);
	ASSERT_EQ(ZelListGetCount_ZelUrl(event.urls), 2u);
	// List positions count from 1. The space is escaped as %20, and the path follows "file:"
	// directly, without the two slashes seen in the JSON rows.
	EXPECT_STREQ(ZelListGetValue_ZelUrl(event.urls, 1), "file:/tmp/a%20movie.mov");
	EXPECT_STREQ(ZelListGetValue_ZelUrl(event.urls, 2), "file:/tmp/b.mov");
	EXPECT_TRUE(ZelPoint2d_areEqual(event.position, ZelPoint2d_make(-0.5f, 0.25f)));
	ZelDragEvent_release(event);
}
