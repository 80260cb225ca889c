// The scene renderer: trees of coloured layers rendered into images and read
// back, blend modes, depth sorting and depth images, multisampling, roots,
// cameras, lights, text, surfaces and the GL state a render leaves.

#include "ZelSceneRenderer.h"

#include "HeldValue.h"
#include "LogCapture.h"
#include "ZelHeap.h"
#include "ZelImageText.h"
#include "ZelLayer.h"
#include "ZelList_ZelPoint2d.h"
#include "ZelList_ZelSceneObject.h"
#include "ZelSceneText.h"
#include "ZelShaderBuiltins.h"
#include "ZelImageSource.h"
#include "ZelFont.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
// HeldValue takes its retain and release functions as template arguments, so the generic ZelRetain
// and ZelRelease are wrapped here in functions that take exactly a renderer.
void retainRenderer(ZelSceneRenderer r) { ZelRetain(r); }
void releaseRenderer(ZelSceneRenderer r) { ZelRelease(r); }
using HeldObject = HeldValue<ZelSceneObject, ZelSceneObject_retain, ZelSceneObject_release>;
using HeldImage = HeldValue<ZelImage, ZelImage_retain, ZelImage_release>;
using HeldRenderer = HeldValue<ZelSceneRenderer, retainRenderer, releaseRenderer>;

// The position is the quad's centre, and the size is in scene units: x = -0.5 with width 1 reaches
// from -1 to 0. The colour is given with plain alpha, while read-back pixels are premultiplied, so
// half-clear white reads back as 0.5 in all four channels.
ZelSceneObject colorQuad(ZelColor color, float x, float y, float z, float width, float height, ZelBlendMode mode = ZelBlendMode_Normal)
{
	ZelSceneObject quad = ZelSceneObject_makeQuad(ZelShader_makeUnlitColorShader(color), ZelPoint3d_make(x, y, z), ZelPoint3d_make(0, 0, 0), width, height);
	// The mode is set on the finished object, since makeQuad takes none. It has to be set before
	// the object reaches a renderer, which may draw it at once.
	quad->blendMode = mode;
	return quad;
}

// The children keep the vector's order, which is also their drawing order in a render without a
// depth buffer. The identity transform means that their coordinates count as scene coordinates,
// even in a group within a group.
ZelSceneObject group(std::vector<ZelSceneObject> children)
{
	ZelList_ZelSceneObject list = ZelListCreate_ZelSceneObject();
	for (ZelSceneObject child : children)
		ZelListAppendValue_ZelSceneObject(list, child);
	return ZelSceneObject_makeGroup(list, ZelTransform_makeIdentity());
}

// Gives a renderer that is ready to render but has not adopted its root yet: that happens at the
// first render. The viewport has to be set too, because a renderer without a size gives no images
// (see FailuresGiveNoImages). Callers wrap the result in HeldRenderer, which releases it.
ZelSceneRenderer makeRenderer(ZelSceneObject root, uint32_t width, uint32_t height)
{
	ZelSceneRenderer renderer = ZelSceneRenderer_make(1);
	ZelSceneRenderer_regenerateProjectionMatrix(renderer, width, height);
	ZelSceneRenderer_setRootSceneObject(renderer, root);
	return renderer;
}

/// The pixel (x, y) of an 8-bit read-back (rows bottom first), channels 0 ... 1.
struct Pixels
{
	// Stays empty when there is no image or its buffer can't be read, which is why callers check
	// it before they call at().
	std::vector<unsigned char> rgba;
	uint32_t width = 0, height = 0;
	explicit Pixels(ZelImage image)
	{
		if (!image)
			return;
		width = (uint32_t)image->pixelsWide, height = (uint32_t)image->pixelsHigh;
		const unsigned char *data = (const unsigned char *)ZelImage_getBuffer(image, GL_RGBA);
		// The bytes are copied, so a Pixels stays valid after its image is released. An 8 x 8
		// image takes 8 * 8 * 4 = 256 bytes. The size_t cast keeps the product from being computed
		// in 32 bits.
		if (data)
			rgba.assign(data, data + (size_t)width * height * 4);
	}
	// No bounds are checked: x, y and channel must lie within the image and rgba must not be
	// empty. With width 8, the blue channel of pixel (6, 1) is byte (1 * 8 + 6) * 4 + 2 = 58.
	float at(uint32_t x, uint32_t y, int channel) const { return rgba[((size_t)y * width + x) * 4 + channel] / 255.f; }
};

// Compares one pixel with premultiplied RGBA values. The tolerance of 2.5 / 255 lets a channel be
// off by two 8-bit steps, enough for rounding in blending and resolving, but not by three.
void expectPixel(const Pixels &pixels, uint32_t x, uint32_t y, const float (&expected)[4], const char *what)
{
	// A fatal failure in a helper returns from the helper alone, so the calling test goes on. Here
	// it keeps at() from indexing an empty vector.
	ASSERT_FALSE(pixels.rgba.empty()) << what;
	for (int c = 0; c < 4; ++c)
		EXPECT_NEAR(pixels.at(x, y, c), expected[c], 2.5 / 255) << what << " at (" << x << ", " << y << ") channel " << c;
}

class ZelSceneRendererTest : public ::testing::Test
{
protected:
	// A fatal failure in SetUp makes googletest skip the test's body, so no test runs its GL calls
	// without a shared context.
	void SetUp() override { ASSERT_NE(ZelGlContext_getShared(), nullptr); }
};
}

// At 8 pixels for 2 units, a unit is 4 pixels. The red quad covers columns 0 to 3 in every row,
// the blue one columns 4 to 7 in rows 4 to 7, counted from the bottom. The probes lie inside these
// areas, away from their edges. The nested group checks that inner children are drawn too.
TEST_F(ZelSceneRendererTest, TreeOfColouredLayersRendersItsPixels)
{
	// The default camera at z = 1 sees x and y from -1 to 1 at z = 0 in a square frame.
	HeldObject root(group({colorQuad(ZelColor{1, 0, 0, 1}, -0.5f, 0, 0, 1, 2),
						   group({colorQuad(ZelColor{0, 0, 1, 1}, 0.5f, 0.5f, 0, 1, 1)})}));
	HeldRenderer renderer(makeRenderer(root, 8, 8));
	ZelImage rendered = nullptr;
	ZelSceneRenderer_renderToImage(renderer, &rendered, ZelImageColorDepth_8, 0, nullptr, false);
	ASSERT_NE(rendered, nullptr);
	HeldImage image(rendered);
	EXPECT_EQ(rendered->pixelsWide, 8u);
	Pixels pixels(image);
	expectPixel(pixels, 1, 1, {1, 0, 0, 1}, "left half");
	expectPixel(pixels, 1, 6, {1, 0, 0, 1}, "left half");
	expectPixel(pixels, 6, 6, {0, 0, 1, 1}, "top right quarter");
	expectPixel(pixels, 6, 1, {0, 0, 0, 0}, "bottom right quarter, cleared");

	// A second render redraws the same tree from the cached upload.
	ZelImage again = nullptr;
	ZelSceneRenderer_renderToImage(renderer, &again, ZelImageColorDepth_8, 0, nullptr, false);
	HeldImage heldAgain(again);
	// Exact equality, without a tolerance: the same tree drawn twice by one renderer must give
	// identical images.
	EXPECT_TRUE(ZelImage_areEqual(image, again));
}

// Each mode is checked against a destination that is already opaque, so the expected alpha is 1
// throughout and the colour channels alone tell the modes apart.
TEST_F(ZelSceneRendererTest, BlendModeTable)
{
	// dst opaque (0.2, 0.4, 0.6); src (0.5, 0.25, 1) at alpha 0.5, premultiplied (0.25, 0.125, 0.5, 0.5).
	struct Case
	{
		ZelBlendMode mode;
		float expected[4];
	};
	// With s the premultiplied source and d the destination, the red channel goes as follows.
	// Normal: s + d / 2 = 0.25 + 0.1 = 0.35. Multiply: s * d + d / 2 = 0.05 + 0.1 = 0.15. Darker
	// and lighter: the smaller and larger of 0.25 and 0.2. Linear dodge: 0.25 + 0.2 = 0.45, with
	// blue's 1.1 clamped to 1. Subtract: d - s = -0.05, clamped to 0.
	const Case cases[] = {
		{ZelBlendMode_Normal, {0.35f, 0.325f, 0.8f, 1}},
		{ZelBlendMode_Multiply, {0.15f, 0.25f, 0.6f, 1}},
		{ZelBlendMode_DarkerComponents, {0.2f, 0.125f, 0.5f, 1}},
		{ZelBlendMode_LighterComponents, {0.25f, 0.4f, 0.6f, 1}},
		{ZelBlendMode_LinearDodge, {0.45f, 0.525f, 1, 1}},
		{ZelBlendMode_Subtract, {0, 0.275f, 0.1f, 1}},
	};
	for (const Case &c : cases)
	{
		HeldObject root(group({colorQuad(ZelColor{0.2f, 0.4f, 0.6f, 1}, 0, 0, 0, 2, 2), colorQuad(ZelColor{0.5f, 0.25f, 1, 0.5f}, 0, 0, 0, 2, 2, c.mode)}));
		HeldRenderer renderer(makeRenderer(root, 4, 4));
		// Both quads fill the frame, so no pixel is partly covered and asking for samples must not
		// change the result.
		for (int samples : {0, 4})
		{
			ZelImage rendered = nullptr;
			ZelSceneRenderer_renderToImage(renderer, &rendered, ZelImageColorDepth_8, samples, nullptr, false);
			HeldImage image(rendered);
			std::string what = "mode " + std::to_string((int)c.mode) + " samples " + std::to_string(samples);
			expectPixel(Pixels(image), 2, 2, c.expected, what.c_str());
		}
	}
}

