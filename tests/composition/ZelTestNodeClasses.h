#pragma once
/**
 * Two small port types and the node classes of the engine's test graphs.
 *
 * TestReal is a number held by value (retain and release do nothing).
 * TestText is a reference-counted text: made registered at count 0, freed
 * when its last reference goes; the summary of a text is the text itself.
 *
 * The classes follow the class calling convention: inputs by value, each
 * followed by its event flag where the class takes it, then output pointers
 * (and flags), then trigger functions. Every call is recorded (node class
 * and what it was given) so tests can check what ran, in which order.
 * Any thread.
 */

#include <json-c/json.h>

#include <string>
#include <vector>

typedef double TestReal;
typedef const char *TestText;

extern "C" {

void TestReal_retain(TestReal value);
void TestReal_release(TestReal value);
char *TestReal_getSummary(TestReal value);
char *TestReal_getString(TestReal value);
TestReal TestReal_makeFromJson(json_object *json);

/// A new text (count 0).
TestText TestText_make(const char *text);
void TestText_retain(TestText text);
void TestText_release(TestText text);
char *TestText_getSummary(TestText text);
char *TestText_getString(TestText text);
TestText TestText_makeFromJson(json_object *json);

/// Records the value reached through `again`; `fired` is its trigger port's entry.
void test_source__nodeEvent(TestReal again, void (*fired)(TestReal));
/// sum = a + b
void test_add__nodeEvent(TestReal a, TestReal b, TestReal *sum);
/// text = "v=<value>" (a new text each run)
void test_label__nodeEvent(TestReal value, TestText *text);
/// held = value
void test_hold__nodeEvent(TestReal value, TestReal *held);
/// passed = value; the event goes on only when the value is positive.
void test_gate__nodeEvent(TestReal value, bool valueEvent, TestReal *passed, bool *passedEvent);
/// Fires `spunOff` with value + 100 while its own event runs.
void test_spin__nodeEvent(TestReal value, void (*spunOff)(TestReal));
void test_pulse__nodeEvent(void (*pulsed)(void));
/// kept = text: the same text, passed on.
void test_keep__nodeEvent(TestText text, TestText *kept);
/// Keeps the values seen as a text in its instance datum ("1,2,..."), replacing the datum each run;
/// count = number of values seen.
void test_remember__nodeInstanceEvent(void **slot, TestReal value, TestReal *count);

}

namespace test_classes
{
/// Every class call so far, as "class:value" lines, in call order.
std::vector<std::string> calls();
void clearCalls();
/// While set, test_label blocks until released (to hold an event inside a chain).
void holdLabels(bool hold);
}
