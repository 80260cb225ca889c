// Renders drawn again only where they changed: a control window's frame
// differs from the last one in a timer's digits or a bar's length, and on a
// software renderer its shapes' fill, and more so multisampling and its
// resolve, cost many times a copy of the frame. A render on the canvas (a
// texture of the renderer's own) keeps its entries and where each may have
// touched; the next one, of the same storage and camera, clears and draws
// (and resolves) only the box around the entries that differ, every entry
// drawn clipped to it, so that its pixels come out as a whole render gives
// them, and the output is a copy of the canvas.

#include "internal/ZelSceneRendererInternal.h"

#include "ZelGlPool.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace
{
bool sameMatrix(const float *a, const float *b)
{
	return memcmp(a, b, 16 * sizeof(float)) == 0;
}

/// Whether the entry draws the pixels it drew: the same object as drawn
/// (ZelSceneObject_drawsSameAs), with the same matrix and shader.
bool drawsAsBefore(const ZelSceneRenderer_DrawnEntry &was, const ZelSceneRenderer_DrawnEntry &now)
{
	return was.overrideShader == now.overrideShader && sameMatrix(was.modelviewMatrix, now.modelviewMatrix) &&
		   ZelSceneObject_drawsSameAs(was.sceneObject, now.sceneObject);
}

void addBox(int32_t box[4], const int32_t add[4])
{
	if (add[0] >= add[2] || add[1] >= add[3])
		return;
	box[0] = std::min(box[0], add[0]), box[1] = std::min(box[1], add[1]);
	box[2] = std::max(box[2], add[2]), box[3] = std::max(box[3], add[3]);
}
}

