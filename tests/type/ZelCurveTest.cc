// Curves: the easing enumerations and their lists, and the eased position of
// reals and points over time with each loop type.

#include "ZelCurve.h"
#include "ZelCurveEasing.h"
#include "ZelList_ZelCurve.h"
#include "ZelList_ZelCurveEasing.h"

#include "TypeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{

// These three tables drive the nested loops further down. A value added to one of the enumerations
// gets no coverage from those loops until it is listed here too.
const ZelCurve allCurves[] = {ZelCurve_Linear, ZelCurve_Quadratic, ZelCurve_Cubic, ZelCurve_Circular, ZelCurve_Exponential};
const ZelCurveEasing allEasings[] = {ZelCurveEasing_In, ZelCurveEasing_Out, ZelCurveEasing_InOut, ZelCurveEasing_Middle};
const ZelLoopType allLoops[] = {ZelLoopType_Loop, ZelLoopType_Mirror, ZelLoopType_None};

// The weight (0 at start, 1 at end) that a curve gives at progress time / duration, with start 0 and end 1.
double weight(double time, double duration, ZelCurve curve, ZelCurveEasing easing, ZelLoopType loop = ZelLoopType_None)
{
	return ZelReal_curve(time, 0, 1, duration, curve, easing, loop);
}

TEST(ZelCurveEnumerations, KeysLabelsAndAllowedValues)
{
	// Keys must match exactly. "Linear" with a capital and the number 1 are no keys and give the
	// fallback, linear; "in + out" with spaces is not "in+out" and falls back to in. A null JSON
	// pointer takes the same fallback.
	EXPECT_EQ(readJson("\"cubic\"", ZelCurve_makeFromJson), ZelCurve_Cubic);
	EXPECT_EQ(readJson("\"exponential\"", ZelCurve_makeFromJson), ZelCurve_Exponential);
	EXPECT_EQ(readJson("\"Linear\"", ZelCurve_makeFromJson), ZelCurve_Linear);
	EXPECT_EQ(readJson("1", ZelCurve_makeFromJson), ZelCurve_Linear);
	EXPECT_EQ(readJson("\"in+out\"", ZelCurveEasing_makeFromJson), ZelCurveEasing_InOut);
	EXPECT_EQ(readJson("\"in + out\"", ZelCurveEasing_makeFromJson), ZelCurveEasing_In);
	EXPECT_EQ(readJson("\"middle\"", ZelCurveEasing_makeFromJson), ZelCurveEasing_Middle);
	EXPECT_EQ(ZelCurveEasing_makeFromJson(nullptr), ZelCurveEasing_In);

	EXPECT_EQ(takeText(ZelCurve_getString(ZelCurve_Circular)), "\"circular\"");
	// A value outside the enumeration is written with the fallback key, so the text still reads
	// back as a valid curve.
	EXPECT_EQ(takeText(ZelCurve_getString(static_cast<ZelCurve>(9))), "\"linear\"");
	EXPECT_EQ(takeText(ZelCurve_getSummary(ZelCurve_Quadratic)), "Quadratic");
	EXPECT_EQ(takeText(ZelCurveEasing_getString(ZelCurveEasing_InOut)), "\"in+out\"");
	EXPECT_EQ(takeText(ZelCurveEasing_getSummary(ZelCurveEasing_InOut)), "In + Out");
	EXPECT_EQ(takeText(ZelCurveEasing_getSummary(static_cast<ZelCurveEasing>(7))), "In");

	// The test takes its own reference before it reads the list and drops it afterwards. Positions
	// start at 1, so position 5 is the last of the five curves.
	ZelList_ZelCurve curves = ZelCurve_getAllowedValues();
	ZelList_ZelCurve_retain(curves);
	ASSERT_EQ(ZelListGetCount_ZelCurve(curves), 5u);
	EXPECT_EQ(ZelListGetValue_ZelCurve(curves, 5), ZelCurve_Exponential);
	EXPECT_EQ(takeText(ZelList_ZelCurve_getString(curves)), "[\"linear\",\"quadratic\",\"cubic\",\"circular\",\"exponential\"]");
	ZelList_ZelCurve_release(curves);
	ZelList_ZelCurveEasing easings = ZelCurveEasing_getAllowedValues();
	ZelList_ZelCurveEasing_retain(easings);
	EXPECT_EQ(takeText(ZelList_ZelCurveEasing_getString(easings)), "[\"in\",\"out\",\"in+out\",\"middle\"]");
	ZelList_ZelCurveEasing_release(easings);
	EXPECT_NE(std::string(ZelCurve__moduleDetails).find("\"ZelLoopType\""), std::string::npos);
}

