#pragma once
/**
 * ZelReal: an IEEE 754 double. NaN and both infinities are valid values and
 * survive JSON ("nan", "inf", "-inf"). A value type of the value-type
 * convention (ZelTypeConvention.h).
 *
 * The random functions draw as ZelInteger's do (see ZelInteger.h).
 */

#include "ZelGenericList.h"
#include "ZelTypeConvention.h"

#include <cstdint>

typedef double ZelReal;

ZEL_LIST_HANDLE(ZelReal)
ZEL_MODULE_DETAILS_DECLARE(ZelReal)

extern "C" {

/// NULL gives 0; a JSON double its value, a JSON integer its value as a double;
/// anything else is read from its text as a decimal number in the "C" locale's
/// syntax ("nan", "inf", "-inf" accepted); no number gives 0.
ZelReal ZelReal_makeFromJson(json_object *json);
/// A JSON number; NaN, +inf and -inf give the JSON strings "nan", "inf", "-inf".
json_object *ZelReal_getJson(ZelReal value);
char *ZelReal_getString(ZelReal value);
/// The value formatted with "%.11g" (malloc'ed).
char *ZelReal_getSummary(ZelReal value);
/// NaN equals nothing; infinities compare exactly; otherwise |a − b| ≤ 0.00001.
bool ZelReal_areEqual(ZelReal a, ZelReal b);
/// a < b, false when either is NaN.
bool ZelReal_isLessThan(ZelReal a, ZelReal b);
bool ZelReal_isWithinRange(ZelReal value, ZelReal minimum, ZelReal maximum);
/// As ZelInteger_minList, starting from ±1.7976931348623157e308; NaN is never taken.
ZelReal ZelReal_minList(ZelList_ZelReal list, uint64_t *position);
ZelReal ZelReal_maxList(ZelList_ZelReal list, uint64_t *position);
/// The sum in list order divided by the count; 0 when empty.
ZelReal ZelReal_average(ZelList_ZelReal list);
/// `value` wrapped into [minimum, maximum); equal bounds give NaN; bounds not reordered.
ZelReal ZelReal_wrap(ZelReal value, ZelReal minimum, ZelReal maximum);
/// (maximum − minimum) · i / 2147483647 + minimum, i uniform from 0 to 2147483647.
ZelReal ZelReal_random(ZelReal minimum, ZelReal maximum);
ZelReal ZelReal_randomWithState(unsigned short state[3], ZelReal minimum, ZelReal maximum);
/// True for 0 or 1 elements; otherwise tolerance ≥ (largest − smallest).
bool ZelReal_areEqualListWithinTolerance(ZelList_ZelReal list, ZelReal tolerance);
/// A number written in the user's locale (its decimal separator); trailing text
/// is ignored. NaN when no number is read, and for NULL.
ZelReal ZelReal_makeFromLocalizedText(const char *text);
/// `value` limited to the range between the limits (either order); NaN gives the smaller limit.
ZelReal ZelReal_clamp(ZelReal value, ZelReal limitA, ZelReal limitB);
/// a · (1 − t) + b · t, with 1 − t computed in single precision.
ZelReal ZelReal_lerp(ZelReal a, ZelReal b, float t);
/// A magnitude below 0.000001 becomes 0.000001 with the value's sign.
ZelReal ZelReal_makeNonzero(ZelReal value);
/// center + s · k, s = ZelReal_makeNonzero(snap), k = (value − center) / s rounded
/// half away from zero and saturated to the signed 32-bit range (NaN gives 0).
ZelReal ZelReal_snap(ZelReal value, ZelReal center, ZelReal snap);
ZelReal ZelReal_subtract(ZelReal a, ZelReal b);
void ZelReal_retain(ZelReal value);
void ZelReal_release(ZelReal value);

}
