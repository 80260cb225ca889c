// Scene objects: makers and accessors, kind changes, trees (walk, searches,
// copy, flatten), JSON and summary.

#include "ZelSceneObject.h"

#include "ZelHeap.h"
#include "ZelList_ZelSceneObject.h"
#include "ZelImage.h"
#include "ZelLayer.h"
#include "ZelList_ZelText.h"
#include "ZelSceneText.h"
#include "ZelShaderBuiltins.h"
#include "ZelMesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace
{
/// Holds one reference for the scope.
struct Held
{
	ZelSceneObject object;
	// Takes the reference before the test does anything else with the object, so a newly made
	// object lives until the end of the scope.
	explicit Held(ZelSceneObject o) : object(o) { ZelSceneObject_retain(object); }
	~Held() { ZelSceneObject_release(object); }
	ZelSceneObject operator->() const { return object; }
	operator ZelSceneObject() const { return object; }
};

/// Texts for the duration of a test (searches take no reference of their own).
struct Texts
{
	std::vector<ZelText> all;
	// Makes a text, keeps a reference to it and returns it, so that it can be written directly
	// inside a search call. The text stays valid until the Texts object goes out of scope.
	ZelText operator()(const char *bytes)
	{
		ZelText text = ZelText_make(bytes);
		ZelText_retain(text);
		all.push_back(text);
		return text;
	}
	~Texts()
	{
		for (ZelText text : all)
			ZelText_release(text);
	}
};

// Takes over a C string allocated with malloc: copies it, then frees it. A null pointer becomes
// "(null)", which can't be mistaken for the JSON text "null" that one of the tests expects.
std::string take(char *text)
{
	std::string result = text ? text : "(null)";
	free(text);
	return result;
}

// Returns the object it was given, so that naming can be nested inside the calls that build a
// tree.
ZelSceneObject named(ZelSceneObject object, const char *name)
{
	ZelSceneObject_setName(object, ZelText_make(name));
	return object;
}

// Appends the children in the order given, which the tests on visiting order and list positions
// rely on. The group has the identity transform until a test sets another.
ZelSceneObject group(const char *name, std::vector<ZelSceneObject> children)
{
	ZelList_ZelSceneObject list = ZelListCreate_ZelSceneObject();
	for (ZelSceneObject child : children)
		ZelListAppendValue_ZelSceneObject(list, child);
	return named(ZelSceneObject_makeGroup(list, ZelTransform_makeIdentity()), name);
}

// An object of the mesh kind with neither mesh nor shader. It counts as a descendant and is found
// by kind, but adds no vertices.
ZelSceneObject leaf(const char *name)
{
	return named(ZelSceneObject_makeMesh(nullptr, nullptr, ZelTransform_makeIdentity()), name);
}

ZelTransform at(float x, float y, float z)
{
	return ZelTransform_makeEuler(ZelPoint3d_make(x, y, z), ZelPoint3d_make(0, 0, 0), ZelPoint3d_make(1, 1, 1));
}

/// R(A(a1, a2), B(b1, b2), M)
ZelSceneObject sampleTree()
{
	// Each name occurs once, so a visiting order can be written down as a string of names.
	return group("R", {group("A", {leaf("a1"), leaf("a2")}), group("B", {leaf("b1"), leaf("b2")}), leaf("M")});
}

// Without a vertexCount, the mesh gets three vertices for each triangle. Strips and lines pass
// their vertex count directly, and then count is not used.
ZelMesh triangles(uint32_t count, ZelMesh_ElementAssemblyMethod method = ZelMesh_IndividualTriangles, uint32_t vertexCount = 0)
{
	uint32_t vertices = vertexCount ? vertexCount : 3 * count;
	float *positions;
	ZelMesh_allocateCPUBuffers(vertices, &positions, nullptr, nullptr, nullptr, 0, nullptr);
	// The coordinates run 0 to 6 and start again, so the positions are predictable: the first
	// vertex is (0, 1, 2), and its x of 0 is what the flatten test adds a translation to.
	for (uint32_t i = 0; i < vertices * 3; ++i)
		positions[i] = (float)(i % 7);
	return ZelMesh_makeFromCPUBuffers(vertices, positions, nullptr, nullptr, nullptr, 0, nullptr, method);
}

// The caller owns the parsed tree and must give it back with json_object_put.
json_object *parse(const std::string &text)
{
	return json_tokener_parse(text.c_str());
}

class ZelSceneObjectTest : public ::testing::Test
{
protected:
	// Every test of this fixture needs the shared graphics context. A fatal failure here keeps the
	// test body from running without one.
	void SetUp() override { ASSERT_NE(ZelGlContext_getShared(), nullptr); }
};
}

TEST_F(ZelSceneObjectTest, IdsAreConsecutiveAndDistinctAcrossThreads)
{
	uint64_t first = ZelSceneObject_getNextId();
	// Id 0 is what new objects carry before an id is set, so the counter must not hand it out.
	EXPECT_GE(first, 1u);
	EXPECT_EQ(ZelSceneObject_getNextId(), first + 1);
	std::vector<uint64_t> ids(4000);
	std::vector<std::thread> threads;
	for (int t = 0; t < 4; ++t)
		threads.emplace_back([&ids, t] {
			// Each thread writes only to its own stretch of 1000 entries, so the vector needs no
			// lock; the id counter is all that the threads share.
			for (int i = 0; i < 1000; ++i)
				ids[(size_t)t * 1000 + i] = ZelSceneObject_getNextId();
		});
	for (auto &thread : threads)
		thread.join();
	// The threads interleave in an unknown order, so the ids can be compared with a run of numbers
	// only after sorting.
	std::sort(ids.begin(), ids.end());
	// The first two ids were taken above. If first is 5, the threads must share 7 to 4006 exactly;
	// a duplicate or a gap shifts the sorted values and fails.
	for (size_t i = 0; i < ids.size(); ++i)
		EXPECT_EQ(ids[i], first + 2 + i);
}

