// Operations on a scene object and everything under it: the walk, searches,
// copy, the comparison of what two trees draw, whole-tree setters, transform operations, bounds, counts, flattening.

#include "ZelSceneObject.h"

#include "ZelList_ZelColor.h"
#include "ZelList_ZelSceneObject.h"
#include "ZelMesh.h"
#include "ZelShader.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

namespace
{
// A pending run of siblings in the walk: how many, where they start, and the world matrix of the
// parent they share. The array is borrowed; nothing here retains or frees it.
struct ZelSceneObject_treeState
{
	int64_t objectCount;
	ZelSceneObject *objects;
	float matrix[16];
};

void identityMatrix(float *m)
{
	memset(m, 0, 16 * sizeof(float));
	m[0] = m[5] = m[10] = m[15] = 1;
}

/// W = parent × own transform.
void worldMatrix(const float *parent, ZelSceneObject object, float *out)
{
	// The object's own matrix goes first into the multiply call and the parent's second. Elements
	// 12 to 14 hold the translation, which ZelSceneObject_meshBounds relies on.
	float own[16];
	ZelTransform_getMatrix(object->transform, own);
	ZelTransform_multiplyMatrices4x4(own, parent, out);
}

// A range test: it depends on the camera kinds standing together in the enum, from perspective to
// fisheye. holdsNumbersOnly names the same kinds one by one, so a new camera kind has to fit both.
bool isCamera(ZelSceneObjectSubType type)
{
	return type >= ZelSceneObjectSubType_PerspectiveCamera && type <= ZelSceneObjectSubType_FisheyeCamera;
}

/// A copy of `object` placed at world matrix `matrix`.
ZelSceneObject copyAtWorld(ZelSceneObject object, const float *matrix)
{
	ZelSceneObject copy = ZelSceneObject_copy(object);
	// Replacing the transform makes the copy usable without its parents; the object in the tree
	// keeps its local one.
	copy->transform = ZelTransform_makeFromMatrix4x4(matrix);
	return copy;
}

// Depth first, testing an object before its children. On success `ancestors` has gained the groups
// from the root down to the match's parent: for root > g > leaf it gains root, then g. On failure
// it is as it was, and `found` is not written. Entries the caller had in the list stay in front.
bool findRecursive(ZelSceneObject object, const std::function<bool(ZelSceneObject)> &matches, ZelList_ZelSceneObject ancestors, ZelSceneObject *found)
{
	if (!object)
		return false;
	if (matches(object))
	{
		*found = object;
		return true;
	}
	if (object->type != ZelSceneObjectSubType_Group)
		return false;
	// Appended only after the object's own test failed, so a match is never listed as its own
	// ancestor.
	ZelListAppendValue_ZelSceneObject(ancestors, object);
	// List positions are 1-based, hence the loops from 1 to count inclusive.
	uint64_t count = ZelListGetCount_ZelSceneObject(object->childObjects);
	for (uint64_t i = 1; i <= count; ++i)
		if (findRecursive(ZelListGetValue_ZelSceneObject(object->childObjects, i), matches, ancestors, found))
			return true;
	// Reached only when nothing below matched. The early return above skips it on purpose, which
	// is what leaves the path in the list.
	ZelListRemoveLastValue_ZelSceneObject(ancestors);
	return false;
}

// Parent first, then children in list order, without computing matrices. An object that hangs in
// the tree twice is handed to `block` twice.
void forEachInTree(ZelSceneObject object, const std::function<void(ZelSceneObject)> &block)
{
	if (!object)
		return;
	block(object);
	if (object->type != ZelSceneObjectSubType_Group)
		return;
	uint64_t count = ZelListGetCount_ZelSceneObject(object->childObjects);
	for (uint64_t i = 1; i <= count; ++i)
		forEachInTree(ZelListGetValue_ZelSceneObject(object->childObjects, i), block);
}
}

namespace
{
/// The walk's work, last in first out: on the stack for the trees windows
/// show (groups a few deep), on the heap only past that.
class TreeWork
{
public:
	bool empty() const { return count == 0; }
	void push(const ZelSceneObject_treeState &state)
	{
		// `count` covers both stores. The 17th push finds count at 16 and goes to `more`; the
		// matching pop lowers count to 16 and takes it from there, so `few` is full whenever
		// `more` is in use.
		if (count < std::size(few))
			few[count] = state;
		else
			more.push_back(state);
		++count;
	}
	ZelSceneObject_treeState pop()
	{
		// Lowered first, so that count becomes the index of the last entry. The work must not be
		// empty, or the unsigned count would wrap.
		--count;
		if (count < std::size(few))
			return few[count];
		ZelSceneObject_treeState state = more.back();
		more.pop_back();
		return state;
	}

private:
	// Left uninitialised; only entries below `count` are read.
	ZelSceneObject_treeState few[16];
	size_t count = 0;
	std::vector<ZelSceneObject_treeState> more;
};
}

