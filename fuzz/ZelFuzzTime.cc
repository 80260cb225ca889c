// Fuzz target for the time family: times, relative times, the small
// enumerations and their lists from JSON; time parsing (RFC 822, ISO 8601,
// the locale's own forms) and formatting of any time in every form;
// localised number formats; and math expressions, compiled and evaluated.

#include "ZelFuzzSupport.h"

#include "ZelDictionary_ZelText_ZelReal.h"
#include "ZelDurationType.h"
#include "ZelList_ZelDurationType.h"
#include "ZelList_ZelLoopType.h"
#include "ZelList_ZelNumberFormat.h"
#include "ZelList_ZelReal.h"
#include "ZelList_ZelText.h"
#include "ZelList_ZelTime.h"
#include "ZelList_ZelTimeUnit.h"
#include "ZelList_ZelWrapMode.h"
#include "ZelLocale.h"
#include "ZelLoopType.h"
#include "ZelMathExpressionList.h"
#include "ZelMathExpressionParser.h"
#include "ZelNumberFormat.h"
#include "ZelRelativeTime.h"
#include "ZelText.h"
#include "ZelTime.h"
#include "ZelTimeUnit.h"
#include "ZelWrapMode.h"

#include <cmath>

namespace
{

using namespace zel::fuzz;

// Runs one text through three parsers and each time that comes back through the forms from
// ZelTimeFormat_Iso to ZelTimeFormat_Time24. No result is compared; the calls only have to return.
void parsing(FuzzedDataProvider &data)
{
	// Drawn before the text, because ConsumeRemainingBytesAsString leaves no bytes for a later
	// draw.
	zel::locale::ScopedUserLocale locale(data.ConsumeBool() ? "de_DE" : "en_US");
	// Passing c_str() ends the text at the first zero byte: the bytes "12", 0, "34" reach the
	// parsers as "12".
	ZelText text = ZelText_make(data.ConsumeRemainingBytesAsString().c_str());
	ZelText_retain(text);
	// The braced list runs all three parsers before the first pass of the loop. A NaN result is
	// skipped, and the inner loop counts through the enumeration by number.
	for (ZelTime time : {ZelTime_makeFromRFC822(text), ZelTime_makeFromISO8601(text), ZelTime_makeFromUnknownFormat(text)})
		if (!std::isnan(time))
			for (uint32_t format = ZelTimeFormat_Iso; format <= ZelTimeFormat_Time24; ++format)
				drop(ZelTime_format(time, static_cast<ZelTimeFormat>(format)));
	ZelText_release(text);
}

// One drawn time goes through formatting, splitting, rounding and comparing, then the bytes left
// over become a JSON list of times. Only the ISO form has its result checked.
void formatting(FuzzedDataProvider &data)
{
	zel::locale::ScopedUserLocale locale(data.ConsumeBool() ? "de_DE" : "en_US");
	// One branch spans the whole range of finite doubles, where nearly every draw is
	// astronomically large; the other stays within 1e11 seconds, about 3,169 years, on either side
	// of zero.
	ZelTime time = data.ConsumeBool() ? data.ConsumeFloatingPoint<double>() : data.ConsumeFloatingPointInRange<double>(-1e11, 1e11);
	// The upper bound is one past ZelTimeFormat_Time24, so ZelTime_format also meets a value that
	// parsing() never passes.
	uint32_t format = data.ConsumeIntegralInRange<uint32_t>(0, ZelTimeFormat_Time24 + 1);
	ZelText text = ZelTime_format(time, static_cast<ZelTimeFormat>(format));
	ZelText_retain(text);
	// An ISO time written out reads back (to the second) when it has a year of four digits.
	if (format == ZelTimeFormat_Iso && std::isfinite(time) && time > -6e10 && time < 2.5e11)
	{
		// The window for this check reaches from about 1,901 years before time zero to about 7,922
		// years after it.
		ZelTime back = ZelTime_makeFromISO8601(text);
		// Written as a negated <= so that a NaN, for which the comparison is false, fails too. For
		// time 12.7 the floor is 12, so 11 to 13 passes and 14 fails.
		if (!(std::fabs(back - std::floor(time)) <= 1))
			fail("an ISO time does not read back", text, std::to_string(back));
	}
	ZelText_release(text);

	int64_t year, dayOfYear, month, dayOfMonth, week, hour, minute;
	uint32_t dayOfWeek;
	double second;
	ZelTime_getComponents(time, &year, &dayOfYear, &month, &dayOfMonth, &week, &dayOfWeek, &hour, &minute, &second);
	ZelTime_make(data.ConsumeIntegral<int64_t>(), data.ConsumeIntegral<int64_t>(), data.ConsumeIntegral<int64_t>(),
				 data.ConsumeIntegral<int64_t>(), data.ConsumeIntegral<int64_t>(), data.ConsumeFloatingPoint<double>());
	ZelTime_round(time, static_cast<ZelTimeUnit>(data.ConsumeIntegralInRange<uint32_t>(0, 12)),
				  static_cast<ZelRoundingMethod>(data.ConsumeIntegralInRange<uint32_t>(0, 3)));
	ZelTime_removeDate(time);
	ZelTime_isTimeOfDayLessThan(time, data.ConsumeFloatingPoint<double>(), data.ConsumeFloatingPoint<double>());

	ZelRelativeTime relative = ZelRelativeTime_make(data.ConsumeIntegral<int64_t>(), data.ConsumeIntegral<int64_t>(), data.ConsumeIntegral<int64_t>(),
													data.ConsumeIntegral<int64_t>(), data.ConsumeIntegral<int64_t>(), data.ConsumeFloatingPoint<double>());
	free(ZelRelativeTime_getSummary(relative));
	free(ZelRelativeTime_getString(relative));

	json_object *json = parse(data.ConsumeRemainingBytesAsString());
	ZelList_ZelTime times = ZelList_ZelTime_makeFromJson(json);
	// Given back before the list is used, so the list has to stand without the JSON it was read
	// from.
	json_object_put(json);
	ZelList_ZelTime_retain(times);
	// The JSON took all remaining bytes, so earlier values serve again: the format number is cast
	// to a unit, and the seconds from ZelTime_getComponents become the tolerance.
	ZelTimeUnit unit = static_cast<ZelTimeUnit>(format);
	ZelTime_areEqualWithinTolerance(times, second, unit);
	ZelTime_areTimesOfDayEqualWithinTolerance(times, second, unit);
	ZelList_ZelTime_release(times);
}

void numbers(FuzzedDataProvider &data)
{
	zel::locale::ScopedUserLocale locale(data.ConsumeBool() ? "de_DE" : "en_US");
	ZelNumberFormat format = static_cast<ZelNumberFormat>(data.ConsumeIntegralInRange<uint32_t>(0, 8));
	// For this and the next two counts a drawn bool chooses between the full int64_t range, for
	// extremes, and -2 to 40, which covers usual digit counts and slightly negative ones.
	int64_t integerDigits = data.ConsumeBool() ? data.ConsumeIntegral<int64_t>() : data.ConsumeIntegralInRange<int64_t>(-2, 40);
	int64_t minimumDecimals = data.ConsumeBool() ? data.ConsumeIntegral<int64_t>() : data.ConsumeIntegralInRange<int64_t>(-2, 40);
	int64_t decimals = data.ConsumeBool() ? data.ConsumeIntegral<int64_t>() : data.ConsumeIntegralInRange<int64_t>(-2, 40);
	bool separator = data.ConsumeBool();
	double value = data.ConsumeFloatingPoint<double>();
	ZelText text = ZelNumberFormat_format(format, integerDigits, minimumDecimals, decimals, separator, value);
	// A null text is accepted as a result; only a text that exists has to be valid UTF-8.
	if (text && !ZelText_isValidUtf8(reinterpret_cast<const unsigned char *>(text), ZelText_byteCount(text)))
		fail("a formatted number is not valid UTF-8", text);
	drop(text);
}

// Compiles one to four texts, evaluates them with drawn inputs if they compile, then evaluates the
// same texts again through ZelMathExpressionList, whether or not they compiled.
void expressions(FuzzedDataProvider &data)
{
	ZelList_ZelText list = ZelListCreate_ZelText();
	// Held until the end of the function, since the parser and the expression list both read from
	// it.
	ZelList_ZelText_retain(list);
	// At least one text is made, so value 1 of the list exists for the single-expression call
	// below.
	size_t count = data.ConsumeIntegralInRange<size_t>(1, 4);
	for (size_t i = 0; i < count; ++i)
		ZelListAppendValue_ZelText(list, ZelText_make(data.ConsumeRandomLengthString(128).c_str()));

	ZelMathExpressionError error = nullptr;
	// List values count from 1, so a lone text is value 1. Two to four texts go to the parser as a
	// list.
	ZelMathExpressionParser parser = count == 1
		? ZelMathExpressionParser_makeFromSingleExpression(ZelListGetValue_ZelText(list, 1), &error)
		: ZelMathExpressionParser_makeFromMultipleExpressions(list, &error);
	// Exactly one pointer may be set. With both null the test is true == true, with both set false
	// == false, and either way it fails.
	if (!parser == !error)
		fail("a math expression gave both or neither of a parser and an error");
	if (error)
	{
		ZelMathExpressionError_getMessage(error);
		ZelList_ZelInteger indices = ZelMathExpressionError_getExpressionIndices(error);
		ZelList_ZelInteger_retain(indices);
		ZelList_ZelInteger_release(indices);
		ZelMathExpressionError_free(error);
	}
	else
	{
		ZelRetain(parser);
		ZelList_ZelText inputs = ZelMathExpressionParser_getInputVariables(parser);
		ZelList_ZelText_retain(inputs);
		ZelDictionary_ZelText_ZelReal values = ZelDictionaryCreate_ZelText_ZelReal();
		ZelDictionary_ZelText_ZelReal_retain(values);
		// Gives a number to each variable the parser reports, so the calculation has a value for
		// all its inputs.
		for (uint64_t i = 1; i <= ZelListGetCount_ZelText(inputs); ++i)
			ZelDictionarySetKeyValue_ZelText_ZelReal(values, ZelListGetValue_ZelText(inputs, i), data.ConsumeFloatingPoint<double>());
		ZelDictionary_ZelText_ZelReal results = ZelMathExpressionParser_calculate(parser, values);
		ZelDictionary_ZelText_ZelReal_retain(results);
		ZelDictionary_ZelText_ZelReal_release(results);

		ZelList_ZelReal xs = ZelListCreate_ZelReal();
		ZelList_ZelReal_retain(xs);
		for (int i = 0; i < 3; ++i)
			ZelListAppendValue_ZelReal(xs, data.ConsumeFloatingPoint<double>());
		// Uses the same dictionary as the single calculation, which is why values is released only
		// after this call.
		ZelList_ZelReal ys = ZelMathExpressionParser_calculateList(parser, xs, values);
		ZelList_ZelReal_retain(ys);
		ZelList_ZelReal_release(ys);
		ZelList_ZelReal_release(xs);
		ZelDictionary_ZelText_ZelReal_release(values);
		ZelList_ZelText_release(inputs);
		ZelRelease(parser);
	}

	// The same texts as a math expression list value, evaluated too.
	ZelMathExpressionList expressionList = ZelMathExpressionList_make(list);
	ZelMathExpressionList_retain(expressionList);
	// Left empty on purpose for the call below: expressions that use variables are evaluated here
	// without any values for them.
	ZelDictionary_ZelText_ZelReal none = ZelDictionaryCreate_ZelText_ZelReal();
	ZelDictionary_ZelText_ZelReal_retain(none);
	ZelDictionary_ZelText_ZelReal results = ZelMathExpressionList_calculate(expressionList, none);
	ZelDictionary_ZelText_ZelReal_retain(results);
	ZelDictionary_ZelText_ZelReal_release(results);
	ZelDictionary_ZelText_ZelReal_release(none);
	ZelMathExpressionList_release(expressionList);
	ZelList_ZelText_release(list);
}

std::vector<Case> cases()
{
	// Each entry pairs a name with a function on the provider; valueCase and listCase build theirs
	// from the functions of a type.
	return {
		valueCase("time", ZEL_FUZZ_CONVENTION(ZelTime)),
		valueCase("relative-time", ZEL_FUZZ_CONVENTION(ZelRelativeTime)),
		valueCase("duration-type", ZEL_FUZZ_CONVENTION(ZelDurationType)),
		valueCase("loop-type", ZEL_FUZZ_CONVENTION(ZelLoopType)),
		valueCase("number-format", ZEL_FUZZ_CONVENTION(ZelNumberFormat)),
		valueCase("time-unit", ZEL_FUZZ_CONVENTION(ZelTimeUnit)),
		valueCase("wrap-mode", ZEL_FUZZ_CONVENTION(ZelWrapMode)),
		valueCase("math-expression-list", ZEL_FUZZ_CONVENTION(ZelMathExpressionList)),
		listCase("list-duration-type", ZEL_FUZZ_LIST_REDUCED(ZelDurationType)),
		listCase("list-loop-type", ZEL_FUZZ_LIST_REDUCED(ZelLoopType)),
		listCase("list-number-format", ZEL_FUZZ_LIST_FULL(ZelNumberFormat)),
		listCase("list-time", ZEL_FUZZ_LIST_FULL(ZelTime)),
		listCase("list-time-unit", ZEL_FUZZ_LIST_FULL(ZelTimeUnit)),
		listCase("list-wrap-mode", ZEL_FUZZ_LIST_REDUCED(ZelWrapMode)),
		{"parsing", parsing},
		{"formatting", formatting},
		{"numbers", numbers},
		{"expressions", expressions},
	};
}

}

ZEL_FUZZ_TARGET(cases)
