/*
 * Writes a real as text by handing the format, the digit counts and the separator choice to
 * ZelNumberFormat_format. The value comes first among the inputs here but goes last in that call.
 */
#include "ZelNodeClass.h"
#include "ZelTextEntries.h"

ZEL_CLASS_DETAILS(zel_text_format_number, "Format Number", "1.1.0", ",\"node\":{\"exampleCompositions\":[]}")

// In the user's locale; the formatter takes the counts' low 32 bits.
extern "C" void zel_text_format_number__nodeEvent(ZelReal value, ZelNumberFormat format, ZelInteger minimumIntegerDigits,
												  ZelInteger minimumDecimalPlaces, ZelInteger decimalPlaces,
												  ZelBoolean showThousandSeparator, ZelText *text)
{
	*text = ZelNumberFormat_format(format, minimumIntegerDigits, minimumDecimalPlaces, decimalPlaces,
								   showThousandSeparator, value);
}
