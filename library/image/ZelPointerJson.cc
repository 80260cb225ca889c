/*
 * Lets JSON carry an object's address within this process and turns it back into a live reference.
 * A table under one lock counts, per object, the written texts not yet read; a read by a new JSON
 * object uses one up, and forgetPointer clears what is left when the object goes.
 */
#include "ZelPointerJson.h"

#include "ZelHeap.h"
#include "ZelModuleLog.h"
#include "ZelRuntimeHandles.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace
{
// Never deleted, like the map below, so calls made late during process exit still find it.
std::mutex &countsLock(void)
{
	static std::mutex *lock = new std::mutex;
	return *lock;
}
/// Serialisations written and not yet taken, by object.
std::unordered_map<const void *, uint64_t> &untaken(void)
{
	static auto *counts = new std::unordered_map<const void *, uint64_t>;
	return *counts;
}

void releaseHeldObject(json_object *, void *object)
{
	ZelRelease(object);
}
}

json_object *zel::image::makePointerJson(const void *object, const char *kind)
{
	if (!object)
		return nullptr;
	{
		std::lock_guard<std::mutex> guard(countsLock());
		++untaken()[object];
	}
	ZelRuntimeHandles_issue(object, kind);
	json_object *json = json_object_new_object();
	json_object_object_add(json, "pointer", json_object_new_int64((int64_t)reinterpret_cast<uintptr_t>(object)));
	return json;
}

void *zel::image::readPointerJson(json_object *json, const char *kind, json_object_delete_fn *release)
{
	json_object *pointer = nullptr;
	if (!json || !json_object_is_type(json, json_type_object) || !json_object_object_get_ex(json, "pointer", &pointer)
		|| !json_object_is_type(pointer, json_type_int))
		return nullptr;
	void *object = ZelRuntimeHandles_retainIssued((uint64_t)json_object_get_int64(pointer), kind);
	if (!object)
		return nullptr;
	if (json_object_get_userdata(json) == object)
	{
		// This JSON object took its serialisation already and still holds it.
		ZelRelease(object);
		return object;
	}
	bool taken = false;
	{
		std::lock_guard<std::mutex> guard(countsLock());
		auto found = untaken().find(object);
		if (found != untaken().end() && found->second > 0)
		{
			taken = true;
			if (--found->second == 0)
				untaken().erase(found);
		}
	}
	if (!taken)
	{
		ZEL_LOG_ERROR("Ignoring a reference to a %s whose serialised references have all been read.", kind);
		// Must run outside the lock: dropping the last reference can lead to forgetPointer, which
		// takes the same lock.
		ZelRelease(object);
		return nullptr;
	}
	json_object_set_userdata(json, object, release ? release : releaseHeldObject);
	return object;
}

// Without this, a later object at the same address would inherit the old count, and texts written
// for its predecessor could use it up.
void zel::image::forgetPointer(const void *object)
{
	ZelRuntimeHandles_revoke(object);
	std::lock_guard<std::mutex> guard(countsLock());
	untaken().erase(object);
}
