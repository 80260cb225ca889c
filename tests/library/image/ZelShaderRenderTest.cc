// Shaders drawn into off-screen frames and read back pixel by pixel: texture
// units, special uniforms, the program cache, the colour-buffer copy, and the
// built-in shaders.

#include "ShaderRender.h"

#include "ZelHeap.h"
#include "ZelList_ZelColor.h"
#include "ZelList_ZelPoint2d.h"
#include "ZelList_ZelReal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>

using shadertest::Held;
using shadertest::HeldImage;
using shadertest::Pixels;
using shadertest::render;
using shadertest::RenderOptions;

namespace
{

// Makes a shader whose only source is the given fragment source, in the slot for individual
// triangles, so it can only draw meshes assembled that way. The result comes without a reference
// for the caller, who wraps it in Held.
ZelShader fragmentShader(const char *name, const char *fragment)
{
	ZelShader shader = ZelShader_make(name);
	ZelShader_addSource(shader, ZelMesh_IndividualTriangles, nullptr, nullptr, fragment);
	return shader;
}

class ZelShaderRenderTest : public ::testing::Test
{
protected:
	void SetUp() override { ASSERT_NE(ZelGlContext_getShared(), nullptr); }
	// A shared mesh, so the fixture neither retains nor releases it. As a member initialiser it
	// runs when the fixture is constructed, before SetUp.
	ZelMesh quad = ZelMesh_makeQuad();
};

// Returns the texture name bound to `binding` on one unit, or 0 if there is none. Must run where
// the GL context is current. The query only works on the active unit, so the function switches to
// it and then restores the previous one; otherwise the query itself would change the state that
// the render under test relies on.
GLint boundTexture(GLenum unit, GLenum binding)
{
	GLint previous = 0, name = 0;
	glGetIntegerv(GL_ACTIVE_TEXTURE, &previous);
	glActiveTexture(unit);
	glGetIntegerv(binding, &name);
	glActiveTexture((GLenum)previous);
	return name;
}
}

TEST_F(ZelShaderRenderTest, ImageUniformsTakeTextureUnitsInTableOrder)
{
	HeldImage red(ZelImage_makeColorImage(ZelColor{1, 0, 0, 1}, 1, 1));
	HeldImage green(ZelImage_makeColorImage(ZelColor{0, 1, 0, 1}, 1, 1));
	const char *both = "#version 120\nuniform sampler2D first;\nuniform sampler2D second;\n"
					   "void main() { gl_FragColor = vec4(texture2D(first, vec2(.5)).r, texture2D(second, vec2(.5)).g, 0., 1.); }";
	const char *secondOnly = "#version 120\nuniform sampler2D second;\nvoid main() { gl_FragColor = vec4(0., texture2D(second, vec2(.5)).g, 0., 1.); }";
	struct Case
	{
		const char *label;
		const char *fragment;
		ZelImage first;
		GLint unit0, unit1;
		unsigned char r, g;
	};
	// A sampler that the program doesn't declare uses up no unit, so in the second case the green
	// image moves to unit 0. A declared sampler without an image keeps its unit with nothing bound
	// and reads as red 0, and the green image stays on unit 1.
	const Case cases[] = {
		{"both declared", both, red.image, (GLint)red.image->glTextureName, (GLint)green.image->glTextureName, 255, 255},
		{"only the second declared", secondOnly, red.image, (GLint)green.image->glTextureName, 0, 0, 255},
		{"first without image", both, nullptr, 0, (GLint)green.image->glTextureName, 0, 255},
	};
	for (const Case &c : cases)
	{
		Held shader(fragmentShader(c.label, c.fragment));
		ZelShader_setUniform_ZelImage(shader.shader, "first", c.first);
		ZelShader_setUniform_ZelImage(shader.shader, "second", green.image);
		// -1 is never a bound texture name, so the comparisons below also fail if the callback
		// didn't run.
		GLint units[2] = {-1, -1};
		RenderOptions options;
		// Runs while the shader is active, the only time at which its texture bindings can be
		// seen. It may capture locals by reference because render() is done with it when it
		// returns.
		options.whileActive = [&](ZelGlContext, ZelGlProgram) {
			units[0] = boundTexture(GL_TEXTURE0, GL_TEXTURE_BINDING_2D);
			units[1] = boundTexture(GL_TEXTURE1, GL_TEXTURE_BINDING_2D);
		};
		Pixels pixels;
		ASSERT_TRUE(render(shader.shader, quad, 1, 1, pixels, options)) << c.label;
		EXPECT_EQ(units[0], c.unit0) << c.label;
		EXPECT_EQ(units[1], c.unit1) << c.label;
		EXPECT_EQ(pixels.at(0, 0)[0], c.r) << c.label;
		EXPECT_EQ(pixels.at(0, 0)[1], c.g) << c.label;
		// Deactivation unbinds what activation bound.
		GLint after[2] = {-1, -1};
		ZelGlContext_perform([&](ZelGlContext) {
			after[0] = boundTexture(GL_TEXTURE0, GL_TEXTURE_BINDING_2D);
			after[1] = boundTexture(GL_TEXTURE1, GL_TEXTURE_BINDING_2D);
		});
		EXPECT_EQ(after[0], 0) << c.label;
		EXPECT_EQ(after[1], 0) << c.label;
	}
}

