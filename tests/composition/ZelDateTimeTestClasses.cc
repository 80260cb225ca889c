/*
 * Empty trigger bodies that neither call nor keep the callback passed in.
 */
#include "ZelDateTimeTestClasses.h"

extern "C" {

void test_dt_seconds__nodeEvent(void (*)(ZelReal))
{
}

void test_dt_format__nodeEvent(void (*)(ZelInteger))
{
}

void test_dt_pulse__nodeEvent(void (*)(void))
{
}

}
