/*
 * Defines the vertical alignment's functions and comparisons from one table of values, JSON keys
 * and summaries.
 */
#include "ZelVerticalAlignment.h"

#include "ZelList_ZelVerticalAlignment.h"

namespace
{
const zel::type::EnumerationValue verticalAlignmentValues[] = {
	{ZelVerticalAlignment_Top, "top", "Top"},
	{ZelVerticalAlignment_Center, "center", "Center"},
	{ZelVerticalAlignment_Bottom, "bottom", "Bottom"},
};
}

// Top is the fallback, so the value 3, which a packed anchor can hold, writes as "top".
ZEL_ENUMERATION_DEFINE(ZelVerticalAlignment, zel::type::Enumeration(verticalAlignmentValues, ZelVerticalAlignment_Top))
ZEL_ENUMERATION_DEFINE_COMPARISONS(ZelVerticalAlignment)
ZEL_TYPE_MODULE_DETAILS(ZelVerticalAlignment, "Vertical Alignment", "Vertical alignment enum.", "[]", "[\"ZelList_ZelVerticalAlignment\"]")