TEST(ZelCurveValues, ZeroDurationGivesTheStart)
{
	// Progress is time / duration, which has no usable value here, so the start must come back
	// whatever the curve, easing or loop. Time 0 matters because 0 / 0 would be NaN, and a
	// duration of -0.0 because it equals zero yet flips the sign of a quotient.
	for (ZelCurve curve : allCurves)
		for (ZelCurveEasing easing : allEasings)
			for (ZelLoopType loop : allLoops)
				for (double time : {-3.0, 0.0, 0.5, 7.0})
				{
					EXPECT_EQ(ZelReal_curve(time, 5, 9, 0, curve, easing, loop), 5);
					EXPECT_EQ(ZelReal_curve(time, 5, 9, -0.0, curve, easing, loop), 5);
				}
}

TEST(ZelCurveValues, LinearOutWithoutLoopHoldsTheEnds)
{
	// The fader's setting: linear, "out", no loop.
	struct Case
	{
		// With duration 2, time 0.5 is progress 0.25, and 10 + 0.25 * 10 = 12.5. Times before 0 or
		// after 2 are held at progress 0 and 1, which gives 10 and 20.
		double time, expected;
	} cases[] = {{-1, 10}, {0, 10}, {1, 15}, {2, 20}, {4, 20}, {0.5, 12.5}};
	for (const Case &c : cases)
		EXPECT_DOUBLE_EQ(ZelReal_curve(c.time, 10, 20, 2, ZelCurve_Linear, ZelCurveEasing_Out, ZelLoopType_None), c.expected) << c.time;
	// Falling transitions work the same way.
	EXPECT_DOUBLE_EQ(ZelReal_curve(0.5, 1, 0, 2, ZelCurve_Linear, ZelCurveEasing_Out, ZelLoopType_None), 0.75);
	// For the linear curve "in" and "out" agree, so the same times give the same progress as
	// above, here read as a weight from 0 to 1.
	struct Case linearIn[] = {{-1, 0}, {0, 0}, {1, 0.5}, {2, 1}, {4, 1}};
	for (const Case &c : linearIn)
		EXPECT_DOUBLE_EQ(weight(c.time, 2, ZelCurve_Linear, ZelCurveEasing_In), c.expected) << c.time;
}

TEST(ZelCurveValues, ExponentialNeverReachesItsEnds)
{
	// The curve is 2^(10(u - 1)), so "in" starts at 2^-10 instead of 0, and 1024 * 2^-10 = 1.
	// "Out" is the mirror image and ends the same distance short, at 1023.
	EXPECT_DOUBLE_EQ(ZelReal_curve(0, 0, 1024, 1, ZelCurve_Exponential, ZelCurveEasing_In, ZelLoopType_None), 1);
	EXPECT_DOUBLE_EQ(ZelReal_curve(1, 0, 1024, 1, ZelCurve_Exponential, ZelCurveEasing_Out, ZelLoopType_None), 1023);
	// "In+out" squeezes each half into half the range, which halves the gap at both ends from
	// 2^-10 to 2^-11.
	EXPECT_DOUBLE_EQ(weight(0, 1, ZelCurve_Exponential, ZelCurveEasing_InOut), std::pow(2, -11));
	EXPECT_DOUBLE_EQ(weight(1, 1, ZelCurve_Exponential, ZelCurveEasing_InOut), 1 - std::pow(2, -11));
	// The far end of "in" is exact, since 2^0 = 1; the gap is only where the curve is flat.
	EXPECT_DOUBLE_EQ(weight(1, 1, ZelCurve_Exponential, ZelCurveEasing_In), 1);
}

TEST(ZelCurveValues, EasingShapes)
{
	for (ZelCurve curve : allCurves)
	{
		EXPECT_NEAR(weight(0.5, 1, curve, ZelCurveEasing_InOut), 0.5, 1e-12) << curve;
		// "Middle" runs "out" in its first half and "in" in its second, so it meets both ends on
		// the exact side of each curve. That is why even the exponential passes here.
		EXPECT_NEAR(weight(0, 1, curve, ZelCurveEasing_Middle), 0, 1e-12) << curve;
		EXPECT_NEAR(weight(1, 1, curve, ZelCurveEasing_Middle), 1, 1e-12) << curve;
		// The exponential misses 0.5 at the midpoint by 2^-11, about 0.0005, far more than the
		// tolerance; its exact value is checked after the loop.
		if (curve != ZelCurve_Exponential)
		{
			EXPECT_NEAR(weight(0.5, 1, curve, ZelCurveEasing_Middle), 0.5, 1e-12) << curve;
		}
	}
	// Progress 0.5 belongs to the second half, which begins with "in" at 0: 0.5 + 0.5 * 2^-10.
	// Counting it to the first half would give a value just below 0.5 instead.
	EXPECT_DOUBLE_EQ(weight(0.5, 1, ZelCurve_Exponential, ZelCurveEasing_Middle), (1 + std::pow(2, -10)) / 2);
	// Second half: "out" at 0.5 is 1 - 0.5^2 = 0.75, and 0.5 + 0.75 / 2 = 0.875.
	EXPECT_DOUBLE_EQ(weight(0.75, 1, ZelCurve_Quadratic, ZelCurveEasing_InOut), 0.875);
	EXPECT_DOUBLE_EQ(weight(0.5, 1, ZelCurve_Quadratic, ZelCurveEasing_Out), 0.75);
	EXPECT_DOUBLE_EQ(weight(0.5, 1, ZelCurve_Cubic, ZelCurveEasing_In), 0.125);
	// 1 - sqrt(1 - 0.6^2) = 1 - 0.8 = 0.2.
	EXPECT_DOUBLE_EQ(weight(0.6, 1, ZelCurve_Circular, ZelCurveEasing_In), 0.2);
	// Values outside the enumerations: an unknown easing acts as "in", an unknown curve passes u through.
	EXPECT_DOUBLE_EQ(weight(0.5, 1, ZelCurve_Quadratic, static_cast<ZelCurveEasing>(9)), 0.25);
	// "Out" evaluates the curve at u - 1 and subtracts the result from 1. An unknown curve hands
	// back -0.75 with its sign, so the weight is 1 + 0.75 = 1.75, outside the usual range.
	EXPECT_DOUBLE_EQ(weight(0.25, 1, static_cast<ZelCurve>(9), ZelCurveEasing_Out), 1.75);
}