// Calls the visitor with each object and its world matrix, a parent before its children. Siblings
// are finished before any of their children, and the last group pushed is opened first: a root
// with groups A (holding a1) and B (holding b1) gives root, A, B, b1, a1. The matrix is a local of
// the loop, so a visitor that wants to keep it must copy it.
extern "C" void ZelSceneObject_visit(ZelSceneObject object, const std::function<bool(ZelSceneObject, const float *)> &visitor)
{
	if (!object)
		return;
	TreeWork work;
	ZelSceneObject start = object;
	// The root is treated as a run of one under an identity parent, so its own transform is part
	// of every world matrix.
	ZelSceneObject_treeState first{1, &start, {}};
	identityMatrix(first.matrix);
	work.push(first);
	while (!work.empty())
	{
		ZelSceneObject_treeState state = work.pop();
		for (int64_t i = 0; i < state.objectCount; ++i)
		{
			ZelSceneObject current = state.objects[i];
			// Null entries in a child list are skipped, so visitors need no null test.
			if (!current)
				continue;
			float world[16];
			worldMatrix(state.matrix, current, world);
			// False ends the whole walk, not just this branch.
			if (!visitor(current, world))
				return;
			if (current->type == ZelSceneObjectSubType_Group)
			{
				uint64_t count = ZelListGetCount_ZelSceneObject(current->childObjects);
				if (count)
				{
					ZelSceneObject_treeState children{(int64_t)count, ZelListGetData_ZelSceneObject(current->childObjects), {}};
					// The children need their own copy: `world` is overwritten for the next
					// sibling before they are popped.
					ZelTransform_copyMatrix4x4(world, children.matrix);
					work.push(children);
				}
			}
		}
	}
}

// Takes the first match in the order of ZelSceneObject_visit and hands out a copy at its world
// position. `camera` is written only on success, so a caller that ignores the result must set it
// beforehand.
extern "C" bool ZelSceneObject_findCamera(ZelSceneObject root, ZelText nameFragment, ZelSceneObject *camera)
{
	if (!root)
		return false;
	// The visitor sees the search through one reference: a visitor of that size is not allocated.
	struct Search
	{
		ZelText nameFragment;
		ZelSceneObject *camera;
		bool found;
	} search{nameFragment, camera, false};
	ZelSceneObject_visit(root, [&search](ZelSceneObject object, const float *world) {
		if (!isCamera(object->type))
			return true;
		// A case-sensitive substring test: "cam" finds "maincam2" but not "Cam". A camera without
		// a name passes only when the fragment is null.
		if (search.nameFragment && !(object->name && strstr(object->name, search.nameFragment)))
			return true;
		*search.camera = copyAtWorld(object, world);
		search.found = true;
		return false;
	});
	return search.found;
}

// Collects the lights in world space, so the results can be used without the tree. Ambient lights
// merge into one: colors are averaged without regard to brightness, while brightnesses add up, so
// 0.3 and 0.4 give 0.7.
extern "C" void ZelSceneObject_findLights(ZelSceneObject root, ZelColor *ambientColor, float *ambientBrightness, ZelList_ZelSceneObject *pointLights,
										  ZelList_ZelSceneObject *spotLights)
{
	*ambientBrightness = 0;
	*pointLights = ZelListCreate_ZelSceneObject();
	*spotLights = ZelListCreate_ZelSceneObject();
	// A temporary list: retained here and released at the end, after the average is taken.
	ZelList_ZelColor colors = ZelListCreate_ZelColor();
	ZelList_ZelColor_retain(colors);
	bool anyLight = false;
	ZelSceneObject_visit(root, [&](ZelSceneObject object, const float *world) {
		switch (object->type)
		{
		case ZelSceneObjectSubType_AmbientLight:
			ZelListAppendValue_ZelColor(colors, object->lightColor);
			*ambientBrightness += object->lightBrightness;
			anyLight = true;
			break;
		case ZelSceneObjectSubType_PointLight:
			ZelListAppendValue_ZelSceneObject(*pointLights, copyAtWorld(object, world));
			anyLight = true;
			break;
		case ZelSceneObjectSubType_Spotlight:
			ZelListAppendValue_ZelSceneObject(*spotLights, copyAtWorld(object, world));
			anyLight = true;
			break;
		default:
			break;
		}
		return true;
	});
	// A single light of any kind turns off all the defaults. A tree with just a spotlight
	// therefore gets ambient brightness 0 and no point lights.
	if (anyLight)
		*ambientColor = ZelColor_average(colors);
	else
	{
		*ambientColor = ZelColor{1, 1, 1, 1};
		*ambientBrightness = 0.05f;
		const struct
		{
			float brightness;
			ZelPoint3d position;
			float sharpness;
		} defaults[3] = {{0.7f, {-1, 1, 1, 0}, 0.5f}, {0.2f, {0.5f, 0, 1, 0}, 0}, {0.15f, {1, 0.75f, -0.5f, 0}, 0}};
		for (const auto &light : defaults)
			ZelListAppendValue_ZelSceneObject(*pointLights,
											  ZelSceneObject_makePointLight(ZelColor{1, 1, 1, 1}, light.brightness, light.position, 5, light.sharpness));
	}
	ZelList_ZelColor_release(colors);
}

