// Meshes: upload, counts, bounds, read-back, JSON and summary.

#include "ZelMesh.h"

#include "ZelHeap.h"
#include "ZelList_ZelColor.h"
#include "ZelList_ZelPoint2d.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace
{
// Holds one reference to a mesh for the length of a scope. The constructor adds the reference and
// the destructor gives it back, so the mesh is also released when a failing ASSERT returns early
// from the test.
struct Held
{
	ZelMesh mesh;
	explicit Held(ZelMesh m) : mesh(m) { ZelMesh_retain(mesh); }
	~Held() { ZelMesh_release(mesh); }
};

class ZelMeshTest : public ::testing::Test
{
protected:
	// A fatal failure in SetUp makes gtest skip the test body, so no test goes on to upload or
	// read back without the shared context.
	void SetUp() override { ASSERT_NE(ZelGlContext_getShared(), nullptr); }
};

/// A mesh of `vertices` vertices and `elements` elements (both may be 0) with the given method.
ZelMesh makeCounted(uint32_t vertices, uint32_t elements, ZelMesh_ElementAssemblyMethod method)
{
	// Fills position k with the value k, so vertex 1 sits at (3, 4, 5), and lets the indices wrap
	// around the vertices: 4 vertices with 5 elements give 0, 1, 2, 3, 0. Without vertices the
	// indices are 0, which avoids a division by zero in the remainder. The caller gets the mesh
	// without a reference of its own and wraps it in Held.
	float *positions;
	uint32_t *indices;
	ZelMesh_allocateCPUBuffers(vertices, &positions, nullptr, nullptr, nullptr, elements, &indices);
	for (uint32_t i = 0; i < vertices * 3; ++i)
		positions[i] = (float)i;
	for (uint32_t i = 0; i < elements; ++i)
		indices[i] = vertices ? i % vertices : 0;
	return ZelMesh_makeFromCPUBuffers(vertices, positions, nullptr, nullptr, nullptr, elements, indices, method);
}
}

TEST_F(ZelMeshTest, ElementCountsByAssemblyMethod)
{
	// The counts come from the elements if there are any, otherwise from the vertices. Individual
	// triangles or lines leave an incomplete rest out of `complete` but keep it in
	// `splitVertices`: 7 vertices make 2 triangles from 6 and still report 7. Strips are expanded
	// per primitive: a line strip of 3 vertices has 2 lines, so 2 x 2 = 4 split vertices.
	struct Case
	{
		uint32_t vertices, elements;
		// An int rather than the enum, so that the table can also hold 9, which no assembly method
		// uses and for which all counts are 0.
		int method;
		uint64_t complete, primitives, splitVertices;
	};
	const Case cases[] = {
		{7, 0, ZelMesh_IndividualTriangles, 6, 2, 7},
		{2, 0, ZelMesh_TriangleStrip, 0, 0, 0},
		{3, 0, ZelMesh_TriangleFan, 3, 1, 3},
		{4, 5, ZelMesh_IndividualLines, 4, 2, 5},
		{1, 0, ZelMesh_LineStrip, 0, 0, 0},
		{3, 0, ZelMesh_LineStrip, 3, 2, 4},
		{1, 0, ZelMesh_Points, 1, 1, 1},
		{0, 0, ZelMesh_Points, 0, 0, 0},
		{3, 0, 9, 0, 0, 0},
	};
	for (const Case &c : cases)
	{
		Held mesh(makeCounted(c.vertices, c.elements, (ZelMesh_ElementAssemblyMethod)c.method));
		EXPECT_EQ(ZelMesh_getCompleteElementCount(mesh.mesh), c.complete) << c.method << " " << c.vertices;
		EXPECT_EQ(ZelMesh_getSplitPrimitiveCount(mesh.mesh), c.primitives) << c.method << " " << c.vertices;
		EXPECT_EQ(ZelMesh_getSplitVertexCount(mesh.mesh), c.splitVertices) << c.method << " " << c.vertices;
	}
	EXPECT_EQ(ZelMesh_getGlMode(nullptr), 0u);
	Held unknown(makeCounted(3, 0, (ZelMesh_ElementAssemblyMethod)9));
	// An unknown method still maps to a drawable mode although its counts are 0; only a null mesh
	// gives 0 as its mode.
	EXPECT_EQ(ZelMesh_getGlMode(unknown.mesh), (GLenum)GL_TRIANGLES);
	EXPECT_EQ(ZelMesh_elementAssemblyMethodFromCString("lineStrip"), ZelMesh_LineStrip);
	EXPECT_EQ(ZelMesh_elementAssemblyMethodFromCString("hexagons"), ZelMesh_IndividualTriangles);
	EXPECT_STREQ(ZelMesh_cStringForElementAssemblyMethod(ZelMesh_Points), "points");
}

