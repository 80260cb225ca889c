#pragma once
/**
 * ZelBoolean: a flag, held as an unsigned 64-bit word. 0 is false and any other
 * value true; readers produce 0 or 1; equality compares the whole word.
 * A value type of the value-type convention (ZelTypeConvention.h).
 */

#include "ZelGenericList.h"
#include "ZelTypeConvention.h"

#include <cstdint>

typedef uint64_t ZelBoolean;

ZEL_LIST_HANDLE(ZelBoolean)
ZEL_MODULE_DETAILS_DECLARE(ZelBoolean)

extern "C" {

/// A string whose first character is "n" or "f" (either case) gives 0; otherwise
/// json-c's truth value: a boolean itself, a number when nonzero, a string when
/// not empty; NULL, objects and arrays give 0.
ZelBoolean ZelBoolean_makeFromJson(json_object *json);
/// A JSON boolean, true for any nonzero value.
json_object *ZelBoolean_getJson(ZelBoolean value);
/// "true" or "false" (malloc'ed).
char *ZelBoolean_getString(ZelBoolean value);
/// "True" or "False" (malloc'ed).
char *ZelBoolean_getSummary(ZelBoolean value);
/// The two words are equal (so 1 and 2 differ).
bool ZelBoolean_areEqual(ZelBoolean a, ZelBoolean b);
/// `a` is 0 and `b` is not: false orders before true.
bool ZelBoolean_isLessThan(ZelBoolean a, ZelBoolean b);
/// A new list holding 0 then 1, registered at a count of 0.
ZelList_ZelBoolean ZelBoolean_getAllowedValues(void);
void ZelBoolean_retain(ZelBoolean value);
void ZelBoolean_release(ZelBoolean value);

}
