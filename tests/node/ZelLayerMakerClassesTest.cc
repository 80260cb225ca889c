// The layer makers: plain against rounded rectangles at the threshold,
// opacity, anchors, the image's aspect, the text's transform and anchor, and
// the id each node gives all its layers.

#include "LayerClassesTestSupport.h"
#include "TextTestSupport.h"

#include "ZelSceneText.h"
#include "ZelShader.h"

#include <cmath>
#include <cstring>
#include <string>

namespace
{
using namespace layertest;

const ZelAnchor centred = ZelAnchor_makeCentered();

ZelAnchor anchorOf(ZelHorizontalAlignment h, ZelVerticalAlignment v)
{
	return ZelAnchor_make(h, v);
}

/// The layer's own shape: itself, or the one child of the group an anchor made.
ZelLayer shapeOf(ZelLayer layer)
{
	return ZelSceneObject_getType(layer) == ZelSceneObjectSubType_Group ? child(layer, 1) : layer;
}

/// The alpha of a shader's colour uniform (stored premultiplied, so its alpha is the colour's).
float colorAlpha(ZelLayer layer)
{
	ZelShader shader = ZelSceneObject_getShader(shapeOf(layer));
	for (uint32_t i = 0; shader && i < shader->uniformEntryCount; ++i)
		if (std::string(shader->uniformEntries[i].name) == "color")
			return shader->uniformEntries[i].value.floats[3];
	ADD_FAILURE() << "no colour uniform";
	return NAN;
}

void makeRect(uint64_t id, LayerOutput &out, ZelColor color, ZelAnchor anchor, ZelPoint2d center, double width, double height,
			  double sharpness, double roundness, double opacity)
{
	out.run([&](ZelLayer *layer, bool *) {
		zel_layer_make_rect__nodeInstanceEvent(&id, color, anchor, center, 0, width, height, sharpness, roundness, opacity, layer);
	});
}
}

TEST(MakeRectangleLayer, PlainQuadOnlyWhenHardAndSquareWithinTolerance)
{
	struct Case
	{
		double sharpness, roundness;
		bool plain;
	} cases[] = {
		{1, 0, true}, {1, 0.000005, true}, {0.999995, 0.000005, true}, // within 0.00001 of (1, 0)
		{1, 0.1, false}, {0.9, 0, false},  {1, 0.00002, false},
	};
	for (const Case &c : cases)
	{
		LayerOutput out;
		makeRect(7, out, ZelColor{1, 0, 0, 1}, centred, {0.1f, 0.2f}, 0.4, 0.2, c.sharpness, c.roundness, 1);
		ASSERT_NE(out.value, nullptr);
		ZelTransform t = ZelSceneObject_getTransform(out.value);
		// The rounded shader draws in the middle half of a quad twice the size; both show 0.4 × 0.2.
		float quad = c.plain ? 1 : 2;
		EXPECT_FLOAT_EQ(t.scale.x, 0.4f * quad) << c.sharpness << ", " << c.roundness;
		EXPECT_FLOAT_EQ(t.scale.y, 0.2f * quad) << c.sharpness << ", " << c.roundness;
		EXPECT_EQ(ZelSceneObject_getShader(out.value)->boundsScale, c.plain ? 1.f : 0.5f);
		expectRectangle(bounds(out.value), 0.1, 0.2, 0.4, 0.2);
		EXPECT_EQ(ZelLayer_getId(out.value), 7u);
	}
}

TEST(MakeRectangleLayer, OpacityMultipliesTheAlphaUnclamped)
{
	struct Case
	{
		float alpha;
		double opacity, roundness;
		float expected;
	} cases[] = {{1, 0.5, 0, 0.5f}, {0.4f, 2, 0, 0.8f}, {1, 0, 0, 0}, {0.4f, 2, 0.5, 0.8f}};
	for (const Case &c : cases)
	{
		LayerOutput out;
		makeRect(1, out, ZelColor{0.2f, 0.4f, 0.6f, c.alpha}, centred, {0, 0}, 1, 1, 1, c.roundness, c.opacity);
		EXPECT_NEAR(colorAlpha(out.value), c.expected, 1e-6) << c.alpha << " × " << c.opacity;
	}
}

