// Scene text: the anchored quad, the anchor read back, the anchor offset.

#include "ZelSceneText.h"

#include "ZelList_ZelAnchor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct Held
{
	ZelSceneObject object;
	explicit Held(ZelSceneObject o) : object(o) { ZelSceneObject_retain(object); }
	~Held() { ZelSceneObject_release(object); }
};

/// The extent of the object's quad: x from minX to maxX, y from minY to maxY.
void extent(ZelSceneObject object, float &minX, float &maxX, float &minY, float &maxY)
{
	uint32_t vertexCount, elementCount;
	float *positions, *normals, *coordinates, *colors;
	uint32_t *elements;
	ZelMesh_getCPUBuffers(ZelSceneObject_getMesh(object), &vertexCount, &positions, &normals, &coordinates, &colors, &elementCount, &elements);
	minX = minY = INFINITY, maxX = maxY = -INFINITY;
	for (uint32_t v = 0; v < vertexCount; ++v)
	{
		minX = std::fmin(minX, positions[3 * v]), maxX = std::fmax(maxX, positions[3 * v]);
		minY = std::fmin(minY, positions[3 * v + 1]), maxY = std::fmax(maxY, positions[3 * v + 1]);
	}
}
}

// Texts are made again at every refresh: their quads are made and uploaded once per anchor.
TEST(ZelSceneTextTest, TextsOfOneAnchorShareOneQuadThatOutlivesThem)
{
	ASSERT_NE(ZelGlContext_getShared(), nullptr);
	ZelAnchor topLeft = ZelAnchor_make(ZelHorizontalAlignment_Left, ZelVerticalAlignment_Top);
	ZelMesh first;
	{
		Held text(ZelSceneText_make(ZelText_make("One"), ZelFont_makeDefault(), 0, INFINITY, topLeft));
		first = ZelSceneObject_getMesh(text.object);
	}
	Held again(ZelSceneText_make(ZelText_make("Two"), ZelFont_makeDefault(), 0, INFINITY, topLeft));
	Held centred(ZelSceneText_make(ZelText_make("Two"), ZelFont_makeDefault(), 0, INFINITY, ZelAnchor_makeCentered()));
	EXPECT_EQ(ZelSceneObject_getMesh(again.object), first);
	EXPECT_NE(ZelSceneObject_getMesh(centred.object), first);
	// The first text's release left the shared quad whole.
	float minX, maxX, minY, maxY;
	extent(again.object, minX, maxX, minY, maxY);
	EXPECT_FLOAT_EQ(minX, 0);
	EXPECT_FLOAT_EQ(maxX, 1);
	EXPECT_FLOAT_EQ(minY, -1);
	EXPECT_FLOAT_EQ(maxY, 0);
	EXPECT_EQ(ZelSceneText_getAnchor(again.object), topLeft);
	EXPECT_EQ(ZelSceneText_getAnchor(centred.object), ZelAnchor_makeCentered());
}

TEST(ZelSceneTextTest, AnchoredQuadAndAnchorReadBack)
{
	ASSERT_NE(ZelGlContext_getShared(), nullptr);
	const ZelHorizontalAlignment horizontals[] = {ZelHorizontalAlignment_Left, ZelHorizontalAlignment_Center, ZelHorizontalAlignment_Right};
	const ZelVerticalAlignment verticals[] = {ZelVerticalAlignment_Top, ZelVerticalAlignment_Center, ZelVerticalAlignment_Bottom};
	for (int h = 0; h < 3; ++h)
		for (int v = 0; v < 3; ++v)
		{
			ZelAnchor anchor = ZelAnchor_make(horizontals[h], verticals[v]);
			Held text(ZelSceneText_make(ZelText_make("Anchored"), ZelFont_makeDefault(), 0, INFINITY, anchor));
			EXPECT_EQ(ZelSceneObject_getType(text.object), ZelSceneObjectSubType_Text);
			EXPECT_EQ(ZelSceneObject_getShader(text.object), nullptr);
			EXPECT_EQ(ZelSceneText_getAnchor(text.object), anchor) << h << v;
			float minX, maxX, minY, maxY;
			extent(text.object, minX, maxX, minY, maxY);
			EXPECT_FLOAT_EQ(minX, -0.5f * h) << h;  // left: 0 to 1; centre: -0.5 to 0.5; right: -1 to 0
			EXPECT_FLOAT_EQ(maxX, 1 - 0.5f * h) << h;
			EXPECT_FLOAT_EQ(maxY, 0.5f * v) << v;   // top: -1 to 0; bottom: 0 to 1
			EXPECT_FLOAT_EQ(minY, 0.5f * v - 1) << v;

			// Unrotated text needs no offset, whatever the anchor and the wrap width.
			ZelPoint2d offset = ZelSceneText_getAnchorOffset(text.object, 1000, 1, 1, 0, 0.5f);
			EXPECT_NEAR(offset.x, 0, 1e-6) << h << v;
			EXPECT_NEAR(offset.y, 0, 1e-6) << h << v;
		}
	Held bare(ZelSceneObject_makeText(ZelText_make("x"), ZelFont_makeDefault(), 0, INFINITY));
	EXPECT_EQ(ZelSceneText_getAnchor(bare.object), ZelAnchor_makeCentered());
}

TEST(ZelSceneTextTest, RotatedTextIsShiftedBackToItsAnchor)
{
	ASSERT_NE(ZelGlContext_getShared(), nullptr);
	ZelAnchor topLeft = ZelAnchor_make(ZelHorizontalAlignment_Left, ZelVerticalAlignment_Top);
	Held text(ZelSceneText_make(ZelText_make("Rotated text"), ZelFont_makeDefault(), 0, INFINITY, topLeft));
	// A quarter turn: the bounding box changes, so a corner anchor moves.
	ZelPoint2d turned = ZelSceneText_getAnchorOffset(text.object, 1000, 1, 1, (float)M_PI / 2, INFINITY);
	EXPECT_GT(std::fabs(turned.x) + std::fabs(turned.y), 0.001f);
	// The same with a wrap width: the wrap width does not enter.
	ZelPoint2d wrapped = ZelSceneText_getAnchorOffset(text.object, 1000, 1, 1, (float)M_PI / 2, 0.01f);
	EXPECT_FLOAT_EQ(turned.x, wrapped.x);
	EXPECT_FLOAT_EQ(turned.y, wrapped.y);
	Held empty(ZelSceneText_make(ZelText_make(""), ZelFont_makeDefault(), 0, INFINITY, topLeft));
	ZelPoint2d none = ZelSceneText_getAnchorOffset(empty.object, 1000, 1, 1, (float)M_PI / 2, INFINITY);
	EXPECT_EQ(none.x, 0);
	EXPECT_EQ(none.y, 0);
}
