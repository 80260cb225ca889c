// Every list instance of the program: each documented operation links, the
// module details name the element type, and the JSON of an empty list and of
// no list differ ("[]" versus "null").

#include "ZelList_ZelAnchor.h"
#include "ZelList_ZelAudioInputDevice.h"
#include "ZelList_ZelAudioOutputDevice.h"
#include "ZelList_ZelAudioSamples.h"
#include "ZelList_ZelBlendMode.h"
#include "ZelList_ZelBoolean.h"
#include "ZelList_ZelColor.h"
#include "ZelList_ZelCoordinateUnit.h"
#include "ZelList_ZelCursor.h"
#include "ZelList_ZelCurve.h"
#include "ZelList_ZelCurveEasing.h"
#include "ZelList_ZelDurationType.h"
#include "ZelList_ZelFileType.h"
#include "ZelList_ZelHorizontalAlignment.h"
#include "ZelList_ZelImage.h"
#include "ZelList_ZelImageColorDepth.h"
#include "ZelList_ZelImageWrapMode.h"
#include "ZelList_ZelInteger.h"
#include "ZelList_ZelInteraction.h"
#include "ZelList_ZelInteractionType.h"
#include "ZelList_ZelKey.h"
#include "ZelList_ZelLayer.h"
#include "ZelList_ZelUiTheme.h"
#include "ZelList_ZelLoopType.h"
#include "ZelList_ZelModifierKey.h"
#include "ZelList_ZelMouseButton.h"
#include "ZelList_ZelMultisample.h"
#include "ZelList_ZelNumberFormat.h"
#include "ZelList_ZelOrientation.h"
#include "ZelList_ZelPoint2d.h"
#include "ZelList_ZelPoint3d.h"
#include "ZelList_ZelPoint4d.h"
#include "ZelList_ZelReal.h"
#include "ZelList_ZelSceneObject.h"
#include "ZelList_ZelScreen.h"
#include "ZelList_ZelText.h"
#include "ZelList_ZelTextCase.h"
#include "ZelList_ZelTime.h"
#include "ZelList_ZelTimeUnit.h"
#include "ZelList_ZelUrl.h"
#include "ZelList_ZelUuid.h"
#include "ZelList_ZelVerticalAlignment.h"
#include "ZelList_ZelVideoOptimization.h"
#include "ZelList_ZelWindowProperty.h"
#include "ZelList_ZelWrapMode.h"

#include "ZelHeap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{

/// One instance: its element type's name, the addresses of its operations
/// (all of them named here, so the test links only if every one exists), and
/// three type-erased calls for what every instance shares.
struct Instance
{
	// Comes from the macro argument as text, so it is spelled exactly like the type. The tests
	// search for it in the module details and use it as the key into the table of titles.
	const char *element;
	// Tells whether the instance also has the four operations that compare elements, and so which
	// operation count the first test expects.
	bool full;
	std::vector<const void *> operations;
	const char *moduleDetails;
	// Gives a list without a holder as a plain pointer, so that instances of different list types
	// fit one signature. The caller has to retain it before release can free it.
	void *(*create)();
	// The text belongs to the caller, who frees it; that also holds for the "null" given for a
	// null list.
	char *(*getString)(void *list);
	void (*release)(void *list);
};

