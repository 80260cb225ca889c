// A render without the GL, for the one kind of scene it pays for: a picture
// (a deferred image, such as a movie's frame) drawn upright over the whole
// frame or part of it, with nothing else that shows. The picture's source
// scales itself straight into the window's pixels; the image never needs a
// texture. Anything else is left to the GL render.

#include "internal/ZelSceneRendererInternal.h"

#include "ZelImageSource.h"
#include "ZelShaderBuiltins.h"

#include <cmath>
#include <cstring>

namespace
{
/// The one picture a scene shows, where it shows it.
struct Picture
{
	std::shared_ptr<ZelImageSource> source;
	double alpha = 1;
	int32_t left = 0, bottom = 0, right = 0, top = 0;  ///< pixels, y up
};

enum class Verdict
{
	Nothing,  ///< the object draws no pixel
	Picture,  ///< the object is a picture this render can draw
	Other,    ///< anything else: the GL must render the scene
};

/// Whether a text object's text is spaces and line breaks only (and not underlined): it draws nothing.
bool drawsNoText(ZelSceneObject object)
{
	ZelText text = ZelSceneObject_getText(object);
	if (ZelText_isEmpty(text))
		return true;
	if (ZelSceneObject_getTextFont(object).underline)
		return false;
	for (const char *c = text; *c; ++c)
		if (*c != ' ' && *c != '\t' && *c != '\n' && *c != '\r')
			return false;
	return true;
}

/// What `object`, drawn with `modelview`, puts on the frame; the picture it is, if it is one.
Verdict judge(ZelSceneRenderer renderer, ZelSceneObject object, float *modelview, Picture *picture)
{
	switch (ZelSceneObject_getType(object))
	{
		case ZelSceneObjectSubType_Empty:
		case ZelSceneObjectSubType_Group:
		case ZelSceneObjectSubType_AmbientLight:
		case ZelSceneObjectSubType_PointLight:
		case ZelSceneObjectSubType_Spotlight:
			return Verdict::Nothing;
		case ZelSceneObjectSubType_Text:
			return drawsNoText(object) ? Verdict::Nothing : Verdict::Other;
		case ZelSceneObjectSubType_Mesh:
			break;
		default:
			return Verdict::Other;  // cameras change how everything is seen
	}
	ZelShader shader = ZelSceneObject_getShader(object);
	ZelMesh mesh = ZelSceneObject_getMesh(object);
	if (!shader || !mesh)
		return Verdict::Nothing;
	ZelImage image = nullptr;
	double alpha = 0;
	if (!ZelShader_getUnlitImage(shader, &image, &alpha) || ZelSceneObject_isRealSize(object) || ZelSceneObject_getBlendMode(object) != ZelBlendMode_Normal
		|| ZelMesh_getElementAssemblyMethod(mesh) != ZelMesh_IndividualTriangles)
		return Verdict::Other;
	if (!image || !(alpha > 1. / 512.))
		return Verdict::Nothing;  // the shader discards every fragment
	std::shared_ptr<ZelImageSource> source = ZelImage_getDeferredSource(image);
	if (!source || !source->isOpaque() || !(alpha <= 1))
		return Verdict::Other;

	// Placed as a draw places it: an upright rectangle on whole pixels, the
	// image's corners on its corners the right way up, no vertex colours.
	zel::scene::alignRectangleToPixels(renderer, mesh, modelview);
	double extent[4];
	bool empty = false;
	std::vector<std::pair<double, double>> &corners = renderer->pictureCorners;
	if (!zel::scene::placeRectangle(renderer, mesh, modelview, extent, &empty, &corners))
		return empty ? Verdict::Nothing : Verdict::Other;
	uint32_t vertexCount = 0, elementCount = 0;
	float *positions = nullptr, *normals = nullptr, *coordinates = nullptr, *colors = nullptr;
	uint32_t *elements = nullptr;
	ZelMesh_getCPUBuffers(mesh, &vertexCount, &positions, &normals, &coordinates, &colors, &elementCount, &elements);
	if (colors || !coordinates || corners.size() != vertexCount)
		return Verdict::Other;
	for (uint32_t v = 0; v < vertexCount; ++v)
	{
		double u = (corners[v].first - extent[0]) / (extent[2] - extent[0]);
		double w = (corners[v].second - extent[1]) / (extent[3] - extent[1]);
		if (std::fabs(coordinates[2 * v] - u) > 1e-4 || std::fabs(coordinates[2 * v + 1] - w) > 1e-4)
			return Verdict::Other;
	}
	for (double edge : extent)
		if (std::fabs(edge - std::round(edge)) > 1e-3)
			return Verdict::Other;
	picture->source = std::move(source);
	picture->alpha = alpha;
	picture->left = int32_t(std::lround(extent[0]));
	picture->bottom = int32_t(std::lround(extent[1]));
	picture->right = int32_t(std::lround(extent[2]));
	picture->top = int32_t(std::lround(extent[3]));
	return Verdict::Picture;
}

/// The one picture the tree of `root` shows (source NULL when it shows none); false when it shows anything else.
bool findPicture(ZelSceneRenderer renderer, ZelSceneObject root, Picture *picture)
{
	bool found = false;
	return zel::scene::walkTree(renderer, root, [&](ZelSceneObject object, const float *modelview) {
		float drawn[16];
		ZelTransform_copyMatrix4x4(modelview, drawn);
		Picture candidate;
		switch (judge(renderer, object, drawn, &candidate))
		{
			case Verdict::Nothing:
				return true;
			case Verdict::Picture:
				if (found)
					return false;  // a second picture: they would blend
				*picture = std::move(candidate);
				found = true;
				return true;
			case Verdict::Other:
				break;
		}
		return false;
	});
}
}