TEST_F(ZelMeshTest, UploadsOnceInPlanarBlocks)
{
	ZelMesh quad = ZelMesh_makeQuad();
	// Both calls return the same object, so a change made to this mesh would show up in every
	// other user of it. Tests that modify a built-in mesh work on a copy.
	EXPECT_EQ(ZelMesh_makeQuad(), quad);
	ASSERT_NE(quad->combinedBuffer, 0u);
	// Each block holds one attribute for all 4 vertices: positions take 4 x 12 = 48 bytes, normals
	// another 48, texture coordinates 4 x 8 = 32. That puts the normals at 48, the texture
	// coordinates at 96 and the end at 128.
	EXPECT_EQ(quad->combinedBufferSize, 4u * (12 + 12 + 8));
	EXPECT_EQ(quad->normalOffset, 48u);
	EXPECT_EQ(quad->textureCoordinateOffset, 96u);
	// Positions start at 0, so an offset of 0 on any other attribute can stand for "not present".
	EXPECT_EQ(quad->colorOffset, 0u);
	EXPECT_EQ(ZelMesh_getElementBufferSize(quad), 24u);
	GLuint buffer = 0;
	ZelMesh_getGPUBuffers(quad, nullptr, &buffer, nullptr, nullptr, nullptr, nullptr, nullptr);
	EXPECT_EQ(buffer, quad->combinedBuffer) << "asking for the GPU buffers doesn't upload again";
	EXPECT_EQ(ZelMesh_getFaceCullingGL(quad), (GLenum)GL_BACK);
	// Releases without a matching retain, which is only allowed because the quad is a shared mesh;
	// on an ordinary mesh this would drop references that belong to others.
	for (int i = 0; i < 3; ++i)
		ZelMesh_release(quad);
	EXPECT_EQ(ZelMesh_makeQuad()->vertexCount, 4u) << "shared meshes are never freed";

	// The GPU copy holds the blocks as laid out.
	std::vector<float> gpu(quad->combinedBufferSize / 4);
	// The buffer is bound and read inside the callback, where the context is available. Binding 0
	// afterwards leaves no array buffer bound for whatever uses the shared context next.
	ZelGlContext_perform([&](ZelGlContext) {
		glBindBuffer(GL_ARRAY_BUFFER, quad->combinedBuffer);
		glGetBufferSubData(GL_ARRAY_BUFFER, 0, quad->combinedBufferSize, gpu.data());
		glBindBuffer(GL_ARRAY_BUFFER, 0);
	});
	EXPECT_EQ(memcmp(gpu.data(), quad->positions, 48), 0);
	// Pointer steps count floats, not bytes: 12 floats are the 48 bytes of `normalOffset`, and 24
	// floats are the 96 bytes of `textureCoordinateOffset`.
	EXPECT_EQ(memcmp(gpu.data() + 12, quad->normals, 48), 0);
	EXPECT_EQ(memcmp(gpu.data() + 24, quad->textureCoordinates, 32), 0);

	Held empty(makeCounted(0, 0, ZelMesh_IndividualTriangles));
	EXPECT_NE(empty.mesh->combinedBuffer, 0u) << "an empty mesh still uploads (empty) buffers";
	EXPECT_NE(empty.mesh->elementBuffer, 0u);
	// The summary is a heap string that belongs to the caller, who gives it back with free().
	char *summary = ZelMesh_getSummary(empty.mesh);
	EXPECT_STREQ(summary, "Mesh without any vertices");
	free(summary);
	ZelBox box = ZelMesh_bounds(empty.mesh, nullptr);
	EXPECT_EQ(box.size.x, 0.f);
	EXPECT_FALSE(ZelMesh_isPopulated(empty.mesh));
}