TEST_F(ZelSceneObjectTest, MakersAndDefaults)
{
	Held empty(ZelSceneObject_makeEmpty());
	EXPECT_EQ(ZelSceneObject_getType(empty), ZelSceneObjectSubType_Empty);
	EXPECT_EQ(ZelSceneObject_getId(empty), 0u);
	EXPECT_TRUE(ZelTransform_isIdentity(ZelSceneObject_getTransform(empty)));
	EXPECT_FALSE(ZelSceneObject_isPopulated(empty));
	EXPECT_FALSE(ZelSceneObject_isPopulated(nullptr));
	Held emptyGroup(ZelSceneObject_makeGroup(nullptr, ZelTransform_makeIdentity()));
	// A group counts as populated even without children: the answer depends on the kind of the
	// object and not on what it contains.
	EXPECT_TRUE(ZelSceneObject_isPopulated(emptyGroup));

	Held withDefault(ZelSceneObject_makeMesh(ZelMesh_makeQuad(), nullptr, ZelTransform_makeIdentity()));
	// The default shader is filled in only when there is a mesh to draw. The bare object below
	// keeps a null shader.
	EXPECT_EQ(ZelSceneObject_getShader(withDefault), ZelShader_makeDefaultShader());
	Held bare(ZelSceneObject_makeMesh(nullptr, nullptr, ZelTransform_makeIdentity()));
	EXPECT_EQ(ZelSceneObject_getShader(bare), nullptr);
	EXPECT_EQ(ZelSceneObject_getMesh(bare), nullptr);

	// Null objects give the defaults.
	EXPECT_TRUE(ZelTransform_isIdentity(ZelSceneObject_getTransform(nullptr)));
	EXPECT_DOUBLE_EQ(ZelSceneObject_getTextFont(nullptr).pointSize, ZelFont_makeDefault().pointSize);

	// The image quad's size follows the fixed dimension.
	ZelImage image = ZelImage_makeColorImage(ZelColor{1, 0, 0, 1}, 200, 100);
	// Both image objects use this image, so the test holds its own reference until they have been
	// checked.
	ZelImage_retain(image);
	Held horizontal(ZelSceneObject_makeImage(image, ZelPoint3d_make(0, 0, 0), ZelPoint3d_make(0, 0, 90), 2, 0, 1));
	Held vertical(ZelSceneObject_makeImage(image, ZelPoint3d_make(0, 0, 0), ZelPoint3d_make(0, 0, 0), 2, 1, 1));
	// The second to last argument picks the fixed side: 0 fixes the width, 1 the height. With size
	// 2 and an image twice as wide as it is high, that gives 2 by 1 and 4 by 2.
	EXPECT_FLOAT_EQ(horizontal->transform.scale.x, 2);
	EXPECT_FLOAT_EQ(horizontal->transform.scale.y, 1);
	// The rotation is passed in degrees and stored in radians.
	EXPECT_FLOAT_EQ(horizontal->transform.eulerRotation.z, 90 * 0.017453292f);
	EXPECT_FLOAT_EQ(vertical->transform.scale.x, 4);
	EXPECT_FLOAT_EQ(vertical->transform.scale.y, 2);
	EXPECT_EQ(ZelSceneObject_makeImage(nullptr, ZelPoint3d_make(0, 0, 0), ZelPoint3d_make(0, 0, 0), 2, 0, 1), nullptr);
	ZelImage_release(image);

	// Light sharpness is clamped to 0 ... 1 (NaN gives 1).
	for (auto [given, stored] : std::vector<std::pair<float, float>>{{1.5f, 1}, {-0.5f, 0}, {0.25f, 0.25f}, {NAN, 1}})
	{
		// Point lights and spotlights have separate makers, so each is checked for the same
		// clamping.
		Held point(ZelSceneObject_makePointLight(ZelColor{1, 1, 1, 1}, 1, ZelPoint3d_make(0, 0, 0), 1, given));
		Held spot(ZelSceneObject_makeSpotlight(ZelColor{1, 1, 1, 1}, ZelTransform_makeIdentity(), 1, 1, 1, given));
		EXPECT_FLOAT_EQ(ZelSceneObject_getLightSharpness(point), stored) << given;
		EXPECT_FLOAT_EQ(ZelSceneObject_getLightSharpness(spot), stored) << given;
	}

	// Cube counts are clamped to 2 ... 512.
	for (auto [count, clamped] : std::vector<std::pair<int64_t, uint32_t>>{{1, 2}, {0, 2}, {-5, 2}, {1000, 512}, {3, 3}})
	{
		Held cube(ZelSceneObject_makeCubeMulti(count, 2, 2, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, ZelTransform_makeIdentity()));
		ZelSceneObject front = ZelListGetValue_ZelSceneObject(ZelSceneObject_getChildObjects(cube), 1);
		// The front face is a grid of count by 2 vertices, so its vertex count shows the clamped
		// value: asking for 1000 gives 512 × 2 = 1024, and asking for -5 gives 2 × 2 = 4.
		EXPECT_EQ(ZelSceneObject_getVertexCount(front), clamped * 2u) << count;
	}

	Held mesh(ZelSceneObject_makeMesh(nullptr, nullptr, ZelTransform_makeIdentity()));
	ZelList_ZelSceneObject list = ZelListCreate_ZelSceneObject();
	ZelList_ZelSceneObject_retain(list);
	// Only groups take children. On a mesh object the call leaves the object without a list, and
	// the reference held around the call lets the test dispose of the list itself.
	ZelSceneObject_setChildObjects(mesh, list);
	ZelList_ZelSceneObject_release(list);
	EXPECT_EQ(ZelSceneObject_getChildObjects(mesh), nullptr);
}