TEST_F(ZelShaderRenderTest, SpecialUniforms)
{
	// Each value is divided by 255, so that the 8-bit channel read back is the number itself:
	// frame 2 gives red 2, and a year is stored as its distance from 2000.
	Held shader(fragmentShader("special", "#version 120\nuniform int FRAMEINDEX;\nuniform float TIMEDELTA;\nuniform vec4 DATE;\n"
										  "void main() { gl_FragColor = vec4(float(FRAMEINDEX) / 255., clamp(TIMEDELTA, 0., 1.), (DATE.x - 2000.) / 255., 1.); }"));
	time_t now = time(nullptr);
	struct tm local;
	localtime_r(&now, &local);
	Pixels pixels;
	for (int frame = 0; frame < 3; ++frame)
	{
		// Only the last frame is delayed, and `pixels` still holds that frame after the loop.
		if (frame == 2)
			std::this_thread::sleep_for(std::chrono::milliseconds(200));
		ASSERT_TRUE(render(shader.shader, quad, 1, 1, pixels));
		EXPECT_EQ(pixels.at(0, 0)[0], frame) << "FRAMEINDEX counts earlier activations";
		EXPECT_EQ(pixels.at(0, 0)[2], local.tm_year + 1900 - 2000) << "DATE carries the year";
	}
	// 0.2 seconds are 51 of 255; the bound of 0.19 leaves room for rounding. The shader clamps at
	// one second, so a reading of 255 would mean a second or more.
	EXPECT_GE(pixels.at(0, 0)[1], 0.19 * 255) << "TIMEDELTA is the time since the previous activation";
	EXPECT_LT(pixels.at(0, 0)[1], 255) << "not the whole elapsed time";
	// The uniform showed 0, 1 and 2 during the three draws, and the counter stands one past the
	// last.
	EXPECT_EQ(shader.shader->frameIndex, 3u);
}

TEST_F(ZelShaderRenderTest, ImageAndListSizesReachTheProgram)
{
	HeldImage image(ZelImage_makeColorImage(ZelColor{0, 0, 1, 1}, 3, 5));
	// To GLSL the line `//uniform ZelImage tex;` is only a comment, and IMG_SIZE and LIST_LENGTH
	// aren't GLSL functions. The shader code has to turn them into real GLSL before compiling, so
	// the line must stay although it looks commented out.
	Held shader(fragmentShader("sizes", "#version 120\n//uniform ZelImage tex;\nuniform float weights[4];\nvarying vec2 fragmentTextureCoordinate;\n"
										"void main() { gl_FragColor = vec4(IMG_SIZE(tex) / 255., float(LIST_LENGTH(weights)) / 255., weights[0] + weights[1] + weights[2] + .4); }"));
	ZelShader_setUniform_ZelImage(shader.shader, "tex", image.image);
	ZelList_ZelReal weights = ZelListCreate_ZelReal();
	// Three values for an array declared with four: LIST_LENGTH has to report 3, the length of the
	// list, not 4. The values add up to 0.6, and the shader's 0.4 brings alpha to exactly 1, so a
	// missing value would show as a lower alpha.
	for (double w : {0.1, 0.2, 0.3})
		ZelListAppendValue_ZelReal(weights, w);
	ZelShader_setUniform_ZelList_ZelReal(shader.shader, "weights", weights);
	Pixels pixels;
	ASSERT_TRUE(render(shader.shader, quad, 64, 64, pixels));
	for (int y = 0; y < 64; ++y)
		for (int x = 0; x < 64; ++x)
		{
			const unsigned char *p = pixels.at(x, y);
			// Fatal checks stop at the first wrong pixel instead of reporting up to 4096 of them.
			ASSERT_EQ(p[0], 3);
			ASSERT_EQ(p[1], 5);
			ASSERT_EQ(p[2], 3) << "the list's length";
			ASSERT_EQ(p[3], 255) << "the list's values";
		}
}