// Matches the whole name, unlike the fragment search in ZelSceneObject_findCamera. With equal
// names, the first one in depth-first order wins.
extern "C" bool ZelSceneObject_find(ZelSceneObject object, ZelText name, ZelList_ZelSceneObject ancestors, ZelSceneObject *found)
{
	return findRecursive(object, [&](ZelSceneObject o) { return ZelText_areEqual(o->name, name); }, ancestors, found);
}

// ZelSceneObject_copy keeps ids, so an object and its copy in the same tree share one; the first
// in depth-first order is returned.
extern "C" bool ZelSceneObject_findById(ZelSceneObject object, uint64_t id, ZelList_ZelSceneObject ancestors, ZelSceneObject *found)
{
	return findRecursive(object, [&](ZelSceneObject o) { return o->id == id; }, ancestors, found);
}

// The kind must match exactly: asking for a perspective camera does not find a stereo one.
extern "C" bool ZelSceneObject_findWithType(ZelSceneObject object, ZelSceneObjectSubType type, ZelList_ZelSceneObject ancestors, ZelSceneObject *found)
{
	return findRecursive(object, [&](ZelSceneObject o) { return o->type == type; }, ancestors, found);
}

namespace
{
/// Where the part that only some kinds use starts in an object, and its length.
constexpr size_t kindPartOffset = offsetof(_ZelSceneObject, lightColor);
// Runs to the end of the record, so field order matters: whatever is declared from lightColor on,
// padding included, is copied and compared as raw bytes for the kinds below.
constexpr size_t kindPartSize = sizeof(_ZelSceneObject) - kindPartOffset;

/// Whether the kind part of `type` holds numbers alone: cameras and lights.
bool holdsNumbersOnly(ZelSceneObjectSubType type)
{
	// A kind may be listed only if it keeps no reference in that part: ZelSceneObject_copy copies
	// the bytes without retaining anything.
	switch (type)
	{
	case ZelSceneObjectSubType_PerspectiveCamera:
	case ZelSceneObjectSubType_StereoCamera:
	case ZelSceneObjectSubType_OrthographicCamera:
	case ZelSceneObjectSubType_FisheyeCamera:
	case ZelSceneObjectSubType_AmbientLight:
	case ZelSceneObjectSubType_PointLight:
	case ZelSceneObjectSubType_Spotlight: return true;
	default: return false;
	}
}

bool sameText(ZelText a, ZelText b)
{
	// The first test settles a shared pointer and two nulls; a null against a non-null text counts
	// as different.
	return a == b || (a && b && strcmp(a, b) == 0);
}

// Compares the resulting matrices bit for bit, not the transform fields. Two transforms written
// differently but yielding the same matrix are equal, while 0 and -0 in an element count as a
// difference.
bool sameMatrix(ZelTransform a, ZelTransform b)
{
	float x[16], y[16];
	ZelTransform_getMatrix(a, x);
	ZelTransform_getMatrix(b, y);
	return memcmp(x, y, sizeof x) == 0;
}

/// What only some kinds hold: children, text, camera and light numbers.
bool sameKindPart(ZelSceneObject a, ZelSceneObject b)
{
	if (holdsNumbersOnly(a->type))
		return memcmp((const char *)a + kindPartOffset, (const char *)b + kindPartOffset, kindPartSize) == 0;
	switch (a->type)
	{
	// Children are compared pair by pair in list order, so the same children in another order
	// count as different.
	case ZelSceneObjectSubType_Group:
	{
		uint64_t count = ZelListGetCount_ZelSceneObject(a->childObjects);
		if (count != ZelListGetCount_ZelSceneObject(b->childObjects))
			return false;
		for (uint64_t i = 1; i <= count; ++i)
			if (!ZelSceneObject_drawsSameAs(ZelListGetValue_ZelSceneObject(a->childObjects, i),
											ZelListGetValue_ZelSceneObject(b->childObjects, i)))
				return false;
		return true;
	}
	case ZelSceneObjectSubType_Text:
		return sameText(a->text, b->text) && ZelFont_areEqual(a->textFont, b->textFont) && a->textScaleWithScene == b->textScaleWithScene &&
			   memcmp(&a->textWrapWidth, &b->textWrapWidth, sizeof a->textWrapWidth) == 0;
	// The remaining kinds have nothing to add to what ZelSceneObject_drawsSameAs has already
	// compared.
	default:
		return true;
	}
}
}