namespace zel::scene
{
Damage findDamage(ZelSceneRenderer renderer, const ZelSceneRenderer_MultisampleStorage &storage)
{
	Damage damage;
	ZelSceneRenderer_regenerateProjectionMatrixInternal(renderer);
	// Lights and a fisheye camera reach pixels that the vertices don't bound.
	bool boundable = !renderer->treeHasLights && ZelSceneObject_getType(renderer->camera) != ZelSceneObjectSubType_FisheyeCamera;
	std::vector<ZelSceneRenderer_DrawnEntry> &drawing = renderer->drawing;
	drawing.clear();
	for (const auto *list : {&renderer->renderListOpaque, &renderer->renderListTransparent})
		for (const ZelSceneRenderer_TreeRenderState &entry : *list)
		{
			ZelSceneRenderer_DrawnEntry drawn{entry.sceneObject, entry.objectRecord.overrideShader, {}, {0, 0, 0, 0}, false};
			memcpy(drawn.modelviewMatrix, entry.modelviewMatrix, sizeof drawn.modelviewMatrix);
			drawn.bounded = boundable && drawnPixelBox(renderer, entry, drawn.box);
			drawing.push_back(drawn);
		}
	const ZelSceneRenderer_DrawnFrame &last = renderer->drawnFrame;
	if (!last.valid || !(last.storage == storage) || last.storageCount != renderer->multisampleStorageCount.load() ||
		last.alignsToPixels != renderer->alignsToPixels.load() || last.entries.size() != drawing.size() || last.opaqueCount != renderer->renderListOpaque.size() ||
		!sameMatrix(last.projectionMatrix, renderer->projectionMatrix) || !sameMatrix(last.cameraMatrixInverse, renderer->cameraMatrixInverse))
		return damage;
	damage.compared = true;
	int32_t box[4] = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
	for (size_t i = 0; i < drawing.size(); ++i)
	{
		const ZelSceneRenderer_DrawnEntry &was = last.entries[i], &now = drawing[i];
		if (drawsAsBefore(was, now))
			continue;
		if (!was.bounded || !now.bounded)
			return damage;
		addBox(box, was.box);
		addBox(box, now.box);
	}
	damage.whole = false;
	if (box[0] < box[2])
		std::copy(box, box + 4, damage.box);
	return damage;
}

void rememberDrawn(ZelSceneRenderer renderer, const ZelSceneRenderer_MultisampleStorage &storage)
{
	ZelSceneRenderer_DrawnFrame &frame = renderer->drawnFrame;
	ZelSceneObject_retain(renderer->rootSceneObject);
	if (frame.valid)
		ZelSceneObject_release(frame.root);
	frame.root = renderer->rootSceneObject;
	frame.entries.swap(renderer->drawing);
	renderer->drawing.clear();
	frame.opaqueCount = renderer->renderListOpaque.size();
	memcpy(frame.projectionMatrix, renderer->projectionMatrix, sizeof frame.projectionMatrix);
	memcpy(frame.cameraMatrixInverse, renderer->cameraMatrixInverse, sizeof frame.cameraMatrixInverse);
	frame.storage = storage;
	frame.storageCount = renderer->multisampleStorageCount.load();
	frame.alignsToPixels = renderer->alignsToPixels.load();
	frame.valid = true;
}

void forgetDrawn(ZelSceneRenderer renderer)
{
	ZelSceneRenderer_DrawnFrame &frame = renderer->drawnFrame;
	if (!frame.valid)
		return;
	frame.valid = false;
	frame.entries.clear();
	ZelSceneObject_release(std::exchange(frame.root, nullptr));
}

bool drawsOnCanvas(ZelSceneRenderer renderer, const Damage &damage, bool multisampled)
{
	ZelSceneRenderer_DrawnFrame &frame = renderer->drawnFrame;
	uint64_t area = uint64_t(renderer->viewportWidth) * renderer->viewportHeight;
	uint64_t changed = damage.whole ? area : uint64_t(damage.box[2] - damage.box[0]) * uint64_t(damage.box[3] - damage.box[1]);
	if (!damage.whole && 2 * changed <= area)
	{
		frame.directRenders = frame.unlikeRenders = 0;
		return true;
	}
	// A frame with other layers than the canvas's (one added to a control
	// window, say) goes on the canvas, so that the renders after it are
	// compared with it and drawn only where they change; it tells nothing
	// of whether they will change much. A run of such frames goes on as a
	// moving picture.
	if (!damage.compared)
	{
		if (frame.unlikeRenders++ == 0)
			return true;
	}
	else
		frame.unlikeRenders = 0;
	// A picture moving under the frame changes it all each time: the copy
	// from the canvas would only add to it. Every 16th such render goes on
	// the canvas again, to find whether the frames after it change less.
	return multisampled || frame.directRenders++ % 16 == 0;
}

GLuint canvasTexture(ZelSceneRenderer renderer, ZelGlContext context, GLenum internalFormat, uint32_t width, uint32_t height)
{
	ZelSceneRenderer_DrawnFrame &frame = renderer->drawnFrame;
	if (frame.canvas && frame.canvasFormat == internalFormat && frame.canvasWidth == width && frame.canvasHeight == height)
		return frame.canvas;
	releaseCanvas(renderer);
	frame.canvas =
		ZelGlTexturePool_use(context, ZelGlTexturePool_Allocate, GL_TEXTURE_2D, internalFormat, (uint16_t)width, (uint16_t)height, GL_BGRA, nullptr);
	frame.canvasFormat = internalFormat, frame.canvasWidth = width, frame.canvasHeight = height;
	return frame.canvas;
}

void releaseCanvas(ZelSceneRenderer renderer)
{
	ZelSceneRenderer_DrawnFrame &frame = renderer->drawnFrame;
	forgetDrawn(renderer);
	if (frame.canvas)
		ZelGlTexturePool_disuse(ZelGlTexturePool_Allocate, GL_TEXTURE_2D, frame.canvasFormat, (uint16_t)frame.canvasWidth, (uint16_t)frame.canvasHeight,
								frame.canvas);
	frame.canvas = 0;
}
}
