/*
 * Eases a value or point from start to end over time. ZelReal_curve turns time into progress by
 * the loop type, maps progress to a curve argument by the easing, applies the curve, and maps the
 * result to a weight by the same easing. The two easing switches therefore belong together and
 * must change as a pair. The point functions run it once per coordinate.
 */
#include "ZelCurve.h"

#include "ZelList_ZelCurve.h"

#include <cmath>

namespace
{
const zel::type::EnumerationValue curves[] = {
	{ZelCurve_Linear, "linear", "Linear"},
	{ZelCurve_Quadratic, "quadratic", "Quadratic"},
	{ZelCurve_Cubic, "cubic", "Cubic"},
	{ZelCurve_Circular, "circular", "Circular"},
	{ZelCurve_Exponential, "exponential", "Exponential"},
};

// Progress through the transition, by the loop type.
double progress(double time, double duration, ZelLoopType loop)
{
	double ratio = time / duration;
	// Written so that a NaN ratio fails the test and becomes 0.
	double p = ratio > 0 ? ratio : 0;
	p = p < 1 ? p : 1;
	switch (loop)
	{
	case ZelLoopType_Loop:
		// fmod keeps the sign of the ratio, so negative times are shifted up by one period: a
		// ratio of -0.25 becomes 0.75. A ratio of exactly 1 wraps to 0.
		p = std::fmod(ratio, 1);
		if (time < 0)
			p += 1;
		break;
	case ZelLoopType_Mirror:
		p = std::fmod(ratio, 2);
		if (time < 0)
			p += 2;
		// The second half of the two-duration period runs backwards: a ratio of 1.25 gives 0.75.
		if (p > 1)
			p = 2 - p;
		break;
	default:
		break;
	}
	return p;
}
}

ZEL_ENUMERATION_DEFINE(ZelCurve, zel::type::Enumeration(curves, ZelCurve_Linear))
ZEL_MODULE_DETAILS(ZelCurve, "{ \"title\" : \"Curve\", \"description\" : \"Type of curve.\", \"keywords\" : [ ], \"version\" : \"1.0.0\", "
							 "\"dependencies\" : [ \"ZelList_ZelCurve\", \"ZelCurveEasing\", \"ZelLoopType\", \"ZelPoint2d\", \"ZelPoint3d\", \"ZelReal\" ] }")

extern "C" ZelReal ZelReal_curve(ZelReal time, ZelReal start, ZelReal end, ZelReal duration, ZelCurve curve, ZelCurveEasing easing, ZelLoopType loop)
{
	// Returning here keeps progress from dividing by zero.
	if (duration == 0)
		return start;
	double p = progress(time, duration, loop);

	double u;
	switch (easing)
	{
	case ZelCurveEasing_Out:
		// u runs from -1 to 0 here, which is why the curves below use its magnitude or square.
		u = p - 1;
		break;
	case ZelCurveEasing_InOut:
		u = p < 0.5 ? 2 * p : (p - 1) * 2;
		break;
	case ZelCurveEasing_Middle:
		u = (p - 0.5) * 2;
		break;
	default:
		u = p;
		break;
	}

	double c;
	switch (curve)
	{
	case ZelCurve_Linear:
		c = std::fabs(u);
		break;
	case ZelCurve_Quadratic:
		c = std::pow(u, 2);
		break;
	case ZelCurve_Cubic:
		c = std::pow(std::fabs(u), 3);
		break;
	case ZelCurve_Circular:
		c = -(std::sqrt(1 - std::pow(u, 2)) - 1);
		break;
	case ZelCurve_Exponential:
		c = std::pow(2, (std::fabs(u) - 1) * 10);
		break;
	default:
		c = u;
		break;
	}

	double w;
	switch (easing)
	{
	case ZelCurveEasing_Out:
		w = 1 - c;
		break;
	case ZelCurveEasing_InOut:
		// Each half covers half the distance. Quadratic at p = 0.25 has u = 0.5 and c = 0.25, so w
		// = 0.125; p = 0.75 mirrors it with w = 0.875.
		w = p < 0.5 ? c / 2 : 1 - c / 2;
		break;
	case ZelCurveEasing_Middle:
		w = p < 0.5 ? (1 - c) / 2 : (1 + c) / 2;
		break;
	default:
		w = c;
		break;
	}
	return (end - start) * w + start;
}

extern "C" ZelPoint2d ZelPoint2d_curve(ZelReal time, ZelPoint2d start, ZelPoint2d end, ZelReal duration, ZelCurve curve, ZelCurveEasing easing, ZelLoopType loop)
{
	// Both coordinates get the same weight, so the point moves along the straight line between
	// start and end.
	return ZelPoint2d{static_cast<float>(ZelReal_curve(time, start.x, end.x, duration, curve, easing, loop)),
					  static_cast<float>(ZelReal_curve(time, start.y, end.y, duration, curve, easing, loop))};
}

extern "C" ZelPoint3d ZelPoint3d_curve(ZelReal time, ZelPoint3d start, ZelPoint3d end, ZelReal duration, ZelCurve curve, ZelCurveEasing easing, ZelLoopType loop)
{
	float x = static_cast<float>(ZelReal_curve(time, start.x, end.x, duration, curve, easing, loop));
	float y = static_cast<float>(ZelReal_curve(time, start.y, end.y, duration, curve, easing, loop));
	float z = static_cast<float>(ZelReal_curve(time, start.z, end.z, duration, curve, easing, loop));
	return ZelPoint3d{x, y, z, 0};
}