TEST(MakeRectangleLayer, AnchorPointLiesAtTheCentre)
{
	// A 0.4 × 0.2 rectangle placed at (0.1, 0.2): where its drawn extent lies for each anchor.
	struct Case
	{
		ZelAnchor anchor;
		double cx, cy;
	} cases[] = {
		{anchorOf(ZelHorizontalAlignment_Left, ZelVerticalAlignment_Top), 0.3, 0.1},
		{anchorOf(ZelHorizontalAlignment_Right, ZelVerticalAlignment_Bottom), -0.1, 0.3},
		{anchorOf(ZelHorizontalAlignment_Center, ZelVerticalAlignment_Top), 0.1, 0.1},
		{anchorOf(ZelHorizontalAlignment_Right, ZelVerticalAlignment_Center), -0.1, 0.2},
		{centred, 0.1, 0.2},
	};
	for (double roundness : {0.0, 0.5})
		for (const Case &c : cases)
		{
			LayerOutput out;
			makeRect(3, out, ZelColor{1, 1, 1, 1}, c.anchor, {0.1f, 0.2f}, 0.4, 0.2, 1, roundness, 1);
			std::string what = "anchor " + std::to_string(c.anchor) + " roundness " + std::to_string(roundness);
			expectRectangle(bounds(out.value), c.cx, c.cy, 0.4, 0.2, what.c_str());
			// The centred anchor keeps the shape itself; any other wraps it in a group, which carries the id.
			EXPECT_EQ(ZelSceneObject_getType(out.value) == ZelSceneObjectSubType_Group, c.anchor != centred) << what;
			EXPECT_EQ(ZelLayer_getId(out.value), 3u) << what;
		}
}

TEST(MakeImageLayer, KeepsTheImageAspect)
{
	// Only the pixel size counts here: an image record of a texture no one draws.
	Held<ZelImage> image(ZelImage_makeClientOwned(1, GL_RGBA8, 200, 100, [](ZelImage) {}, nullptr), ZelImage_retain, ZelImage_release);
	struct Case
	{
		ZelOrientation fixed;
		ZelAnchor anchor;
		double cx, cy, w, h;
	} cases[] = {
		{ZelOrientation_Horizontal, centred, 0.5, -0.25, 1, 0.5},
		{ZelOrientation_Vertical, centred, 0.5, -0.25, 2, 1},
		{ZelOrientation_Horizontal, anchorOf(ZelHorizontalAlignment_Left, ZelVerticalAlignment_Top), 1, -0.5, 1, 0.5},
		{ZelOrientation_Vertical, anchorOf(ZelHorizontalAlignment_Right, ZelVerticalAlignment_Bottom), -0.5, 0.25, 2, 1},
	};
	for (const Case &c : cases)
	{
		uint64_t id = 11;
		LayerOutput out;
		out.run([&](ZelLayer *layer, bool *) {
			zel_layer_make_scaled__nodeInstanceEvent(&id, image, c.anchor, {0.5f, -0.25f}, 0, 1, c.fixed, 0.5, layer);
		});
		ASSERT_NE(out.value, nullptr);
		expectRectangle(bounds(out.value), c.cx, c.cy, c.w, c.h, c.fixed ? "vertical" : "horizontal");
		EXPECT_EQ(ZelLayer_getId(out.value), 11u);
	}

	// No image: no layer, whatever the anchor.
	uint64_t id = 11;
	LayerOutput none;
	none.run([&](ZelLayer *layer, bool *) {
		zel_layer_make_scaled__nodeInstanceEvent(&id, nullptr, anchorOf(ZelHorizontalAlignment_Left, ZelVerticalAlignment_Top), {0, 0}, 0, 1,
												 ZelOrientation_Horizontal, 1, layer);
	});
	EXPECT_EQ(none.value, nullptr);
}

