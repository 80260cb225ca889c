// Solid geometry: polygon splitting, BSP trees (deep ones included) and the
// Boolean operations on cubes.

#include "ZelSolidGeometry.h"

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <pthread.h>

#include <cmath>
#include <memory>

namespace
{
// Every vertex gets the normal +z, whatever plane its triangle lies in, so the flip checks can
// expect exactly -1 after one flip and 1 after two.
csgjs_vertex at(float x, float y, float z)
{
	csgjs_vertex v;
	v.position = {x, y, z};
	v.normal = {0, 0, 1};
	return v;
}

// The order of the corners decides which way the polygon's plane faces: (0,0,0), (1,0,0), (0,1,0)
// faces +z, and swapping the last two makes it face -z.
csgjs_polygon triangle(csgjs_vertex a, csgjs_vertex b, csgjs_vertex c) { return csgjs_polygon({a, b, c}); }

/// An axis-aligned cube of 12 triangles, corners ordered so that normals point out.
csgjs_model cube(float cx, float cy, float cz, float size = 1)
{
	csgjs_model model;
	float h = size / 2;
	// Each face: a corner and two edge directions whose cross product points out.
	struct Face
	{
		csgjs_vector normal, u, v;
	} faces[] = {
		{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},	{{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
		{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},	{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
	};
	for (const Face &f : faces)
	{
		// Taken before this face's four vertices are added, so the offsets 0 to 3 below refer to
		// them. Faces share no vertices, because each corner carries its own face's normal: 24
		// vertices and 36 indices per cube.
		int32_t base = (int32_t)model.vertices.size();
		for (int corner = 0; corner < 4; ++corner)
		{
			// The corners run (-,-), (+,-), (+,+), (-,+) along u and v, which is counterclockwise
			// seen from outside since u × v is the outward normal. For the unit cube at the
			// origin, corner 0 of the +x face is (0.5, -0.5, -0.5).
			float su = (corner == 1 || corner == 2) ? h : -h, sv = corner >= 2 ? h : -h;
			csgjs_vertex v;
			v.position = {cx + f.normal.x * h + f.u.x * su + f.v.x * sv, cy + f.normal.y * h + f.u.y * su + f.v.y * sv,
						  cz + f.normal.z * h + f.u.z * su + f.v.z * sv};
			v.normal = f.normal;
			model.vertices.push_back(v);
		}
		// Both triangles start at corner 0 and share the diagonal to corner 2, keeping the winding
		// of the quad.
		model.indices.insert(model.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
	}
	return model;
}

size_t triangles(const csgjs_model &m) { return m.indices.size() / 3; }

// Exact comparison without tolerance, so it suits values that floats hold exactly, such as 0.5,
// and results that must be bit-for-bit repeatable. Zero and negative zero count as equal.
bool sameVector(const csgjs_vector &a, const csgjs_vector &b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

/// Triangles only, one vertex per index, indices 0, 1, 2, … in order.
void expectPlainTriangles(const csgjs_model &m)
{
	// A failed ASSERT returns from this helper only; the calling test goes on with its next case.
	ASSERT_EQ(m.indices.size() % 3, 0u);
	ASSERT_EQ(m.vertices.size(), m.indices.size());
	for (size_t i = 0; i < m.indices.size(); ++i)
		ASSERT_EQ(m.indices[i], (int32_t)i);
}

/// The volume by the divergence theorem: positive for a closed solid with outward normals.
double volume(const csgjs_model &m)
{
	double total = 0;
	// Written as i + 2 < size because size() - 2 would wrap around to a huge value for an empty
	// model.
	for (size_t i = 0; i + 2 < m.indices.size(); i += 3)
	{
		const csgjs_vector &a = m.vertices[m.indices[i]].position, &b = m.vertices[m.indices[i + 1]].position,
						   &c = m.vertices[m.indices[i + 2]].position;
		// Six times the signed volume of the tetrahedron from the origin to this triangle is a ·
		// (b × c). Triangles facing the origin subtract what those facing away add too much, so
		// the solid's position does not matter, and an inside-out unit cube gives -1.
		total += (a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x)) / 6.0;
	}
	return total;
}

const float epsilon = 0.00001f;
}

TEST(SolidGeometry, TheModuleDetailsGiveItsTitleAlone)
{
	json_object *details = json_tokener_parse(csgjs__moduleDetails);
	ASSERT_NE(details, nullptr) << csgjs__moduleDetails;
	EXPECT_EQ(json_object_object_length(details), 1);
	// The string belongs to the JSON object, so it is compared before the object is released. Only
	// the root is released, since the looked-up title is a borrowed reference.
	EXPECT_STREQ(json_object_get_string(json_object_object_get(details, "title")), "CSGJS");
	json_object_put(details);
}

TEST(SolidGeometry, SplittingClassifiesAndCutsPolygons)
{
	csgjs_plane z0({0, 0, 0}, {1, 0, 0}, {0, 1, 0}); // normal +z
	ASSERT_TRUE(z0.ok());
	EXPECT_FLOAT_EQ(z0.normal.z, 1);
	struct Case
	{
		const char *what;
		csgjs_polygon polygon;
		// The expected number of polygons in each output list. A coplanar polygon is sorted by
		// whether its own plane faces the same way as the splitting plane; one with a vertex on
		// the plane and the rest on one side goes there uncut.
		size_t coplanarFront, coplanarBack, front, back;
	} cases[] = {
		{"at +epsilon is coplanar", triangle(at(0, 0, epsilon), at(1, 0, 0), at(0, 1, -epsilon)), 1, 0, 0, 0},
		{"front and on", triangle(at(0, 0, 1), at(1, 0, 0), at(0, 1, 0)), 0, 0, 1, 0},
		{"back and on", triangle(at(0, 0, -1), at(1, 0, 0), at(0, 1, 0)), 0, 0, 0, 1},
		{"coplanar facing away", triangle(at(0, 0, 0), at(0, 1, 0), at(1, 0, 0)), 0, 1, 0, 0},
		{"front, back and on", triangle(at(0, 0, 1), at(0, 0, -1), at(1, 0, 0)), 0, 0, 1, 1},
		{"degenerate plane goes whole to coplanar back", triangle(at(0, 0, 0), at(1, 0, 0), at(2, 0, 0)), 0, 1, 0, 0},
	};
	for (const Case &c : cases)
	{
		// Fresh lists for each case, so the counts belong to that case alone.
		std::vector<csgjs_polygon> cf, cb, f, b;
		z0.splitPolygon(c.polygon, cf, cb, f, b, epsilon);
		EXPECT_EQ(cf.size(), c.coplanarFront) << c.what;
		EXPECT_EQ(cb.size(), c.coplanarBack) << c.what;
		EXPECT_EQ(f.size(), c.front) << c.what;
		EXPECT_EQ(b.size(), c.back) << c.what;
	}
	EXPECT_FALSE(triangle(at(0, 0, 0), at(1, 0, 0), at(2, 0, 0)).plane.ok());

	// One vertex in front, two behind: a triangle in front, a quadrilateral behind, sharing both cut points.
	csgjs_polygon spanning = triangle(at(0, 0, 1), at(1, 0, -1), at(0, 1, -1));
	// Kept to show that splitting leaves the input polygon's vertex as it was.
	csgjs_polygon before = spanning;
	std::vector<csgjs_polygon> cf, cb, f, b;
	z0.splitPolygon(spanning, cf, cb, f, b, epsilon);
	ASSERT_EQ(f.size(), 1u);
	ASSERT_EQ(b.size(), 1u);
	ASSERT_EQ(f[0].vertices.size(), 3u);
	ASSERT_EQ(b[0].vertices.size(), 4u);
	// The edge from (0,0,1) to (1,0,-1) crosses z = 0 halfway, at (0.5,0,0), and the edge from
	// (0,1,-1) back to (0,0,1) crosses at (0,0.5,0). The front piece is thus a, cut, cut, and the
	// back piece is cut, b, c, cut, which gives the indices checked here.
	EXPECT_TRUE(sameVector(f[0].vertices[1].position, csgjs_vector(0.5f, 0, 0)));
	EXPECT_TRUE(sameVector(f[0].vertices[2].position, csgjs_vector(0, 0.5f, 0)));
	EXPECT_TRUE(sameVector(b[0].vertices[0].position, csgjs_vector(0.5f, 0, 0)));
	EXPECT_TRUE(sameVector(b[0].vertices[3].position, csgjs_vector(0, 0.5f, 0)));
	EXPECT_TRUE(sameVector(spanning.vertices[1].position, before.vertices[1].position));

	// Flipping twice restores order, normals and plane.
	csgjs_polygon flipped = spanning;
	flipped.flip();
	EXPECT_TRUE(sameVector(flipped.vertices[0].position, spanning.vertices[2].position));
	EXPECT_FLOAT_EQ(flipped.vertices[0].normal.z, -1);
	flipped.flip();
	EXPECT_TRUE(sameVector(flipped.vertices[0].position, spanning.vertices[0].position));
	EXPECT_FLOAT_EQ(flipped.vertices[0].normal.z, 1);
	// Exact equality holds because negating a float twice loses nothing.
	EXPECT_EQ(flipped.plane.distance, spanning.plane.distance);
	EXPECT_TRUE(sameVector(flipped.plane.normal, spanning.plane.normal));
}

TEST(SolidGeometry, TreesClipAndWalkLevelByLevel)
{
	// An empty tree clips nothing.
	csgjs_csgnode empty(std::vector<csgjs_polygon>{}, epsilon);
	EXPECT_FALSE(empty.plane.ok());
	EXPECT_EQ(empty.front, nullptr);
	std::vector<csgjs_polygon> some = {triangle(at(0, 0, 5), at(1, 0, 5), at(0, 1, 5)), triangle(at(0, 0, 6), at(1, 0, 6), at(0, 1, 6))};
	std::vector<csgjs_polygon> passed = empty.clipPolygons(some, epsilon);
	ASSERT_EQ(passed.size(), 2u);
	EXPECT_EQ(passed[1].vertices[0].position.z, 6);

	// A convex solid's tree is a chain of back children; clipping drops what lies inside.
	csgjs_model box = cube(0, 0, 0, 2);
	std::vector<csgjs_polygon> faces;
	for (size_t i = 0; i < box.indices.size(); i += 3)
		faces.push_back(triangle(box.vertices[box.indices[i]], box.vertices[box.indices[i + 1]], box.vertices[box.indices[i + 2]]));
	csgjs_csgnode solid(faces, epsilon);
	// Seen from any face of a convex solid, the other faces lie behind its plane or in it, so no
	// node ever gets a front child.
	for (const csgjs_csgnode *n = &solid; n; n = n->back)
		EXPECT_EQ(n->front, nullptr);
	// The box reaches from -1 to 1. The first probe lies inside it, behind every face; the second
	// starts at x = 3, in front of the +x face, and must survive.
	std::vector<csgjs_polygon> probes = {triangle(at(-0.5f, 0, 0), at(0.5f, 0, 0), at(0, 0.5f, 0)), triangle(at(3, 0, 0), at(4, 0, 0), at(3, 1, 0))};
	std::vector<csgjs_polygon> kept = solid.clipPolygons(probes, epsilon);
	ASSERT_EQ(kept.size(), 1u);
	EXPECT_EQ(kept[0].vertices[0].position.x, 3);

	// Invert twice restores the tree; a clone is independent.
	std::unique_ptr<csgjs_csgnode> copy(solid.clone());
	copy->invert();
	EXPECT_FLOAT_EQ(copy->plane.normal.x, -solid.plane.normal.x + 0.f);
	// Inverting swaps the children as well as turning the planes: the copy's chain now hangs from
	// front, while the tree it was cloned from still has none there.
	EXPECT_NE(copy->front, nullptr);
	EXPECT_EQ(solid.front, nullptr);
	copy->invert();
	std::vector<csgjs_polygon> original = solid.allPolygons(), restored = copy->allPolygons();
	ASSERT_EQ(original.size(), restored.size());
	for (size_t i = 0; i < original.size(); ++i)
		for (size_t k = 0; k < 3; ++k)
			EXPECT_TRUE(sameVector(original[i].vertices[k].position, restored[i].vertices[k].position));

	// Level order: root, front, back, then the grandchildren front to back.
	csgjs_csgnode root;
	// Each polygon's z is its expected place in the walk. A depth-first walk would give 0, 1, 3,
	// 2, 4 instead of 0 to 4.
	root.polygons = {triangle(at(0, 0, 0), at(1, 0, 0), at(0, 1, 0))};
	root.front = new csgjs_csgnode;
	root.back = new csgjs_csgnode;
	root.front->polygons = {triangle(at(0, 0, 1), at(1, 0, 1), at(0, 1, 1))};
	root.back->polygons = {triangle(at(0, 0, 2), at(1, 0, 2), at(0, 1, 2))};
	root.front->back = new csgjs_csgnode;
	root.front->back->polygons = {triangle(at(0, 0, 3), at(1, 0, 3), at(0, 1, 3))};
	root.back->front = new csgjs_csgnode;
	root.back->front->polygons = {triangle(at(0, 0, 4), at(1, 0, 4), at(0, 1, 4))};
	std::vector<csgjs_polygon> all = root.allPolygons();
	ASSERT_EQ(all.size(), 5u);
	for (size_t i = 0; i < all.size(); ++i)
		EXPECT_EQ(all[i].vertices[0].position.z, (float)i);
}

TEST(SolidGeometry, DeepTreesNeedNoCallStack)
{
	// 100,000 parallel triangles facing up, as a chain of front children.
	const int depth = 100000;
	auto root = std::make_unique<csgjs_csgnode>();
	csgjs_csgnode *n = root.get();
	for (int i = 0; i < depth; ++i)
	{
		n->polygons = {triangle(at(0, 0, (float)i), at(1, 0, (float)i), at(0, 1, (float)i))};
		// Nodes linked by hand need their plane set too, since clipping sorts the probe against
		// it.
		n->plane = n->polygons[0].plane;
		// The last node gets no child, so the chain has exactly depth nodes.
		if (i + 1 < depth)
			n = n->front = new csgjs_csgnode;
	}
	std::unique_ptr<csgjs_csgnode> copy(root->clone());
	copy->invert();
	EXPECT_EQ(copy->allPolygons().size(), (size_t)depth);
	// A probe above every plane travels the whole chain and leaves it outside.
	std::vector<csgjs_polygon> probe = {triangle(at(0, 0, depth + 1.f), at(1, 0, depth + 1.f), at(0, 1, depth + 1.f))};
	EXPECT_EQ(root->clipPolygons(probe, epsilon).size(), 1u);
	// After inversion the planes face down and the chain hangs from back, so the same probe is
	// behind each plane, reaches the end where there is no back child, and is dropped as inside.
	EXPECT_EQ(copy->clipPolygons(probe, epsilon).size(), 0u);
	// Releasing both trees here puts destruction at full depth under test as well.
	copy.reset();
	root.reset();

	// Built through build: parallel planes give one node per level.
	std::vector<csgjs_polygon> stack;
	for (int i = 0; i < 1000; ++i)
		stack.push_back(triangle(at(0, 0, (float)i), at(1, 0, (float)i), at(0, 1, (float)i)));
	csgjs_csgnode built(stack, epsilon);
	int levels = 0;
	for (const csgjs_csgnode *m = &built; m; m = m->front)
		++levels;
	EXPECT_EQ(levels, 1000);
}

TEST(SolidGeometry, BuildingAndDestroyingADeepTreeFitInASmallStack)
{
	// 2,000 levels built, walked and destroyed on a thread of 128 KB of stack:
	// one call frame per level would need several times that.
	struct Work
	{
		// The thread reports its results through this struct, and the checks run on the test's own
		// thread afterwards.
		int levels = 0;
		size_t polygons = 0;
	} work;
	pthread_attr_t attributes;
	pthread_attr_init(&attributes);
	// 131,072 bytes over 2,000 levels leave about 65 bytes per level. The call fails if the system
	// does not accept that size, hence the check.
	ASSERT_EQ(pthread_attr_setstacksize(&attributes, 128 * 1024), 0);
	pthread_t thread;
	// A lambda converts to the plain function pointer pthread_create takes only if it captures
	// nothing, so the work comes in through the argument.
	auto run = [](void *argument) -> void * {
		Work *w = static_cast<Work *>(argument);
		std::vector<csgjs_polygon> stack;
		for (int i = 0; i < 2000; ++i)
			stack.push_back(triangle(at(0, 0, (float)i), at(1, 0, (float)i), at(0, 1, (float)i)));
		auto tree = std::make_unique<csgjs_csgnode>(stack, epsilon);
		for (const csgjs_csgnode *m = tree.get(); m; m = m->front)
			++w->levels;
		tree->invert();
		w->polygons = tree->allPolygons().size();
		tree.reset();
		return nullptr;
	};
	ASSERT_EQ(pthread_create(&thread, &attributes, run, &work), 0);
	// Joining comes before work is read, and also keeps work, a local of this test, alive for as
	// long as the thread uses it.
	pthread_join(thread, nullptr);
	pthread_attr_destroy(&attributes);
	EXPECT_EQ(work.levels, 2000);
	EXPECT_EQ(work.polygons, 2000u);
}

TEST(SolidGeometry, BooleanOperationsOnCubes)
{
	// Along x, a spans -0.5 to 0.5, apart 4.5 to 5.5, and touching 0.5 to 1.5, so the last shares
	// the whole face x = 0.5 with a.
	const csgjs_model none, a = cube(0, 0, 0), apart = cube(5, 0, 0), touching = cube(1, 0, 0);
	struct Case
	{
		const char *what;
		csgjs_model result;
		// For the touching union, the two triangles of the shared face vanish from each cube: 24 -
		// 4 = 20, while the volume stays 2.
		size_t triangles;
		double volume;
	} cases[] = {
		{"empty ∪ empty", csgjs_union(none, none, epsilon), 0, 0},
		{"empty ∩ empty", csgjs_intersection(none, none, epsilon), 0, 0},
		{"empty − empty", csgjs_difference(none, none, epsilon), 0, 0},
		{"cube ∪ empty", csgjs_union(a, none, epsilon), 12, 1},
		{"empty ∪ cube", csgjs_union(none, a, epsilon), 12, 1},
		{"cube ∩ empty", csgjs_intersection(a, none, epsilon), 12, 1},
		{"empty ∩ cube", csgjs_intersection(none, a, epsilon), 12, 1},
		{"cube − empty", csgjs_difference(a, none, epsilon), 12, 1},
		{"empty − cube (inside out)", csgjs_difference(none, a, epsilon), 12, -1},
		{"cube ∪ same", csgjs_union(a, a, epsilon), 12, 1},
		{"cube ∩ same", csgjs_intersection(a, a, epsilon), 12, 1},
		{"cube − same", csgjs_difference(a, a, epsilon), 0, 0},
		{"apart ∪", csgjs_union(a, apart, epsilon), 24, 2},
		{"apart ∩", csgjs_intersection(a, apart, epsilon), 0, 0},
		{"apart −", csgjs_difference(a, apart, epsilon), 12, 1},
		{"touching ∪", csgjs_union(a, touching, epsilon), 20, 2},
		{"touching ∩", csgjs_intersection(a, touching, epsilon), 0, 0},
		{"touching −", csgjs_difference(a, touching, epsilon), 12, 1},
	};
	for (const Case &c : cases)
	{
		EXPECT_EQ(triangles(c.result), c.triangles) << c.what;
		EXPECT_NEAR(volume(c.result), c.volume, 1e-4) << c.what;
		expectPlainTriangles(c.result);
	}

	// Half-overlapping cubes: the volumes add up, and the same call gives the same model.
	csgjs_model half = cube(0.5f, 0, 0);
	EXPECT_NEAR(volume(csgjs_union(a, half, epsilon)), 1.5, 1e-4);
	EXPECT_NEAR(volume(csgjs_intersection(a, half, epsilon)), 0.5, 1e-4);
	csgjs_model d1 = csgjs_difference(a, half, epsilon), d2 = csgjs_difference(a, half, epsilon);
	EXPECT_NEAR(volume(d1), 0.5, 1e-4);
	// Equal sizes must be certain before the loop indexes d2 by d1's count.
	ASSERT_EQ(d1.vertices.size(), d2.vertices.size());
	for (size_t i = 0; i < d1.vertices.size(); ++i)
		EXPECT_TRUE(sameVector(d1.vertices[i].position, d2.vertices[i].position));
}