TEST_F(ZelSceneObjectTest, ChangingTheKindClearsOrKeepsTheKindPart)
{
	// A group turned into a text object: its child list is released, not read as a text.
	Held object(sampleTree());
	// Changing the kind has to clear what belonged to the old kind. The getters that follow must
	// find neither a text nor a font name left over from the group.
	ZelSceneObject_setType(object, ZelSceneObjectSubType_Text);
	EXPECT_EQ(ZelSceneObject_getText(object), nullptr);
	EXPECT_EQ(ZelSceneObject_getTextFont(object).fontName, nullptr);
	ZelSceneObject_setText(object, ZelText_make("now text"));
	// A named font gives the next change of kind a second text to release besides the object's
	// own.
	ZelSceneObject_setTextFont(object, ZelFont_make(ZelText_make("Sans"), 12, 0, ZelColor{1, 1, 1, 1}, ZelHorizontalAlignment_Left, 1, 1));
	// And back to a group: the text and the font name are released, no list appears.
	ZelSceneObject_setType(object, ZelSceneObjectSubType_Group);
	EXPECT_EQ(ZelSceneObject_getChildObjects(object), nullptr);
	EXPECT_EQ(ZelSceneObject_getText(object), nullptr);

	// Camera to camera and light to light keep their numbers.
	Held camera(ZelSceneObject_makePerspectiveCamera(nullptr, ZelTransform_makeIdentity(), 60, 0.5f, 20));
	// Both kinds are cameras, so the field of view of 60 stays valid and is kept.
	ZelSceneObject_setType(camera, ZelSceneObjectSubType_StereoCamera);
	EXPECT_FLOAT_EQ(ZelSceneObject_getCameraFieldOfView(camera), 60);
	ZelSceneObject_setType(camera, ZelSceneObjectSubType_PointLight);
	// From camera to light nothing carries over. Both getters give 0, so the old 60 can't turn up
	// as a brightness.
	EXPECT_FLOAT_EQ(ZelSceneObject_getCameraFieldOfView(camera), 0);
	EXPECT_FLOAT_EQ(ZelSceneObject_getLightBrightness(camera), 0);
}

TEST_F(ZelSceneObjectTest, VisitOrderAndStopping)
{
	Held tree(sampleTree());
	std::string order;
	ZelSceneObject_visit(tree, [&](ZelSceneObject o, const float *) {
		order += std::string(o->name) + " ";
		return true;
	});
	// Siblings are visited together before any of their children, and then the children of the
	// later sibling come first: b1 and b2 before a1 and a2. The camera search depends on this
	// order when several cameras match.
	EXPECT_EQ(order, "R A B M b1 b2 a1 a2 ");

	order.clear();
	ZelSceneObject_visit(tree, [&](ZelSceneObject o, const float *) {
		order += std::string(o->name) + " ";
		return std::string(o->name) != "B";
	});
	// Returning false ends the whole walk and not just the branch below B: M, a sibling, is not
	// reached either.
	EXPECT_EQ(order, "R A B ");

	int calls = 0;
	ZelSceneObject_visit(nullptr, [&](ZelSceneObject, const float *) { return ++calls, true; });
	EXPECT_EQ(calls, 0);

	// World matrices: parent × child; the start object gets its own transform.
	ZelSceneObject child = leaf("child");
	ZelSceneObject_setTransform(child, at(0, 2, 0));
	Held parent(group("parent", {child}));
	// The scale is there to show that the parent's transform acts on the child's position, which
	// simple addition of translations would miss.
	ZelSceneObject_setTransform(parent, ZelTransform_makeEuler(ZelPoint3d_make(1, 0, 0), ZelPoint3d_make(0, 0, 0), ZelPoint3d_make(3, 3, 3)));
	std::vector<ZelPoint3d> translations;
	ZelSceneObject_visit(parent, [&](ZelSceneObject, const float *m) {
		// Elements 12 to 14 of the matrix hold the translation.
		translations.push_back(ZelPoint3d_make(m[12], m[13], m[14]));
		return true;
	});
	ASSERT_EQ(translations.size(), 2u);
	EXPECT_FLOAT_EQ(translations[0].x, 1);
	EXPECT_FLOAT_EQ(translations[1].x, 1);
	// The child sits at y = 2 inside a parent scaled by 3, so its world position is y = 6, while x
	// = 1 comes from the parent alone.
	EXPECT_FLOAT_EQ(translations[1].y, 6);
}

TEST_F(ZelSceneObjectTest, FindByNameIdAndKindWithAncestors)
{
	Held tree(sampleTree());
	ZelSceneObject b2 = ZelListGetValue_ZelSceneObject(ZelListGetValue_ZelSceneObject(tree->childObjects, 2)->childObjects, 2);
	// An id above the 32-bit range shows that neither the setter nor the search cuts it down to 32
	// bits.
	ZelSceneObject_setId(b2, 5000000000ull);
	ZelList_ZelSceneObject ancestors = ZelListCreate_ZelSceneObject();
	ZelList_ZelSceneObject_retain(ancestors);
	ZelSceneObject found = nullptr;
	ASSERT_TRUE(ZelSceneObject_findById(tree, 5000000000ull, ancestors, &found));
	EXPECT_EQ(found, b2);
	// The ancestors run from the root down to the direct parent; the found object itself is not
	// among them.
	ASSERT_EQ(ZelListGetCount_ZelSceneObject(ancestors), 2u);
	EXPECT_STREQ(ZelListGetValue_ZelSceneObject(ancestors, 1)->name, "R");
	EXPECT_STREQ(ZelListGetValue_ZelSceneObject(ancestors, 2)->name, "B");

	// The list is emptied between searches so that each one starts without the ancestors of the
	// last.
	ZelListRemoveAll_ZelSceneObject(ancestors);
	Texts text;
	found = nullptr;
	EXPECT_FALSE(ZelSceneObject_find(tree, text("nowhere"), ancestors, &found));
	// A search that fails must take back the ancestors it tried on the way and leave the result as
	// it was.
	EXPECT_EQ(ZelListGetCount_ZelSceneObject(ancestors), 0u);
	EXPECT_EQ(found, nullptr);
	EXPECT_TRUE(ZelSceneObject_find(tree, text("a2"), ancestors, &found));
	EXPECT_STREQ(found->name, "a2");
	ZelListRemoveAll_ZelSceneObject(ancestors);
	EXPECT_TRUE(ZelSceneObject_findWithType(tree, ZelSceneObjectSubType_Mesh, ancestors, &found));
	// This search goes down each branch before it moves on to the next sibling, so it meets a1
	// first. ZelSceneObject_visit would have reached M, also a mesh object, before a1; the two
	// orders are not interchangeable.
	EXPECT_STREQ(found->name, "a1");
	ZelList_ZelSceneObject_release(ancestors);
}