TEST_F(ZelShaderRenderTest, ProgramsAreSharedAndTheContextMapResets)
{
	// The constant 0.000123 is far below one 8-bit step (1 / 255 is about 0.0039), so it doesn't
	// change a pixel. It does make this source text differ from the others here, and the link
	// count below can only rise by one if no earlier test has linked the same text.
	const char *fragment = "#version 120\nuniform vec4 color;\nvoid main() { gl_FragColor = color + vec4(0., 0., 0., 0.000123); }";
	Held a(fragmentShader("a", fragment));
	Held b(fragmentShader("b", fragment));
	ZelShader_setUniform_ZelColor(a.shader, "color", ZelColor{1, 0, 0, 1});
	ZelShader_setUniform_ZelColor(b.shader, "color", ZelColor{0, 0, 1, 1});
	// Read before the first draw and compared as a difference, since the counter also includes the
	// links of earlier tests.
	uint64_t links = ZelGlProgram_getLinkCount();
	GLuint programs[2] = {};
	Pixels pixels;
	for (int i = 0; i < 2; ++i)
	{
		RenderOptions options;
		options.whileActive = [&](ZelGlContext, ZelGlProgram program) { programs[i] = program.programName; };
		ASSERT_TRUE(render(i ? b.shader : a.shader, quad, 1, 1, pixels, options));
		// Shader a must show red in channel 0 and b blue in channel 2. They share one program
		// object, so each activation has to set its own colour again or b would draw with a's.
		EXPECT_EQ(pixels.at(0, 0)[i ? 2 : 0], 255);
	}
	EXPECT_EQ(programs[0], programs[1]) << "equal sources link once";
	EXPECT_EQ(ZelGlProgram_getLinkCount(), links + 1);

	// Compares two records of the current program: what GL reports and what the shader code
	// remembers for this context. They have to agree both before and after the reset. If only GL's
	// were cleared, an activation that trusts the remembered value would draw without a program.
	ZelGlContext_perform([&](ZelGlContext context) {
		GLint current = 0;
		glGetIntegerv(GL_CURRENT_PROGRAM, &current);
		EXPECT_EQ((GLuint)current, programs[0]) << "the program stays current after deactivation";
		EXPECT_EQ(ZelShader_getCurrentProgramOfContext(context), programs[0]);
		ZelShader_resetContext(context);
		glGetIntegerv(GL_CURRENT_PROGRAM, &current);
		EXPECT_EQ(current, 0);
		EXPECT_EQ(ZelShader_getCurrentProgramOfContext(context), 0u);
	});
	ASSERT_TRUE(render(a.shader, quad, 1, 1, pixels));
	EXPECT_EQ(pixels.at(0, 0)[0], 255) << "the next activation makes its program current again";
	ZelGlContext_perform([&](ZelGlContext context) { EXPECT_EQ(ZelShader_getCurrentProgramOfContext(context), programs[0]); });
}

TEST_F(ZelShaderRenderTest, AFailedCompileIsNotRetried)
{
	// The undeclared name is on the second line of the source, after the #version line, and the
	// reported issue must carry that line number.
	Held broken(fragmentShader("broken", "#version 120\nvoid main() { gl_FragColor = undeclared; }"));
	ZelShaderIssues issues;
	ZelGlContext_perform([&](ZelGlContext context) { EXPECT_FALSE(ZelShader_upload(broken.shader, ZelMesh_IndividualTriangles, context, &issues)); });
	// Fatal, because the next lines read the first issue.
	ASSERT_FALSE(issues.isEmpty());
	EXPECT_EQ(issues.issues()[0].stage, (int)ZelShaderFile::Fragment);
	EXPECT_EQ(issues.issues()[0].line, 2);
	// Taken after the first failed upload: the two renders below must fail from the remembered
	// result, without starting another compile.
	uint64_t compiles = ZelGlShader_getCompileCount();
	Pixels pixels;
	EXPECT_FALSE(render(broken.shader, quad, 1, 1, pixels));
	EXPECT_FALSE(render(broken.shader, quad, 1, 1, pixels));
	EXPECT_EQ(ZelGlShader_getCompileCount(), compiles);
	// The failed activation holds nothing: a setter from this thread doesn't block.
	ZelShader_setUniform_ZelReal(broken.shader, "x", 1);
	// A slot without sources fails the same way, without holding the lock.
	Held empty(ZelShader_make("empty"));
	// render() reports the failure by returning false. The setter after it would hang the test if
	// the failed activation had kept the shader's lock.
	EXPECT_FALSE(render(empty.shader, quad, 1, 1, pixels));
	ZelShader_setUniform_ZelReal(empty.shader, "x", 1);
}

