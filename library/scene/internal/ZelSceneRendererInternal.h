#pragma once
// The scene renderer's record, shared by its three source files (the
// renderer, upload and drawing, render targets). Private to library/scene.

#include "ZelSceneRenderer.h"

#include "ZelList_ZelSceneObject.h"
#include "ZelTransform.h"

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

/// The upload record of one drawable object.
struct ZelSceneRendererInternal_object
{
	GLuint vertexArray = 0;
	bool isText = false;              ///< a text object with text: drawn at real size with the text shader
	ZelShader overrideShader = nullptr; ///< the renderer's text shader for text objects (retained)
};

/// An entry of a render list.
struct ZelSceneRenderer_TreeRenderState
{
	ZelSceneObject sceneObject;  ///< not retained: the adopted root keeps the tree alive
	ZelSceneRendererInternal_object objectRecord;
	float modelviewMatrix[16];
};

/// The GL state that the draw believes current.
struct ZelSceneRendererGlState
{
	bool depthMask, depthTest, cullFace;
	GLenum cullFaceMode;
	bool blend;
	GLenum blendSrcRGB, blendDstRGB, blendSrcAlpha, blendDstAlpha;
	GLenum blendEquationRGB, blendEquationAlpha;
	bool sampleAlphaToCoverage, sampleAlphaToOne;
};

/// The vertex array made for a mesh and shader pair.
struct ZelSceneRenderer_MeshShaderItem
{
	ZelMesh mesh;
	ZelShader shader;
	GLuint vertexArray;
};

/// A scene object still to visit in a walk of a tree, with its parent's modelview matrix.
struct ZelSceneRenderer_WalkItem
{
	ZelSceneObject object;
	float parent[16];
};

/// What a multisampled renderbuffer's storage was last specified as (0 samples: none yet).
struct ZelSceneRenderer_MultisampleStorage
{
	GLenum internalFormat = 0;
	int32_t samples = 0;
	uint32_t width = 0, height = 0;
	bool operator==(const ZelSceneRenderer_MultisampleStorage &other) const = default;
};

/// An entry as a render on the canvas drew it: what the next render compares
/// with, and the pixels it may have touched.
struct ZelSceneRenderer_DrawnEntry
{
	ZelSceneObject sceneObject;  ///< not retained: the record's root keeps it alive
	ZelShader overrideShader;
	float modelviewMatrix[16];
	int32_t box[4];  ///< x0, y0, x1, y1 (y up, the ends excluded); x0 == x1 when it touches none
	bool bounded;    ///< false: it may touch any pixel
};

/// What the canvas holds: the render drawn on it last (and, multisampled, what
/// the multisampled buffer holds too), so that the next one draws again only
/// where its entries differ (ZelSceneRendererDamage.cc). Lock held.
struct ZelSceneRenderer_DrawnFrame
{
	bool valid = false;
	ZelSceneObject root = nullptr;  ///< retained while valid
	std::vector<ZelSceneRenderer_DrawnEntry> entries;  ///< the opaque list's, then the transparent list's
	size_t opaqueCount = 0;
	float projectionMatrix[16] = {};
	float cameraMatrixInverse[16] = {};
	ZelSceneRenderer_MultisampleStorage storage;  ///< its format, size and samples (0: drawn on the canvas itself)
	uint64_t storageCount = 0;
	bool alignsToPixels = false;
	/// The canvas: a single-sampled texture from the pool that renders are
	/// drawn or resolved on and the output copied from; kept across renders
	/// of one size and format.
	GLuint canvas = 0;
	GLenum canvasFormat = 0;
	uint32_t canvasWidth = 0, canvasHeight = 0;
	/// Renders since the last that changed little, each drawn straight into
	/// its output: a moving picture gains nothing from the canvas.
	uint32_t directRenders = 0;
	/// Renders in a row that could not be compared with the canvas's frame.
	uint32_t unlikeRenders = 0;
};

