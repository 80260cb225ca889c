// The receivers of the interprocess image form: a surface sent by
// ZelImage_getInterprocessJson lands in a provider's texture, a client's
// texture or the bound framebuffer, read back pixel for pixel.

#include "ImagePixels.h"

#include "ZelGlPool.h"
#include "ZelImageJson.h"
#include "ZelIoSurfacePool.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace imagetest;

namespace
{
// Bytes run blue, green, red, alpha, with the colours premultiplied: halfYellow is full yellow (0,
// 255, 255) at alpha 128, so its green and red are 128 as well.
const Bgra red{0, 0, 255, 255}, green{0, 255, 0, 255}, blue{255, 0, 0, 255}, white{255, 255, 255, 255}, grey{128, 128, 128, 255},
	halfYellow{0, 128, 128, 128};

class ZelImageInterprocessTest : public ::testing::Test
{
protected:
	// A fatal failure here keeps the test body from running, so no test goes on to GL calls
	// without a context.
	void SetUp() override { ASSERT_NE(ZelGlContext_getShared(), nullptr); }
	void TearDown() override
	{
		// Texture names belong to a context, so they are deleted inside one. A test that made none
		// passes a count of 0, which deletes nothing.
		ZelGlContext_perform([&](ZelGlContext) { glDeleteTextures((GLsizei)made.size(), made.data()); });
	}

	/// A GL_TEXTURE_RECTANGLE texture of the test's own (deleted at the end).
	GLuint makeRectangle(void)
	{
		GLuint texture = 0;
		// Reserves a name and no more: the first bind makes it a rectangle texture, and the code
		// that fills it has to give it storage.
		ZelGlContext_perform([&](ZelGlContext) { glGenTextures(1, &texture); });
		made.push_back(texture);
		return texture;
	}

