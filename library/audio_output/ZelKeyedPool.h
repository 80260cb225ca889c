#pragma once
/**
 * ZelKeyedPool: a named pool of shared instances by key.
 *
 * The first use of a key makes its instance with the factory; later uses of
 * the key share it. The pool keeps no counts of its own: an instance's
 * reference count in the runtime (ZelRetain / ZelRelease) counts its users,
 * one reference per use. The disuse that releases the last reference (which
 * runs the instance's destructor) erases the key's entry, so a later use
 * makes the instance anew.
 *
 * A factory that gives NULL stores nothing: the use returns NULL and the next
 * use of the key asks the factory again (a device that was busy, or a sound
 * server not yet up, can be opened later).
 *
 * Threads: every access to the map, the factory and the destructor run
 * synchronously on the pool's serial queue (labelled with the pool's name),
 * so opening and closing are serialised with every other use and disuse and
 * two users of a key get the same instance. The factory must not use the
 * pool.
 */

#include "ZelDispatch.h"
#include "ZelHeap.h"

#include <functional>
#include <map>
#include <string>

template <typename Key, typename Instance>
class ZelKeyedPool
{
public:
	ZelKeyedPool(const char *name, std::function<Instance(Key)> factory)
		: name_(name ? name : ""), factory_(std::move(factory)), queue_(ZelDispatch_createSerialQueue(name_.c_str()))
	{
	}

	~ZelKeyedPool()
	{
		ZelDispatch_release(queue_);
	}

	ZelKeyedPool(const ZelKeyedPool &) = delete;
	ZelKeyedPool &operator=(const ZelKeyedPool &) = delete;

	/// The key's instance with one more reference; NULL when the factory gives none.
	Instance useSharedInstance(Key key)
	{
		Instance result = nullptr;
		ZelDispatch_sync(queue_, [&] {
			auto found = instances_.find(key);
			if (found != instances_.end())
				result = found->second;
			else
			{
				result = factory_(key);
				if (result)
					instances_[key] = result;
			}
			if (result)
				ZelRetain(result);
		});
		return result;
	}

	/// One reference fewer on `instance`; the last one erases its entry. NULL,
	/// and an instance the pool does not hold, do nothing.
	void disuseSharedInstance(Instance instance)
	{
		if (!instance)
			return;
		ZelDispatch_sync(queue_, [&] {
			for (auto it = instances_.begin(); it != instances_.end(); ++it)
				if (it->second == instance)
				{
					// Erase first: the release may run the destructor.
					bool last = ZelHeap_getReferenceCount(instance) == 1;
					if (last)
						instances_.erase(it);
					ZelRelease(instance);
					return;
				}
		});
	}

	const std::string &name() const { return name_; }

	/// How many keys have an instance now.
	size_t size()
	{
		size_t count = 0;
		ZelDispatch_sync(queue_, [&] { count = instances_.size(); });
		return count;
	}

private:
	std::string name_;
	std::function<Instance(Key)> factory_;
	ZelDispatchQueue queue_;
	std::map<Key, Instance> instances_;
};
