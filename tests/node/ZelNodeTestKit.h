#pragma once
/**
 * A small kit for calling node classes directly, the way the generated code
 * does (ZelNodeClass.h): an instance slot that keeps the node's reference to a
 * counted datum, output ports that start each call with a false flag and own
 * their values, typed trigger recorders (which may be fired from any thread and
 * waited for), held values and a reference-count probe.
 *
 *   zel::nodetest::HeapSlot slot(zel_logic_switch__nodeInstanceInit);
 *   zel::nodetest::Output<ZelBoolean> value;
 *   value.run([&](ZelBoolean *out, bool *) { zel_logic_switch__nodeInstanceEvent(slot.slot(), true, false, false, out); });
 *   slot.finish(zel_logic_switch__nodeInstanceFini);
 *
 * Single-threaded except the recorders.
 */

#include "ZelHeap.h"
#include "ZelRuntimeContexts.h"
#include "ZelRuntimeOutputEvents.h"
#include "ZelRuntimeWithdrawnEvents.h"

#include <chrono>
#include <condition_variable>
#include <initializer_list>
#include <mutex>
#include <utility>
#include <vector>

namespace zel::nodetest
{

/// Whether an output carries the event after its node ran: the runtime's own
/// rule over the inputs (event blocking, reached by the event) and the flag
/// the class set for that output.
inline bool outputEvent(std::initializer_list<std::pair<ZelPortEventBlocking, bool>> inputs, bool classFlag)
{
	zel::runtime::InputHits hits;
	for (const auto &[blocking, hit] : inputs)
		hits.add(blocking, hit);
	return zel::runtime::outputCarriesEvent(hits, classFlag);
}

/// The references the heap holds for a registered value (-1 when it is not registered, or freed).
inline int references(const void *value)
{
	return ZelHeap_getReferenceCount(value);
}

/// Counts registered values: what a test made and did not give back shows as `added()`.
class RegisteredProbe
{
public:
	size_t added() const
	{
		return ZelHeap_getRegisteredCount() - before;
	}

private:
	size_t before = ZelHeap_getRegisteredCount();
};

/// A value the test holds one reference to while it lives.
template <class T>
class Held
{
public:
	Held(T value, void (*retain)(T), void (*release)(T)) : value(value), release(release)
	{
		retain(value);
	}
	~Held()
	{
		release(value);
	}
	Held(const Held &) = delete;
	Held &operator=(const Held &) = delete;
	operator T() const
	{
		return value;
	}
	T get() const
	{
		return value;
	}

private:
	T value;
	void (*release)(T);
};

/// The instance slot of a class with a counted datum: the node's one reference
/// to it, kept across calls that may replace it.
class HeapSlot
{
public:
	explicit HeapSlot(void *(*init)(void)) : datum(init())
	{
		ZelRetain(datum);
	}
	~HeapSlot()
	{
		ZelRelease(datum);
	}
	HeapSlot(const HeapSlot &) = delete;
	HeapSlot &operator=(const HeapSlot &) = delete;

	/// Calls `entry(&slot)`, then retains the datum now in the slot and releases the one before.
	template <class Entry>
	void call(Entry entry)
	{
		void *before = datum;
		entry(&datum);
		ZelRetain(datum);
		ZelRelease(before);
	}
	/// The class's finishing function (if any) and the final release.
	void finish(void (*fini)(void **))
	{
		if (fini)
			call(fini);
		ZelRelease(datum);
		datum = nullptr;
	}
	void **slot()
	{
		return &datum;
	}
	void *get() const
	{
		return datum;
	}

private:
	void *datum;
};

/// An output port: its value (owned by the port for a counted type), and the
/// flag the class may set, false at the start of each call.
template <class T>
class Output
{
public:
	explicit Output(T initial = T{}, void (*retain)(T) = nullptr, void (*release)(T) = nullptr)
		: value(initial), retain(retain), release(release)
	{
		if (retain)
			retain(value);
	}
	~Output()
	{
		if (release)
			release(value);
	}
	Output(const Output &) = delete;
	Output &operator=(const Output &) = delete;

	/// Calls `entry(&value, &flag)`; then retains the value now in the port and releases the one before.
	template <class Entry>
	void run(Entry entry)
	{
		T before = value;
		event = false;
		entry(&value, &event);
		if (retain)
			retain(value);
		if (release)
			release(before);
	}

	T value;
	bool event = false;

private:
	void (*retain)(T);
	void (*release)(T);
};

/// Records the calls of one trigger function. Each Tag is a separate recorder
/// (trigger functions take no context). The recorder holds a reference to each
/// recorded value, as a trigger entry does, until `reset`.
template <class Tag, class T, void (*Retain)(T) = nullptr, void (*Release)(T) = nullptr>
class Recorder
{
public:
	static void fire(T value)
	{
		// A run-time test: the address of an external function is no constant expression.
		if (void (*retain)(T) = Retain)
			retain(value);
		std::lock_guard lock(state().mutex);
		state().values.push_back(value);
		state().changed.notify_all();
	}
	static std::vector<T> values()
	{
		std::lock_guard lock(state().mutex);
		return state().values;
	}
	static size_t count()
	{
		return values().size();
	}
	/// Whether at least `calls` calls arrive within `timeout`.
	static bool waitFor(size_t calls, std::chrono::milliseconds timeout = std::chrono::seconds(5))
	{
		std::unique_lock lock(state().mutex);
		return state().changed.wait_for(lock, timeout, [&] { return state().values.size() >= calls; });
	}
	static void reset()
	{
		std::vector<T> old;
		{
			std::lock_guard lock(state().mutex);
			old.swap(state().values);
		}
		if (void (*release)(T) = Release)
			for (T value : old)
				release(value);
	}

private:
	struct State
	{
		std::mutex mutex;
		std::condition_variable changed;
		std::vector<T> values;
	};
	static State &state()
	{
		static State s;
		return s;
	}
};

/// The recorder of an event-only trigger. A call that withdraws the port's
/// pending events (zelWithdrawTriggerEvents) is no event: it is counted apart.
template <class Tag>
class EventRecorder
{
public:
	static void fire()
	{
		std::lock_guard lock(state().mutex);
		++(zelIsWithdrawingTriggerEvents() ? state().withdrawals : state().calls);
		state().changed.notify_all();
	}
	static size_t count()
	{
		std::lock_guard lock(state().mutex);
		return state().calls;
	}
	static size_t withdrawals()
	{
		std::lock_guard lock(state().mutex);
		return state().withdrawals;
	}
	static bool waitFor(size_t calls, std::chrono::milliseconds timeout = std::chrono::seconds(5))
	{
		std::unique_lock lock(state().mutex);
		return state().changed.wait_for(lock, timeout, [&] { return state().calls >= calls; });
	}
	static void reset()
	{
		std::lock_guard lock(state().mutex);
		state().calls = 0;
		state().withdrawals = 0;
	}

private:
	struct State
	{
		std::mutex mutex;
		std::condition_variable changed;
		size_t calls = 0;
		size_t withdrawals = 0;
	};
	static State &state()
	{
		static State s;
		return s;
	}
};

}