extern "C" bool ZelSceneObject_drawsSameAs(ZelSceneObject a, ZelSceneObject b)
{
	// Two nulls draw the same; one null and one object do not.
	if (!a || !b)
		return a == b;
	// Names and ids are left out, as they do not decide what is drawn. The type test must come
	// before sameKindPart, which reads both objects according to the kind of `a`.
	return a->type == b->type && ZelMesh_drawsSameAs(a->mesh, b->mesh) && a->isRealSize == b->isRealSize &&
		   a->preservePhysicalSize == b->preservePhysicalSize && a->blendMode == b->blendMode && sameMatrix(a->transform, b->transform) &&
		   ZelShader_drawsSameAs(a->shader, b->shader) && sameKindPart(a, b);
}

// Groups are copied in depth, so moving a child of the copy leaves the source alone. Meshes,
// shaders, text and fonts are passed on rather than duplicated, which is why changing a mesh needs
// a copy of it first, as in ZelSceneObject_setFaceCulling.
extern "C" ZelSceneObject ZelSceneObject_copy(ZelSceneObject object)
{
	if (!object)
		return nullptr;
	ZelSceneObject copy = ZelSceneObject_makeEmpty();
	copy->type = object->type;
	copy->id = object->id;
	ZelSceneObject_setName(copy, object->name);
	copy->transform = object->transform;
	ZelSceneObject_setMesh(copy, object->mesh);
	ZelSceneObject_setShader(copy, object->shader);
	copy->isRealSize = object->isRealSize;
	copy->preservePhysicalSize = object->preservePhysicalSize;
	copy->blendMode = object->blendMode;
	switch (object->type)
	{
	case ZelSceneObjectSubType_Group:
		// A group with a null list gives a copy with a null list. A null child is copied as null,
		// so positions in the list are kept.
		if (object->childObjects)
		{
			ZelList_ZelSceneObject children = ZelListCreate_ZelSceneObject();
			uint64_t count = ZelListGetCount_ZelSceneObject(object->childObjects);
			for (uint64_t i = 1; i <= count; ++i)
				ZelListAppendValue_ZelSceneObject(children, ZelSceneObject_copy(ZelListGetValue_ZelSceneObject(object->childObjects, i)));
			// The field is assigned directly, so the copy's reference to its list has to be taken
			// by hand.
			ZelList_ZelSceneObject_retain(children);
			copy->childObjects = children;
		}
		break;
	case ZelSceneObjectSubType_Text:
		// Text and font are stored without a setter as well; each needs its own retain, or
		// releasing one object would take them from the other.
		ZelText_retain(object->text);
		copy->text = object->text;
		ZelFont_retain(object->textFont);
		copy->textFont = object->textFont;
		copy->textScaleWithScene = object->textScaleWithScene;
		copy->textWrapWidth = object->textWrapWidth;
		break;
	default:
		// Camera and light numbers hold no references: the whole kind part is copied.
		if (holdsNumbersOnly(object->type))
			memcpy((char *)copy + kindPartOffset, (const char *)object + kindPartOffset, kindPartSize);
		break;
	}
	return copy;
}

extern "C" void ZelSceneObject_setFaceCulling(ZelSceneObject object, ZelMesh_FaceCulling faceCulling)
{
	forEachInTree(object, [&](ZelSceneObject o) {
		if (!o->mesh)
			return;
		// The mesh may be shared with other objects, so the setting goes on a copy that replaces
		// it in this object only. Two objects that shared a mesh hold separate ones afterwards.
		ZelMesh copy = ZelMesh_copyShallow(o->mesh);
		ZelMesh_setFaceCulling(copy, faceCulling);
		ZelSceneObject_setMesh(o, copy);
	});
}

