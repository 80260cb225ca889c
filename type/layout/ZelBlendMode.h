#pragma once
/**
 * ZelBlendMode: how an object is composited over what lies behind it (b the
 * background, f the foreground colour). An enumeration of the value-type
 * convention (ZelEnumeration.h) without comparisons; default normal; a value
 * outside the table writes as an empty key and an empty summary.
 */

#include "ZelEnumeration.h"

#include <cstdint>

enum ZelBlendMode : uint32_t
{
	ZelBlendMode_Normal = 0,
	ZelBlendMode_Multiply = 1,
	ZelBlendMode_DarkerComponents = 2,
	ZelBlendMode_DarkerColor = 3,
	ZelBlendMode_LinearBurn = 4,
	ZelBlendMode_ColorBurn = 5,
	ZelBlendMode_Screen = 6,
	ZelBlendMode_LighterComponents = 7,
	ZelBlendMode_LighterColor = 8,
	ZelBlendMode_LinearDodge = 9,
	ZelBlendMode_ColorDodge = 10,
	ZelBlendMode_Overlay = 11,
	ZelBlendMode_SoftLight = 12,
	ZelBlendMode_HardLight = 13,
	ZelBlendMode_VividLight = 14,
	ZelBlendMode_LinearLight = 15,
	ZelBlendMode_PinLight = 16,
	ZelBlendMode_HardMix = 17,
	ZelBlendMode_Difference = 18,
	ZelBlendMode_Exclusion = 19,
	ZelBlendMode_Subtract = 20,
	ZelBlendMode_Divide = 21,
	ZelBlendMode_Hue = 22,
	ZelBlendMode_Saturation = 23,
	ZelBlendMode_Color = 24,
	ZelBlendMode_Luminosity = 25,
	ZelBlendMode_Power = 26,
};

ZEL_ENUMERATION_DECLARE(ZelBlendMode)
