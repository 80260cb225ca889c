/*
 * Builds, frees, reads and changes the nodes of a scene tree. Makers start from
 * ZelSceneObject_makeEmpty, which gives a zeroed, registered record, then set the type and fill in
 * the fields of that kind, retaining what they keep. Child list, camera, light and text fields
 * overlap in one union, so the type decides which of them may be read, written or released. That
 * is why getters and setters for these fields test the type first, and why ZelSceneObject_setType
 * and ZelSceneObject_free both go through clearKindPart. Name, mesh and shader lie outside the
 * union and can be held by an object of any kind.
 */
#include "ZelSceneObject.h"

#include "ZelList_ZelSceneObject.h"
#include "ZelShaderBuiltins.h"

#include "ZelHeap.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>

ZEL_TYPE_MODULE_DETAILS(ZelSceneObject, "3D Object", "A 3D object or scene", "[\"scenegraph\",\"layer\"]",
	"[\"ZelMesh\",\"ZelShader\",\"ZelTransform\",\"ZelFont\"]")

namespace
{
// Holds the last id handed out. Counting starts at 1, which leaves 0 for objects that were never
// given an id.
std::atomic<uint64_t> nextId{0};

// Kinds grouped by the union member they use. Two kinds of the same family can exchange their type
// without their stored fields changing meaning.
enum class Family
{
	None,
	Group,
	Camera,
	Light,
	Text,
};

Family familyOf(ZelSceneObjectSubType type)
{
	switch (type)
	{
	case ZelSceneObjectSubType_Group:
		return Family::Group;
	case ZelSceneObjectSubType_PerspectiveCamera:
	case ZelSceneObjectSubType_StereoCamera:
	case ZelSceneObjectSubType_OrthographicCamera:
	case ZelSceneObjectSubType_FisheyeCamera:
		return Family::Camera;
	case ZelSceneObjectSubType_AmbientLight:
	case ZelSceneObjectSubType_PointLight:
	case ZelSceneObjectSubType_Spotlight:
		return Family::Light;
	case ZelSceneObjectSubType_Text:
		return Family::Text;
	// Empty and Mesh land here, as does any value outside the enum: they keep nothing in the
	// union.
	default:
		return Family::None;
	}
}

/// Releases what the kind-specific part holds and zeroes it.
void clearKindPart(ZelSceneObject object)
{
	// The union does not record which member is in use, so object->type must still be the old kind
	// when this runs. Camera and light parts are plain numbers and need no release.
	switch (familyOf(object->type))
	{
	case Family::Group:
		ZelList_ZelSceneObject_release(object->childObjects);
		break;
	case Family::Text:
		ZelText_release(object->text);
		ZelFont_release(object->textFont);
		break;
	default:
		break;
	}
	// Wiping after the release matters in ZelSceneObject_setType, where the object lives on: a
	// stale pointer left here would be read as a field of the new kind, or released a second time.
	object->textFont = ZelFont{};  // the largest member: zeroes every other one too
	object->text = nullptr;
	object->textScaleWithScene = false;
	object->textWrapWidth = 0;
	object->lightColor = ZelColor{0, 0, 0, 0};
	object->lightBrightness = object->lightRange = object->lightCone = object->lightSharpness = 0;
	object->childObjects = nullptr;
}

/// Stores `value` in `field`, retaining it before releasing the value it replaces.
template <typename T>
void replaceHeld(T &field, T value, void (*retain)(T), void (*release)(T))
{
	// With the opposite order, storing the value that is already there could free it when this
	// field holds its only reference, and the retain would then touch freed memory.
	retain(value);
	release(field);
	field = value;
}

// Limits the value to 0 ... 1: 2.5 gives 1, -0.3 gives 0 and 0.4 stays as it is.
float clampSharpness(float sharpness)
{
	// NaN needs its own test, because fmin returns its other argument for NaN and the result would
	// depend on that quirk alone.
	if (std::isnan(sharpness))
		return 1;
	float value = std::fmin(sharpness, 1.f);
	return value > 0 ? value : 0;
}

// Takes the rotation in degrees and hands ZelTransform_makeEuler radians, so 90 becomes about
// 1.5708. Depth scale is 1 because the quads it serves are flat.
ZelTransform makeEulerDegrees(ZelPoint3d center, ZelPoint3d rotation, double width, double height)
{
	const float toRadians = 0.017453292f;
	return ZelTransform_makeEuler(center, ZelPoint3d_make(rotation.x * toRadians, rotation.y * toRadians, rotation.z * toRadians),
								  ZelPoint3d_make((float)width, (float)height, 1));
}

// Shared start of the four camera makers. Camera numbers it does not set stay 0 from the zeroed
// record, so a perspective camera reports width 0 and an orthographic one field of view 0.
ZelSceneObject makeCamera(ZelSceneObjectSubType type, ZelText name, ZelTransform transform, float distanceMin, float distanceMax)
{
	ZelSceneObject object = ZelSceneObject_makeEmpty();
	object->type = type;
	ZelText_retain(name);
	object->name = name;
	object->transform = transform;
	object->cameraDistanceMin = distanceMin;
	object->cameraDistanceMax = distanceMax;
	return object;
}

ZelSceneObject makeLight(ZelSceneObjectSubType type, const char *name, ZelColor color, float brightness, ZelTransform transform)
{
	ZelSceneObject object = ZelSceneObject_makeEmpty();
	object->type = type;
	object->name = ZelText_make(name);
	// ZelText_make returns a text nobody holds yet; this retain is the reference that
	// ZelSceneObject_free later gives back.
	ZelText_retain(object->name);
	object->transform = transform;
	object->lightColor = color;
	object->lightBrightness = brightness;
	return object;
}

// Keeps the image's proportions while one side is given. For an image of 400 x 200 pixels and size
// 1, fixedDimension 0 gives a quad 1 wide and 0.5 high; any other value gives one 2 wide and 1
// high. It reads the image directly, so callers must rule out NULL first.
void imageQuadSize(ZelImage image, double size, int32_t fixedDimension, double *width, double *height)
{
	double wide = (double)image->pixelsWide, high = (double)image->pixelsHigh;
	if (fixedDimension == 0)
	{
		*width = size;
		*height = high * size / wide;
	}
	else
	{
		*width = size * wide / high;
		*height = size;
	}
}
}

