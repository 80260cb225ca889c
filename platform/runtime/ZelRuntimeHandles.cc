/*
 * Keeps a process-wide table from object address to kind, so that a number read from JSON becomes
 * a pointer only after it is found there under the expected kind. Issuing, revoking and retaining
 * share one mutex.
 */
#include "ZelRuntimeHandles.h"

#include "ZelHeap.h"
#include "ZelLog.h"

#include <cstring>
#include <mutex>
#include <unordered_map>

#define RUNTIME_LOG(...) ZelLog(ZelLog_moduleName(), "ZelRuntimeHandles", __LINE__, __func__, __VA_ARGS__)

namespace
{
std::mutex &handlesMutex()
{
	// Built on first use, so handles can be issued even while other static objects are being
	// initialised.
	static std::mutex mutex;
	return mutex;
}
std::unordered_map<uintptr_t, const char *> &issuedHandles()
{
	static std::unordered_map<uintptr_t, const char *> handles;
	return handles;
}
}

extern "C" {

void ZelRuntimeHandles_issue(const void *object, const char *kind)
{
	if (!object || !kind)
		return;
	std::lock_guard<std::mutex> lock(handlesMutex());
	// Only the pointer to the kind text is kept, so the text must outlive the entry. Issuing the
	// same address again under another kind replaces the first.
	issuedHandles()[reinterpret_cast<uintptr_t>(object)] = kind;
}

void ZelRuntimeHandles_revoke(const void *object)
{
	if (!object)
		return;
	std::lock_guard<std::mutex> lock(handlesMutex());
	issuedHandles().erase(reinterpret_cast<uintptr_t>(object));
}

void *ZelRuntimeHandles_retainIssued(uint64_t handle, const char *kind)
{
	std::lock_guard<std::mutex> lock(handlesMutex());
	auto found = issuedHandles().find(static_cast<uintptr_t>(handle));
	// Compared by text, since equal literals may have different addresses.
	if (found == issuedHandles().end() || !kind || strcmp(found->second, kind) != 0)
	{
		RUNTIME_LOG("Error: Ignoring a reference to an object (%llu) that this process didn't hand out as %s.",
					(unsigned long long)handle, kind ? kind : "(no kind)");
		return nullptr;
	}
	// The deallocator revokes under this lock before freeing, so the memory is still
	// there; a value whose destruction is under way is no longer registered, so the retain fails.
	void *object = reinterpret_cast<void *>(found->first);
	if (ZelHeap_getReferenceCount(object) < 0 || ZelRetain(object) < 0)
	{
		RUNTIME_LOG("Error: Ignoring a reference to an object (%llu) that is no longer alive.", (unsigned long long)handle);
		return nullptr;
	}
	return object;
}

}
