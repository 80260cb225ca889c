// The value-type convention: JSON texts, conversions, enumerations (on
// ZelCoordinateUnit and on a table of the test's own), the element-less list
// module and the metadata texts.

#include "ZelBoolean.h"
#include "ZelCoordinateUnit.h"
#include "ZelInteger.h"
#include "ZelList.h"
#include "ZelList_ZelBoolean.h"
#include "ZelList_ZelCoordinateUnit.h"
#include "ZelList_ZelInteger.h"
#include "ZelList_ZelReal.h"
#include "ZelReal.h"

#include "ZelHeap.h"

#include "TypeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

TEST(ZelTypeConvention, JsonTextIsPlainWithEscapedSlashes)
{
	json_object *json = json_object_new_object();
	json_object_object_add(json, "path", json_object_new_string("a/b"));
	json_object_object_add(json, "n", json_object_new_int(1));
	EXPECT_EQ(takeText(zel::type::makeJsonText(json)), "{\"path\":\"a\\/b\",\"n\":1}");
	EXPECT_EQ(takeText(zel::type::makeJsonText(nullptr)), "null");
}

TEST(ZelTypeConvention, DoublesBecomeIntegersBySaturating)
{
	struct Case
	{
		double value;
		int64_t int64;
		int32_t int32;
	} cases[] = {
		{2.9, 2, 2},
		{-2.9, -2, -2},
		{(double)NAN, 0, 0},
		{(double)INFINITY, INT64_MAX, INT32_MAX},
		{-(double)INFINITY, INT64_MIN, INT32_MIN},
		{9223372036854775808.0, INT64_MAX, INT32_MAX},
		{-9223372036854775808.0, INT64_MIN, INT32_MIN},
		{3e9, 3000000000, INT32_MAX},
		{-2147483648.5, -2147483648, INT32_MIN},
	};
	for (const Case &c : cases)
	{
		EXPECT_EQ(zel::type::saturateToInt64(c.value), c.int64) << c.value;
		EXPECT_EQ(zel::type::saturateToInt32(c.value), c.int32) << c.value;
	}
}

ZelCoordinateUnit unitFromJson(const char *text)
{
	return readJson(text, ZelCoordinateUnit_makeFromJson);
}

TEST(ZelCoordinateUnit, ReadsOnlyExactKeys)
{
	EXPECT_EQ(unitFromJson("\"pixels\""), ZelCoordinateUnit_Pixels);
	EXPECT_EQ(unitFromJson("\"zel\""), ZelCoordinateUnit_Zel);
	EXPECT_EQ(unitFromJson("\"Pixels\""), ZelCoordinateUnit_Points);
	EXPECT_EQ(unitFromJson("\"pixels \""), ZelCoordinateUnit_Points);
	EXPECT_EQ(unitFromJson("1"), ZelCoordinateUnit_Points);
	EXPECT_EQ(unitFromJson("\"\""), ZelCoordinateUnit_Points);
	EXPECT_EQ(ZelCoordinateUnit_makeFromJson(nullptr), ZelCoordinateUnit_Points);
}

TEST(ZelCoordinateUnit, WritesKeysAndLabelsWithTheDefaultOutsideTheTable)
{
	EXPECT_EQ(takeText(ZelCoordinateUnit_getString(ZelCoordinateUnit_Pixels)), "\"pixels\"");
	EXPECT_EQ(jsonText(ZelCoordinateUnit_getJson(static_cast<ZelCoordinateUnit>(7))), "\"points\"");
	EXPECT_EQ(takeText(ZelCoordinateUnit_getSummary(ZelCoordinateUnit_Zel)), "Zel Coordinates");
	EXPECT_EQ(takeText(ZelCoordinateUnit_getSummary(static_cast<ZelCoordinateUnit>(7))), "Points");
	EXPECT_TRUE(ZelCoordinateUnit_isLessThan(ZelCoordinateUnit_Points, ZelCoordinateUnit_Zel));
	EXPECT_FALSE(ZelCoordinateUnit_areEqual(ZelCoordinateUnit_Points, ZelCoordinateUnit_Zel));
}

TEST(ZelCoordinateUnit, AllowedValuesAreANewListInAscendingOrder)
{
	ZelList_ZelCoordinateUnit list = ZelCoordinateUnit_getAllowedValues();
	EXPECT_EQ(ZelHeap_getReferenceCount(list), 0);
	EXPECT_EQ(takeText(ZelList_ZelCoordinateUnit_getString(list)), "[\"points\",\"pixels\",\"zel\"]");
	ZelList_ZelCoordinateUnit_retain(list);
	ZelList_ZelCoordinateUnit_release(list);
	EXPECT_EQ(ZelHeap_getReferenceCount(list), -1); // freed

	ZelList_ZelBoolean booleans = ZelBoolean_getAllowedValues();
	EXPECT_EQ(takeText(ZelList_ZelBoolean_getString(booleans)), "[false,true]");
	ZelList_ZelBoolean_retain(booleans);
	ZelList_ZelBoolean_release(booleans);
}