struct ZelSceneRendererInternal
{
	std::mutex scenegraphSemaphore;
	uint32_t viewportWidth = 0;
	uint32_t viewportHeight = 0;
	float backingScaleFactor = 1;
	ZelSceneObject rootSceneObjectPending = nullptr;
	bool rootSceneObjectPendingValid = false;
	bool rootSceneObjectPendingUpdated = false;
	ZelSceneObject rootSceneObject = nullptr;
	bool rootSceneObjectValid = false;
	ZelShader textShader = nullptr;
	ZelShader imageCopyShader = nullptr;  ///< draws the first image over a clear as a copy, where that gives the same pixels (made at first use)
	bool targetHas8BitChannels = false;  ///< the render under way draws into 8 bits per channel
	std::vector<ZelSceneRenderer_TreeRenderState> renderListOpaque;
	std::vector<ZelSceneRenderer_TreeRenderState> renderListTransparent;
	bool renderDepthBuffer = false;
	std::vector<ZelSceneRenderer_MeshShaderItem> meshShaderItems;  ///< ordered by (mesh, shader)
	float projectionMatrix[16] = {};
	float cameraMatrixInverse[16] = {};
	ZelText cameraName = nullptr;
	ZelSceneObject camera = nullptr;
	bool cameraIsDefault = true;  ///< camera is the default camera (the adopted tree has none)
	bool useLeftCamera = true;
	ZelColor ambientColor{0, 0, 0, 0};
	float ambientBrightness = 0;
	ZelList_ZelSceneObject pointLights = nullptr;
	ZelList_ZelSceneObject spotLights = nullptr;
	bool treeHasLights = false;  ///< the tree uploaded last holds a light (or may: an object of a light's kind)
	/// The lights of a tree without any (ZelSceneObject_findLights' defaults), made once; retained.
	ZelColor defaultAmbientColor{0, 0, 0, 0};
	float defaultAmbientBrightness = 0;
	ZelList_ZelSceneObject defaultPointLights = nullptr;
	ZelList_ZelSceneObject defaultSpotLights = nullptr;
	int32_t lastRendererID = 0;
	ZelSceneRendererGlState glState{};
	GLuint multisampleColorRenderbuffer = 0;
	GLuint multisampleDepthRenderbuffer = 0;
	ZelSceneRenderer_MultisampleStorage multisampleColorStorage;  ///< kept across renders of one size, format and sample count
	ZelSceneRenderer_MultisampleStorage multisampleDepthStorage;
	std::atomic<uint64_t> multisampleStorageCount{0};  ///< storage calls made (each one a new allocation in the GL)
	std::atomic<uint64_t> imageCopyDrawCount{0};  ///< objects drawn with imageCopyShader
	std::atomic<uint64_t> pixelDrawCount{0};      ///< frames drawn by ZelSceneRenderer_drawAsPixels
	GLuint outputFramebuffer = 0;
	GLuint resolveFramebuffer = 0;
	std::atomic<int32_t> lastSampleCount{0};  ///< the samples of the last render (0 without multisampling)
	std::atomic<bool> alignsToPixels{false};  ///< upright rectangles are drawn with their edges on whole pixels
	// Kept from one render to the next, so that a steady frame rate allocates nothing.
	std::vector<ZelSceneRenderer_WalkItem> walk;  ///< walkTree's stack (lock held)
	std::vector<std::pair<double, double>> vertexPixels;  ///< a mesh's vertices on the viewport, beyond a few (lock held)
	std::vector<std::pair<double, double>> pictureCorners;  ///< where a picture's vertices land (ZelSceneRenderer_drawAsPixels, lock held)
	std::vector<ZelSceneObject> textureWalk;  ///< the walk that makes images' textures before a render (renders are one at a time)
	ZelSceneRenderer_DrawnFrame drawnFrame;  ///< what the canvas holds (lock held)
	std::vector<ZelSceneRenderer_DrawnEntry> drawing;  ///< the entries of the render under way (lock held)
	std::atomic<uint64_t> lastRedrawnPixels{0};  ///< the pixels the last render drew (all of them, or where it differed)
};

extern "C" {
/// Chooses the camera (named, then any, then the default). Lock held.
void ZelSceneRenderer_findCameraOrDefault(ZelSceneRenderer renderer);
/// Rebuilds the projection and inverse camera matrices. Lock held.
void ZelSceneRenderer_regenerateProjectionMatrixInternal(ZelSceneRenderer renderer);
/// Empties both render lists (releasing the text shader uses). Lock held.
void ZelSceneRenderer_cleanupRenderLists(ZelSceneRenderer renderer);
/// Deletes every vertex array. Lock held, inside a GL block.
void ZelSceneRenderer_cleanupMeshShaderItems(ZelSceneRenderer renderer);
/// Walks the adopted root into the render lists. Lock held, inside a GL block.
void ZelSceneRenderer_uploadSceneObjects(ZelSceneRenderer renderer, ZelGlContext context, ZelPoint3d sortingPoint);
}

