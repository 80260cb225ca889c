// Every initial value of the application's composition read through its
// port type's real reader (the libraries' own types, not test doubles): no
// value may fall back to the type's default unless it means the default, and
// what a reader makes, its writer writes back in a form the reader reads the same.

#include "ZelInitialValueDefaults.h"
#include "ZelInitialValueTable.h"

#include "ZelAnchor.h"
#include "ZelBoolean.h"
#include "ZelColor.h"
#include "ZelCoordinateUnit.h"
#include "ZelCurve.h"
#include "ZelCurveEasing.h"
#include "ZelDurationType.h"
#include "ZelFileType.h"
#include "ZelFont.h"
#include "ZelHorizontalAlignment.h"
#include "ZelInteger.h"
#include "ZelKey.h"
#include "ZelList_ZelReal.h"
#include "ZelLoopType.h"
#include "ZelMathExpressionList.h"
#include "ZelModifierKey.h"
#include "ZelMouseButton.h"
#include "ZelMultisample.h"
#include "ZelOrientation.h"
#include "ZelPoint2d.h"
#include "ZelRange.h"
#include "ZelReal.h"
#include "ZelScreen.h"
#include "ZelText.h"
#include "ZelVerticalAlignment.h"
#include "ZelVideoOptimization.h"
#include "ZelWrapMode.h"

#include "ZelHeap.h"

#include <json-c/json.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <utility>

namespace
{

/// The JSON text of what `json` reads as through T (a value made, held and released here).
template <typename T, T (*Make)(json_object *), void (*Retain)(T), void (*Release)(T), char *(*GetString)(T)>
std::string readAs(json_object *json)
{
	T value = Make(json);
	Retain(value);
	char *text = GetString(value);
	std::string result = text ? text : "(null)";
	free(text);
	Release(value);
	return result;
}

using Reader = std::string (*)(json_object *);
#define READER(T) {#T, &readAs<T, T##_makeFromJson, T##_retain, T##_release, T##_getString>}

const std::map<std::string, Reader> readers = {
	READER(ZelAnchor), READER(ZelBoolean), READER(ZelColor), READER(ZelCoordinateUnit), READER(ZelCurve),
	READER(ZelCurveEasing), READER(ZelDurationType), READER(ZelFileType), READER(ZelFont),
	READER(ZelHorizontalAlignment), READER(ZelInteger), READER(ZelKey), READER(ZelList_ZelReal), READER(ZelLoopType),
	READER(ZelMathExpressionList), READER(ZelModifierKey), READER(ZelMouseButton), READER(ZelMultisample), READER(ZelOrientation),
	READER(ZelPoint2d), READER(ZelRange), READER(ZelReal), READER(ZelScreen), READER(ZelText),
	READER(ZelVerticalAlignment), READER(ZelVideoOptimization), READER(ZelWrapMode),
};

std::string readText(Reader reader, const std::string &text)
{
	json_object *json = json_tokener_parse(text.c_str());
	std::string result = reader(json);
	json_object_put(json);
	return result;
}

const auto &meantAsDefault = zel::test::initialValuesMeantAsDefault;


TEST(ZelInitialValueTypesTest, EveryInitialValueReadsThroughItsTypeWithoutFallingBack)
{
	ASSERT_EQ(zel::test::initialValueCount, 914u);
	size_t registeredAtStart = ZelHeap_getRegisteredCount();
	std::set<std::pair<std::string, std::string>> seenDefaults;
	std::map<std::string, size_t> withoutReader;
	for (size_t i = 0; i < zel::test::initialValueCount; ++i)
	{
		const zel::test::InitialValue &initial = zel::test::initialValues[i];
		auto found = readers.find(initial.type);
		if (found == readers.end())
		{
			++withoutReader[initial.type];
			continue;
		}
		Reader reader = found->second;
		json_object *json = json_tokener_parse(initial.json);
		ASSERT_NE(json, nullptr) << initial.port << " = " << initial.json;
		std::string value = reader(json);
		json_object_put(json);
		std::string fallback = reader(nullptr);
		if (value == fallback)
		{
			seenDefaults.insert({initial.type, initial.json});
			EXPECT_EQ(meantAsDefault.count({initial.type, initial.json}), 1u)
				<< initial.port << " = " << initial.json << " reads as the " << initial.type << " default " << fallback;
		}
		EXPECT_EQ(readText(reader, value), value) << initial.port << " = " << initial.json << " written back as " << value;
	}
	EXPECT_EQ(seenDefaults, meantAsDefault) << "each value listed as meaning the default occurs and reads so";
	// Every port type of the tables has its module.
	EXPECT_EQ(withoutReader, (std::map<std::string, size_t>{}));
	EXPECT_EQ(ZelHeap_getRegisteredCount(), registeredAtStart);
}

}
