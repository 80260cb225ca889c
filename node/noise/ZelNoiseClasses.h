#pragma once
/**
 * Make Random Value (ZelNodeClass.h): a real drawn uniformly between two
 * limits, from the process-wide random source (any thread).
 *
 * The entry points are declared from the classes' signatures in the generated
 * ZelNoiseEntries.h, which includes this header: their code and their callers include that.
 */

#include "ZelReal.h"