// Expands to 27 addresses separated by commas, ready to stand inside the braces of a vector.
// Naming a function here is what makes the linker look for it. An operation added to or taken from
// this list changes the 27 that the first test expects.
#define REDUCED_OPERATIONS(T)                                                                                        \
	reinterpret_cast<const void *>(&ZelListCreate_##T), reinterpret_cast<const void *>(&ZelListCreateWithCount_##T),  \
		reinterpret_cast<const void *>(&ZelListCreateWithValueArray_##T),                                               \
		reinterpret_cast<const void *>(&ZelListCopy_##T), reinterpret_cast<const void *>(&ZelListDestroy_##T),          \
		reinterpret_cast<const void *>(&ZelListGetCount_##T), reinterpret_cast<const void *>(&ZelListGetValue_##T),     \
		reinterpret_cast<const void *>(&ZelListGetData_##T), reinterpret_cast<const void *>(&ZelListForeach_##T),       \
		reinterpret_cast<const void *>(&ZelListSetValue_##T), reinterpret_cast<const void *>(&ZelListInsertValue_##T),  \
		reinterpret_cast<const void *>(&ZelListAppendValue_##T),                                                        \
		reinterpret_cast<const void *>(&ZelListPrependValue_##T),                                                       \
		reinterpret_cast<const void *>(&ZelListExchangeValues_##T),                                                     \
		reinterpret_cast<const void *>(&ZelListRemoveAll_##T),                                                          \
		reinterpret_cast<const void *>(&ZelListRemoveFirstValue_##T),                                                   \
		reinterpret_cast<const void *>(&ZelListRemoveLastValue_##T),                                                    \
		reinterpret_cast<const void *>(&ZelListRemoveValue_##T), reinterpret_cast<const void *>(&ZelListReverse_##T),   \
		reinterpret_cast<const void *>(&ZelListShuffle_##T), reinterpret_cast<const void *>(&ZelListSubset_##T),        \
		reinterpret_cast<const void *>(&ZelList_##T##_makeFromJson),                                                    \
		reinterpret_cast<const void *>(&ZelList_##T##_getJson),                                                         \
		reinterpret_cast<const void *>(&ZelList_##T##_getSummary),                                                      \
		reinterpret_cast<const void *>(&ZelList_##T##_getString),                                                       \
		reinterpret_cast<const void *>(&ZelList_##T##_retain), reinterpret_cast<const void *>(&ZelList_##T##_release)

// Puts four operations after the reduced 27, which makes 31: sorting, removing duplicates,
// equality and order. A type belongs in this variant only if all four exist for it, otherwise the
// program does not link.
#define FULL_OPERATIONS(T)                                                                                           \
	REDUCED_OPERATIONS(T), reinterpret_cast<const void *>(&ZelListSort_##T),                                         \
		reinterpret_cast<const void *>(&ZelListRemoveDuplicates_##T),                                                   \
		reinterpret_cast<const void *>(&ZelList_##T##_areEqual), reinterpret_cast<const void *>(&ZelList_##T##_isLessThan)

// Builds one table row. The third argument is pasted in front of _OPERATIONS, so FULL selects
// FULL_OPERATIONS; operands of a paste are not expanded first, which is why the names FULL and
// REDUCED can also be macros themselves. The lambdas capture nothing and therefore convert to the
// plain function pointers of Instance, and each casts the pointer back to the list type it was
// made with.
#define INSTANCE(T, variant, VARIANT)                                                                              \
	Instance                                                                                                       \
	{                                                                                                              \
		#T, variant, {VARIANT##_OPERATIONS(T)}, ZelList_##T##__moduleDetails,                                      \
			[]() -> void * { return ZelListCreate_##T(); },                                                        \
			[](void *list) { return ZelList_##T##_getString(static_cast<ZelList_##T>(list)); },                    \
			[](void *list) { ZelList_##T##_release(static_cast<ZelList_##T>(list)); }                              \
	}
#define REDUCED(T) INSTANCE(T, false, REDUCED)
#define FULL(T) INSTANCE(T, true, FULL)

// The table is built on the first call and shared by all tests after that, so they can go through
// it by reference. A new list type has to be entered here, with the variant that matches its
// functions, to be covered by the tests below.
const std::vector<Instance> &instances()
{
	static const std::vector<Instance> all = {
		// core
		FULL(ZelBoolean), FULL(ZelInteger), FULL(ZelReal), FULL(ZelCoordinateUnit),
		// text, url
		FULL(ZelText), REDUCED(ZelTextCase), FULL(ZelUrl), REDUCED(ZelUuid), REDUCED(ZelFileType),
		// geometry
		FULL(ZelPoint2d), FULL(ZelPoint3d), FULL(ZelPoint4d), FULL(ZelColor), REDUCED(ZelCurve),
		REDUCED(ZelCurveEasing),
		// time
		FULL(ZelTime), FULL(ZelTimeUnit), FULL(ZelNumberFormat), REDUCED(ZelWrapMode), REDUCED(ZelDurationType),
		REDUCED(ZelLoopType),
		// layout
		FULL(ZelAnchor), FULL(ZelHorizontalAlignment), FULL(ZelVerticalAlignment), REDUCED(ZelBlendMode),
		FULL(ZelOrientation),
		// input
		REDUCED(ZelKey), REDUCED(ZelMouseButton), REDUCED(ZelModifierKey), FULL(ZelMultisample),
		REDUCED(ZelCursor), FULL(ZelInteraction), REDUCED(ZelInteractionType), FULL(ZelScreen),
		REDUCED(ZelWindowProperty),
		// audio, video
		FULL(ZelAudioOutputDevice), FULL(ZelAudioInputDevice), REDUCED(ZelAudioSamples),
		REDUCED(ZelVideoOptimization),
		// image, scene
		FULL(ZelImage), REDUCED(ZelImageColorDepth), REDUCED(ZelImageWrapMode), REDUCED(ZelSceneObject),
		REDUCED(ZelLayer),
		// widgets
		FULL(ZelUiTheme),
	};
	return all;
}

TEST(ZelListInstancesTest, EveryOperationOfEveryInstanceIsItsOwn)
{
	// Collects addresses across all instances and is not emptied between them, so an operation
	// shared by two element types is found as well as one listed twice for the same type. A linker
	// set to fold functions with identical code into one address would make this fail.
	std::set<const void *> seen;
	for (const Instance &instance : instances())
	{
		// Guards the macros themselves: 27 reduced operations, and 4 more make 31.
		EXPECT_EQ(instance.operations.size(), instance.full ? 31u : 27u) << instance.element;
		for (const void *operation : instance.operations)
		{
			EXPECT_NE(operation, nullptr) << instance.element;
			// The second part of the result of insert is false when the address was already in the
			// set.
			EXPECT_TRUE(seen.insert(operation).second) << instance.element << ": an operation shared with another";
		}
	}
}

TEST(ZelListInstancesTest, ModuleDetailsNameTheElementType)
{
	for (const Instance &instance : instances())
	{
		std::string details = instance.moduleDetails;
		// Searching backwards from position 0 can only match at the very start, so a result of 0
		// means that the text begins with this prefix.
		EXPECT_EQ(details.rfind("{\"title\":\"ZelGenericType1 List\",", 0), 0u) << details;
		// The quotes and the closing brace belong to the search text. Without them "ZelImage"
		// would also be found in the details of "ZelImageColorDepth".
		EXPECT_NE(details.find(std::string("\"specializedTypes\":{\"ZelGenericType1\":\"") + instance.element + "\"}"),
				  std::string::npos)
			<< details;
	}
}

TEST(ZelListInstancesTest, ModuleTitlesAreTheDocumentedOnes)
{
	// Holds only the instances whose specialized title is checked. Others, such as ZelBoolean, are
	// in the table of instances but not here.
	const std::map<std::string, std::string> titles = {
		{"ZelKey", "Key List"}, {"ZelMouseButton", "Mouse Button List"}, {"ZelModifierKey", "Modifier Key List"},
		{"ZelMultisample", "Multisampling List"}, {"ZelLoopType", "Loop Type List"},
		{"ZelNumberFormat", "Number Format List"}, {"ZelTextCase", "Text Case List"}, {"ZelTimeUnit", "Time Unit List"},
		{"ZelWrapMode", "Wrap Mode List"}, {"ZelVideoOptimization", "Video Playback Optimization List"},
		{"ZelInteraction", "UI Interaction List"}, {"ZelAudioOutputDevice", "Audio Output Device List"},
		{"ZelAudioInputDevice", "Audio Input Device List"}, {"ZelAnchor", "Anchor List"}, {"ZelImage", "Image List"},
		{"ZelSceneObject", "Scene Object List"}, {"ZelAudioSamples", "Audio Samples List"}, {"ZelScreen", "Screen List"},
		{"ZelWindowProperty", "Window Property List"}, {"ZelOrientation", "Orientation List"}, {"ZelLayer", "Layer List"},
		{"ZelUiTheme", "UI Theme List"},
	};
	// Counts the titles that were compared. Without it, a key here that matches no instance would
	// go unnoticed, since the loop only looks up names that the table of instances has.
	size_t checked = 0;
	for (const Instance &instance : instances())
	{
		auto found = titles.find(instance.element);
		// An instance without an entry is passed over and not counted.
		if (found == titles.end())
			continue;
		++checked;
		// The title has to be the first member of the specialized module, and the comma after its
		// closing quote shows that it ends there.
		EXPECT_NE(std::string(instance.moduleDetails).find("\"specializedModule\":{\"title\":\"" + found->second + "\","),
				  std::string::npos)
			<< instance.moduleDetails;
	}
	// Each element type stands in the table of instances once, so equal numbers mean that every
	// title met its instance.
	EXPECT_EQ(checked, titles.size()) << "every titled instance is in the table of instances";
}

TEST(ZelListInstancesTest, EmptyListIsAnEmptyArrayAndNoListIsNull)
{
	// Taken once for the whole loop. A value left behind shows up in the last line of the test,
	// which does not say which instance left it.
	size_t registeredAtStart = ZelHeap_getRegisteredCount();
	for (const Instance &instance : instances())
	{
		// A missing list is a valid argument here and still gives a text to be freed.
		char *none = instance.getString(nullptr);
		EXPECT_STREQ(none, "null") << instance.element;
		free(none);

		void *list = instance.create();
		// Reading the text of a list that nobody holds yet must not free it, since the list is
		// used again below.
		char *empty = instance.getString(list);
		EXPECT_STREQ(empty, "[]") << instance.element;
		free(empty);
		// A new list has no holder: retain-release through the instance frees it.
		ZelRetain(list);
		// The count goes from 1 to 0, which frees the list.
		instance.release(list);
	}
	EXPECT_EQ(ZelHeap_getRegisteredCount(), registeredAtStart);
}

} // namespace
