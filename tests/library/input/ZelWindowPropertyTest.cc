// Window properties and descriptions: JSON of every kind and its round trip,
// summaries, the first-key rule, and the reference counts of descriptions.

#include "InputTestSupport.h"

#include "ZelList_ZelWindowProperty.h"
#include "ZelWindowProperty.h"

#include <gtest/gtest.h>

namespace
{

// Hands the property's make, retain and release functions to withValue, so a test supplies just
// the JSON and a check. The check is a template parameter and can be a capturing lambda.
template <typename Check>
void withProperty(const char *json, Check check)
{
	withValue(json, ZelWindowProperty_makeFromJson, ZelWindowProperty_retain, ZelWindowProperty_release, check);
}

std::string propertyJson(ZelWindowProperty property)
{
	return takeText(ZelWindowProperty_getString(property));
}

}

TEST(ZelWindowProperty, JsonOfEveryKindRoundTrips)
{
	// The input need not equal the output: out is the normal form, with defaults filled in and
	// keys of other kinds dropped.
	struct Row
	{
		const char *in;
		int32_t type;
		const char *out;
	};
	// The kind follows from which keys are present, not from their order in the text: a title wins
	// over a cursor written before it, and left wins over width. So left 10 with width 300 is a
	// position, whose missing top becomes 0 and whose unit becomes points. Values of the wrong
	// type fall back (cursor 5.0 to none, level "floating" to 0), and aspectRatioReset is written
	// as true even when false was read.
	const Row rows[] = {
		{"{\"title\":\"Movies\"}", ZelWindowPropertyType_Title, "{\"title\":\"Movies\"}"},
		{"{\"fullScreen\":true,\"screen\":{\"type\":\"match-name\",\"name\":\"DELL\"}}", ZelWindowPropertyType_FullScreen,
		 "{\"fullScreen\":true,\"screen\":{\"type\":\"match-name\",\"name\":\"DELL\",\"isMirrored\":false}}"},
		{"{\"fullScreen\":false}", ZelWindowPropertyType_FullScreen,
		 "{\"fullScreen\":false,\"screen\":{\"type\":\"active\",\"isMirrored\":false}}"},
		{"{\"left\":10,\"width\":300}", ZelWindowPropertyType_Position, "{\"left\":10,\"top\":0,\"unit\":\"points\"}"},
		{"{\"top\":-4,\"left\":10,\"unit\":\"zel\"}", ZelWindowPropertyType_Position, "{\"left\":10,\"top\":-4,\"unit\":\"zel\"}"},
		{"{\"width\":640,\"height\":480,\"unit\":\"pixels\"}", ZelWindowPropertyType_Size,
		 "{\"width\":640,\"height\":480,\"unit\":\"pixels\"}"},
		{"{\"aspectRatio\":1.5,\"unit\":\"pixels\"}", ZelWindowPropertyType_AspectRatio, "{\"aspectRatio\":1.5}"},
		{"{\"aspectRatioReset\":false}", ZelWindowPropertyType_AspectRatioReset, "{\"aspectRatioReset\":true}"},
		{"{\"resizable\":true}", ZelWindowPropertyType_Resizable, "{\"resizable\":true}"},
		{"{\"cursor\":\"i-beam\"}", ZelWindowPropertyType_Cursor, "{\"cursor\":\"i-beam\"}"},
		{"{\"cursor\":5.0}", ZelWindowPropertyType_Cursor, "{\"cursor\":\"none\"}"},
		{"{\"level\":2}", ZelWindowPropertyType_Level, "{\"level\":2}"},
		{"{\"level\":\"floating\"}", ZelWindowPropertyType_Level, "{\"level\":0}"},
		{"{\"cursor\":\"circle\",\"title\":\"first in key order\"}", ZelWindowPropertyType_Title,
		 "{\"title\":\"first in key order\"}"},
		{"{}", ZelWindowPropertyType_Unknown, "{}"},
		{"[\"title\"]", ZelWindowPropertyType_Unknown, "{}"},
	};
	for (const Row &row : rows)
		withProperty(row.in, [&](ZelWindowProperty property) {
			EXPECT_EQ(property.type, row.type) << row.in;
			std::string out = propertyJson(property);
			EXPECT_EQ(out, row.out) << row.in;
			// Reading the normal form again must give the same text. Comparing with row.in would
			// fail wherever defaults were added or keys dropped.
			withProperty(out.c_str(), [&](ZelWindowProperty again) { EXPECT_EQ(propertyJson(again), out); });
		});

	// The rows above compare text and kind only; these checks tie the parsed values to the enum
	// constants and fields that callers read.
	withProperty("{\"level\":2}", [](ZelWindowProperty p) { EXPECT_EQ(p.level, ZelWindowLevel_Floating); });
	withProperty("{\"cursor\":\"i-beam\"}", [](ZelWindowProperty p) { EXPECT_EQ(p.cursor, ZelCursor_IBeam); });
	withProperty("{\"left\":10,\"width\":300}", [](ZelWindowProperty p) {
		EXPECT_EQ(p.left, 10);
		EXPECT_EQ(p.top, 0);
	});
	// A null JSON pointer is accepted and gives the unknown kind, just as an empty object does.
	EXPECT_EQ(ZelWindowProperty_makeFromJson(nullptr).type, ZelWindowPropertyType_Unknown);
}