extern "C" uint64_t ZelSceneObject_getNextId(void)
{
	// fetch_add returns the value before the addition, so adding 1 gives the caller the new count.
	// The addition is atomic, so two threads cannot get the same id.
	return nextId.fetch_add(1, std::memory_order_seq_cst) + 1;
}

extern "C" ZelSceneObject ZelSceneObject_makeEmpty(void)
{
	// Zeroed memory makes name, mesh, shader and the whole union start as NULL or 0, so a maker
	// only sets what differs and an object dropped half filled can still be freed.
	ZelSceneObject object = (ZelSceneObject)calloc(1, sizeof(_ZelSceneObject));
	if (!object)
		abort();
	// Ties the record to ZelSceneObject_free, the function that gives back what the object holds
	// before its memory goes.
	ZelRegisterF(object, ZelSceneObject_free, "ZelSceneObject", __LINE__, __func__, "so");
	object->type = ZelSceneObjectSubType_Empty;
	// Identity is set explicitly because it has scale 1, which zeroed memory does not provide.
	object->transform = ZelTransform_makeIdentity();
	object->blendMode = ZelBlendMode_Normal;
	return object;
}

extern "C" void ZelSceneObject_free(void *record)
{
	ZelSceneObject object = (ZelSceneObject)record;
	ZelText_release(object->name);
	ZelMesh_release(object->mesh);
	ZelShader_release(object->shader);
	// Must come before free and with the type untouched, since the type selects which union fields
	// are released.
	clearKindPart(object);
	free(object);
}

extern "C" void ZelSceneObject_retain(ZelSceneObject object)
{
	if (object)
		ZelRetain(object);
}

extern "C" void ZelSceneObject_release(ZelSceneObject object)
{
	if (object)
		ZelRelease(object);
}

extern "C" bool ZelSceneObject_isPopulated(ZelSceneObject object)
{
	// Looks at the type only: a group without children or a mesh object without a mesh still
	// counts as populated.
	return object && object->type != ZelSceneObjectSubType_Empty;
}

extern "C" ZelSceneObject ZelSceneObject_makeGroup(ZelList_ZelSceneObject childObjects, ZelTransform transform)
{
	ZelSceneObject object = ZelSceneObject_makeEmpty();
	object->type = ZelSceneObjectSubType_Group;
	// The group keeps the caller's list itself, not a copy, so later changes to that list show up
	// in the group.
	ZelList_ZelSceneObject_retain(childObjects);
	object->childObjects = childObjects;
	object->transform = transform;
	return object;
}

