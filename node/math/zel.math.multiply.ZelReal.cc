/*
 * Multiplies a list of reals in one pass over its data array: 2, 3 and 0.5 give 3.
 */
#include "ZelMathEntries.h"
#include "ZelNodeClass.h"

ZEL_CLASS_DETAILS(zel_math_multiply_ZelReal, "Multiply", "2.1.1",
				  ",\"node\":{\"exampleCompositions\":[]}" ZEL_SPECIALIZED_1("zel.math.multiply", "ZelReal"))

// In list order from 1; an empty or absent list gives 1.
extern "C" void zel_math_multiply_ZelReal__nodeEvent(ZelList_ZelReal values, ZelReal *product)
{
	ZelReal total = 1;
	uint64_t count = ZelListGetCount_ZelReal(values);
	// The data is asked for only when there are items; with a count of 0 the loop never reads the
	// null pointer.
	const ZelReal *items = count ? ZelListGetData_ZelReal(values) : nullptr;
	for (uint64_t i = 0; i < count; ++i)
		total *= items[i];
	*product = total;
}
