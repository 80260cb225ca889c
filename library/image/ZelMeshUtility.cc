/*
 * Computes vertex normals, texture coordinates and vertex layouts on the CPU. An operation takes a
 * view of the mesh's arrays, builds new ones in malloc'ed memory and hands them over through
 * ZelMesh_setCPUBuffers; from then on the view is out of date and must be read again. Spherical
 * mapping chains other operations: it duplicates vertices along the seam, writes the coordinates,
 * then drops vertices the re-indexing left unused. Cubic mapping picks a cube face by normal, so
 * it does nothing on a mesh without normals.
 */
#include "ZelMeshUtility.h"

#include "ZelModuleLog.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

ZEL_MODULE_DETAILS(ZelMeshUtility, "{\"title\":\"ZelMeshUtility\",\"dependencies\":[\"ZelList_ZelPoint4d\",\"ZelList_ZelInteger\"]}")

namespace
{
/// The mesh's CPU arrays as the operations read them (owned by the mesh).
struct Arrays
{
	uint32_t vertexCount = 0, elementCount = 0;
	float *positions = nullptr, *normals = nullptr, *textureCoordinates = nullptr, *colors = nullptr;
	uint32_t *elements = nullptr;
};

Arrays read(ZelMesh mesh)
{
	Arrays a;
	ZelMesh_getCPUBuffers(mesh, &a.vertexCount, &a.positions, &a.normals, &a.textureCoordinates, &a.colors, &a.elementCount, &a.elements);
	return a;
}

ZelPoint3d point(const float *array, uint32_t index)
{
	return ZelPoint3d{array[index * 3], array[index * 3 + 1], array[index * 3 + 2], 0};
}

ZelPoint3d subtract(ZelPoint3d a, ZelPoint3d b)
{
	return ZelPoint3d{a.x - b.x, a.y - b.y, a.z - b.z, 0};
}

// A vector of length 0 comes back as 0 instead of being divided, so a degenerate triangle or a
// vertex at the centre doesn't spread NaN.
ZelPoint3d normalize(ZelPoint3d p)
{
	float length = sqrtf(p.x * p.x + p.y * p.y + p.z * p.z);
	return length > 0 ? ZelPoint3d{p.x / length, p.y / length, p.z / length, 0} : ZelPoint3d{0, 0, 0, 0};
}

// The copy outlives the vector and goes to the mesh, so callers here don't free it. An empty
// vector still asks for 1 byte, since malloc(0) may return null, which would read as an absent
// array.
template <typename T>
T *heapCopy(const std::vector<T> &values)
{
	T *copy = (T *)malloc(values.empty() ? 1 : values.size() * sizeof(T));
	if (!values.empty())
		memcpy(copy, values.data(), values.size() * sizeof(T));
	return copy;
}

/// (p − min) / (max − min) componentwise; an axis without extent gives 0.
ZelPoint3d relative(ZelPoint3d p, ZelPoint3d min, ZelPoint3d max)
{
	auto one = [](float v, float low, float high) { return high > low ? (v - low) / (high - low) : 0.f; };
	return ZelPoint3d{one(p.x, min.x, max.x), one(p.y, min.y, max.y), one(p.z, min.z, max.z), 0};
}

// Drops the axis the face looks along and keeps the other two. Opposite faces share a projection:
// +x and −x both take (z, y), so one shows the image mirrored relative to the other.
void projectOnFace(ZelPoint3d p, int face, float *uv)
{
	if (face == 0 || face == 3)
		uv[0] = p.z, uv[1] = p.y;
	else if (face == 1 || face == 4)
		uv[0] = p.x, uv[1] = p.z;
	else
		uv[0] = p.x, uv[1] = p.y;
}

/// Replaces only the texture coordinates.
void writeTextureCoordinates(ZelMesh mesh, const Arrays &a, float *textureCoordinates)
{
	ZelMesh_setCPUBuffers(mesh, a.vertexCount, a.positions, a.normals, textureCoordinates, a.colors, a.elementCount, a.elements);
}
}

extern "C" {

// The outputs are written only on success; when this returns false they keep what the caller had
// in them.
bool ZelMeshUtility_bounds(ZelMesh mesh, ZelPoint3d *min, ZelPoint3d *max)
{
	Arrays a = read(mesh);
	if (!a.vertexCount || !a.positions)
		return false;
	ZelPoint3d low = point(a.positions, 0), high = low;
	for (uint32_t i = 1; i < a.vertexCount; ++i)
	{
		ZelPoint3d p = point(a.positions, i);
		low = ZelPoint3d{std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z), 0};
		high = ZelPoint3d{std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z), 0};
	}
	*min = low;
	*max = high;
	return true;
}