extern "C" ZelSceneObject ZelSceneObject_makeMesh(ZelMesh mesh, ZelShader shader, ZelTransform transform)
{
	ZelSceneObject object = ZelSceneObject_makeEmpty();
	object->type = ZelSceneObjectSubType_Mesh;
	// Only a missing shader on a real mesh is replaced. The default shader is retained below like
	// one the caller passed, so both cases are released the same way.
	if (mesh && !shader)
		shader = ZelShader_makeDefaultShader();
	ZelMesh_retain(mesh);
	object->mesh = mesh;
	ZelShader_retain(shader);
	object->shader = shader;
	object->transform = transform;
	return object;
}

extern "C" ZelSceneObject ZelSceneObject_makeQuad(ZelShader shader, ZelPoint3d center, ZelPoint3d rotation, double width, double height)
{
	// Passing a NULL shader is allowed here, since ZelSceneObject_makeMesh then supplies the
	// default one.
	return ZelSceneObject_makeMesh(ZelMesh_makeQuadWithoutNormals(), shader, makeEulerDegrees(center, rotation, width, height));
}

extern "C" ZelSceneObject ZelSceneObject_makeQuadWithNormals(ZelShader shader, ZelPoint3d center, ZelPoint3d rotation, double width, double height)
{
	return ZelSceneObject_makeMesh(ZelMesh_makeQuad(), shader, makeEulerDegrees(center, rotation, width, height));
}

extern "C" ZelSceneObject ZelSceneObject_makeImage(ZelImage image, ZelPoint3d center, ZelPoint3d rotation, double size, int32_t fixedDimension, double alpha)
{
	// Tested before imageQuadSize, which reads the pixel dimensions through the pointer.
	if (!image)
		return nullptr;
	double width, height;
	imageQuadSize(image, size, fixedDimension, &width, &height);
	return ZelSceneObject_makeQuad(ZelShader_makeUnlitImageShader(image, alpha), center, rotation, (float)width, (float)height);
}

extern "C" ZelSceneObject ZelSceneObject_makeLitImage(ZelImage image, ZelPoint3d center, ZelPoint3d rotation, double size, int32_t fixedDimension,
													  double alpha, ZelColor highlightColor, double shininess)
{
	if (!image)
		return nullptr;
	double width, height;
	imageQuadSize(image, size, fixedDimension, &width, &height);
	// Uses the quad with normals because the lit shader needs a surface direction, whereas the
	// unlit image maker does without.
	return ZelSceneObject_makeQuadWithNormals(ZelShader_makeLitImageShader(image, alpha, highlightColor, shininess), center, rotation, (float)width,
											  (float)height);
}

extern "C" ZelSceneObject ZelSceneObject_makeText(ZelText text, ZelFont font, ZelBoolean scaleWithScene, float wrapWidth)
{
	ZelSceneObject object = ZelSceneObject_makeEmpty();
	object->type = ZelSceneObjectSubType_Text;
	ZelText_retain(text);
	object->text = text;
	// The font is stored by value, but it carries a reference of its own, so it is retained here
	// and released in clearKindPart.
	ZelFont_retain(font);
	object->textFont = font;
	object->textScaleWithScene = scaleWithScene != 0;
	object->textWrapWidth = wrapWidth;
	return object;
}

extern "C" ZelSceneObject ZelSceneObject_makePerspectiveCamera(ZelText name, ZelTransform transform, float fieldOfView, float distanceMin, float distanceMax)
{
	// The name, transform and depth limits are set in makeCamera; only what is particular to the
	// kind is added here and in the makers below.
	ZelSceneObject object = makeCamera(ZelSceneObjectSubType_PerspectiveCamera, name, transform, distanceMin, distanceMax);
	object->cameraFieldOfView = fieldOfView;
	return object;
}

extern "C" ZelSceneObject ZelSceneObject_makeStereoCamera(ZelText name, ZelTransform transform, float fieldOfView, float distanceMin, float distanceMax,
														  float confocalDistance, float intraocularDistance)
{
	ZelSceneObject object = makeCamera(ZelSceneObjectSubType_StereoCamera, name, transform, distanceMin, distanceMax);
	object->cameraFieldOfView = fieldOfView;
	object->cameraConfocalDistance = confocalDistance;
	object->cameraIntraocularDistance = intraocularDistance;
	return object;
}

