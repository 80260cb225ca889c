// Normals, texture-coordinate projections, seams and unused vertices.

#include "ZelMeshUtility.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{
// Keeps a mesh alive until the end of the scope, early returns from failed ASSERTs included, by
// pairing one retain with one release.
struct Held
{
	ZelMesh mesh;
	explicit Held(ZelMesh m) : mesh(m) { ZelMesh_retain(mesh); }
	~Held() { ZelMesh_release(mesh); }
};

// Copies the vectors into arrays that the new mesh takes over. `positions` needs three floats per
// vertex, and `normals`, if given, must have the same length, because the arrays are sized by the
// vertex count but filled by the vectors' lengths. Empty normals leave that attribute out.
ZelMesh makeMesh(const std::vector<float> &positions, const std::vector<uint32_t> &elements, ZelMesh_ElementAssemblyMethod method,
				 const std::vector<float> &normals = {})
{
	uint32_t n = (uint32_t)(positions.size() / 3);
	float *p, *nn = nullptr;
	uint32_t *e;
	ZelMesh_allocateCPUBuffers(n, &p, normals.empty() ? nullptr : &nn, nullptr, nullptr, (uint32_t)elements.size(), &e);
	memcpy(p, positions.data(), positions.size() * 4);
	if (nn)
		memcpy(nn, normals.data(), normals.size() * 4);
	if (e)
		memcpy(e, elements.data(), elements.size() * 4);
	return ZelMesh_makeFromCPUBuffers(n, p, nn, nullptr, nullptr, (uint32_t)elements.size(), e, method);
}

class ZelMeshUtilityTest : public ::testing::Test
{
protected:
	void SetUp() override { ASSERT_NE(ZelGlContext_getShared(), nullptr); }
};
}

TEST_F(ZelMeshUtilityTest, NormalsAreTheMeanOfTheFaceNormals)
{
	// The first triangle lies flat and has normal (0, 0, 1). The second has edges (0, 1, 1) and
	// (-1, 1, 0) from vertex 1, whose cross product is (-1, -1, 1), or (-r, -r, r) at length 1.
	Held quad(makeMesh({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 1}, {0, 1, 2, 1, 3, 2}, ZelMesh_IndividualTriangles));
	ZelMeshUtility_calculateNormals(quad.mesh);
	ASSERT_NE(quad.mesh->normals, nullptr);
	const float r = 1 / sqrtf(3);
	// Vertices 1 and 2 belong to both triangles and get the plain mean, which isn't scaled back to
	// length 1: with r = 0.577 it is about 0.89 long.
	const float expected[4][3] = {{0, 0, 1}, {-r / 2, -r / 2, (1 + r) / 2}, {-r / 2, -r / 2, (1 + r) / 2}, {-r, -r, r}};
	for (int v = 0; v < 4; ++v)
		for (int k = 0; k < 3; ++k)
			EXPECT_NEAR(quad.mesh->normals[v * 3 + k], expected[v][k], 1e-6) << v << " " << k;
	EXPECT_NE(quad.mesh->normalOffset, 0u) << "uploaded again with the normals";

	Held strip(makeMesh({0, 0, 0, 1, 0, 0, 0, 1, 0}, {}, ZelMesh_TriangleStrip));
	ZelMeshUtility_calculateNormals(strip.mesh);
	EXPECT_EQ(strip.mesh->normals, nullptr) << "only individual triangles get normals";
}

TEST_F(ZelMeshUtilityTest, CubicMappingGivesEachCubeFaceTheWholeSquare)
{
	// Works on a copy, because the built-in cube is shared and writing texture coordinates into it
	// would change it for other users.
	Held cube(ZelMesh_copy(ZelMesh_makeCube()));
	ZelMeshUtility_calculateCubicUVs(cube.mesh);
	for (int face = 0; face < 6; ++face)
	{
		// Starts with the bounds the wrong way round, so that the four corners, vertices face * 4
		// to face * 4 + 3, have to reach 0 and 1 themselves.
		float low[2] = {1, 1}, high[2] = {0, 0};
		for (int c = 0; c < 4; ++c)
			for (int k = 0; k < 2; ++k)
			{
				float value = cube.mesh->textureCoordinates[(face * 4 + c) * 2 + k];
				low[k] = std::min(low[k], value), high[k] = std::max(high[k], value);
			}
		EXPECT_EQ(low[0], 0.f) << face;
		EXPECT_EQ(low[1], 0.f) << face;
		EXPECT_EQ(high[0], 1.f) << face;
		EXPECT_EQ(high[1], 1.f) << face;
	}
	// The right face (+x) maps z to u and y to v: its vertex 1 is at z = -0.5, y = -0.5.
	EXPECT_EQ(cube.mesh->textureCoordinates[5 * 2], 0.f);
	EXPECT_EQ(cube.mesh->textureCoordinates[4 * 2], 1.f);

	Held perTriangle(ZelMesh_copy(ZelMesh_makeCube()));
	ZelMeshUtility_calculateCubicUVsPerTriangle(perTriangle.mesh);
	// Both triangles of a cube face lie in the same plane, so choosing the projection per triangle
	// must give the same coordinates.
	EXPECT_EQ(memcmp(perTriangle.mesh->textureCoordinates, cube.mesh->textureCoordinates, 24 * 8), 0);

	struct Case
	{
		ZelPoint3d normal;
		int face;
	};
	// The plane follows the component with the largest magnitude, sign included: -2 in x beats 1
	// in y and gives 3. A tie between x and y goes to x, and a zero normal also gets plane 2
	// instead of failing.
	const Case planes[] = {{{1, 1, 0, 0}, 2}, {{-2, 1, 0, 0}, 3}, {{0, -1, 0.5f, 0}, 4}, {{0, 0, -1, 0}, 5}, {{0, 0, 0, 0}, 2}};
	for (const Case &c : planes)
		EXPECT_EQ(ZelMeshUtility_calculateBestPlane(c.normal), c.face) << c.normal.x << ", " << c.normal.y << ", " << c.normal.z;
}