TEST_F(ZelShaderRenderTest, ColorBufferCopyResolvesMultisampledFrames)
{
	// The swizzle .gbra turns red (1, 0, 0, 1) into blue (0, 0, 1, 1), and green (0, 1, 0, 1) into
	// red. The result thus differs from the cleared frame everywhere, so a draw that did nothing
	// can't pass.
	Held shader(fragmentShader("copy", "#version 120\nuniform sampler2D colorBuffer;\nuniform vec2 viewportSize;\n"
									   "void main() { gl_FragColor = texture2D(colorBuffer, gl_FragCoord.xy / viewportSize).gbra; }"));
	// With 4 samples the frame can't be read through a plain sampler2D, so the copy has to be
	// resolved to one sample per pixel first. Both kinds of frame must give the same picture.
	for (int samples : {0, 4})
	{
		RenderOptions options;
		options.samples = samples;
		options.clearHalves = true;
		Pixels pixels;
		ASSERT_TRUE(render(shader.shader, quad, 64, 64, pixels, options));
		// Counts the wrong pixels and reports them once per frame, rather than once for each of
		// 4096 pixels.
		int wrong = 0;
		for (int y = 0; y < 64; ++y)
			for (int x = 0; x < 64; ++x)
			{
				const unsigned char *p = pixels.at(x, y);
				// Red becomes blue, green becomes red.
				unsigned char expected[4] = {(unsigned char)(x < 32 ? 0 : 255), 0, (unsigned char)(x < 32 ? 255 : 0), 255};
				wrong += memcmp(p, expected, 4) != 0;
			}
		EXPECT_EQ(wrong, 0) << samples << " samples";
		EXPECT_EQ(shader.shader->colorBufferImage, nullptr) << "the copy lives only while active";
	}

	// An image uniform of that name is used instead of a copy.
	HeldImage blue(ZelImage_makeColorImage(ZelColor{0, 0, 1, 1}, 4, 4));
	// Blue goes through the same swizzle and becomes green (0, 1, 0, 1). A copy of the frame would
	// have given blue on the left and red on the right, both with 0 in the green channel that is
	// checked on either side.
	ZelShader_setUniform_ZelImage(shader.shader, "colorBuffer", blue.image);
	RenderOptions options;
	options.clearHalves = true;
	options.whileActive = [&](ZelGlContext, ZelGlProgram) { EXPECT_EQ(shader.shader->colorBufferImage, nullptr); };
	Pixels pixels;
	ASSERT_TRUE(render(shader.shader, quad, 8, 8, pixels, options));
	EXPECT_EQ(pixels.at(1, 1)[1], 255);
	EXPECT_EQ(pixels.at(6, 6)[1], 255);
}

TEST_F(ZelShaderRenderTest, DepthBufferCopy)
{
	Held shader(fragmentShader("depth", "#version 120\nuniform sampler2D depthBuffer;\nuniform vec2 viewportSize;\n"
										"void main() { gl_FragColor = vec4(texture2D(depthBuffer, gl_FragCoord.xy / viewportSize).r, 0., 0., 1.); }"));
	RenderOptions options;
	// The shader writes the depth it reads to red: 0.25 x 255 = 63.75, which rounds to 64. The
	// tolerance of 1 allows for the 16-bit depth format.
	options.clearDepth = 0.25f;
	options.whileActive = [&](ZelGlContext, ZelGlProgram) {
		// The copy can only be inspected in this callback, since it is gone after deactivation. A
		// failing ASSERT here leaves the callback but not the test.
		ASSERT_NE(shader.shader->depthBufferImage, nullptr);
		EXPECT_EQ(shader.shader->depthBufferImage->glInternalFormat, (GLuint)GL_DEPTH_COMPONENT16);
		EXPECT_EQ(shader.shader->depthBufferImage->pixelsWide, 8ul);
	};
	Pixels pixels;
	ASSERT_TRUE(render(shader.shader, quad, 8, 8, pixels, options));
	for (int y = 0; y < 8; ++y)
		for (int x = 0; x < 8; ++x)
			EXPECT_NEAR(pixels.at(x, y)[0], 64, 1) << x << ", " << y;
	EXPECT_EQ(shader.shader->depthBufferImage, nullptr) << "released at deactivation";
}

