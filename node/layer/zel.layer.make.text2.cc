#include "ZelLayerEntries.h"
#include "ZelNodeClass.h"
#include "ZelSceneText.h"

#include <cmath>

ZEL_CLASS_DETAILS(zel_layer_make_text2, "Make Text Layer", "2.0.0",
				  ",\"dependencies\":[\"ZelSceneText\"],\"node\":{\"exampleCompositions\":[]}")

extern "C" uint64_t zel_layer_make_text2__nodeInstanceInit(void)
{
	return ZelSceneObject_getNextId();
}

// The anchor goes into the text's quad, so the layer stays one text object;
// its transform places it at `center`, turned by `rotation` degrees.
extern "C" void zel_layer_make_text2__nodeInstanceEvent(uint64_t *slot, ZelText text, ZelFont font, ZelAnchor anchor, ZelPoint2d center,
														ZelReal rotation, ZelReal wrapWidth, ZelReal opacity, ZelLayer *layer)
{
	font.color.a = (float)((double)font.color.a * opacity);
	ZelLayer made = ZelSceneText_make(text, font, true, wrapWidth, anchor);
	ZelSceneObject_setTransform(made, ZelTransform_makeEuler(ZelPoint3d_make(center.x, center.y, 0),
															 ZelPoint3d_make(0, 0, (float)(rotation * M_PI / 180)), ZelPoint3d_make(1, 1, 1)));
	ZelLayer_setId(made, *slot);
	*layer = made;
}
