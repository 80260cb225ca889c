#pragma once
/**
 * Math expressions: a parser compiled from one expression ("A / 72",
 * "y = x * 2") or from a set of them, with its input and output variable
 * names, evaluated from a text-to-real dictionary.
 *
 * Names: an expression's output is the variable on the left of its one "="
 * (comparisons "<=", ">=", "!=", "==" are no assignment); an expression
 * without one has the output "result" (in a set of several, "result1",
 * "result2" and so on, skipping names already taken). Every other variable
 * is an input. At most 64 distinct variables per parser. Trigonometry takes
 * and gives degrees; see ZelMathExpressionParser_defineStandardLibrary.
 *
 * Ownership: a parser is registered with the runtime's reference counting at
 * a count of 0 (ZelRetain / ZelRelease; the last release runs
 * ZelMathExpressionParser_free). An error belongs to whoever receives it and
 * is freed with ZelMathExpressionError_free. Lists and dictionaries returned
 * are new, at a count of 0.
 *
 * Failure: the make operations return NULL and store a new error at the
 * given address (which the caller sets to NULL first). No exception leaves
 * this module. Evaluation has no error path: results may be NaN or infinite.
 *
 * Threads: compiling is independent per parser; one parser must not be
 * evaluated on two threads at once (evaluation writes its variable slots).
 */

#include "ZelDictionary_ZelText_ZelReal.h"
#include "ZelList_ZelInteger.h"
#include "ZelList_ZelReal.h"
#include "ZelList_ZelText.h"
#include "ZelText.h"
#include "ZelTypeConvention.h"

namespace mu
{
class Parser;
}

typedef struct ZelMathExpressionParserInternal *ZelMathExpressionParser;
typedef struct ZelMathExpressionErrorInternal *ZelMathExpressionError;

ZEL_MODULE_DETAILS_DECLARE(ZelMathExpressionParser)

extern "C" {

/// A new parser, or NULL with a new error at `error`.
ZelMathExpressionParser ZelMathExpressionParser_makeFromSingleExpression(ZelText expression, ZelMathExpressionError *error);
/// A new parser for a set of expressions (one result each, in list order), or
/// NULL with a new error whose indices (1-based) name the expressions
/// concerned. A NULL or empty list gives NULL and an error.
ZelMathExpressionParser ZelMathExpressionParser_makeFromMultipleExpressions(ZelList_ZelText expressions,
																			ZelMathExpressionError *error);
/// New lists of the input names (sorted byte-wise) and of the output names
/// (in result order). NULL parser: an empty list.
ZelList_ZelText ZelMathExpressionParser_getInputVariables(ZelMathExpressionParser parser);
ZelList_ZelText ZelMathExpressionParser_getOutputVariables(ZelMathExpressionParser parser);
/// Evaluates with the dictionary's values for the variables it names (any
/// other variable is 0); a new dictionary from output name to result.
/// NULL parser: an empty dictionary.
ZelDictionary_ZelText_ZelReal ZelMathExpressionParser_calculate(ZelMathExpressionParser parser,
																ZelDictionary_ZelText_ZelReal values);
/// Evaluates once per x value, with "x" and "X" set to the value and "i" and
/// "I" to its 1-based position (over the constants' values); a new list of
/// the first result of each. NULL for a NULL parser or x list.
ZelList_ZelReal ZelMathExpressionParser_calculateList(ZelMathExpressionParser parser, ZelList_ZelReal xValues,
													 ZelDictionary_ZelText_ZelReal constants);
/// Defines the standard constants, the "%" operator and the functions on a parser.
void ZelMathExpressionParser_defineStandardLibrary(mu::Parser *parser);
/// The runtime's deallocator of a parser; NULL allowed.
void ZelMathExpressionParser_free(void *parser);

/// The message, owned by the error.
const char *ZelMathExpressionError_getMessage(ZelMathExpressionError error);
/// A new list of the 1-based indices of the expressions concerned (empty for one expression).
ZelList_ZelInteger ZelMathExpressionError_getExpressionIndices(ZelMathExpressionError error);
/// NULL allowed.
void ZelMathExpressionError_free(ZelMathExpressionError error);

}