TEST_F(ZelShaderRenderTest, NoiseTexturesHoldThePermutation)
{
	// The fragment uses both samplers in its output; GL may drop a uniform that has no effect, and
	// then the program wouldn't ask for that texture.
	Held shader(fragmentShader("noise", "#version 120\nuniform sampler2D perlinTexture;\nuniform sampler2D gradTexture;\n"
										"void main() { gl_FragColor = vec4(texture2D(perlinTexture, vec2(.5)).a, texture2D(gradTexture, vec2(.5)).a, 0., 1.); }"));
	Pixels pixels;
	ASSERT_TRUE(render(shader.shader, quad, 1, 1, pixels));
	// Queried after the draw that uses them; 0 would mean that no texture has been made.
	ASSERT_NE(ZelShader_getNoiseTexture(0), 0u);
	ASSERT_NE(ZelShader_getNoiseTexture(1), 0u);
	std::vector<unsigned char> texels(256 * 256 * 4);
	ZelGlContext_perform([&](ZelGlContext) {
		glBindTexture(GL_TEXTURE_2D, ZelShader_getNoiseTexture(0));
		// With this format and type each texel is one 32-bit value with alpha in the top byte, so
		// on a little-endian machine the bytes are blue, green, red, alpha. That is why alpha is
		// read at j * 4 + 3 below and the gradient at offsets 0 to 2.
		glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, texels.data());
		glBindTexture(GL_TEXTURE_2D, 0);
	});
	// Row 0 holds P[(j + P[0]) & 255] in alpha: every value once, starting P[151].
	std::vector<int> seen(256, 0);
	for (int j = 0; j < 256; ++j)
		++seen[texels[j * 4 + 3]];
	// Counts the values that occur exactly once. In 256 texels this is 256 only if no value is
	// missing or repeated, which is what makes the row a permutation.
	EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 256);
	// Gradient components are -1, 0 or 1 scaled to 0, 64 or 128.
	for (int i = 0; i < 256 * 4; i += 4)
		for (int k = 0; k < 3; ++k)
			EXPECT_TRUE(texels[i + k] == 0 || texels[i + k] == 64 || texels[i + k] == 128);
}

TEST_F(ZelShaderRenderTest, AnImageChangingTextureTargetRecompiles)
{
	HeldImage red(ZelImage_makeColorImage(ZelColor{1, 0, 0, 1}, 4, 4));
	HeldImage green(ZelImage_makeColorImage(ZelColor{0, 1, 0, 1}, 4, 4));
	// The same picture in a rectangle texture. GLSL reads those through another sampler type and
	// with pixel coordinates instead of 0 to 1, so a program compiled for a 2D texture can't be
	// used for it. IMG_NORM_PIXEL hides the difference from the shader's source.
	HeldImage greenRectangle(ZelImage_makeGlTextureRectangleCopy(green.image));
	Held shader(fragmentShader("target", "#version 120\n//uniform ZelImage tex;\nvarying vec2 fragmentTextureCoordinate;\n"
										 "void main() { gl_FragColor = IMG_NORM_PIXEL(tex, fragmentTextureCoordinate); }"));
	ZelShader_setUniform_ZelImage(shader.shader, "tex", red.image);
	Pixels pixels;
	// Has to come before the switch, so that the sources are already compiled for a 2D texture
	// when the target changes.
	ASSERT_TRUE(render(shader.shader, quad, 8, 8, pixels));
	EXPECT_EQ(pixels.at(4, 4)[0], 255);
	ZelShader_setUniform_ZelImage(shader.shader, "tex", greenRectangle.image);
	ASSERT_TRUE(render(shader.shader, quad, 8, 8, pixels)) << "a rectangle texture compiles the sources again";
	EXPECT_EQ(pixels.at(4, 4)[1], 255);
	EXPECT_EQ(pixels.at(0, 7)[1], 255);
	// Entry 0 is `tex`, the only uniform set on this shader. It remembers the target its code was
	// compiled for, which a later activation can compare with the current image.
	EXPECT_EQ(shader.shader->uniformEntries[0].compiledTarget, (GLenum)GL_TEXTURE_RECTANGLE);
}

// The built-in shaders.