TEST(ZelWindowProperty, InteractionPropertyRoundTrips)
{
	// The text has its keys and number forms (0.0, 12.5) exactly as the writer puts them, so the
	// input itself serves as the expected output. Changing the writer's key order breaks this
	// test.
	const char *json = "{\"interaction\":{\"uuid\":[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16],\"position\":{\"x\":0.5,\"y\":-0.25},"
					   "\"isPressed\":true,\"type\":\"dragStart\",\"origin\":{\"x\":0.0,\"y\":0.0},\"timestamp\":12.5,\"clickCount\":0}}";
	withProperty(json, [&](ZelWindowProperty property) {
		// Stops here on another kind, so that the interaction is read only when the property holds
		// one.
		ASSERT_EQ(property.type, ZelWindowPropertyType_Interaction);
		EXPECT_EQ(property.interaction.type, ZelInteractionType_DragStart);
		EXPECT_EQ(propertyJson(property), json);
	});
}

TEST(ZelWindowProperty, Summaries)
{
	struct Row
	{
		const char *json;
		const char *summary;
	};
	// Units left out of the JSON show up as Points, and a level without a name, such as 7, still
	// gets a line, ending in Unknown. Two rows hold a full-screen change, whose summary has a
	// second line for the target screen; with no screen given that is the one with the active
	// window.
	const Row rows[] = {
		{"{\"title\":\"Movies\"}", "Change Window Title: \"Movies\""},
		{"{\"fullScreen\":true,\"screen\":{\"type\":\"primary\"}}",
		 "<div>Change to Fullscreen</div>\n<div>The primary screen (with the menu bar).</div>"},
		{"{\"fullScreen\":false}", "<div>Change to Windowed</div>\n<div>The screen with the active window.</div>"},
		{"{\"left\":10,\"top\":20,\"unit\":\"pixels\"}", "Change Window Position: (10, 20) Pixels"},
		{"{\"width\":640,\"height\":480}", "Change Window Size: 640x480 Points"},
		{"{\"aspectRatio\":1.5}", "Change Window Aspect Ratio: 1.5"},
		{"{\"aspectRatioReset\":1}", "Reset Window Aspect Ratio"},
		{"{\"resizable\":true}", "Enable Window Resizing"},
		{"{\"resizable\":false}", "Disable Window Resizing"},
		{"{\"cursor\":\"hand-open\"}", "Change mouse cursor to Hand (open)"},
		{"{\"interaction\":{\"type\":\"click\"}}",
		 "<div>Type: Click</div><div>Position: 0.00, 0.00</div><div>Is Pressed: No</div><div>Click Count: 0</div>"},
		{"{\"level\":1}", "Change Window Level: Normal"},
		{"{\"level\":7}", "Change Window Level: Unknown"},
		{"{}", "Unknown window property"},
	};
	for (const Row &row : rows)
		withProperty(row.json, [&](ZelWindowProperty property) {
			EXPECT_EQ(takeText(ZelWindowProperty_getSummary(property)), row.summary) << row.json;
		});
}