TEST_F(ZelSceneObjectTest, CameraAndLightSearches)
{
	ZelSceneObject unnamed = ZelSceneObject_makeOrthographicCamera(nullptr, at(0, 0, 0), 2, 0, 10);
	ZelSceneObject left = ZelSceneObject_makePerspectiveCamera(ZelText_make("left eye"), at(1, 0, 0), 60, 0.1f, 10);
	ZelSceneObject inner = group("inner", {left});
	// The move is put on the group, so that the world position of the camera differs from its own
	// translation.
	ZelSceneObject_setTransform(inner, at(0, 5, 0));
	Held tree(group("root", {inner, unnamed}));

	Texts text;
	ZelSceneObject camera = nullptr;
	// A null name accepts any camera, and the first one visited wins.
	ASSERT_TRUE(ZelSceneObject_findCamera(tree, nullptr, &camera));
	Held first(camera);
	EXPECT_EQ(camera->type, ZelSceneObjectSubType_OrthographicCamera);  // visited before the inner group's children
	// The result carries the world position (1, 5). Searching twice shows that the tree's own
	// camera was not changed to get it: if it had been, the second run would add the group's 5
	// again.
	for (int run = 0; run < 2; ++run)
	{
		// Part of a name is enough: "eye" matches "left eye".
		ASSERT_TRUE(ZelSceneObject_findCamera(tree, text("eye"), &camera));
		Held found(camera);
		EXPECT_STREQ(camera->name, "left eye");
		EXPECT_FLOAT_EQ(camera->transform.translation.x, 1);
		EXPECT_FLOAT_EQ(camera->transform.translation.y, 5);
	}
	EXPECT_FALSE(ZelSceneObject_findCamera(tree, text("right"), &camera));

	ZelColor ambient;
	float brightness;
	ZelList_ZelSceneObject points, spots;
	// With no scene there is a default set of lights: a faint white ambient light and three point
	// lights. The spotlight list is still created, just empty, so callers can count it without a
	// null check.
	ZelSceneObject_findLights(nullptr, &ambient, &brightness, &points, &spots);
	EXPECT_FLOAT_EQ(brightness, 0.05f);
	EXPECT_FLOAT_EQ(ambient.r, 1);
	ASSERT_EQ(ZelListGetCount_ZelSceneObject(points), 3u);
	EXPECT_FLOAT_EQ(ZelSceneObject_getLightBrightness(ZelListGetValue_ZelSceneObject(points, 1)), 0.7f);
	EXPECT_FLOAT_EQ(ZelSceneObject_getTranslation(ZelListGetValue_ZelSceneObject(points, 3)).z, -0.5f);
	EXPECT_EQ(ZelListGetCount_ZelSceneObject(spots), 0u);
	ZelList_ZelSceneObject_retain(points), ZelList_ZelSceneObject_release(points);
	ZelList_ZelSceneObject_retain(spots), ZelList_ZelSceneObject_release(spots);

	ZelSceneObject light = ZelSceneObject_makePointLight(ZelColor{1, 0, 0, 1}, 0.5f, ZelPoint3d_make(0, 1, 0), 3, 0);
	Held lit(group("lit", {light}));
	ZelSceneObject_setTransform(lit, at(2, 0, 0));
	ZelSceneObject_findLights(lit, &ambient, &brightness, &points, &spots);
	// One light of any sort in the tree replaces the whole default set, so the ambient part drops
	// to 0 although this tree has no ambient light.
	EXPECT_FLOAT_EQ(brightness, 0);
	EXPECT_FLOAT_EQ(ambient.a, 0);
	ASSERT_EQ(ZelListGetCount_ZelSceneObject(points), 1u);
	// The light's own x is 0; the 2 comes from its group, so the lights are returned in world
	// space.
	EXPECT_FLOAT_EQ(ZelSceneObject_getTranslation(ZelListGetValue_ZelSceneObject(points, 1)).x, 2);
	ZelList_ZelSceneObject_retain(points), ZelList_ZelSceneObject_release(points);
	ZelList_ZelSceneObject_retain(spots), ZelList_ZelSceneObject_release(spots);
}

