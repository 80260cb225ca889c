#include "ZelDataEntries.h"
#include "ZelNodeClass.h"

ZEL_CLASS_DETAILS(zel_data_isMagnitudeGreaterThan_ZelInteger, "Is Magnitude Greater Than", "1.0.0",
				  ",\"node\":{\"exampleCompositions\":[]}")

// |a| > b, for every a (the magnitude of the lowest integer included).
extern "C" void zel_data_isMagnitudeGreaterThan_ZelInteger__nodeEvent(ZelInteger a, ZelInteger b,
																	   ZelBoolean *greaterThan)
{
	uint64_t magnitude = a < 0 ? 0 - static_cast<uint64_t>(a) : static_cast<uint64_t>(a);
	*greaterThan = b < 0 || magnitude > static_cast<uint64_t>(b) ? 1 : 0;
}