extern "C" void ZelSceneObject_setBlendMode(ZelSceneObject object, ZelBlendMode blendMode)
{
	// Groups get the mode too, and ZelSceneObject_drawsSameAs compares it on them.
	forEachInTree(object, [&](ZelSceneObject o) { o->blendMode = blendMode; });
}

// Changes the transform of the top object alone; the objects below follow because their world
// matrices are built from it.
extern "C" void ZelSceneObject_transform(ZelSceneObject object, ZelTransform transform)
{
	if (object)
		object->transform = ZelTransform_composite(object->transform, transform);
}

extern "C" void ZelSceneObject_translate(ZelSceneObject object, ZelPoint3d translation)
{
	if (object)
		object->transform.translation = ZelPoint3d_add(object->transform.translation, translation);
}

extern "C" void ZelSceneObject_scale(ZelSceneObject object, ZelPoint3d scale)
{
	if (!object)
		return;
	// Multiplies axis by axis into the present scale: (2, 2, 2) scaled by (1, 3, 1) becomes (2, 6,
	// 2). The translation stays, unlike in ZelSceneObject_normalize.
	ZelPoint3d &s = object->transform.scale;
	s = ZelPoint3d_make(s.x * scale.x, s.y * scale.y, s.z * scale.z);
}

extern "C" void ZelSceneObject_setTranslation(ZelSceneObject object, ZelPoint3d translation)
{
	if (object)
		object->transform.translation = translation;
}

extern "C" void ZelSceneObject_setScale(ZelSceneObject object, ZelPoint3d scale)
{
	if (object)
		object->transform.scale = scale;
}

// `size` is the full extent along each axis, not half of it.
extern "C" ZelBox ZelBox_make(ZelPoint3d center, ZelPoint3d size)
{
	return ZelBox{center, size};
}

extern "C" ZelBox ZelBox_makeWithPoints(float xmin, float xmax, float ymin, float ymax, float zmin, float zmax)
{
	// Limits 1 and 5 on an axis become center 3 and size 4.
	return ZelBox{ZelPoint3d_make((xmin + xmax) / 2, (ymin + ymax) / 2, (zmin + zmax) / 2), ZelPoint3d_make(xmax - xmin, ymax - ymin, zmax - zmin)};
}

extern "C" ZelBox ZelBox_encapsulate(ZelBox a, ZelBox b)
{
	// Goes back from center and size to limits, since only those can be joined. On one axis,
	// center 0 size 2 (-1 to 1) and center 3 size 2 (2 to 4) join to -1 to 4: center 1.5, size 5.
	// A box of size 0 still counts as a point.
	auto lo = [](float ca, float sa, float cb, float sb) { return std::fmin(ca - sa / 2, cb - sb / 2); };
	auto hi = [](float ca, float sa, float cb, float sb) { return std::fmax(ca + sa / 2, cb + sb / 2); };
	return ZelBox_makeWithPoints(lo(a.center.x, a.size.x, b.center.x, b.size.x), hi(a.center.x, a.size.x, b.center.x, b.size.x),
								 lo(a.center.y, a.size.y, b.center.y, b.size.y), hi(a.center.y, a.size.y, b.center.y, b.size.y),
								 lo(a.center.z, a.size.z, b.center.z, b.size.z), hi(a.center.z, a.size.z, b.center.z, b.size.z));
}

// Covers the object's own mesh and not its children. When it returns false, `box` has not been
// written.
extern "C" bool ZelSceneObject_meshBounds(ZelSceneObject object, ZelBox *box, const float *world)
{
	if (!object || ZelSceneObject_getVertexCount(object) < 1)
		return false;
	// These objects add only their world position, as a box of size 0; their vertices do not enter
	// the bounds.
	if (object->isRealSize || object->type == ZelSceneObjectSubType_Text)
	{
		*box = ZelBox{ZelPoint3d_make(world[12], world[13], world[14]), ZelPoint3d_make(0, 0, 0)};
		return true;
	}
	*box = ZelMesh_bounds(object->mesh, world);
	// The shader's factor widens the box around its unchanged center: size 2 with factor 1.5
	// becomes 3.
	if (object->shader)
		box->size = ZelPoint3d_multiply(box->size, object->shader->boundsScale);
	return true;
}