TEST_F(ZelMeshTest, ShallowCopiesReadTheirArraysBack)
{
	ZelMesh cube = ZelMesh_makeCube();
	// A shallow copy starts without CPU arrays, so the getter below has to fetch them from the GPU
	// buffers. The cube has 6 faces with 4 corners each, 24 vertices, and 6 x 2 triangles, 36
	// indices.
	Held copy(ZelMesh_copyShallow(cube));
	EXPECT_EQ(copy.mesh->positions, nullptr);
	uint32_t vertices = 0, elements = 0;
	float *positions = nullptr, *normals = nullptr, *coordinates = nullptr, *colors = nullptr;
	uint32_t *indices = nullptr;
	ZelMesh_getCPUBuffers(copy.mesh, &vertices, &positions, &normals, &coordinates, &colors, &elements, &indices);
	// These checks are fatal because the memcmp calls below read 24 vertices and 36 indices
	// through the returned pointers.
	ASSERT_EQ(vertices, 24u);
	ASSERT_EQ(elements, 36u);
	ASSERT_NE(positions, nullptr);
	EXPECT_EQ(memcmp(positions, cube->positions, 24 * 12), 0);
	EXPECT_EQ(memcmp(normals, cube->normals, 24 * 12), 0);
	EXPECT_EQ(memcmp(coordinates, cube->textureCoordinates, 24 * 8), 0);
	EXPECT_EQ(colors, nullptr);
	EXPECT_EQ(memcmp(indices, cube->elements, 36 * 4), 0);
	// The arrays stay with the mesh after the first read, so callers get pointers into it and must
	// not free them. Outputs that aren't wanted may be null.
	float *again = nullptr;
	ZelMesh_getCPUBuffers(copy.mesh, nullptr, &again, nullptr, nullptr, nullptr, nullptr, nullptr);
	EXPECT_EQ(again, positions) << "read back once";

	Held deep(ZelMesh_copy(copy.mesh));
	EXPECT_NE(deep.mesh->positions, positions);
	EXPECT_EQ(memcmp(deep.mesh->positions, positions, 24 * 12), 0);
	EXPECT_EQ(deep.mesh->combinedBuffer, cube->combinedBuffer) << "copies share the GPU buffers";

	// Comes after the check on the shared buffer, because removing an attribute changes this
	// mesh's layout.
	ZelMesh_removeTextureCoordinates(deep.mesh);
	EXPECT_EQ(deep.mesh->textureCoordinateOffset, 0u);
	EXPECT_EQ(deep.mesh->textureCoordinates, nullptr);
}