TEST_F(ZelSceneRendererTest, LayersOverTheClearedFrameComeOutAsBlended)
{
	// The first layer over the cleared frame may be drawn without blending;
	// every pixel must still be what blending gives.
	auto overlappingTriangles = [](ZelColor color) {
		// Two triangles on the frame's corners that both cover its bottom middle.
		ZelList_ZelPoint2d points = ZelListCreate_ZelPoint2d();
		// The list is held while it is filled and the mesh is built from it, and given up right
		// after.
		ZelRetain(points);
		// Both triangles run counter-clockwise, which is OpenGL's default front face. Points in
		// the opposite order could be dropped by back-face culling, which the context has switched
		// on.
		for (ZelPoint2d p : {ZelPoint2d{-1, -1}, ZelPoint2d{1, -1}, ZelPoint2d{-1, 1}, ZelPoint2d{-1, -1}, ZelPoint2d{1, -1}, ZelPoint2d{1, 1}})
			ZelListAppendValue_ZelPoint2d(points, p);
		ZelMesh mesh = ZelMesh_make_ZelPoint2d(points, nullptr, ZelMesh_IndividualTriangles, 1);
		ZelRelease(points);
		return ZelSceneObject_makeMesh(mesh, ZelShader_makeUnlitColorShader(color), ZelTransform_makeIdentity());
	};
	// Premultiplied, these are (0.5, 0.5, 0.5, 0.5) and (0.5, 0, 0, 0.5). Red over white gives red
	// 0.5 + 0.5 * 0.5 = 0.75, green and blue 0.25, and alpha 0.75.
	const ZelColor halfWhite{1, 1, 1, 0.5f}, halfRed{1, 0, 0, 0.5f};
	struct Probe
	{
		uint32_t x, y;
		float rgba[4];
	};
	// Each case holds a function that builds its tree, not a tree, so both multisample settings
	// get a new one. In the triangle case, pixel (1, 0) lies in both triangles (0.5 + 0.25 =
	// 0.75), (0, 2) in the first alone and (1, 3) in neither. No diagonal runs through the inside
	// of these pixels, so the values hold with and without multisampling.
	struct Case
	{
		const char *what;
		std::function<ZelSceneObject()> tree;
		std::vector<Probe> probes;
	} cases[] = {
		{"a half-clear layer alone", [&] { return group({colorQuad(halfWhite, 0, 0, 0, 2, 2)}); }, {{1, 1, {0.5f, 0.5f, 0.5f, 0.5f}}}},
		{"a second layer blends over the first",
		 [&] { return group({colorQuad(halfWhite, 0, 0, 0, 2, 2), colorQuad(halfRed, 0.5f, 0, 0, 1, 2)}); },
		 {{0, 1, {0.5f, 0.5f, 0.5f, 0.5f}}, {3, 1, {0.75f, 0.25f, 0.25f, 0.75f}}}},
		{"overlapping triangles of one layer blend over each other", [&] { return overlappingTriangles(halfWhite); },
		 {{1, 0, {0.75f, 0.75f, 0.75f, 0.75f}}, {0, 2, {0.5f, 0.5f, 0.5f, 0.5f}}, {1, 3, {0, 0, 0, 0}}}},
		{"a multiply layer first multiplies the cleared frame", [&] { return group({colorQuad(ZelColor{1, 0, 0, 1}, 0, 0, 0, 2, 2, ZelBlendMode_Multiply)}); },
		 {{1, 1, {0, 0, 0, 1}}}},
	};
	for (const Case &c : cases)
		for (int32_t multisample : {0, 4})
		{
			HeldObject root(c.tree());
			HeldRenderer renderer(makeRenderer(root, 4, 4));
			ZelImage rendered = nullptr;
			ZelSceneRenderer_renderToImage(renderer, &rendered, ZelImageColorDepth_8, multisample, nullptr, false);
			ASSERT_NE(rendered, nullptr) << c.what;
			HeldImage image(rendered);
			Pixels pixels(image);
			std::string what = std::string(c.what) + (multisample ? ", multisampled" : "");
			for (const Probe &probe : c.probes)
				expectPixel(pixels, probe.x, probe.y, probe.rgba, what.c_str());
			// Querying GL state needs a current context, which ZelGlContext_perform provides. If
			// blending stayed off after the shortcut for a first layer, whatever draws next and
			// relies on it would come out opaque.
			ZelGlContext_perform([&](ZelGlContext) { EXPECT_TRUE(glIsEnabled(GL_BLEND)) << what << ": blending is on again after the render"; });
		}
}

// Over a cleared frame, blending a premultiplied texel gives texel + 0 * (1 - alpha), the texel
// itself, so copying it is equivalent even where the image is translucent. The cases cover one
// draw where a copy is expected and three where depth, shader alpha or an earlier layer rules it
// out.
TEST_F(ZelSceneRendererTest, AnOpaqueImageFirstOverTheClearIsCopiedWithTheSamePixels)
{
	// A 4x4 image of premultiplied texels: clear, faint, half and opaque.
	const unsigned char texels[4][4] = {{0, 0, 0, 0}, {1, 0, 0, 1}, {0, 64, 0, 128}, {20, 40, 200, 255}};  // BGRA
	auto image = [&] {
		// The image gets this buffer together with the function that frees it, so the test itself
		// does not free it.
		unsigned char *bytes = (unsigned char *)malloc(4 * 4 * 4);
		// Each row starts one texel further on: row 0 holds texels 0, 1, 2, 3 and row 1 holds 1,
		// 2, 3, 0. Mirroring the image across or up and down would move texels, so the comparison
		// notices it.
		for (int i = 0; i < 16; ++i)
			memcpy(bytes + 4 * i, texels[(i + i / 4) % 4], 4);
		return ZelImage_makeFromBuffer(bytes, GL_BGRA, 4, 4, ZelImageColorDepth_8, [](void *b) { free(b); });
	};
	// The quad fills the 4 x 4 frame with a 4 x 4 image, so each pixel shows exactly one texel and
	// no filtering mixes neighbours.
	auto imageQuad = [&](double alpha) {
		return ZelSceneObject_makeQuad(ZelShader_makeUnlitImageShader(image(), alpha), ZelPoint3d_make(0, 0, 0), ZelPoint3d_make(0, 0, 0), 2, 2);
	};
	// In the last case the red layer stands at z = -0.1, a little farther from the camera, so it
	// covers about 2 / 2.2 = 0.91 of the frame each way. That still includes the outermost pixel
	// centres at 0.75, so without multisampling every pixel has red beneath it.
	struct Case
	{
		const char *what;
		std::function<ZelSceneObject()> tree;
		ZelImageColorDepth depth;
		float scale;       ///< each pixel is its texel times this
		bool copied;       ///< drawn as a copy of the texels
		bool underHalfRed; ///< over a half-red frame
	} cases[] = {
		{"alpha 1 first", [&] { return group({imageQuad(1)}); }, ZelImageColorDepth_8, 1, true, false},
		{"alpha 1 into 16 bits", [&] { return group({imageQuad(1)}); }, ZelImageColorDepth_16, 1, false, false},
		{"alpha 0.5 first", [&] { return group({imageQuad(0.5)}); }, ZelImageColorDepth_8, 0.5f, false, false},
		{"alpha 1 over another layer", [&] { return group({colorQuad(ZelColor{1, 0, 0, 0.5f}, 0, 0, -0.1f, 2, 2), imageQuad(1)}); },
		 ZelImageColorDepth_8, 1, false, true},
	};
	for (const Case &c : cases)
	{
		HeldObject root(c.tree());
		HeldRenderer renderer(makeRenderer(root, 4, 4));
		ZelImage rendered = nullptr;
		ZelSceneRenderer_renderToImage(renderer, &rendered, c.depth, 0, nullptr, false);
		ASSERT_NE(rendered, nullptr) << c.what;
		HeldImage held(rendered);
		Pixels pixels(held);
		// The pixels alone can't tell a copy from a blended draw, as both give the same values.
		// The counter shows which way was taken.
		EXPECT_EQ(ZelSceneRenderer_getImageCopyDrawCount(renderer), c.copied ? 1u : 0u) << c.what;
		for (uint32_t y = 0; y < 4; ++y)
			for (uint32_t x = 0; x < 4; ++x)
			{
				// The same index as in the buffer's loop, with i = 4 * y + x and therefore i / 4 =
				// y.
				const unsigned char *t = texels[(y * 4 + x + y) % 4];
				// The texels are BGRA and the expected values RGBA, so bytes 2, 1, 0 become red,
				// green and blue. For {0, 64, 0, 128} over half red: alpha 0.502, green 0.251, red
				// 0 + 0.5 * 0.498 = 0.249, and the final alpha 0.751.
				float a = t[3] / 255.f * c.scale;
				float expected[4] = {t[2] / 255.f * c.scale, t[1] / 255.f * c.scale, t[0] / 255.f * c.scale, a};
				if (c.underHalfRed)
				{
					expected[0] += 0.5f * (1 - a);
					expected[3] += 0.5f * (1 - a);
				}
				expectPixel(pixels, x, y, expected, c.what);
			}
	}
}

namespace
{
/// A picture of `width` x `height` with smooth ramps: blue across, green up, red their mean (x, y from the bottom left, 0 ... 1).
class RampPicture : public ZelImageSource
{
public:
	RampPicture(uint32_t width, uint32_t height, bool opaque = true) : width(width), height(height), opaque(opaque) {}
	// For x and y from 0 to 1, blue runs from 40 to 220, green from 30 to 230 and red from 35 to
	// 215, so nothing overflows a byte. Alpha is 255 even for a picture that reports itself as not
	// opaque: that case differs in isOpaque() alone.
	static void colour(double x, double y, uint8_t *bgra)
	{
		bgra[0] = uint8_t(std::lround(40 + 180 * x));
		bgra[1] = uint8_t(std::lround(30 + 200 * y));
		bgra[2] = uint8_t(std::lround(35 + 90 * (x + y)));
		bgra[3] = 255;
	}
	uint32_t bandRows() const override { return height; }
	// Rows count from the bottom, and each texel takes the ramp's value at its centre: in a
	// picture 32 wide, x = 0 gives 0.5 / 32. Rows are placed by bytesPerRow, so it may be larger
	// than width * 4.
	bool fillRows(uint32_t firstRow, uint32_t rowCount, void *pixels, size_t bytesPerRow) override
	{
		for (uint32_t r = 0; r < rowCount; ++r)
			for (uint32_t x = 0; x < width; ++x)
				colour((x + 0.5) / width, (firstRow + r + 0.5) / height, static_cast<uint8_t *>(pixels) + bytesPerRow * r + x * 4);
		return true;
	}
	// Computes the ramps directly at the size asked for instead of resampling texels. The vertical
	// position is turned round, because the output starts with the top row: for h = 16, row 0 gets
	// (15 + 0.5) / 16.
	bool drawScaled(uint32_t w, uint32_t h, void *pixels, size_t bytesPerRow) override
	{
		++scaled;
		for (uint32_t row = 0; row < h; ++row)  // rows top first
			for (uint32_t x = 0; x < w; ++x)
				colour((x + 0.5) / w, (h - 1 - row + 0.5) / h, static_cast<uint8_t *>(pixels) + bytesPerRow * row + x * 4);
		return true;
	}
	bool isOpaque() const override { return opaque; }
	// Counts the calls of drawScaled(), by which a test sees that the picture drew itself, and how
	// often.
	int scaled = 0;

private:
	uint32_t width, height;
	bool opaque;
};

// `width` and `height` are the picture's size in texels, `w` and `h` the quad's size in scene
// units. Choosing them apart makes a case scale the picture. The image is deferred: it gets the
// source that can fill in its pixels, not the pixels themselves.
ZelSceneObject pictureQuad(std::shared_ptr<ZelImageSource> picture, uint32_t width, uint32_t height, double alpha, float x, float y, float w, float h,
	float turned = 0)
{
	ZelImage image = ZelImage_makeDeferred(GL_BGRA, width, height, std::move(picture));
	return ZelSceneObject_makeQuad(ZelShader_makeUnlitImageShader(image, alpha), ZelPoint3d_make(x, y, 0), ZelPoint3d_make(0, 0, turned), w, h);
}
}

