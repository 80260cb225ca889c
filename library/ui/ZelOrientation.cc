/*
 * Ties each orientation to its JSON key and summary in one table, from which the macros define the
 * enumeration, its comparisons and its module details.
 */
#include "ZelOrientation.h"

#include "ZelList_ZelOrientation.h"

namespace
{
const zel::type::EnumerationValue orientationValues[] = {
	{ZelOrientation_Horizontal, "horizontal", "Horizontal"},
	{ZelOrientation_Vertical, "vertical", "Vertical"},
};
}

ZEL_ENUMERATION_DEFINE(ZelOrientation, zel::type::Enumeration(orientationValues, ZelOrientation_Horizontal))
ZEL_ENUMERATION_DEFINE_COMPARISONS(ZelOrientation)
ZEL_TYPE_MODULE_DETAILS(ZelOrientation, "Orientation", "Horizontal or vertical alignment.", "[]", "[\"ZelList_ZelOrientation\"]")