TEST_F(ZelShaderRenderTest, BuiltInShadersLinkForEachKindOfPrimitive)
{
	HeldImage image(ZelImage_makeColorImage(ZelColor{1, 0, 0, 1}, 4, 4));
	// A shader together with the assembly methods it must link for. Each method has its own slot
	// of sources, so linking for triangles says nothing about points or lines.
	struct Case
	{
		ZelShader shader;
		std::vector<ZelMesh_ElementAssemblyMethod> methods;
	};
	// One method for each kind of primitive; strips and fans aren't tried here.
	const std::vector<ZelMesh_ElementAssemblyMethod> all = {ZelMesh_Points, ZelMesh_IndividualLines, ZelMesh_IndividualTriangles};
	const std::vector<ZelMesh_ElementAssemblyMethod> triangles = {ZelMesh_IndividualTriangles};
	std::vector<Case> cases = {
		{ZelShader_makeDefaultShader(), all},
		{ZelShader_makeUnlitImageShader(image.image, 1), all},
		{ZelShader_makeUnlitAlphaPassthruImageShader(image.image, true), triangles},
		{ZelShader_makeGlTextureRectangleShader(image.image, 1), triangles},
		{ZelShader_makeGlTextureRectangleAlphaPassthruShader(image.image, false), triangles},
		{ZelShader_makeUnlitColorShader(ZelColor{1, 0, 0, 1}), all},
		{ZelShader_makeUnlitCircleShader(ZelColor{1, 0, 0, 1}, 1), all},
		{ZelShader_makeUnlitCheckmarkShader(ZelColor{1, 0, 0, 1}, ZelColor{0, 0, 0, 1}, 0.1f), triangles},
		{ZelShader_makeUnlitRoundedRectangleShader(ZelColor{1, 0, 0, 1}, 1, 0.5, 1), triangles},
		{ZelShader_makeUnlitRoundedRectangleTrackShader(ZelColor{1, 0, 0, 1}, ZelColor{0, 1, 0, 1}, 1, 0.5, 1, 1, 0.5), triangles},
		{ZelShader_makeLitColorShader(ZelColor{1, 0, 0, 1}, ZelColor{1, 1, 1, 1}, 0.5), all},
		{ZelShader_makeLitImageShader(image.image, 1, ZelColor{1, 1, 1, 1}, 0.5), all},
		{ZelShader_makeLitImageDetailsShader(image.image, image.image, image.image, 1), all},
		{ZelShader_makeLinearGradientShader(), triangles},
		{ZelShader_makeRadialGradientShader(), triangles},
		{ZelShader_makeFrostedGlassShader(), all},
	};
	for (Case &c : cases)
	{
		// The make functions hand out shaders without a reference for the caller, so the loop
		// holds one for as long as it uses each shader.
		ZelShader_retain(c.shader);
		for (ZelMesh_ElementAssemblyMethod method : c.methods)
		{
			ZelShaderIssues issues;
			bool linked = false;
			ZelGlContext_perform([&](ZelGlContext context) { linked = ZelShader_upload(c.shader, method, context, &issues); });
			// Gathers every issue as "stage:line message". The text must be empty even if linking
			// succeeded, so a mere warning in a built-in shader also fails the test.
			std::string messages;
			for (auto &issue : issues.issues())
				messages += std::to_string(issue.stage) + ":" + std::to_string(issue.line) + " " + issue.message + "\n";
			EXPECT_TRUE(linked) << c.shader->name << " / " << ZelMesh_cStringForElementAssemblyMethod(method) << "\n" << messages;
			EXPECT_EQ(messages, "") << c.shader->name;
		}
		ZelShader_release(c.shader);
	}
}

TEST_F(ZelShaderRenderTest, BuiltInShapesHaveTheirAlphaAtProbePoints)
{
	HeldImage halfAlpha(ZelImage_makeColorImage(ZelColor{1, 1, 1, 0.5f}, 4, 4));
	ZelList_ZelColor redToClear = ZelListCreate_ZelColor();
	ZelRetain(redToClear);
	ZelListAppendValue_ZelColor(redToClear, ZelColor{1, 0, 0, 1});
	ZelListAppendValue_ZelColor(redToClear, ZelColor{1, 0, 0, 0});
	ZelShader linear = ZelShader_makeLinearGradientShader();
	// The gradient runs across the whole frame from x = -1 to 1, opaque red to transparent. At
	// pixel 32, u is 32.5 / 64 = 0.508, which leaves an alpha of about 0.49 x 255 = 125.
	ZelShader_setLinearGradientShaderValues(linear, redToClear, ZelPoint2d{-1, 0}, ZelPoint2d{1, 0}, 1, 0);
	ZelShader radial = ZelShader_makeRadialGradientShader();
	// Centre (0, 0) and radius 1 put the transparent end 32 pixels from the middle of the 64-pixel
	// frame, so the probe at 32 + 31 is almost fully clear.
	ZelShader_setRadialGradientShaderValues(radial, redToClear, ZelPoint2d{0, 0}, 1, 64, 64, 0);

	// A pixel and the alpha expected there, from 0 to 255. Where an image has alpha as well as an
	// opacity, the two multiply: 0.5 x 0.5 x 255 is about 64.
	struct Probe
	{
		int x, y;
		int alpha;
	};
	struct Case
	{
		ZelShader shader;
		std::vector<Probe> probes;
	};
	// 64 x 64 frames filled by the unit quad: texture coordinate u is (x + 0.5) / 64.
	std::vector<Case> cases = {
		{ZelShader_makeUnlitColorShader(ZelColor{0, 1, 0, 1}), {{32, 32, 255}, {0, 0, 255}}},
		{ZelShader_makeUnlitColorShader(ZelColor{0, 1, 0, 0.25f}), {{32, 32, 64}}},
		{ZelShader_makeUnlitImageShader(halfAlpha.image, 1), {{32, 32, 128}, {1, 62, 128}}},
		{ZelShader_makeUnlitImageShader(halfAlpha.image, 0.5), {{32, 32, 64}}},
		// The disc fills the middle half: edge at 16 pixels from the centre.
		{ZelShader_makeUnlitCircleShader(ZelColor{1, 1, 1, 1}, 1), {{32, 32, 255}, {32 + 12, 32, 255}, {32 + 20, 32, 0}, {0, 0, 0}, {32, 60, 0}}},
		// The rounded rectangle spans u from 0.25 to 0.75.
		{ZelShader_makeUnlitRoundedRectangleShader(ZelColor{1, 1, 1, 1}, 1, 0.2, 1), {{32, 32, 255}, {20, 40, 255}, {10, 32, 0}, {32, 10, 0}, {0, 0, 0}}},
		// Inside the tick's lower stroke, outside it at the lower right, on the outline.
		{ZelShader_makeUnlitCheckmarkShader(ZelColor{1, 1, 1, 1}, ZelColor{0, 0, 0, 0}, 0.01f), {{24, 19, 255}, {60, 4, 0}, {4, 60, 0}}},
		{ZelShader_makeUnlitRoundedRectangleTrackShader(ZelColor{0, 0, 1, 0.5f}, ZelColor{1, 0, 0, 1}, 1, 0.2, 1, 1, 0.5),
		 {{20, 32, 255}, {44, 32, 128}, {32, 5, 0}}},
		{ZelShader_makeDefaultShader(), {{32, 32, 255}, {0, 0, 255}, {63, 63, 255}}},
		// Without lights the lit colour keeps its alpha.
		{ZelShader_makeLitColorShader(ZelColor{1, 0, 0, 0.5f}, ZelColor{1, 1, 1, 1}, 0.5), {{32, 32, 128}}},
		{linear, {{1, 32, 255}, {62, 32, 0}, {32, 5, 124}}},
		{radial, {{32, 32, 255}, {32 + 31, 32, 0}}},
	};
	for (Case &c : cases)
	{
		ZelShader_retain(c.shader);
		Pixels pixels;
		ASSERT_TRUE(render(c.shader, quad, 64, 64, pixels)) << c.shader->name;
		// The tolerance of 8 covers pixels that lie near, but not on, the end of a gradient: at x
		// = 1 the linear one has already fallen to about 249, not 255.
		for (const Probe &probe : c.probes)
			EXPECT_NEAR(pixels.alpha(probe.x, probe.y), probe.alpha, 8) << c.shader->name << " at " << probe.x << ", " << probe.y;
		ZelShader_release(c.shader);
	}
	ZelRelease(redToClear);
}

