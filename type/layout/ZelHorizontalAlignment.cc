/*
 * Defines the horizontal alignment's functions and comparisons from one table of values, JSON keys
 * and summaries.
 */
#include "ZelHorizontalAlignment.h"

#include "ZelList_ZelHorizontalAlignment.h"

namespace
{
const zel::type::EnumerationValue horizontalAlignmentValues[] = {
	{ZelHorizontalAlignment_Left, "left", "Left"},
	{ZelHorizontalAlignment_Center, "center", "Center"},
	{ZelHorizontalAlignment_Right, "right", "Right"},
};
}

// Left is the fallback, so the value 3, which a packed anchor can hold, writes as "left".
ZEL_ENUMERATION_DEFINE(ZelHorizontalAlignment, zel::type::Enumeration(horizontalAlignmentValues, ZelHorizontalAlignment_Left))
ZEL_ENUMERATION_DEFINE_COMPARISONS(ZelHorizontalAlignment)
ZEL_TYPE_MODULE_DETAILS(ZelHorizontalAlignment, "Horizontal Alignment", "Horizontal alignment enum.", "[]", "[\"ZelList_ZelHorizontalAlignment\"]")