// The box is in the space the top object sits in, with that object's own transform applied. A tree
// without vertices gives size 0 at the origin.
extern "C" ZelBox ZelSceneObject_bounds(ZelSceneObject object)
{
	ZelBox result{ZelPoint3d_make(0, 0, 0), ZelPoint3d_make(0, 0, 0)};
	bool any = false;
	ZelSceneObject_visit(object, [&](ZelSceneObject o, const float *world) {
		ZelBox box;
		if (ZelSceneObject_meshBounds(o, &box, world))
		{
			// The first box replaces the initial one instead of joining it. Otherwise the origin
			// would always be inside: a mesh from 10 to 12 would report 0 to 12.
			result = any ? ZelBox_encapsulate(result, box) : box;
			any = true;
		}
		return true;
	});
	return result;
}

extern "C" void ZelSceneObject_center(ZelSceneObject object)
{
	// The bounds already include the present translation, so subtracting their center brings it to
	// the origin: translation 1 with bounds centered on 3 becomes -2, moving the center from 3 to
	// 0.
	if (object)
		object->transform.translation = ZelPoint3d_subtract(object->transform.translation, ZelSceneObject_bounds(object).center);
}

extern "C" void ZelSceneObject_normalize(ZelSceneObject object)
{
	if (!object)
		return;
	ZelPoint3d size = ZelSceneObject_bounds(object).size;
	float s = std::fmax(std::fmax(size.x, size.y), size.z);
	// A tree with no vertices, or one that is a single point, has no side to scale by; it is left
	// as it is instead of dividing by about 0.
	if (std::fabs(s) < 0.00001f)
		return;
	// Makes the longest side 1: size (4, 2, 1) gives f = 0.25 and then (1, 0.5, 0.25). The
	// translation is multiplied as well, so the object shrinks or grows about the origin of its
	// parent's space.
	float f = (float)(1.0 / s);
	object->transform.scale = ZelPoint3d_multiply(object->transform.scale, f);
	object->transform.translation = ZelPoint3d_multiply(object->transform.translation, f);
}

namespace
{
/// The vertex and element counts of the object's own mesh (0 and 0 without one).
void ownCounts(ZelSceneObject object, uint32_t *vertexCount, uint32_t *elementCount)
{
	*vertexCount = *elementCount = 0;
	if (!object || !object->mesh)
		return;
	// The call fills all the buffer pointers, but only the two counts are used.
	float *positions, *normals, *coordinates, *colors;
	uint32_t *elements;
	ZelMesh_getCPUBuffers(object->mesh, vertexCount, &positions, &normals, &coordinates, &colors, elementCount, &elements);
}
}

extern "C" uint64_t ZelSceneObject_getVertexCount(ZelSceneObject object)
{
	uint32_t vertexCount, elementCount;
	ownCounts(object, &vertexCount, &elementCount);
	return vertexCount;
}

extern "C" uint64_t ZelSceneObject_getElementCount(ZelSceneObject object)
{
	uint32_t vertexCount, elementCount;
	ownCounts(object, &vertexCount, &elementCount);
	return elementCount;
}

extern "C" void ZelSceneObject_getStatistics(ZelSceneObject object, uint64_t *descendantCount, uint64_t *totalVertexCount, uint64_t *totalElementCount)
{
	// Adds to the three counters without clearing them, so the caller must start them at 0 and may
	// sum over several trees. Each group contributes its direct children: a root with 2 children,
	// one a group of 3, counts 5, the root itself not included.
	forEachInTree(object, [&](ZelSceneObject o) {
		if (o->type == ZelSceneObjectSubType_Group)
			*descendantCount += ZelListGetCount_ZelSceneObject(o->childObjects);
		*totalVertexCount += ZelSceneObject_getVertexCount(o);
		*totalElementCount += ZelSceneObject_getElementCount(o);
	});
}

