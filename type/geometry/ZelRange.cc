#include "ZelRange.h"

#include <cmath>

ZEL_TYPE_MODULE_DETAILS(ZelRange, "Range", "Defines a range with an optionally bound/unbound min/max.", "[]", "[\"ZelReal\"]")

namespace
{
bool hasMinimum(const ZelRange &range)
{
	return range.minimum != -INFINITY;
}
bool hasMaximum(const ZelRange &range)
{
	return range.maximum != INFINITY;
}
}

extern "C" ZelRange ZelRange_make(double minimum, double maximum)
{
	return ZelRange{minimum, maximum};
}

extern "C" ZelRange ZelRange_makeFromJson(json_object *json)
{
	ZelRange range{-INFINITY, INFINITY};
	if (!json || !json_object_is_type(json, json_type_object))
		return range;
	json_object *member = nullptr;
	if (json_object_object_get_ex(json, "minimum", &member))
		range.minimum = ZelReal_makeFromJson(member);
	if (json_object_object_get_ex(json, "maximum", &member))
		range.maximum = ZelReal_makeFromJson(member);
	return range;
}

extern "C" json_object *ZelRange_getJson(ZelRange range)
{
	json_object *json = json_object_new_object();
	if (hasMinimum(range))
		json_object_object_add(json, "minimum", ZelReal_getJson(range.minimum));
	if (hasMaximum(range))
		json_object_object_add(json, "maximum", ZelReal_getJson(range.maximum));
	return json;
}

ZEL_TYPE_DEFINE_GET_STRING(ZelRange)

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

extern "C" bool ZelRange_areEqual(ZelRange a, ZelRange b)
{
	return ZelReal_areEqual(a.minimum, b.minimum) && ZelReal_areEqual(a.maximum, b.maximum);
}

extern "C" bool ZelRange_isLessThan(ZelRange a, ZelRange b)
{
	if (ZelReal_isLessThan(a.minimum, b.minimum))
		return true;
	if (ZelReal_isLessThan(b.minimum, a.minimum))
		return false;
	return ZelReal_isLessThan(a.maximum, b.maximum);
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
	if (std::isinf(from.minimum) || std::isinf(from.maximum) || std::isinf(to.minimum) || std::isinf(to.maximum))
		return value;
	double width = from.maximum - from.minimum;
	// A range of zero width maps everything to one place instead of dividing by zero.
	if (width == 0)
		return to.minimum;
	value = ZelRange_clamp(from, value);
	return to.minimum + (value - from.minimum) / width * (to.maximum - to.minimum);
}

extern "C" void ZelRange_retain(ZelRange)
{
}

extern "C" void ZelRange_release(ZelRange)
{
}
