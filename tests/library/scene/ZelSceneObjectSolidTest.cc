// Union, intersection and difference of scene objects: unit cubes overlapping
// by half, measured by the volume and the bounds of the mesh each operation
// gives, inputs that count as empty, and the quality's tolerance.

#include "internal/ZelSceneObjectSolid.h"

#include "ZelHeap.h"
#include "ZelList_ZelSceneObject.h"
#include "ZelSceneObject.h"
#include "ZelShaderBuiltins.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>

namespace
{
/// Holds one reference for the scope (NULL allowed).
struct Held
{
	ZelSceneObject object;
	explicit Held(ZelSceneObject o) : object(o) { ZelSceneObject_retain(object); }
	~Held() { ZelSceneObject_release(object); }
	Held(const Held &) = delete;
	Held &operator=(const Held &) = delete;
	operator ZelSceneObject() const { return object; }
};

ZelTransform at(float x, float y, float z, float scale = 1)
{
	return ZelTransform_makeEuler(ZelPoint3d_make(x, y, z), ZelPoint3d_make(0, 0, 0), ZelPoint3d_make(scale, scale, scale));
}

/// A unit cube (one triangle mesh) centred at (x, 0, 0).
ZelSceneObject cubeAt(float x)
{
	return ZelSceneObject_makeCube1(nullptr, at(x, 0, 0));
}

/// Two points joined by a line: no solid.
ZelSceneObject line()
{
	float *positions;
	ZelMesh_allocateCPUBuffers(2, &positions, nullptr, nullptr, nullptr, 0, nullptr);
	for (int i = 0; i < 6; ++i)
		positions[i] = (float)i;
	ZelMesh mesh = ZelMesh_makeFromCPUBuffers(2, positions, nullptr, nullptr, nullptr, 0, nullptr, ZelMesh_IndividualLines);
	return ZelSceneObject_makeMesh(mesh, nullptr, ZelTransform_makeIdentity());
}

ZelSceneObject groupOf(std::initializer_list<ZelSceneObject> children, ZelTransform transform = ZelTransform_makeIdentity())
{
	ZelList_ZelSceneObject list = ZelListCreate_ZelSceneObject();
	for (ZelSceneObject child : children)
		ZelListAppendValue_ZelSceneObject(list, child);
	return ZelSceneObject_makeGroup(list, transform);
}

/// A list holding the objects (the list retained by the holder).
struct Objects
{
	ZelList_ZelSceneObject list = ZelListCreate_ZelSceneObject();
	explicit Objects(std::initializer_list<ZelSceneObject> objects)
	{
		ZelList_ZelSceneObject_retain(list);
		for (ZelSceneObject object : objects)
			ZelListAppendValue_ZelSceneObject(list, object);
	}
	~Objects() { ZelList_ZelSceneObject_release(list); }
	operator ZelList_ZelSceneObject() const { return list; }
};

/// The signed volume a mesh object's triangles enclose (outward winding counts positive).
double volumeOf(ZelSceneObject object)
{
	uint32_t vertexCount = 0, elementCount = 0;
	float *p = nullptr, *normals, *coordinates, *colors;
	uint32_t *e = nullptr;
	ZelMesh_getCPUBuffers(object->mesh, &vertexCount, &p, &normals, &coordinates, &colors, &elementCount, &e);
	double volume = 0;
	for (uint32_t t = 0; t + 2 < elementCount; t += 3)
	{
		const float *a = p + 3 * e[t], *b = p + 3 * e[t + 1], *c = p + 3 * e[t + 2];
		volume += (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) + a[2] * (b[0] * c[1] - b[1] * c[0])) / 6.0;
	}
	return volume;
}

class ZelSceneObjectSolidTest : public ::testing::Test
{
protected:
	void SetUp() override { ASSERT_NE(ZelGlContext_getShared(), nullptr); }
};
}