namespace
{
// The first three values index the arrays in ZelSceneObject_flatten and must keep this order.
// NoClass lies past their end, so it has to be filtered out before indexing.
enum PrimitiveClass
{
	Triangles = 0,
	Lines = 1,
	Points = 2,
	NoClass = 3,
};

// Strips and fans share a class with separate triangles or lines, because flattening unrolls them.
PrimitiveClass classOf(ZelMesh_ElementAssemblyMethod method)
{
	switch (method)
	{
	case ZelMesh_IndividualTriangles:
	case ZelMesh_TriangleStrip:
	case ZelMesh_TriangleFan:
		return Triangles;
	case ZelMesh_IndividualLines:
	case ZelMesh_LineStrip:
		return Lines;
	case ZelMesh_Points:
		return Points;
	default:
		return NoClass;
	}
}

// Totals for one primitive class. The first walk of ZelSceneObject_flatten fills the counts, the
// buffers are allocated from them, and the second walk advances the two written counters as it
// fills the buffers.
struct FlatClass
{
	uint64_t vertexCount = 0, primitiveCount = 0;
	ZelMesh_FaceCulling faceCulling = ZelMesh_CullBackfaces;
	double primitiveSize = 0;
	float *positions = nullptr, *normals = nullptr, *coordinates = nullptr, *colors = nullptr;
	uint32_t *elements = nullptr;
	uint64_t verticesWritten = 0, elementsWritten = 0;
};
}