namespace zel::scene
{
/// Adopts a root set since the last render and uploads it. Lock held, inside a GL block.
void adoptPendingRoot(ZelSceneRenderer renderer, ZelGlContext context);
/// Whether multisampling would change any pixel of the adopted tree: false
/// when every object is an upright rectangle on whole pixels. Lock held.
bool needsMultisampling(ZelSceneRenderer renderer);
/// The pixel extent (min x, min y, max x, max y; y up) of `mesh` drawn with
/// `modelview` when it lands as an upright rectangle of two triangles, and
/// where each vertex lands (when asked); `empty` when it covers no area.
/// False for any other placement. Lock held.
bool placeRectangle(ZelSceneRenderer renderer, ZelMesh mesh, const float *modelview, double extent[4], bool *empty,
	std::vector<std::pair<double, double>> *vertexPixels = nullptr);
/// The pixels `entry` may touch as drawn (x0, y0, x1, y1; y up, the ends
/// excluded), a pixel wider all round than its vertices' extent, clamped to
/// the viewport; x0 == x1 when it touches none. False when that extent
/// doesn't bound it: another primitive than triangles, a shader that draws
/// beyond them or reads the frame drawn before it, a vertex behind the
/// camera. Makes a text's image, as a draw does. Lock held.
bool drawnPixelBox(ZelSceneRenderer renderer, const ZelSceneRenderer_TreeRenderState &entry, int32_t box[4]);
/// The part of the viewport a render on the canvas must draw again (x0, y0,
/// x1, y1; y up, the ends excluded), or all of it (`whole`), against what the
/// canvas holds, for a render of `storage` (samples 0 when single-sampled);
/// fills `renderer->drawing`. After adoptPendingRoot. Lock held.
struct Damage
{
	bool whole = true;
	int32_t box[4] = {0, 0, 0, 0};
	/// The frame was compared with the canvas's, entry by entry (false: it
	/// has other entries, storage or camera, or the canvas holds none).
	bool compared = false;
};
Damage findDamage(ZelSceneRenderer renderer, const ZelSceneRenderer_MultisampleStorage &storage);
/// Whether the render of `damage` is drawn on the canvas: always when
/// multisampled (it is resolved somewhere), else when it changes at most half
/// the frame or is the first of a run unlike the canvas's frame, and now and
/// then when it changes more. Lock held.
bool drawsOnCanvas(ZelSceneRenderer renderer, const Damage &damage, bool multisampled);
/// Keeps `renderer->drawing` as what the canvas holds, drawn for `storage`. Lock held.
void rememberDrawn(ZelSceneRenderer renderer, const ZelSceneRenderer_MultisampleStorage &storage);
/// Forgets what the canvas holds. Lock held (the root's release frees no GL
/// object: see adoptPendingRoot).
void forgetDrawn(ZelSceneRenderer renderer);
/// The canvas for renders of `internalFormat` at `width` x `height` (0 when
/// the pool has none). Inside a GL block, lock held.
GLuint canvasTexture(ZelSceneRenderer renderer, ZelGlContext context, GLenum internalFormat, uint32_t width, uint32_t height);
/// Gives the canvas back to the pool. Inside a GL block, lock held.
void releaseCanvas(ZelSceneRenderer renderer);
/// Moves `modelview` as a draw does when the renderer aligns to pixels (an
/// upright rectangle's edges onto whole pixels). Lock held.
void alignRectangleToPixels(ZelSceneRenderer renderer, ZelMesh mesh, float *modelview);
/// Visits `root` and its descendants, parents before children and children
/// in order, each with its modelview matrix (its transform after its
/// parent's): `visit(object, modelview)` answers whether to go on (false ends
/// the walk, and walkTree answers false). NULL objects are passed over. Lock held.
template <class Visit>
bool walkTree(ZelSceneRenderer renderer, ZelSceneObject root, Visit &&visit)
{
	std::vector<ZelSceneRenderer_WalkItem> &stack = renderer->walk;
	stack.clear();
	ZelSceneRenderer_WalkItem first{root, {}};
	for (int i = 0; i < 16; ++i)
		first.parent[i] = i % 5 == 0 ? 1.f : 0.f;
	stack.push_back(first);
	while (!stack.empty())
	{
		ZelSceneRenderer_WalkItem item = stack.back();
		stack.pop_back();
		if (!item.object)
			continue;
		float own[16], modelview[16];
		ZelTransform_getMatrix(ZelSceneObject_getTransform(item.object), own);
		ZelTransform_multiplyMatrices4x4(own, item.parent, modelview);
		if (!visit(item.object, static_cast<const float *>(modelview)))
		{
			stack.clear();
			return false;
		}
		ZelList_ZelSceneObject children = ZelSceneObject_getChildObjects(item.object);
		for (uint64_t i = ZelListGetCount_ZelSceneObject(children); i >= 1; --i)
		{
			ZelSceneRenderer_WalkItem child{ZelListGetValue_ZelSceneObject(children, i), {}};
			ZelTransform_copyMatrix4x4(modelview, child.parent);
			stack.push_back(child);
		}
	}
	return true;
}
/// ZelSceneRenderer_draw; `overCleared`: the bound framebuffer was just
/// cleared to transparent black, so the first object drawn may skip blending
/// where that changes no pixel.
void drawFrame(ZelSceneRenderer renderer, ZelGlContext context, bool overCleared);
}