	std::vector<GLuint> made;
};

/// The interprocess form of a 3 x 2 image of six colours (rows bottom first).
json_object *sentImage(void)
{
	// The tests read the pixels after this holder has gone out of scope, so the surface must carry
	// them without its help. The caller puts the returned object.
	Held image(makeImage(3, 2, {red, green, blue, white, grey, halfYellow}));
	return ZelImage_getInterprocessJson(image);
}

/// A texture's level 0 as BGRA rows, bottom first.
std::vector<Bgra> texturePixels(GLenum target, GLuint texture)
{
	std::vector<Bgra> pixels;
	ZelGlContext_perform([&](ZelGlContext) {
		GLint width = 0, height = 0, previous = 0;
		// The old binding is put back at the end, since later work in this context may count on
		// it. Two targets are told apart here; a third would save and restore the wrong binding.
		glGetIntegerv(target == GL_TEXTURE_RECTANGLE ? GL_TEXTURE_BINDING_RECTANGLE : GL_TEXTURE_BINDING_2D, &previous);
		glBindTexture(target, texture);
		// Asking GL for the size, instead of taking it as a parameter, lets a wrongly sized
		// texture show up as a different pixel count in expectPixels.
		glGetTexLevelParameteriv(target, 0, GL_TEXTURE_WIDTH, &width);
		glGetTexLevelParameteriv(target, 0, GL_TEXTURE_HEIGHT, &height);
		pixels.resize((size_t)width * (size_t)height);
		glPixelStorei(GL_PACK_ALIGNMENT, 1);
		glGetTexImage(target, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
		glPixelStorei(GL_PACK_ALIGNMENT, 4);
		glBindTexture(target, (GLuint)previous);
	});
	return pixels;
}

void expectPixels(const std::vector<Bgra> &actual, const std::vector<Bgra> &expected)
{
	// ASSERT leaves this function, not the test that called it. It stops the loop from indexing
	// past the end of a shorter result.
	ASSERT_EQ(actual.size(), expected.size());
	for (size_t i = 0; i < expected.size(); ++i)
		EXPECT_TRUE(near(actual[i], expected[i], 0)) << "pixel " << i << ": " << actual[i] << " not " << expected[i];
}
}

TEST_F(ZelImageInterprocessTest, AProviderTextureReceivesTheSurfacePixelForPixel)
{
	// The checks below compare with this count, so surfaces that were busy before the test don't
	// disturb them.
	size_t busy = ZelIoSurfacePool_getBusyCount();
	json_object *json = sentImage();
	ASSERT_NE(json, nullptr);
	GLuint texture = makeRectangle();
	uint32_t asked[2] = {}, width = 0, height = 0;
	ZelIoSurface surface = nullptr;
	GLuint received = ZelImage_resolveInterprocessJsonUsingTextureProvider(
		json,
		[&](uint32_t w, uint32_t h) {
			asked[0] = w;
			asked[1] = h;
			return texture;
		},
		&width, &height, &surface);
	EXPECT_EQ(received, texture);
	EXPECT_EQ(asked[0], 3u);
	EXPECT_EQ(asked[1], 2u);
	EXPECT_EQ(width, 3u);
	EXPECT_EQ(height, 2u);
	ASSERT_NE(surface, nullptr);
	expectPixels(texturePixels(GL_TEXTURE_RECTANGLE, texture), {red, green, blue, white, grey, halfYellow});
	EXPECT_EQ(ZelIoSurfacePool_getBusyCount(), busy + 1) << "the surface is the caller's until it signals";
	ZelIoSurfacePool_signal(surface);
	EXPECT_EQ(ZelIoSurfacePool_getBusyCount(), busy);

	// Read once: the surface went back, so the same form names nothing now.
	LogCapture log;
	bool askedAgain = false;
	// The comma expression sets the flag, then returns the texture. The provider is asked although
	// the surface is gone, so being asked doesn't mean success; the returned 0 tells.
	EXPECT_EQ(ZelImage_resolveInterprocessJsonUsingTextureProvider(
				  json, [&](uint32_t, uint32_t) { return askedAgain = true, texture; }, &width, &height, &surface),
			  0u)
		<< "an unknown surface is no success";
	EXPECT_TRUE(askedAgain);
	// The variable still held the first call's surface, so null shows that a failed call
	// overwrites it.
	EXPECT_EQ(surface, nullptr);
	EXPECT_TRUE(log.contains("No surface"));
	json_object_put(json);

	json_object *incomplete = json_tokener_parse(R"({"ioSurface": 1, "pixelsWide": 3})");
	askedAgain = false;
	EXPECT_EQ(ZelImage_resolveInterprocessJsonUsingTextureProvider(
				  incomplete, [&](uint32_t, uint32_t) { return askedAgain = true, texture; }, &width, &height, &surface),
			  0u);
	EXPECT_FALSE(askedAgain) << "without all three members the provider isn't asked";
	json_object_put(incomplete);
}

TEST_F(ZelImageInterprocessTest, AClientTextureGetsACopyAtItsSizeOrAStretchedDraw)
{
	GLuint texture = makeRectangle();
	ZelIoSurface surface = nullptr;
	json_object *json = sentImage();
	EXPECT_TRUE(ZelImage_resolveInterprocessJsonUsingClientTexture(json, texture, 3, 2, &surface));
	ASSERT_NE(surface, nullptr);
	// Signalled before the texture is read: the client's texture holds a copy, which must outlast
	// the surface's return to the pool.
	ZelIoSurfacePool_signal(surface);
	json_object_put(json);
	expectPixels(texturePixels(GL_TEXTURE_RECTANGLE, texture), {red, green, blue, white, grey, halfYellow});

	// 4 x 2 pixels (left half red, right half blue; the same two rows) drawn
	// into 2 x 1: each pixel samples between two texels of one colour.
	Held halves(makeImage(4, 2, {red, red, blue, blue, red, red, blue, blue}));
	json = ZelImage_getInterprocessJson(halves);
	GLuint small = makeRectangle();
	// Pixel centres 0.5 and 1.5 map to 1.0 and 3.0 in the source, the borders inside the red and
	// the blue pair. That is why an exact comparison works despite the scaling.
	EXPECT_TRUE(ZelImage_resolveInterprocessJsonUsingClientTexture(json, small, 2, 1, &surface));
	// Kept aside because the refused calls below leave surface null, and this one still has to be
	// signalled.
	ZelIoSurface received = surface;
	ASSERT_NE(received, nullptr);
	expectPixels(texturePixels(GL_TEXTURE_RECTANGLE, small), {red, blue});

	LogCapture log;
	// The surface isn't signalled yet, so these two calls fail for their arguments: texture 0,
	// then width 0.
	EXPECT_FALSE(ZelImage_resolveInterprocessJsonUsingClientTexture(json, 0, 2, 1, &surface));
	EXPECT_FALSE(ZelImage_resolveInterprocessJsonUsingClientTexture(json, small, 0, 1, &surface));
	EXPECT_EQ(surface, nullptr);
	ZelIoSurfacePool_signal(received);
	EXPECT_FALSE(ZelImage_resolveInterprocessJsonUsingClientTexture(json, small, 2, 1, &surface)) << "the surface was signalled";
	EXPECT_EQ(surface, nullptr);
	json_object_put(json);
}

TEST_F(ZelImageInterprocessTest, TheFramebufferGetsTheSurfaceStretchedFlippedOrAtItsOwnSize)
{
	struct Case
	{
		const char *what;
		GLsizei viewportWidth, viewportHeight;
		bool flip, stretch;
		std::vector<Bgra> expected;  // the framebuffer's pixels, rows bottom first
	};
	// A flip swaps the two rows of three and keeps each row's order from left to right. In the
	// viewport one pixel wide, the surface starts at (1 - 3) / 2 = -1, which brings column 1,
	// green below grey, to pixel 0.
	const Case cases[] = {
		{"stretched over its own size", 3, 2, false, true, {red, green, blue, white, grey, halfYellow}},
		{"turned upside down", 3, 2, true, true, {white, grey, halfYellow, red, green, blue}},
		// A viewport one pixel wide shows the middle column at its own size, from the bottom.
		{"at its own size, centred across", 1, 2, false, false, {green, grey}},
		{"at its own size, turned upside down", 1, 2, true, false, {grey, green}},
	};
	for (const Case &test : cases)
	{
		SCOPED_TRACE(test.what);
		size_t busy = ZelIoSurfacePool_getBusyCount();
		json_object *json = sentImage();
		GLuint target = makeRectangle();
		bool drawn = false;
		ZelGlContext_perform([&](ZelGlContext context) {
			glBindTexture(GL_TEXTURE_RECTANGLE, target);
			glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA8, test.viewportWidth, test.viewportHeight, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
			glBindTexture(GL_TEXTURE_RECTANGLE, 0);
			GLuint framebuffer = 0;
			glGenFramebuffers(1, &framebuffer);
			glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
			glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_RECTANGLE, target, 0);
			// The receiver is passed no size, so the viewport tells it how large the area is.
			glViewport(0, 0, test.viewportWidth, test.viewportHeight);
			// The texture was allocated without data, so its content is undefined until this
			// clear. Pixels the receiver misses then stay transparent black and match no expected
			// colour.
			glClearColor(0, 0, 0, 0);
			glClear(GL_COLOR_BUFFER_BIT);
			drawn = ZelImage_resolveInterprocessJsonOntoFramebuffer(json, context, test.flip, test.stretch);
			// Starts at -1 so that a query that writes nothing can't pass for program 0.
			GLint program = -1;
			glGetIntegerv(GL_CURRENT_PROGRAM, &program);
			EXPECT_EQ(program, 0) << "no program is left in use";
			glBindFramebuffer(GL_FRAMEBUFFER, 0);
			glDeleteFramebuffers(1, &framebuffer);
		});
		json_object_put(json);
		EXPECT_TRUE(drawn);
		expectPixels(texturePixels(GL_TEXTURE_RECTANGLE, target), test.expected);
		EXPECT_EQ(ZelIoSurfacePool_getBusyCount(), busy) << "the framebuffer receiver signals the surface";
	}
	LogCapture log;
	json_object *unknown = json_tokener_parse(R"({"ioSurface": 4000000000, "pixelsWide": 3, "pixelsHigh": 2})");
	// Starts true, so that the check below passes on the receiver's own answer and not on the
	// initial value.
	bool drawn = true;
	ZelGlContext_perform([&](ZelGlContext context) { drawn = ZelImage_resolveInterprocessJsonOntoFramebuffer(unknown, context, false, true); });
	EXPECT_FALSE(drawn);
	json_object_put(unknown);
}

