#pragma once
/**
 * ZelSceneObject: a node of a scene tree, and every 2D layer (ZelLayer is the
 * same pointer). By its kind an object is a placeholder, a group of child
 * objects, a mesh drawn with a shader, a camera, a light or a block of text.
 *
 * Ownership: a reference-counted record (ZelHeap.h). Makers return it at
 * count 0; whoever keeps it retains it. The record holds one reference to its
 * name, mesh, shader, child list (group), text and font name (text). Setters
 * retain the new value before releasing the old one. Getters lend; copies and
 * flattening give new objects at count 0. Meshes, shaders, texts and fonts
 * are shared, never duplicated.
 *
 * The kind-specific part (child list, camera numbers, light numbers, text
 * fields) is meaningful for its kind only. Changing the kind with
 * ZelSceneObject_setType keeps the part when the new kind is of the same
 * family (camera to camera, light to light) and otherwise releases what the
 * old part held and starts the new one from zero, so the deallocator always
 * releases the fields of the kind the object has.
 *
 * Threads: no locks. The id counter is atomic; everything else is for one
 * thread at a time per object. Objects handed to other nodes or a renderer
 * are read-only by convention (copy before changing).
 *
 * Failure: nothing reports errors; a NULL object is accepted everywhere
 * (getters give the defaults, setters do nothing).
 */

#include "ZelBlendMode.h"
#include "ZelColor.h"
#include "ZelCubemap.h"
#include "ZelFont.h"
#include "ZelImage.h"
#include "ZelMesh.h"
#include "ZelShader.h"
#include "ZelText.h"
#include "ZelTransform.h"
#include "ZelTypeConvention.h"

#include <cstdint>
#include <functional>


/// The kinds of scene object.
typedef enum : int32_t
{
	ZelSceneObjectSubType_Empty = 0,
	ZelSceneObjectSubType_Group = 1,
	ZelSceneObjectSubType_Mesh = 2,
	ZelSceneObjectSubType_PerspectiveCamera = 3,
	ZelSceneObjectSubType_StereoCamera = 4,
	ZelSceneObjectSubType_OrthographicCamera = 5,
	ZelSceneObjectSubType_FisheyeCamera = 6,
	ZelSceneObjectSubType_AmbientLight = 7,
	ZelSceneObjectSubType_PointLight = 8,
	ZelSceneObjectSubType_Spotlight = 9,
	ZelSceneObjectSubType_Text = 10,
} ZelSceneObjectSubType;

typedef struct _ZelSceneObject *ZelSceneObject;
typedef ZelSceneObject ZelLayer;
ZEL_LIST_HANDLE(ZelSceneObject)

struct _ZelSceneObject
{
	ZelSceneObjectSubType type;
	uint64_t id;
	ZelText name;
	ZelTransform transform;
	ZelMesh mesh;
	ZelShader shader;
	bool isRealSize;
	bool preservePhysicalSize;
	ZelBlendMode blendMode;
	union
	{
		ZelList_ZelSceneObject childObjects;  ///< group
		struct
		{
			float cameraFieldOfView;
			float cameraWidth;
			float cameraDistanceMin;
			float cameraDistanceMax;
			float cameraConfocalDistance;
			float cameraIntraocularDistance;
			float cameraVignetteWidth;
			float cameraVignetteSharpness;
		};
		struct
		{
			ZelColor lightColor;
			float lightBrightness;
			float lightRange;
			float lightCone;
			float lightSharpness;
		};
		struct
		{
			ZelText text;
			ZelFont textFont;
			bool textScaleWithScene;
			float textWrapWidth;
		};
	};
};

ZEL_MODULE_DETAILS_DECLARE(ZelSceneObject)

