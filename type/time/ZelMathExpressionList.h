#pragma once
/**
 * ZelMathExpressionList: a list of expression texts with the parser compiled
 * from them (ZelMathExpressionParser.h). A value of the value-type convention
 * (ZelTypeConvention.h), passed by copy; it holds two heap members, retained
 * and released together by ZelMathExpressionList_retain / _release.
 *
 * `expressions` is never NULL in a value made here; `parser` is NULL when the
 * list is empty or does not compile. JSON: {"expressions": [...]} plus, with a
 * parser, "inputVariables" and "outputVariables"; reading uses "expressions"
 * alone and compiles anew. No equality or order.
 *
 * Threads: see ZelMathExpressionParser.h (one evaluation of a value at a time).
 */

#include "ZelMathExpressionParser.h"

struct ZelMathExpressionList
{
	ZelList_ZelText expressions;
	ZelMathExpressionParser parser;
};

ZEL_MODULE_DETAILS_DECLARE(ZelMathExpressionList)

extern "C" {

/// {expressions, their parser} for a list with items (neither retained); a
/// NULL or empty list gives {a new empty list, NULL}.
ZelMathExpressionList ZelMathExpressionList_make(ZelList_ZelText expressions);
ZelMathExpressionList ZelMathExpressionList_makeFromJson(json_object *json);
json_object *ZelMathExpressionList_getJson(ZelMathExpressionList value);
char *ZelMathExpressionList_getString(ZelMathExpressionList value);
/// The summary of the expression texts (malloc'ed).
char *ZelMathExpressionList_getSummary(ZelMathExpressionList value);
void ZelMathExpressionList_retain(ZelMathExpressionList value);
void ZelMathExpressionList_release(ZelMathExpressionList value);
/// The parser's results, or a new empty dictionary without a parser.
ZelDictionary_ZelText_ZelReal ZelMathExpressionList_calculate(ZelMathExpressionList value, ZelDictionary_ZelText_ZelReal values);

}
