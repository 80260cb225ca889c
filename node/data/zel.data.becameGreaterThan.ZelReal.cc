#include "ZelDataEntries.h"
#include "ZelBecame.h"
#include "ZelNodeClass.h"

ZEL_CLASS_DETAILS(zel_data_becameGreaterThan_ZelReal, "Became Greater Than", "1.0.0",
				  ",\"genericTypes\":{\"ZelGenericType1\":{\"compatibleTypes\":[]}},\"node\":{\"exampleCompositions\":[]}"
				  ZEL_SPECIALIZED_1("zel.data.becameGreaterThan", "ZelReal"))

extern "C" bool zel_data_becameGreaterThan_ZelReal__nodeInstanceInit(void)
{
	return false;
}

// The slot holds whether a > b held at the previous run; a NaN compares false.
extern "C" void zel_data_becameGreaterThan_ZelReal__nodeInstanceEvent(bool *slot, ZelReal a, bool, ZelReal b, bool,
																	  bool *becameGreaterThan)
{
	zel::node::becameHolding(slot, ZelReal_isLessThan(b, a), becameGreaterThan);
}
