#pragma once
/**
 * Math classes: pure functions of their inputs (ZelNodeClass.h): evaluate an
 * expression list, the operations on reals and integers, rounding, ranges and
 * limiting. None logs or keeps state.
 */

#include "ZelBoolean.h"
#include "ZelDictionary_ZelText_ZelReal.h"
#include "ZelInteger.h"
#include "ZelList_ZelReal.h"
#include "ZelMathExpressionList.h"
#include "ZelRange.h"
#include "ZelReal.h"
#include "ZelWrapMode.h"

extern "C" {

void zel_math_calculate__nodeEvent(ZelMathExpressionList expression, ZelDictionary_ZelText_ZelReal values, ZelReal *result);
void zel_math_divide_ZelReal__nodeEvent(ZelReal a, ZelReal b, ZelReal *quotient);
void zel_math_make_range_ZelReal__nodeEvent(ZelBoolean hasMinimum, ZelReal minimum, ZelBoolean hasMaximum, ZelReal maximum,
											ZelRange *range);
void zel_math_round__nodeEvent(ZelReal real, ZelInteger *rounded);
void zel_math_subtract_ZelReal__nodeEvent(ZelReal a, ZelReal b, ZelReal *difference);
void zel_math_subtract_ZelInteger__nodeEvent(ZelInteger a, ZelInteger b, ZelInteger *difference);
void zel_math_add_ZelReal__nodeEvent(ZelList_ZelReal values, ZelReal *sum);
void zel_math_multiply_ZelReal__nodeEvent(ZelList_ZelReal values, ZelReal *product);
void zel_math_limitToRange_ZelReal__nodeEvent(ZelReal value, ZelReal minimum, ZelReal maximum, ZelWrapMode wrapMode,
											  ZelReal *limitedValue);

}