TEST_F(ZelShaderRenderTest, LitShadersTakeTwentyLightsOfEachKind)
{
	// Nothing but the callbacks below sets lights in this test, through the program's own
	// uniforms.
	Held lit(ZelShader_makeLitColorShader(ZelColor{1, 1, 1, 1}, ZelColor{1, 1, 1, 1}, 0.5));
	RenderOptions options;
	// Looks the uniforms up in the program that was really linked. GL gives -1 for a name that
	// doesn't exist and also for one the shader makes no use of, so these checks need the last
	// light of each array to be in use. Index 19 is the twentieth light, and 20 must not exist.
	// glUniform calls act on the current program, so they belong in this callback.
	options.whileActive = [](ZelGlContext, ZelGlProgram program) {
		for (const char *name : {"pointLightCount", "pointLights[0].color", "pointLights[19].sharpness", "spotLights[19].cone", "ambientColor"})
			EXPECT_NE(ZelGlProgram_getUniformLocation(program, name), -1) << name;
		EXPECT_EQ(ZelGlProgram_getUniformLocation(program, "pointLights[20].color"), -1);
		// One white point light in front of the quad lights it.
		glUniform1i(ZelGlProgram_getUniformLocation(program, "pointLightCount"), 1);
		glUniform4f(ZelGlProgram_getUniformLocation(program, "pointLights[0].color"), 1, 1, 1, 1);
		glUniform1f(ZelGlProgram_getUniformLocation(program, "pointLights[0].brightness"), 1);
		glUniform3f(ZelGlProgram_getUniformLocation(program, "pointLights[0].position"), 0, 0, 1);
	};
	Pixels pixels;
	ASSERT_TRUE(render(lit.shader, quad, 16, 16, pixels, options));
	EXPECT_GT(pixels.at(8, 8)[0], 200) << "lit from the front";
	EXPECT_EQ(pixels.alpha(8, 8), 255);
	// Uniforms stay in the program: the next draw sets its own light count.
	options.whileActive = [](ZelGlContext, ZelGlProgram program) { glUniform1i(ZelGlProgram_getUniformLocation(program, "pointLightCount"), 0); };
	// The light's colour, brightness and position are still stored in the program from the first
	// draw. Only the count of 0 keeps them out of the sum.
	ASSERT_TRUE(render(lit.shader, quad, 16, 16, pixels, options));
	EXPECT_EQ(pixels.at(8, 8)[0], 0) << "no lights, no ambient: black";
}