TEST_F(ZelSceneObjectTest, CopyOwnsNewChildrenAndSharesMeshes)
{
	ZelSceneObject child = ZelSceneObject_makeQuad(nullptr, ZelPoint3d_make(0, 0, 0), ZelPoint3d_make(0, 0, 0), 1, 1);
	ZelSceneObject_setId(child, 7);
	Held source(group("source", {child}));
	Held copy(ZelSceneObject_copy(source));
	ZelSceneObject copiedChild = ZelListGetValue_ZelSceneObject(copy->childObjects, 1);
	// The copy has its own list and its own children, while the heavy parts, mesh and shader, are
	// shared by pointer.
	EXPECT_NE(copiedChild, child);
	EXPECT_NE(copy->childObjects, source->childObjects);
	EXPECT_EQ(copiedChild->mesh, child->mesh);
	EXPECT_EQ(copiedChild->shader, child->shader);
	// Ids are copied along, so an object and its copy can't be told apart by id.
	EXPECT_EQ(copiedChild->id, 7u);
	ZelSceneObject_translate(copiedChild, ZelPoint3d_make(1, 0, 0));
	// Moving the copied child must leave the original where it was, which shows that the transform
	// is not shared.
	EXPECT_FLOAT_EQ(child->transform.translation.x, 0);
	EXPECT_EQ(ZelSceneObject_copy(nullptr), nullptr);

	Held text(ZelSceneObject_makeText(ZelText_make("hello"), ZelFont_makeDefault(), 1, INFINITY));
	Held textCopy(ZelSceneObject_copy(text));
	EXPECT_STREQ(ZelSceneObject_getText(textCopy), "hello");
	EXPECT_TRUE(ZelSceneObject_shouldTextScaleWithScene(textCopy));
}

TEST_F(ZelSceneObjectTest, StatisticsBoundsAndNormalize)
{
	ZelSceneObject quad = ZelSceneObject_makeQuad(nullptr, ZelPoint3d_make(0, 0, 0), ZelPoint3d_make(0, 0, 0), 2, 4);
	Held tree(group("g", {group("inner", {quad, leaf("x")})}));
	uint64_t descendants = 0, vertices = 0, elements = 0;
	ZelSceneObject_getStatistics(tree, &descendants, &vertices, &elements);
	// The root is not its own descendant: inner, quad and x make 3. Only the quad has vertices,
	// since the leaf has no mesh.
	EXPECT_EQ(descendants, 3u);
	EXPECT_EQ(vertices, 4u);

	ZelBox box = ZelSceneObject_bounds(quad);
	EXPECT_FLOAT_EQ(box.size.x, 2);
	EXPECT_FLOAT_EQ(box.size.y, 4);
	ZelSceneObject_setTranslation(quad, ZelPoint3d_make(8, 0, 0));
	ZelSceneObject_normalize(quad);
	// Normalizing divides by the largest extent, here the height of 4, so the scale goes from 4 to
	// 1. The translation is divided too, from 8 to 2, which keeps the object's place in
	// proportion.
	EXPECT_FLOAT_EQ(quad->transform.scale.y, 1);
	EXPECT_FLOAT_EQ(quad->transform.translation.x, 2);

	ZelSceneObject_setRealSize(quad, true);
	box = ZelSceneObject_bounds(quad);
	// A real-size object has no fixed extent in scene units, so its bounds shrink to a point at
	// its position.
	EXPECT_FLOAT_EQ(box.size.x, 0);
	EXPECT_FLOAT_EQ(box.center.x, 2);
}

TEST_F(ZelSceneObjectTest, Flatten)
{
	Held twoMeshes(group("g", {ZelSceneObject_makeMesh(triangles(3), nullptr, ZelTransform_makeIdentity()),
							   ZelSceneObject_makeMesh(triangles(4), nullptr, at(1, 0, 0))}));
	Held flat(ZelSceneObject_flatten(twoMeshes));
	ASSERT_NE(flat.object, nullptr);
	EXPECT_EQ(flat->type, ZelSceneObjectSubType_Mesh);
	// The 3 and 4 triangles have been merged into one mesh: 7 × 3 = 21 elements.
	EXPECT_EQ(ZelSceneObject_getElementCount(flat), 21u);
	EXPECT_EQ(flat->shader, ZelShader_makeDefaultShader());
	// The second mesh's vertices are in world space.
	uint32_t vertexCount, elementCount;
	float *positions, *normals, *coordinates, *colors;
	uint32_t *indices;
	ZelMesh_getCPUBuffers(flat->mesh, &vertexCount, &positions, &normals, &coordinates, &colors, &elementCount, &indices);
	EXPECT_FLOAT_EQ(positions[9 * 3], 0 + 1);  // vertex 9 (first of the second mesh): x 0 + translation 1

	// Five vertices in a strip make three triangles, so the flattened mesh needs nine indices.
	Held strip(ZelSceneObject_makeMesh(triangles(0, ZelMesh_TriangleStrip, 5), nullptr, ZelTransform_makeIdentity()));
	Held flatStrip(ZelSceneObject_flatten(strip));
	ZelMesh_getCPUBuffers(flatStrip->mesh, &vertexCount, &positions, &normals, &coordinates, &colors, &elementCount, &indices);
	ASSERT_EQ(elementCount, 9u);
	// Every second triangle of a strip runs the other way round. The middle one is therefore
	// written 2, 1, 3 and not 1, 2, 3, so that all three face the same side.
	const uint32_t expected[9] = {0, 1, 2, 2, 1, 3, 2, 3, 4};
	for (int i = 0; i < 9; ++i)
		EXPECT_EQ(indices[i], expected[i]) << i;

	Held mixed(group("m", {ZelSceneObject_makeMesh(triangles(1), nullptr, ZelTransform_makeIdentity()),
						   ZelSceneObject_makeMesh(triangles(0, ZelMesh_IndividualLines, 2), nullptr, ZelTransform_makeIdentity())}));
	Held flatMixed(ZelSceneObject_flatten(mixed));
	// Triangles and lines can't share one mesh, so the result is a group with one mesh object for
	// each way of assembling elements.
	ASSERT_EQ(flatMixed->type, ZelSceneObjectSubType_Group);
	ASSERT_EQ(ZelListGetCount_ZelSceneObject(flatMixed->childObjects), 2u);
	EXPECT_EQ(ZelMesh_getElementAssemblyMethod(ZelListGetValue_ZelSceneObject(flatMixed->childObjects, 1)->mesh), ZelMesh_IndividualTriangles);
	EXPECT_EQ(ZelMesh_getElementAssemblyMethod(ZelListGetValue_ZelSceneObject(flatMixed->childObjects, 2)->mesh), ZelMesh_IndividualLines);

	Held lights(group("l", {ZelSceneObject_makeAmbientLight(ZelColor{1, 1, 1, 1}, 1)}));
	// Lights have no mesh, so there is nothing to flatten, and the result is null instead of an
	// empty object.
	EXPECT_EQ(ZelSceneObject_flatten(lights), nullptr);
}

