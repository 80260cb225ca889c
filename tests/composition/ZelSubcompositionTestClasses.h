#pragma once
/**
 * Node classes of the subcomposition test graphs (fixtures/subclock and
 * fixtures/subparent), over the real number and text types.
 *
 * Every call is recorded as "class:value" so tests can see what ran. The
 * describe class can be held (it blocks until released) to keep a run
 * inside an instance. Any thread.
 */

#include "ZelInteger.h"
#include "ZelReal.h"
#include "ZelText.h"

#include <string>
#include <thread>
#include <vector>

extern "C" {

/// half = value / 2
void test_sub_half__nodeEvent(ZelReal value, ZelReal *half);
/// picked = format
void test_sub_pick__nodeEvent(ZelInteger format, ZelInteger *picked);
/// text = "<seconds>/f<format>" (a new text)
void test_sub_describe__nodeEvent(ZelReal seconds, ZelInteger format, ZelText *text);
/// joined = a followed by b (a new text); a list maker of the subcomposition
void test_sub_join__nodeEvent(ZelText a, ZelText b, ZelText *joined);

void test_sub_source__nodeEvent(void (*fired)(ZelReal));
void test_sub_format_source__nodeEvent(void (*fired)(ZelInteger));
void test_sub_pulse__nodeEvent(void (*pulsed)(void));
/// shown = text
void test_sub_show__nodeEvent(ZelText text, ZelText *shown);

}

namespace test_sub_classes
{
std::vector<std::string> calls();
/// The thread of each call, in the order of calls().
std::vector<std::thread::id> callThreads();
void clearCalls();
/// While held, describe blocks until released; `describing` counts callers inside it.
void holdDescribe(bool hold);
int describing();
}
