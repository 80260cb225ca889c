/*
 * Implements the list element type whose frees and comparisons tests can observe. Objects are
 * registered with a deallocator that logs their ids, and the ordering function counts its calls.
 * Both records are global to the process and are cleared by taking them, so a test should take
 * them first to drop what earlier tests left.
 */
#include "TestObject.h"

#include "ZelGenericListDefinition.h"
#include "ZelHeap.h"

#include <cstdlib>

namespace
{
std::vector<int> freed;
size_t comparisons = 0;
bool chaoticComparison = false;

void freeTestObject(void *pointer)
{
	ZelTestObject object = static_cast<ZelTestObject>(pointer);
	// The id has to be read before the record is deleted.
	freed.push_back(object->id);
	delete object;
}
}

ZelTestObject makeTestObject(int id, std::string summary)
{
	ZelTestObject object = new ZelTestObjectRecord{id, std::move(summary)};
	ZelRegister(object, freeTestObject);
	return object;
}

std::vector<int> takeFreedTestObjects()
{
	std::vector<int> result;
	result.swap(freed);
	return result;
}

extern "C" ZelTestObject ZelTestObject_makeFromJson(json_object *json)
{
	if (!json_object_is_type(json, json_type_int))
		return nullptr;
	return makeTestObject(json_object_get_int(json));
}

extern "C" json_object *ZelTestObject_getJson(ZelTestObject object)
{
	return object ? json_object_new_int(object->id) : nullptr;
}

extern "C" char *ZelTestObject_getSummary(ZelTestObject object)
{
	return zel::type::copyText(object ? object->summary.c_str() : "");
}

extern "C" bool ZelTestObject_areEqual(ZelTestObject a, ZelTestObject b)
{
	if (!a || !b)
		return a == b;
	return a->id == b->id;
}

size_t takeTestObjectComparisonCount()
{
	size_t count = comparisons;
	comparisons = 0;
	return count;
}

void setTestObjectComparisonChaotic(bool chaotic)
{
	chaoticComparison = chaotic;
}

extern "C" bool ZelTestObject_isLessThan(ZelTestObject a, ZelTestObject b)
{
	++comparisons;
	// Chaotic calls are still counted, since the increment comes first.
	if (chaoticComparison)
		return arc4random() & 1;
	// True only for an object against null; two nulls give false, which keeps the order strict.
	if (!a || !b)
		return a && !b;
	return a->id < b->id;
}

extern "C" void ZelTestObject_retain(ZelTestObject object)
{
	ZelRetain(object);
}

extern "C" void ZelTestObject_release(ZelTestObject object)
{
	ZelRelease(object);
}

ZEL_LIST_DEFINE_FULL(ZelTestObject, "Test Object")