TEST_F(ZelSceneObjectTest, JsonRoundTrips)
{
	ZelShader shader = ZelShader_makeUnlitColorShader(ZelColor{0, 1, 0, 1});
	Held mesh(ZelSceneObject_makeQuad(shader, ZelPoint3d_make(0.5f, 0, 0), ZelPoint3d_make(0, 0, 0), 1, 1));
	ZelSceneObject_setId(mesh, 5000000000ull);
	ZelSceneObject_setName(mesh, ZelText_make("quad"));
	ZelSceneObject_setRealSize(mesh, true);
	mesh->blendMode = ZelBlendMode_Multiply;
	{
		json_object *json = parse(take(ZelSceneObject_getString(mesh)));
		Held back(ZelSceneObject_makeFromJson(json));
		ASSERT_NE(back.object, nullptr);
		EXPECT_EQ(back->id, 5000000000ull);
		EXPECT_STREQ(back->name, "quad");
		EXPECT_FLOAT_EQ(back->transform.translation.x, 0.5f);
		EXPECT_TRUE(back->isRealSize);
		EXPECT_EQ(back->blendMode, ZelBlendMode_Multiply);
		// The very same mesh and shader come back, not copies, so the source object has to stay
		// held while its JSON is in use.
		EXPECT_EQ(back->mesh, mesh->mesh);
		EXPECT_EQ(back->shader, shader);
		json_object_put(json);
	}
	mesh->blendMode = ZelBlendMode_Normal;
	// The normal blend mode is the default and is left out of the JSON, so a reader must take a
	// missing key as normal.
	EXPECT_EQ(take(ZelSceneObject_getString(mesh)).find("blendMode"), std::string::npos);

	Held text(ZelSceneObject_makeText(ZelText_make("hi"), ZelFont_makeDefault(), 0, INFINITY));
	std::string textJson = take(ZelSceneObject_getString(text));
	// JSON has no number for infinity, so an unlimited wrap width is written as the string "inf"
	// and turned back on reading.
	EXPECT_NE(textJson.find("\"textWrapWidth\":\"inf\""), std::string::npos) << textJson;
	{
		json_object *json = parse(textJson);
		Held back(ZelSceneObject_makeFromJson(json));
		EXPECT_TRUE(std::isinf(ZelSceneObject_getTextWrapWidth(back)));
		EXPECT_STREQ(ZelSceneObject_getText(back), "hi");
		json_object_put(json);
	}
	{
		json_object *json = parse("{\"type\":\"text\"}");
		Held back(ZelSceneObject_makeFromJson(json));
		// A missing wrap width also means unlimited, so it must not be read as 0.
		EXPECT_TRUE(std::isinf(ZelSceneObject_getTextWrapWidth(back)));
		json_object_put(json);
	}

	// Four ways to have no usable kind: the empty kind, no type at all, a type that is not a
	// string, and a root that is not a JSON object. Each gives null.
	for (const char *bad : {"{\"type\":\"empty\"}", "{}", "{\"type\":3}", "[1]"})
	{
		json_object *json = parse(bad);
		EXPECT_EQ(ZelSceneObject_makeFromJson(json), nullptr) << bad;
		json_object_put(json);
	}
	{
		json_object *json = parse("{\"type\":\"group\"}");
		Held back(ZelSceneObject_makeFromJson(json));
		// The kind alone is enough for a group; everything else takes its default, with a null
		// child list instead of an empty one.
		EXPECT_EQ(back->type, ZelSceneObjectSubType_Group);
		EXPECT_EQ(back->childObjects, nullptr);
		EXPECT_EQ(back->id, 0u);
		EXPECT_TRUE(ZelTransform_isIdentity(back->transform));
		json_object_put(json);
	}

	// A group loses its name, its children come back; a light keeps only its fixed name.
	Held tree(group("lost", {leaf("kept"), named(ZelSceneObject_makePointLight(ZelColor{1, 1, 1, 1}, 1, ZelPoint3d_make(1, 2, 3), 4, 0.5f), "mine")}));
	{
		json_object *json = parse(take(ZelSceneObject_getString(tree)));
		Held back(ZelSceneObject_makeFromJson(json));
		EXPECT_EQ(back->name, nullptr);
		ASSERT_EQ(ZelListGetCount_ZelSceneObject(back->childObjects), 2u);
		EXPECT_STREQ(ZelListGetValue_ZelSceneObject(back->childObjects, 1)->name, "kept");
		ZelSceneObject light = ZelListGetValue_ZelSceneObject(back->childObjects, 2);
		// The name "mine" set above is gone, while the light's position and range survive the
		// round trip.
		EXPECT_STREQ(light->name, "Point Light");
		EXPECT_FLOAT_EQ(ZelSceneObject_getTranslation(light).z, 3);
		EXPECT_FLOAT_EQ(ZelSceneObject_getLightRange(light), 4);
		json_object_put(json);
	}

	Held ambient(ZelSceneObject_makeAmbientLight(ZelColor{1, 1, 1, 1}, 1));
	// An ambient light shines the same everywhere, so its JSON carries no transform.
	EXPECT_EQ(take(ZelSceneObject_getString(ambient)).find("transform"), std::string::npos);
	Held fisheye(ZelSceneObject_makeFisheyeCamera(nullptr, ZelTransform_makeIdentity(), 180, 0.1f, 10, 0.5f, 0.5f));
	// The search is for part of the text, so any key that begins with cameraDistance would fail
	// this check.
	EXPECT_EQ(take(ZelSceneObject_getString(fisheye)).find("cameraDistance"), std::string::npos);
	Held stereo(ZelSceneObject_makeStereoCamera(ZelText_make("cam"), at(0, 0, 3), 45, 0.5f, 50, 2, 0.25f));
	{
		json_object *json = parse(take(ZelSceneObject_getString(stereo)));
		Held back(ZelSceneObject_makeFromJson(json));
		EXPECT_STREQ(back->name, "cam");
		EXPECT_FLOAT_EQ(ZelSceneObject_getCameraIntraocularDistance(back), 0.25f);
		EXPECT_FLOAT_EQ(ZelSceneObject_getCameraDistanceMax(back), 50);
		json_object_put(json);
	}
	// A null object still gives valid JSON text instead of a null pointer.
	EXPECT_EQ(take(ZelSceneObject_getString(nullptr)), "null");
}

