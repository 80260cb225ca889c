// Layers: maker sizes, re-anchoring, bounding rectangles and child lists.

#include "ZelLayer.h"

#include "ZelApp.h"
#include "ZelImageText.h"
#include "ZelSceneText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
// Checks how layers are made, re-anchored, measured and given shadows, mostly through their
// transforms and bounding rectangles. The two holder structs take a reference when they are built
// and give it back at the end of the scope, so a test can make a layer or image in one expression
// and use it until the block ends. Children read out of a group are plain handles kept alive by
// that group, so the group's holder has to outlive them. The bounding rectangle calls take three
// viewport arguments, and -1 stands in where a test has no viewport.
struct HeldLayer
{
	ZelLayer layer;
	explicit HeldLayer(ZelLayer l) : layer(l) { ZelLayer_retain(layer); }
	~HeldLayer() { ZelLayer_release(layer); }
	operator ZelLayer() const { return layer; }
	ZelLayer operator->() const { return layer; }
};

struct HeldImage
{
	ZelImage image;
	// Makes an image of one colour, because the tests depend only on its pixel size, and keeps it
	// alive while several layers are built from it.
	HeldImage(unsigned long w, unsigned long h) : image(ZelImage_makeColorImage(ZelColor{1, 0, 0, 1}, w, h)) { ZelImage_retain(image); }
	~HeldImage() { ZelImage_release(image); }
};

const ZelColor grey = {0.5f, 0.5f, 0.5f, 1};
// The order is translation, rotation, scale, as in the group transform {{1, 0}, 0, {2, 2}} further
// down.
const ZelTransform2d identity2d = {{0, 0}, 0, {1, 1}};

// Gives a missing name as "(none)", since a std::string can't be built from a null pointer and a
// failed comparison should still print something readable.
std::string nameOf(ZelLayer layer)
{
	ZelText name = ZelSceneObject_getName(layer);
	return name ? name : "(none)";
}

// Compares centre and size with an absolute tolerance, because the values come from chains of
// float arithmetic. A NaN in the rectangle fails here, so empty layers need their own checks.
void expectRectangle(ZelRectangle r, float cx, float cy, float w, float h)
{
	EXPECT_NEAR(r.center.x, cx, 1e-5);
	EXPECT_NEAR(r.center.y, cy, 1e-5);
	EXPECT_NEAR(r.size.x, w, 1e-5);
	EXPECT_NEAR(r.size.y, h, 1e-5);
}
}

TEST(Layer, MakersSizeTheirQuads)
{
	HeldImage image(200, 100);
	struct Case
	{
		// Chooses which side the size argument, 1 here, applies to; the other side follows from
		// the 200 by 100 pixels. Horizontal gives 1 by 0.5 and vertical gives 2 by 1. The
		// out-of-range value 7 is handled like vertical.
		ZelOrientation fixed;
		float width, height;
	} cases[] = {{ZelOrientation_Horizontal, 1, 0.5f}, {ZelOrientation_Vertical, 2, 1}, {static_cast<ZelOrientation>(7), 2, 1}};
	for (const Case &c : cases)
	{
		HeldLayer layer(ZelLayer_make(ZelText_make("picture"), image.image, {0.1f, 0.2f}, 30, 1, c.fixed, 1));
		ZelTransform t = ZelSceneObject_getTransform(layer);
		EXPECT_FLOAT_EQ(t.scale.x, c.width) << c.fixed;
		EXPECT_FLOAT_EQ(t.scale.y, c.height) << c.fixed;
		EXPECT_FLOAT_EQ(t.translation.x, 0.1f);
		EXPECT_FLOAT_EQ(t.translation.y, 0.2f);
		// The maker takes degrees and the transform holds radians, so 30 becomes about 0.524.
		EXPECT_NEAR(ZelTransform_getEuler(t).z, 30 * M_PI / 180, 1e-5);
		EXPECT_EQ(nameOf(layer), "picture");
		EXPECT_EQ(ZelLayer_getId(layer), 0u);
	}
	EXPECT_EQ(ZelLayer_make(ZelText_make("none"), nullptr, {0, 0}, 0, 1, ZelOrientation_Horizontal, 1), nullptr);
	EXPECT_EQ(ZelLayer_makeRealSize(ZelText_make("none"), nullptr, {0, 0}, 1, true), nullptr);

	HeldLayer real(ZelLayer_makeRealSize(ZelText_make("real"), image.image, {0, 0}, 1, true));
	EXPECT_TRUE(ZelSceneObject_isRealSize(real));
	EXPECT_TRUE(ZelSceneObject_shouldPreservePhysicalSize(real));

	// With no image there is no aspect ratio to keep, so width and height are both given.
	HeldLayer color(ZelLayer_makeColor(ZelText_make("c"), grey, {0, 0}, 0, 0.3, 0.1));
	EXPECT_FLOAT_EQ(ZelSceneObject_getTransform(color).scale.x, 0.3f);
	EXPECT_FLOAT_EQ(ZelSceneObject_getTransform(color).scale.y, 0.1f);
	EXPECT_FALSE(ZelSceneObject_isRealSize(color));

	// Shapes drawn in the middle half of their quad: the quad doubles, the bounds do not.
	HeldLayer rounded(ZelLayer_makeRoundedRectangle(ZelText_make("r"), grey, {0.3f, 0.1f}, 0, 0.4, 0.2, 1, 0.5));
	HeldLayer oval(ZelLayer_makeOval(ZelText_make("o"), grey, {0.3f, 0.1f}, 0, 0.4, 0.2, 1));
	for (ZelLayer layer : {rounded.layer, oval.layer})
	{
		EXPECT_FLOAT_EQ(ZelSceneObject_getTransform(layer).scale.x, 0.8f);
		EXPECT_FLOAT_EQ(ZelSceneObject_getTransform(layer).scale.y, 0.4f);
		// The rectangle reports the 0.4 by 0.2 that was asked for, although the transform's scale
		// is 0.8 by 0.4. Code that needs the visible size must ask for the rectangle and not read
		// the scale.
		expectRectangle(ZelLayer_getBoundingRectangle(layer, -1, -1, -1), 0.3f, 0.1f, 0.4f, 0.2f);
	}
}

