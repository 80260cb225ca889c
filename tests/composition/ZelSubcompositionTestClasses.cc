/*
 * Node functions compute small results and append what they did to one shared log behind a mutex,
 * which tests read as copies. The describe function also counts itself as inside and blocks while
 * held, so a test can wait until a known number of runs are stuck there, act, and then release
 * them.
 */
#include "ZelSubcompositionTestClasses.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

namespace
{
std::mutex mutex;
std::condition_variable released;
std::vector<std::string> recorded;
std::vector<std::thread::id> recordedThreads;
bool held = false;
int inside = 0;

void record(std::string line)
{
	// One lock covers both appends, so entry i of the threads belongs to entry i of the calls.
	std::lock_guard<std::mutex> lock(mutex);
	recorded.push_back(std::move(line));
	recordedThreads.push_back(std::this_thread::get_id());
}
}

namespace test_sub_classes
{
std::vector<std::string> calls()
{
	std::lock_guard<std::mutex> lock(mutex);
	return recorded;
}

std::vector<std::thread::id> callThreads()
{
	std::lock_guard<std::mutex> lock(mutex);
	return recordedThreads;
}

void clearCalls()
{
	std::lock_guard<std::mutex> lock(mutex);
	recorded.clear();
	recordedThreads.clear();
}

void holdDescribe(bool hold)
{
	{
		std::lock_guard<std::mutex> lock(mutex);
		held = hold;
	}
	// Two instances can be blocked at the same time, so a single wake-up would not be enough.
	released.notify_all();
}

int describing()
{
	std::lock_guard<std::mutex> lock(mutex);
	return inside;
}
}

extern "C" {

void test_sub_half__nodeEvent(ZelReal value, ZelReal *half)
{
	*half = value / 2;
	// std::to_string writes six decimals, so 10 is logged as "half:10.000000"; tests compare only
	// the prefix.
	record("half:" + std::to_string(value));
}

void test_sub_pick__nodeEvent(ZelInteger format, ZelInteger *picked)
{
	*picked = format;
	record("pick:" + std::to_string(format));
}

void test_sub_describe__nodeEvent(ZelReal seconds, ZelInteger format, ZelText *text)
{
	{
		// This scope must end before record() is called, because record() locks the same
		// non-recursive mutex.
		std::unique_lock<std::mutex> lock(mutex);
		++inside;
		// Waiting gives up the mutex, so other nodes can still record and describing() can see the
		// raised count.
		released.wait(lock, [] { return !held; });
		--inside;
	}
	char buffer[64];
	snprintf(buffer, sizeof buffer, "%g/f%lld", seconds, (long long)format);
	*text = ZelText_make(buffer);
	record(std::string("describe:") + buffer);
}

void test_sub_join__nodeEvent(ZelText a, ZelText b, ZelText *joined)
{
	std::string text = std::string(a ? a : "") + (b ? b : "");
	*joined = ZelText_make(text.c_str());
	record("join:" + text);
}

void test_sub_source__nodeEvent(void (*)(ZelReal))
{
}

void test_sub_format_source__nodeEvent(void (*)(ZelInteger))
{
}

void test_sub_pulse__nodeEvent(void (*)(void))
{
}

void test_sub_show__nodeEvent(ZelText text, ZelText *shown)
{
	*shown = text;
	record(std::string("show:") + (text ? text : "(null)"));
}

}