TEST_F(ZelSceneObjectTest, Summaries)
{
	EXPECT_EQ(take(ZelSceneObject_getSummary(nullptr)), "No object");
	Held empty(ZelSceneObject_makeEmpty());
	EXPECT_EQ(take(ZelSceneObject_getSummary(empty)), "No object");

	// One shader for both quads, so that the name search further down has a repeat to drop.
	ZelShader shared = ZelShader_makeUnlitColorShader(ZelColor{1, 0, 0, 1});
	ZelSceneObject q1 = ZelSceneObject_makeQuad(shared, ZelPoint3d_make(0, 0, 0), ZelPoint3d_make(0, 0, 0), 1, 1);
	ZelSceneObject q2 = ZelSceneObject_makeQuad(shared, ZelPoint3d_make(0, 0, 0), ZelPoint3d_make(0, 0, 0), 1, 1);
	Held tree(group("outer", {group("inner", {q1, q2})}));
	std::string summary = take(ZelSceneObject_getSummary(tree));
	EXPECT_NE(summary.find("<div>Object named \"outer\"</div>"), std::string::npos) << summary;
	EXPECT_NE(summary.find("<div>1 child object</div>"), std::string::npos) << summary;
	EXPECT_NE(summary.find("<div>3 descendants</div>"), std::string::npos) << summary;
	// Each quad has 4 vertices and 6 elements, as two triangles, and the totals cover the whole
	// tree and not only the direct child.
	EXPECT_NE(summary.find("<div>8 vertices, 12 elements</div>"), std::string::npos) << summary;

	ZelList_ZelText names = ZelSceneObject_findShaderNames(tree);
	ZelList_ZelText_retain(names);
	// Two objects use the shader, but its name is listed once.
	EXPECT_EQ(ZelListGetCount_ZelText(names), 1u);
	ZelList_ZelText_release(names);

	Held light(ZelSceneObject_makeSpotlight(ZelColor{1, 1, 1, 1}, ZelTransform_makeIdentity(), 0.5f, (float)M_PI / 2, 3, 0.5f));
	summary = take(ZelSceneObject_getSummary(light));
	// Searching backwards from position 0 can match only at the very start, so this checks that
	// the summary opens with the kind, with no name after it.
	EXPECT_EQ(summary.rfind("<div>Light-spot</div>", 0), 0u) << summary;
	// The cone was given as π/2 radians and is shown in degrees.
	EXPECT_NE(summary.find("Cone 90°"), std::string::npos) << summary;
	Held camera(ZelSceneObject_makeDefaultCamera());
	summary = take(ZelSceneObject_getSummary(camera));
	EXPECT_EQ(summary.rfind("<div>Camera-perspective named \"default camera\"</div>", 0), 0u) << summary;
	EXPECT_NE(summary.find("<div>90° field of view</div>"), std::string::npos) << summary;
}

