// Lists of by-value structures with heap members and of reference-counted
// objects: one reference per slot, defaults, growth, summaries and JSON.

#include "ZelList_ZelAnchor.h"
#include "ZelList_ZelAudioOutputDevice.h"
#include "ZelList_ZelAudioSamples.h"
#include "ZelLayer.h"
#include "ZelList_ZelImage.h"
#include "ZelList_ZelLayer.h"
#include "ZelList_ZelSceneObject.h"
#include "ZelList_ZelScreen.h"
#include "ZelList_ZelWindowProperty.h"

#include "ZelHeap.h"

#include <json-c/json.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace
{

// The text is freed as soon as it is copied, so texts made only for a comparison do not pile up. A
// null pointer gives "(null)" and so cannot pass for the JSON text "null" that some tests expect.
std::string take(char *text)
{
	std::string result = text ? text : "(null)";
	free(text);
	return result;
}

// Counts matches that do not overlap, as each search starts behind the last match: "aa" is found
// twice in "aaaa", at 0 and at 2. The part must not be empty, or the position would never move on.
size_t occurrences(const std::string &text, const std::string &part)
{
	size_t count = 0;
	for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
		++count;
	return count;
}

// Each test ends with every registered value freed.
class ZelValueListsTest : public testing::Test
{
protected:
	void SetUp() override
	{
		// A missing screen's name is a shared empty text made once for the whole process.
		ZelListGetValue_ZelScreen(nullptr, 1);
		// Counted after the call above, so the shared text is part of the starting number. Counted
		// before it, the first test in the process would seem to leave one value behind.
		registeredAtStart = ZelHeap_getRegisteredCount();
	}
	// Runs after the body of each test, so a test has to release its lists and objects itself
	// before it ends.
	void TearDown() override { EXPECT_EQ(ZelHeap_getRegisteredCount(), registeredAtStart); }

	size_t registeredAtStart = 0;
};

// What each operation does to the references of an item's heap members: a
// list holding one device three times, the device's texts held once by the test.
TEST_F(ZelValueListsTest, EachOperationRetainsWhatItPutsInAndReleasesWhatItTakesOut)
{
	using List = ZelList_ZelAudioOutputDevice;
	// One operation and its effect on a list whose three slots hold the same device. The change is
	// measured against a count of 4 on each text: one reference of the test and one for each slot.
	struct Case
	{
		const char *operation;
		std::function<List(List, ZelAudioOutputDevice)> run;  // a new list it made, or NULL
		int delta;                                            // on each text, while both lists live
	} cases[] = {
		{"append", [](List l, ZelAudioOutputDevice d) { ZelListAppendValue_ZelAudioOutputDevice(l, d); return List(); }, 1},
		{"prepend", [](List l, ZelAudioOutputDevice d) { ZelListPrependValue_ZelAudioOutputDevice(l, d); return List(); }, 1},
		{"insert", [](List l, ZelAudioOutputDevice d) { ZelListInsertValue_ZelAudioOutputDevice(l, d, 2); return List(); }, 1},
		{"set onto itself", [](List l, ZelAudioOutputDevice d) { ZelListSetValue_ZelAudioOutputDevice(l, d, 2, false); return List(); }, 0},
		{"set with growth", [](List l, ZelAudioOutputDevice d) { ZelListSetValue_ZelAudioOutputDevice(l, d, 6, true); return List(); }, 1},
		{"remove first", [](List l, ZelAudioOutputDevice) { ZelListRemoveFirstValue_ZelAudioOutputDevice(l); return List(); }, -1},
		{"remove last", [](List l, ZelAudioOutputDevice) { ZelListRemoveLastValue_ZelAudioOutputDevice(l); return List(); }, -1},
		{"remove at 2", [](List l, ZelAudioOutputDevice) { ZelListRemoveValue_ZelAudioOutputDevice(l, 2); return List(); }, -1},
		{"remove at 0", [](List l, ZelAudioOutputDevice) { ZelListRemoveValue_ZelAudioOutputDevice(l, 0); return List(); }, 0},
		{"remove at 4", [](List l, ZelAudioOutputDevice) { ZelListRemoveValue_ZelAudioOutputDevice(l, 4); return List(); }, 0},
		{"remove all", [](List l, ZelAudioOutputDevice) { ZelListRemoveAll_ZelAudioOutputDevice(l); return List(); }, -3},
		{"rearrange and read",
		 [](List l, ZelAudioOutputDevice) {
			 // Moving items between slots, and reading them, must leave the counts alone, so the
			 // whole group shares one row with a change of 0. The two texts are freed here because
			 // only the side effects matter.
			 ZelListExchangeValues_ZelAudioOutputDevice(l, 1, 3);
			 ZelListReverse_ZelAudioOutputDevice(l);
			 ZelListShuffle_ZelAudioOutputDevice(l, 1);
			 ZelListSort_ZelAudioOutputDevice(l);
			 free(ZelList_ZelAudioOutputDevice_getString(l));
			 free(ZelList_ZelAudioOutputDevice_getSummary(l));
			 return List();
		 },
		 0},
		{"copy", [](List l, ZelAudioOutputDevice) { return ZelListCopy_ZelAudioOutputDevice(l); }, 3},
		{"subset of 2", [](List l, ZelAudioOutputDevice) { return ZelListSubset_ZelAudioOutputDevice(l, 2, 2); }, 2},
		{"duplicates removed", [](List l, ZelAudioOutputDevice) { return ZelListRemoveDuplicates_ZelAudioOutputDevice(l); }, 1},
		{"made with a count", [](List, ZelAudioOutputDevice d) { return ZelListCreateWithCount_ZelAudioOutputDevice(4, d); }, 4},
		{"made from an array",
		 [](List, ZelAudioOutputDevice d) {
			 // The array holds no references of its own. The new list takes one for each of its
			 // two slots, hence the change of 2.
			 ZelAudioOutputDevice values[] = {d, d};
			 return ZelListCreateWithValueArray_ZelAudioOutputDevice(values, 2);
		 },
		 2},
	};
	for (const Case &c : cases)
	{
		// New texts for each row, so that a wrong count in one row cannot carry over into the
		// next.
		ZelText model = ZelText_make("model"), name = ZelText_make("Speakers");
		ZelAudioOutputDevice device = ZelAudioOutputDevice_make(7, model, name, 2);
		// Takes one reference on both texts. This hold keeps them alive when a row such as "remove
		// all" empties the list.
		ZelAudioOutputDevice_retain(device);
		List list = ZelListCreateWithCount_ZelAudioOutputDevice(3, device);
		ZelList_ZelAudioOutputDevice_retain(list);
		// One for the test and three for the slots. If this does not hold, the changes below mean
		// nothing, so the test stops here.
		ASSERT_EQ(ZelHeap_getReferenceCount(name), 4) << c.operation;

		List made = c.run(list, device);
		// While both lists live, "copy" gives 4 + 3 = 7 and "remove all" gives 4 - 3 = 1.
		EXPECT_EQ(ZelHeap_getReferenceCount(name), 4 + c.delta) << c.operation;
		EXPECT_EQ(ZelHeap_getReferenceCount(model), 4 + c.delta) << c.operation;
		// Operations that work in place return a null list and skip this step.
		if (made)
		{
			// A new list has no holder, so this pair frees it and gives back the references of its
			// slots. After that, only the original list and the test should hold the texts. The
			// pointer is used further down merely to tell whether a list was made.
			ZelList_ZelAudioOutputDevice_retain(made);
			ZelList_ZelAudioOutputDevice_release(made);
		}
		// Counts the slots that really hold the text, by comparing addresses and not characters.
		// After "set with growth" the list has six slots, of which the two in the gap have no
		// name, so four holders and the test give 5.
		int holders = 0;
		ZelListForeach_ZelAudioOutputDevice(list, [&](ZelAudioOutputDevice item) {
			holders += item.name == name;
			return true;
		});
		EXPECT_EQ(ZelHeap_getReferenceCount(name), 1 + holders) << c.operation;
		// The source list is unchanged by what makes a new list.
		if (made)
			EXPECT_EQ(ZelListGetCount_ZelAudioOutputDevice(list), 3u) << c.operation;

		ZelList_ZelAudioOutputDevice_release(list);
		// Only the reference of the test is left, whatever the operation did to the list.
		EXPECT_EQ(ZelHeap_getReferenceCount(name), 1) << c.operation;
		// Drops the last reference on both texts. Without it the check after the test would find
		// them still registered.
		ZelAudioOutputDevice_release(device);
	}
}

TEST_F(ZelValueListsTest, RemovingTheOnlyHolderOfAScreensNameFreesIt)
{
	ZelList_ZelScreen list = ZelListCreate_ZelScreen();
	ZelList_ZelScreen_retain(list);
	std::vector<ZelText> names;
	for (int i = 1; i <= 3; ++i)
	{
		ZelScreen screen{};
		screen.id = i;
		// A new text has no holder. The append that follows takes the one reference, which makes
		// the slot its only owner.
		screen.name = ZelText_make(("Display " + std::to_string(i)).c_str());
		// Keeps the bare address without a reference, so that it does not change what the test
		// measures.
		names.push_back(screen.name);
		ZelListAppendValue_ZelScreen(list, screen);
	}
	size_t registered = ZelHeap_getRegisteredCount();
	ZelListRemoveValue_ZelScreen(list, 2);
	// Exactly one value less: the name. The screen itself is stored by value in the list and is
	// not registered on its own.
	EXPECT_EQ(ZelHeap_getRegisteredCount(), registered - 1);
	// A count of -1 means that the address is no longer registered. The address is only looked up
	// here; the text behind it is gone.
	EXPECT_EQ(ZelHeap_getReferenceCount(names[1]), -1);
	EXPECT_EQ(ZelHeap_getReferenceCount(names[0]), 1);
	// The item behind the removed one has moved up, from position 3 to position 2.
	EXPECT_EQ(ZelListGetValue_ZelScreen(list, 2).id, 3);
	ZelList_ZelScreen_release(list);
}

TEST_F(ZelValueListsTest, AnEmptyOrMissingListGivesTheDefaultItemAndGrowthFillsWithZeros)
{
	ZelList_ZelScreen screens = ZelListCreate_ZelScreen();
	ZelList_ZelScreen_retain(screens);
	// Position 1 does not exist in an empty list, so this gives the default item.
	ZelScreen screen = ZelListGetValue_ZelScreen(screens, 1);
	EXPECT_EQ(screen.type, ZelScreenType_Active);
	EXPECT_EQ(screen.id, -1);
	// Stops the test on a null name, as the next line reads it as a text.
	ASSERT_NE(screen.name, nullptr);
	EXPECT_STREQ(screen.name, "");
	// Callers may retain and release a default item like any other. The pair must leave the shared
	// empty name in place, since it belongs to the number that SetUp took.
	ZelScreen_retain(screen);
	ZelScreen_release(screen);
	ZelList_ZelScreen_release(screens);

	// A missing list is treated like an empty one. Unlike the screen, the default device has null
	// texts and not an empty one.
	ZelAudioOutputDevice device = ZelListGetValue_ZelAudioOutputDevice(nullptr, 1);
	EXPECT_EQ(device.id, -1);
	EXPECT_EQ(device.modelUid, nullptr);
	EXPECT_EQ(device.name, nullptr);
	// The id -1 alone is enough to name the default device, as both of its texts are null.
	EXPECT_EQ(take(ZelAudioOutputDevice_getSummary(device)), "The default audio output device");

	EXPECT_EQ(ZelListGetValue_ZelAudioSamples(nullptr, 1).sampleCount, 0);
	EXPECT_EQ(ZelListGetValue_ZelWindowProperty(nullptr, 1).type, -1);
	EXPECT_EQ(ZelListGetValue_ZelAnchor(nullptr, 1), ZelAnchor_makeCentered());
	EXPECT_EQ(ZelListGetValue_ZelSceneObject(nullptr, 1), nullptr);

	// Growth puts all-zero devices (id 0: the first device, not the default) in the gap.
	ZelList_ZelAudioOutputDevice devices = ZelListCreateWithCount_ZelAudioOutputDevice(1, ZelAudioOutputDevice_make(4, nullptr, nullptr, 2));
	ZelList_ZelAudioOutputDevice_retain(devices);
	// The list has one item and the value goes to position 3, so position 2 is the gap.
	ZelListSetValue_ZelAudioOutputDevice(devices, ZelAudioOutputDevice_make(9, nullptr, nullptr, 2), 3, true);
	ASSERT_EQ(ZelListGetCount_ZelAudioOutputDevice(devices), 3u);
	EXPECT_EQ(ZelListGetValue_ZelAudioOutputDevice(devices, 1).id, 4);
	EXPECT_EQ(ZelListGetValue_ZelAudioOutputDevice(devices, 2).id, 0);
	EXPECT_EQ(ZelListGetValue_ZelAudioOutputDevice(devices, 3).id, 9);
	// The filler is an ordinary device with id 0 and is described as such, while id -1 would give
	// the text for the default device.
	EXPECT_EQ(take(ZelAudioOutputDevice_getSummary(ZelListGetValue_ZelAudioOutputDevice(devices, 2))), "Audio output device #0");
	ZelList_ZelAudioOutputDevice_release(devices);
}

TEST_F(ZelValueListsTest, SummariesStopAfterTwentyItemsAndShowMissingObjects)
{
	// The ending of a shortened summary: one more list item with the ellipsis, then the end of the
	// list.
	const std::string ellipsis = "\n<li>\xE2\x80\xA6</li></ul>";
	ZelList_ZelAnchor anchors = ZelListCreateWithCount_ZelAnchor(25, ZelAnchor_makeCentered());
	ZelList_ZelAnchor_retain(anchors);
	std::string summary = take(ZelList_ZelAnchor_getSummary(anchors));
	// Twenty of the 25 anchors and the item with the ellipsis make 21.
	EXPECT_EQ(occurrences(summary, "<li>"), 21u) << summary;
	EXPECT_EQ(summary.substr(summary.size() - ellipsis.size()), ellipsis) << summary;
	ZelList_ZelAnchor_release(anchors);

	// Long items stop the summary earlier, still with the ellipsis.
	ZelList_ZelScreen screens = ZelListCreate_ZelScreen();
	ZelList_ZelScreen_retain(screens);
	for (int i = 1; i <= 25; ++i)
	{
		ZelScreen screen{};
		screen.id = i;
		ZelListAppendValue_ZelScreen(screens, screen);
	}
	summary = take(ZelList_ZelScreen_getSummary(screens));
	// How many screens fit depends on the length of their descriptions, so only the upper limit is
	// fixed. The ending checked next shows that the summary was in fact cut.
	EXPECT_LE(occurrences(summary, "<li>"), 21u) << summary;
	EXPECT_EQ(summary.substr(summary.size() - ellipsis.size()), ellipsis) << summary;
	ZelList_ZelScreen_release(screens);

	// Null is a valid element of an object list. It takes up a slot, holds no reference and shows
	// up as an item in the summary and as null in the JSON.
	ZelList_ZelImage images = ZelListCreateWithCount_ZelImage(2, nullptr);
	ZelList_ZelImage_retain(images);
	EXPECT_EQ(occurrences(take(ZelList_ZelImage_getSummary(images)), "No image"), 2u);
	EXPECT_EQ(take(ZelList_ZelImage_getString(images)), "[null,null]");
	EXPECT_EQ(take(ZelList_ZelImage_getInterprocessString(images)), "[null,null]");
	ZelList_ZelImage_release(images);
	// No list: "null" as JSON, but the interprocess form is always an array.
	EXPECT_EQ(take(ZelList_ZelImage_getString(nullptr)), "null");
	EXPECT_EQ(take(ZelList_ZelImage_getInterprocessString(nullptr)), "[]");

	ZelList_ZelSceneObject objects = ZelListCreateWithCount_ZelSceneObject(1, nullptr);
	ZelList_ZelSceneObject_retain(objects);
	EXPECT_NE(take(ZelList_ZelSceneObject_getSummary(objects)).find("No object"), std::string::npos);
	ZelList_ZelSceneObject_release(objects);
}

TEST_F(ZelValueListsTest, JsonReadingToleratesAnythingAndNullStaysNull)
{
	// No JSON gives no list, which is not the same as the empty list that JSON of the wrong kind
	// gives below.
	EXPECT_EQ(ZelList_ZelAudioSamples_makeFromJson(nullptr), nullptr);
	EXPECT_EQ(take(ZelList_ZelAudioSamples_getString(nullptr)), "null");

	json_object *object = json_tokener_parse("{\"samples\":[1,2]}");
	// The samples inside the object are not looked at: what is not an array becomes a list with no
	// items.
	ZelList_ZelAudioSamples fromObject = ZelList_ZelAudioSamples_makeFromJson(object);
	json_object_put(object);
	ZelList_ZelAudioSamples_retain(fromObject);
	EXPECT_EQ(ZelListGetCount_ZelAudioSamples(fromObject), 0u);
	EXPECT_EQ(take(ZelList_ZelAudioSamples_getString(fromObject)), "[]");
	ZelList_ZelAudioSamples_release(fromObject);

	// Items that are no object read as the default item; the list holds the texts it parsed.
	json_object *array = json_tokener_parse("[{\"id\":3,\"name\":\"Headphones\"},5,null]");
	ZelList_ZelAudioOutputDevice devices = ZelList_ZelAudioOutputDevice_makeFromJson(array);
	// The JSON is given back before any item is looked at, so the list must have its own copies of
	// the texts.
	json_object_put(array);
	ZelList_ZelAudioOutputDevice_retain(devices);
	ASSERT_EQ(ZelListGetCount_ZelAudioOutputDevice(devices), 3u);
	ZelAudioOutputDevice first = ZelListGetValue_ZelAudioOutputDevice(devices, 1);
	EXPECT_EQ(first.id, 3);
	// The slot is the only holder of the parsed text, so reading has left no extra reference
	// behind.
	EXPECT_EQ(ZelHeap_getReferenceCount(first.name), 1);
	// The number and the null keep their places as default devices, with id -1 and not the 0 that
	// fills a gap.
	EXPECT_EQ(ZelListGetValue_ZelAudioOutputDevice(devices, 2).id, -1);
	EXPECT_EQ(ZelListGetValue_ZelAudioOutputDevice(devices, 3).id, -1);
	ZelList_ZelAudioOutputDevice_release(devices);
}

TEST_F(ZelValueListsTest, CopyingWindowPropertiesKeepsTheFirstListsTextsAlive)
{
	json_object *json = json_tokener_parse("[{\"title\":\"Movies\"},{\"fullScreen\":true,\"screen\":{\"type\":\"match-name\",\"name\":\"HDMI\"}}]");
	ZelList_ZelWindowProperty list = ZelList_ZelWindowProperty_makeFromJson(json);
	json_object_put(json);
	ZelList_ZelWindowProperty_retain(list);
	// This and the next pointer are borrowed from the list without a reference. They stay valid
	// only as long as some list holds the texts. The second one lies deeper, in the screen inside
	// the property.
	ZelText title = ZelListGetValue_ZelWindowProperty(list, 1).title;
	ZelText screenName = ZelListGetValue_ZelWindowProperty(list, 2).screen.name;
	ASSERT_EQ(ZelHeap_getReferenceCount(title), 1);
	ASSERT_EQ(ZelHeap_getReferenceCount(screenName), 1);

	// The copy shares the texts and takes its own reference on each, also on the nested screen
	// name, so both counts go from 1 to 2.
	ZelList_ZelWindowProperty copy = ZelListCopy_ZelWindowProperty(list);
	ZelList_ZelWindowProperty_retain(copy);
	EXPECT_EQ(ZelHeap_getReferenceCount(title), 2);
	EXPECT_EQ(ZelHeap_getReferenceCount(screenName), 2);
	ZelList_ZelWindowProperty_release(copy);
	EXPECT_EQ(ZelHeap_getReferenceCount(title), 1);
	EXPECT_EQ(ZelHeap_getReferenceCount(screenName), 1);
	// The text is still readable after the copy is gone. If copying did not retain, releasing the
	// copy would have freed a text that this list still points to.
	EXPECT_STREQ(ZelListGetValue_ZelWindowProperty(list, 1).title, "Movies");
	ZelList_ZelWindowProperty_release(list);
}

TEST_F(ZelValueListsTest, SceneObjectListsHoldOneReferencePerSlot)
{
	ZelSceneObject object = ZelSceneObject_makeEmpty();
	ZelSceneObject_retain(object);
	ZelList_ZelSceneObject list = ZelListCreate_ZelSceneObject();
	ZelList_ZelSceneObject_retain(list);
	ZelListAppendValue_ZelSceneObject(list, object);
	ZelListAppendValue_ZelSceneObject(list, nullptr);
	// The test and the first slot hold the object. The null appended after it holds nothing.
	EXPECT_EQ(ZelHeap_getReferenceCount(object), 2);
	// Storing an object back into its own slot keeps it alive even when the slot is its only holder.
	ZelSceneObject_release(object);
	// The slot is now the only holder, so the new value has to be retained before the old one is
	// released. In the other order the count would reach 0 and the object would be freed just
	// before being stored again.
	ZelListSetValue_ZelSceneObject(list, ZelListGetValue_ZelSceneObject(list, 1), 1, false);
	ASSERT_EQ(ZelHeap_getReferenceCount(object), 1);
	// Takes out the null slot; removing an item that holds nothing has nothing to release.
	ZelListRemoveLastValue_ZelSceneObject(list);
	EXPECT_EQ(ZelListGetCount_ZelSceneObject(list), 1u);
	size_t registered = ZelHeap_getRegisteredCount();
	ZelList_ZelSceneObject_release(list);
	// The list and its object are at least two values, so the count has to fall by more than one.
	EXPECT_LT(ZelHeap_getRegisteredCount(), registered - 1);  // the list and its object
}

TEST_F(ZelValueListsTest, TenThousandAnchorsUnderTheirNonStrictOrderSortIntoAPermutation)
{
	// A fixed seed gives the same anchors in each run, so a failure can be repeated.
	std::mt19937 random(34);
	std::vector<ZelAnchor> anchors(10000);
	// There are only 3 x 3 = 9 different anchors for 10000 places, so the sort meets long runs of
	// equal items.
	for (ZelAnchor &anchor : anchors)
		anchor = ZelAnchor_make(ZelHorizontalAlignment(random() % 3), ZelVerticalAlignment(random() % 3));
	// The list takes its own copy, and the vector stays unsorted as the reference for the
	// comparison below.
	ZelList_ZelAnchor list = ZelListCreateWithValueArray_ZelAnchor(anchors.data(), anchors.size());
	ZelList_ZelAnchor_retain(list);
	ZelListSort_ZelAnchor(list);
	// The data pointer belongs to the list, so the items are copied out while the list is still
	// held.
	std::vector<ZelAnchor> sorted(ZelListGetData_ZelAnchor(list), ZelListGetData_ZelAnchor(list) + ZelListGetCount_ZelAnchor(list));
	// Checks that no item was lost, doubled or altered. It does not check the order they ended up
	// in.
	EXPECT_TRUE(std::is_permutation(sorted.begin(), sorted.end(), anchors.begin(), anchors.end()));
	ZelList_ZelAnchor_release(list);
}

TEST_F(ZelValueListsTest, LayerListsReadEveryItemAsALayerOrNoLayer)
{
	const ZelTransform2d identity = {{0, 0}, 0, {1, 1}};
	ZelLayer group = ZelLayer_makeGroup(nullptr, identity);
	ZelLayer_retain(group);
	// The JSON of a real layer serves as input and as the expected output, so the test does not
	// depend on its exact form.
	std::string groupJson = take(ZelLayer_getString(group));
	ZelLayer_release(group);

	// Only objects of a known kind are layers; null, empty, unknown kinds and other JSON are no layer.
	json_object *json = json_tokener_parse(("[" + groupJson + ",null,{\"type\":\"empty\"},{\"type\":\"cloud\"},{},5]").c_str());
	ZelList_ZelLayer list = ZelList_ZelLayer_makeFromJson(json);
	json_object_put(json);
	ZelList_ZelLayer_retain(list);
	// All six items are kept, so each position still matches its item in the JSON.
	ASSERT_EQ(ZelListGetCount_ZelLayer(list), 6u);
	ZelLayer read = ZelListGetValue_ZelLayer(list, 1);
	ASSERT_NE(read, nullptr);
	EXPECT_EQ(ZelHeap_getReferenceCount(read), 1);
	// A layer read from JSON writes the same JSON again.
	EXPECT_EQ(take(ZelLayer_getString(read)), groupJson);
	for (uint64_t position = 2; position <= 6; ++position)
		EXPECT_EQ(ZelListGetValue_ZelLayer(list, position), nullptr) << position;
	// What the unreadable items contained is not kept: the unknown kinds, the empty object and the
	// number are all written as null.
	EXPECT_EQ(take(ZelList_ZelLayer_getString(list)), "[" + groupJson + ",null,null,null,null,null]");
	EXPECT_EQ(occurrences(take(ZelList_ZelLayer_getSummary(list)), "<li>No object</li>"), 5u);

	// Growth fills with no layer, which holds nothing; the default of an empty list is no layer too.
	ZelListSetValue_ZelLayer(list, read, 9, true);
	EXPECT_EQ(ZelListGetCount_ZelLayer(list), 9u);
	EXPECT_EQ(ZelListGetValue_ZelLayer(list, 8), nullptr);
	EXPECT_EQ(ZelHeap_getReferenceCount(read), 2);
	EXPECT_EQ(ZelListGetValue_ZelLayer(nullptr, 1), nullptr);
	EXPECT_EQ(ZelList_ZelLayer_makeFromJson(nullptr), nullptr);
	ZelList_ZelLayer_release(list);
}

TEST_F(ZelValueListsTest, LayerListsAndSceneObjectListsAreOneKindOfList)
{
	const ZelTransform2d identity = {{0, 0}, 0, {1, 1}};
	// Neither child has a holder yet. The group made from them takes the first reference on each,
	// so they live as long as something made below holds them.
	ZelLayer a = ZelLayer_makeEmpty();
	ZelLayer b = ZelLayer_makeEmpty();
	ZelLayer group = ZelLayer_makeGroup2(a, b, identity);
	ZelLayer_retain(group);

	// A group's children come as a layer list that a new group takes in the same order.
	ZelList_ZelLayer children = ZelLayer_getChildLayers(group);
	ZelList_ZelLayer_retain(children);
	ASSERT_EQ(ZelListGetCount_ZelLayer(children), 2u);
	EXPECT_EQ(ZelListGetValue_ZelLayer(children, 1), a);
	EXPECT_EQ(ZelHeap_getReferenceCount(a), 2);  // the first group and the list
	// The new group takes its own references and does not depend on the list afterwards, which is
	// why the list can be changed and released before the group.
	ZelLayer regrouped = ZelLayer_makeGroup(children, identity);
	ZelLayer_retain(regrouped);
	ZelList_ZelSceneObject grouped = ZelSceneObject_getChildObjects(regrouped);
	ASSERT_EQ(ZelListGetCount_ZelSceneObject(grouped), 2u);
	EXPECT_EQ(ZelListGetValue_ZelSceneObject(grouped, 1), a);
	EXPECT_EQ(ZelListGetValue_ZelSceneObject(grouped, 2), b);
	// Held by the first group, by the list of children and by the second group. The list of child
	// objects adds none, and the test neither retains nor releases it.
	EXPECT_EQ(ZelHeap_getReferenceCount(b), 3);

	// Either instance's functions work on a list the other made, with the same bookkeeping.
	ZelListAppendValue_ZelSceneObject(children, a);
	ZelListRemoveFirstValue_ZelLayer(children);
	EXPECT_EQ(ZelListGetCount_ZelLayer(children), 2u);
	EXPECT_EQ(ZelHeap_getReferenceCount(a), 3);
	ZelList_ZelLayer_release(children);
	ZelLayer_release(regrouped);
	// Releasing the list and the second group took one reference each, 3 - 2 = 1, and the first
	// group is the holder that remains.
	EXPECT_EQ(ZelHeap_getReferenceCount(a), 1);
	// The last holder goes, and both children are freed with it.
	ZelLayer_release(group);
	// No group gives no list, rather than an empty one.
	EXPECT_EQ(ZelLayer_getChildLayers(nullptr), nullptr);
}

} // namespace
