#include "ZelLayerEntries.h"
#include "ZelNodeClass.h"

ZEL_CLASS_DETAILS(zel_layer_make_rect, "Make Rectangle Layer", "1.0.0", ",\"node\":{\"exampleCompositions\":[]}")

extern "C" uint64_t zel_layer_make_rect__nodeInstanceInit(void)
{
	return ZelSceneObject_getNextId();
}

// A hard-edged square rectangle is a plain colour quad; any softness or
// rounding takes the rounded-rectangle shader, whose quad is twice the size.
extern "C" void zel_layer_make_rect__nodeInstanceEvent(uint64_t *slot, ZelColor color, ZelAnchor anchor, ZelPoint2d center,
													   ZelReal rotation, ZelReal width, ZelReal height, ZelReal sharpness,
													   ZelReal roundness, ZelReal opacity, ZelLayer *layer)
{
	color.a = (float)((double)color.a * opacity);
	ZelLayer made;
	if (ZelReal_areEqual(sharpness, 1) && ZelReal_areEqual(roundness, 0))
		made = ZelLayer_makeColor(nullptr, color, center, rotation, width, height);
	else
		made = ZelLayer_makeRoundedRectangle(nullptr, color, center, rotation, width, height, sharpness, roundness);
	made = ZelLayer_setAnchor(made, anchor, -1, -1, -1);
	ZelLayer_setId(made, *slot);
	*layer = made;
}
