#include "ZelDisplayRefresh.h"

#include "ZelHeap.h"
#include "ZelLog.h"
#include "ZelWindowPlatform.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#define REFRESH_LOG(...) ZelLog(ZelLog_moduleName(), "ZelDisplayRefresh", __LINE__, __func__, __VA_ARGS__)

namespace
{
std::atomic<double> testRate{0};
typedef std::chrono::steady_clock Clock;

/// What the tick thread uses: it outlives the record while a thread called from a trigger ends.
struct Shared
{
	std::mutex mutex;
	std::condition_variable wake;
	uint64_t generation = 0;  ///< under mutex; a stop moves it on, and a thread of an older generation ends
	ZelDisplayRefresh_RequestedFrameTrigger trigger = nullptr;
	ZelDisplayRefresh_RequestedFrameTriggerWithContext triggerWithContext = nullptr;
	void *context = nullptr;
	bool firstRequest = true;
	Clock::time_point initialTime;  ///< of the first refresh seen

	bool hasTrigger(void) const { return trigger || triggerWithContext; }
};

/// The first refresh at or after `now` of those `period` apart from `initial`.
Clock::time_point refreshFrom(Clock::time_point initial, Clock::time_point now, int64_t period)
{
	if (now <= initial)
		return initial;
	int64_t since = std::chrono::duration_cast<std::chrono::nanoseconds>(now - initial).count();
	return initial + std::chrono::nanoseconds((since + period - 1) / period * period);
}

/// One refresh: the triggers set now get its time, in seconds from the
/// first refresh. Called with `lock` (of `shared`) held; calls them without it.
void ZelDisplayRefresh_displayLinkCallback(Shared &shared, std::unique_lock<std::mutex> &lock, double seconds)
{
	ZelDisplayRefresh_RequestedFrameTrigger trigger = shared.trigger;
	ZelDisplayRefresh_RequestedFrameTriggerWithContext triggerWithContext = shared.triggerWithContext;
	void *context = shared.context;
	lock.unlock();
	if (trigger)
		trigger(seconds);
	if (triggerWithContext)
		triggerWithContext(context, seconds);
	lock.lock();
}

/// The tick thread, from its first refresh `next` on.
void tick(std::shared_ptr<Shared> shared, uint64_t generation, int64_t periodNanoseconds, Clock::time_point next)
{
	std::unique_lock<std::mutex> lock(shared->mutex);
	while (true)
	{
		if (!shared->hasTrigger())
		{
			// Nobody to call: no refresh wakes the thread until a trigger is set
			// (or it is stopped); the seconds count on from the first refresh.
			shared->wake.wait(lock, [&] { return shared->generation != generation || shared->hasTrigger(); });
			if (shared->generation != generation)
				return;
			next = refreshFrom(shared->initialTime, Clock::now(), periodNanoseconds);
		}
		shared->wake.wait_until(lock, next, [&] { return shared->generation != generation; });
		if (shared->generation != generation)
			return;
		double seconds = double(std::chrono::duration_cast<std::chrono::nanoseconds>(next - shared->initialTime).count()) / 1e9;
		ZelDisplayRefresh_displayLinkCallback(*shared, lock, seconds);
		// A late tick is not made up for: the next one is the next refresh after now.
		next += std::chrono::nanoseconds(periodNanoseconds);
		Clock::time_point now = Clock::now();
		if (next <= now)
			next = refreshFrom(shared->initialTime, now + std::chrono::nanoseconds(1), periodNanoseconds);
	}
}
}

struct ZelDisplayRefreshInternal
{
	std::shared_ptr<Shared> shared = std::make_shared<Shared>();
	std::mutex threadMutex;
	std::thread thread;  ///< under threadMutex

	/// Ends the tick thread; from the tick thread itself it only asks it to end.
	void stop(void)
	{
		std::thread ending;
		{
			std::lock_guard<std::mutex> lock(threadMutex);
			if (!thread.joinable())
				return;
			{
				std::lock_guard<std::mutex> sharedLock(shared->mutex);
				++shared->generation;
			}
			shared->wake.notify_all();
			ending = std::move(thread);
		}
		if (ending.get_id() == std::this_thread::get_id())
			ending.detach();  // it ends when the trigger that called us returns
		else
			ending.join();
	}
};

namespace
{
void destroy(void *pointer)
{
	ZelDisplayRefreshInternal *refresh = static_cast<ZelDisplayRefreshInternal *>(pointer);
	refresh->stop();
	delete refresh;
}
}

extern "C" {

ZelDisplayRefresh ZelDisplayRefresh_make(void *context)
{
	ZelDisplayRefreshInternal *refresh = new ZelDisplayRefreshInternal;
	refresh->shared->context = context;
	ZelRegisterF(refresh, destroy, "ZelDisplayRefresh", __LINE__, __func__, "displayRefresh");
	return refresh;
}

void ZelDisplayRefresh_enableTriggers(ZelDisplayRefresh refresh, ZelDisplayRefresh_RequestedFrameTrigger requestedFrameTrigger, ZelDisplayRefresh_RequestedFrameTriggerWithContext requestedFrameTriggerWithContext)
{
	if (!refresh)
		return;
	std::lock_guard<std::mutex> lock(refresh->threadMutex);
	uint64_t generation;
	bool called = requestedFrameTrigger || requestedFrameTriggerWithContext;
	double hertz = ZelDisplayRefresh_getRate();
	int64_t period = std::llround(1e9 / hertz);
	Clock::time_point first;
	{
		std::lock_guard<std::mutex> sharedLock(refresh->shared->mutex);
		refresh->shared->trigger = requestedFrameTrigger;
		refresh->shared->triggerWithContext = requestedFrameTriggerWithContext;
		// The refresh seen first: now, whether or not a trigger hears it.
		Clock::time_point now = Clock::now();
		if (refresh->shared->firstRequest)
		{
			refresh->shared->initialTime = now;
			refresh->shared->firstRequest = false;
		}
		first = refreshFrom(refresh->shared->initialTime, now, period);
		generation = refresh->shared->generation;
	}
	// A thread sleeping for want of a trigger wakes for the new ones.
	refresh->shared->wake.notify_all();
	if (refresh->thread.joinable())
		return;
	if (ZelIsDebugEnabled())
	{
		REFRESH_LOG("Refresh: %g Hz (%d/%lld)", 1e9 / double(period), 1000000000, static_cast<long long>(period));
		REFRESH_LOG("Latency: unknown");
	}
	// Without a trigger to call there is nothing to tick for: a thread starts
	// with the first enable that brings one.
	if (!called)
		return;
	try
	{
		refresh->thread = std::thread(tick, refresh->shared, generation, period, first);
	}
	catch (const std::system_error &)
	{
		REFRESH_LOG("Failed to create CVDisplayLink.");
	}
}

void ZelDisplayRefresh_disableTriggers(ZelDisplayRefresh refresh)
{
	if (refresh)
		refresh->stop();
}

}

void ZelDisplayRefresh_setRateForTesting(double hertz)
{
	testRate.store(hertz > 0 ? hertz : 0);
}

double ZelDisplayRefresh_getRate(void)
{
	double rate = testRate.load();
	if (rate > 0)
		return rate;
	rate = ZelWindowPlatform_getMainDisplayRefreshRate();
	return rate > 0 && std::isfinite(rate) ? rate : 60;
}