// An enumeration with a second key, gaps in its values, an empty text outside
// the table and an allowed-values order of its own.
const zel::type::EnumerationValue sparseValues[] = {
	{8, "eight", "Eight"},
	{0, "zero", "Zero"},
	{2, "two", "Two"},
	{8, "huit", "Huit"},
};
const uint32_t sparseOrder[] = {8, 2};

TEST(ZelEnumeration, SecondKeysGapsEmptyTextsAndOrder)
{
	zel::type::Enumeration sorted(sparseValues, 2, zel::type::OutOfRange::EmptyText);
	EXPECT_EQ(readJson("\"huit\"", [&](json_object *j) { return sorted.makeFromJson(j); }), 8u);
	EXPECT_EQ(readJson("\"eight\"", [&](json_object *j) { return sorted.makeFromJson(j); }), 8u);
	EXPECT_EQ(readJson("\"nine\"", [&](json_object *j) { return sorted.makeFromJson(j); }), 2u);
	EXPECT_STREQ(sorted.getKey(8), "eight");
	EXPECT_STREQ(sorted.getKey(5), "");
	EXPECT_EQ(takeText(sorted.getSummary(5)), "");
	EXPECT_EQ(sorted.allowedValues(), (std::vector<uint32_t>{0, 2, 8}));

	zel::type::Enumeration ordered(sparseValues, 0, zel::type::OutOfRange::DefaultKey, sparseOrder);
	EXPECT_EQ(ordered.allowedValues(), (std::vector<uint32_t>{8, 2}));
	EXPECT_EQ(jsonText(ordered.getJson(3)), "\"zero\"");
	EXPECT_EQ(takeText(ordered.getSummary(3)), "Zero");
}

TEST(ZelElementlessList, ReadsAndWritesNothing)
{
	json_object *json = json_tokener_parse("[1,2]");
	EXPECT_EQ(ZelList_makeFromJson(json), nullptr);
	EXPECT_EQ(ZelList_makeFromJson(nullptr), nullptr);
	json_object_put(json);
	int dummy;
	EXPECT_EQ(ZelList_getJson(&dummy), nullptr);
	EXPECT_EQ(ZelList_getSummary(nullptr), nullptr);
	char *first = ZelList_getString(nullptr);
	char *second = ZelList_getString(&dummy);
	EXPECT_STREQ(first, "null");
	EXPECT_STREQ(second, "null");
	EXPECT_NE(first, second);
	free(first);
	free(second);
	ZelList_retain(nullptr);
	ZelList_release(nullptr);

	ZelList_ZelReal list = ZelListCreate_ZelReal();
	ZelList_retain(list);
	EXPECT_EQ(ZelHeap_getReferenceCount(list), 1);
	ZelList_release(list);
	EXPECT_EQ(ZelHeap_getReferenceCount(list), -1);
}

TEST(ZelModuleDetails, EveryTextIsAJsonObjectNamingItsModule)
{
	struct Case
	{
		const char *text;
		const char *title;
	} cases[] = {
		{ZelBoolean__moduleDetails, "Boolean"},
		{ZelInteger__moduleDetails, "Integer"},
		{ZelReal__moduleDetails, "Real"},
		{ZelCoordinateUnit__moduleDetails, "Coordinate Unit"},
		{ZelList__moduleDetails, "ZelGenericType1 List"},
		{ZelList_ZelBoolean__moduleDetails, "ZelGenericType1 List"},
		{ZelList_ZelInteger__moduleDetails, "ZelGenericType1 List"},
		{ZelList_ZelReal__moduleDetails, "ZelGenericType1 List"},
		{ZelList_ZelCoordinateUnit__moduleDetails, "ZelGenericType1 List"},
	};
	for (const Case &c : cases)
	{
		json_object *json = json_tokener_parse(c.text);
		ASSERT_TRUE(json_object_is_type(json, json_type_object)) << c.text;
		json_object *title = nullptr;
		EXPECT_TRUE(json_object_object_get_ex(json, "title", &title));
		EXPECT_STREQ(json_object_get_string(title), c.title);
		json_object_put(json);
	}
	EXPECT_STREQ(ZelReal__moduleDetails,
				 "{\"title\":\"Real\",\"description\":\"A floating-point number.\",\"keywords\":[\"double\",\"float\",\"number\"],"
				 "\"version\":\"1.0.0\",\"dependencies\":[\"ZelList_ZelReal\",\"ZelInteger\",\"ZelText\"]}");
	EXPECT_STREQ(ZelList_ZelCoordinateUnit__moduleDetails,
				 "{\"title\":\"ZelGenericType1 List\",\"keywords\":[],\"version\":\"1.0.0\",\"dependencies\":[\"ZelInteger\"],"
				 "\"genericTypes\":{\"ZelGenericType1\":{}},\"specializedModule\":{\"title\":\"Coordinate Unit List\","
				 "\"genericModule\":\"ZelList\",\"specializedTypes\":{\"ZelGenericType1\":\"ZelCoordinateUnit\"}}}");
	EXPECT_STREQ(ZelList__moduleDetails,
				 "{ \"title\" : \"ZelGenericType1 List\", \"keywords\" : [ ], \"version\" : \"1.0.0\", "
				 "\"dependencies\" : [ \"ZelInteger\" ], \"genericTypes\" : { \"ZelGenericType1\" : {} } }");
}

}
