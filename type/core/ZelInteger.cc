/*
 * Converts 64-bit integers to and from JSON, and compares, wraps, averages and draws them. Reading
 * JSON splits by node type: integers pass straight through, while doubles and text go through
 * helpers that check the range before casting. Random draws follow two paths: one takes words from
 * the shared ZelRandom source, the other advances a 48-bit state held by the caller. Both reject
 * part of the raw output so that the final remainder is uniform. Arithmetic that could overflow
 * runs in unsigned or 128-bit types.
 */
#include "ZelInteger.h"

#include "ZelList_ZelInteger.h"
#include "ZelRandom.h"

#include <cmath>
#include <cstdlib>

ZEL_TYPE_MODULE_DETAILS(ZelInteger, "Integer", "A signed 64-bit integer.", "[\"number\",\"signed\"]", "[\"ZelList_ZelInteger\"]")

namespace
{

// A double read from JSON: the infinities stand for the extremes; NaN and
// values outside the 64-bit range give the most negative value.
ZelInteger integerFromJsonDouble(double value)
{
	if (value == INFINITY)
		return INT64_MAX;
	// The upper test is >= 2^63 because INT64_MAX has no exact double. -2^63 is exact and may be
	// cast. Casting NaN or an out-of-range double would be undefined behaviour.
	if (std::isnan(value) || value >= 9223372036854775808.0 || value < -9223372036854775808.0)
		return INT64_MIN;
	return static_cast<ZelInteger>(value);
}

// A number read from text: infinities, NaN and values outside the 64-bit range
// give the most negative value.
ZelInteger integerFromText(const char *text)
{
	char *end = nullptr;
	long double value = strtold_l(text, &end, zel::type::posixLocale());
	// Nothing was parsed. Trailing characters are accepted, so "12abc" gives 12.
	if (end == text)
		return 0;
	if (std::isnan(value) || value >= 9223372036854775808.0L || value < -9223372036854775808.0L)
		return INT64_MIN;
	return static_cast<ZelInteger>(value);
}

uint64_t draw64()
{
	// Drawn in its own statement because the operands of | have no fixed evaluation order.
	uint64_t high = ZelRandom_draw32();
	return high << 32 | ZelRandom_draw32();
}

// Uniform in [0, span), span > 2^32 - 1 or 0 (all 2^64 values), without modulo bias.
uint64_t uniform64(uint64_t span)
{
	// A span of 0 must leave here, as it would divide by zero below.
	if (span == 0)
		return draw64();
	// In unsigned arithmetic this is 2^64 mod span. Rejecting draws below it leaves a whole
	// multiple of span values, so each remainder is equally likely.
	uint64_t floor = (0 - span) % span;
	uint64_t r;
	do
		r = draw64();
	while (r < floor);
	return r % span;
}

// One step of the 48-bit linear congruential generator of jrand48; the high 32
// bits of the new state as a signed value.
int32_t jrand48Step(unsigned short state[3])
{
	// state[0] holds the lowest 16 bits and state[2] the highest, the same layout that
	// ZelInteger_setRandomState writes.
	uint64_t x = static_cast<uint64_t>(state[2]) << 32 | static_cast<uint64_t>(state[1]) << 16 | state[0];
	x = (UINT64_C(0x5DEECE66D) * x + 0xB) & ((UINT64_C(1) << 48) - 1);
	state[0] = static_cast<unsigned short>(x);
	state[1] = static_cast<unsigned short>(x >> 16);
	state[2] = static_cast<unsigned short>(x >> 32);
	return static_cast<int32_t>(static_cast<uint32_t>(x >> 16));
}

}

extern "C" ZelInteger ZelInteger_makeFromJson(json_object *json)
{
	if (!json)
		return 0;
	switch (json_object_get_type(json))
	{
	case json_type_int:
		return json_object_get_int64(json);
	case json_type_double:
		return integerFromJsonDouble(json_object_get_double(json));
	default:
	{
		const char *text = zel::type::getJsonText(json);
		return text ? integerFromText(text) : 0;
	}
	}
}