namespace
{
/// A small control panel: a rounded button with its label, a colour swatch, a
/// mesh of its own and a camera, named `name` (names draw nothing), changed by `change`.
enum class Change
{
	// The reference panel; each other value changes the panel in one respect, so a failing case
	// points at the property that was missed.
	None,
	Renamed,
	ButtonColour,
	SwatchMovedATenThousandth,
	LabelText,
	LabelSize,
	MeshVertex,
	BlendMode,
	CameraField,
	SwatchDropped,
	SwatchFirst,
	RealSize,
};

// Builds the whole panel anew on every call, so two panels can be found equal only by comparing
// their values.
ZelSceneObject panel(Change change)
{
	// The name goes to the button, the camera and the outer group, so the renamed panel differs in
	// three places, none of which is drawn.
	const char *name = change == Change::Renamed ? "Other" : "Button";
	ZelSceneObject button = ZelLayer_makeRoundedRectangle(ZelText_make(name), ZelColor{0.2f, change == Change::ButtonColour ? 0.7f : 0.8f, 0.6f, 1},
														  ZelPoint2d{0.1f, 0.2f}, 0, 0.5, 0.2, 1, 0.5);
	ZelFont font = ZelFont_make(nullptr, change == Change::LabelSize ? 13 : 12, 0, ZelColor{1, 1, 1, 1}, ZelHorizontalAlignment_Center, 1, 1);
	ZelSceneObject label =
		ZelSceneText_make(ZelText_make(change == Change::LabelText ? "PLAY" : "PAUSE"), font, 0, INFINITY, ZelAnchor_makeCentered());
	// The swatch moves from -0.5 to -0.4999, small enough to be lost if positions were compared
	// with a coarse tolerance.
	ZelSceneObject swatch = ZelLayer_makeColor(nullptr, ZelColor{1, 0, 0, 1},
											   ZelPoint2d{change == Change::SwatchMovedATenThousandth ? -0.4999f : -0.5f, 0}, 0, 0.1, 0.1);
	if (change == Change::BlendMode)
		ZelSceneObject_setBlendMode(swatch, ZelBlendMode_Multiply);
	if (change == Change::RealSize)
		ZelSceneObject_setRealSize(swatch, true);
	ZelMesh mesh = triangles(2);
	// Entry 4 is the y of the second vertex, which is 4 until it is changed here. The vertex count
	// stays the same, so only a comparison of the contents can notice.
	if (change == Change::MeshVertex)
		mesh->positions[4] = 0.5f;
	ZelSceneObject own = ZelSceneObject_makeMesh(mesh, ZelShader_makeUnlitColorShader(ZelColor{0, 0, 1, 1}), ZelTransform_makeIdentity());
	ZelSceneObject camera = ZelSceneObject_makeOrthographicCamera(ZelText_make(name), ZelTransform_makeIdentity(),
																  change == Change::CameraField ? 3 : 2, 0, 10);
	std::vector<ZelSceneObject> children{button, label, swatch, own, camera};
	// Position 2 is the swatch in the list above; reordering that list would make this case drop
	// something else.
	if (change == Change::SwatchDropped)
		children.erase(children.begin() + 2);
	// Turns button, label, swatch into swatch, button, label and leaves the last two alone. The
	// panel holds the same objects, but a later layer covers an earlier one, so the drawing may
	// differ.
	if (change == Change::SwatchFirst)
		std::rotate(children.begin(), children.begin() + 2, children.begin() + 3);
	return group(name, children);
}
}

TEST_F(ZelSceneObjectTest, DrawsSameAsComparesWhatADrawingShowsNotIdentity)
{
	Held reference(panel(Change::None));
	struct Case
	{
		const char *what;
		Change change;
		bool same;
	};
	const Case cases[] = {
		{"remade with the same values", Change::None, true},
		{"other names and ids", Change::Renamed, true},
		{"a colour", Change::ButtonColour, false},
		{"a position, by a ten-thousandth", Change::SwatchMovedATenThousandth, false},
		{"a label's text", Change::LabelText, false},
		{"a label's size", Change::LabelSize, false},
		{"a vertex of a mesh", Change::MeshVertex, false},
		{"a blend mode", Change::BlendMode, false},
		{"a camera's width", Change::CameraField, false},
		{"a layer fewer", Change::SwatchDropped, false},
		{"the layers' order", Change::SwatchFirst, false},
		{"real size", Change::RealSize, false},
	};
	for (const Case &c : cases)
	{
		Held other(panel(c.change));
		EXPECT_EQ(ZelSceneObject_drawsSameAs(reference, other), c.same) << c.what;
		// The comparison has to be symmetric. Checking one direction only could miss a layer that
		// exists just in the second tree.
		EXPECT_EQ(ZelSceneObject_drawsSameAs(other, reference), c.same) << c.what << ", the other way round";
	}
	Held copy(ZelSceneObject_copy(reference));
	EXPECT_TRUE(ZelSceneObject_drawsSameAs(reference, copy)) << "a copy shares meshes and shaders";
	// An object compared with itself is the easy case, yet it can't simply be answered by
	// comparing pointers, as the ticking shader below shows.
	EXPECT_TRUE(ZelSceneObject_drawsSameAs(reference, reference));
	EXPECT_TRUE(ZelSceneObject_drawsSameAs(nullptr, nullptr));
	EXPECT_FALSE(ZelSceneObject_drawsSameAs(reference, nullptr));

	// A shader that reads the time since it last ran draws anew each time, even as the very same layer.
	ZelShader ticking = ZelShader_make("ticking");
	ZelShader_addSource(ticking, ZelMesh_IndividualTriangles, nullptr, nullptr,
						"#version 120\nuniform float TIMEDELTA;\nvoid main() { gl_FragColor = vec4(TIMEDELTA); }\n");
	Held clock(ZelSceneObject_makeQuad(ticking, ZelPoint3d_make(0, 0, 0), ZelPoint3d_make(0, 0, 0), 1, 1));
	// False even for one and the same object, so the shaders have to be looked at before any
	// shortcut for equal pointers or shared shaders.
	EXPECT_FALSE(ZelSceneObject_drawsSameAs(clock, clock));
	Held clockCopy(ZelSceneObject_copy(clock));
	EXPECT_FALSE(ZelSceneObject_drawsSameAs(clock, clockCopy));

	// Images are compared by identity.
	ZelImage red = ZelImage_makeColorImage(ZelColor{1, 0, 0, 1}, 2, 2);
	ZelImage alsoRed = ZelImage_makeColorImage(ZelColor{1, 0, 0, 1}, 2, 2);
	Held first(ZelSceneObject_makeImage(red, ZelPoint3d_make(0, 0, 0), ZelPoint3d_make(0, 0, 0), 1, 0, 1));
	Held again(ZelSceneObject_makeImage(red, ZelPoint3d_make(0, 0, 0), ZelPoint3d_make(0, 0, 0), 1, 0, 1));
	Held another(ZelSceneObject_makeImage(alsoRed, ZelPoint3d_make(0, 0, 0), ZelPoint3d_make(0, 0, 0), 1, 0, 1));
	EXPECT_TRUE(ZelSceneObject_drawsSameAs(first, again));
	// Both images are 2 by 2 and equally red, but they are separate images. Pixels are not
	// compared, so equal pictures can count as different, at the cost of drawing once more.
	EXPECT_FALSE(ZelSceneObject_drawsSameAs(first, another));
}