TEST(Layer, AnchoringMovesTheAnchorPointToTheCentre)
{
	HeldLayer centred(ZelLayer_makeColor(ZelText_make("c"), grey, {0, 0}, 0, 1, 1));
	// A centred anchor needs no shift, so the same layer comes back without a group around it.
	EXPECT_EQ(ZelLayer_setAnchor(centred, ZelAnchor_makeCentered(), -1, -1, -1), centred.layer);
	EXPECT_EQ(ZelLayer_setAnchor(nullptr, ZelAnchor_makeCentered(), -1, -1, -1), nullptr);

	ZelAnchor topLeft = ZelAnchor_make(ZelHorizontalAlignment_Left, ZelVerticalAlignment_Top);
	HeldLayer group(ZelLayer_setAnchor(ZelLayer_makeRoundedRectangle(ZelText_make("button"), grey, {0.3f, 0.1f}, 0, 0.4, 0.2, 1, 0.5), topLeft,
										-1, -1, -1));
	ASSERT_EQ(ZelSceneObject_getType(group), ZelSceneObjectSubType_Group);
	EXPECT_FLOAT_EQ(ZelSceneObject_getTranslation(group).x, 0.3f);
	EXPECT_FLOAT_EQ(ZelSceneObject_getTranslation(group).y, 0.1f);
	ZelLayer child = ZelListGetValue_ZelSceneObject(ZelSceneObject_getChildObjects(group), 1);
	// The child's offset is measured in the group's scaled units. Half the visible width is 0.2,
	// and 0.2 / 0.8 = 0.25; half the height is 0.1, and 0.1 / 0.4 = 0.25, negative because the
	// layer hangs below its top edge.
	EXPECT_FLOAT_EQ(ZelSceneObject_getTranslation(child).x, 0.25f);
	EXPECT_FLOAT_EQ(ZelSceneObject_getTranslation(child).y, -0.25f);
	// Top-left corner where the centre was; the centre down and to the right.
	expectRectangle(ZelLayer_getBoundingRectangle(group, -1, -1, -1), 0.5f, 0, 0.4f, 0.2f);
	EXPECT_EQ(nameOf(group), "button");
	EXPECT_EQ(nameOf(child), "button (Child)");

	// An unnamed layer: the group stays unnamed, the child gets a plain name.
	HeldLayer unnamed(ZelLayer_setAnchor(ZelLayer_makeColor(nullptr, grey, {0, 0}, 0, 1, 1), topLeft, -1, -1, -1));
	EXPECT_EQ(ZelSceneObject_getName(unnamed), nullptr);
	EXPECT_EQ(nameOf(ZelListGetValue_ZelSceneObject(ZelSceneObject_getChildObjects(unnamed), 1)), "(Child)");

	// Nothing to measure: the translations become NaN.
	HeldLayer empty(ZelLayer_setAnchor(ZelLayer_makeGroup(nullptr, identity2d), topLeft, -1, -1, -1));
	// This needs isnan, because NaN never compares equal, not even to itself.
	EXPECT_TRUE(std::isnan(ZelSceneObject_getTranslation(empty).x));
	EXPECT_TRUE(std::isnan(ZelSceneObject_getTranslation(ZelListGetValue_ZelSceneObject(ZelSceneObject_getChildObjects(empty), 1)).x));
}

