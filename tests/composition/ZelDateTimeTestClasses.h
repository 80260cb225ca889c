#pragma once
/**
 * The sources of the date-time converters' test parent (fixtures/dateparent):
 * three trigger classes that the tests fire through the parent's entries.
 * They do nothing themselves. Any thread.
 */

#include "ZelInteger.h"
#include "ZelReal.h"

extern "C" {

void test_dt_seconds__nodeEvent(void (*fired)(ZelReal));
void test_dt_format__nodeEvent(void (*fired)(ZelInteger));
void test_dt_pulse__nodeEvent(void (*pulsed)(void));

}
