// The scene renderer: its record, the hand-over of roots, the camera choice and the projection.

#include "internal/ZelSceneRendererInternal.h"

#include "ZelHeap.h"
#include "ZelModuleLog.h"

#include <cmath>
#include <cstring>

// Replaces the renderer's camera from the current tree. It takes no lock itself:
// ZelSceneRenderer_regenerateProjectionMatrix calls it while holding scenegraphSemaphore, which
// the same thread cannot lock twice.
extern "C" void ZelSceneRenderer_findCameraOrDefault(ZelSceneRenderer renderer)
{
	ZelSceneObject camera = nullptr;
	if (renderer->rootSceneObjectValid)
	{
		// The second search runs only if a name was set and no camera matched it.
		if (!ZelSceneObject_findCamera(renderer->rootSceneObject, renderer->cameraName, &camera) && renderer->cameraName &&
			renderer->cameraName[0])
			ZelSceneObject_findCamera(renderer->rootSceneObject, "", &camera);
	}
	// Must be read before the next line overwrites the flag.
	bool wasDefault = renderer->cameraIsDefault && renderer->camera;
	renderer->cameraIsDefault = !camera;
	// The default camera is always the same one: a tree without a camera, frame after frame, keeps the one made first.
	if (!camera && wasDefault)
		return;
	if (!camera)
		camera = ZelSceneObject_makeDefaultCamera();
	// The renderer takes its own reference to the new camera before it gives up the old one.
	ZelSceneObject_retain(camera);
	ZelSceneObject_release(renderer->camera);
	renderer->camera = camera;
}

// Fills the projection from the camera's kind and viewport, then the world-to-camera matrix. It
// needs renderer->camera to be set, and like the camera search it leaves locking to its caller.
extern "C" void ZelSceneRenderer_regenerateProjectionMatrixInternal(ZelSceneRenderer renderer)
{
	ZelSceneObject camera = renderer->camera;
	float n = ZelSceneObject_getCameraDistanceMin(camera);
	float f = ZelSceneObject_getCameraDistanceMax(camera);
	float a = (float)renderer->viewportWidth / (float)renderer->viewportHeight;
	float m[16] = {};
	const float pi = 3.1415927f;
	switch (ZelSceneObject_getType(camera))
	{
	case ZelSceneObjectSubType_PerspectiveCamera:
	case ZelSceneObjectSubType_StereoCamera:
	{
		// The field of view is in degrees and spans the width; the height follows from the aspect
		// ratio. With 90 degrees t is 1, so a 1600 by 800 viewport (a = 2) gives m[0] = 1 and m[5]
		// = 2.
		float t = std::tan(pi * ZelSceneObject_getCameraFieldOfView(camera) / 180.f / 2.f);
		m[0] = 1 / t;
		m[5] = a / t;
		// Together with m[11] and m[14] this maps depth after the divide: the near distance goes
		// to -1 and the far one to 1.
		m[10] = (f + n) / (n - f);
		m[11] = -1;
		m[14] = 2 * f * n / (n - f);
		if (ZelSceneObject_getType(camera) == ZelSceneObjectSubType_StereoCamera)
		{
			float d = ZelSceneObject_getCameraIntraocularDistance(camera);
			float c = ZelSceneObject_getCameraConfocalDistance(camera);
			// Half the eye distance, scaled from the confocal distance down to the near plane: d =
			// 0.06, n = 0.1 and c = 3 give 0.001. The two eyes use opposite signs.
			float s = (d / 2 * n) / c;
			if (!renderer->useLeftCamera)
				s = -s;
			float w = a * t * n;
			m[8] = 2 * s / w;
			m[12] = renderer->useLeftCamera ? d / 2 : -d / 2;
		}
		break;
	}
	case ZelSceneObjectSubType_OrthographicCamera:
	{
		// Half the visible width: a camera 4 wide has h = 2, so x = 2 lands on the edge at 1. With
		// m[11] at 0 and m[15] at 1 there is no perspective divide.
		float h = ZelSceneObject_getCameraWidth(camera) / 2;
		m[0] = 1 / h;
		m[5] = a / h;
		m[10] = -2 / (f - n);
		m[14] = -(f + n) / (f - n);
		m[15] = 1;
		break;
	}
	// The stored projection is all zeros for this kind.
	case ZelSceneObjectSubType_FisheyeCamera:
		break;  // the shaders project
	default:
		ZEL_LOG("Unknown type %d", (int)ZelSceneObject_getType(camera));
		// Loads the present matrix, so that the copy below leaves the projection unchanged.
		memcpy(m, renderer->projectionMatrix, sizeof m);
		break;
	}
	memcpy(renderer->projectionMatrix, m, sizeof m);

	float cameraMatrix[16];
	ZelTransform_getMatrix(ZelSceneObject_getTransform(camera), cameraMatrix);
	// Inverting the camera's placement gives the matrix from world to camera space. It is kept
	// apart from the projection.
	ZelTransform_invertMatrix4x4(cameraMatrix, renderer->cameraMatrixInverse);
}

