#pragma once
// A reference-counted element type for list tests: a registered record with an
// id and a summary text. Its deallocator records the ids it frees, in order.

#include "ZelGenericList.h"

#include <json-c/json.h>

#include <string>
#include <vector>

struct ZelTestObjectRecord
{
	int id;
	std::string summary;
};
typedef ZelTestObjectRecord *ZelTestObject;

extern "C" {
/// A JSON integer gives a new object (count 0) with that id; anything else NULL.
ZelTestObject ZelTestObject_makeFromJson(json_object *json);
json_object *ZelTestObject_getJson(ZelTestObject object);
char *ZelTestObject_getSummary(ZelTestObject object);
/// Equal ids (NULL equals only NULL).
bool ZelTestObject_areEqual(ZelTestObject a, ZelTestObject b);
/// Ids in ascending order; NULL after every object.
bool ZelTestObject_isLessThan(ZelTestObject a, ZelTestObject b);
void ZelTestObject_retain(ZelTestObject object);
void ZelTestObject_release(ZelTestObject object);
}

/// The number of ZelTestObject_isLessThan calls since the last call; clears it.
size_t takeTestObjectComparisonCount();
/// While true, ZelTestObject_isLessThan answers at random (no order at all).
void setTestObjectComparisonChaotic(bool chaotic);

/// A new registered object (count 0).
ZelTestObject makeTestObject(int id, std::string summary = "");
/// The ids of the objects freed since the last call, in order; clears the record.
std::vector<int> takeFreedTestObjects();

ZEL_LIST_DECLARE_FULL(ZelTestObject)
