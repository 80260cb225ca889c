/*
 * Formats, orders, clamps and rescales an interval of two doubles. Scaling builds on the other
 * steps: it orders both ranges, returns early for infinite ends, and clamps before it maps. An
 * inverted range is valid input and is reordered only on local copies.
 */
#include "ZelRange.h"

#include "ZelStructure.h"

#include <cmath>

ZEL_TYPE_MODULE_DETAILS(ZelRange, "Range", "Defines a range with an optionally bound/unbound min/max.", "[]", "[\"ZelReal\"]")

namespace
{
bool hasMinimum(const ZelRange &range)
{
	// Only negative infinity counts as open here; a NaN or +infinity minimum is treated as a
	// bound.
	return range.minimum != -INFINITY;
}
bool hasMaximum(const ZelRange &range)
{
	return range.maximum != INFINITY;
}

using Real = zel::type::kind::Real;
// An open end is the default, which the JSON form leaves out.
constexpr zel::type::Structure rangeStructure{
	// member, JSON key, default, comparison rank, options
	zel::type::field<Real>(&ZelRange::minimum, "minimum", -INFINITY, 1, zel::type::OmittedAtDefault),
	zel::type::field<Real>(&ZelRange::maximum, "maximum", INFINITY, 2, zel::type::OmittedAtDefault),
};
}

ZEL_STRUCTURE_DEFINE(ZelRange, rangeStructure)

extern "C" ZelRange ZelRange_make(double minimum, double maximum)
{
	return ZelRange{minimum, maximum};
}

extern "C" char *ZelRange_getSummary(ZelRange range)
{
	if (hasMinimum(range) && hasMaximum(range))
		return zel::type::formatText("%g to %g", range.minimum, range.maximum);
	if (hasMinimum(range))
		return zel::type::formatText("%g to \xE2\x88\x9E", range.minimum);
	if (hasMaximum(range))
		return zel::type::formatText("-\xE2\x88\x9E to %g", range.maximum);
	return zel::type::copyText("-\xE2\x88\x9E to \xE2\x88\x9E");
}

extern "C" bool ZelRange_isInverted(ZelRange range)
{
	return range.minimum > range.maximum;
}

extern "C" ZelRange ZelRange_getOrderedRange(ZelRange range)
{
	if (ZelRange_isInverted(range))
		return ZelRange{range.maximum, range.minimum};
	return range;
}

extern "C" double ZelRange_clamp(ZelRange range, double value)
{
	double lower = std::fmin(range.minimum, range.maximum);
	double upper = std::fmax(range.minimum, range.maximum);
	// Has to be tested separately, because both comparisons below are false for NaN and would let
	// it through.
	if (std::isnan(value))
		return lower;
	if (value < lower)
		value = lower;
	if (value > upper)
		value = upper;
	return value;
}

extern "C" double ZelRange_scale(ZelRange from, ZelRange to, double value)
{
	from = ZelRange_getOrderedRange(from);
	to = ZelRange_getOrderedRange(to);
	// Checked before the width is taken, since infinite ends would make the arithmetic below yield
	// infinity or NaN.
	if (std::isinf(from.minimum) || std::isinf(from.maximum) || std::isinf(to.minimum) || std::isinf(to.maximum))
		return value;
	double width = from.maximum - from.minimum;
	// A range of zero width maps everything to one place instead of dividing by zero.
	if (width == 0)
		return to.minimum;
	value = ZelRange_clamp(from, value);
	// With from 0 to 10 and to 100 to 200, 2.5 gives 100 + 0.25 * 100 = 125, and 15 is first
	// clamped to 10 and gives 200.
	return to.minimum + (value - from.minimum) / width * (to.maximum - to.minimum);
}
