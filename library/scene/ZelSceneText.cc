/*
 * Places text by its anchor: the anchor is encoded in the vertices of a shared quad, read back
 * from them, and turned into a shift for rotated text. Making a text object looks up one of nine
 * quads in a process-wide table and fills the slot under a mutex if it is still empty. Reading the
 * anchor decodes the quad's first vertex, so the corner order and shifts that build a quad must
 * stay in step with that decoding. The offset calculation starts from the decoded anchor and
 * combines it with the transformed corners of the text image.
 */
#include "ZelSceneText.h"

#include "ZelImageText.h"

#include "ZelHeap.h"

#include <atomic>
#include <cmath>
#include <mutex>

namespace
{
ZelMesh makeQuad(ZelHorizontalAlignment horizontal, ZelVerticalAlignment vertical)
{
	float *positions, *coordinates;
	uint32_t *elements;
	ZelMesh_allocateCPUBuffers(4, &positions, nullptr, &coordinates, nullptr, 6, &elements);
	// The shift moves the anchored edge to zero: Left gives x from 0 to 1, Right gives -1 to 0,
	// and Top gives y from -1 to 0. ZelSceneText_getAnchor depends on these values at vertex 0.
	float dx = horizontal == ZelHorizontalAlignment_Left ? 0.5f : horizontal == ZelHorizontalAlignment_Right ? -0.5f : 0;
	float dy = vertical == ZelVerticalAlignment_Top ? -0.5f : vertical == ZelVerticalAlignment_Bottom ? 0.5f : 0;
	const float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}};
	for (int v = 0; v < 4; ++v)
	{
		positions[3 * v] = corners[v][0] + dx;
		positions[3 * v + 1] = corners[v][1] + dy;
		positions[3 * v + 2] = 0;
		// Taken from the unshifted corners, so the texture spans 0 to 1 whatever the anchor.
		coordinates[2 * v] = corners[v][0] + 0.5f;
		coordinates[2 * v + 1] = corners[v][1] + 0.5f;
	}
	// Both triangles wind counter-clockwise with y pointing up, so they face the same way.
	const uint32_t order[6] = {2, 0, 1, 1, 3, 2};
	for (int i = 0; i < 6; ++i)
		elements[i] = order[i];
	return ZelMesh_makeFromCPUBuffers(4, positions, nullptr, coordinates, nullptr, 6, elements, ZelMesh_IndividualTriangles);
}
} // namespace

ZelMesh ZelSceneText_makeAnchoredQuad(ZelAnchor anchor)
{
	// A text layer is made again whenever its node fires (every refresh, for
	// some): its quad is one of nine, made and uploaded once each and then
	// shared (a mesh is immutable once shared) for as long as the process runs.
	auto index = [](int alignment) { return alignment >= 0 && alignment < 3 ? alignment : 1; }; // Centre for what isn't an alignment.
	auto horizontal = static_cast<ZelHorizontalAlignment>(index(ZelAnchor_getHorizontal(anchor)));
	auto vertical = static_cast<ZelVerticalAlignment>(index(ZelAnchor_getVertical(anchor)));
	static std::atomic<ZelMesh> quads[3][3];
	static std::mutex making;
	std::atomic<ZelMesh> &quad = quads[horizontal][vertical];
	// The fast path takes no lock. Acquire pairs with the release store below, so a thread that
	// sees the pointer also sees the finished mesh.
	if (ZelMesh made = quad.load(std::memory_order_acquire))
		return made;
	std::lock_guard lock(making);
	// Another thread may have filled the slot while this one waited. The mutex already orders this
	// load, so relaxed is enough.
	ZelMesh made = quad.load(std::memory_order_relaxed);
	if (!made)
	{
		made = makeQuad(horizontal, vertical);
		// The slot stays empty on failure, so the next call for this anchor tries again.
		if (!made)
			return nullptr;
		ZelMesh_retain(made); // The table's: never released.
		quad.store(made, std::memory_order_release);
	}
	return made;
}

extern "C" ZelSceneObject ZelSceneText_make(ZelText text, ZelFont font, ZelBoolean scaleWithScene, ZelReal wrapWidth, ZelAnchor anchor)
{
	ZelSceneObject object = ZelSceneObject_makeText(text, font, scaleWithScene, (float)wrapWidth);
	ZelSceneObject_setMesh(object, ZelSceneText_makeAnchoredQuad(anchor));
	return object;
}

