/*
 * Ties each easing value to its JSON key and display label, and makes "in" the default;
 * ZelReal_curve likewise treats an easing it doesn't know as "in".
 */
#include "ZelCurveEasing.h"

#include "ZelList_ZelCurveEasing.h"

namespace
{
const zel::type::EnumerationValue curveEasings[] = {
	{ZelCurveEasing_In, "in", "In"},
	{ZelCurveEasing_Out, "out", "Out"},
	{ZelCurveEasing_InOut, "in+out", "In + Out"},
	{ZelCurveEasing_Middle, "middle", "Middle"},
};
}

ZEL_ENUMERATION_DEFINE(ZelCurveEasing, zel::type::Enumeration(curveEasings, ZelCurveEasing_In))
ZEL_MODULE_DETAILS(ZelCurveEasing, "{ \"title\" : \"Curve Easing\", \"description\" : \"Specifies which part of a curve is eased.\", \"keywords\" : [ ], "
								   "\"version\" : \"1.0.0\", \"dependencies\" : [ \"ZelList_ZelCurveEasing\" ] }")
