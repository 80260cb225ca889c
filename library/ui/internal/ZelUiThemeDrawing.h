#pragma once
// Drawing helpers the rounded themes share: tinted fonts, the inner roundness
// that keeps a border even along its corners, anchor offsets, named layers and
// a held layer list. Private to library/ui.

#include "ZelAnchor.h"
#include "ZelFont.h"
#include "ZelLayer.h"
#include "ZelList_ZelSceneObject.h"
#include "ZelPoint3d.h"
#include "ZelRenderedLayers.h"
#include "ZelSceneObject.h"

namespace zel::ui
{

/// A copy of `font` whose colour is multiplied component by component by `tint`.
inline ZelFont tintedFont(ZelFont font, ZelColor tint)
{
	font.color = ZelColor{font.color.r * tint.r, font.color.g * tint.g, font.color.b * tint.b, font.color.a * tint.a};
	return font;
}

/// The roundness of the fill inside a border of `thickness` around a rounded
/// rectangle `outerHeight` high with `roundness`, so that the border is as
/// thick along the corners as along the sides (computed in double, held as float).
inline float innerRoundness(double outerHeight, double thickness, double roundness)
{
	double inner = outerHeight - 2 * thickness;
	return (float)((inner - outerHeight * (1 - roundness)) / inner);
}

/// The translation that puts the named point of a `width` × `height` box
/// centred at the origin onto the origin (y up).
inline ZelPoint3d anchorOffset(ZelAnchor anchor, float width, float height)
{
	ZelPoint3d offset = ZelPoint3d_make(0, 0, 0);
	switch (ZelAnchor_getHorizontal(anchor))
	{
	case ZelHorizontalAlignment_Left: offset.x = width * 0.5f; break;
	case ZelHorizontalAlignment_Right: offset.x = width * -0.5f; break;
	default: break;
	}
	switch (ZelAnchor_getVertical(anchor))
	{
	case ZelVerticalAlignment_Top: offset.y = height * -0.5f; break;
	case ZelVerticalAlignment_Bottom: offset.y = height * 0.5f; break;
	default: break;
	}
	return offset;
}

/// Destroys a layer that nobody holds (retain once, release once).
inline void dispose(ZelSceneObject object)
{
	ZelSceneObject_retain(object);
	ZelSceneObject_release(object);
}

/// A new layer list held for one scope.
struct HeldLayerList
{
	ZelList_ZelSceneObject list = ZelListCreate_ZelSceneObject();
	HeldLayerList() { ZelList_ZelSceneObject_retain(list); }
	~HeldLayerList() { ZelList_ZelSceneObject_release(list); }
	HeldLayerList(const HeldLayerList &) = delete;
	HeldLayerList &operator=(const HeldLayerList &) = delete;
	/// Appends a layer; NULL is skipped.
	void append(ZelSceneObject layer)
	{
		if (layer)
			ZelListAppendValue_ZelSceneObject(list, layer);
	}
};

/// A new group of the list's layers placed at `position`.
inline ZelLayer groupAt(const HeldLayerList &layers, ZelPoint2d position)
{
	return ZelLayer_makeGroup(layers.list, ZelTransform2d_make(position, 0, ZelPoint2d{1, 1}));
}

/// Makes the text for a layer name.
inline ZelText layerName(const char *name)
{
	return ZelText_make(name);
}

/// `group` re-anchored for the window (ZelLayer_setAnchor: the group itself
/// for the centred anchor); NULL, destroying `group`, while the rendered layers
/// know no window size.
inline ZelLayer anchoredForWindow(ZelRenderedLayers renderedLayers, ZelLayer group, ZelAnchor anchor)
{
	unsigned long pixelsWide = 0, pixelsHigh = 0;
	float backingScaleFactor = 0;
	if (!ZelRenderedLayers_getRenderingDimensions(renderedLayers, &pixelsWide, &pixelsHigh, &backingScaleFactor))
	{
		dispose(group);
		return nullptr;
	}
	return ZelLayer_setAnchor(group, anchor, (int64_t)pixelsWide, (int64_t)pixelsHigh, backingScaleFactor);
}

}