TEST(ZelCurveValues, LoopAndMirror)
{
	// Linear "in" shows the looped progress directly.
	for (double time : {0.5, 2.5, -1.5})
		EXPECT_DOUBLE_EQ(weight(time, 2, ZelCurve_Linear, ZelCurveEasing_In, ZelLoopType_Loop), 0.25) << time;
	// The end of a period already counts as the start of the next one, so the weight 1 is not seen
	// at time 2.
	EXPECT_DOUBLE_EQ(weight(2, 2, ZelCurve_Linear, ZelCurveEasing_In, ZelLoopType_Loop), 0);
	// Coming from negative times, a whole period gives 1 and not 0, because the zero remainder is
	// taken from the far end.
	EXPECT_DOUBLE_EQ(weight(-2, 2, ZelCurve_Linear, ZelCurveEasing_In, ZelLoopType_Loop), 1);
	for (double time : {0.25, 1.75, -0.25})
		EXPECT_DOUBLE_EQ(weight(time, 1, ZelCurve_Linear, ZelCurveEasing_In, ZelLoopType_Mirror), 0.25) << time;
	// Mirror has a period of two durations: it rises to 1 at time 1 and is back at 0 at time 2.
	EXPECT_DOUBLE_EQ(weight(1, 1, ZelCurve_Linear, ZelCurveEasing_In, ZelLoopType_Mirror), 1);
	EXPECT_DOUBLE_EQ(weight(2, 1, ZelCurve_Linear, ZelCurveEasing_In, ZelLoopType_Mirror), 0);
	// A negative duration with a positive time: loop gives a progress between −1 and 0,
	// which the curve takes unchanged (linear takes its magnitude).
	EXPECT_DOUBLE_EQ(weight(0.5, -2, ZelCurve_Linear, ZelCurveEasing_In, ZelLoopType_Loop), 0.25);
	// Without a loop the progress of -0.25 is clamped to 0.
	EXPECT_DOUBLE_EQ(weight(0.5, -2, ZelCurve_Linear, ZelCurveEasing_In, ZelLoopType_None), 0);
	// A NaN duration gives a non-number, never a crash.
	EXPECT_DOUBLE_EQ(weight(0.5, NAN, ZelCurve_Linear, ZelCurveEasing_In, ZelLoopType_None), 0);
	// Without a loop the NaN progress ends as weight 0, as the line before shows; looping carries
	// the NaN through to the result.
	EXPECT_TRUE(std::isnan(weight(0.5, NAN, ZelCurve_Linear, ZelCurveEasing_In, ZelLoopType_Loop)));
}

TEST(ZelCurveValues, PointsCurveEachCoordinate)
{
	// Progress 0.5 squared is the weight 0.25, so x is 0.25 * 4 = 1 and y falls from 10 to 7.5.
	ZelPoint2d p2 = ZelPoint2d_curve(1, ZelPoint2d_make(0, 10), ZelPoint2d_make(4, 0), 2, ZelCurve_Quadratic, ZelCurveEasing_In, ZelLoopType_None);
	EXPECT_FLOAT_EQ(p2.x, 1);
	EXPECT_FLOAT_EQ(p2.y, 7.5f);
	// Time 2.5 of 2 is progress 1.25, mirrored to 0.75. So x is 1 + 0.75 * 2 = 2.5, y stays at 2
	// and z is 3 - 0.75 * 2 = 1.5.
	ZelPoint3d p3 = ZelPoint3d_curve(2.5, ZelPoint3d_make(1, 2, 3), ZelPoint3d_make(3, 2, 1), 2, ZelCurve_Linear, ZelCurveEasing_Out, ZelLoopType_Mirror);
	EXPECT_TRUE(ZelPoint3d_areEqual(p3, ZelPoint3d_make(2.5f, 2, 1.5f)));
}

}