extern "C" ZelAnchor ZelSceneText_getAnchor(ZelSceneObject object)
{
	ZelMesh mesh = ZelSceneObject_getMesh(object);
	if (!mesh)
		return ZelAnchor_makeCentered();
	uint32_t vertexCount = 0, elementCount = 0;
	float *positions = nullptr, *normals, *coordinates, *colors;
	uint32_t *elements;
	ZelMesh_getCPUBuffers(mesh, &vertexCount, &positions, &normals, &coordinates, &colors, &elementCount, &elements);
	if (!vertexCount || !positions)
		return ZelAnchor_makeCentered();
	float x = positions[0], y = positions[1];
	// Vertex 0 has the smallest x and y of the quad: x is 0, -0.5 or -1 for Left, Center or Right,
	// and y is -1, -0.5 or 0 for Top, Center or Bottom. Other values fall through to Right or
	// Bottom.
	ZelHorizontalAlignment horizontal = ZelReal_areEqual(x, 0) ? ZelHorizontalAlignment_Left
										: ZelReal_areEqual(x, -0.5) ? ZelHorizontalAlignment_Center
																	: ZelHorizontalAlignment_Right;
	ZelVerticalAlignment vertical = ZelReal_areEqual(y, -1) ? ZelVerticalAlignment_Top
									: ZelReal_areEqual(y, -0.5) ? ZelVerticalAlignment_Center
																: ZelVerticalAlignment_Bottom;
	return ZelAnchor_make(horizontal, vertical);
}

extern "C" ZelPoint2d ZelSceneText_getAnchorOffset(ZelSceneObject object, int32_t viewportWidth, int32_t backingScaleFactor, float verticalScale,
												   float rotation, float wrapWidth)
{
	(void)wrapWidth;
	ZelAnchor anchor = ZelSceneText_getAnchor(object);
	ZelHorizontalAlignment horizontal = ZelAnchor_getHorizontal(anchor);
	ZelVerticalAlignment vertical = ZelAnchor_getVertical(anchor);
	// Tested before the text image is requested, since a centred text needs no shift at any
	// rotation.
	if (horizontal == ZelHorizontalAlignment_Center && vertical == ZelVerticalAlignment_Center)
		return ZelPoint2d{0, 0};
	ZelImageTextData data = ZelImage_getTextImageData(ZelSceneObject_getText(object), false, (float)backingScaleFactor, verticalScale, rotation,
													  ZelSceneObject_getTextFont(object));
	if (!data)
		return ZelPoint2d{0, 0};
	// Keeps the image data alive until its four corners have been copied.
	ZelRetain(data);
	ZelPoint2d c[4];
	for (int i = 0; i < 4; ++i)
	{
		// Both axes are divided by the viewport width, which gives them one scale, and both change
		// sign: with a width of 200, a corner at (100, 40) becomes (-1, -0.4).
		c[i].x = (float)(data->transformedCorners[i].x * -2.0 / viewportWidth);
		c[i].y = (float)(data->transformedCorners[i].y * -2.0 / viewportWidth);
	}
	ZelRelease(data);
	// Compares magnitudes and lets a number win over a NaN; the result is NaN only if both are.
	auto larger = [](float a, float b) {
		double x = std::fabs((double)a), y = std::fabs((double)b);
		return std::isnan(x) ? y : std::isnan(y) ? x : std::fmax(x, y);
	};
	// Corners 0 and 2 are opposite, as are 1 and 3, so the larger extent on each axis is the size
	// of the box around the rotated rectangle.
	double w = larger((float)(c[2].x - c[0].x), (float)(c[3].x - c[1].x));
	double h = larger((float)(c[2].y - c[0].y), (float)(c[3].y - c[1].y));
	auto half = [](double a, double b) { return (float)((float)(a + b) / 2.f); };
	auto point = [](double x, double y) { return ZelPoint2d_make((float)x, (float)y); };
	ZelPoint2d offset{0, 0};
	bool left = horizontal == ZelHorizontalAlignment_Left, right = horizontal == ZelHorizontalAlignment_Right;
	bool top = vertical == ZelVerticalAlignment_Top, bottom = vertical == ZelVerticalAlignment_Bottom;
	// Each case relies on the tests before it, so left without top or bottom means the middle of
	// the left edge. Unrotated corners (0, 0), (100, 0), (100, 40), (0, 40) at width 200 give w =
	// 1 and h = 0.4, and every case yields zero: right and top, for example, gives x = 1 + -1.
	if (left && top)
		offset = point(c[0].x, -c[0].y);
	else if (left && !bottom)
		offset = point(half(c[0].x, c[3].x), -(h / 2 + half(c[0].y, c[3].y)));
	else if (left)
		offset = point(c[3].x, -(h + c[3].y));
	else if (!right && top)
		offset = point(w / 2 + half(c[0].x, c[1].x), -half(c[0].y, c[1].y));
	else if (!right)
		offset = point(w / 2 + half(c[2].x, c[3].x), -(h + half(c[2].y, c[3].y)));
	else if (top)
		offset = point(w + c[1].x, -c[1].y);
	else if (!bottom)
		offset = point(w + half(c[1].x, c[2].x), -(h / 2 + half(c[1].y, c[2].y)));
	else
		offset = point(w + c[2].x, -(h + c[2].y));
	return offset;
}
