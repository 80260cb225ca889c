#pragma once
/**
 * ZelRange: an interval of reals whose ends may be open: a minimum of −∞ or a
 * maximum of +∞ means no bound. A value type of the value-type convention
 * (ZelTypeConvention.h); the default is the unbounded range (−∞, +∞). No
 * operation reorders the ends unless its name says so.
 *
 * Pure functions, any thread; only the JSON and text functions allocate.
 */

#include "ZelReal.h"
#include "ZelTypeConvention.h"

typedef struct ZelRange
{
	double minimum;
	double maximum;
} ZelRange;

ZEL_MODULE_DETAILS_DECLARE(ZelRange)

extern "C" {
ZelRange ZelRange_make(double minimum, double maximum);
/// "minimum" and "maximum" read with ZelReal_makeFromJson (null reads as 0);
/// an absent member leaves that end open; JSON that is not an object: unbounded.
ZelRange ZelRange_makeFromJson(json_object *json);
/// An object with "minimum" and/or "maximum", each only when bounded.
json_object *ZelRange_getJson(ZelRange range);
char *ZelRange_getString(ZelRange range);
/// "%g to %g", with "-∞" / "∞" for open ends (malloc'ed).
char *ZelRange_getSummary(ZelRange range);
/// ZelReal_areEqual on both ends (two open ends are equal).
bool ZelRange_areEqual(ZelRange a, ZelRange b);
/// Lexicographic: minimums first, then maximums.
bool ZelRange_isLessThan(ZelRange a, ZelRange b);
/// minimum > maximum (false when either end is NaN).
bool ZelRange_isInverted(ZelRange range);
/// The range with its ends swapped when it is inverted, else unchanged.
ZelRange ZelRange_getOrderedRange(ZelRange range);
/// `value` limited to the range taken in either order (a NaN end yields the
/// other end); a NaN value gives the lower end.
double ZelRange_clamp(ZelRange range, double value);
/// `value` clamped into `from` and mapped linearly onto `to` (both taken in
/// ascending order). Any infinite end gives `value` unchanged; a `from` of zero
/// width gives the lower end of `to`.
double ZelRange_scale(ZelRange from, ZelRange to, double value);
void ZelRange_retain(ZelRange range);
void ZelRange_release(ZelRange range);
}