TEST_F(ZelMeshTest, BoundsOfTransformedPositions)
{
	// Column-major: the translation (10, -1, 3) is in elements 12 to 14, and element 0 doubles x.
	// The cube's x range of -0.5 to 0.5 becomes 9 to 11, hence centre 10 and size 2.
	float matrix[16] = {2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, -1, 3, 1};
	ZelBox box = ZelMesh_bounds(ZelMesh_makeCube(), matrix);
	EXPECT_FLOAT_EQ(box.center.x, 10);
	EXPECT_FLOAT_EQ(box.center.y, -1);
	EXPECT_FLOAT_EQ(box.center.z, 3);
	EXPECT_FLOAT_EQ(box.size.x, 2);
	EXPECT_FLOAT_EQ(box.size.y, 1);
	EXPECT_FLOAT_EQ(box.size.z, 1);
	ZelBox none = ZelMesh_bounds(nullptr, matrix);
	EXPECT_EQ(none.size.x, 0.f);

	ZelBox triangle = ZelMesh_bounds(ZelMesh_makeEquilateralTriangle(), nullptr);
	EXPECT_NEAR(triangle.size.x, 1.0, 1e-6) << "side length 1";
	EXPECT_EQ(ZelMesh_makeEquilateralTriangle()->elementAssemblyMethod, ZelMesh_TriangleStrip);
}

TEST_F(ZelMeshTest, PlanesAndPointLists)
{
	Held plane(ZelMesh_makePlane(3, 2));
	EXPECT_EQ(plane.mesh->vertexCount, 6u);
	EXPECT_EQ(plane.mesh->elementCount, 12u);
	// 3 x 2 vertices, numbered row by row, form two cells of two triangles each. The first cell
	// has corners 0, 1, 3, 4 and the second 1, 2, 4, 5; vertices 1 and 4 are shared.
	const uint32_t expected[] = {3, 0, 1, 1, 4, 3, 4, 1, 2, 2, 5, 4};
	EXPECT_EQ(memcmp(plane.mesh->elements, expected, sizeof(expected)), 0);
	EXPECT_FLOAT_EQ(plane.mesh->positions[5 * 3], 0.5f);
	EXPECT_FLOAT_EQ(plane.mesh->textureCoordinates[5 * 2 + 1], 1.f);

	ZelList_ZelPoint2d points = ZelListCreate_ZelPoint2d();
	ZelRetain(points);
	for (int i = 0; i < 5; ++i)
		ZelListAppendValue_ZelPoint2d(points, ZelPoint2d{(float)i, (float)-i});
	ZelList_ZelColor colors = ZelListCreate_ZelColor();
	ZelRetain(colors);
	ZelListAppendValue_ZelColor(colors, ZelColor{1, 0, 0, 0.5f});
	ZelListAppendValue_ZelColor(colors, ZelColor{0, 1, 0, 1});
	// Five points make two whole lines, so the fifth is dropped. With two colours, point i of the
	// remaining four takes colour round(i / 3): 0, 0, 1, 1.
	Held lines(ZelMesh_make_ZelPoint2d(points, colors, ZelMesh_IndividualLines, 0.3));
	ASSERT_NE(lines.mesh, nullptr);
	EXPECT_EQ(lines.mesh->vertexCount, 4u) << "whole lines only";
	EXPECT_DOUBLE_EQ(ZelMesh_getPrimitiveSize(lines.mesh), 0.3);
	// Colours spread over the points (rounded half away from zero) and premultiplied.
	const float firstColor[4] = {0.5f, 0, 0, 0.5f}, lastColor[4] = {0, 1, 0, 1};
	EXPECT_EQ(memcmp(lines.mesh->colors, firstColor, 16), 0);
	EXPECT_EQ(memcmp(lines.mesh->colors + 4, firstColor, 16), 0) << "1/3 rounds to the first colour";
	EXPECT_EQ(memcmp(lines.mesh->colors + 8, lastColor, 16), 0) << "2/3 rounds to the last";
	EXPECT_FLOAT_EQ(lines.mesh->positions[3 * 3 + 1], -3);
	// Here an unknown method gives no mesh at all, unlike the lookup by name, which falls back to
	// individual triangles.
	EXPECT_EQ(ZelMesh_make_ZelPoint2d(points, nullptr, (ZelMesh_ElementAssemblyMethod)9, 1), nullptr);
	ZelRelease(points);
	ZelRelease(colors);
}