extern "C" json_object *ZelInteger_getJson(ZelInteger value)
{
	// The extremes become infinities, which integerFromJsonDouble maps back to the same extremes.
	if (value == INT64_MIN)
		return json_object_new_double(-INFINITY);
	if (value == INT64_MAX)
		return json_object_new_double(INFINITY);
	return json_object_new_int64(value);
}

ZEL_TYPE_DEFINE_GET_STRING(ZelInteger)

extern "C" char *ZelInteger_getSummary(ZelInteger value)
{
	return ZelInteger_getString(value);
}

extern "C" bool ZelInteger_areEqual(ZelInteger a, ZelInteger b)
{
	return a == b;
}

extern "C" bool ZelInteger_isLessThan(ZelInteger a, ZelInteger b)
{
	return a < b;
}

extern "C" bool ZelInteger_isWithinRange(ZelInteger value, ZelInteger minimum, ZelInteger maximum)
{
	return minimum <= value && value <= maximum;
}

extern "C" ZelInteger ZelInteger_minList(ZelList_ZelInteger list, uint64_t *position)
{
	return zel::type::extremeOfItems(ZelListGetData_ZelInteger(list), ZelListGetCount_ZelInteger(list), INT64_MAX, position,
									 [](ZelInteger item, ZelInteger choice) { return item < choice; });
}

extern "C" ZelInteger ZelInteger_maxList(ZelList_ZelInteger list, uint64_t *position)
{
	return zel::type::extremeOfItems(ZelListGetData_ZelInteger(list), ZelListGetCount_ZelInteger(list), INT64_MIN, position,
									 [](ZelInteger item, ZelInteger choice) { return item > choice; });
}

extern "C" ZelInteger ZelInteger_average(ZelList_ZelInteger list)
{
	uint64_t count = ZelListGetCount_ZelInteger(list);
	if (count == 0)
		return 0;
	// Summed unsigned because signed overflow is undefined. The division must be signed: -3 and -4
	// sum to -7, and -7 / 2 gives -3.
	uint64_t sum = 0;
	for (uint64_t i = 1; i <= count; ++i)
		sum += static_cast<uint64_t>(ZelListGetValue_ZelInteger(list, i));
	return static_cast<ZelInteger>(sum) / static_cast<ZelInteger>(count);
}

extern "C" ZelInteger ZelInteger_wrap(ZelInteger value, ZelInteger minimum, ZelInteger maximum)
{
	// In 128 bits: the span of two 64-bit bounds and the distances to them always fit.
	__int128 lo = minimum < maximum ? minimum : maximum;
	__int128 hi = minimum < maximum ? maximum : minimum;
	// At least 1, so the remainders below never divide by zero.
	__int128 n = hi - lo + 1;
	__int128 v = value;
	// With bounds 0 and 9, n is 10 and 12 gives 0 + (12 - 9 - 1) % 10 = 2.
	if (v > hi)
		return static_cast<ZelInteger>(lo + (v - hi - 1) % n);
	// The remainder here is zero or negative, so it counts down from hi: with 0 and 9, -1 gives 9
	// and -12 gives 8.
	if (v < lo)
		return static_cast<ZelInteger>(hi + (v - lo + 1) % n);
	return value;
}

extern "C" uint32_t ZelInteger_arc4random_uniform(uint32_t upperBound)
{
	if (upperBound < 2)
		return 0;
	// Equals 2^32 mod upperBound. For 10 it is 6, so draws 0 to 5 are repeated and the remaining
	// 4294967290 values divide evenly by 10.
	uint32_t floor = (0 - upperBound) % upperBound;
	uint32_t r;
	do
		r = ZelRandom_draw32();
	while (r < floor);
	return r % upperBound;
}

extern "C" ZelInteger ZelInteger_random(ZelInteger minimum, ZelInteger maximum)
{
	if (minimum == maximum)
		return minimum;
	ZelInteger lo = minimum < maximum ? minimum : maximum;
	ZelInteger hi = minimum < maximum ? maximum : minimum;
	// The number of values in the range; 0 stands for all 2^64.
	uint64_t span = static_cast<uint64_t>(hi) - static_cast<uint64_t>(lo) + 1;
	// A span of exactly 2^32 goes to uniform64, since the 32-bit cast would turn it into 0.
	uint64_t offset = span != 0 && span <= UINT32_MAX ? ZelInteger_arc4random_uniform(static_cast<uint32_t>(span)) : uniform64(span);
	return static_cast<ZelInteger>(static_cast<uint64_t>(lo) + offset);
}

