#pragma once
/**
 * ZelNumberFormat: how a number becomes text (decimal, percentage, currency),
 * with the formatting function itself. An enumeration of the value-type
 * convention (ZelEnumeration.h); default decimal; a value outside the table
 * gives the default's key and label.
 */

#include "ZelEnumeration.h"
#include "ZelText.h"

#include <cstdint>

enum ZelNumberFormat : uint32_t
{
	ZelNumberFormat_Decimal = 0,    ///< "decimal", "Decimal"
	ZelNumberFormat_Percentage = 1, ///< "percentage", "Percentage"
	ZelNumberFormat_Currency = 2,   ///< "currency", "Currency"
};

ZEL_ENUMERATION_DECLARE(ZelNumberFormat)
ZEL_ENUMERATION_DECLARE_COMPARISONS(ZelNumberFormat)

extern "C" {

/// `value` as a new text in the user's locale, in the style of `format`
/// (percentage: the value times 100 with the locale's percent sign; currency:
/// the locale's currency symbol; anything else decimal). The three counts
/// pass their low 32 bits to the formatter, negative counts as 0. Rounding to
/// `decimalPlaces` is half-even. A formatter failure logs and gives "".
/// Any thread.
ZelText ZelNumberFormat_format(ZelNumberFormat format, int64_t minimumIntegerDigits, int64_t minimumDecimalPlaces,
							   int64_t decimalPlaces, bool showThousandSeparator, double value);

}