TEST(ZelWindowDescription, CopyAppendFilterAndJson)
{
	// Copying null gives a new empty list, not null, which is how these tests create a
	// description.
	ZelWindowDescription empty = ZelWindowDescription_copy(nullptr);
	ASSERT_NE(empty, nullptr);
	EXPECT_EQ(ZelListGetCount_ZelWindowProperty(empty), 0u);
	EXPECT_EQ(takeText(ZelWindowDescription_getSummary(empty)), "Empty list");

	ZelWindowDescription_retain(empty);
	// Despite its name, setProperty appends: the second title does not replace the first, so the
	// list ends with title, interaction, title.
	withProperty("{\"title\":\"One\"}", [&](ZelWindowProperty p) { ZelWindowDescription_setProperty(empty, p); });
	withProperty("{\"interaction\":{\"type\":\"move\"}}", [&](ZelWindowProperty p) { ZelWindowDescription_setProperty(empty, p); });
	withProperty("{\"title\":\"Two\"}", [&](ZelWindowProperty p) { ZelWindowDescription_setProperty(empty, p); });
	// The same pointer comes back, so the description is itself the property list and the list
	// functions work on it directly.
	EXPECT_EQ(ZelWindowDescription_getWindowProperties(empty), empty);

	ZelWindowDescription copy = ZelWindowDescription_copy(empty);
	ZelWindowDescription_retain(copy);
	// The source is released before the copy is read, so the titles checked below must be kept
	// alive by the copy's own references.
	ZelWindowDescription_release(empty);
	ASSERT_EQ(ZelListGetCount_ZelWindowProperty(copy), 3u);
	// List positions count from 1, so 1 is the first title and 3 the last.
	EXPECT_STREQ(ZelListGetValue_ZelWindowProperty(copy, 1).title, "One");
	EXPECT_STREQ(ZelListGetValue_ZelWindowProperty(copy, 3).title, "Two");

	// The filter returns a separate list, which is retained and released on its own, apart from
	// the copy.
	ZelList_ZelWindowProperty interactions = ZelWindowProperty_getPropertiesWithType(copy, ZelWindowPropertyType_Interaction);
	ZelRetain(interactions);
	ASSERT_EQ(ZelListGetCount_ZelWindowProperty(interactions), 1u);
	EXPECT_EQ(ZelListGetValue_ZelWindowProperty(interactions, 1).interaction.type, ZelInteractionType_Move);
	ZelRelease(interactions);

	std::string text = takeText(ZelWindowDescription_getString(copy));
	ZelWindowDescription back = readJson(text.c_str(), ZelWindowDescription_makeFromJson);
	ZelWindowDescription_retain(back);
	EXPECT_EQ(takeText(ZelWindowDescription_getString(back)), text);
	// rfind with start position 0 can match only at the very beginning, so this is a prefix test;
	// the items after the first are not compared.
	EXPECT_EQ(takeText(ZelWindowDescription_getSummary(back)).rfind("List containing 3 items: <ul>\n<li>Change Window Title: \"One\"</li>", 0),
			  0u);
	ZelWindowDescription_release(back);
	ZelWindowDescription_release(copy);

	// Null JSON gives a null description here, unlike the null copy above, while JSON that is not
	// an array gives an empty list.
	EXPECT_EQ(ZelWindowDescription_makeFromJson(nullptr), nullptr);
	ZelWindowDescription notArray = readJson("{\"title\":\"x\"}", ZelWindowDescription_makeFromJson);
	EXPECT_EQ(ZelListGetCount_ZelWindowProperty(notArray), 0u);
	ZelWindowDescription_retain(notArray);
	ZelWindowDescription_release(notArray);
}

TEST(ZelWindowDescription, PropertiesKeepTheirHeapMembers)
{
	ZelWindowProperty title = readJson("{\"title\":\"Kept\"}", ZelWindowProperty_makeFromJson);
	ZelWindowDescription description = ZelWindowDescription_copy(nullptr);
	ZelWindowDescription_retain(description);
	ZelWindowDescription_setProperty(description, title);
	// The test has not retained the title yet, so this one reference belongs to the list.
	EXPECT_EQ(ZelHeap_getReferenceCount(title.title), 1);
	// Must come before the list is released. The count goes from 1 to 2 and back to 1; in the
	// other order it would reach 0 and the title would be freed before it is read.
	ZelWindowProperty_retain(title);
	ZelWindowDescription_release(description);
	EXPECT_EQ(ZelHeap_getReferenceCount(title.title), 1) << "the title outlives the list";
	EXPECT_STREQ(title.title, "Kept");
	ZelWindowProperty_release(title);

	// Taken after the title is gone, as the baseline for both checks below. A size leaves nothing
	// registered after its retain and release.
	size_t before = ZelHeap_getRegisteredCount();
	ZelWindowProperty size = readJson("{\"width\":5,\"height\":6}", ZelWindowProperty_makeFromJson);
	ZelWindowProperty_retain(size);
	ZelWindowProperty_release(size);
	EXPECT_EQ(ZelHeap_getRegisteredCount(), before);

	ZelWindowProperty fullScreen =
		readJson("{\"fullScreen\":true,\"screen\":{\"type\":\"match-name\",\"name\":\"DELL\"}}", ZelWindowProperty_makeFromJson);
	ZelWindowProperty_retain(fullScreen);
	EXPECT_EQ(ZelHeap_getReferenceCount(fullScreen.screen.name), 1);
	ZelWindowProperty_release(fullScreen);
	// Back at the baseline, so releasing the property has also freed the screen name nested inside
	// it.
	EXPECT_EQ(ZelHeap_getRegisteredCount(), before);
}
