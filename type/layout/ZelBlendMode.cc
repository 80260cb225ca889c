/*
 * Describes the blend modes in one table of value, JSON key and summary, from which the
 * enumeration macro defines the type's functions. A new mode needs its enumerator in the header
 * and a row here; without the row its value counts as out of range.
 */
#include "ZelBlendMode.h"

#include "ZelList_ZelBlendMode.h"

// Summaries: " \xE2\x80\x94 " is an em dash between blanks, "\xE2\x80\xA2" a bullet.
namespace
{
// Some summaries are split into adjacent literals because a hex escape takes in every hex digit
// that follows: without the break, the "f" or "b" after a bullet would become part of the escape.
// A bullet before "(" needs no break. The two rows for older spellings repeat values listed above
// and have empty summaries, so the full rows stay the ones that describe these modes.
const zel::type::EnumerationValue blendModeValues[] = {
	{ZelBlendMode_Normal, "normal", "Normal \xE2\x80\x94 Alpha"},
	{ZelBlendMode_Multiply, "multiply", "Multiply \xE2\x80\x94 b\xE2\x80\xA2" "f"},
	{ZelBlendMode_DarkerComponents, "darker-components", "Darker Components \xE2\x80\x94 min(b,f)"},
	{ZelBlendMode_DarkerColor, "darker-color", "Darker Color \xE2\x80\x94 min(b,f)"},
	{ZelBlendMode_LinearBurn, "linear-burn", "Linear Burn \xE2\x80\x94 b+f-1"},
	{ZelBlendMode_ColorBurn, "color-burn", "Color Burn \xE2\x80\x94 1-(1-b)/f"},
	{ZelBlendMode_Screen, "screen", "Screen \xE2\x80\x94 1-(1-b)\xE2\x80\xA2(1-f)"},
	{ZelBlendMode_LighterComponents, "lighter-components", "Lighter Components \xE2\x80\x94 max(b,f)"},
	{ZelBlendMode_LighterColor, "lighter-color", "Lighter Color \xE2\x80\x94 max(b,f)"},
	{ZelBlendMode_LinearDodge, "linear-dodge", "Linear Dodge (Add) \xE2\x80\x94 b+f"},
	{ZelBlendMode_ColorDodge, "color-dodge", "Color Dodge \xE2\x80\x94 b/(1-f)"},
	{ZelBlendMode_Overlay, "overlay", "Overlay"},
	{ZelBlendMode_SoftLight, "soft-light", "Soft Light"},
	{ZelBlendMode_HardLight, "hard-light", "Hard Light"},
	{ZelBlendMode_VividLight, "vivid-light", "Vivid Light"},
	{ZelBlendMode_LinearLight, "linear-light", "Linear Light"},
	{ZelBlendMode_PinLight, "pin-light", "Pin Light"},
	{ZelBlendMode_HardMix, "hard-mix", "Hard Mix"},
	{ZelBlendMode_Difference, "difference", "Difference \xE2\x80\x94 abs(b-f)"},
	{ZelBlendMode_Exclusion, "exclusion", "Exclusion \xE2\x80\x94 b+f-2\xE2\x80\xA2" "b\xE2\x80\xA2" "f"},
	{ZelBlendMode_Subtract, "subtract", "Subtract \xE2\x80\x94 b-f"},
	{ZelBlendMode_Divide, "divide", "Divide \xE2\x80\x94 b/f"},
	{ZelBlendMode_Hue, "hue", "Hue"},
	{ZelBlendMode_Saturation, "saturation", "Saturation"},
	{ZelBlendMode_Color, "color", "Color"},
	{ZelBlendMode_Luminosity, "luminosity", "Luminosity"},
	{ZelBlendMode_Power, "power", "Power \xE2\x80\x94 b^f"},
	// Older spellings, read only.
	{ZelBlendMode_DarkerComponents, "darker-component", ""},
	{ZelBlendMode_LighterComponents, "lighter-component", ""},
};
}

// The last argument selects empty text for values without a row, such as 27, where the alignment
// enumerations leave it out and fall back to their default.
ZEL_ENUMERATION_DEFINE(ZelBlendMode, zel::type::Enumeration(blendModeValues, ZelBlendMode_Normal, zel::type::OutOfRange::EmptyText))
ZEL_TYPE_MODULE_DETAILS(ZelBlendMode, "Blend Mode", "Blend mode enum.", "[]", "[\"ZelList_ZelBlendMode\"]")
