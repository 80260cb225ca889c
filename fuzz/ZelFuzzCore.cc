// Fuzz target for the core family: booleans, integers, reals, the coordinate
// unit, their lists, localised numbers and the arithmetic that port values
// reach (wrap, clamp, snap, ranges, averages and tolerances).

#include "ZelFuzzSupport.h"

#include "ZelBoolean.h"
#include "ZelCoordinateUnit.h"
#include "ZelInteger.h"
#include "ZelList.h"
#include "ZelList_ZelBoolean.h"
#include "ZelList_ZelCoordinateUnit.h"
#include "ZelList_ZelInteger.h"
#include "ZelList_ZelReal.h"
#include "ZelLocale.h"
#include "ZelReal.h"

#include <cmath>

namespace
{

using namespace zel::fuzz;

// Builds the table of cases, each a name with the code that runs on one input. Plain types and
// lists go through the shared helpers; the lambdas draw their own operands. The order of draws is
// part of what an input means: moving one makes a saved input test other values.
std::vector<Case> cases()
{
	return {
		valueCase("boolean", ZEL_FUZZ_CONVENTION(ZelBoolean)),
		valueCase("integer", ZEL_FUZZ_CONVENTION(ZelInteger)),
		valueCase("real", ZEL_FUZZ_CONVENTION(ZelReal)),
		valueCase("coordinate-unit", ZEL_FUZZ_CONVENTION(ZelCoordinateUnit)),
		valueCase("generic-list", ZEL_FUZZ_CONVENTION(ZelList)),
		listCase("list-boolean", ZEL_FUZZ_LIST_FULL(ZelBoolean)),
		listCase("list-coordinate-unit", ZEL_FUZZ_LIST_FULL(ZelCoordinateUnit)),
		listCase("list-integer", ZEL_FUZZ_LIST_FULL(ZelInteger)),
		listCase("list-real", ZEL_FUZZ_LIST_FULL(ZelReal)),
		{"localized-real", [](FuzzedDataProvider &data) {
			 // The flag is drawn before the text, because taking the remaining bytes leaves
			 // nothing for a later draw. The locale object lives until the lambda returns, so it
			 // spans the parse.
			 zel::locale::ScopedUserLocale locale(data.ConsumeBool() ? "de_DE" : "en_US");
			 std::string text = data.ConsumeRemainingBytesAsString();
			 ZelReal_makeFromLocalizedText(text.c_str());
		 }},
		{"hex-byte", [](FuzzedDataProvider &data) {
			 ZelInteger value = ZelInteger_makeFromHexByte(data.ConsumeIntegral<char>());
			 // The byte is any char, so the range has to hold for bytes that are no hex digit too.
			 if (value < 0 || value > 15)
				 fail("a hex digit outside 0...15", std::to_string(value));
		 }},
		{"integer-arithmetic", [](FuzzedDataProvider &data) {
			 ZelInteger a = data.ConsumeIntegral<int64_t>();
			 ZelInteger b = data.ConsumeIntegral<int64_t>();
			 ZelInteger c = data.ConsumeIntegral<int64_t>();
			 ZelInteger_isWithinRange(a, b, c);
			 ZelInteger wrapped = ZelInteger_wrap(a, b, c);
			 // The bounds come in either order: with b = 9 and c = 2, results from 2 to 9 pass,
			 // both ends included.
			 if (wrapped < std::min(b, c) || wrapped > std::max(b, c))
				 fail("a wrapped integer outside its range", std::to_string(a), std::to_string(wrapped));
			 ZelInteger clamped = ZelInteger_clamp(a, b, c);
			 if (clamped < std::min(b, c) || clamped > std::max(b, c))
				 fail("a clamped integer outside its limits", std::to_string(a), std::to_string(clamped));
			 ZelInteger_subtract(a, b);
			 unsigned short state[3];
			 ZelInteger_setRandomState(state, c);
			 // Bounds beyond the 32-bit draw give 0 by contract.
			 a = data.ConsumeBool() ? a : static_cast<int32_t>(a);
			 // Narrowing keeps the low 32 bits (4294967301 becomes 5). Without it, bounds close
			 // enough for a draw would be rare among 64-bit values.
			 b = data.ConsumeBool() ? b : static_cast<int32_t>(b);
			 ZelInteger random = ZelInteger_randomWithState(state, a, b);
			 // The span is taken in 128 bits, as 5 minus INT64_MIN overflows 64. Bounds of
			 // -2000000000 and 2000000000 each fit 32 bits, but their span of 4000000000 does not,
			 // so that result goes unchecked.
			 bool drawable = std::max(a, b) <= INT32_MAX && std::max(a, b) >= INT32_MIN && static_cast<__int128>(std::max(a, b)) - std::min(a, b) <= INT32_MAX;
			 if (drawable && (random < std::min(a, b) || random > std::max(a, b)))
				 fail("a random integer outside its limits", std::to_string(random));
			 ZelInteger_arc4random_uniform(data.ConsumeIntegral<uint32_t>());

			 // Takes all bytes that are left, so any new draw belongs above this line.
			 json_object *json = parse(data.ConsumeRemainingBytesAsString());
			 ZelList_ZelInteger list = ZelList_ZelInteger_makeFromJson(json);
			 json_object_put(json);
			 ZelList_ZelInteger_retain(list);
			 uint64_t position = 0;
			 ZelInteger_minList(list, &position);
			 ZelInteger_maxList(list, &position);
			 ZelInteger_average(list);
			 ZelInteger_areEqualListWithinTolerance(list, c);
			 ZelList_ZelInteger_release(list);
		 }},
		{"real-arithmetic", [](FuzzedDataProvider &data) {
			 ZelReal a = data.ConsumeFloatingPoint<double>();
			 ZelReal b = data.ConsumeFloatingPoint<double>();
			 ZelReal c = data.ConsumeFloatingPoint<double>();
			 ZelReal_isWithinRange(a, b, c);
			 ZelReal wrapped = ZelReal_wrap(a, b, c);
			 // Unlike the integer case, only ordered bounds are checked. For -1e308 and 1e308 the
			 // span overflows to infinity, which the 1e300 limit excludes.
			 if (std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && b < c && c - b < 1e300 && (wrapped < b || wrapped > c))
				 fail("a wrapped real outside its range", std::to_string(a), std::to_string(wrapped));
			 ZelReal_clamp(a, b, c);
			 // The fraction is any float, so it can lie far outside 0...1.
			 ZelReal_lerp(a, b, data.ConsumeFloatingPoint<float>());
			 ZelReal_makeNonzero(a);
			 ZelReal_snap(a, b, c);
			 ZelReal_subtract(a, b);
			 unsigned short state[3];
			 ZelInteger_setRandomState(state, data.ConsumeIntegral<int64_t>());
			 ZelReal_randomWithState(state, a, b);

			 json_object *json = parse(data.ConsumeRemainingBytesAsString());
			 ZelList_ZelReal list = ZelList_ZelReal_makeFromJson(json);
			 json_object_put(json);
			 ZelList_ZelReal_retain(list);
			 uint64_t position = 0;
			 ZelReal_minList(list, &position);
			 ZelReal_maxList(list, &position);
			 ZelReal_average(list);
			 // The tolerance is any real, negative ones included.
			 ZelReal_areEqualListWithinTolerance(list, c);
			 ZelList_ZelReal_release(list);
		 }},
	};
}

}

ZEL_FUZZ_TARGET(cases)
