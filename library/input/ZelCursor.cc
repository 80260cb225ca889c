/*
 * Tables and labels for two small enumerations: cursor values are tied to JSON keys and display
 * texts, while window levels have only a label lookup.
 */
#include "ZelCursor.h"

#include "ZelList_ZelCursor.h"

namespace
{
const zel::type::EnumerationValue cursors[] = {
	{ZelCursor_None, "none", "No cursor"},
	{ZelCursor_Pointer, "pointer", "Pointer"},
	{ZelCursor_Crosshair, "crosshair", "Crosshair"},
	{ZelCursor_HandOpen, "hand-open", "Hand (open)"},
	{ZelCursor_HandClosed, "hand-closed", "Hand (closed)"},
	{ZelCursor_IBeam, "i-beam", "I-beam"},
	{ZelCursor_Circle, "circle", "Circle"},
};
}

// The second argument makes none the default, which also stands in for numbers outside the table.
ZEL_ENUMERATION_DEFINE(ZelCursor, zel::type::Enumeration(cursors, ZelCursor_None))
ZEL_TYPE_MODULE_DETAILS(ZelCursor, "Cursor", "A mouse cursor.", "[]", "[\"ZelList_ZelCursor\"]")

extern "C" bool ZelCursor_isPopulated(ZelCursor cursor)
{
	// Compares with none alone, so a number outside the table also gives true.
	return cursor != ZelCursor_None;
}

extern "C" const char *ZelWindowLevel_getLabel(ZelWindowLevel level)
{
	// There is no default case: a value outside the three levels leaves the switch and reaches the
	// final return.
	switch (level)
	{
	case ZelWindowLevel_Background:
		return "Background";
	case ZelWindowLevel_Normal:
		return "Normal";
	case ZelWindowLevel_Floating:
		return "Floating";
	}
	return "Unknown";
}
