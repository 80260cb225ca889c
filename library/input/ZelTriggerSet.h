#pragma once
/**
 * ZelTriggerSet: a thread-safe set of trigger functions through which an
 * event source (file drags onto a window, display reconfiguration) hands
 * each new value to every registered trigger.
 *
 * Triggers are plain function pointers, kept once each and called in
 * ascending order of their addresses (never in registration order). The
 * context pairs are kept for completeness; nothing adds to them and fire does
 * not call them.
 *
 * Threads: every operation runs synchronously on the set's own serial queue
 * (labelled "ZelTriggerSet"), so additions, removals, size queries and
 * firings of one set never overlap, whichever threads call them. Triggers run
 * one at a time on that queue while the caller of fire waits; a trigger must
 * not call back into the same set.
 *
 * Ownership of fired values: the set holds the value for the length of the
 * firing. Given the value type's retain and release, fire retains the value
 * before the first trigger and releases it after the last, so a new value
 * (count 0) that no trigger kept is freed when fire returns, whether or not
 * any trigger is registered; a trigger that keeps the value retains it. A
 * caller must not use a count-0 value after firing it. Without retain and
 * release (plain values) the value is passed as is.
 *
 * Destruction calls no trigger and does not wait for callers; the owner makes
 * sure no operation is running.
 */

#include "ZelDispatch.h"

#include <cstdint>
#include <functional>
#include <set>
#include <utility>

template <typename T, typename Ctx = void *>
class ZelTriggerSet
{
public:
	typedef void (*Trigger)(T value);
	typedef void (*ContextTrigger)(T value, Ctx context);
	typedef void (*ValueFunction)(T value);

	/// A set for plain values, or (with `retain` and `release`) for reference-counted ones.
	explicit ZelTriggerSet(ValueFunction retain = nullptr, ValueFunction release = nullptr)
		: queue(ZelDispatch_createSerialQueue("ZelTriggerSet")), retainValue(retain), releaseValue(release)
	{
	}

	~ZelTriggerSet()
	{
		ZelDispatch_release(queue);
	}

	ZelTriggerSet(const ZelTriggerSet &) = delete;
	ZelTriggerSet &operator=(const ZelTriggerSet &) = delete;

	/// Adds `trigger`; a trigger already present stays once. NULL is ignored.
	void addTrigger(Trigger trigger)
	{
		if (!trigger)
			return;
		ZelDispatch_sync(queue, [&] { triggers.insert(trigger); });
	}

	/// Removes `trigger` and every context pair with the same function; an absent trigger changes nothing.
	void removeTrigger(Trigger trigger)
	{
		ZelDispatch_sync(queue, [&] {
			triggers.erase(trigger);
			for (auto it = contextTriggers.begin(); it != contextTriggers.end();)
				if (reinterpret_cast<uintptr_t>(it->first) == reinterpret_cast<uintptr_t>(trigger))
					it = contextTriggers.erase(it);
				else
					++it;
		});
	}

	/// The number of triggers and context pairs.
	int32_t size()
	{
		int32_t count = 0;
		ZelDispatch_sync(queue, [&] { count = static_cast<int32_t>(triggers.size() + contextTriggers.size()); });
		return count;
	}

	/// Calls every trigger with `value`, in ascending address order; returns after the last.
	void fire(T value)
	{
		ZelDispatch_sync(queue, [&] {
			if (retainValue)
				retainValue(value);
			for (Trigger trigger : triggers)
				trigger(value);
			if (releaseValue)
				releaseValue(value);
		});
	}

private:
	/// Orders function pointers by their addresses.
	struct ByAddress
	{
		bool operator()(Trigger a, Trigger b) const
		{
			return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b);
		}
		bool operator()(const std::pair<ContextTrigger, Ctx> &a, const std::pair<ContextTrigger, Ctx> &b) const
		{
			uintptr_t fa = reinterpret_cast<uintptr_t>(a.first), fb = reinterpret_cast<uintptr_t>(b.first);
			if (fa != fb)
				return fa < fb;
			return std::less<Ctx>()(a.second, b.second);
		}
	};

	ZelDispatchQueue queue;
	std::set<Trigger, ByAddress> triggers;
	std::set<std::pair<ContextTrigger, Ctx>, ByAddress> contextTriggers;
	ValueFunction retainValue;
	ValueFunction releaseValue;
};