TEST(SceneObjectSolidQuality, ClampsAndMapsToTheTolerance)
{
	struct Case
	{
		float quality, epsilon;
	} cases[] = {
		{-1, 1}, {0, 1}, {0.5f, 0.0031623f}, {1, 0.00001f}, {2, 0.00001f}, {std::numeric_limits<float>::quiet_NaN(), 1},
		{std::numeric_limits<float>::infinity(), 0.00001f},
	};
	for (const Case &c : cases)
		EXPECT_NEAR(zel::scene::convertQualityToEpsilon(c.quality), c.epsilon, c.epsilon * 1e-4) << c.quality;
}

TEST_F(ZelSceneObjectSolidTest, HalfOverlappingCubes)
{
	Held a(cubeAt(0)), b(cubeAt(0.5f));
	Objects both({a, b});
	const int heldByTest = ZelHeap_getReferenceCount(a);
	struct Case
	{
		const char *what;
		ZelSceneObject result;
		double volume, left, right;  // x extent of the result
	} cases[] = {
		{"union", ZelSceneObject_union(both, 1), 1.5, -0.5, 1},
		{"intersection", ZelSceneObject_intersect(both, 1), 0.5, 0, 0.5},
		{"difference", ZelSceneObject_subtract(a, b, 1), 0.5, -0.5, 0},
	};
	for (const Case &c : cases)
	{
		ASSERT_NE(c.result, nullptr) << c.what;
		Held result(c.result);
		EXPECT_EQ(ZelHeap_getReferenceCount(result), 1) << c.what << ": a new object";
		EXPECT_EQ(ZelSceneObject_getType(result), ZelSceneObjectSubType_Mesh) << c.what;
		EXPECT_EQ(result.object->shader, ZelShader_makeDefaultShader()) << c.what;
		EXPECT_EQ(ZelMesh_getElementAssemblyMethod(result.object->mesh), ZelMesh_IndividualTriangles) << c.what;
		float matrix[16];
		ZelTransform_getMatrix(ZelSceneObject_getTransform(result), matrix);
		for (int i = 0; i < 16; ++i)
			EXPECT_FLOAT_EQ(matrix[i], i % 5 == 0 ? 1 : 0) << c.what << ": the identity";
		EXPECT_NEAR(volumeOf(result), c.volume, 1e-4) << c.what;
		ZelBox box = ZelSceneObject_bounds(result);
		EXPECT_NEAR(box.center.x - box.size.x / 2, c.left, 1e-5) << c.what;
		EXPECT_NEAR(box.center.x + box.size.x / 2, c.right, 1e-5) << c.what;
		EXPECT_NEAR(box.size.y, 1, 1e-5) << c.what;
		EXPECT_NEAR(box.size.z, 1, 1e-5) << c.what;
	}
	// The inputs are untouched.
	EXPECT_EQ(ZelHeap_getReferenceCount(a), heldByTest);
	EXPECT_FLOAT_EQ(ZelSceneObject_getTransform(b).translation.x, 0.5f);
}

TEST_F(ZelSceneObjectSolidTest, EveryInputInWorldSpaceAndInOrder)
{
	// A cube doubled inside a group moved by 10: its solid is 8 units, around x = 10.
	Held grouped(groupOf({ZelSceneObject_makeCube1(nullptr, at(0, 0, 0, 2))}, at(10, 0, 0)));
	Held alone(ZelSceneObject_subtract(grouped, nullptr, 0.5f));
	EXPECT_NEAR(volumeOf(alone), 8, 1e-3);
	EXPECT_NEAR(ZelSceneObject_bounds(alone).center.x, 10, 1e-5);

	// Three cubes in a row, each overlapping the next by half: one solid of 2.
	Held a(cubeAt(0)), b(cubeAt(0.5f)), c(cubeAt(1));
	Objects three({a, b, c});
	Held row(ZelSceneObject_union(three, 1));
	EXPECT_NEAR(volumeOf(row), 2, 1e-4);
	Held common(ZelSceneObject_intersect(three, 1));
	EXPECT_NEAR(volumeOf(common), 0, 1e-6) << "the first and the third only touch";

	// In list order, (a ∪ b) ∪ c, vertex for vertex, however the conversions finish.
	const float epsilon = zel::scene::convertQualityToEpsilon(1);
	csgjs_model expected = csgjs_union(csgjs_union(ZelSceneObject_getCsgjsModel(a), ZelSceneObject_getCsgjsModel(b), epsilon),
									   ZelSceneObject_getCsgjsModel(c), epsilon);
	csgjs_model reversed = csgjs_union(csgjs_union(ZelSceneObject_getCsgjsModel(c), ZelSceneObject_getCsgjsModel(b), epsilon),
									   ZelSceneObject_getCsgjsModel(a), epsilon);
	csgjs_model made = ZelSceneObject_getCsgjsModel(row);
	ASSERT_EQ(made.vertices.size(), expected.vertices.size());
	bool sameAsReversed = made.vertices.size() == reversed.vertices.size();
	for (size_t i = 0; i < made.vertices.size(); ++i)
	{
		const csgjs_vector &p = made.vertices[i].position, &q = expected.vertices[i].position;
		EXPECT_TRUE(p.x == q.x && p.y == q.y && p.z == q.z) << "vertex " << i;
		if (sameAsReversed)
		{
			const csgjs_vector &r = reversed.vertices[i].position;
			sameAsReversed = p.x == r.x && p.y == r.y && p.z == r.z;
		}
	}
	EXPECT_FALSE(sameAsReversed) << "the check could not tell the orders apart";
}