TEST_F(ZelShaderRenderTest, PointsAndLinesBecomeTriangles)
{
	ZelList_ZelPoint2d points = ZelListCreate_ZelPoint2d();
	ZelRetain(points);
	// The second point is doubled by the model scale to (-0.8, 0.5) in clip space, which is pixel
	// (0.2 x 32, 1.5 x 32) = (6.4, 48) in a 64-pixel frame, with rows counted from the bottom.
	ZelListAppendValue_ZelPoint2d(points, ZelPoint2d{0, 0});
	ZelListAppendValue_ZelPoint2d(points, ZelPoint2d{-0.4f, 0.25f});
	// The last argument is the width of the drawn square or line. The same two points give two
	// squares in this mesh and a single line in the next.
	ZelMesh pointMesh = ZelMesh_make_ZelPoint2d(points, nullptr, ZelMesh_Points, 0.25);
	ZelMesh lineMesh = ZelMesh_make_ZelPoint2d(points, nullptr, ZelMesh_IndividualLines, 0.1);
	ZelMesh_retain(pointMesh);
	ZelMesh_retain(lineMesh);
	Held color(ZelShader_makeUnlitColorShader(ZelColor{0, 0, 1, 1}));
	Held circle(ZelShader_makeUnlitCircleShader(ZelColor{0, 0, 1, 1}, 1));

	// Points: squares 0.25 wide around (0, 0) and (-0.8, 0.5) in clip space (the model scale is 2).
	Pixels pixels;
	ASSERT_TRUE(render(color.shader, pointMesh, 64, 64, pixels));
	EXPECT_EQ(pixels.alpha(32, 32), 255);
	// A width of 0.25 is 8 of 64 pixels, so the square reaches 4 pixels to each side of the
	// middle: an offset of 3 is inside, 6 is outside.
	EXPECT_EQ(pixels.alpha(32 + 3, 32 - 3), 255);
	EXPECT_EQ(pixels.alpha(32 + 6, 32), 0);
	EXPECT_EQ(pixels.alpha(6, 48), 255);
	EXPECT_EQ(pixels.alpha(60, 60), 0);
	// A circle on a point: round, its texture coordinates span the square.
	ASSERT_TRUE(render(circle.shader, pointMesh, 64, 64, pixels));
	EXPECT_EQ(pixels.alpha(32, 32), 255);
	// The disc takes up the middle half of the square, a radius of 2 pixels here. The centre of
	// pixel (29, 29) is 2.5 pixels away in both directions, about 3.5 in all: inside the square,
	// outside the disc.
	EXPECT_EQ(pixels.alpha(29, 29), 0) << "the square's corner lies outside the disc";

	// In a frame twice as wide as high, a projection that keeps scene units
	// square keeps the point's square square.
	RenderOptions wide;
	// Replaces the projection after activation and before the draw. The frame is 128 x 64, so 0.25
	// covers 0.25 x 64 = 16 pixels across; doubling y gives 0.25 x 2 x 32 = 16 pixels up as well.
	wide.whileActive = [](ZelGlContext, ZelGlProgram program) {
		float projection[16];
		shadertest::identity(projection, 1);
		projection[5] = 2;  // y scaled by width / height
		glUniformMatrix4fv(ZelGlProgram_getUniformLocation(program, "projectionMatrix"), 1, GL_FALSE, projection);
	};
	ASSERT_TRUE(render(color.shader, pointMesh, 128, 64, pixels, wide));
	// Counts the opaque pixels along the row and the column through the middle. The condition x >
	// 40 limits the row to the square at the centre, which covers pixels 56 to 71; the other point
	// lies near x = 13.
	int across = 0, up = 0;
	for (int x = 0; x < 128; ++x)
		across += pixels.alpha(x, 32) == 255 && x > 40;
	for (int y = 0; y < 64; ++y)
		up += pixels.alpha(64, y) == 255;
	EXPECT_EQ(across, 16) << "0.25 scene units of a 128-pixel width";
	EXPECT_EQ(up, 16) << "as many pixels up";

	// A line from (0, 0) to (-0.8, 0.5), 0.1 wide.
	ASSERT_TRUE(render(color.shader, lineMesh, 64, 64, pixels));
	// The midpoint (-0.4, 0.25) in clip space is pixel (0.6 x 32, 1.25 x 32) = (19.2, 40). The
	// line is only 0.1 x 32 = 3.2 pixels wide, so 12 pixels further up is clear of it. It ends at
	// pixel 32, well before 45.
	EXPECT_EQ(pixels.alpha(19, 40), 255) << "the middle of the line";
	EXPECT_EQ(pixels.alpha(19, 52), 0);
	EXPECT_EQ(pixels.alpha(45, 32), 0) << "past its end";

	ZelMesh_release(pointMesh);
	ZelMesh_release(lineMesh);
	ZelRelease(points);
}