TEST_F(ZelMeshUtilityTest, UnusedVerticesAreRemovedBelowTheLargestUsedOne)
{
	// The fourth index, 9, completes no triangle, so it is dropped and its missing vertex is never
	// looked up. Vertex 1 is unused and goes, which renumbers 2 and 3 to 1 and 2. Vertex 4 is
	// unused too but lies above the largest used index, 3, so it stays: 4 vertices remain.
	Held mesh(makeMesh({0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4}, {0, 2, 3, 9}, ZelMesh_IndividualTriangles));
	ZelMeshUtility_removeUnusedVertices(mesh.mesh);
	ASSERT_EQ(mesh.mesh->vertexCount, 4u);
	ASSERT_EQ(mesh.mesh->elementCount, 3u);
	const uint32_t elements[] = {0, 1, 2};
	EXPECT_EQ(memcmp(mesh.mesh->elements, elements, 12), 0);
	const float positions[] = {0, 0, 0, 2, 2, 2, 3, 3, 3, 4, 4, 4};
	EXPECT_EQ(memcmp(mesh.mesh->positions, positions, sizeof(positions)), 0);
}

TEST_F(ZelMeshUtilityTest, SphericalMappingSplitsTrianglesAtTheSeam)
{
	// A ring of eight vertices around y (none exactly on the seam) with two poles.
	std::vector<float> positions = {0, 1, 0, 0, -1, 0};
	// Vertices 0 and 1 are the poles and the ring starts at 2. The remainder closes the ring: for
	// k = 7, a is 9 and b is 2. Each step adds one triangle to either pole, 16 in all.
	std::vector<uint32_t> elements;
	for (int k = 0; k < 8; ++k)
	{
		double angle = (k * 45 + 22.5) * M_PI / 180;
		positions.insert(positions.end(), {(float)cos(angle), 0, (float)sin(angle)});
		uint32_t a = 2 + k, b = 2 + (k + 1) % 8;
		elements.insert(elements.end(), {0, b, a, 1, a, b});
	}
	Held sphere(makeMesh(positions, elements, ZelMesh_IndividualTriangles));
	ZelMeshUtility_calculateSphericalUVs(sphere.mesh);
	ASSERT_NE(sphere.mesh->textureCoordinates, nullptr);
	EXPECT_GT(sphere.mesh->vertexCount, 10u) << "vertices on the seam are duplicated";
	for (uint32_t k = 0; k < sphere.mesh->elementCount; k += 3)
	{
		// Starting values outside 0 to 1, so the first ring vertex replaces both.
		float low = 2, high = -1;
		for (int c = 0; c < 3; ++c)
		{
			uint32_t v = sphere.mesh->elements[k + c];
			// Fatal, because v is used as an index into the texture coordinates right after.
			ASSERT_LT(v, sphere.mesh->vertexCount);
			float u = sphere.mesh->textureCoordinates[v * 2];
			EXPECT_GE(u, 0.f);
			EXPECT_LE(u, 1.f);
			// The poles sit at the ring's centre line; only ring vertices matter for the span.
			if (v != 0 && v != 1)
				low = std::min(low, u), high = std::max(high, u);
		}
		// Ring neighbours are 45 degrees apart, an eighth of the texture. A triangle left whole
		// across the seam would instead run from near 0 to near 1, about seven eighths.
		EXPECT_LT(high - low, 0.5f) << "triangle " << k / 3 << " spans the whole texture";
	}
}
