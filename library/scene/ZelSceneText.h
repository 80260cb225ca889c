#pragma once
/**
 * Scene text: a text object (ZelSceneObject of kind text) whose mesh is an
 * anchored quad, the unit quad shifted so that the chosen anchor point of the
 * text lies at the object's origin; and the offset that keeps a rotated text
 * image anchored.
 *
 * Ownership: ZelSceneText_make returns a new object at count 0. Threads: any;
 * pure functions over their arguments. Failure: none reported; an object
 * without a mesh reads as centred, an empty text gives a zero offset.
 */

#include "ZelAnchor.h"
#include "ZelSceneObject.h"

extern "C" {
/// A text object (identity transform, no shader) on the quad anchored at `anchor`.
ZelSceneObject ZelSceneText_make(ZelText text, ZelFont font, ZelBoolean scaleWithScene, ZelReal wrapWidth, ZelAnchor anchor);
/// The anchor read back from the first vertex of the object's quad; centred without a mesh.
ZelAnchor ZelSceneText_getAnchor(ZelSceneObject object);
/// The offset in scene units that the renderer and the hit test add to the
/// text's position. `wrapWidth` does not enter it (the layout is never wrapped).
ZelPoint2d ZelSceneText_getAnchorOffset(ZelSceneObject object, int32_t viewportWidth, int32_t backingScaleFactor, float verticalScale, float rotation,
										float wrapWidth);
}

/// The unit quad (two triangles, texture coordinates, no normals) shifted to
/// `anchor`: one mesh per anchor, made on first use and shared for the rest
/// of the process (immutable, as every shared mesh; it is never freed, so a
/// caller's retains and releases only have to balance).
ZelMesh ZelSceneText_makeAnchoredQuad(ZelAnchor anchor);