TEST(Layer, GroupsBoundTheirChildrenInTheirOwnFrame)
{
	HeldLayer empty(ZelLayer_makeGroup(nullptr, identity2d));
	ZelRectangle none = ZelLayer_getBoundingRectangle(empty, 100, 100, 1);
	// The size of an empty group is a plain 0, so only the NaN centre tells that there was nothing
	// to measure.
	EXPECT_TRUE(std::isnan(none.center.x));
	EXPECT_TRUE(std::isnan(none.center.y));
	EXPECT_EQ(none.size.x, 0);
	EXPECT_EQ(none.size.y, 0);
	EXPECT_EQ(ZelLayer_getChildLayers(empty), nullptr);
	EXPECT_FALSE(ZelLayer_isPopulated(nullptr));
	EXPECT_FALSE(ZelLayer_isPopulated(ZelLayer_makeEmpty()));

	HeldImage image(100, 100);
	ZelLayer a = ZelLayer_make(ZelText_make("a"), image.image, {-0.5f, 0}, 0, 0.2, ZelOrientation_Horizontal, 1);
	ZelLayer b = ZelLayer_make(ZelText_make("b"), image.image, {0.5f, 0.5f}, 0, 0.2, ZelOrientation_Horizontal, 1);
	// Doubled, then moved by (1, 0): a spans −0.2…0.2 × −0.2…0.2, b 1.8…2.2 × 0.8…1.2.
	HeldLayer group(ZelLayer_makeGroup2(a, b, {{1, 0}, 0, {2, 2}}));
	// Together the children span -0.2 to 2.2 across and -0.2 to 1.2 upwards, which gives the size
	// 2.4 by 1.4 around (1, 0.5).
	expectRectangle(ZelLayer_getBoundingRectangle(group, 100, 100, 1), 1, 0.5f, 2.4f, 1.4f);
	EXPECT_TRUE(ZelLayer_isPopulated(group));

	ZelList_ZelSceneObject children = ZelLayer_getChildLayers(group);
	ASSERT_EQ(ZelListGetCount_ZelSceneObject(children), 2u);
	EXPECT_EQ(ZelListGetValue_ZelSceneObject(children, 1), a);
	EXPECT_EQ(ZelListGetValue_ZelSceneObject(children, 2), b);
	ZelList_ZelSceneObject_retain(children);
	ZelList_ZelSceneObject_release(children);
	// The group's own references survive the copy's release.
	EXPECT_EQ(nameOf(ZelListGetValue_ZelSceneObject(ZelSceneObject_getChildObjects(group), 2)), "b");
}

TEST(Layer, TextWithoutAViewportIsCentredOnItsTranslation)
{
	ZelText text = ZelText_make("Hello");
	// The text is used again for measuring after the layer has been made, so the test keeps its
	// own reference until the end.
	ZelText_retain(text);
	ZelFont font = ZelFont_makeDefault();
	HeldLayer layer(ZelSceneText_make(text, font, 0, INFINITY, ZelAnchor_make(ZelHorizontalAlignment_Left, ZelVerticalAlignment_Top)));
	// The turn and the scale of 3 are there to be ignored: the expected rectangle below contains
	// neither, and the top-left anchor doesn't move it either.
	ZelSceneObject_setTransform(layer, ZelTransform_makeEuler(ZelPoint3d_make(0.2f, -0.1f, 0), ZelPoint3d_make(0, 0, 1), ZelPoint3d_make(3, 3, 1)));
	ZelRectangle pixels = ZelImage_getTextRectangle(text, false, 1, 1, 0, INFINITY, font);
	ASSERT_GT(pixels.size.x, 0);
	ZelRectangle r = ZelLayer_getBoundingRectangle(layer, -1, -1, 1);
	// Both sides are divided by the default window width, since the scene is 2 units wide and a
	// pixel measures the same in both directions.
	expectRectangle(r, 0.2f, -0.1f, pixels.size.x * 2 / ZelGraphicsWindowDefaultWidth, pixels.size.y * 2 / ZelGraphicsWindowDefaultWidth);
	ZelText_release(text);
}