extern "C" ZelSceneObject ZelSceneObject_makeOrthographicCamera(ZelText name, ZelTransform transform, float width, float distanceMin, float distanceMax)
{
	ZelSceneObject object = makeCamera(ZelSceneObjectSubType_OrthographicCamera, name, transform, distanceMin, distanceMax);
	object->cameraWidth = width;
	return object;
}

extern "C" ZelSceneObject ZelSceneObject_makeFisheyeCamera(ZelText name, ZelTransform transform, float fieldOfView, float distanceMin, float distanceMax,
														   float vignetteWidth, float vignetteSharpness)
{
	ZelSceneObject object = makeCamera(ZelSceneObjectSubType_FisheyeCamera, name, transform, distanceMin, distanceMax);
	object->cameraFieldOfView = fieldOfView;
	object->cameraVignetteWidth = vignetteWidth;
	object->cameraVignetteSharpness = vignetteSharpness;
	return object;
}

extern "C" ZelSceneObject ZelSceneObject_makeDefaultCamera(void)
{
	ZelText name = ZelText_make("default camera");
	// The name arrives without a holder and is retained in makeCamera, so the camera alone owns
	// it. The object itself is returned unheld, and each call makes a new one.
	ZelSceneObject camera = ZelSceneObject_makePerspectiveCamera(
		name, ZelTransform_makeEuler(ZelPoint3d_make(0, 0, 1), ZelPoint3d_make(0, 0, 0), ZelPoint3d_make(1, 1, 1)), 90, 0.1f, 10);
	return camera;
}

extern "C" ZelSceneObject ZelSceneObject_makeAmbientLight(ZelColor color, float brightness)
{
	// Ambient light has no place or reach, so it gets the identity transform, and its range, cone
	// and sharpness stay 0.
	return makeLight(ZelSceneObjectSubType_AmbientLight, "Ambient Light", color, brightness, ZelTransform_makeIdentity());
}

extern "C" ZelSceneObject ZelSceneObject_makePointLight(ZelColor color, float brightness, ZelPoint3d position, float range, float sharpness)
{
	// The position becomes the translation of an unrotated, unscaled transform, so
	// ZelSceneObject_getTranslation gives it back. The cone stays 0.
	ZelSceneObject object = makeLight(ZelSceneObjectSubType_PointLight, "Point Light", color, brightness,
									  ZelTransform_makeEuler(position, ZelPoint3d_make(0, 0, 0), ZelPoint3d_make(1, 1, 1)));
	object->lightRange = range;
	object->lightSharpness = clampSharpness(sharpness);
	return object;
}

extern "C" ZelSceneObject ZelSceneObject_makeSpotlight(ZelColor color, ZelTransform transform, float brightness, float cone, float range, float sharpness)
{
	ZelSceneObject object = makeLight(ZelSceneObjectSubType_Spotlight, "Spot Light", color, brightness, transform);
	object->lightCone = cone;
	object->lightRange = range;
	object->lightSharpness = clampSharpness(sharpness);
	return object;
}

namespace
{
// Radians, because the table below goes straight to ZelTransform_makeEuler and not through
// makeEulerDegrees.
const float halfPi = 1.5707964f, pi = 3.1415927f;
const struct
{
	ZelPoint3d position, rotation;
} cubeFaces[6] = {
	{{0, 0, 0.5f, 0}, {0, 0, 0, 0}},
	{{-0.5f, 0, 0, 0}, {0, -halfPi, 0, 0}},
	{{0.5f, 0, 0, 0}, {0, halfPi, 0, 0}},
	{{0, 0, -0.5f, 0}, {0, pi, 0, 0}},
	{{0, 0.5f, 0, 0}, {-halfPi, 0, 0, 0}},
	{{0, -0.5f, 0, 0}, {halfPi, 0, 0, 0}},
};

// Builds six mesh objects and puts them in one group. The faces keep their table placement
// relative to the cube, and the caller's transform goes on the group, so it moves, turns and
// scales them together. A NULL shader affects its own face only, which then gets the default.
ZelSceneObject makeCubeOfFaces(ZelMesh faceMeshes[6], ZelShader shaders[6], ZelTransform transform)
{
	ZelList_ZelSceneObject faces = ZelListCreate_ZelSceneObject();
	for (int i = 0; i < 6; ++i)
		ZelListAppendValue_ZelSceneObject(
			faces, ZelSceneObject_makeMesh(faceMeshes[i], shaders[i],
										   ZelTransform_makeEuler(cubeFaces[i].position, cubeFaces[i].rotation, ZelPoint3d_make(1, 1, 1))));
	return ZelSceneObject_makeGroup(faces, transform);
}

// Keeps a grid count within 2 ... 512: 1 and -5 give 2, 1000 gives 512.
int64_t clampCount(int64_t count)
{
	return count < 2 ? 2 : count > 512 ? 512 : count;
}
}