// Compares two ways of drawing one tree. The direct way has the picture write its pixels into
// plain memory; the GL way samples a texture. The picture's smooth ramps let both agree closely
// even when one filters and the other computes.
TEST_F(ZelSceneRendererTest, APictureAloneIsDrawnWithoutTheGlAsTheGlDrawsIt)
{
	// A 32 x 16 frame (2 x 1 scene units); each case drawn as pixels first,
	// then by the GL (which makes the image's texture).
	const uint32_t width = 32, height = 16;
	// The case keeps its own reference to the picture, so its count can still be read after the
	// tree has taken the picture over.
	struct Case
	{
		const char *what;
		std::function<ZelSceneObject(std::shared_ptr<RampPicture>)> tree;
		std::shared_ptr<RampPicture> picture;
	} cases[] = {
		{"a picture of the frame's size over it", [](auto p) { return group({pictureQuad(p, 32, 16, 1, 0, 0, 2, 1)}); }, std::make_shared<RampPicture>(32, 16)},
		{"a picture of twice the size, scaled down", [](auto p) { return group({pictureQuad(p, 64, 32, 1, 0, 0, 2, 1)}); }, std::make_shared<RampPicture>(64, 32)},
		{"half the frame, in its middle, with black around",
		 [](auto p) { return group({pictureQuad(p, 16, 8, 1, 0, 0, 1, 0.5f)}); }, std::make_shared<RampPicture>(16, 8)},
		{"faded to half", [](auto p) { return group({pictureQuad(p, 32, 16, 0.5, 0, 0, 2, 1)}); }, std::make_shared<RampPicture>(32, 16)},
		{"under a text of spaces", [](auto p) {
			 // Spaces leave no ink, so this text must not keep the picture from being drawn
			 // directly. A text with visible letters does, as the next test shows.
			 ZelSceneObject text = ZelSceneObject_makeText(ZelText_make("  "), ZelFont_makeDefault(), false, 0);
			 return group({pictureQuad(p, 32, 16, 1, 0, 0, 2, 1), text});
		 }, std::make_shared<RampPicture>(32, 16)},
	};
	for (Case &c : cases)
	{
		HeldObject root(c.tree(c.picture));
		HeldRenderer renderer(makeRenderer(root, width, height));
		// Filled with a value that differs from the expected result, so pixels that are never
		// written show up in the comparison. This matters most for the half-size picture, whose
		// surroundings have to be written as well.
		std::vector<uint8_t> drawn(width * height * 4, 0xAB);
		// Comes before the GL render, because that one gives the image a texture, and an image
		// with a texture is expected to be refused. It also shows that a root which was set but
		// not yet rendered is found.
		ASSERT_TRUE(ZelSceneRenderer_drawAsPixels(renderer, drawn.data(), width * 4, width, height)) << c.what;
		EXPECT_EQ(c.picture->scaled, 1) << c.what;
		EXPECT_EQ(ZelSceneRenderer_getPixelDrawCount(renderer), 1u);
		ZelImage rendered = nullptr;
		ZelSceneRenderer_renderToImage(renderer, &rendered, ZelImageColorDepth_8, 0, nullptr, false);
		ASSERT_NE(rendered, nullptr) << c.what;
		HeldImage image(rendered);
		Pixels gl(image);  // RGBA, rows bottom first
		int worst = 0;
		for (uint32_t row = 0; row < height; ++row)
			for (uint32_t x = 0; x < width; ++x)
				for (int channel = 0; channel < 4; ++channel)
				{
					// The drawn bytes are BGRA and the read-back RGBA: channels 0, 1, 2 are found
					// at bytes 2, 1, 0, and alpha stays at 3.
					int mine = drawn[(row * width + x) * 4 + (channel == 3 ? 3 : 2 - channel)];
					// The drawn rows run from the top and the GL's from the bottom, so row 0 is
					// compared with row 15 of 16.
					int theirs = int(std::lround(gl.at(x, height - 1 - row, channel) * 255));
					// Keeps the largest difference alone, so a wrong picture gives one failure
					// instead of up to 2048.
					worst = std::max(worst, std::abs(mine - theirs));
				}
		// Ramps sampled between texels by the GL and computed by the picture agree but for rounding.
		EXPECT_LE(worst, 2) << c.what;
	}
}

// The direct way has narrow conditions, and each case breaks one of them while the rest of the
// tree stays as in the accepted cases. A refusal has to return false and leave the count at 0, so
// that the caller knows to render with the GL.
TEST_F(ZelSceneRendererTest, AnyOtherSceneIsLeftToTheGl)
{
	const uint32_t width = 32, height = 16;
	auto picture = [] { return pictureQuad(std::make_shared<RampPicture>(32, 16), 32, 16, 1, 0, 0, 2, 1); };
	struct Case
	{
		const char *what;
		std::function<ZelSceneObject()> tree;
	} cases[] = {
		{"two pictures", [&] { return group({picture(), pictureQuad(std::make_shared<RampPicture>(8, 8), 8, 8, 1, 0.5f, 0, 0.5f, 0.5f)}); }},
		{"a picture and a colour", [&] { return group({picture(), colorQuad(ZelColor{1, 0, 0, 1}, 0, 0, 0, 0.5f, 0.5f)}); }},
		{"a text that shows", [&] {
			 return group({picture(), ZelSceneObject_makeText(ZelText_make("Hi"), ZelFont_makeDefault(), false, 0)});
		 }},
		{"a turned picture", [&] { return group({pictureQuad(std::make_shared<RampPicture>(32, 16), 32, 16, 1, 0, 0, 1, 0.5f, 30)}); }},
		{"a picture that isn't opaque", [&] { return group({pictureQuad(std::make_shared<RampPicture>(32, 16, false), 32, 16, 1, 0, 0, 2, 1)}); }},
		{"a picture reaching beyond the frame", [&] { return group({pictureQuad(std::make_shared<RampPicture>(32, 16), 32, 16, 1, 0.5f, 0, 2, 1)}); }},
		{"an image with a texture", [&] {
			 // The content doesn't matter here, only that the image is made from a buffer and not
			 // deferred.
			 unsigned char *bytes = (unsigned char *)calloc(4 * 4 * 4, 1);
			 ZelImage image = ZelImage_makeFromBuffer(bytes, GL_BGRA, 4, 4, ZelImageColorDepth_8, [](void *b) { free(b); });
			 return group({ZelSceneObject_makeQuad(ZelShader_makeUnlitImageShader(image, 1), ZelPoint3d_make(0, 0, 0), ZelPoint3d_make(0, 0, 0), 2, 1)});
		 }},
		{"a camera", [&] { return group({picture(), ZelSceneObject_makeDefaultCamera()}); }},
	};
	for (const Case &c : cases)
	{
		HeldObject root(c.tree());
		HeldRenderer renderer(makeRenderer(root, width, height));
		std::vector<uint8_t> drawn(width * height * 4);
		EXPECT_FALSE(ZelSceneRenderer_drawAsPixels(renderer, drawn.data(), width * 4, width, height)) << c.what;
		EXPECT_EQ(ZelSceneRenderer_getPixelDrawCount(renderer), 0u) << c.what;
	}
	// The counterpart to the refusals: the same picture on its own is refused when the width is
	// one pixel off, then accepted at the viewport's size. A refusal must therefore leave the
	// renderer able to draw.
	HeldObject root(group({picture()}));
	HeldRenderer renderer(makeRenderer(root, width, height));
	std::vector<uint8_t> drawn(width * height * 4);
	EXPECT_FALSE(ZelSceneRenderer_drawAsPixels(renderer, drawn.data(), width * 4, width - 1, height)) << "another size than the viewport's";
	EXPECT_TRUE(ZelSceneRenderer_drawAsPixels(renderer, drawn.data(), width * 4, width, height));
}

TEST_F(ZelSceneRendererTest, DepthSortingAndDepthImages)
{
	// Two translucent layers: the nearer one first in the tree. With a depth
	// buffer the farther one is drawn first, so the nearer one ends on top.
	ZelColor nearColor{1, 0, 0, 0.5f}, farColor{0, 0, 1, 0.5f};
	// Makes new quads for each renderer. At 4 x 4 units both fill the frame, also the one at z =
	// 0.3, so every pixel shows both layers.
	auto makeTree = [&] { return group({colorQuad(nearColor, 0, 0, 0.3f, 4, 4), colorQuad(farColor, 0, 0, 0, 4, 4)}); };
	// The upper layer adds its premultiplied 0.5, and the lower one keeps half of its own 0.5,
	// which is 0.25. Alpha is 0.5 + 0.25 = 0.75 either way, so red and blue alone show the order.
	const float nearOnTop[4] = {0.5f, 0, 0.25f, 0.75f};  // red 0.5 over blue 0.5
	const float farOnTop[4] = {0.25f, 0, 0.5f, 0.75f};

	{
		HeldObject root(makeTree());
		HeldRenderer renderer(makeRenderer(root, 4, 4));
		ZelImage rendered = nullptr, depth = nullptr;
		// Asking for a depth image is what gives the render a depth buffer, and with it the
		// sorting from far to near.
		ZelSceneRenderer_renderToImage(renderer, &rendered, ZelImageColorDepth_8, 0, &depth, false);
		HeldImage image(rendered), depthImage(depth);
		ASSERT_NE(depth, nullptr);
		expectPixel(Pixels(image), 1, 1, nearOnTop, "sorted with a depth buffer");
	}
	{
		HeldObject root(makeTree());
		HeldRenderer renderer(makeRenderer(root, 4, 4));
		ZelImage rendered = nullptr;
		ZelSceneRenderer_renderToImage(renderer, &rendered, ZelImageColorDepth_8, 0, nullptr, false);
		HeldImage image(rendered);
		expectPixel(Pixels(image), 1, 1, farOnTop, "tree order without one");
	}

	// An opaque layer over the left half: its depth is written there, the
	// right half keeps the cleared depth; inverted, near is bright and far dark.
	for (bool invert : {false, true})
		for (int samples : {0, 4})
		{
			HeldObject root(group({colorQuad(ZelColor{0, 1, 0, 1}, -0.5f, 0, 0, 1, 2)}));
			HeldRenderer renderer(makeRenderer(root, 8, 8));
			ZelImage rendered = nullptr, depth = nullptr;
			ZelSceneRenderer_renderToImage(renderer, &rendered, ZelImageColorDepth_8, samples, &depth, invert);
			ASSERT_NE(rendered, nullptr) << invert << samples;
			ASSERT_NE(depth, nullptr) << invert << samples;
			HeldImage image(rendered), depthImage(depth);
			expectPixel(Pixels(image), 1, 4, {0, 1, 0, 1}, "covered");
			const uint16_t *values = (const uint16_t *)ZelImage_getBuffer(depth, GL_DEPTH_COMPONENT16);
			ASSERT_NE(values, nullptr);
			// Row 4, columns 1 and 6: one in the covered left half, one in the cleared right half.
			// The expected depth for distance 1 between 0.1 and 10 is (1 / 0.1 - 1 / 1) / (1 / 0.1
			// - 1 / 10) = 9 / 9.9 = 0.909, or 0.091 when inverted. The cleared depth is the far
			// end: 65535, or 0 when inverted.
			uint16_t covered = values[4 * 8 + 1], uncovered = values[4 * 8 + 6];
			EXPECT_EQ(uncovered, invert ? 0 : 65535) << "invert " << invert << " samples " << samples;
			// Perspective depth of z = 0 seen from 1 between 0.1 and 10: about 0.91.
			EXPECT_NEAR(covered / 65535.0, invert ? 1 - 0.9091 : 0.9091, 0.01) << "invert " << invert << " samples " << samples;
		}
}