TEST(Layer, ShadowsLieUnderTheirImageByDistanceAndAngle)
{
	HeldImage image(40, 20);
	const ZelColor shadow = {0, 0, 0, 0.5f};
	EXPECT_EQ(ZelLayer_makeWithShadow(ZelText_make("none"), nullptr, {0, 0}, 0, 1, 1, shadow, 4, 0, 0.1), nullptr);
	EXPECT_EQ(ZelLayer_makeRealSizeWithShadow(ZelText_make("none"), nullptr, {0, 0}, 1, false, shadow, 4, 0, 0.1), nullptr);

	struct Case
	{
		// Rotation and angle are in degrees. The offset has the length distance × width and points
		// along angle + rotation: for angle 180 and distance 0.25 it is 0.25 × 0.4 = 0.1 to the
		// left.
		double rotation, angle, distance;
		float dx, dy;  // the shadow's offset from the image layer's centre
	} cases[] = {
		{0, 0, 0, 0, 0},
		{0, 90, 0.5, 0, 0.2f},     // above, by the distance in layer widths (0.4)
		{0, 180, 0.25, -0.1f, 0},
		{90, 0, 0.5, 0, 0.2f},     // the offset turns with the layer
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(std::to_string(c.rotation) + " " + std::to_string(c.angle) + " " + std::to_string(c.distance));
		HeldLayer group(ZelLayer_makeWithShadow(ZelText_make("card"), image.image, {0.3f, -0.2f}, c.rotation, 0.4, 1, shadow, 4, c.angle, c.distance));
		ZelList_ZelLayer children = ZelLayer_getChildLayers(group);
		ASSERT_EQ(ZelListGetCount_ZelLayer(children), 2u);
		// List positions start at 1, and a later child is drawn over an earlier one, so the shadow
		// has to come first.
		ZelLayer under = ZelListGetValue_ZelLayer(children, 1), over = ZelListGetValue_ZelLayer(children, 2);
		EXPECT_EQ(nameOf(over), "card") << "the image is drawn last, over its shadow";
		EXPECT_EQ(nameOf(under), "(none)");
		ZelTransform imageTransform = ZelSceneObject_getTransform(over), shadowTransform = ZelSceneObject_getTransform(under);
		EXPECT_NEAR(imageTransform.translation.x, 0.3f, 1e-5);
		EXPECT_NEAR(imageTransform.translation.y, -0.2f, 1e-5);
		EXPECT_NEAR(shadowTransform.translation.x - imageTransform.translation.x, c.dx, 1e-5);
		EXPECT_NEAR(shadowTransform.translation.y - imageTransform.translation.y, c.dy, 1e-5);
		// The blur widens the shadow's image; the shadow widens with it, to the same pixel scale.
		ZelImage shadowImage = ZelShader_getUniform_ZelImage(under->shader, "texture");
		ASSERT_TRUE(shadowImage);
		EXPECT_GT(shadowImage->pixelsWide, 40u);
		// If the blurred image were 56 pixels wide, the ratio would be 1.4 and the shadow's layer
		// 0.56 wide. Without this the shadow would look shrunken beside its image.
		EXPECT_NEAR(shadowTransform.scale.x / imageTransform.scale.x, shadowImage->pixelsWide / 40.0, 1e-4);
		ZelList_ZelLayer_release(children);
	}

	HeldLayer real(ZelLayer_makeRealSizeWithShadow(ZelText_make("real"), image.image, {0, 0}, 1, true, shadow, 2, 0, 0));
	ZelList_ZelLayer children = ZelLayer_getChildLayers(real);
	ASSERT_EQ(ZelListGetCount_ZelLayer(children), 2u);
	for (uint64_t i = 1; i <= 2; ++i)
	{
		// Both flags must reach both children; otherwise the image and its shadow would be sized
		// by different rules.
		EXPECT_TRUE(ZelSceneObject_isRealSize(ZelListGetValue_ZelLayer(children, i)));
		EXPECT_TRUE(ZelSceneObject_shouldPreservePhysicalSize(ZelListGetValue_ZelLayer(children, i)));
	}
	ZelList_ZelLayer_release(children);
}
