/*
 * Converts doubles to and from JSON and text, compares them, and does small arithmetic on single
 * values and lists. Nothing here keeps state of its own: random draws go through ZelInteger, and
 * locale-dependent parsing borrows the user's locale for one call. Equality has a tolerance while
 * ordering is exact, so two values can be equal and still have one less than the other.
 */
#include "ZelReal.h"

#include "ZelInteger.h"
#include "ZelList_ZelReal.h"
#include "ZelLocale.h"
#include "ZelModuleLog.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

ZEL_TYPE_MODULE_DETAILS(ZelReal, "Real", "A floating-point number.", "[\"double\",\"float\",\"number\"]", "[\"ZelList_ZelReal\",\"ZelInteger\",\"ZelText\"]")


extern "C" ZelReal ZelReal_makeFromJson(json_object *json)
{
	if (!json)
		return 0;
	switch (json_object_get_type(json))
	{
	case json_type_double:
	case json_type_int:
		return json_object_get_double(json);
	default:
	{
		const char *text = zel::type::getJsonText(json);
		if (!text)
			return 0;
		char *end = nullptr;
		// The fixed locale keeps "1.5" readable whatever the user's decimal separator; "1.5x"
		// gives 1.5, and `end` stays at `text` when no number starts there.
		double value = strtod_l(text, &end, zel::type::posixLocale());
		return end == text ? 0 : value;
	}
	}
}

extern "C" json_object *ZelReal_getJson(ZelReal value)
{
	// JSON has no literal for these values; strtod_l in ZelReal_makeFromJson reads the strings
	// back.
	if (std::isnan(value))
		return json_object_new_string("nan");
	if (std::isinf(value))
		return json_object_new_string(value > 0 ? "inf" : "-inf");
	return json_object_new_double(value);
}

ZEL_TYPE_DEFINE_GET_STRING(ZelReal)

extern "C" char *ZelReal_getSummary(ZelReal value)
{
	return zel::type::formatText("%.11g", value);
}

extern "C" bool ZelReal_areEqual(ZelReal a, ZelReal b)
{
	if (std::isnan(a) || std::isnan(b))
		return false;
	// Infinities need their own test: inf - inf is NaN, so the tolerance test below would call
	// equal infinities different.
	if (std::isinf(a) || std::isinf(b))
		return a == b;
	return std::fabs(a - b) <= 0.00001;
}

extern "C" bool ZelReal_isLessThan(ZelReal a, ZelReal b)
{
	return a < b;
}

extern "C" bool ZelReal_isWithinRange(ZelReal value, ZelReal minimum, ZelReal maximum)
{
	return minimum <= value && value <= maximum;
}

extern "C" ZelReal ZelReal_minList(ZelList_ZelReal list, uint64_t *position)
{
	return zel::type::extremeOfItems(ZelListGetData_ZelReal(list), ZelListGetCount_ZelReal(list), DBL_MAX, position,
									 [](ZelReal item, ZelReal choice) { return item < choice; });
}

extern "C" ZelReal ZelReal_maxList(ZelList_ZelReal list, uint64_t *position)
{
	return zel::type::extremeOfItems(ZelListGetData_ZelReal(list), ZelListGetCount_ZelReal(list), -DBL_MAX, position,
									 [](ZelReal item, ZelReal choice) { return item > choice; });
}

extern "C" ZelReal ZelReal_average(ZelList_ZelReal list)
{
	uint64_t count = ZelListGetCount_ZelReal(list);
	if (count == 0)
		return 0;
	ZelReal sum = 0;
	// List positions start at 1, so the last element is at `count`.
	for (uint64_t i = 1; i <= count; ++i)
		sum += ZelListGetValue_ZelReal(list, i);
	return sum / static_cast<ZelReal>(count);
}

extern "C" ZelReal ZelReal_wrap(ZelReal value, ZelReal minimum, ZelReal maximum)
{
	ZelReal range = maximum - minimum;
	ZelReal d = std::fmod(value - minimum, range);
	// fmod keeps the sign of its first operand: wrapping -90 into 0 to 360 gives -90 here, then
	// 270.
	if (d < 0)
		d += range;
	ZelReal r = minimum + d;
	// Negative zero also equals 0, so it leaves as positive zero.
	return r == 0 ? 0.0 : r;
}

extern "C" ZelReal ZelReal_random(ZelReal minimum, ZelReal maximum)
{
	ZelInteger i = ZelInteger_random(0, 2147483647);
	// Both ends can occur: i = 0 gives `minimum`, and the largest i makes the quotient exactly 1.
	return (maximum - minimum) * (static_cast<ZelReal>(i) / 2147483647.0) + minimum;
}

extern "C" ZelReal ZelReal_randomWithState(unsigned short state[3], ZelReal minimum, ZelReal maximum)
{
	ZelInteger i = ZelInteger_randomWithState(state, 0, 2147483647);
	return (maximum - minimum) * (static_cast<ZelReal>(i) / 2147483647.0) + minimum;
}

extern "C" bool ZelReal_areEqualListWithinTolerance(ZelList_ZelReal list, ZelReal tolerance)
{
	if (ZelListGetCount_ZelReal(list) < 2)
		return true;
	uint64_t position = 0;
	ZelReal smallest = ZelReal_minList(list, &position);
	ZelReal largest = ZelReal_maxList(list, &position);
	return tolerance >= largest - smallest;
}

extern "C" ZelReal ZelReal_makeFromLocalizedText(const char *text)
{
	if (!text)
		return NAN;
	double value = NAN;
	zel::locale::performWithUserLocale([&](const zel::locale::Locale &locale) {
		char *end = nullptr;
		// Falls back to the "C" syntax when the user's locale has no handle.
		double read = strtod_l(text, &end, locale.c ? locale.c : zel::type::posixLocale());
		if (end != text)
			value = read;
	});
	return value;
}

extern "C" ZelReal ZelReal_clamp(ZelReal value, ZelReal limitA, ZelReal limitB)
{
	ZelReal lo = limitA < limitB ? limitA : limitB;
	ZelReal hi = limitA < limitB ? limitB : limitA;
	// A NaN value fails this comparison and so becomes `lo`; the operand order matters.
	ZelReal v = value > lo ? value : lo;
	return v < hi ? v : hi;
}

extern "C" ZelReal ZelReal_lerp(ZelReal a, ZelReal b, float t)
{
	float complement = 1.0f - t;
	return a * complement + b * t;
}

extern "C" ZelReal ZelReal_makeNonzero(ZelReal value)
{
	if (std::fabs(value) < 0.000001)
		return std::copysign(0.000001, value);
	return value;
}

extern "C" ZelReal ZelReal_snap(ZelReal value, ZelReal center, ZelReal snap)
{
	// Keeps the division below from dividing by zero. With center 0 and snap 5, 7.4 gives 1.48, k
	// = 1 and the result 5.
	ZelReal s = ZelReal_makeNonzero(snap);
	int32_t k = zel::type::saturateToInt32(std::round((value - center) / s));
	return center + s * k;
}

extern "C" ZelReal ZelReal_subtract(ZelReal a, ZelReal b)
{
	return a - b;
}

extern "C" void ZelReal_retain(ZelReal)
{
}

extern "C" void ZelReal_release(ZelReal)
{
}
