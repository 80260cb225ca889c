// Time conversions, the row flip and the frame interval.

#include "ZelFfmpegDecoder.h"
#include "ZelFfmpegUtility.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <vector>

using namespace ZelFfmpegUtility;

TEST(ZelFfmpegUtility, TimeConversions)
{
	EXPECT_EQ(AvTimeToSecond(1, 30, INT64_MAX), DBL_MAX);
	// The result has microsecond steps: 1/30 s comes out as 0.033333, and the unrounded quotient
	// would fail this comparison.
	EXPECT_DOUBLE_EQ(AvTimeToSecond(1, 30, 1), 0.033333);
	EXPECT_DOUBLE_EQ(AvTimeToSecond(1, 90000, 90000), 1.0);
	EXPECT_EQ(AvTimeToSecond(0, 0, 5), 0);

	struct Case
	{
		int num, den;
		double seconds;
		int64_t units;
	};
	// 1.0009 s counts as 1000 ms, hence 90000 units and not 90081. One second at 1001/30000 is
	// 29.97 units, cut down to 29.
	const Case cases[] = {
		{1, 90000, 1.0009, 90000},  // milliseconds are truncated first
		{1001, 30000, 1.0, 29},
		{1, 1000, 2.5, 2500},
		{1, 30, NAN, 0},
		{1, 1000, INFINITY, INT64_MAX / 1000},  // saturates, no undefined conversion
		{0, 1, 3.0, 0},
	};
	for (const Case &c : cases)
		EXPECT_EQ(SecondToAvTime(c.num, c.den, c.seconds), c.units) << c.num << "/" << c.den << " " << c.seconds;
}

TEST(ZelFfmpegUtility, RowFlipKeepsTheMiddleRowOfAnOddCount)
{
	std::vector<uint8_t> rows = {1, 1, 2, 2, 3, 3};
	FlipImageBytesVertical(rows.data(), 2, 3);
	EXPECT_EQ(rows, (std::vector<uint8_t>{3, 3, 2, 2, 1, 1}));
	// A count of two on three rows swaps the first two and must leave the third alone.
	FlipImageBytesVertical(rows.data(), 2, 2);
	EXPECT_EQ(rows, (std::vector<uint8_t>{2, 2, 3, 3, 1, 1}));
}

TEST(ZelFfmpegUtility, FrameIntervalNeverConvertsNaNOrInfinity)
{
	EXPECT_EQ(ZelVideoDecoder_frameInterval(30, 1), 33333333);
	EXPECT_EQ(ZelVideoDecoder_frameInterval(30, -2), 16666666);
	EXPECT_EQ(ZelVideoDecoder_frameInterval(NAN, 1), 33333333);
	// The third argument is the rate used when the first is unusable: 1e9 / 25 = 40000000 ns. If
	// it is NaN too, 30 applies.
	EXPECT_EQ(ZelVideoDecoder_frameInterval(0, 1, 25), 40000000);
	EXPECT_EQ(ZelVideoDecoder_frameInterval(INFINITY, 1, NAN), 33333333);
	EXPECT_EQ(ZelVideoDecoder_frameInterval(30, 0), 33333333);
	EXPECT_EQ(ZelVideoDecoder_frameInterval(30, NAN), 33333333);
	// The product of the two tiny factors underflows to zero, so the interval has to saturate.
	EXPECT_EQ(ZelVideoDecoder_frameInterval(1e-300, 1e-300), INT64_MAX);
}
