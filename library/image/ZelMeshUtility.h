#pragma once
/**
 * Rewriting a mesh's CPU arrays: vertex normals, spherical and cubic texture
 * coordinates, a seam of duplicate vertices for spherical mapping, and the
 * removal of vertices no element uses.
 *
 * Each operation reads the mesh's arrays (ZelMesh_getCPUBuffers, reading back
 * what is missing) and writes its result with ZelMesh_setCPUBuffers, which
 * uploads the mesh again. They change the mesh in place without a lock: the
 * caller must own it alone (not a shared mesh). Anything the operations can't
 * work on is left unchanged.
 */

#include "ZelMesh.h"

extern "C" {

/// Normals as the mean of the unit normals of the triangles at each vertex (individual triangles only).
void ZelMeshUtility_calculateNormals(ZelMesh mesh);
void ZelMeshUtility_calculateSphericalUVs(ZelMesh mesh);
void ZelMeshUtility_calculateCubicUVs(ZelMesh mesh);
void ZelMeshUtility_calculateCubicUVsPerTriangle(ZelMesh mesh);
void ZelMeshUtility_insertSeam(ZelMesh mesh);
void ZelMeshUtility_removeUnusedVertices(ZelMesh mesh);

/// Componentwise minimum and maximum of the positions; false when there are no vertices.
bool ZelMeshUtility_bounds(ZelMesh mesh, ZelPoint3d *min, ZelPoint3d *max);
/// The cube face a normal points to: 0 +x, 1 +y, 2 +z, 3 −x, 4 −y, 5 −z (ties go to z).
int ZelMeshUtility_calculateBestPlane(ZelPoint3d normal);
ZelPoint3d ZelMeshUtility_averageNormal(ZelPoint3d a, ZelPoint3d b, ZelPoint3d c);
}