extern "C" ZelSceneRenderer ZelSceneRenderer_make(float backingScaleFactor)
{
	ZelSceneRenderer renderer = new ZelSceneRendererInternal;
	// Registers ZelSceneRenderer_destroy with the record, which is why that function takes a void
	// pointer.
	ZelRegisterF(renderer, ZelSceneRenderer_destroy, "ZelSceneRenderer", __LINE__, __func__, "sceneRenderer");
	renderer->backingScaleFactor = backingScaleFactor;
	// A camera exists from the start, so code that reads it does not depend on a root having been
	// set.
	renderer->camera = ZelSceneObject_makeDefaultCamera();
	ZelSceneObject_retain(renderer->camera);
	ZelGlContext_perform([&](ZelGlContext) {
		glGenRenderbuffers(1, &renderer->multisampleColorRenderbuffer);
		glGenRenderbuffers(1, &renderer->multisampleDepthRenderbuffer);
		glGenFramebuffers(1, &renderer->outputFramebuffer);
		glGenFramebuffers(1, &renderer->resolveFramebuffer);
		renderer->lastRendererID = ZelGlContext_getRendererId();
	});
	return renderer;
}

// References are gathered under the locks and released after both are given up. The GL names are
// deleted inside ZelGlContext_perform, where they were also made.
extern "C" void ZelSceneRenderer_destroy(void *record)
{
	ZelSceneRenderer renderer = (ZelSceneRenderer)record;
	ZelSceneObject pending = nullptr, root = nullptr;
	ZelList_ZelSceneObject pointLights = nullptr, spotLights = nullptr;
	// The GL lock is taken before the renderer's, as in a render.
	ZelGlContext_perform([&](ZelGlContext context) {
		std::lock_guard<std::mutex> lock(renderer->scenegraphSemaphore);
		// The root pointers count only while their flags are set; otherwise the locals stay null
		// and the releases below receive null.
		if (renderer->rootSceneObjectPendingValid)
			pending = renderer->rootSceneObjectPending;
		if (renderer->rootSceneObjectValid)
		{
			ZelSceneRenderer_cleanupRenderLists(renderer);
			ZelSceneRenderer_cleanupMeshShaderItems(renderer);
			root = renderer->rootSceneObject;
			pointLights = renderer->pointLights;
			spotLights = renderer->spotLights;
		}
		(void)context;
		zel::scene::releaseCanvas(renderer);
		glDeleteRenderbuffers(1, &renderer->multisampleColorRenderbuffer);
		glDeleteRenderbuffers(1, &renderer->multisampleDepthRenderbuffer);
		glDeleteFramebuffers(1, &renderer->outputFramebuffer);
		glDeleteFramebuffers(1, &renderer->resolveFramebuffer);
	});
	// Released outside the locks: a last release may free images.
	ZelSceneObject_release(pending);
	ZelSceneObject_release(root);
	ZelList_ZelSceneObject_release(pointLights);
	ZelList_ZelSceneObject_release(spotLights);
	ZelList_ZelSceneObject_release(renderer->defaultPointLights);
	ZelList_ZelSceneObject_release(renderer->defaultSpotLights);
	ZelShader_release(renderer->textShader);
	ZelShader_release(renderer->imageCopyShader);
	ZelText_release(renderer->cameraName);
	ZelSceneObject_release(renderer->camera);
	delete renderer;
}

