#include "ZelNodeClass.h"
#include "ZelNoiseEntries.h"

ZEL_CLASS_DETAILS(zel_noise_random_ZelReal, "Make Random Value", "1.0.0",
				  ",\"node\":{\"exampleCompositions\":[]}" ZEL_SPECIALIZED_1("zel.noise.random", "ZelReal"))

// Both ends can occur; the limits may come in either order.
extern "C" void zel_noise_random_ZelReal__nodeEvent(ZelReal minimum, ZelReal maximum, ZelReal *value)
{
	*value = ZelReal_random(minimum, maximum);
}
