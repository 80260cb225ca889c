#include "ZelDataEntries.h"
#include "ZelBecame.h"
#include "ZelNodeClass.h"

ZEL_CLASS_DETAILS(zel_data_becameLessThan_ZelReal, "Became Less Than", "1.0.0",
				  ",\"genericTypes\":{\"ZelGenericType1\":{\"compatibleTypes\":[]}},\"node\":{\"exampleCompositions\":[]}"
				  ZEL_SPECIALIZED_1("zel.data.becameLessThan", "ZelReal"))

extern "C" bool zel_data_becameLessThan_ZelReal__nodeInstanceInit(void)
{
	return false;
}

// The slot holds whether a < b held at the previous run; a NaN compares false.
extern "C" void zel_data_becameLessThan_ZelReal__nodeInstanceEvent(bool *slot, ZelReal a, bool, ZelReal b, bool,
																   bool *becameLessThan)
{
	zel::node::becameHolding(slot, ZelReal_isLessThan(a, b), becameLessThan);
}