// Only parks the root as pending; the current root is not touched here. If two roots are set
// before the first is taken over, the first is dropped.
extern "C" void ZelSceneRenderer_setRootSceneObject(ZelSceneRenderer renderer, ZelSceneObject root)
{
	ZelSceneObject previous = nullptr;
	// Retained before it is published, so the renderer's reference exists by the time another
	// thread can see the pointer.
	ZelSceneObject_retain(root);
	{
		std::lock_guard<std::mutex> lock(renderer->scenegraphSemaphore);
		if (renderer->rootSceneObjectPendingValid)
			previous = renderer->rootSceneObjectPending;
		renderer->rootSceneObjectPending = root;
		renderer->rootSceneObjectPendingValid = true;
		renderer->rootSceneObjectPendingUpdated = true;
	}
	// Released after the lock is gone, since a last release can free a whole tree.
	ZelSceneObject_release(previous);
}

// Returns the current root, not a pending one, so a root just set may not show up yet. The caller
// receives a reference and must release it.
extern "C" ZelSceneObject ZelSceneRenderer_getRootSceneObject(ZelSceneRenderer renderer, bool *isValid)
{
	std::lock_guard<std::mutex> lock(renderer->scenegraphSemaphore);
	if (isValid)
		*isValid = renderer->rootSceneObjectValid;
	if (!renderer->rootSceneObjectValid)
		return nullptr;
	// Retained while the lock is held; otherwise another thread could swap and release the root
	// before the caller has its reference.
	ZelSceneObject_retain(renderer->rootSceneObject);
	return renderer->rootSceneObject;
}

// Takes effect at the next camera search and projection update; nothing is recomputed here.
extern "C" void ZelSceneRenderer_setCameraName(ZelSceneRenderer renderer, ZelText cameraName, bool useLeftCamera)
{
	ZelText previous;
	ZelText_retain(cameraName);
	{
		std::lock_guard<std::mutex> lock(renderer->scenegraphSemaphore);
		previous = renderer->cameraName;
		renderer->cameraName = cameraName;
		renderer->useLeftCamera = useLeftCamera;
	}
	ZelText_release(previous);
}

extern "C" void ZelSceneRenderer_regenerateProjectionMatrix(ZelSceneRenderer renderer, uint32_t width, uint32_t height)
{
	std::lock_guard<std::mutex> lock(renderer->scenegraphSemaphore);
	renderer->viewportWidth = width;
	renderer->viewportHeight = height;
	// The camera comes first, because the projection is computed from it.
	ZelSceneRenderer_findCameraOrDefault(renderer);
	ZelSceneRenderer_regenerateProjectionMatrixInternal(renderer);
}

extern "C" void ZelSceneRenderer_setAlignsToPixels(ZelSceneRenderer renderer, bool aligns)
{
	renderer->alignsToPixels = aligns;
}

extern "C" void ZelSceneRenderer_getProjectionMatrix(ZelSceneRenderer renderer, float *matrix)
{
	std::lock_guard<std::mutex> lock(renderer->scenegraphSemaphore);
	// Copies the whole matrix under the lock, so a reader never gets a half-updated one. The
	// caller's buffer needs room for all its elements.
	memcpy(matrix, renderer->projectionMatrix, sizeof renderer->projectionMatrix);
}