// Bakes the world transforms into new meshes, one per primitive class, in two walks: count, then
// write. Both walks must accept the same meshes, or the buffers would not fit. The result has no
// shader and no vertex colors, and is null when there are no primitives at all.
extern "C" ZelSceneObject ZelSceneObject_flatten(ZelSceneObject object)
{
	if (!object)
		return nullptr;
	FlatClass classes[3];
	ZelSceneObject_visit(object, [&](ZelSceneObject o, const float *) {
		if (!o->mesh)
			return true;
		PrimitiveClass c = classOf(ZelMesh_getElementAssemblyMethod(o->mesh));
		if (c == NoClass)
			return true;
		classes[c].vertexCount += ZelSceneObject_getVertexCount(o);
		classes[c].primitiveCount += ZelMesh_getSplitPrimitiveCount(o->mesh);
		// A merged mesh has room for one setting, so the last mesh visited in each class decides
		// it.
		if (c == Triangles)
			classes[c].faceCulling = ZelMesh_getFaceCulling(o->mesh);
		else
			classes[c].primitiveSize = ZelMesh_getPrimitiveSize(o->mesh);
		return true;
	});
	if (!classes[Triangles].primitiveCount && !classes[Lines].primitiveCount && !classes[Points].primitiveCount)
		return nullptr;
	// Indices per triangle, line and point: 10 triangles need room for 30 elements.
	const uint64_t perPrimitive[3] = {3, 2, 1};
	for (int c = 0; c < 3; ++c)
		if (classes[c].primitiveCount)
			ZelMesh_allocateCPUBuffers((uint32_t)classes[c].vertexCount, &classes[c].positions, &classes[c].normals, &classes[c].coordinates, nullptr,
									   (uint32_t)(classes[c].primitiveCount * perPrimitive[c]), &classes[c].elements);

	// Shared by all the classes: one mesh with coordinates keeps the coordinate buffers of all of
	// them.
	bool sawCoordinates = false;
	ZelSceneObject_visit(object, [&](ZelSceneObject o, const float *world) {
		if (!o->mesh)
			return true;
		ZelMesh_ElementAssemblyMethod method = ZelMesh_getElementAssemblyMethod(o->mesh);
		PrimitiveClass c = classOf(method);
		if (c == NoClass || !classes[c].primitiveCount)
			return true;
		FlatClass &flat = classes[c];
		uint32_t vertexCount = 0, elementCount = 0;
		float *positions, *normals, *coordinates, *colors;
		uint32_t *elements;
		ZelMesh_getCPUBuffers(o->mesh, &vertexCount, &positions, &normals, &coordinates, &colors, &elementCount, &elements);
		if (coordinates)
			sawCoordinates = true;
		// Where this mesh starts in the merged vertices. With 4 vertices already written, its
		// index 0 becomes 4.
		uint64_t base = flat.verticesWritten;
		for (uint32_t v = 0; v < vertexCount; ++v)
		{
			ZelPoint3d p = ZelTransform_transformPoint(world, ZelPoint3d_make(positions[3 * v], positions[3 * v + 1], positions[3 * v + 2]));
			float *to = flat.positions + 3 * (base + v);
			to[0] = p.x, to[1] = p.y, to[2] = p.z;
			float *normalTo = flat.normals + 3 * (base + v);
			if (normals)
			{
				// Only the upper 3 by 3 part of the matrix is applied: a normal is a direction,
				// which a translation must not move.
				const float *n = normals + 3 * v;
				normalTo[0] = world[0] * n[0] + world[4] * n[1] + world[8] * n[2];
				normalTo[1] = world[1] * n[0] + world[5] * n[1] + world[9] * n[2];
				normalTo[2] = world[2] * n[0] + world[6] * n[1] + world[10] * n[2];
			}
			else
				normalTo[0] = normalTo[1] = 0, normalTo[2] = 1;
			float *coordinateTo = flat.coordinates + 2 * (base + v);
			if (coordinates)
				coordinateTo[0] = coordinates[2 * v], coordinateTo[1] = coordinates[2 * v + 1];
			else
				coordinateTo[0] = coordinateTo[1] = 0;
		}
		flat.verticesWritten += vertexCount;

		// A mesh without elements uses its vertices in order, as if its indices were 0, 1, 2 and
		// so on.
		uint64_t n = elements ? elementCount : vertexCount;
		auto e = [&](uint64_t k) -> uint32_t { return (uint32_t)(base + (elements ? elements[k] : k)); };
		// The buffer was sized from ZelMesh_getSplitPrimitiveCount, so the loops below must not
		// emit more primitives than that counts.
		auto emit = [&](uint32_t index) { flat.elements[flat.elementsWritten++] = index; };
		switch (method)
		{
		// Rounding down drops an incomplete last triangle: 8 indices emit 6.
		case ZelMesh_IndividualTriangles:
			for (uint64_t k = 0; k < 3 * (n / 3); ++k)
				emit(e(k));
			break;
		case ZelMesh_IndividualLines:
			for (uint64_t k = 0; k < 2 * (n / 2); ++k)
				emit(e(k));
			break;
		case ZelMesh_Points:
			for (uint64_t k = 0; k < n; ++k)
				emit(e(k));
			break;
		// Odd triangles swap their first two corners to keep the winding, on which culling
		// depends: 0, 1, 2, 3 gives (0, 1, 2) and (2, 1, 3).
		case ZelMesh_TriangleStrip:
			for (uint64_t k = 2; k < n; ++k)
				if (k % 2 == 0)
					emit(e(k - 2)), emit(e(k - 1)), emit(e(k));
				else
					emit(e(k - 1)), emit(e(k - 2)), emit(e(k));
			break;
		// The triangles all share the first vertex: 0, 1, 2, 3 gives (0, 1, 2) and (0, 2, 3).
		case ZelMesh_TriangleFan:
			for (uint64_t k = 2; k < n; ++k)
				emit(e(0)), emit(e(k - 1)), emit(e(k));
			break;
		// Inner vertices are used twice: 0, 1, 2 gives (0, 1) and (1, 2).
		case ZelMesh_LineStrip:
			for (uint64_t k = 1; k < n; ++k)
				emit(e(k - 1)), emit(e(k));
			break;
		}
		return true;
	});

	ZelSceneObject meshObjects[3] = {};
	// In the order of PrimitiveClass, since both are indexed by `c`.
	const ZelMesh_ElementAssemblyMethod methods[3] = {ZelMesh_IndividualTriangles, ZelMesh_IndividualLines, ZelMesh_Points};
	int made = 0;
	for (int c = 0; c < 3; ++c)
	{
		FlatClass &flat = classes[c];
		if (!flat.primitiveCount)
			continue;
		// No source mesh had coordinates, so the buffer holds only zeros; it is dropped and the
		// mesh is made without one.
		if (!sawCoordinates)
		{
			free(flat.coordinates);
			flat.coordinates = nullptr;
		}
		ZelMesh mesh = ZelMesh_makeFromCPUBuffers((uint32_t)flat.vertexCount, flat.positions, flat.normals, flat.coordinates, nullptr,
												  (uint32_t)flat.elementsWritten, flat.elements, methods[c]);
		if (c == Triangles)
			ZelMesh_setFaceCulling(mesh, flat.faceCulling);
		else
			ZelMesh_setPrimitiveSize(mesh, flat.primitiveSize);
		// The vertices are already in world space, so any transform but the identity would apply
		// twice.
		meshObjects[c] = ZelSceneObject_makeMesh(mesh, nullptr, ZelTransform_makeIdentity());
		++made;
	}
	// A single class comes back as a bare mesh object; only two or three are wrapped in a group,
	// triangles first, then lines, then points.
	if (made == 1)
		for (ZelSceneObject meshObject : meshObjects)
			if (meshObject)
				return meshObject;
	ZelList_ZelSceneObject children = ZelListCreate_ZelSceneObject();
	for (ZelSceneObject meshObject : meshObjects)
		if (meshObject)
			ZelListAppendValue_ZelSceneObject(children, meshObject);
	return ZelSceneObject_makeGroup(children, ZelTransform_makeIdentity());
}