extern "C" ZelSceneObject ZelSceneObject_makeCube(ZelShader front, ZelShader left, ZelShader right, ZelShader back, ZelShader top, ZelShader bottom,
												  ZelTransform transform)
{
	ZelMesh quad = ZelMesh_makeQuad();
	// The six faces share one quad, and each face object takes its own reference to it.
	ZelMesh meshes[6] = {quad, quad, quad, quad, quad, quad};
	ZelShader shaders[6] = {front, left, right, back, top, bottom};
	return makeCubeOfFaces(meshes, shaders, transform);
}

extern "C" ZelSceneObject ZelSceneObject_makeCubeMulti(int64_t columns, int64_t rows, int64_t slices, ZelShader front, ZelShader left, ZelShader right,
													   ZelShader back, ZelShader top, ZelShader bottom, ZelTransform transform)
{
	columns = clampCount(columns);
	rows = clampCount(rows);
	slices = clampCount(slices);
	// Opposite faces share a grid, and faces that meet use the same count along their common edge.
	// With 10 columns, 4 rows and 6 slices, front and back are 10 x 4, the sides 6 x 4, top and
	// bottom 10 x 6.
	ZelMesh frontBack = ZelMesh_makePlane(columns, rows);
	ZelMesh sides = ZelMesh_makePlane(slices, rows);
	ZelMesh topBottom = ZelMesh_makePlane(columns, slices);
	ZelMesh meshes[6] = {frontBack, sides, sides, frontBack, topBottom, topBottom};
	ZelShader shaders[6] = {front, left, right, back, top, bottom};
	return makeCubeOfFaces(meshes, shaders, transform);
}

extern "C" ZelSceneObject ZelSceneObject_makeCube_ZelCubemap(ZelCubemap cubemap, ZelTransform transform)
{
	// Asks for 2 along each axis, the smallest count clampCount lets through. The images must be
	// passed in the parameter order front, left, right, back, top, bottom.
	return ZelSceneObject_makeCubeMulti(
		2, 2, 2, ZelShader_make_ZelImage(ZelCubemap_getFront(cubemap)), ZelShader_make_ZelImage(ZelCubemap_getLeft(cubemap)),
		ZelShader_make_ZelImage(ZelCubemap_getRight(cubemap)), ZelShader_make_ZelImage(ZelCubemap_getBack(cubemap)),
		ZelShader_make_ZelImage(ZelCubemap_getTop(cubemap)), ZelShader_make_ZelImage(ZelCubemap_getBottom(cubemap)), transform);
}

extern "C" ZelSceneObject ZelSceneObject_makeCube1(ZelShader shader, ZelTransform transform)
{
	// Gives a single mesh object with one shader, unlike the six-shader makers, which return a
	// group. ZelSceneObject_getShader therefore works on this result but gives NULL for theirs.
	return ZelSceneObject_makeMesh(ZelMesh_makeCube(), shader, transform);
}

extern "C" ZelSceneObject ZelSceneObject_makeCube_ZelShader(ZelShader shader, ZelTransform transform)
{
	return ZelSceneObject_makeCube1(shader, transform);
}

extern "C" ZelSceneObject ZelSceneObject_makeCube_ZelImage(ZelImage image, ZelTransform transform)
{
	return ZelSceneObject_makeCube1(ZelShader_make_ZelImage(image), transform);
}

extern "C" ZelSceneObject ZelSceneObject_makeCube_ZelColor(ZelColor color, ZelTransform transform)
{
	return ZelSceneObject_makeCube1(ZelShader_make_ZelColor(color), transform);
}

