#pragma once
/**
 * The in-process JSON form {"pointer": address} of shaders and meshes.
 *
 * Writing issues a handle for the object (ZelRuntimeHandles.h) and counts one
 * serialisation of it; it takes no reference, so a text that is never read
 * back pins nothing. Reading honours only a handle this process issued for an
 * object of that kind that is still alive and has a serialisation not yet
 * taken: each serialisation is taken over by one JSON object. The reference
 * the read takes belongs to the JSON object that was read and is released
 * when that JSON object is freed. Private to this library; any thread.
 */

#include <json-c/json.h>

namespace zel::image
{
/// {"pointer": address} of `object`, issued under `kind`; NULL for NULL.
json_object *makePointerJson(const void *object, const char *kind);
/// The object that `json`'s "pointer" names, kept alive by `json` (its
/// user data, which `release`, or ZelRelease when NULL, lets go of when json-c
/// frees it); NULL when `json` has no pointer or names nothing this process
/// issued as `kind`, still alive, with a serialisation left to take.
void *readPointerJson(json_object *json, const char *kind, json_object_delete_fn *release = nullptr);
/// Forgets `object`'s handle and serialisations; call from its deallocator.
void forgetPointer(const void *object);
}
