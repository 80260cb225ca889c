#pragma once
/**
 * Make Random Value (ZelNodeClass.h): a real drawn uniformly between two
 * limits, from the process-wide random source (any thread).
 */

#include "ZelReal.h"

extern "C" {

void zel_noise_random_ZelReal__nodeEvent(ZelReal minimum, ZelReal maximum, ZelReal *value);

}
