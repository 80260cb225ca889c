#include "ZelMathEntries.h"
#include "ZelNodeClass.h"

ZEL_CLASS_DETAILS(zel_math_calculate, "Calculate", "1.0.0", ",\"node\":{\"exampleCompositions\":[]}")

// The value of the first output variable; 0 when the list has none (no expressions, or none compiled).
extern "C" void zel_math_calculate__nodeEvent(ZelMathExpressionList expression, ZelDictionary_ZelText_ZelReal values,
											  ZelReal *result)
{
	ZelDictionary_ZelText_ZelReal results = ZelMathExpressionList_calculate(expression, values);
	ZelReal first = 0;
	if (ZelListGetCount_ZelText(results.keys) > 0)
		first = ZelDictionaryGetValueForKey_ZelText_ZelReal(results, ZelListGetValue_ZelText(results.keys, 1));
	ZelDictionary_ZelText_ZelReal_retain(results);
	ZelDictionary_ZelText_ZelReal_release(results);
	*result = first;
}
