#pragma once
/**
 * Math classes: pure functions of their inputs (ZelNodeClass.h): evaluate an
 * expression list, the operations on reals and integers, rounding, ranges and
 * limiting. None logs or keeps state.
 *
 * The entry points are declared from the classes' signatures in the generated
 * ZelMathEntries.h, which includes this header: their code and their callers include that.
 */

#include "ZelBoolean.h"
#include "ZelDictionary_ZelText_ZelReal.h"
#include "ZelInteger.h"
#include "ZelList_ZelReal.h"
#include "ZelMathExpressionList.h"
#include "ZelRange.h"
#include "ZelReal.h"
#include "ZelWrapMode.h"

