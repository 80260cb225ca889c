// The image renderer: shaders drawn into new textures, read back pixel by pixel.

#include "ImagePixels.h"

#include "ZelGlFormat.h"
#include "ZelGlPool.h"
#include "ZelImageRenderer.h"
#include "ZelIoSurfacePool.h"
#include "ZelShaderBuiltins.h"

#include <gtest/gtest.h>

using namespace imagetest;

namespace
{
// Draws shaders through ZelImageRenderer into new textures and compares the pixels read back with
// values worked out by hand, given as blue, green, red, alpha. A fatal failure in SetUp skips the
// test body, so no test draws without a shared GL context. Each test holds its shader in a
// HeldShader and its images in Held, so an assertion that returns early still lets go of them.
// Textures and surfaces drawn with ZelImageRenderer_draw_internal have no such holder and are
// handed back to their pools explicitly. The last test finishes the renderer and draws again,
// which leaves it working for whatever runs next.
class ZelImageRendererTest : public ::testing::Test
{
protected:
	void SetUp() override { ASSERT_NE(ZelGlContext_getShared(), nullptr); }
};

// Takes the test's one reference to a shader as it is made and drops it at the end of the scope.
struct HeldShader
{
	ZelShader shader;
	explicit HeldShader(ZelShader s) : shader(s) { ZelShader_retain(shader); }
	~HeldShader() { ZelShader_release(shader); }
};

// The probes rely on the library for everything but the fragment stage; the varying
// fragmentTextureCoordinate that one of them reads has to be supplied from there. The shader comes
// back unretained, so the caller wraps it in a HeldShader at once.
ZelShader makeFragmentShader(const char *name, const char *fragment)
{
	ZelShader shader = ZelShader_make(name);
	ZelShader_addSource(shader, ZelMesh_IndividualTriangles, nullptr, nullptr, fragment);
	return shader;
}

/// The pixels of texture `name` of `target`, read as 8-bit BGRA.
std::vector<Bgra> readTexture(GLenum target, GLuint name, uint32_t width, uint32_t height)
{
	// A pixel is four bytes, so GL's default pack alignment of 4 adds no padding: a row of 3
	// pixels is exactly 12 bytes.
	std::vector<Bgra> pixels(width * height);
	ZelGlContext_perform([&](ZelGlContext) {
		glBindTexture(target, name);
		glGetTexImage(target, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
		// The context is shared, so the binding is not left behind for other code to draw with or
		// change.
		glBindTexture(target, 0);
	});
	return pixels;
}
}

// Alpha 1 must give a texture without an alpha channel, and alpha 0.5 and 0 one with it.
TEST_F(ZelImageRendererTest, OpaqueAndTransparentShadersGiveMatchingFormatsAndPixels)
{
	struct Case
	{
		ZelColor color;
		bool alphaChannel;
		// Half-transparent red is stored as 1 × 0.5 × 255 = 127.5 in both red and alpha, which may
		// round either way; hence the tolerance of 1 in the comparison. White at alpha 0
		// multiplies out to zero in every channel.
		Bgra expected;
	} cases[] = {
		{{0, 1, 0, 1}, false, {0, 255, 0, 255}},
		{{1, 0, 0, 0.5f}, true, {0, 0, 128, 128}},  // stored premultiplied
		{{1, 1, 1, 0}, true, {0, 0, 0, 0}},
	};
	for (const Case &c : cases)
	{
		HeldShader shader(ZelShader_makeUnlitColorShader(c.color));
		// Unequal sides make a swap of width and height show up.
		Held image(ZelImageRenderer_render(shader.shader, 3, 2, ZelImageColorDepth_8));
		ASSERT_NE(image.image, nullptr);
		EXPECT_EQ(image->glTextureTarget, (unsigned long)GL_TEXTURE_2D);
		EXPECT_EQ(image->pixelsWide, 3u);
		EXPECT_EQ(image->pixelsHigh, 2u);
		EXPECT_EQ(image->scaleFactor, 1.f);
		EXPECT_EQ(ZelGlTexture_formatHasAlphaChannel(image->glInternalFormat), c.alphaChannel);
		for (Bgra p : pixelsOf(image))
			EXPECT_TRUE(near(p, c.expected, 1)) << p << " expected " << c.expected;
	}
}

TEST_F(ZelImageRendererTest, ColourDepthChoosesTheInternalFormat)
{
	// The colour has to be transparent: an opaque one gets a format without alpha, and the GL_BGRA
	// format expected below would no longer fit.
	HeldShader shader(ZelShader_makeUnlitColorShader(ZelColor{1, 0, 0, 0.5f}));
	for (ZelImageColorDepth depth : {ZelImageColorDepth_8, ZelImageColorDepth_16, ZelImageColorDepth_32})
	{
		Held image(ZelImageRenderer_render(shader.shader, 2, 2, depth));
		ASSERT_NE(image.image, nullptr);
		EXPECT_EQ(image->glInternalFormat, ZelImageColorDepth_getGlInternalFormat(GL_BGRA, depth));
		// The depth must also be recoverable from the format, so the two mappings are checked
		// against each other.
		EXPECT_EQ(ZelImage_getColorDepth(image), depth);
		EXPECT_TRUE(near(pixelsOf(image)[3], Bgra{0, 0, 128, 128}, 1));
	}
}

TEST_F(ZelImageRendererTest, SetsAspectRatioAndViewportSize)
{
	// Turns the uniforms into colours so that they can be read from a pixel. The divisions bring
	// them into 0 to 1, the range an 8-bit target can store; a size in pixels comes back as its
	// own byte value.
	HeldShader shader(makeFragmentShader("Viewport Probe", R"GLSL(#version 120
uniform float aspectRatio;
uniform vec2 viewportSize;
void main() { gl_FragColor = vec4(aspectRatio / 4., viewportSize.x / 255., viewportSize.y / 255., 1.); }
)GLSL"));
	Held wide(ZelImageRenderer_render(shader.shader, 4, 2, ZelImageColorDepth_8));
	ASSERT_NE(wide.image, nullptr);
	// 4 by 2 has aspect ratio 2, and 2 / 4 × 255 = 127.5 gives red 128; the width 4 is in green
	// and the height 2 in blue.
	EXPECT_TRUE(near(pixelsOf(wide)[0], Bgra{2, 4, 128, 255}, 1)) << pixelsOf(wide)[0];
	// The smallest output: ratio 1 gives 1 / 4 × 255 = 63.75, so red is 64.
	Held single(ZelImageRenderer_render(shader.shader, 1, 1, ZelImageColorDepth_8));
	ASSERT_NE(single.image, nullptr);
	EXPECT_TRUE(near(pixelsOf(single)[0], Bgra{1, 1, 64, 255}, 1)) << pixelsOf(single)[0];
}

TEST_F(ZelImageRendererTest, TextureCoordinatesRunFromTheBottomLeft)
{
	HeldShader shader(makeFragmentShader("Coordinate Probe", R"GLSL(#version 120
varying vec2 fragmentTextureCoordinate;
void main() { gl_FragColor = vec4(fragmentTextureCoordinate, 0., 1.); }
)GLSL"));
	Held image(ZelImageRenderer_render(shader.shader, 2, 2, ZelImageColorDepth_8));
	std::vector<Bgra> p = pixelsOf(image);
	ASSERT_EQ(p.size(), 4u);
	// Pixel centres at 1/4 and 3/4; rows bottom first.
	EXPECT_TRUE(near(p[0], Bgra{0, 64, 64, 255}, 1)) << p[0];
	// Against p[0] only red, the x coordinate, has grown: 3/4 × 255 = 191.25. The second pixel is
	// therefore to the right of the first.
	EXPECT_TRUE(near(p[1], Bgra{0, 64, 191, 255}, 1)) << p[1];
	// Here only green, the y coordinate, has grown, so the second row lies above the first.
	EXPECT_TRUE(near(p[2], Bgra{0, 191, 64, 255}, 1)) << p[2];
}

TEST_F(ZelImageRendererTest, ResultTakesTheScaleFactorOfTheFirstImage)
{
	Held source(makeImage(2, 1, {{255, 0, 0, 255}, {0, 0, 255, 255}}));
	ASSERT_NE(source.image, nullptr);
	// A value other than 1, because a shader without an image already yields 1 and could not show
	// that the factor was carried over.
	source->scaleFactor = 2;
	HeldShader shader(ZelShader_makeUnlitAlphaPassthruImageShader(source, false));
	// The output has the size of the source, so each output pixel falls on the centre of one
	// source pixel and no colours blend.
	Held copy(ZelImageRenderer_render(shader.shader, 2, 1, ZelImageColorDepth_8));
	ASSERT_NE(copy.image, nullptr);
	EXPECT_EQ(copy->scaleFactor, 2.f);
	std::vector<Bgra> p = pixelsOf(copy);
	EXPECT_TRUE(near(p[0], Bgra{255, 0, 0, 255})) << p[0];
	EXPECT_TRUE(near(p[1], Bgra{0, 0, 255, 255})) << p[1];
}

TEST_F(ZelImageRendererTest, RectangleTextureAndSurfaceOutputs)
{
	HeldShader shader(ZelShader_makeUnlitColorShader(ZelColor{0, 0, 1, 1}));
	GLuint format = 0;
	// What the returned number means depends on the flags: here it is the name of a rectangle
	// texture, and with the fifth argument true, as below, the ID of a surface. The internal
	// format is written to the last argument.
	GLuint texture = (GLuint)ZelImageRenderer_draw_internal(shader.shader, 3, 2, ZelImageColorDepth_8, false, true, 0, &format);
	ASSERT_NE(texture, 0u);
	for (Bgra p : readTexture(GL_TEXTURE_RECTANGLE, texture, 3, 2))
		EXPECT_TRUE(near(p, Bgra{255, 0, 0, 255})) << p;
	// A texture drawn this way belongs to the caller, who returns it to the pool under the same
	// target, size and reported format.
	ZelGlTexturePool_disuse(ZelGlTexturePool_Allocate, GL_TEXTURE_RECTANGLE, format, 3, 2, texture);

	// The count is compared with its earlier value, not with zero, since surfaces may already be
	// busy.
	size_t busyBefore = ZelIoSurfacePool_getBusyCount();
	uint64_t id = ZelImageRenderer_draw_internal(shader.shader, 3, 2, ZelImageColorDepth_8, true, true, 0, &format);
	ASSERT_NE(id, 0u);
	EXPECT_EQ(format, (GLuint)ZelIoSurfacePool_internalFormat);
	EXPECT_EQ(ZelIoSurfacePool_getBusyCount(), busyBefore + 1);  // reserved for its consumer
	ZelIoSurface surface = ZelIoSurfacePool_lookup((uint32_t)id, 3, 2);
	ASSERT_NE(surface, nullptr);
	for (Bgra p : readTexture(ZelIoSurfacePool_textureTarget, ZelIoSurfacePool_getTexture(surface), 3, 2))
		EXPECT_TRUE(near(p, Bgra{255, 0, 0, 255})) << p;
	// Ends the reservation, so it comes after the pixels have been read.
	ZelIoSurfacePool_signal(surface);
	EXPECT_EQ(ZelIoSurfacePool_getBusyCount(), busyBefore);
}

TEST_F(ZelImageRendererTest, FailedDrawsGiveNothingAndReturnTheTexture)
{
	EXPECT_EQ(ZelImageRenderer_render(nullptr, 2, 2, ZelImageColorDepth_8), nullptr);
	// Transparent on purpose: the spare texture below then has an alpha format, the same one the
	// broken shader will ask for.
	HeldShader good(ZelShader_makeUnlitColorShader(ZelColor{1, 1, 1, 0.5f}));
	EXPECT_EQ(ZelImageRenderer_render(good.shader, 0, 2, ZelImageColorDepth_8), nullptr);
	EXPECT_EQ(ZelImageRenderer_render(good.shader, 70000, 1, ZelImageColorDepth_8), nullptr);
	EXPECT_EQ(ZelImageRenderer_render(good.shader, 1, 20000, ZelImageColorDepth_8), nullptr);  // beyond the GL limit

	// Leave one idle texture of the size; a failed draw takes it and must give it back.
	{
		Held spare(ZelImageRenderer_render(good.shader, 7, 3, ZelImageColorDepth_8));
		ASSERT_NE(spare.image, nullptr);
	}
	// Counted after the block above has released the spare image, so the idle texture is included.
	// A draw that kept it would leave the count one lower.
	size_t idle = ZelGlTexturePool_getIdleCount();
	HeldShader broken(makeFragmentShader("Broken", "#version 120\nvoid main() { gl_FragColor = undeclared; }\n"));
	// Makes the draw ask for an alpha format like the spare's; otherwise it would not pick up that
	// texture.
	ZelShader_setTransparent(broken.shader, true);
	EXPECT_EQ(ZelImageRenderer_render(broken.shader, 7, 3, ZelImageColorDepth_8), nullptr);
	EXPECT_EQ(ZelGlTexturePool_getIdleCount(), idle);
	// Starts at -1 so that a query that never ran cannot pass for the expected 0.
	GLint framebuffer = -1;
	ZelGlContext_perform([&](ZelGlContext) { glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer); });
	EXPECT_EQ(framebuffer, 0);
}

TEST_F(ZelImageRendererTest, FinishingGivesTheObjectsBackAndALaterDrawMakesThemAgain)
{
	HeldShader shader(ZelShader_makeUnlitColorShader({0, 0, 1, 1}));
	// Drawing first makes sure the renderer has objects to give back.
	Held before(ZelImageRenderer_render(shader.shader, 2, 2, ZelImageColorDepth_8));
	ASSERT_NE(before.image, nullptr);
	// Starts nonzero for the same reason: only a real answer from GL can make it 0.
	GLuint bound = 1;
	ZelImageRenderer_fini();
	ZelImageRenderer_fini();  // a second time does nothing
	ZelGlContext_perform([&](ZelGlContext) {
		// Checked after both calls, so an error raised by either of them shows here.
		EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
		glGetIntegerv(GL_ARRAY_BUFFER_BINDING, (GLint *)&bound);
	});
	EXPECT_EQ(bound, 0u) << "the array buffer is unbound";

	Held after(ZelImageRenderer_render(shader.shader, 2, 2, ZelImageColorDepth_8));
	ASSERT_NE(after.image, nullptr) << "a draw after finishing makes its objects anew";
	for (Bgra p : pixelsOf(after))
		EXPECT_TRUE(near(p, {255, 0, 0, 255}, 0)) << p;
}