TEST_F(ZelSceneObjectSolidTest, EmptyAndSingleInputs)
{
	EXPECT_EQ(ZelSceneObject_union(nullptr, 1), nullptr);
	Objects none({});
	EXPECT_EQ(ZelSceneObject_intersect(none, 1), nullptr);
	// One object is the answer itself, not a converted copy.
	Held light(ZelSceneObject_makeAmbientLight(ZelColor{1, 1, 1, 1}, 1));
	Objects one({light});
	EXPECT_EQ(ZelSceneObject_union(one, 1), light.object);
	EXPECT_EQ(ZelSceneObject_intersect(one, 1), light.object);
	EXPECT_EQ(ZelHeap_getReferenceCount(light), 2) << "the holder and the list";

	// Lines, lights, a tree mixing triangles with lines, and NULL are no solid.
	Held cube(cubeAt(0)), lines(line()), lights(groupOf({ZelSceneObject_makeAmbientLight(ZelColor{1, 1, 1, 1}, 1)})),
		mixed(groupOf({cubeAt(3), line()}));
	Objects withLines({cube, lines}), withMixed({mixed, cube});
	struct Case
	{
		const char *what;
		ZelSceneObject result;
		double volume;
		uint64_t elements;  // 0 for an empty mesh, else at least this many
	} cases[] = {
		{"cube − lines", ZelSceneObject_subtract(cube, lines, 1), 1, 12 * 3},
		{"cube − NULL", ZelSceneObject_subtract(cube, nullptr, 1), 1, 12 * 3},
		{"lights − cube", ZelSceneObject_subtract(lights, cube, 1), 0, 0},
		{"NULL − cube", ZelSceneObject_subtract(nullptr, cube, 1), 0, 0},
		{"NULL − NULL", ZelSceneObject_subtract(nullptr, nullptr, 1), 0, 0},
		{"cube ∪ lines", ZelSceneObject_union(withLines, 1), 1, 12 * 3},
		{"cube ∩ lines", ZelSceneObject_intersect(withLines, 1), 0, 0},
		{"mixed ∪ cube", ZelSceneObject_union(withMixed, 1), 1, 12 * 3},
		{"mixed ∩ cube", ZelSceneObject_intersect(withMixed, 1), 0, 0},
	};
	for (const Case &c : cases)
	{
		ASSERT_NE(c.result, nullptr) << c.what;
		Held result(c.result);
		EXPECT_EQ(ZelSceneObject_getType(result), ZelSceneObjectSubType_Mesh) << c.what;
		EXPECT_NEAR(volumeOf(result), c.volume, 1e-4) << c.what;
		if (c.elements)
			EXPECT_GE(ZelSceneObject_getElementCount(result), c.elements) << c.what;
		else
			EXPECT_EQ(ZelSceneObject_getElementCount(result), 0u) << c.what;
	}
}