extern "C" void ZelInteger_setRandomState(unsigned short state[3], ZelInteger seed)
{
	if (!state)
		return;
	// The top 16 bits are dropped, so seeds differing only there start the same sequence.
	uint64_t bits = static_cast<uint64_t>(seed);
	state[0] = static_cast<unsigned short>(bits);
	state[1] = static_cast<unsigned short>(bits >> 16);
	state[2] = static_cast<unsigned short>(bits >> 32);
}

extern "C" ZelInteger ZelInteger_randomWithState(unsigned short state[3], ZelInteger minimum, ZelInteger maximum)
{
	if (maximum < INT32_MIN || maximum > INT32_MAX)
		return 0;
	// Bounding the distance also bounds minimum, which has no range check of its own, and keeps
	// span at or below 2^31.
	__int128 distance = static_cast<__int128>(maximum) - minimum;
	if (distance > 2147483647 || distance < -2147483647)
		return 0;
	// Equal bounds neither advance the state nor need one, so a null state is accepted here.
	if (minimum == maximum)
		return minimum;
	if (!state)
		return 0;
	ZelInteger lo = minimum < maximum ? minimum : maximum;
	ZelInteger hi = minimum < maximum ? maximum : minimum;
	int64_t span = hi - lo + 1;
	// The largest multiple of span up to 2^31. For span 6 it is 2147483646, so the top two
	// non-negative results are redrawn. Negative results are redrawn too, so one call may advance
	// the state several steps.
	int64_t limit = (INT64_C(2147483648) / span) * span;
	int64_t r;
	do
		r = jrand48Step(state);
	while (r < 0 || r >= limit);
	return lo + r % span;
}

extern "C" ZelInteger ZelInteger_makeFromHexByte(char character)
{
	// Built once, on the first call. Zero initialisation gives non-digits their 0, so the result
	// cannot tell '0' from an invalid byte.
	static const auto table = [] {
		struct Table
		{
			unsigned char value[256];
		} t{};
		for (int c = '0'; c <= '9'; ++c)
			t.value[c] = static_cast<unsigned char>(c - '0');
		for (int c = 'A'; c <= 'F'; ++c)
			t.value[c] = static_cast<unsigned char>(c - 'A' + 10);
		for (int c = 'a'; c <= 'f'; ++c)
			t.value[c] = static_cast<unsigned char>(c - 'a' + 10);
		return t;
	}();
	// The cast keeps the index within 0 to 255 where char is signed.
	return table.value[static_cast<unsigned char>(character)];
}

extern "C" bool ZelInteger_areEqualListWithinTolerance(ZelList_ZelInteger list, ZelInteger tolerance)
{
	if (ZelListGetCount_ZelInteger(list) < 2)
		return true;
	uint64_t position = 0;
	// Held in 128 bits because the difference between the extremes can exceed 64 bits. A negative
	// tolerance gives false for two or more elements.
	__int128 smallest = ZelInteger_minList(list, &position);
	__int128 largest = ZelInteger_maxList(list, &position);
	return largest - smallest <= tolerance;
}

extern "C" ZelInteger ZelInteger_clamp(ZelInteger value, ZelInteger limitA, ZelInteger limitB)
{
	// Sorting the limits first lets them come in either order: 15 with limits 10 and 0 gives 10.
	ZelInteger lo = limitA < limitB ? limitA : limitB;
	ZelInteger hi = limitA < limitB ? limitB : limitA;
	ZelInteger v = value > lo ? value : lo;
	return v < hi ? v : hi;
}

extern "C" ZelInteger ZelInteger_subtract(ZelInteger a, ZelInteger b)
{
	// Unsigned subtraction makes the wrap well defined: INT64_MIN minus 1 gives INT64_MAX.
	return static_cast<ZelInteger>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}

// A plain integer owns no memory, so retain and release have nothing to do.
extern "C" void ZelInteger_retain(ZelInteger)
{
}

extern "C" void ZelInteger_release(ZelInteger)
{
}
