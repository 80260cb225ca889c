#include "ZelLayerEntries.h"
#include "ZelNodeClass.h"

ZEL_CLASS_DETAILS(zel_layer_make_scaled, "Make Image Layer (Scaled)", "3.1.0", ",\"node\":{\"exampleCompositions\":[]}")

extern "C" uint64_t zel_layer_make_scaled__nodeInstanceInit(void)
{
	return ZelSceneObject_getNextId();
}

// The image keeps its aspect: `width` sizes the fixed axis, the other follows
// the pixels. No image, no layer.
extern "C" void zel_layer_make_scaled__nodeInstanceEvent(uint64_t *slot, ZelImage image, ZelAnchor anchor, ZelPoint2d center,
														 ZelReal rotation, ZelReal width, ZelOrientation fixed, ZelReal opacity,
														 ZelLayer *layer)
{
	ZelLayer made = ZelLayer_make(nullptr, image, center, rotation, width, fixed, opacity);
	made = ZelLayer_setAnchor(made, anchor, -1, -1, -1);
	ZelLayer_setId(made, *slot);
	*layer = made;
}