TEST_F(ZelMeshTest, SummaryAndJson)
{
	ZelMesh quad = ZelMesh_makeQuadWithoutNormals();
	char *summary = ZelMesh_getSummary(quad);
	EXPECT_STREQ(summary, "<div>4 vertices, 2 triangles</div><div>with first position (-0.5, -0.5, 0)</div><div>✓ positions</div>"
						  "<div>◻ normals</div><div>✓ texture coordinates</div><div>◻ vertex colors</div>");
	free(summary);
	char *none = ZelMesh_getSummary(nullptr);
	EXPECT_STREQ(none, "Empty mesh");
	free(none);

	ZelMesh mesh = ZelMesh_makePlane(2, 2);
	ZelMesh_retain(mesh);
	// The text carries the mesh's address, not its data, so parsing it in the same process yields
	// the very same mesh. Taking it over adds a reference that belongs to the JSON object: the
	// count goes from 1 to 2 and back to 1 when `parsed` is freed.
	char *text = ZelMesh_getString(mesh);
	json_object *parsed = json_tokener_parse(text);
	EXPECT_EQ(ZelMesh_makeFromJson(parsed), mesh);
	EXPECT_EQ(ZelHeap_getReferenceCount(mesh), 2);
	json_object *second = json_tokener_parse(text);
	EXPECT_EQ(ZelMesh_makeFromJson(second), nullptr) << "each serialisation is taken over once";
	json_object_put(second);
	json_object_put(parsed);
	EXPECT_EQ(ZelHeap_getReferenceCount(mesh), 1) << "freeing the JSON releases the mesh";
	// Serialises while the mesh is alive, then drops the last reference, so the text names an
	// address that no longer holds a mesh.
	char *again = ZelMesh_getString(mesh);
	ZelMesh_release(mesh);
	json_object *stale = json_tokener_parse(again);
	EXPECT_EQ(ZelMesh_makeFromJson(stale), nullptr) << "a freed mesh's address is not honoured";
	json_object_put(stale);
	free(text);
	free(again);
	// An address that no serialisation has handed out gives null as well.
	json_object *outside = json_tokener_parse("{\"pointer\":1234}");
	EXPECT_EQ(ZelMesh_makeFromJson(outside), nullptr);
	json_object_put(outside);
	char *null = ZelMesh_getString(nullptr);
	EXPECT_STREQ(null, "null");
	free(null);
}

TEST_F(ZelMeshTest, SetCPUBuffersReplacesAndUploadsAgain)
{
	Held mesh(makeCounted(3, 0, ZelMesh_IndividualTriangles));
	float *positions, *colors;
	ZelMesh_allocateCPUBuffers(3, &positions, nullptr, nullptr, &colors, 0, nullptr);
	for (int i = 0; i < 9; ++i)
		positions[i] = 1;
	for (int i = 0; i < 12; ++i)
		colors[i] = 0.5f;
	// The mesh takes over the arrays themselves, not copies, so the test must not free them
	// afterwards.
	ZelMesh_setCPUBuffers(mesh.mesh, 3, positions, nullptr, nullptr, colors, 0, nullptr);
	EXPECT_EQ(mesh.mesh->positions, positions);
	// Without normals and texture coordinates the colours follow the positions directly, at 3 x 12
	// = 36. Each vertex takes 12 + 16 = 28 bytes.
	EXPECT_EQ(mesh.mesh->colorOffset, 36u);
	EXPECT_EQ(mesh.mesh->combinedBufferSize, 3u * 28);
	EXPECT_NE(mesh.mesh->combinedBuffer, 0u);
	// The first positions ran from 0 to 6 in x, centre 3 and size 6; centre 1 and size 0 can only
	// come from the new ones.
	ZelBox box = ZelMesh_bounds(mesh.mesh, nullptr);
	EXPECT_FLOAT_EQ(box.center.x, 1);
	EXPECT_FLOAT_EQ(box.size.x, 0);
}