// Accessors.

extern "C" ZelSceneObjectSubType ZelSceneObject_getType(ZelSceneObject object)
{
	return object ? object->type : ZelSceneObjectSubType_Empty;
}

extern "C" uint64_t ZelSceneObject_getId(ZelSceneObject object)
{
	return object ? object->id : 0;
}

extern "C" ZelText ZelSceneObject_getName(ZelSceneObject object)
{
	// Lent without a retain: the pointer is good only while the object keeps this name, so a
	// caller that needs it longer must retain it.
	return object ? object->name : nullptr;
}

extern "C" ZelTransform ZelSceneObject_getTransform(ZelSceneObject object)
{
	return object ? object->transform : ZelTransform_makeIdentity();
}

extern "C" ZelPoint3d ZelSceneObject_getTranslation(ZelSceneObject object)
{
	return object ? object->transform.translation : ZelPoint3d_make(0, 0, 0);
}

extern "C" ZelMesh ZelSceneObject_getMesh(ZelSceneObject object)
{
	return object ? object->mesh : nullptr;
}

extern "C" ZelShader ZelSceneObject_getShader(ZelSceneObject object)
{
	return object ? object->shader : nullptr;
}

extern "C" bool ZelSceneObject_isRealSize(ZelSceneObject object)
{
	return object && object->isRealSize;
}

extern "C" bool ZelSceneObject_shouldPreservePhysicalSize(ZelSceneObject object)
{
	return object && object->preservePhysicalSize;
}

extern "C" ZelBlendMode ZelSceneObject_getBlendMode(ZelSceneObject object)
{
	return object ? object->blendMode : ZelBlendMode_Normal;
}

extern "C" ZelList_ZelSceneObject ZelSceneObject_getChildObjects(ZelSceneObject object)
{
	// The type test protects the union: in a text or camera object the same bytes hold other data
	// and would be returned as a list pointer.
	return object && object->type == ZelSceneObjectSubType_Group ? object->childObjects : nullptr;
}

// The kind-specific getters read only the part of their own family, so an
// object of another kind gives the defaults (its storage holds other fields).
#define KIND_GETTER(Type, function, family, field, fallback)                \
	extern "C" Type function(ZelSceneObject object)                         \
	{                                                                       \
		return object && familyOf(object->type) == (family) ? object->field \
															: (fallback);   \
	}

// The test is on the family, not the exact kind, so asking any camera for its width is valid and
// gives 0 where none was set. The fallback is evaluated only when the test fails. The light
// colour's fallback needs its parentheses, because the commas inside the braces would otherwise
// split it into several macro arguments.
KIND_GETTER(ZelText, ZelSceneObject_getText, Family::Text, text, nullptr)
KIND_GETTER(ZelFont, ZelSceneObject_getTextFont, Family::Text, textFont, ZelFont_makeDefault())
KIND_GETTER(bool, ZelSceneObject_shouldTextScaleWithScene, Family::Text, textScaleWithScene, false)
KIND_GETTER(float, ZelSceneObject_getTextWrapWidth, Family::Text, textWrapWidth, 0.f)
KIND_GETTER(float, ZelSceneObject_getCameraFieldOfView, Family::Camera, cameraFieldOfView, 0.f)
KIND_GETTER(float, ZelSceneObject_getCameraWidth, Family::Camera, cameraWidth, 0.f)
KIND_GETTER(float, ZelSceneObject_getCameraDistanceMin, Family::Camera, cameraDistanceMin, 0.f)
KIND_GETTER(float, ZelSceneObject_getCameraDistanceMax, Family::Camera, cameraDistanceMax, 0.f)
KIND_GETTER(float, ZelSceneObject_getCameraConfocalDistance, Family::Camera, cameraConfocalDistance, 0.f)
KIND_GETTER(float, ZelSceneObject_getCameraIntraocularDistance, Family::Camera, cameraIntraocularDistance, 0.f)
KIND_GETTER(float, ZelSceneObject_getCameraVignetteWidth, Family::Camera, cameraVignetteWidth, 0.f)
KIND_GETTER(float, ZelSceneObject_getCameraVignetteSharpness, Family::Camera, cameraVignetteSharpness, 0.f)
KIND_GETTER(ZelColor, ZelSceneObject_getLightColor, Family::Light, lightColor, (ZelColor{0, 0, 0, 0}))
KIND_GETTER(float, ZelSceneObject_getLightBrightness, Family::Light, lightBrightness, 0.f)
KIND_GETTER(float, ZelSceneObject_getLightRange, Family::Light, lightRange, 0.f)
KIND_GETTER(float, ZelSceneObject_getLightCone, Family::Light, lightCone, 0.f)
KIND_GETTER(float, ZelSceneObject_getLightSharpness, Family::Light, lightSharpness, 0.f)