TEST_F(ZelImageInterprocessTest, TheSurfaceTextureFreeCallbackGivesTheTextureBackToThePool)
{
	GLuint texture = 0;
	ZelGlContext_perform([&](ZelGlContext context) {
		texture = ZelGlTexturePool_use(context, ZelGlTexturePool_Allocate, GL_TEXTURE_RECTANGLE, GL_RGBA, 5, 3, GL_BGRA, nullptr);
	});
	ASSERT_NE(texture, 0u);
	// Counted while the texture is in use, so the one extra idle texture after the release is this
	// one.
	size_t idle = ZelGlTexturePool_getIdleCount();
	ZelImage image = ZelImage_makeClientOwnedGlTextureRectangle(texture, GL_RGBA, 5, 3, ZelImage_IOSurfaceTextureFree, nullptr);
	ZelImage_retain(image);
	EXPECT_EQ(ZelGlTexture_getUseCount(texture), 1);
	// Drops the last reference, which runs the free callback; the test itself never hands this
	// first use back.
	ZelImage_release(image);
	EXPECT_EQ(ZelGlTexture_getUseCount(texture), 0);
	EXPECT_EQ(ZelGlTexturePool_getIdleCount(), idle + 1) << "idle in the pool again, under its own key";
	GLuint again = 0;
	ZelGlContext_perform([&](ZelGlContext context) {
		// The same target, format and size as before: had the callback filed the texture under
		// another key, a different name would come back.
		again = ZelGlTexturePool_use(context, ZelGlTexturePool_Allocate, GL_TEXTURE_RECTANGLE, GL_RGBA, 5, 3, GL_BGRA, nullptr);
	});
	EXPECT_EQ(again, texture);
	// No image owns this second use, so the test ends it by hand, with the values it was taken
	// with.
	ZelGlTexturePool_disuse(ZelGlTexturePool_Allocate, GL_TEXTURE_RECTANGLE, GL_RGBA, 5, 3, again);
}