TEST(MakeTextLayer, PlacesTurnsAndAnchorsItsOneTextObject)
{
	HeldText hello("Hello World!");
	ZelFont font = pinnedFont(24);
	font.color.a = 0.4f;
	ZelAnchor leftTop = anchorOf(ZelHorizontalAlignment_Left, ZelVerticalAlignment_Top);
	uint64_t id = 21;
	auto make = [&](LayerOutput &out, ZelAnchor anchor, double rotation, double opacity) {
		out.run([&](ZelLayer *layer, bool *) {
			zel_layer_make_text2__nodeInstanceEvent(&id, hello, font, anchor, {0.1f, 0.2f}, rotation, INFINITY, opacity, layer);
		});
	};

	LayerOutput upright, turned;
	make(upright, leftTop, 0, 2);
	make(turned, leftTop, 90, 2);
	for (ZelLayer layer : {upright.value, turned.value})
	{
		ASSERT_EQ(ZelSceneObject_getType(layer), ZelSceneObjectSubType_Text);  // the anchor is in its quad, not a group
		EXPECT_EQ(ZelSceneText_getAnchor(layer), leftTop);
		EXPECT_NEAR(ZelSceneObject_getTextFont(layer).color.a, 0.8, 1e-6);  // opacity 2 on alpha 0.4
		EXPECT_TRUE(ZelSceneObject_shouldTextScaleWithScene(layer));
		EXPECT_EQ(ZelLayer_getId(layer), 21u);
		ZelPoint3d at = ZelSceneObject_getTranslation(layer);
		EXPECT_FLOAT_EQ(at.x, 0.1f);
		EXPECT_FLOAT_EQ(at.y, 0.2f);
	}
	EXPECT_NEAR(ZelTransform_getEuler(ZelSceneObject_getTransform(upright.value)).z, 0, 1e-6);
	EXPECT_NEAR(ZelTransform_getEuler(ZelSceneObject_getTransform(turned.value)).z, M_PI / 2, 1e-6);

	// Measured through the pinned font: the text's top left corner at the centre
	// input; a quarter turn about that corner stands the text on its left end.
	Edges e = edgesOf(bounds(upright.value));
	EXPECT_NEAR(e.left, 0.1, 1e-5);
	EXPECT_NEAR(e.top, 0.2, 1e-5);
	EXPECT_GT(e.right - e.left, 3 * (e.top - e.bottom));  // one line, wider than high
	ZelRectangle q = bounds(turned.value);
	ZelRectangle u = bounds(upright.value);
	EXPECT_NEAR(q.size.x, u.size.y, 1e-5);
	EXPECT_NEAR(q.size.y, u.size.x, 1e-5);
	Edges t = edgesOf(q);
	EXPECT_NEAR(t.left, 0.1, 1e-5);	  // the text's top edge now runs up along x = 0.1 ...
	EXPECT_NEAR(t.bottom, 0.2, 1e-5); // ... from its left end at the centre
}

TEST(LayerMakers, EachNodeGivesAllItsLayersOneIdOfItsOwn)
{
	uint64_t first = zel_layer_make_text2__nodeInstanceInit(), second = zel_layer_make_text2__nodeInstanceInit();
	uint64_t rect = zel_layer_make_rect__nodeInstanceInit(), image = zel_layer_make_scaled__nodeInstanceInit();
	uint64_t grid = zel_layer_arrange_grid__nodeInstanceInit();
	EXPECT_NE(first, 0u);
	for (uint64_t other : {second, rect, image, grid})
		EXPECT_NE(first, other);
	EXPECT_NE(second, rect);

	HeldText text("Label");
	ZelLayer made[3] = {};
	LayerOutput outs[3];
	uint64_t slots[3] = {first, first, second};
	for (int i = 0; i < 3; ++i)
	{
		outs[i].run([&](ZelLayer *layer, bool *) {
			zel_layer_make_text2__nodeInstanceEvent(&slots[i], text, pinnedFont(12), centred, {0, 0}, 0, INFINITY, 1, layer);
		});
		made[i] = outs[i].value;
	}
	EXPECT_NE(made[0], made[1]);  // a new layer at every event ...
	EXPECT_EQ(ZelLayer_getId(made[0]), first);
	EXPECT_EQ(ZelLayer_getId(made[1]), first);  // ... with the node's id
	EXPECT_EQ(ZelLayer_getId(made[2]), second);
	EXPECT_EQ(slots[0], first);  // the event leaves the id in the slot
}
