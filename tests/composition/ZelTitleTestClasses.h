#pragma once
/**
 * Node classes of the title test parent (fixtures/titleparent): sources that
 * fire a file name, a limit or a bare event into the title nodes, a splitter
 * that sends a file name and a limit in one event, and a recorder of the
 * titles that come back.
 *
 * Every title shown is recorded as "<node's title>" in call order. Any thread.
 */

#include "ZelInteger.h"
#include "ZelText.h"

#include <string>
#include <vector>

extern "C" {

void test_title_name__nodeEvent(void (*fired)(ZelText));
void test_title_limit__nodeEvent(void (*fired)(ZelInteger));
void test_title_pulse__nodeEvent(void (*pulsed)(void));
/// entry "NAME|LIMIT": filename = NAME (a new text), maxChars = LIMIT
void test_title_split__nodeEvent(ZelText entry, ZelText *filename, ZelInteger *maxChars);
/// shown = title; records it
void test_title_show__nodeEvent(ZelText title, ZelText *shown);

}

namespace test_title_classes
{
/// The titles shown since the last clear, in order.
std::vector<std::string> shown();
void clearShown();
}
