#pragma once
// The steps behind the scene objects' Boolean operations (ZelSceneObject.h),
// visible to their tests.

#include "ZelSceneObject.h"
#include "ZelSolidGeometry.h"

namespace zel::scene
{

/// The solid-geometry tolerance for a quality from 0 (coarsest: 1) to 1
/// (finest: 0.00001), 10^(−5 × quality); quality outside 0 … 1 (NaN as 0) is clamped.
float convertQualityToEpsilon(float quality);

}

/// The triangles of the flattened tree in world space, with their normals and
/// texture coordinates; an empty model when the tree has no triangles, or has
/// lines or points besides, or for NULL.
csgjs_model ZelSceneObject_getCsgjsModel(ZelSceneObject object);

/// A new mesh object (count 0, identity transform, the default shader) of the model's triangles.
ZelSceneObject ZelSceneObject_makeFromCsgjsModel(const csgjs_model &model);
