/*
 * Node functions write their results through output pointers and log calls by name and value in a
 * list guarded by one mutex, which tests read as a copy. Texts are heap copies registered with
 * ZelHeap, so retain and release decide how long they live, while numbers are plain values.
 * Holding the label node stops it before it makes its text, which keeps an event in mid-chain
 * until the test lets go.
 */
#include "ZelTestNodeClasses.h"

#include "ZelHeap.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace
{
std::mutex callsMutex;
std::condition_variable holdCondition;
std::vector<std::string> recorded;
bool holding = false;

void record(const char *name, double value)
{
	char line[96];
	// %g drops trailing zeros, so a sum of 3 is logged as "add:3" and 1.5 as "add:1.5".
	snprintf(line, sizeof line, "%s:%g", name, value);
	std::lock_guard<std::mutex> lock(callsMutex);
	recorded.push_back(line);
}

// The caller owns the result and must free() it. The longest %g output, such as "-1.23457e-308",
// fits well within 32 bytes.
char *format(double value)
{
	char *text = static_cast<char *>(malloc(32));
	snprintf(text, 32, "%g", value);
	return text;
}
}

namespace test_classes
{
std::vector<std::string> calls()
{
	std::lock_guard<std::mutex> lock(callsMutex);
	return recorded;
}

void clearCalls()
{
	std::lock_guard<std::mutex> lock(callsMutex);
	recorded.clear();
}

void holdLabels(bool hold)
{
	std::lock_guard<std::mutex> lock(callsMutex);
	holding = hold;
	holdCondition.notify_all();
}
}

extern "C" {

void TestReal_retain(TestReal) {}
void TestReal_release(TestReal) {}
char *TestReal_getSummary(TestReal value) { return format(value); }
char *TestReal_getString(TestReal value) { return format(value); }
TestReal TestReal_makeFromJson(json_object *json)
{
	// The && binds tighter than the ?:, so null JSON and anything but a number give 0; an integer
	// 7 becomes 7.0.
	return json && (json_object_is_type(json, json_type_double) || json_object_is_type(json, json_type_int)) ? json_object_get_double(json) : 0;
}

TestText TestText_make(const char *text)
{
	char *copy = strdup(text ? text : "");
	// The text comes from strdup, so free is the matching function to register for its end.
	ZelRegisterF(copy, free, "ZelTestNodeClasses", __LINE__, __func__, "text");
	return copy;
}
void TestText_retain(TestText text) { ZelRetain(text); }
void TestText_release(TestText text) { ZelRelease(text); }
char *TestText_getSummary(TestText text) { return strdup(text ? text : ""); }
char *TestText_getString(TestText text)
{
	std::string json = std::string("\"") + (text ? text : "") + "\"";
	return strdup(json.c_str());
}
TestText TestText_makeFromJson(json_object *json)
{
	// Null or non-string JSON gives a new empty text, not a null pointer.
	return TestText_make(json && json_object_is_type(json, json_type_string) ? json_object_get_string(json) : "");
}

void test_source__nodeEvent(TestReal again, void (*)(TestReal)) { record("source", again); }

void test_add__nodeEvent(TestReal a, TestReal b, TestReal *sum)
{
	*sum = a + b;
	record("add", *sum);
}

void test_label__nodeEvent(TestReal value, TestText *text)
{
	{
		std::unique_lock<std::mutex> lock(callsMutex);
		// The wait releases the mutex, so calls() still works meanwhile. A held label is not in
		// the log yet, since it records only after its release.
		holdCondition.wait(lock, [] { return !holding; });
	}
	char buffer[64];
	snprintf(buffer, sizeof buffer, "v=%g", value);
	*text = TestText_make(buffer);
	record("label", value);
}

void test_hold__nodeEvent(TestReal value, TestReal *held)
{
	*held = value;
	record("hold", value);
}

// The value is passed on and logged even when the event stops here: -1 with an event gives passed
// = -1 and passedEvent = false.
void test_gate__nodeEvent(TestReal value, bool valueEvent, TestReal *passed, bool *passedEvent)
{
	*passed = value;
	*passedEvent = valueEvent && value > 0;
	record("gate", value);
}

void test_spin__nodeEvent(TestReal value, void (*spunOff)(TestReal))
{
	// Logged before firing, so "spin:1" comes ahead of whatever the fired call with 101 records.
	record("spin", value);
	spunOff(value + 100);
}

void test_pulse__nodeEvent(void (*)(void)) {}

void test_keep__nodeEvent(TestText text, TestText *kept)
{
	*kept = text;
}

// Reads the old datum and count before replacing them, so count must still hold the previous run's
// value. From an empty slot and count 0, the values 1 and 2 leave "1", then "1,2", with counts 1
// and 2. References to the old and new text are not adjusted here.
void test_remember__nodeInstanceEvent(void **slot, TestReal value, TestReal *count)
{
	// The datum is a counted text (the slot's generic form holds any counted object).
	TestText kept = static_cast<TestText>(*slot);
	// The slot is null before the first run. Copying the old text keeps it apart from the new one
	// built below.
	std::string seen = kept ? kept : "";
	char number[32];
	snprintf(number, sizeof number, "%g", value);
	seen += seen.empty() ? number : std::string(",") + number;
	*slot = const_cast<char *>(TestText_make(seen.c_str()));
	*count = *count + 1;
	record("remember", value);
}

}