extern "C" {

/// A new value, unique in the process: 1 for the first call.
uint64_t ZelSceneObject_getNextId(void);

ZelSceneObject ZelSceneObject_makeEmpty(void);
void ZelSceneObject_free(void *object);
void ZelSceneObject_retain(ZelSceneObject object);
void ZelSceneObject_release(ZelSceneObject object);
bool ZelSceneObject_isPopulated(ZelSceneObject object);

// Makers: a new object at count 0.
ZelSceneObject ZelSceneObject_makeGroup(ZelList_ZelSceneObject childObjects, ZelTransform transform);
/// A mesh without a shader gets the default shader; a NULL mesh keeps the shader given.
ZelSceneObject ZelSceneObject_makeMesh(ZelMesh mesh, ZelShader shader, ZelTransform transform);
/// On the shared unit quad; rotation in degrees, scale (width, height, 1).
ZelSceneObject ZelSceneObject_makeQuad(ZelShader shader, ZelPoint3d center, ZelPoint3d rotation, double width, double height);
ZelSceneObject ZelSceneObject_makeQuadWithNormals(ZelShader shader, ZelPoint3d center, ZelPoint3d rotation, double width, double height);
/// `fixedDimension` 0 (horizontal): the quad is `size` wide; any other value: `size` high. NULL for a NULL image.
ZelSceneObject ZelSceneObject_makeImage(ZelImage image, ZelPoint3d center, ZelPoint3d rotation, double size, int32_t fixedDimension, double alpha);
ZelSceneObject ZelSceneObject_makeLitImage(ZelImage image, ZelPoint3d center, ZelPoint3d rotation, double size, int32_t fixedDimension, double alpha,
										   ZelColor highlightColor, double shininess);
/// `wrapWidth` in scene units; +infinity for no wrapping.
ZelSceneObject ZelSceneObject_makeText(ZelText text, ZelFont font, ZelBoolean scaleWithScene, float wrapWidth);
ZelSceneObject ZelSceneObject_makePerspectiveCamera(ZelText name, ZelTransform transform, float fieldOfView, float distanceMin, float distanceMax);
ZelSceneObject ZelSceneObject_makeStereoCamera(ZelText name, ZelTransform transform, float fieldOfView, float distanceMin, float distanceMax,
											   float confocalDistance, float intraocularDistance);
ZelSceneObject ZelSceneObject_makeOrthographicCamera(ZelText name, ZelTransform transform, float width, float distanceMin, float distanceMax);
ZelSceneObject ZelSceneObject_makeFisheyeCamera(ZelText name, ZelTransform transform, float fieldOfView, float distanceMin, float distanceMax,
												float vignetteWidth, float vignetteSharpness);
/// A perspective camera named "default camera" at (0, 0, 1), field of view 90, depths 0.1 to 10.
ZelSceneObject ZelSceneObject_makeDefaultCamera(void);
ZelSceneObject ZelSceneObject_makeAmbientLight(ZelColor color, float brightness);
/// Sharpness clamped to 0 ... 1 (NaN gives 1).
ZelSceneObject ZelSceneObject_makePointLight(ZelColor color, float brightness, ZelPoint3d position, float range, float sharpness);
ZelSceneObject ZelSceneObject_makeSpotlight(ZelColor color, ZelTransform transform, float brightness, float cone, float range, float sharpness);
ZelSceneObject ZelSceneObject_makeCube(ZelShader front, ZelShader left, ZelShader right, ZelShader back, ZelShader top, ZelShader bottom,
									   ZelTransform transform);
/// Each count clamped to 2 ... 512.
ZelSceneObject ZelSceneObject_makeCubeMulti(int64_t columns, int64_t rows, int64_t slices, ZelShader front, ZelShader left, ZelShader right,
											ZelShader back, ZelShader top, ZelShader bottom, ZelTransform transform);
ZelSceneObject ZelSceneObject_makeCube_ZelCubemap(ZelCubemap cubemap, ZelTransform transform);
ZelSceneObject ZelSceneObject_makeCube1(ZelShader shader, ZelTransform transform);
ZelSceneObject ZelSceneObject_makeCube_ZelShader(ZelShader shader, ZelTransform transform);
ZelSceneObject ZelSceneObject_makeCube_ZelImage(ZelImage image, ZelTransform transform);
ZelSceneObject ZelSceneObject_makeCube_ZelColor(ZelColor color, ZelTransform transform);

// Accessors.
ZelSceneObjectSubType ZelSceneObject_getType(ZelSceneObject object);
uint64_t ZelSceneObject_getId(ZelSceneObject object);
ZelText ZelSceneObject_getName(ZelSceneObject object);
ZelTransform ZelSceneObject_getTransform(ZelSceneObject object);
ZelPoint3d ZelSceneObject_getTranslation(ZelSceneObject object);
ZelMesh ZelSceneObject_getMesh(ZelSceneObject object);
ZelShader ZelSceneObject_getShader(ZelSceneObject object);
bool ZelSceneObject_isRealSize(ZelSceneObject object);
bool ZelSceneObject_shouldPreservePhysicalSize(ZelSceneObject object);
ZelBlendMode ZelSceneObject_getBlendMode(ZelSceneObject object);
/// NULL for every kind but group.
ZelList_ZelSceneObject ZelSceneObject_getChildObjects(ZelSceneObject object);
// The text, camera and light getters give the defaults for objects of other kinds.
ZelText ZelSceneObject_getText(ZelSceneObject object);
ZelFont ZelSceneObject_getTextFont(ZelSceneObject object);
bool ZelSceneObject_shouldTextScaleWithScene(ZelSceneObject object);
float ZelSceneObject_getTextWrapWidth(ZelSceneObject object);
float ZelSceneObject_getCameraFieldOfView(ZelSceneObject object);
float ZelSceneObject_getCameraWidth(ZelSceneObject object);
float ZelSceneObject_getCameraDistanceMin(ZelSceneObject object);
float ZelSceneObject_getCameraDistanceMax(ZelSceneObject object);
float ZelSceneObject_getCameraConfocalDistance(ZelSceneObject object);
float ZelSceneObject_getCameraIntraocularDistance(ZelSceneObject object);
float ZelSceneObject_getCameraVignetteWidth(ZelSceneObject object);
float ZelSceneObject_getCameraVignetteSharpness(ZelSceneObject object);
ZelColor ZelSceneObject_getLightColor(ZelSceneObject object);
float ZelSceneObject_getLightBrightness(ZelSceneObject object);
float ZelSceneObject_getLightRange(ZelSceneObject object);
float ZelSceneObject_getLightCone(ZelSceneObject object);
float ZelSceneObject_getLightSharpness(ZelSceneObject object);

// Setters (nothing for a NULL object; the kind-specific ones only for that kind).
void ZelSceneObject_setType(ZelSceneObject object, ZelSceneObjectSubType type);
void ZelSceneObject_setId(ZelSceneObject object, uint64_t id);
void ZelSceneObject_setName(ZelSceneObject object, ZelText name);
void ZelSceneObject_setTransform(ZelSceneObject object, ZelTransform transform);
void ZelSceneObject_setMesh(ZelSceneObject object, ZelMesh mesh);
void ZelSceneObject_setShader(ZelSceneObject object, ZelShader shader);
void ZelSceneObject_setRealSize(ZelSceneObject object, bool isRealSize);
void ZelSceneObject_setPreservePhysicalSize(ZelSceneObject object, bool preservePhysicalSize);
void ZelSceneObject_setChildObjects(ZelSceneObject object, ZelList_ZelSceneObject childObjects);
void ZelSceneObject_setText(ZelSceneObject object, ZelText text);
void ZelSceneObject_setTextFont(ZelSceneObject object, ZelFont font);
void ZelSceneObject_setCameraFieldOfView(ZelSceneObject object, float fieldOfView);
void ZelSceneObject_setCameraDistanceMin(ZelSceneObject object, float distanceMin);
void ZelSceneObject_setCameraDistanceMax(ZelSceneObject object, float distanceMax);

// Trees. The walk visits an object before its children, one child list after
// another, the most recently queued list first (a stack of child lists).

/// `visitor(object, worldMatrix)`; false stops the walk.
void ZelSceneObject_visit(ZelSceneObject object, const std::function<bool(ZelSceneObject object, const float *worldMatrix)> &visitor);
/// The first camera (in visit order) whose name contains `nameFragment` (NULL:
/// any camera), as a new copy carrying its world transform.
bool ZelSceneObject_findCamera(ZelSceneObject root, ZelText nameFragment, ZelSceneObject *camera);
/// The tree's lights with their world transforms (new lists at count 0); the defaults when it has none.
void ZelSceneObject_findLights(ZelSceneObject root, ZelColor *ambientColor, float *ambientBrightness, ZelList_ZelSceneObject *pointLights,
							   ZelList_ZelSceneObject *spotLights);
/// Depth first; on success `ancestors` ends with the chain of groups down to
/// the found object's parent; on failure it is as before.
bool ZelSceneObject_find(ZelSceneObject object, ZelText name, ZelList_ZelSceneObject ancestors, ZelSceneObject *found);
bool ZelSceneObject_findById(ZelSceneObject object, uint64_t id, ZelList_ZelSceneObject ancestors, ZelSceneObject *found);
bool ZelSceneObject_findWithType(ZelSceneObject object, ZelSceneObjectSubType type, ZelList_ZelSceneObject ancestors, ZelSceneObject *found);
ZelSceneObject ZelSceneObject_copy(ZelSceneObject object);
/// Whether the two trees draw the same in any renderer: the same shape, and
/// object by object the same kind, transform, mesh (ZelMesh_drawsSameAs), shader
/// (ZelShader_drawsSameAs), blend mode, real-size settings, text and font,
/// camera and light numbers. Names and ids, which draw nothing, may differ.
/// Cheap next to a render: it reads no pixels and shares nothing with the GL.
bool ZelSceneObject_drawsSameAs(ZelSceneObject a, ZelSceneObject b);
void ZelSceneObject_setFaceCulling(ZelSceneObject object, ZelMesh_FaceCulling faceCulling);
void ZelSceneObject_setBlendMode(ZelSceneObject object, ZelBlendMode blendMode);
void ZelSceneObject_transform(ZelSceneObject object, ZelTransform transform);
void ZelSceneObject_translate(ZelSceneObject object, ZelPoint3d translation);
void ZelSceneObject_scale(ZelSceneObject object, ZelPoint3d scale);
void ZelSceneObject_setTranslation(ZelSceneObject object, ZelPoint3d translation);
void ZelSceneObject_setScale(ZelSceneObject object, ZelPoint3d scale);
ZelBox ZelSceneObject_bounds(ZelSceneObject object);
bool ZelSceneObject_meshBounds(ZelSceneObject object, ZelBox *box, const float *worldMatrix);
void ZelSceneObject_center(ZelSceneObject object);
void ZelSceneObject_normalize(ZelSceneObject object);
uint64_t ZelSceneObject_getVertexCount(ZelSceneObject object);
uint64_t ZelSceneObject_getElementCount(ZelSceneObject object);
void ZelSceneObject_getStatistics(ZelSceneObject object, uint64_t *descendantCount, uint64_t *totalVertexCount, uint64_t *totalElementCount);
/// One mesh object per primitive class (a group when there are several); NULL when nothing is drawable.
ZelSceneObject ZelSceneObject_flatten(ZelSceneObject object);

/// Boolean operations on the solids the objects' triangles enclose. Each input
/// counts as its flattened tree in world space; one with no triangles, or with
/// lines or points besides, counts as empty. Results are new mesh objects
/// (count 0, identity transform, the default shader) that keep only geometry.
/// `quality` 0 (coarsest) … 1 (finest) sets the tolerance. The inputs are read
/// on several threads at once and must not change during the call.
/// Union and intersection combine the list in order: NULL for no objects, the
/// only object itself (no new reference) for one.
ZelSceneObject ZelSceneObject_union(ZelList_ZelSceneObject objects, float quality);
ZelSceneObject ZelSceneObject_intersect(ZelList_ZelSceneObject objects, float quality);
/// a minus b: always an object, its mesh possibly empty.
ZelSceneObject ZelSceneObject_subtract(ZelSceneObject a, ZelSceneObject b, float quality);

ZelBox ZelBox_make(ZelPoint3d center, ZelPoint3d size);
ZelBox ZelBox_makeWithPoints(float xmin, float xmax, float ymin, float ymax, float zmin, float zmax);
ZelBox ZelBox_encapsulate(ZelBox a, ZelBox b);

// JSON and summary.
json_object *ZelSceneObject_getJson(ZelSceneObject object);
ZelSceneObject ZelSceneObject_makeFromJson(json_object *json);
char *ZelSceneObject_getString(ZelSceneObject object);
char *ZelSceneObject_getSummary(ZelSceneObject object);
void ZelSceneObject_dump(ZelSceneObject object);
const char *ZelSceneObject_cStringForType(ZelSceneObjectSubType type);
ZelSceneObjectSubType ZelSceneObject_typeFromCString(const char *text);
ZelList_ZelText ZelSceneObject_findShaderNames(ZelSceneObject object);
}