extern "C" bool ZelSceneRenderer_drawAsPixels(ZelSceneRenderer renderer, uint8_t *pixels, size_t bytesPerRow, uint32_t width, uint32_t height)
{
	if (!renderer || !pixels)
		return false;
	std::lock_guard<std::mutex> lock(renderer->scenegraphSemaphore);
	if (!width || !height || width != renderer->viewportWidth || height != renderer->viewportHeight || bytesPerRow < size_t(width) * 4)
		return false;
	// The root set last (the GL render adopts it at its next frame).
	ZelSceneObject root = renderer->rootSceneObjectPendingValid ? renderer->rootSceneObjectPending : renderer->rootSceneObjectValid ? renderer->rootSceneObject : nullptr;
	// Seen through the default camera, as the render sees a tree without one
	// (a camera in the tree is a verdict of its own: findPicture refuses it).
	if (!root || !renderer->cameraIsDefault)
		return false;
	ZelSceneRenderer_regenerateProjectionMatrixInternal(renderer);
	Picture picture;
	if (!findPicture(renderer, root, &picture))
		return false;
	if (picture.source && (picture.left < 0 || picture.bottom < 0 || picture.right > int32_t(width) || picture.top > int32_t(height)))
		return false;

	// Transparent black where the picture isn't (a window shows it black), the picture scaled into its place.
	int32_t firstRow = picture.source ? int32_t(height) - picture.top : int32_t(height);
	int32_t lastRow = picture.source ? int32_t(height) - picture.bottom : int32_t(height);
	for (int32_t row = 0; row < int32_t(height); ++row)
	{
		uint8_t *line = pixels + bytesPerRow * size_t(row);
		if (row < firstRow || row >= lastRow)
			memset(line, 0, size_t(width) * 4);
		else
		{
			memset(line, 0, size_t(picture.left) * 4);
			memset(line + size_t(picture.right) * 4, 0, size_t(int32_t(width) - picture.right) * 4);
		}
	}
	if (picture.source)
	{
		uint32_t shownWidth = uint32_t(picture.right - picture.left), shownHeight = uint32_t(picture.top - picture.bottom);
		uint8_t *origin = pixels + bytesPerRow * size_t(firstRow) + size_t(picture.left) * 4;
		if (!picture.source->drawScaled(shownWidth, shownHeight, origin, bytesPerRow))
			return false;
		if (picture.alpha < 1)
		{
			// As the shader does: every channel, alpha included, times alpha (opaque pictures: alpha is 1 before).
			const float alpha = float(picture.alpha);
			for (uint32_t row = 0; row < shownHeight; ++row)
			{
				uint8_t *p = origin + bytesPerRow * row;
				for (uint32_t byte = 0; byte < shownWidth * 4; ++byte)
					p[byte] = uint8_t(std::lround(p[byte] * alpha));
			}
		}
	}
	renderer->pixelDrawCount.fetch_add(1, std::memory_order_relaxed);
	return true;
}

extern "C" uint64_t ZelSceneRenderer_getPixelDrawCount(ZelSceneRenderer renderer)
{
	return renderer ? renderer->pixelDrawCount.load() : 0;
}
