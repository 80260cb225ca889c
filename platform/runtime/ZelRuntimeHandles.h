#pragma once
/**
 * Handles to in-process objects that this process has serialised.
 *
 * Some JSON forms name an object inside the process by its address (images,
 * shaders, meshes, windows). Such JSON may come back from outside (a runner
 * setting a port), so an address is honoured only when this process issued
 * it for an object of that kind and the object is still alive.
 *
 * A type module calls ZelRuntimeHandles_issue when it writes an object's
 * address into JSON and ZelRuntimeHandles_revoke from the object's
 * deallocator (before the memory is freed). When reading JSON it calls
 * ZelRuntimeHandles_retainIssued, which gives the object with one new
 * reference (ZelRetain) or NULL after a log line; the caller then uses the
 * type's default.
 *
 * Objects must be registered with ZelRegisterF. Any thread.
 */

#include <cstdint>

extern "C" {

/// Records `object` as issued under `kind` (a static text such as "ZelImage"). Repeats are harmless.
void ZelRuntimeHandles_issue(const void *object, const char *kind);
/// Forgets `object` (any kind). Call from its deallocator.
void ZelRuntimeHandles_revoke(const void *object);
/// The object named by `handle` with one added reference, or NULL (logged) when
/// this process issued no such handle of that kind or the object is being destroyed.
void *ZelRuntimeHandles_retainIssued(uint64_t handle, const char *kind);

}