TEST_F(ZelSceneRendererTest, RenderLeavesTheContextAsHandedOut)
{
	// The tree and the arguments below are chosen to touch much of the state checked afterwards:
	// two special blend modes, a translucent layer, several depths, 4 samples and an inverted
	// depth image.
	HeldObject root(group({colorQuad(ZelColor{1, 1, 1, 0.5f}, 0, 0, 0, 2, 2, ZelBlendMode_Subtract), colorQuad(ZelColor{1, 0, 0, 1}, 0, 0, 0.1f, 1, 1),
						   colorQuad(ZelColor{0, 1, 0, 1}, 0, 0, 0.2f, 1, 1, ZelBlendMode_DarkerComponents)}));
	HeldRenderer renderer(makeRenderer(root, 4, 4));
	ZelImage rendered = nullptr, depth = nullptr;
	ZelSceneRenderer_renderToImage(renderer, &rendered, ZelImageColorDepth_8, 4, &depth, true);
	HeldImage image(rendered), depthImage(depth);
	ASSERT_NE(rendered, nullptr);
	ZelGlContext_perform([](ZelGlContext) {
		EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
		EXPECT_TRUE(glIsEnabled(GL_BLEND));
		EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
		EXPECT_FALSE(glIsEnabled(GL_SAMPLE_ALPHA_TO_COVERAGE));
		GLint value = 0;
		// The blend values are those of ordinary drawing with premultiplied colours: source times
		// 1 plus destination times (1 - source alpha), added. The subtract and darker layers need
		// other equations, so one that wasn't set back would show here.
		const std::pair<GLenum, GLint> expected[] = {
			{GL_BLEND_SRC_RGB, GL_ONE},
			{GL_BLEND_DST_RGB, GL_ONE_MINUS_SRC_ALPHA},
			{GL_BLEND_SRC_ALPHA, GL_ONE},
			{GL_BLEND_DST_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
			{GL_BLEND_EQUATION_RGB, GL_FUNC_ADD},
			{GL_BLEND_EQUATION_ALPHA, GL_FUNC_ADD},
			{GL_CULL_FACE_MODE, GL_BACK},
			{GL_DEPTH_WRITEMASK, GL_TRUE},
			{GL_DEPTH_FUNC, GL_LESS},
			{GL_FRAMEBUFFER_BINDING, 0},
			{GL_VERTEX_ARRAY_BINDING, 0},
		};
		for (auto [name, wanted] : expected)
		{
			glGetIntegerv(name, &value);
			EXPECT_EQ(value, wanted) << name;
		}
		// An inverted depth was asked for above, so a depth range left reversed would be found
		// here.
		float range[2];
		glGetFloatv(GL_DEPTH_RANGE, range);
		EXPECT_EQ(range[0], 0);
		EXPECT_EQ(range[1], 1);
		// Covers the render and the queries before it, since GL keeps an error until it is read.
		EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
	});
}

// A root passes through two stages: set, when it waits, and adopted, when a render takes it over.
// Only an adopted root is handed out, and replacing a waiting one must give back the renderer's
// reference to it.
TEST_F(ZelSceneRendererTest, RootsAreAdoptedAtTheNextRenderAndHandedOutRetained)
{
	HeldObject first(colorQuad(ZelColor{1, 0, 0, 1}, 0, 0, 0, 2, 2));
	HeldObject second(colorQuad(ZelColor{0, 1, 0, 1}, 0, 0, 0, 2, 2));
	HeldRenderer renderer(makeRenderer(first, 2, 2));
	ZelSceneRenderer_setRootSceneObject(renderer, second);
	// The one reference left is the HeldObject's own, so the renderer holds nothing of a root that
	// was replaced before any render.
	EXPECT_EQ(ZelHeap_getReferenceCount(first), 1);  // the second call released it
	// Starts as true, so the check below proves that the call writes false and does not merely
	// leave the flag alone.
	bool valid = true;
	EXPECT_EQ(ZelSceneRenderer_getRootSceneObject(renderer, &valid), nullptr);
	EXPECT_FALSE(valid);

	ZelImage rendered = nullptr;
	ZelSceneRenderer_renderToImage(renderer, &rendered, ZelImageColorDepth_8, 0, nullptr, false);
	HeldImage image(rendered);
	expectPixel(Pixels(image), 0, 0, {0, 1, 0, 1}, "second root");
	ZelSceneObject root = ZelSceneRenderer_getRootSceneObject(renderer, &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(root, second.value);
	// The count is read while the handed-out reference is still held, and compared after its
	// release. This checks that exactly one reference was handed over without relying on how many
	// the renderer keeps for itself.
	int held = ZelHeap_getReferenceCount(second);
	ZelSceneObject_release(root);
	EXPECT_EQ(ZelHeap_getReferenceCount(second), held - 1);

	// The same root set again is uploaded again and stays alive.
	ZelSceneRenderer_setRootSceneObject(renderer, second);
	ZelImage again = nullptr;
	ZelSceneRenderer_renderToImage(renderer, &again, ZelImageColorDepth_8, 0, nullptr, false);
	HeldImage heldAgain(again);
	expectPixel(Pixels(heldAgain), 1, 1, {0, 1, 0, 1}, "same root again");
}

TEST_F(ZelSceneRendererTest, CameraProjections)
{
	// `elements` pairs an index into the 16 matrix values with the value expected there. They are
	// stored column by column, as OpenGL has them: 0 and 5 scale x and y, and 12 to 14 hold the
	// translation.
	struct Case
	{
		const char *what;
		ZelSceneObject camera;
		bool useLeft;
		uint32_t width, height;
		std::vector<std::pair<int, float>> elements;
	};
	const float d = 0.25f;
	// At 90 degrees, 1 / tan(45) = 1 scales x, and the 2:1 frame scales y by 2, so the angle
	// applies to the width. The orthographic camera, 2 units wide from 0 to 10, gives 2 / 2 = 1,
	// depth scale -2 / 10 = -0.2 and offset -10 / 10 = -1. The right eye is shifted by half the
	// distance, -0.125. The fisheye has zeros, as no matrix of this kind describes its projection.
	Case cases[] = {
		{"perspective 90 at 2:1", ZelSceneObject_makePerspectiveCamera(nullptr, ZelTransform_makeIdentity(), 90, 0.1f, 10), true, 8, 4, {{0, 1}, {5, 2}, {11, -1}}},
		{"orthographic 2, 0 to 10", ZelSceneObject_makeOrthographicCamera(nullptr, ZelTransform_makeIdentity(), 2, 0, 10), true, 4, 4,
		 {{0, 1}, {5, 1}, {10, -0.2f}, {14, -1}, {15, 1}}},
		{"stereo right eye", ZelSceneObject_makeStereoCamera(nullptr, ZelTransform_makeIdentity(), 90, 0.1f, 10, 1, d), false, 4, 4, {{12, -d / 2}}},
		{"fisheye", ZelSceneObject_makeFisheyeCamera(nullptr, ZelTransform_makeIdentity(), 180, 0.1f, 10, 0, 0), true, 4, 4, {{0, 0}, {5, 0}, {15, 0}}},
	};
	for (Case &c : cases)
	{
		// The camera belongs to the tree that `root` holds, so c.camera can still be asked for its
		// type at the end of the round.
		HeldObject root(group({c.camera}));
		HeldRenderer renderer(ZelSceneRenderer_make(1));
		ZelSceneRenderer_setCameraName(renderer, nullptr, c.useLeft);
		ZelSceneRenderer_regenerateProjectionMatrix(renderer, c.width, c.height);
		ZelSceneRenderer_setRootSceneObject(renderer, root);
		ZelImage rendered = nullptr;
		ZelSceneRenderer_renderToImage(renderer, &rendered, ZelImageColorDepth_8, 0, nullptr, false);  // adopts the root
		HeldImage image(rendered);
		float m[16];
		ZelSceneRenderer_getProjectionMatrix(renderer, m);
		for (auto [index, value] : c.elements)
			EXPECT_NEAR(m[index], value, 1e-5) << c.what << " m" << index;
		// The stereo frustum is off centre, which puts a value other than 0 into element 8. Its
		// sign tells the right eye from the left.
		if (ZelSceneObject_getType(c.camera) == ZelSceneObjectSubType_StereoCamera)
			EXPECT_LT(m[8], 0) << c.what;
	}
}

TEST_F(ZelSceneRendererTest, FailuresGiveNoImages)
{
	HeldObject root(colorQuad(ZelColor{1, 0, 0, 1}, 0, 0, 0, 2, 2));
	HeldRenderer renderer(ZelSceneRenderer_make(1));
	ZelSceneRenderer_setRootSceneObject(renderer, root);
	// Not null and never dereferenced: these values show that a failed render sets both outputs to
	// null rather than leaving them untouched.
	ZelImage image = (ZelImage)1, depth = (ZelImage)1;
	ZelSceneRenderer_renderToImage(renderer, &image, ZelImageColorDepth_8, 0, &depth, false);  // viewport 0 x 0
	EXPECT_EQ(image, nullptr);
	EXPECT_EQ(depth, nullptr);
	EXPECT_EQ(ZelSceneRenderer_renderToIOSurface(renderer, ZelImageColorDepth_8, 0, false), nullptr);

	// A texture that cannot be attached as given: the framebuffer is incomplete and the render fails.
	ZelSceneRenderer_regenerateProjectionMatrix(renderer, 4, 4);
	bool drawn = true;
	ZelGlContext_perform([&](ZelGlContext context) {
		GLuint texture = 0;
		glGenTextures(1, &texture);  // no storage
		// A copy is handed over, so `texture` still names the generated texture when it is
		// deleted, whatever the call writes through the pointer.
		GLuint given = texture;
		drawn = ZelSceneRenderer_renderInternal(renderer, context, &given, GL_TEXTURE_2D, GL_RGBA, 0, nullptr, false);
		glDeleteTextures(1, &texture);
		GLint binding = -1;
		// The failure path has to unbind its framebuffer as well; otherwise later drawing in the
		// shared context would go into the incomplete one.
		glGetIntegerv(GL_FRAMEBUFFER_BINDING, &binding);
		EXPECT_EQ(binding, 0);
		// glGetError returns one recorded error per call, so the loop runs until none is left.
		// Errors from the failed attachment would otherwise surface in another test that expects
		// GL_NO_ERROR.
		while (glGetError() != GL_NO_ERROR)
			;
	});
	EXPECT_FALSE(drawn);
}

TEST_F(ZelSceneRendererTest, LightCountsAreCappedAtTheShadersArrays)
{
	std::vector<ZelSceneObject> objects;
	// More lights than the shader's arrays hold. Passed on uncapped, the count of 25 would make
	// the shader's loop read past the end of its arrays.
	for (int i = 0; i < 25; ++i)
		objects.push_back(ZelSceneObject_makePointLight(ZelColor{1, 1, 1, 1}, 0.1f, ZelPoint3d_make(0, 0, 1), 5, 0));
	// A lit quad is needed to have the lights used at all, since the count is read from its
	// shader's program.
	objects.push_back(ZelSceneObject_makeQuadWithNormals(ZelShader_makeLitColorShader(ZelColor{1, 1, 1, 1}, ZelColor{1, 1, 1, 1}, 10),
														 ZelPoint3d_make(0, 0, 0), ZelPoint3d_make(0, 0, 0), 2, 2));
	HeldObject root(group(objects));
	HeldRenderer renderer(makeRenderer(root, 4, 4));
	ZelImage rendered = nullptr;
	ZelSceneRenderer_renderToImage(renderer, &rendered, ZelImageColorDepth_8, 0, nullptr, false);
	ASSERT_NE(rendered, nullptr);
	HeldImage image(rendered);
	Pixels pixels(image);
	EXPECT_GT(pixels.at(2, 2, 0), 0.1f);  // lit
	ZelGlContext_perform([](ZelGlContext context) {
		// Relies on the quad's program still being current after the render. The quad is the only
		// thing drawn here; a layer with another shader drawn after it would put that one's
		// program in its place.
		GLuint program = ZelShader_getCurrentProgramOfContext(context);
		ASSERT_NE(program, 0u);
		GLint location = glGetUniformLocation(program, "pointLightCount");
		ASSERT_NE(location, -1);
		GLint count = 0;
		// Read back from the program itself, so the value is what the shader got and not what the
		// renderer meant to send.
		glGetUniformiv(program, location, &count);
		EXPECT_EQ(count, (GLint)ZelSceneRenderer_maximumLightCount);
		EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
	});
}

TEST_F(ZelSceneRendererTest, TextObjectDrawnThroughTheCache)
{
	ZelFont font = ZelFont_make(nullptr, 24, 0, ZelColor{1, 1, 1, 1}, ZelHorizontalAlignment_Left, 1, 1);
	ZelText text = ZelText_make("Text");
	// The text is used by the scene object and by the two cache lookups further down, so the test
	// holds a reference of its own until the end.
	ZelText_retain(text);
	// Anchored top-left at the frame's centre: the ink lies right of and below it.
	HeldObject root(ZelSceneText_make(text, font, 0, INFINITY, ZelAnchor_make(ZelHorizontalAlignment_Left, ZelVerticalAlignment_Top)));
	HeldRenderer renderer(makeRenderer(root, 200, 100));
	ZelImage rendered = nullptr;
	ZelSceneRenderer_renderToImage(renderer, &rendered, ZelImageColorDepth_8, 0, nullptr, false);
	ASSERT_NE(rendered, nullptr);
	HeldImage image(rendered);
	Pixels pixels(image);
	ASSERT_FALSE(pixels.rgba.empty());
	// The frame's centre is at (100, 50) and rows count from the bottom, so the ink belongs at x
	// from 100 up and y up to 50. The limits 99 and 51 allow one pixel for antialiased edges. The
	// threshold on alpha leaves out faint fringes, and the ink count makes sure that an empty
	// image can't pass.
	int inked = 0, misplaced = 0;
	for (uint32_t y = 0; y < 100; ++y)
		for (uint32_t x = 0; x < 200; ++x)
			if (pixels.at(x, y, 3) > 0.2f)
			{
				++inked;
				if (x < 99 || y > 51)
					++misplaced;
			}
	EXPECT_GT(inked, 40);
	EXPECT_EQ(misplaced, 0);

	// The image drawn is the cache's: asking for it again gives the same image.
	ZelImage cached = ZelImage_makeText(text, font, 1, 1, 0, INFINITY, nullptr);
	ZelImage cachedAgain = ZelImage_makeText(text, font, 1, 1, 0, INFINITY, nullptr);
	ASSERT_NE(cached, nullptr);
	// Compares the handles, not the pixels, and does so before either is released. Each lookup is
	// then matched by one release, though both gave the same image.
	EXPECT_EQ(cached, cachedAgain);
	ZelImage_release(cached);
	ZelImage_release(cachedAgain);
	ZelText_release(text);
}

TEST_F(ZelSceneRendererTest, RenderIntoAPooledSurface)
{
	HeldObject root(group({colorQuad(ZelColor{0, 0, 1, 1}, 0, 0, 0, 2, 2)}));
	HeldRenderer renderer(makeRenderer(root, 6, 4));
	for (bool depth : {false, true})
	{
		ZelIoSurfacePoolHandle surface = ZelSceneRenderer_renderToIOSurface(renderer, ZelImageColorDepth_8, 4, depth);
		ASSERT_NE(surface, nullptr);
		EXPECT_EQ(ZelIoSurfacePool_getWidth(surface), 6);
		// 6 x 4 pixels of 4 bytes, without padding: a row is 24 bytes, a multiple of 4, as GL's
		// default packing needs. Pixel (3, 2), checked below, starts at byte (2 * 6 + 3) * 4 = 60.
		std::vector<unsigned char> rgba(6 * 4 * 4);
		ZelGlContext_perform([&](ZelGlContext) {
			glBindTexture(ZelIoSurfacePool_textureTarget, ZelIoSurfacePool_getTexture(surface));
			glGetTexImage(ZelIoSurfacePool_textureTarget, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
			// Leaves no texture bound on the target, so nothing drawn later samples or changes the
			// surface by accident.
			glBindTexture(ZelIoSurfacePool_textureTarget, 0);
		});
		EXPECT_EQ(rgba[(2 * 6 + 3) * 4 + 2], 255) << depth;
		EXPECT_EQ(rgba[(2 * 6 + 3) * 4 + 3], 255) << depth;
		EXPECT_EQ(rgba[(2 * 6 + 3) * 4 + 0], 0) << depth;
		// One disuse for each surface handed out, after its pixels have been read: from here on
		// the test must not touch it.
		ZelIoSurfacePool_disuse(surface, false);
	}
}

TEST_F(ZelSceneRendererTest, DataBoundsCheckFindsAttributesReadingPastTheBuffer)
{
	ZelMesh mesh = ZelMesh_makeQuadWithoutNormals();  // 4 vertices, 6 elements
	ZelMesh_retain(mesh);
	LogCapture log;
	ZelGlContext_perform([&](ZelGlContext context) {
		uint32_t vertexCount, elementCount;
		GLuint buffer, elementBuffer;
		uint64_t normalOffset, coordinateOffset, colorOffset;
		ZelMesh_getGPUBuffers(mesh, &vertexCount, &buffer, &normalOffset, &coordinateOffset, &colorOffset, &elementCount, &elementBuffer);
		GLuint vertexArray;
		glGenVertexArrays(1, &vertexArray);
		// A new vertex array has all its attributes disabled, which the first check relies on. The
		// element buffer's binding is part of the vertex array's state, so that buffer has to be
		// bound after this call.
		glBindVertexArray(vertexArray);
		EXPECT_FALSE(ZelSceneRenderer_checkDataBounds(context, mesh, 3));  // not enabled
		glBindBuffer(GL_ARRAY_BUFFER, buffer);
		glEnableVertexAttribArray(3);
		// Three floats per vertex, 12 bytes apart: the 4 vertices take 48 bytes from the start of
		// the buffer. The attribute remembers the buffer bound at this moment, so unbinding
		// GL_ARRAY_BUFFER afterwards doesn't affect it.
		glVertexAttribPointer(3, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
		glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, elementBuffer);
		glBindBuffer(GL_ARRAY_BUFFER, 0);
		EXPECT_TRUE(ZelSceneRenderer_checkDataBounds(context, mesh, 3));  // the positions: inside
		// Bound again because glVertexAttribPointer takes its buffer from this binding. Only the
		// offset changes, so the third check differs from the second in that alone.
		glBindBuffer(GL_ARRAY_BUFFER, buffer);
		glVertexAttribPointer(3, 3, GL_FLOAT, GL_FALSE, 12, (const void *)(uintptr_t)(ZelMesh_getElementBufferSize(mesh) * 64));
		glBindBuffer(GL_ARRAY_BUFFER, 0);
		EXPECT_FALSE(ZelSceneRenderer_checkDataBounds(context, mesh, 3));  // far past the end
		glBindVertexArray(0);
		glDeleteVertexArrays(1, &vertexArray);
	});
	std::vector<std::string> messages;
	for (const auto &line : log.lines())
		messages.push_back(line.message);
	// One message for each check that failed and none for the one that passed, in the order of the
	// calls.
	ASSERT_EQ(messages.size(), 2u);
	EXPECT_EQ(messages[0], "Error: Vertex attrib array isn't enabled.");
	EXPECT_EQ(messages[1], "Error: end > combinedBufferSize");
	ZelMesh_release(mesh);

	// With debug logging on, a render of sound meshes logs no errors.
	HeldObject root(group({colorQuad(ZelColor{1, 0, 0, 1}, 0, 0, 0, 2, 2),
						   ZelSceneObject_makeQuadWithNormals(ZelShader_makeLitColorShader(ZelColor{1, 1, 1, 1}, ZelColor{1, 1, 1, 1}, 10),
															  ZelPoint3d_make(0, 0, 0.1f), ZelPoint3d_make(0, 0, 0), 1, 1)}));
	HeldRenderer renderer(makeRenderer(root, 4, 4));
	LogCapture renderLog;
	ZelSetDebugEnabled(true);
	ZelImage rendered = nullptr;
	ZelSceneRenderer_renderToImage(renderer, &rendered, ZelImageColorDepth_8, 0, nullptr, false);
	// Switched off before the assertion below, which may leave the test early: the setting would
	// otherwise stay on for the tests that follow.
	ZelSetDebugEnabled(false);
	HeldImage image(rendered);
	ASSERT_NE(rendered, nullptr);
	// rfind with position 0 tests for a prefix, so a message that mentions "Error" further on does
	// not count.
	for (const auto &line : renderLog.lines())
		EXPECT_EQ(line.message.rfind("Error", 0), std::string::npos) << line.message;
}

TEST_F(ZelSceneRendererTest, GradientLayersShadeAcrossTheirQuads)
{
	auto colors = [](std::vector<ZelColor> list) {
		ZelList_ZelColor made = ZelListCreate_ZelColor();
		for (ZelColor c : list)
			ZelListAppendValue_ZelColor(made, c);
		return made;
	};
	// Red at the left edge to blue at the right, across a quad that fills the frame
	// (gradient positions run from -1 to 1 across the layer, as layer positions do).
	ZelList_ZelColor redToBlue = colors({{1, 0, 0, 1}, {0, 0, 1, 1}});
	ZelRetain(redToBlue);
	// The quad fills the frame, so pixel x stands for (x + 0.5) / 32 of the way across. Pixel 1 is
	// at 0.047 and about 95% red, pixel 30 the mirror image of it, and pixel 16 at 0.516 has
	// nearly equal parts.
	HeldObject linear(group({ZelLayer_makeLinearGradient(ZelText_make("linear"), redToBlue, {-1, 0}, {1, 0}, {0, 0}, 0, 2, 2, 0)}));
	HeldRenderer linearRenderer(makeRenderer(linear, 32, 32));
	ZelImage rendered = nullptr;
	ZelSceneRenderer_renderToImage(linearRenderer, &rendered, ZelImageColorDepth_8, 0, nullptr, false);
	HeldImage linearImage(rendered);
	Pixels across(rendered);
	ASSERT_FALSE(across.rgba.empty());
	EXPECT_GT(across.at(1, 16, 0), 0.85f);
	EXPECT_LT(across.at(1, 16, 2), 0.15f);
	EXPECT_LT(across.at(30, 16, 0), 0.15f);
	EXPECT_GT(across.at(30, 16, 2), 0.85f);
	EXPECT_NEAR(across.at(16, 16, 0), across.at(16, 16, 2), 0.2f) << "half way: as much red as blue";
	EXPECT_NEAR(across.at(16, 2, 0), across.at(16, 29, 0), 2.5f / 255) << "the same down a column";

	// White at the centre to black at the radius; the corners lie beyond it.
	ZelList_ZelColor whiteToBlack = colors({{1, 1, 1, 1}, {0, 0, 0, 1}});
	ZelRetain(whiteToBlack);
	HeldObject radial(group({ZelLayer_makeRadialGradient(ZelText_make("radial"), whiteToBlack, {0, 0}, 1, {0, 0}, 0, 2, 2, 0)}));
	HeldRenderer radialRenderer(makeRenderer(radial, 32, 32));
	// Set back to null, so a second render that gave nothing would not be mistaken for the first
	// one's image.
	rendered = nullptr;
	ZelSceneRenderer_renderToImage(radialRenderer, &rendered, ZelImageColorDepth_8, 0, nullptr, false);
	HeldImage radialImage(rendered);
	Pixels around(rendered);
	ASSERT_FALSE(around.rgba.empty());
	// Pixel (16, 16) lies about 0.04 from the centre and is nearly white. The corners lie about
	// 1.37 away, beyond the radius of 1, and have to keep the last colour. Pixels (24, 16) and
	// (16, 24) are equally far out, one along each axis.
	EXPECT_GT(around.at(16, 16, 1), 0.85f);
	EXPECT_LT(around.at(0, 0, 1), 0.1f);
	EXPECT_LT(around.at(31, 31, 1), 0.1f);
	EXPECT_GT(around.at(16, 16, 1), around.at(24, 16, 1));
	EXPECT_NEAR(around.at(24, 16, 1), around.at(16, 24, 1), 3.0f / 255) << "round, not stretched";
	ZelRelease(redToBlue);
	ZelRelease(whiteToBlack);
}

TEST_F(ZelSceneRendererTest, MultisamplingOnlyWhereItChangesPixels)
{
	// 8 x 8 pixels, 4 pixels a unit. Upright quads on whole pixels cover every
	// sample of a pixel or none: rendered without multisampling, they match a
	// multisampled render, forced here by an invisible quad off the pixel grid.
	auto invisibleOffGrid = [] { return colorQuad(ZelColor{0, 0, 0, 0}, 0.1f, 0.1f, 0, 0.3f, 0.3f); };
	struct Case
	{
		const char *name;
		// A function instead of a list, because the layers are made twice: once for the render and
		// once for the reference with the extra quad.
		std::vector<ZelSceneObject> (*layers)();
		int32_t expectedSamples;
	};
	// The translucent quad runs from -0.5 to 1 across, pixels 2 to 8, and from 0 to 0.5 up, pixels
	// 4 to 6. The quad with the half-pixel edge runs from -0.5 to 0.375, pixels 2 to 5.5, so
	// column 5 is half covered.
	const Case cases[] = {
		{"opaque and translucent quads on whole pixels",
		 [] { return std::vector<ZelSceneObject>{colorQuad(ZelColor{1, 0, 0, 1}, -0.5f, 0, 0, 1, 2), colorQuad(ZelColor{0, 0, 1, 0.5f}, 0.25f, 0.25f, 0, 1.5f, 0.5f)}; }, 0},
		{"quad filling the frame", [] { return std::vector<ZelSceneObject>{colorQuad(ZelColor{0, 1, 0, 1}, 0, 0, 0, 2, 2)}; }, 0},
		{"text, drawn at its pixel size", [] {
			 ZelFont font = ZelFont_make(nullptr, 6, 0, ZelColor{1, 1, 1, 1}, ZelHorizontalAlignment_Left, 1, 1);
			 ZelSceneObject text = ZelSceneText_make(ZelText_make("Tx"), font, 0, INFINITY, ZelAnchor_make(ZelHorizontalAlignment_Left, ZelVerticalAlignment_Top));
			 return std::vector<ZelSceneObject>{colorQuad(ZelColor{0, 0, 1, 1}, 0, 0, 0, 1, 1), text};
		 }, 0},
		{"edge on half a pixel", [] { return std::vector<ZelSceneObject>{colorQuad(ZelColor{1, 1, 1, 1}, -0.0625f, 0, 0, 0.875f, 1)}; }, 4},
		{"turned quad", [] {
			 ZelSceneObject quad = ZelSceneObject_makeQuad(ZelShader_makeUnlitColorShader(ZelColor{1, 1, 1, 1}), ZelPoint3d_make(0, 0, 0), ZelPoint3d_make(0, 0, 30), 1, 1);
			 return std::vector<ZelSceneObject>{quad};
		 }, 4},
	};
	for (const Case &c : cases)
	{
		HeldObject root(group(c.layers()));
		HeldRenderer renderer(makeRenderer(root, 8, 8));
		ZelImage rendered = nullptr;
		ZelSceneRenderer_renderToImage(renderer, &rendered, ZelImageColorDepth_8, 4, nullptr, false);
		ASSERT_NE(rendered, nullptr) << c.name;
		HeldImage image(rendered);
		// 4 samples are asked for each time, and this is the count the render really used.
		EXPECT_EQ(ZelSceneRenderer_getLastSampleCount(renderer), c.expectedSamples) << c.name;
		if (c.expectedSamples)
			continue;
		std::vector<ZelSceneObject> layers = c.layers();
		layers.push_back(invisibleOffGrid());
		HeldObject forcedRoot(group(layers));
		HeldRenderer forced(makeRenderer(forcedRoot, 8, 8));
		ZelImage reference = nullptr;
		ZelSceneRenderer_renderToImage(forced, &reference, ZelImageColorDepth_8, 4, nullptr, false);
		HeldImage heldReference(reference);
		// Without this the comparison would prove nothing: two renders without multisampling would
		// agree as well.
		ASSERT_EQ(ZelSceneRenderer_getLastSampleCount(forced), 4) << c.name;
		EXPECT_TRUE(ZelImage_areEqual(image, reference)) << c.name;
	}

	// The edge on half a pixel is blended where multisampling stays on.
	HeldObject halfRoot(group({colorQuad(ZelColor{1, 1, 1, 1}, -0.0625f, 0, 0, 0.875f, 1)}));
	HeldRenderer half(makeRenderer(halfRoot, 8, 8));
	ZelImage halfImage = nullptr;
	ZelSceneRenderer_renderToImage(half, &halfImage, ZelImageColorDepth_8, 4, nullptr, false);
	HeldImage heldHalf(halfImage);
	Pixels pixels(heldHalf);
	expectPixel(pixels, 4, 4, {1, 1, 1, 1}, "inside");
	// Half of the pixel is covered. With 4 samples, one to three of them inside give 0.25 to 0.75,
	// and the limits accept these but neither an empty nor a full pixel.
	EXPECT_GT(pixels.at(5, 4, 3), 0.2f);
	EXPECT_LT(pixels.at(5, 4, 3), 0.8f);

	// With a depth image the render stays multisampled, as asked.
	HeldObject depthRoot(group({colorQuad(ZelColor{0, 1, 0, 1}, 0, 0, 0, 2, 2)}));
	HeldRenderer depthRenderer(makeRenderer(depthRoot, 8, 8));
	ZelImage colour = nullptr, depth = nullptr;
	ZelSceneRenderer_renderToImage(depthRenderer, &colour, ZelImageColorDepth_8, 4, &depth, false);
	HeldImage heldColour(colour), heldDepth(depth);
	EXPECT_EQ(ZelSceneRenderer_getLastSampleCount(depthRenderer), 4);
}

// The storage count goes up when a buffer gets new storage, not with each render: 1 for the first
// colour buffer, 2 after the change of size, 3 once a depth buffer is added, and unchanged
// whenever a render repeats what went before.
TEST_F(ZelSceneRendererTest, MultisampledRendersReuseTheirBuffersStorage)
{
	// A turned quad needs multisampling. Renders of one size, format and sample
	// count draw into the storage the first one made, and each shows its own
	// tree (nothing left over from the render before).
	auto turned = [](ZelColor color) {
		return group({ZelSceneObject_makeQuad(ZelShader_makeUnlitColorShader(color), ZelPoint3d_make(0, 0, 0), ZelPoint3d_make(0, 0, 30), 1, 1)});
	};
	HeldObject red(turned(ZelColor{1, 0, 0, 1}));
	HeldRenderer renderer(makeRenderer(red, 8, 8));
	// Returns the image without a reference of its own, so each call's result goes straight into a
	// HeldImage. It also checks that multisampling was really used, as the storage count would
	// mean little otherwise.
	auto render = [&](ZelImage *depth = nullptr) {
		ZelImage rendered = nullptr;
		ZelSceneRenderer_renderToImage(renderer, &rendered, ZelImageColorDepth_8, 4, depth, false);
		EXPECT_EQ(ZelSceneRenderer_getLastSampleCount(renderer), 4);
		return rendered;
	};
	HeldImage first(render());
	EXPECT_EQ(ZelSceneRenderer_getMultisampleStorageCount(renderer), 1u);
	HeldImage second(render());
	EXPECT_TRUE(ZelImage_areEqual(first, second));
	EXPECT_EQ(ZelSceneRenderer_getMultisampleStorageCount(renderer), 1u) << "same size: the storage is kept";

	HeldObject blue(turned(ZelColor{0, 0, 1, 1}));
	ZelSceneRenderer_setRootSceneObject(renderer, blue);
	HeldImage blueImage(render());
	Pixels bluePixels(blueImage);
	expectPixel(bluePixels, 4, 4, {0, 0, 1, 1}, "the new tree's centre");
	expectPixel(bluePixels, 0, 0, {0, 0, 0, 0}, "a corner outside the turned quad");
	EXPECT_EQ(ZelSceneRenderer_getMultisampleStorageCount(renderer), 1u);

	// A new size gives the colour buffer new storage; a depth image adds the depth buffer's.
	ZelSceneRenderer_regenerateProjectionMatrix(renderer, 16, 16);
	HeldImage largerImage(render());
	Pixels larger(largerImage);
	ASSERT_EQ(larger.width, 16u);
	expectPixel(larger, 8, 8, {0, 0, 1, 1}, "centre at the new size");
	EXPECT_EQ(ZelSceneRenderer_getMultisampleStorageCount(renderer), 2u);
	ZelImage depth = nullptr;
	HeldImage withDepth(render(&depth));
	// Held before the next render writes another handle into `depth`.
	HeldImage heldDepth(depth);
	ASSERT_NE(depth, nullptr);
	EXPECT_EQ(ZelSceneRenderer_getMultisampleStorageCount(renderer), 3u);
	HeldImage again(render(&depth));
	HeldImage heldDepthAgain(depth);
	EXPECT_EQ(ZelSceneRenderer_getMultisampleStorageCount(renderer), 3u);
}

TEST_F(ZelSceneRendererTest, ARenderDrawsAgainOnlyWhatChangedAndGivesTheWholeRendersPixels)
{
	// 48 x 32 pixels, 16 a unit; multisampled with a turned quad, else with
	// upright quads on whole pixels. After the base tree, each case's tree
	// comes out as a renderer that never saw the base draws it, and only the
	// cases where entries differ within bounds draw less than the whole frame.
	ZelFont font = ZelFont_make(nullptr, 8, 0, ZelColor{1, 1, 1, 1}, ZelHorizontalAlignment_Left, 1, 1);
	auto text = [&](const char *digits) {
		return ZelSceneText_make(ZelText_make(digits), font, 0, INFINITY, ZelAnchor_make(ZelHorizontalAlignment_Left, ZelVerticalAlignment_Top));
	};
	// The defaults describe the base tree. A case lists its values up to the one it changes, so
	// each differs from the base in a single respect.
	struct Tree
	{
		ZelColor quad{1, 0, 0, 1};
		float quadX = -0.75f;
		const char *digits = "12";
		bool extra = false;
	};
	// 1536 pixels; the limits of a half and a quarter used below are 768 and 384. They leave room
	// for bounds drawn generously but not for a whole redraw.
	const uint64_t whole = 48 * 32;
	struct Case
	{
		const char *name;
		Tree after;
		uint64_t redrawnAtMost;  ///< the whole frame: exactly that
		bool flatBetween = false;  ///< a render that needs no multisampling comes between
	};
	// A tree with an added layer no longer matches the earlier one entry by entry, so the whole
	// frame is expected. The last case also expects it, because the render in between was not
	// multisampled and the one after it is.
	const Case cases[] = {
		{"the same tree made again", {}, 0},
		{"a quad's colour", {{0, 1, 0, 1}}, whole / 2},
		{"a quad moved", {{1, 0, 0, 1}, -0.25f}, whole / 2},
		{"the text's digits", {{1, 0, 0, 1}, -0.75f, "13"}, whole / 4},
		{"a quad more", {{1, 0, 0, 1}, -0.75f, "12", true}, whole},
		{"the digits, after a render without multisampling (on the canvas then)", {{1, 0, 0, 1}, -0.75f, "17"}, whole, true},
	};
	auto render = [](ZelSceneRenderer r) {
		ZelImage rendered = nullptr;
		ZelSceneRenderer_renderToImage(r, &rendered, ZelImageColorDepth_8, 4, nullptr, false);
		return rendered;
	};
	for (bool multisampled : {true, false})
		for (const Case &c : cases)
		{
			// The render in between is there to switch from multisampled to not and back, so it
			// has no meaning when none of the renders are multisampled.
			if (c.flatBetween && !multisampled)
				continue;
			std::string name = std::string(c.name) + (multisampled ? ", multisampled" : "");
			// Each call makes new objects, also for equal values. The case that expects 0 pixels
			// therefore holds only if trees are compared by what they draw and not by their
			// handles.
			auto tree = [&](const Tree &t) {
				ZelSceneObject quad = multisampled ? ZelSceneObject_makeQuad(ZelShader_makeUnlitColorShader(t.quad), ZelPoint3d_make(t.quadX, 0.25f, 0),
																			 ZelPoint3d_make(0, 0, 20), 0.5f, 0.5f)
												   : colorQuad(t.quad, t.quadX, 0.25f, 0, 0.5f, 0.5f);
				// The translucent blue quad lies over the place of the text and the grey one under
				// it. Redrawing the digits therefore has to bring back all three layers within the
				// changed area, in order, or the blend comes out differently.
				std::vector<ZelSceneObject> layers = {colorQuad(ZelColor{0.2f, 0.2f, 0.2f, 1}, 0, 0, 0, 3, 2), quad, text(t.digits),
													  colorQuad(ZelColor{0, 0, 1, 0.5f}, 0.5f, -0.25f, 0, 1, 0.5f)};
				if (t.extra)
					layers.push_back(colorQuad(ZelColor{0, 1, 0, 1}, 1, 0.5f, 0, 0.25f, 0.25f));
				return group(layers);
			};
			HeldObject base(tree({}));
			HeldRenderer renderer(makeRenderer(base, 48, 32));
			HeldImage first(render(renderer));
			ASSERT_EQ(ZelSceneRenderer_getLastSampleCount(renderer), multisampled ? 4 : 0) << name;
			// There is no earlier frame to build on, so the first render has to draw everything.
			EXPECT_EQ(ZelSceneRenderer_getLastRedrawnPixels(renderer), whole) << name;
			if (c.flatBetween)
			{
				HeldObject flat(group({colorQuad(ZelColor{1, 1, 0, 1}, 0, 0, 0, 3, 2)}));
				ZelSceneRenderer_setRootSceneObject(renderer, flat);
				HeldImage flatImage(render(renderer));
				EXPECT_EQ(ZelSceneRenderer_getLastSampleCount(renderer), 0) << name;
			}
			HeldObject after(tree(c.after));
			ZelSceneRenderer_setRootSceneObject(renderer, after);
			HeldImage again(render(renderer));
			uint64_t redrawn = ZelSceneRenderer_getLastRedrawnPixels(renderer);
			// This renderer never saw the base tree and so draws the whole frame. It gives the
			// reference for the partial redraw, which must match it exactly.
			HeldRenderer fresh(makeRenderer(after, 48, 32));
			HeldImage reference(render(fresh));
			ASSERT_NE((ZelImage)again, nullptr) << name;
			ASSERT_NE((ZelImage)reference, nullptr) << name;
			EXPECT_TRUE(ZelImage_areEqual(again, reference)) << name;
			if (c.redrawnAtMost == whole)
				EXPECT_EQ(redrawn, whole) << name;
			else
				EXPECT_LE(redrawn, c.redrawnAtMost) << name;
		}

	// A picture changing the whole frame each time is drawn straight into the
	// output, the canvas tried now and then: each frame comes out whole. Once
	// the picture stands still, a render within 16 goes on the canvas again,
	// and a small change after it is drawn alone, with the whole render's pixels.
	auto picture = [](int i, bool marked) {
		return group({colorQuad(ZelColor{float(i % 2), 0, 1, 1}, 0, 0, 0, 3, 2),
					  colorQuad(marked ? ZelColor{0, 1, 0, 1} : ZelColor{1, 1, 1, 1}, 0, 0, 0, 0.25f, 0.25f)});
	};
	HeldObject none(group({}));
	HeldRenderer moving(makeRenderer(none, 48, 32));
	for (int i = 0; i <= 40; ++i)
	{
		HeldObject frame(picture(i, false));
		ZelSceneRenderer_setRootSceneObject(moving, frame);
		HeldImage image(render(moving));
		Pixels pixels(image);
		// The probe is near a corner, away from the small quad in the middle.
		expectPixel(pixels, 2, 2, {float(i % 2), 0, 1, 1}, "a frame of the moving picture");
	}
	int still = 0;
	// Renders the last frame's picture again until one render draws less than the whole frame,
	// which shows that it could reuse the canvas. The limit of 17 ends the loop if this never
	// happens, and the check after it reports that.
	for (; still < 17 && ZelSceneRenderer_getLastRedrawnPixels(moving) == whole; ++still)
	{
		HeldObject frame(picture(40, false));
		ZelSceneRenderer_setRootSceneObject(moving, frame);
		HeldImage image(render(moving));
	}
	EXPECT_LT(still, 17) << "the still picture stays off the canvas";
	HeldObject marked(picture(40, true));
	ZelSceneRenderer_setRootSceneObject(moving, marked);
	HeldImage markedImage(render(moving));
	EXPECT_LE(ZelSceneRenderer_getLastRedrawnPixels(moving), whole / 4);
	HeldRenderer markedFresh(makeRenderer(marked, 48, 32));
	HeldImage markedReference(render(markedFresh));
	EXPECT_TRUE(ZelImage_areEqual(markedImage, markedReference));

	// A layer added once the picture stops (a control window's new label):
	// that frame goes on the canvas whatever the renders before it, so the
	// small change after it is drawn alone.
	auto labelled = [&](ZelColor label) {
		// The first two layers are laid out like those of `picture`, with the background of an
		// even `i`; the third is the addition. `red` and `green` differ in the label's colour
		// alone.
		return group({colorQuad(ZelColor{0, 0, 1, 1}, 0, 0, 0, 3, 2), colorQuad(ZelColor{1, 1, 1, 1}, 0, 0, 0, 0.25f, 0.25f),
					  colorQuad(label, 1, 0.5f, 0, 0.25f, 0.25f)});
	};
	HeldRenderer relabelled(makeRenderer(none, 48, 32));
	for (int i = 0; i < 20; ++i)
	{
		HeldObject frame(picture(i, false));
		ZelSceneRenderer_setRootSceneObject(relabelled, frame);
		HeldImage image(render(relabelled));
	}
	HeldObject red(labelled(ZelColor{1, 0, 0, 1})), green(labelled(ZelColor{0, 1, 0, 1}));
	ZelSceneRenderer_setRootSceneObject(relabelled, red);
	HeldImage redImage(render(relabelled));
	EXPECT_EQ(ZelSceneRenderer_getLastRedrawnPixels(relabelled), whole);
	ZelSceneRenderer_setRootSceneObject(relabelled, green);
	HeldImage greenImage(render(relabelled));
	EXPECT_LE(ZelSceneRenderer_getLastRedrawnPixels(relabelled), whole / 4) << "the relabelled frame is drawn whole";
	HeldRenderer greenFresh(makeRenderer(green, 48, 32));
	HeldImage greenReference(render(greenFresh));
	EXPECT_TRUE(ZelImage_areEqual(greenImage, greenReference));

	// A layer that reads the frame drawn before it (frosted glass) changes
	// what it draws with what lies outside it: drawn again whole.
	auto glass = [](float brightness) {
		ZelShader shader = ZelShader_makeFrostedGlassShader();
		ZelShader_setFrostedGlassShaderValues(shader, ZelColor{1, 1, 1, 0.5f}, brightness, ZelPoint2d{0, 0}, 0, 0, 1, 0, 1, 1, 0, 1, 1);
		return group({colorQuad(ZelColor{1, 0, 0, 1}, 0, 0, 0, 3, 2),
					  ZelSceneObject_makeQuad(shader, ZelPoint3d_make(0, 0, 0), ZelPoint3d_make(0, 0, 0), 0.5f, 0.5f)});
	};
	// Just the brightness differs, on a quad of 0.5 x 0.5 units. Any other shader would let the
	// change be redrawn within the quad's bounds; here the whole frame is expected.
	HeldObject dim(glass(0.5f)), bright(glass(1));
	HeldRenderer glassRenderer(makeRenderer(dim, 48, 32));
	HeldImage dimImage(render(glassRenderer));
	ZelSceneRenderer_setRootSceneObject(glassRenderer, bright);
	HeldImage brightImage(render(glassRenderer));
	EXPECT_EQ(ZelSceneRenderer_getLastRedrawnPixels(glassRenderer), whole);
}

namespace
{
/// Whether every channel of every pixel of `a` lies within the range of the
/// pixels around the same place in `b` (the pixel and its eight neighbours),
/// give or take `slack`: what an edge moved by less than a pixel leaves.
bool withinNeighbours(const Pixels &a, const Pixels &b, float slack)
{
	// A failed render or another size counts as a difference, so an empty image can't pass for a
	// match.
	if (a.rgba.empty() || a.width != b.width || a.height != b.height)
		return false;
	for (uint32_t y = 0; y < a.height; ++y)
		for (uint32_t x = 0; x < a.width; ++x)
			for (int c = 0; c < 4; ++c)
			{
				// Start values the wrong way round, so that the first neighbour replaces both.
				float low = 1, high = 0;
				// The coordinates are unsigned, so y - 1 would wrap to a huge number at 0. The
				// lower bound stays at 0 there and the upper one at the last row, so a corner
				// pixel has three neighbours instead of eight.
				for (uint32_t ny = y ? y - 1 : 0; ny <= std::min(y + 1, a.height - 1); ++ny)
					for (uint32_t nx = x ? x - 1 : 0; nx <= std::min(x + 1, a.width - 1); ++nx)
						low = std::min(low, b.at(nx, ny, c)), high = std::max(high, b.at(nx, ny, c));
				// One-sided: this asks whether `a` stays within the range of `b`, but not whether
				// `a` shows everything that `b` does. Callers who need both compare a second time
				// with the images exchanged.
				if (a.at(x, y, c) < low - slack || a.at(x, y, c) > high + slack)
					return false;
			}
	return true;
}

/// Renders `root` into a `width` x `width` / 2 image with 4 samples asked.
Pixels renderAligned(ZelSceneObject root, bool aligns, int32_t *samples, uint32_t width = 16)
{
	HeldRenderer renderer(makeRenderer(root, width, width / 2));
	// Set before the first render, so that the one frame drawn here already follows it.
	ZelSceneRenderer_setAlignsToPixels(renderer, aligns);
	ZelImage rendered = nullptr;
	ZelSceneRenderer_renderToImage(renderer, &rendered, ZelImageColorDepth_8, 4, nullptr, false);
	*samples = ZelSceneRenderer_getLastSampleCount(renderer);
	// The sample count is stored before this return, so it is set for a failed render as well. The
	// empty Pixels then fails the callers' checks.
	if (!rendered)
		return Pixels(nullptr);
	HeldImage image(rendered);
	return Pixels(image);
}
}

TEST_F(ZelSceneRendererTest, AlignedRectanglesLandOnWholePixelsAndNeedNoMultisampling)
{
	// A white quad from 3.3 to 9.6 pixels across and 2.2 to 5.7 up: aligned,
	// its edges go to the nearest boundaries (3 to 10, 2 to 6).
	auto offGrid = [] { return colorQuad(ZelColor{1, 1, 1, 1}, -0.19375f, -0.00625f, 0, 0.7875f, 0.4375f); };
	{
		HeldObject root(group({offGrid()}));
		int32_t samples = -1;
		Pixels aligned = renderAligned(root, true, &samples);
		ASSERT_FALSE(aligned.rgba.empty());
		EXPECT_EQ(samples, 0);
		for (uint32_t y = 0; y < 8; ++y)
			for (uint32_t x = 0; x < 16; ++x)
			{
				// The upper limits are exclusive: columns 3 to 9 and rows 2 to 5, 7 x 4 = 28 white
				// pixels. Every other pixel has to be black, so a blurred edge fails as well.
				bool inside = x >= 3 && x < 10 && y >= 2 && y < 6;
				EXPECT_NEAR(aligned.at(x, y, 0), inside ? 1 : 0, 1.f / 255) << "(" << x << ", " << y << ")";
			}
		Pixels unaligned = renderAligned(root, false, &samples);
		EXPECT_EQ(samples, 4) << "off by default";
		// Column 9 is covered from 9 to 9.6, which gives two or three of the 4 samples, 0.5 or
		// 0.75.
		EXPECT_GT(unaligned.at(9, 3, 0), 0.4f);
		EXPECT_LT(unaligned.at(9, 3, 0), 0.8f);
	}

	// What stays off the grid, and so multisampled, while aligning.
	struct Case
	{
		const char *name;
		ZelSceneObject (*layer)();
	};
	// The narrow quad is 0.05 * 8 = 0.4 pixels wide, from 7.9 to 8.3. Both of its edges would go
	// to boundary 8 and the quad would vanish, so it has to be left as it is. The edges of the
	// other two don't all run along the pixel rows and columns.
	const Case unalignable[] = {
		{"turned quad", [] {
			 return ZelSceneObject_makeQuad(ZelShader_makeUnlitColorShader(ZelColor{1, 1, 1, 1}), ZelPoint3d_make(0, 0, 0), ZelPoint3d_make(0, 0, 30), 0.5, 0.5);
		 }},
		{"quad narrower than a pixel", [] { return colorQuad(ZelColor{1, 1, 1, 1}, 0.0125f, 0, 0, 0.05f, 0.5f); }},
		{"quad tilted away from the camera", [] {
			 return ZelSceneObject_makeQuad(ZelShader_makeUnlitColorShader(ZelColor{1, 1, 1, 1}), ZelPoint3d_make(0.01f, 0, 0), ZelPoint3d_make(0, 40, 0), 0.5, 0.5);
		 }},
	};
	for (const Case &c : unalignable)
	{
		HeldObject root(group({c.layer()}));
		int32_t samples = -1;
		Pixels pixels = renderAligned(root, true, &samples);
		EXPECT_FALSE(pixels.rgba.empty()) << c.name;
		EXPECT_EQ(samples, 4) << c.name;
	}

	// Widgets' layers (rounded rectangles, a border around a fill, a label)
	// off the grid, 96 pixels wide: aligned and drawn once a pixel, they
	// differ from the multisampled drawing by less than a pixel's shift (the
	// slack is for the antialiased edges of the shapes, which move).
	auto widget = [] {
		ZelFont font = ZelFont_make(nullptr, 12, 0, ZelColor{1, 1, 1, 1}, ZelHorizontalAlignment_Center, 1, 1);
		return std::vector<ZelSceneObject>{
			ZelLayer_makeRoundedRectangle(ZelText_make("Border"), ZelColor{0.2f, 0.8f, 0.6f, 1}, ZelPoint2d{0.03f, 0.01f}, 0, 1.37f, 0.61f, 1, 0.5f),
			ZelLayer_makeRoundedRectangle(ZelText_make("Fill"), ZelColor{0, 0, 0, 1}, ZelPoint2d{0.03f, 0.01f}, 0, 1.13f, 0.37f, 1, 0.4f),
			colorQuad(ZelColor{0.9f, 0.5f, 0.1f, 1}, -0.71f, 0.33f, 0, 0.27f, 0.19f),
			ZelSceneText_make(ZelText_make("ok"), font, 0, INFINITY, ZelAnchor_makeCentered()),
		};
	};
	HeldObject alignedRoot(group(widget())), unalignedRoot(group(widget()));
	int32_t alignedSamples = -1, unalignedSamples = -1;
	Pixels aligned = renderAligned(alignedRoot, true, &alignedSamples, 96);
	Pixels multisampled = renderAligned(unalignedRoot, false, &unalignedSamples, 96);
	EXPECT_EQ(alignedSamples, 0);
	EXPECT_EQ(unalignedSamples, 4);
	EXPECT_TRUE(withinNeighbours(aligned, multisampled, 16.f / 255));
	EXPECT_TRUE(withinNeighbours(multisampled, aligned, 16.f / 255));
	// ... and the comparison sees a shift of a whole pixel.
	HeldObject shiftedRoot(group({colorQuad(ZelColor{1, 1, 1, 1}, -0.19375f + 0.25f, -0.00625f, 0, 0.7875f, 0.4375f)}));
	HeldObject offGridRoot(group({offGrid()}));
	// Moved by 0.25 units, 2 pixels at this size, the quad covers columns 5 to 11 instead of 3 to
	// 9. Column 11 is then white, while columns 10 to 12 of the original are black, so the
	// comparison has to fail.
	Pixels shifted = renderAligned(shiftedRoot, true, &alignedSamples);
	Pixels original = renderAligned(offGridRoot, true, &alignedSamples);
	EXPECT_FALSE(withinNeighbours(shifted, original, 16.f / 255));
}
