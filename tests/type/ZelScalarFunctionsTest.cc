// Statistics, wrapping, clamping, snapping, random numbers and localised reading of the scalar types.

#include "ZelInteger.h"
#include "ZelList_ZelInteger.h"
#include "ZelList_ZelReal.h"
#include "ZelLocale.h"
#include "ZelReal.h"

#include "RandomSourceFixture.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace
{

// A list of integers kept alive for the test.
class IntegerList
{
public:
	// The new list is retained at once, and the destructor gives up that one reference.
	IntegerList(std::initializer_list<ZelInteger> values)
		: list(ZelListCreateWithValueArray_ZelInteger(values.begin(), values.size()))
	{
		ZelList_ZelInteger_retain(list);
	}
	~IntegerList() { ZelList_ZelInteger_release(list); }
	// The conversion lets a temporary stand directly in a call. The temporary lives until the full
	// expression ends, so the list outlasts the function that reads it.
	operator ZelList_ZelInteger() const { return list; }

private:
	ZelList_ZelInteger list;
};

// Does for reals what the class above does for integers, with the same pairing of retain and
// release.
class RealList
{
public:
	RealList(std::initializer_list<ZelReal> values)
		: list(ZelListCreateWithValueArray_ZelReal(values.begin(), values.size()))
	{
		ZelList_ZelReal_retain(list);
	}
	~RealList() { ZelList_ZelReal_release(list); }
	operator ZelList_ZelReal() const { return list; }

private:
	ZelList_ZelReal list;
};

TEST(ZelIntegerWrap, WrapsIntoTheClosedRangeWithoutOverflow)
{
	struct Case
	{
		// Both ends belong to the range, so 1 to 5 holds five values and 0 wraps to 5. Reversed
		// bounds are put in order first: -1 in 5, 1 is 2 below the low end, -2 modulo 5 is 3, and
		// 1 + 3 gives 4.
		ZelInteger value, minimum, maximum, expected;
	} cases[] = {
		{0, 1, 5, 5},
		{6, 1, 5, 1},
		{11, 1, 5, 1},
		{-1, 5, 1, 4},
		{3, 1, 5, 3},
		{7, 3, 3, 3},
		// Extreme bounds: no overflow, no division by zero.
		{5, INT64_MIN, INT64_MAX, 5},
		{INT64_MIN, INT64_MIN, INT64_MAX, INT64_MIN},
		{INT64_MAX, INT64_MAX, INT64_MIN, INT64_MAX},
		{INT64_MIN, 0, INT64_MAX, 0},
		{-1, 0, INT64_MAX, INT64_MAX},
		{INT64_MAX, INT64_MIN, -1, -1},
		{INT64_MIN, INT64_MAX, INT64_MAX, INT64_MAX},
		{INT64_MAX, 1, 10, 7},
	};
	for (const Case &c : cases)
		EXPECT_EQ(ZelInteger_wrap(c.value, c.minimum, c.maximum), c.expected) << c.value << " in " << c.minimum << ", " << c.maximum;
}

TEST(ZelRealWrap, WrapsIntoTheHalfOpenRange)
{
	// The upper end is outside the range here, unlike in the integer version, so 5 wraps to 0.
	EXPECT_EQ(ZelReal_wrap(5, 0, 5), 0);
	EXPECT_EQ(ZelReal_wrap(-1, 0, 5), 4);
	EXPECT_EQ(ZelReal_wrap(7.5, 2, 4), 3.5);
	// A range of zero width has no remainder to take and gives NaN.
	EXPECT_TRUE(std::isnan(ZelReal_wrap(3, 2, 2)));
	double zero = ZelReal_wrap(-5, 0, 5);
	EXPECT_EQ(zero, 0);
	// Negative zero compares equal to 0, so only the sign bit shows that the result is a positive
	// zero.
	EXPECT_FALSE(std::signbit(zero));
}

TEST(ZelIntegerRandom, EqualBoundsDrawNothing)
{
	RandomSourceFixture source;
	EXPECT_EQ(ZelInteger_random(3, 3), 3);
	EXPECT_EQ(ZelInteger_arc4random_uniform(1), 0u);
	EXPECT_EQ(ZelInteger_arc4random_uniform(0), 0u);
	// A range with a single possible value must not use up a random number.
	EXPECT_EQ(source.draws(), 0u);
}

TEST(ZelIntegerRandom, ReversedBoundsGiveEveryValueAboutEquallyOften)
{
	std::map<ZelInteger, int> seen;
	const int draws = 50000;
	for (int i = 0; i < draws; ++i)
		++seen[ZelInteger_random(5, 1)];
	// This stops the test on failure, because the next two lines read the ends of the map and need
	// it filled.
	ASSERT_EQ(seen.size(), 5u);
	EXPECT_EQ(seen.begin()->first, 1);
	EXPECT_EQ(seen.rbegin()->first, 5);
	double chiSquare = 0;
	// Each value is expected 10000 times. A count of 10100 would add 100 squared over 10000, which
	// is 1.
	for (auto [value, count] : seen)
		chiSquare += std::pow(count - draws / 5.0, 2) / (draws / 5.0);
	EXPECT_LT(chiSquare, 30.0); // 4 degrees of freedom; p < 1e-5 above this.
}

TEST(ZelIntegerRandom, RejectsDrawsBelowTheBiasFloor)
{
	// 2^32 mod 10 is 6: 3 is drawn again, 6 is taken.
	RandomSourceFixture source({3, 6});
	EXPECT_EQ(ZelInteger_arc4random_uniform(10), 6u);
	EXPECT_EQ(source.draws(), 2u);
}

TEST(ZelIntegerRandom, SpansBeyondThirtyTwoBitsUseSixtyFourBitDraws)
{
	{
		// A span of 2^32: every value is reachable, the high end included.
		RandomSourceFixture source({0, 0xFFFFFFFFu});
		// Two 32-bit draws make one 64-bit number, the first as its upper half. Here that is
		// 4294967295, the last value of the span.
		EXPECT_EQ(ZelInteger_random(0, 4294967295), 4294967295);
		EXPECT_EQ(source.draws(), 2u);
	}
	{
		// The span 2^32 + 1 leaves 2^64 mod span = 1 value to reject.
		RandomSourceFixture source({0, 0, 0, 5});
		// The first pair makes 0, which is rejected, and the second makes 5. The reversed bounds
		// still count up from 0.
		EXPECT_EQ(ZelInteger_random(4294967296, 0), 5);
		EXPECT_EQ(source.draws(), 4u);
	}
	{
		// All 2^64 values: the draw is the offset from the low bound.
		RandomSourceFixture source({0x80000000u, 0, 0, 0});
		// The first pair makes 2^63, and INT64_MIN plus 2^63 is 0. The second pair makes 0 and so
		// gives the low bound.
		EXPECT_EQ(ZelInteger_random(INT64_MIN, INT64_MAX), 0);
		EXPECT_EQ(ZelInteger_random(INT64_MAX, INT64_MIN), INT64_MIN);
	}
	// With the real generator a span of 2^32 gives more than its low bound.
	bool aboveLowBound = false, inUpperHalf = false;
	// A span cut to 32 bits would be 0 and stick at the low bound. About half of the values lie in
	// the upper half, so 64 tries missing it is practically impossible.
	for (int i = 0; i < 64; ++i)
	{
		ZelInteger value = ZelInteger_random(1000, 1000 + 4294967295);
		ASSERT_GE(value, 1000);
		ASSERT_LE(value, 1000 + 4294967295);
		aboveLowBound |= value != 1000;
		inUpperHalf |= value > 1000 + 2147483648;
	}
	EXPECT_TRUE(aboveLowBound);
	EXPECT_TRUE(inUpperHalf);
}

TEST(ZelIntegerRandomWithState, RefusesRangesBeyondThirtyTwoBitsAndLeavesTheStateAlone)
{
	unsigned short state[3];
	ZelInteger_setRandomState(state, 1234);
	unsigned short before[3] = {state[0], state[1], state[2]};
	EXPECT_EQ(ZelInteger_randomWithState(state, 0, 3000000000), 0);
	// The bounds lie 2147483648 apart, one more than the widest range accepted. The answer is 0,
	// not the low bound.
	EXPECT_EQ(ZelInteger_randomWithState(state, -2147483647, 1), 0);
	EXPECT_EQ(ZelInteger_randomWithState(state, 9, 9), 9);
	EXPECT_EQ(memcmp(state, before, sizeof state), 0);
}

TEST(ZelIntegerRandomWithState, SeedsGiveTheSequenceOfJrand48)
{
	ZelInteger seed = 0x123456789ABCLL;
	unsigned short state[3];
	ZelInteger_setRandomState(state, seed);
	// The seed fills the state in 16-bit words, lowest word first.
	EXPECT_EQ(state[0], 0x9ABC);
	EXPECT_EQ(state[1], 0x5678);
	EXPECT_EQ(state[2], 0x1234);
	// The copy is taken before the first draw, so both generators start from the same point.
	unsigned short reference[3] = {state[0], state[1], state[2]};
	for (int i = 0; i < 100; ++i)
	{
		// The full non-negative range takes the first non-negative jrand48 value.
		long expected;
		// Negative values are skipped here just as the function skips them, which keeps the two
		// states in step for the next round.
		do
			expected = jrand48(reference);
		while (expected < 0);
		ASSERT_EQ(ZelInteger_randomWithState(state, 0, 2147483647), expected);
	}
	unsigned short a[3], b[3];
	ZelInteger_setRandomState(a, 77);
	ZelInteger_setRandomState(b, 77);
	bool low = false, high = false;
	for (int i = 0; i < 200; ++i)
	{
		ZelInteger x = ZelInteger_randomWithState(a, 3, -3);
		// Equal seeds must give equal values whichever way round the bounds are passed.
		ASSERT_EQ(x, ZelInteger_randomWithState(b, -3, 3));
		ASSERT_GE(x, -3);
		ASSERT_LE(x, 3);
		low |= x == -3;
		high |= x == 3;
	}
	EXPECT_TRUE(low && high);
	double r = ZelReal_randomWithState(a, 2, 1);
	EXPECT_GE(r, 1);
	EXPECT_LE(r, 2);
}

TEST(ZelRealRandom, ScalesAThirtyOneBitDrawOntoTheRange)
{
	RandomSourceFixture source({0x7FFFFFFFu, 0});
	// The largest 31-bit draw lands exactly on the upper end and 0 on the lower, so both ends can
	// occur.
	EXPECT_EQ(ZelReal_random(10, 20), 20);
	EXPECT_EQ(ZelReal_random(10, 20), 10);
	EXPECT_EQ(source.draws(), 2u);
}

TEST(ZelRealSnap, SnapsToTheGridAndSaturates)
{
	struct Case
	{
		// The distance from the center is counted in steps, with halves rounded away from zero: 8
		// is 3.5 steps of 2 from 1, which becomes 4 steps and gives 9. The step count is limited
		// to 32 bits, which is why 1e10 ends at 2147483647.
		double value, center, snap, expected;
	} cases[] = {
		{7, 0, 5, 5},
		{7.5, 0, 5, 10},
		{-7.5, 0, 5, -10},
		{8, 1, 2, 9},
		{3, 1, 0, 3},
		{1e10, 0, 1, 2147483647},
		{-1e10, 0, 1, -2147483648.0},
		{1e300, 0, 1e-300, 2147.483647}, // the snap becomes 0.000001, k saturates
		{NAN, 2, 1, 2},
	};
	for (const Case &c : cases)
		EXPECT_DOUBLE_EQ(ZelReal_snap(c.value, c.center, c.snap), c.expected) << c.value << " " << c.center << " " << c.snap;
}

TEST(ZelRealHelpers, NonzeroClampLerpSubtract)
{
	EXPECT_EQ(ZelReal_makeNonzero(0), 0.000001);
	// The sign of negative zero is kept, so the replacement is negative too.
	EXPECT_EQ(ZelReal_makeNonzero(-0.0), -0.000001);
	EXPECT_EQ(ZelReal_makeNonzero(-2e-7), -0.000001);
	EXPECT_EQ(ZelReal_makeNonzero(0.5), 0.5);
	EXPECT_EQ(ZelReal_clamp(5, 10, 0), 5);
	EXPECT_EQ(ZelReal_clamp(-1, 10, 0), 0);
	EXPECT_EQ(ZelReal_clamp(11, 0, 10), 10);
	EXPECT_EQ(ZelReal_clamp(NAN, 10, 0), 0);
	EXPECT_EQ(ZelReal_lerp(0, 10, 0.25f), 2.5);
	// The weight is a float, so the expected value does its subtraction in float as well. The
	// double 0.9 would differ in the last digits.
	EXPECT_EQ(ZelReal_lerp(10, 0, 0.1f), 10 * static_cast<double>(1.0f - 0.1f));
	EXPECT_EQ(ZelReal_subtract(1, 3), -2);
	EXPECT_EQ(ZelInteger_clamp(11, 10, 0), 10);
	EXPECT_EQ(ZelInteger_clamp(-4, 0, 10), 0);
	// Subtraction wraps round at the ends of the 64-bit range.
	EXPECT_EQ(ZelInteger_subtract(INT64_MIN, 1), INT64_MAX);
}

TEST(ZelIntegerHex, ReadsOneDigit)
{
	EXPECT_EQ(ZelInteger_makeFromHexByte('g'), 0);
	EXPECT_EQ(ZelInteger_makeFromHexByte('F'), 15);
	EXPECT_EQ(ZelInteger_makeFromHexByte('f'), 15);
	EXPECT_EQ(ZelInteger_makeFromHexByte('9'), 9);
	// This byte is 'F' with its top bit set. It must not be taken for that digit.
	EXPECT_EQ(ZelInteger_makeFromHexByte('\xC6'), 0);
}

TEST(ZelListStatistics, MinimumMaximumAndAverage)
{
	// The odd start value shows whether a call wrote the position.
	uint64_t position = 99;
	EXPECT_EQ(ZelInteger_minList(IntegerList{3, 1, 1}, &position), 1);
	// Positions count from 1, and the first of equal values wins. An empty or null list reports
	// position 0.
	EXPECT_EQ(position, 2u);
	EXPECT_EQ(ZelInteger_maxList(IntegerList{1, 3, 3}, &position), 3);
	EXPECT_EQ(position, 2u);
	EXPECT_EQ(ZelInteger_minList(IntegerList{}, &position), 0);
	EXPECT_EQ(position, 0u);
	position = 99;
	EXPECT_EQ(ZelInteger_minList(nullptr, &position), 0);
	EXPECT_EQ(position, 0u);
	position = 99;
	EXPECT_EQ(ZelInteger_minList(IntegerList{INT64_MAX}, &position), INT64_MAX);
	EXPECT_EQ(position, 99u); // nothing replaced the start value

	EXPECT_EQ(ZelInteger_average(IntegerList{1, 2, 4}), 2);
	// Division drops the fraction towards zero: -7 over 2 is -3.
	EXPECT_EQ(ZelInteger_average(IntegerList{-7, 0}), -3);
	EXPECT_EQ(ZelInteger_average(IntegerList{INT64_MAX, 1}), INT64_MIN / 2); // the sum wraps
	EXPECT_EQ(ZelInteger_average(nullptr), 0);

	EXPECT_TRUE(ZelInteger_areEqualListWithinTolerance(IntegerList{1, 4}, 3));
	EXPECT_FALSE(ZelInteger_areEqualListWithinTolerance(IntegerList{1, 4}, 2));
	// A single value passes even with a negative tolerance, since there is nothing to compare it
	// with.
	EXPECT_TRUE(ZelInteger_areEqualListWithinTolerance(IntegerList{5}, -1));
	// The true spread is 2^64 - 1. In signed arithmetic it would wrap to -1 and wrongly pass.
	EXPECT_FALSE(ZelInteger_areEqualListWithinTolerance(IntegerList{INT64_MIN, INT64_MAX}, INT64_MAX));

	EXPECT_EQ(ZelReal_minList(RealList{NAN, 2, NAN, 1}, &position), 1);
	// NaN entries are skipped as values but still counted in the position.
	EXPECT_EQ(position, 4u);
	EXPECT_EQ(ZelReal_maxList(RealList{NAN, -2, 7}, &position), 7);
	EXPECT_EQ(position, 3u);
	EXPECT_EQ(ZelReal_average(RealList{1, 2}), 1.5);
	EXPECT_EQ(ZelReal_average(RealList{}), 0);
	EXPECT_TRUE(ZelReal_areEqualListWithinTolerance(RealList{1, 1.5}, 0.5));
	EXPECT_FALSE(ZelReal_areEqualListWithinTolerance(RealList{1, 1.5}, 0.4));
}

TEST(ZelRealLocalizedText, ReadsTheLeadingNumberOrGivesNaN)
{
	EXPECT_TRUE(std::isnan(ZelReal_makeFromLocalizedText("abc")));
	EXPECT_TRUE(std::isnan(ZelReal_makeFromLocalizedText(nullptr)));
	EXPECT_EQ(ZelReal_makeFromLocalizedText("12kg"), 12);
}

TEST(ZelRealLocalizedText, UsesTheDecimalSeparatorOfTheUsersLocale)
{
	locale_t german = newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", static_cast<locale_t>(0));
	if (!german)
		GTEST_SKIP() << "no de_DE.UTF-8 locale on this machine";
	// The locale was opened only to learn whether it exists, so it is released at once.
	freelocale(german);
	{
		zel::locale::ScopedUserLocale pinned("de_DE");
		EXPECT_EQ(ZelReal_makeFromLocalizedText("3,5"), 3.5);
	}
	zel::locale::ScopedUserLocale pinned("en_US");
	// The comma is no decimal separator in this locale, so reading stops after the 3.
	EXPECT_EQ(ZelReal_makeFromLocalizedText("3,5"), 3);
}

}
