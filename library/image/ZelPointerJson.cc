#include "ZelPointerJson.h"

#include "ZelHeap.h"
#include "ZelRuntimeHandles.h"

#include <cstdint>

namespace
{
void releaseHeldObject(json_object *, void *object)
{
	ZelRelease(object);
}
}

json_object *zel::image::makePointerJson(const void *object, const char *kind)
{
	if (!object)
		return nullptr;
	ZelRuntimeHandles_issue(object, kind);
	json_object *json = json_object_new_object();
	json_object_object_add(json, "pointer", json_object_new_int64((int64_t)reinterpret_cast<uintptr_t>(object)));
	return json;
}

void *zel::image::readPointerJson(json_object *json, const char *kind, bool *hasPointer)
{
	json_object *pointer = nullptr;
	bool has = json && json_object_is_type(json, json_type_object) && json_object_object_get_ex(json, "pointer", &pointer)
		&& json_object_is_type(pointer, json_type_int);
	if (hasPointer)
		*hasPointer = has;
	if (!has)
		return nullptr;
	void *object = ZelRuntimeHandles_retainIssued((uint64_t)json_object_get_int64(pointer), kind);
	if (object)
		// Setting user data first runs the delete function of any earlier user data,
		// so a JSON object read twice still holds one reference.
		json_object_set_userdata(json, object, releaseHeldObject);
	return object;
}