// Setters.

extern "C" void ZelSceneObject_setType(ZelSceneObject object, ZelSceneObjectSubType type)
{
	// Setting the type an object already has must leave its fields alone, so this returns before
	// anything is cleared.
	if (!object || object->type == type)
		return;
	// Going from perspective to fisheye keeps the field of view and depths, while group to text
	// releases the child list and starts with zeroed text fields. Clearing has to precede the
	// assignment below, because clearKindPart reads the old type. Name, mesh and shader survive
	// either way.
	if (familyOf(object->type) != familyOf(type) || familyOf(type) == Family::None)
		clearKindPart(object);
	object->type = type;
}

extern "C" void ZelSceneObject_setId(ZelSceneObject object, uint64_t id)
{
	// Stores the id as given, without checking that it is unique; a fresh one comes from
	// ZelSceneObject_getNextId.
	if (object)
		object->id = id;
}

extern "C" void ZelSceneObject_setName(ZelSceneObject object, ZelText name)
{
	if (object)
		replaceHeld(object->name, name, ZelText_retain, ZelText_release);
}

extern "C" void ZelSceneObject_setTransform(ZelSceneObject object, ZelTransform transform)
{
	if (object)
		object->transform = transform;
}

extern "C" void ZelSceneObject_setMesh(ZelSceneObject object, ZelMesh mesh)
{
	// Works for any kind, since the mesh is outside the union. No default shader is added here,
	// unlike in ZelSceneObject_makeMesh.
	if (object)
		replaceHeld(object->mesh, mesh, ZelMesh_retain, ZelMesh_release);
}

extern "C" void ZelSceneObject_setShader(ZelSceneObject object, ZelShader shader)
{
	if (object)
		replaceHeld(object->shader, shader, ZelShader_retain, ZelShader_release);
}

extern "C" void ZelSceneObject_setRealSize(ZelSceneObject object, bool isRealSize)
{
	if (object)
		object->isRealSize = isRealSize;
}

extern "C" void ZelSceneObject_setPreservePhysicalSize(ZelSceneObject object, bool preservePhysicalSize)
{
	if (object)
		object->preservePhysicalSize = preservePhysicalSize;
}

extern "C" void ZelSceneObject_setChildObjects(ZelSceneObject object, ZelList_ZelSceneObject childObjects)
{
	// For any other kind the call does nothing: replaceHeld would release whatever lies in the
	// shared bytes as if it were a list.
	if (object && object->type == ZelSceneObjectSubType_Group)
		replaceHeld(object->childObjects, childObjects, ZelList_ZelSceneObject_retain, ZelList_ZelSceneObject_release);
}

extern "C" void ZelSceneObject_setText(ZelSceneObject object, ZelText text)
{
	if (object && object->type == ZelSceneObjectSubType_Text)
		replaceHeld(object->text, text, ZelText_retain, ZelText_release);
}

extern "C" void ZelSceneObject_setTextFont(ZelSceneObject object, ZelFont font)
{
	// Retain and release work on the font's inner reference, and the whole font value is then
	// copied into the field.
	if (object && object->type == ZelSceneObjectSubType_Text)
		replaceHeld(object->textFont, font, ZelFont_retain, ZelFont_release);
}

// Writes only when the object is a camera of some kind; in a group the same bytes are the child
// list pointer, which a float would corrupt.
#define CAMERA_SETTER(function, field)                                         \
	extern "C" void function(ZelSceneObject object, float value)               \
	{                                                                          \
		if (object && familyOf(object->type) == Family::Camera)                \
			object->field = value;                                             \
	}

CAMERA_SETTER(ZelSceneObject_setCameraFieldOfView, cameraFieldOfView)
CAMERA_SETTER(ZelSceneObject_setCameraDistanceMin, cameraDistanceMin)
CAMERA_SETTER(ZelSceneObject_setCameraDistanceMax, cameraDistanceMax)
