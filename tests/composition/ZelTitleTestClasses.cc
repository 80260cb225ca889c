/*
 * Collects the titles of all instances in one mutex-guarded list, which outlives a test's parent
 * until cleared; the three sources have empty bodies.
 */
#include "ZelTitleTestClasses.h"

#include <cstdlib>
#include <mutex>

namespace
{
std::mutex mutex;
std::vector<std::string> recorded;
}

namespace test_title_classes
{
std::vector<std::string> shown()
{
	std::lock_guard<std::mutex> lock(mutex);
	// Copied under the lock, so callers can iterate while other threads record.
	return recorded;
}

void clearShown()
{
	std::lock_guard<std::mutex> lock(mutex);
	recorded.clear();
}
}

extern "C" {

void test_title_name__nodeEvent(void (*)(ZelText))
{
}

void test_title_limit__nodeEvent(void (*)(ZelInteger))
{
}

void test_title_pulse__nodeEvent(void (*)(void))
{
}

void test_title_split__nodeEvent(ZelText entry, ZelText *filename, ZelInteger *maxChars)
{
	std::string text = entry ? entry : "";
	// The last bar splits: "Hello World|5" gives "Hello World" and 5; without a bar, the whole
	// text and 0.
	size_t bar = text.rfind('|');
	*filename = ZelText_make(text.substr(0, bar).c_str());
	*maxChars = bar == std::string::npos ? 0 : strtoll(text.c_str() + bar + 1, nullptr, 10);
}

void test_title_show__nodeEvent(ZelText title, ZelText *shown)
{
	*shown = title;
	std::lock_guard<std::mutex> lock(mutex);
	// A null title stays distinguishable from an empty one.
	recorded.push_back(title ? title : "(null)");
}

}