// With strict comparisons x or y wins only when larger than both others. (−3, 1, 2) gives 3, while
// (1, 1, 0) fails both tests and gives 2 although its z is 0.
int ZelMeshUtility_calculateBestPlane(ZelPoint3d n)
{
	float a = fabsf(n.x), b = fabsf(n.y), c = fabsf(n.z);
	if (a > b && a > c)
		return n.x < 0 ? 3 : 0;
	if (b > a && b > c)
		return n.y < 0 ? 4 : 1;
	return n.z < 0 ? 5 : 2;
}

ZelPoint3d ZelMeshUtility_averageNormal(ZelPoint3d a, ZelPoint3d b, ZelPoint3d c)
{
	return ZelPoint3d{(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3, 0};
}

// Adds each triangle's unit normal to its three corners, then divides by the number of triangles
// counted there, so large and small triangles weigh the same. The mean isn't scaled back to length
// 1: (1, 0, 0) and (0, 1, 0) give (0.5, 0.5, 0).
void ZelMeshUtility_calculateNormals(ZelMesh mesh)
{
	if (!mesh)
		return;
	if (mesh->elementAssemblyMethod != ZelMesh_IndividualTriangles)
	{
		ZEL_LOG("ZelMeshUtility_calculateNormals() requires element assembly method ZelMesh_IndividualTriangles.");
		return;
	}
	Arrays a = read(mesh);
	if (!a.vertexCount || !a.positions)
		return;
	std::vector<float> sums((size_t)a.vertexCount * 3, 0.f);
	std::vector<uint32_t> counts(a.vertexCount, 0);
	// Without elements, the vertices themselves are taken three at a time.
	uint32_t n = a.elementCount ? a.elementCount : a.vertexCount;
	// The test skips an incomplete last triangle: n = 7 handles k = 0 and k = 3. Written as n − 2
	// it would wrap around for n below 2.
	for (uint32_t k = 0; k + 2 < n; k += 3)
	{
		uint32_t corner[3];
		for (int c = 0; c < 3; ++c)
			corner[c] = a.elementCount ? a.elements[k + c] : k + c;
		if (corner[0] >= a.vertexCount || corner[1] >= a.vertexCount || corner[2] >= a.vertexCount)
			continue;  // indices past the vertices name nothing
		ZelPoint3d p0 = point(a.positions, corner[0]);
		ZelPoint3d e1 = subtract(point(a.positions, corner[1]), p0), e2 = subtract(point(a.positions, corner[2]), p0);
		// The cross product of two edges from the first corner, so the winding sets the direction:
		// (0, 0, 0), (1, 0, 0), (0, 1, 0) give (0, 0, 1), and swapping the last two corners gives
		// (0, 0, −1).
		ZelPoint3d normal = normalize(ZelPoint3d{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x, 0});
		for (uint32_t v : corner)
		{
			sums[v * 3] += normal.x, sums[v * 3 + 1] += normal.y, sums[v * 3 + 2] += normal.z;
			++counts[v];
		}
	}
	float *normals = (float *)malloc((size_t)a.vertexCount * 12);
	for (uint32_t v = 0; v < a.vertexCount; ++v)
		for (int k = 0; k < 3; ++k)
			normals[v * 3 + k] = counts[v] ? sums[v * 3 + k] / (float)counts[v] : 0.f;  // unused vertices: no normal
	ZelMesh_setCPUBuffers(mesh, a.vertexCount, a.positions, normals, a.textureCoordinates, a.colors, a.elementCount, a.elements);
}

void ZelMeshUtility_calculateSphericalUVs(ZelMesh mesh)
{
	if (!mesh)
		return;
	// Taken before the seam goes in: insertSeam appends its duplicates, so an index from this
	// count on is a duplicate.
	uint32_t originalCount = read(mesh).vertexCount;
	bool triangles = mesh->elementAssemblyMethod == ZelMesh_IndividualTriangles;
	if (triangles)
		ZelMeshUtility_insertSeam(mesh);
	Arrays a = read(mesh);
	ZelPoint3d min, max;
	if (!ZelMeshUtility_bounds(mesh, &min, &max))
		return;
	ZelPoint3d centre{(min.x + max.x) / 2, (min.y + max.y) / 2, (min.z + max.z) / 2, 0};
	std::vector<float> uv((size_t)a.vertexCount * 2);
	for (uint32_t i = 0; i < a.vertexCount; ++i)
	{
		ZelPoint3d d = normalize(subtract(point(a.positions, i), centre));
		// u jumps between 0 and 1 where x is negative and z changes sign, because atan2f jumps
		// between −π and π there. Direction (1, 0, 0) gives 0.5 and (0, 0, 1) gives 0.25.
		float u = 1 - (atan2f(d.z, d.x) / 6.2831855f + 0.5f);
		// Straight up gives v = 1 and straight down gives 0.
		float v = 1 - (asinf(d.y) / -(float)M_PI + 0.5f);
		// A duplicate has u near the upper end while its triangle continues near 0. Moving it back
		// a full turn, say from 0.95 to −0.05, keeps the triangle from stretching across the whole
		// image.
		if (i >= originalCount)
			u -= 1;
		uv[i * 2] = u, uv[i * 2 + 1] = v;
	}
	for (int axis = 0; axis < 2; ++axis)
	{
		float low = INFINITY, high = -INFINITY;
		for (uint32_t i = 0; i < a.vertexCount; ++i)
			low = std::min(low, uv[i * 2 + axis]), high = std::max(high, uv[i * 2 + axis]);
		// Brings the shifted values back into 0 to 1: with u running from −0.05 to 0.95, 0.2
		// becomes 0.25.
		for (uint32_t i = 0; i < a.vertexCount; ++i)
			uv[i * 2 + axis] = high > low ? (uv[i * 2 + axis] - low) / (high - low) : 0.f;
	}
	writeTextureCoordinates(mesh, a, heapCopy(uv));
	// Has to wait until the coordinates are written, because renumbering the vertices would break
	// the originalCount test above.
	if (triangles && a.vertexCount > originalCount)
		ZelMeshUtility_removeUnusedVertices(mesh);
}

// The face is chosen per vertex, so the corners of one triangle can be projected on different
// faces; the per-triangle variant uses one face for all three.
void ZelMeshUtility_calculateCubicUVs(ZelMesh mesh)
{
	Arrays a = read(mesh);
	ZelPoint3d min, max;
	if (!a.vertexCount || !a.normals || !ZelMeshUtility_bounds(mesh, &min, &max))
		return;
	float *uv = (float *)malloc((size_t)a.vertexCount * 8);
	for (uint32_t i = 0; i < a.vertexCount; ++i)
		projectOnFace(relative(point(a.positions, i), min, max), ZelMeshUtility_calculateBestPlane(point(a.normals, i)), uv + i * 2);
	writeTextureCoordinates(mesh, a, uv);
}

void ZelMeshUtility_calculateCubicUVsPerTriangle(ZelMesh mesh)
{
	Arrays a = read(mesh);
	ZelPoint3d min, max;
	if (!a.vertexCount || !a.normals || !a.elementCount || !ZelMeshUtility_bounds(mesh, &min, &max))
		return;
	// Vertices no triangle uses keep their earlier coordinates (or 0).
	float *uv = (float *)calloc(a.vertexCount, 8);
	if (a.textureCoordinates)
		memcpy(uv, a.textureCoordinates, (size_t)a.vertexCount * 8);
	for (uint32_t k = 0; k + 2 < a.elementCount; k += 3)
	{
		const uint32_t *corner = a.elements + k;
		if (corner[0] >= a.vertexCount || corner[1] >= a.vertexCount || corner[2] >= a.vertexCount)
			continue;
		int face = ZelMeshUtility_calculateBestPlane(
			ZelMeshUtility_averageNormal(point(a.normals, corner[0]), point(a.normals, corner[1]), point(a.normals, corner[2])));
		// A vertex shared by triangles with different faces ends up with the coordinates of the
		// last one.
		for (int c = 0; c < 3; ++c)
			projectOnFace(relative(point(a.positions, corner[c]), min, max), face, uv + corner[c] * 2);
	}
	writeTextureCoordinates(mesh, a, uv);
}

// Splits the mesh where spherical u wraps: the half plane x < 0, z = 0 as seen from the box
// centre. In a triangle crossing it, the corner on the z < 0 side is copied to the end of the
// arrays and the triangle's element is pointed at the copy. The original stays for triangles on
// its own side.
void ZelMeshUtility_insertSeam(ZelMesh mesh)
{
	Arrays a = read(mesh);
	ZelPoint3d min, max;
	if (!a.vertexCount || !a.elementCount || !ZelMeshUtility_bounds(mesh, &min, &max))
		return;
	ZelPoint3d centre{(min.x + max.x) / 2, (min.y + max.y) / 2, (min.z + max.z) / 2, 0};
	std::vector<uint32_t> elements(a.elements, a.elements + a.elementCount);
	std::vector<float> positions(a.positions, a.positions + (size_t)a.vertexCount * 3);
	std::vector<float> normals, coordinates;
	if (a.normals)
		normals.assign(a.normals, a.normals + (size_t)a.vertexCount * 3);
	if (a.textureCoordinates)
		coordinates.assign(a.textureCoordinates, a.textureCoordinates + (size_t)a.vertexCount * 2);
	// The arrays that are present grow in step, so the returned index is valid in each of them.
	auto duplicate = [&](uint32_t v) {
		uint32_t copy = (uint32_t)(positions.size() / 3);
		positions.insert(positions.end(), {a.positions[v * 3], a.positions[v * 3 + 1], a.positions[v * 3 + 2]});
		if (a.normals)
			normals.insert(normals.end(), {a.normals[v * 3], a.normals[v * 3 + 1], a.normals[v * 3 + 2]});
		if (a.textureCoordinates)
			coordinates.insert(coordinates.end(), {a.textureCoordinates[v * 2], a.textureCoordinates[v * 2 + 1]});
		return copy;
	};
	// The poles have no longitude, so an edge touching one can't tell whether the seam is crossed.
	const ZelPoint3d up{0, 1, 0, 0}, down{0, -1, 0, 0};
	for (uint32_t k = 0; k + 2 < a.elementCount; k += 3)
	{
		const uint32_t *triple = a.elements + k;
		if (triple[0] >= a.vertexCount || triple[1] >= a.vertexCount || triple[2] >= a.vertexCount)
		{
			ZEL_LOG("Triangle indices are referencing out of bounds vertices. (%u, %u, %u)  Vertex Count: %u", triple[0], triple[1], triple[2],
					a.vertexCount);
			continue;
		}
		// Indices come from the mesh's own elements, not from the copy being rewritten, so one
		// replacement doesn't disturb the next edge. A corner with two crossing edges is copied
		// twice and its element keeps the second copy.
		for (int s = 0; s < 3; ++s)
		{
			int t = (s + 1) % 3;
			ZelPoint3d da = normalize(subtract(point(a.positions, triple[s]), centre));
			ZelPoint3d db = normalize(subtract(point(a.positions, triple[t]), centre));
			if (ZelPoint3d_areEqual(da, up) || ZelPoint3d_areEqual(da, down) || ZelPoint3d_areEqual(db, up) || ZelPoint3d_areEqual(db, down))
				continue;
			if (da.x < 0 && da.z < 0 && db.z >= 0)
				elements[k + s] = duplicate(triple[s]);
			if (db.x < 0 && db.z < 0 && da.z >= 0)
				elements[k + t] = duplicate(triple[t]);
		}
	}
	uint32_t vertexCount = (uint32_t)(positions.size() / 3);
	ZelMesh_setCPUBuffers(mesh, vertexCount, heapCopy(positions), a.normals ? heapCopy(normals) : nullptr,
						  a.textureCoordinates ? heapCopy(coordinates) : nullptr, nullptr, a.elementCount, heapCopy(elements));
}

void ZelMeshUtility_removeUnusedVertices(ZelMesh mesh)
{
	Arrays a = read(mesh);
	if (!a.vertexCount || !a.elementCount)
		return;
	std::vector<uint32_t> elements;
	for (uint32_t i = 0; i < a.elementCount; ++i)
		if (a.elements[i] < a.vertexCount)
			elements.push_back(a.elements[i]);
	std::vector<bool> used(a.vertexCount, false);
	uint32_t largest = 0;
	for (uint32_t e : elements)
		used[e] = true, largest = std::max(largest, e);
	// Unused: the gaps below the largest used index; vertices after it stay.
	std::vector<uint32_t> removedBelow(a.vertexCount + 1, 0);
	// With 5 vertices and elements 0, 2, 3, vertex 1 goes and vertex 4 stays. removedBelow becomes
	// 0, 0, 1, 1, 1, 1, which turns the elements into 0, 1, 2.
	std::vector<bool> keep(a.vertexCount, true);
	for (uint32_t v = 0; v < a.vertexCount; ++v)
	{
		// The last condition matters when no valid element is left: largest is then 0, and vertex
		// 0 alone would be dropped.
		keep[v] = used[v] || v > largest || elements.empty();
		removedBelow[v + 1] = removedBelow[v] + (keep[v] ? 0 : 1);
	}
	for (uint32_t &e : elements)
		e -= removedBelow[e];
	std::vector<float> positions, normals, coordinates;
	for (uint32_t v = 0; v < a.vertexCount; ++v)
	{
		if (!keep[v])
			continue;
		positions.insert(positions.end(), a.positions + v * 3, a.positions + v * 3 + 3);
		if (a.normals)
			normals.insert(normals.end(), a.normals + v * 3, a.normals + v * 3 + 3);
		if (a.textureCoordinates)
			coordinates.insert(coordinates.end(), a.textureCoordinates + v * 2, a.textureCoordinates + v * 2 + 2);
	}
	uint32_t vertexCount = (uint32_t)(positions.size() / 3);
	ZelMesh_setCPUBuffers(mesh, vertexCount, heapCopy(positions), a.normals ? heapCopy(normals) : nullptr,
						  a.textureCoordinates ? heapCopy(coordinates) : nullptr, nullptr, (uint32_t)elements.size(), heapCopy(elements));
}
}
