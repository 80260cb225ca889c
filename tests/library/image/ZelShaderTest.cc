// The shader record: uniforms, sources, opacity, sampler coordinates, JSON,
// and the image macros rewritten in its sources.

#include "ShaderRender.h"

#include "ZelHeap.h"
#include "ZelList_ZelColor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using shadertest::Held;
using shadertest::HeldImage;

// Checks the state a shader record reaches after its setters, makers and source functions have
// run, down to entries, reference counts, clamped values and generated text. Many checks read
// uniformEntries by index, so the order in which uniforms are first set is part of what is tested.
// Lists and the shader of the JSON test are retained and released by hand; most other objects sit
// in Held or HeldImage. The last tests follow source text: macros are rewritten from the images
// set on a shader, then includes and helper declarations are expanded.
TEST(ZelShaderTest, SettingANameAgainReplacesItsEntryInPlace)
{
	Held held(ZelShader_make("test"));
	ZelShader shader = held.shader;
	HeldImage image(ZelImage_makeColorImage(ZelColor{1, 0, 0, 1}, 2, 2));
	ZelShader_setUniform_ZelReal(shader, "first", 1);
	ZelShader_setUniform_ZelReal(shader, "alpha", 0.5);
	ZelShader_setUniform_ZelImage(shader, "alpha", image.image);
	EXPECT_EQ(ZelShader_getUniformCount(shader), 2u);
	EXPECT_STREQ(shader->uniformEntries[1].name, "alpha");
	EXPECT_STREQ(shader->uniformEntries[1].type, "ZelImage");
	EXPECT_EQ(ZelShader_getUniform_ZelImage(shader, "alpha"), image.image);
	// The shader holds one reference to the image; replacing it gives it back.
	EXPECT_EQ(ZelHeap_getReferenceCount(image.image), 2);
	// Overwriting the image with a number must drop the shader's reference, so the count falls
	// from 2 to the 1 that HeldImage accounts for. The entry then has another type and the image
	// getter answers null.
	ZelShader_setUniform_ZelReal(shader, "alpha", 1);
	EXPECT_EQ(ZelHeap_getReferenceCount(image.image), 1);
	EXPECT_EQ(ZelShader_getUniform_ZelImage(shader, "alpha"), nullptr);
}

TEST(ZelShaderTest, ColoursArePremultipliedAndDecideOpacity)
{
	Held held(ZelShader_make("test"));
	ZelShader_setUniform_ZelColor(held.shader, "color", ZelColor{1, 0.5f, 0, 0.5f});
	const float *stored = held.shader->uniformEntries[0].value.floats;
	// Red becomes 1 * 0.5 = 0.5 and green 0.5 * 0.5 = 0.25, while alpha itself is stored
	// unchanged.
	EXPECT_FLOAT_EQ(stored[0], 0.5f);
	EXPECT_FLOAT_EQ(stored[1], 0.25f);
	EXPECT_FLOAT_EQ(stored[2], 0);
	EXPECT_FLOAT_EQ(stored[3], 0.5f);
	EXPECT_FALSE(ZelShader_isOpaque(held.shader));
}

TEST(ZelShaderTest, OpacityRule)
{
	HeldImage withAlpha(ZelImage_makeColorImage(ZelColor{1, 0, 0, 0.5f}, 1, 1));
	HeldImage opaqueImage(ZelImage_makeColorImage(ZelColor{1, 0, 0, 1}, 1, 1));
	struct Case
	{
		const char *label;
		std::function<void(ZelShader)> set;
		bool opaque;
	};
	// The two NaN rows go opposite ways: a NaN alpha uniform leaves the shader opaque, a NaN
	// colour alpha does not. Ordered comparisons with NaN are false, so turning a test such as
	// alpha < 1 into !(alpha >= 1) flips the NaN case while ordinary numbers behave the same.
	const Case cases[] = {
		{"nothing", [](ZelShader) {}, true},
		{"Alpha 0 is not the alpha uniform", [](ZelShader s) { ZelShader_setUniform_ZelReal(s, "Alpha", 0); }, true},
		{"alpha 0.999", [](ZelShader s) { ZelShader_setUniform_ZelReal(s, "alpha", 0.999); }, false},
		{"alpha NaN", [](ZelShader s) { ZelShader_setUniform_ZelReal(s, "alpha", NAN); }, true},
		{"opaque colour", [](ZelShader s) { ZelShader_setUniform_ZelColor(s, "c", ZelColor{0, 0, 0, 1}); }, true},
		{"NaN colour alpha", [](ZelShader s) { ZelShader_setUniform_ZelColor(s, "c", ZelColor{0, 0, 0, NAN}); }, false},
		{"empty colour list",
		 [](ZelShader s) {
			 ZelList_ZelColor empty = ZelListCreate_ZelColor();
			 ZelRetain(empty);
			 ZelShader_setUniform_ZelList_ZelColor(s, "c", empty);
			 ZelRelease(empty);
		 },
		 false},
		{"image without alpha", [&](ZelShader s) { ZelShader_setUniform_ZelImage(s, "t", opaqueImage.image); }, true},
		{"image with alpha", [&](ZelShader s) { ZelShader_setUniform_ZelImage(s, "t", withAlpha.image); }, false},
		{"no image", [](ZelShader s) { ZelShader_setUniform_ZelImage(s, "t", nullptr); }, true},
		{"transparent flag", [](ZelShader s) { ZelShader_setTransparent(s, true); }, false},
	};
	for (const Case &c : cases)
	{
		Held held(ZelShader_make("test"));
		c.set(held.shader);
		EXPECT_EQ(ZelShader_isOpaque(held.shader), c.opaque) << c.label;
	}
	EXPECT_TRUE(ZelShader_isOpaque(nullptr));
}

TEST(ZelShaderTest, ImageGettersOfAnEntryWithoutImage)
{
	Held held(ZelShader_make("test"));
	ZelShader_setUniform_ZelImage(held.shader, "texture", nullptr);
	EXPECT_EQ(ZelShader_getFirstImage(held.shader), nullptr);
	EXPECT_EQ(ZelShader_getUniform_ZelImage(held.shader, "texture"), nullptr);
	HeldImage image(ZelImage_makeColorImage(ZelColor{1, 0, 0, 1}, 1, 1));
	// The entry at index 0 still has no image, so the search must pass over it and reach the
	// second entry instead of stopping at the first image uniform.
	ZelShader_setUniform_ZelImage(held.shader, "second", image.image);
	EXPECT_EQ(ZelShader_getFirstImage(held.shader), image.image);
}

TEST(ZelShaderTest, SourcesFillTheSlotOfTheirKindOfPrimitive)
{
	Held held(ZelShader_make("test"));
	ZelShader shader = held.shader;
	// The null vertex source is filled with a default that depends on the fragment source: because
	// this text names fragmentVertexColor, the default must declare the vertexColor attribute.
	// TriangleFan lands in the triangles slot and leaves the points slot empty.
	ZelShader_addSource(shader, ZelMesh_TriangleFan, "", nullptr, "varying vec4 fragmentVertexColor; void main(){}");
	ASSERT_NE(shader->programForTriangles.vertexSource, nullptr);
	EXPECT_NE(strstr(shader->programForTriangles.vertexSource, "attribute vec4 vertexColor"), nullptr);
	EXPECT_NE(strstr(shader->programForTriangles.vertexSource, "#include \"ZelGlslProjection.glsl\""), nullptr);
	EXPECT_EQ(shader->programForPoints.vertexSource, nullptr);

	// IndividualTriangles shares the slot that TriangleFan filled, so this call works on the same
	// program.
	ZelShader_addSource(shader, ZelMesh_IndividualTriangles, nullptr, nullptr, nullptr);
	EXPECT_EQ(strstr(shader->programForTriangles.vertexSource, "vertexColor"), nullptr) << "plain default without a fragment source";
	EXPECT_NE(shader->programForTriangles.fragmentSource, nullptr) << "an empty fragment source keeps the earlier one";

	for (int method = 0; method <= 5; ++method)
		EXPECT_EQ(ZelShader_getExpectedOutputPrimitiveCount(shader, (ZelMesh_ElementAssemblyMethod)method), 1u);
	// Set through LineStrip and read through IndividualLines: the count belongs to the kind of
	// primitive, not to the single assembly method.
	ZelShader_setExpectedOutputPrimitiveCount(shader, ZelMesh_LineStrip, 2);
	EXPECT_EQ(ZelShader_getExpectedOutputPrimitiveCount(shader, ZelMesh_IndividualLines), 2u);
	EXPECT_EQ(ZelShader_getExpectedOutputPrimitiveCount(nullptr, ZelMesh_Points), 0u);
}

TEST(ZelShaderTest, SamplerCoordinates)
{
	HeldImage image(ZelImage_makeColorImage(ZelColor{1, 0, 0, 1}, 200, 100));
	// For a 200 by 100 image x runs from -1 to 1 and y from -0.5 to 0.5, and both map to 0 to 1.
	// So (0, 0) gives 0.5 on both axes and (1, 0.5) gives (1, 1).
	ZelPoint2d origin = ZelShader_samplerCoordinatesFromZelCoordinates(image.image, ZelPoint2d{0, 0});
	ZelPoint2d corner = ZelShader_samplerCoordinatesFromZelCoordinates(image.image, ZelPoint2d{1, 0.5f});
	EXPECT_FLOAT_EQ(origin.x, 0.5f);
	EXPECT_FLOAT_EQ(origin.y, 0.5f);
	EXPECT_FLOAT_EQ(corner.x, 1.f);
	EXPECT_FLOAT_EQ(corner.y, 1.f);
	// Two units span the whole sampler range of 1, so a size is halved.
	EXPECT_DOUBLE_EQ(ZelShader_samplerSizeFromZelSize(3), 1.5);
	ZelPoint2d rect = ZelShader_samplerRectCoordinatesFromNormalizedCoordinates(ZelPoint2d{0.5f, 0.25f}, 640, 480);
	EXPECT_FLOAT_EQ(rect.x, 320);
	EXPECT_FLOAT_EQ(rect.y, 120);
}

TEST(ZelShaderTest, PointerJsonIsHonouredOnlyForLiveShadersThisProcessWrote)
{
	// Not wrapped in Held, because the test gives up the last reference itself partway through and
	// goes on with the stale text.
	ZelShader shader = ZelShader_make("json");
	ZelShader_retain(shader);
	char *text = ZelShader_getString(shader);
	EXPECT_EQ(ZelHeap_getReferenceCount(shader), 1) << "writing the JSON pins nothing";

	json_object *parsed = json_tokener_parse(text);
	EXPECT_EQ(ZelShader_makeFromJson(parsed), shader);
	EXPECT_EQ(ZelHeap_getReferenceCount(shader), 2) << "the parsed JSON holds the shader";
	EXPECT_EQ(ZelShader_makeFromJson(parsed), shader);
	EXPECT_EQ(ZelHeap_getReferenceCount(shader), 2) << "reading one JSON object twice holds one reference";
	// The same text parsed again is a different JSON object. The first object has already claimed
	// this serialisation, so the default shader comes back and the count stays as it was.
	json_object *second = json_tokener_parse(text);
	EXPECT_EQ(ZelShader_makeFromJson(second), ZelShader_makeDefaultShader()) << "each serialisation is taken over once";
	json_object_put(second);
	json_object_put(parsed);
	EXPECT_EQ(ZelHeap_getReferenceCount(shader), 1);

	// A new serialisation is needed: the first is used up and would give the default shader
	// whether or not the address were still live.
	char *again = ZelShader_getString(shader);
	ZelShader_release(shader);  // freed: its address is no longer honoured
	json_object *stale = json_tokener_parse(again);
	EXPECT_EQ(ZelShader_makeFromJson(stale), ZelShader_makeDefaultShader());
	json_object_put(stale);
	free(text);
	free(again);

	// An address that did not come from a serialisation is refused in the same way as an object
	// with no pointer member. A null JSON value gives null instead of the default.
	json_object *outside = json_tokener_parse("{\"pointer\":1234}");
	EXPECT_EQ(ZelShader_makeFromJson(outside), ZelShader_makeDefaultShader());
	json_object_put(outside);
	json_object *empty = json_object_new_object();
	EXPECT_EQ(ZelShader_makeFromJson(empty), ZelShader_makeDefaultShader());
	json_object_put(empty);
	EXPECT_EQ(ZelShader_makeFromJson(nullptr), nullptr);

	char *null = ZelShader_getString(nullptr);
	EXPECT_STREQ(null, "null");
	free(null);
	char *summary = ZelShader_getSummary(nullptr);
	EXPECT_STREQ(summary, "No shader");
	free(summary);
}

TEST(ZelShaderTest, DefaultShaderIsPermanentAndNotPopulated)
{
	ZelShader first = ZelShader_makeDefaultShader();
	EXPECT_EQ(ZelShader_makeDefaultShader(), first);
	// These five releases have no matching retain, and the name is read right after them, so the
	// shared default must outlive unbalanced releases.
	for (int i = 0; i < 5; ++i)
		ZelShader_release(first);
	EXPECT_STREQ(first->name, "Default Shader (Checkerboard)");
	EXPECT_FALSE(ZelShader_isPopulated(first));
	EXPECT_FALSE(ZelShader_isPopulated(nullptr));
	EXPECT_EQ(ZelShader_make_ZelShader(nullptr), first);
	Held colour(ZelShader_make_ZelColor(ZelColor{1, 0, 0, 1}));
	EXPECT_TRUE(ZelShader_isPopulated(colour.shader));
	EXPECT_STREQ(colour.shader->name, "Color Shader (Lit)");
}

TEST(ZelShaderTest, MakerSettingsAndClamps)
{
	// The 2 is stored as 1.0, and the -1 of the rounded rectangle below as 0.0. Both are read by
	// index, so they depend on the order in which the makers set their uniforms.
	Held circle(ZelShader_makeUnlitCircleShader(ZelColor{1, 1, 1, 1}, 2));
	EXPECT_FLOAT_EQ(circle.shader->boundsScale, 0.5f);
	EXPECT_DOUBLE_EQ(circle.shader->uniformEntries[1].value.real, 1.0);
	Held rounded(ZelShader_makeUnlitRoundedRectangleShader(ZelColor{1, 1, 1, 1}, 1, -1, 1));
	EXPECT_DOUBLE_EQ(rounded.shader->uniformEntries[2].value.real, 0.0);
	EXPECT_EQ(ZelShader_makeGlTextureRectangleShader(nullptr, 1), nullptr);
	EXPECT_EQ(ZelShader_makeLitImageShader(nullptr, 1, ZelColor{1, 1, 1, 1}, 0.5), nullptr);

	HeldImage image(ZelImage_makeColorImage(ZelColor{1, 0, 0, 1}, 640, 480));
	Held rectangle(ZelShader_makeGlTextureRectangleShader(image.image, 1));
	EXPECT_STREQ(rectangle.shader->uniformEntries[2].name, "textureSize");
	EXPECT_FLOAT_EQ(rectangle.shader->uniformEntries[2].value.floats[0], 640);
	EXPECT_FLOAT_EQ(rectangle.shader->uniformEntries[2].value.floats[1], 480);

	Held glass(ZelShader_makeFrostedGlassShader());
	EXPECT_FALSE(ZelShader_isOpaque(glass.shader));
	// Arguments such as 5, -3, 0 and -1 must end at the limits checked below, for example
	// chromaticAberration at 2 and both levels and iterations at 1.
	ZelShader_setFrostedGlassShaderValues(glass.shader, ZelColor{1, 1, 1, 1}, 1, ZelPoint2d{0, 0}, 0, 1, 0, 5, -3, 0, 0.5, -1, 1);
	auto real = [&](const char *name) {
		for (uint32_t i = 0; i < glass.shader->uniformEntryCount; ++i)
			if (strcmp(glass.shader->uniformEntries[i].name, name) == 0)
				return glass.shader->uniformEntries[i].value;
		ADD_FAILURE() << name;
		return glass.shader->uniformEntries[0].value;
	};
	EXPECT_DOUBLE_EQ(real("noiseScale").real, 1000000);
	EXPECT_DOUBLE_EQ(real("chromaticAberration").real, 2);
	EXPECT_DOUBLE_EQ(real("spacing").real, 0.000001);
	EXPECT_EQ((int64_t)real("levels").integer, 1);
	EXPECT_EQ((int64_t)real("iterations").integer, 1);

	Held radial(ZelShader_makeRadialGradientShader());
	ZelList_ZelColor colors = ZelListCreate_ZelColor();
	ZelListAppendValue_ZelColor(colors, ZelColor{1, 0, 0, 1});
	ZelShader_setRadialGradientShaderValues(radial.shader, colors, ZelPoint2d{0, 0}, -1, 2, 1, -5);
	for (uint32_t i = 0; i < radial.shader->uniformEntryCount; ++i)
		if (!strcmp(radial.shader->uniformEntries[i].name, "radius") || !strcmp(radial.shader->uniformEntries[i].name, "noiseAmount"))
			EXPECT_DOUBLE_EQ(radial.shader->uniformEntries[i].value.real, 0) << radial.shader->uniformEntries[i].name;
	ZelRetain(colors);
	ZelRelease(colors);
}

TEST(ZelShaderTest, GradientStripHasSixteenTexelsPerPairOfColours)
{
	const ZelColor palette[] = {{1, 0, 0, 1}, {0, 0, 1, 1}, {0, 1, 0, 0.5f}};
	// The width is 16 * (n - 1) + 1, so one colour gives 1 texel, two give 17 and three give 33.
	// The extra texel lets the strip end exactly on its last colour.
	const unsigned long expected[] = {1, 17, 33};
	for (int n = 1; n <= 3; ++n)
	{
		Held shader(ZelShader_makeLinearGradientShader());
		ZelList_ZelColor colors = ZelListCreate_ZelColor();
		ZelRetain(colors);
		for (int i = 0; i < n; ++i)
			ZelListAppendValue_ZelColor(colors, palette[i]);
		ZelShader_setGradientStrip(shader.shader, colors);
		// The getter adds no reference, so the strip must not be released here.
		ZelImage strip = ZelShader_getUniform_ZelImage(shader.shader, "gradientStrip");
		ASSERT_NE(strip, nullptr);
		EXPECT_EQ(strip->pixelsWide, expected[n - 1]);
		EXPECT_EQ(strip->pixelsHigh, 1ul);
		const unsigned char *bgra = (const unsigned char *)ZelImage_getBuffer(strip, GL_BGRA);
		ASSERT_NE(bgra, nullptr);
		// First texel: the first colour; a half-way texel of red to blue mixes them.
		EXPECT_EQ(bgra[2], 255);
		EXPECT_EQ(bgra[0], 0);
		if (n >= 2)
		{
			// Texels are four bytes in the order blue, green, red, alpha. Texel 8 lies halfway
			// between texel 0 (red) and texel 16 (blue): 255 / 2 = 127.5, so the tolerance of 1
			// admits rounding either way.
			EXPECT_NEAR(bgra[8 * 4 + 2], 127, 1);
			EXPECT_NEAR(bgra[8 * 4 + 0], 127, 1);
			EXPECT_EQ(bgra[16 * 4 + 0], 255) << "texel 16 is the second colour";
		}
		// 0.5 * 255 = 127.5 is expected as exactly 127, so this byte is cut off, not rounded up.
		if (n == 3)
			EXPECT_EQ(bgra[32 * 4 + 3], 127) << "the last texel is the last colour (alpha 0.5), premultiplied";
		ZelRelease(colors);
	}
}

// The image macros.

TEST(ZelShaderTest, ImageMacroRewriting)
{
	HeldImage flat(ZelImage_makeColorImage(ZelColor{1, 0, 0, 1}, 2, 2));
	HeldImage rectangle(ZelImage_makeGlTextureRectangleCopy(flat.image));
	ASSERT_EQ(rectangle.image->glTextureTarget, (unsigned long)GL_TEXTURE_RECTANGLE);
	Held held(ZelShader_make("macros"));
	// The compiledTarget checks at the end rely on this order: rectangle image at 0, 2D image at
	// 1, no image at 2.
	ZelShader_setUniform_ZelImage(held.shader, "inputImage", rectangle.image);
	ZelShader_setUniform_ZelImage(held.shader, "flat", flat.image);
	ZelShader_setUniform_ZelImage(held.shader, "empty", nullptr);

	struct Case
	{
		const char *in;
		// The sampler function follows the image set on the shader: a rectangle texture gives the
		// 2DRect form, while a 2D image, a null image and an unknown name give the 2D form. Text
		// with a syntax error is expected back unchanged.
		const char *out;
		std::vector<std::string> issues;
	};
	// For the two-argument macros the image name is the exact text between the bracket and the
	// next comma. Blanks stay in it, and IMG_PIXEL(tex) + f(a, b) yields the name "tex) + f(a",
	// which is copied into each added argument. White space may stand before the bracket of
	// IMG_PIXEL but not of IMG_SIZE. A commented uniform line stays a comment when IMG_SIZE is the
	// sole use of the image.
	const Case cases[] = {
		{"//uniform ZelImage inputImage;\nc = IMG_NORM_PIXEL(inputImage, uv);",
		 "uniform sampler2DRect inputImage;\nc = VVSAMPLER_2DRECTBYNORM(inputImage, _inputImage_imgRect, _inputImage_imgSize, _inputImage_flip, uv);",
		 {}},
		{"//uniform ZelImage flat;\nc = IMG_NORM_PIXEL(flat, uv) + IMG_PIXEL(flat, p);",
		 "uniform sampler2D flat;\nc = VVSAMPLER_2DBYNORM(flat, _flat_imgRect, _flat_imgSize, _flat_flip, uv) + VVSAMPLER_2DBYPIXEL(flat, _flat_imgRect, _flat_imgSize, _flat_flip, p);",
		 {}},
		{"//uniform ZelImage inputImage;\na = IMG_THIS_PIXEL(inputImage); b = IMG_THIS_NORM_PIXEL(inputImage);",
		 "uniform sampler2DRect inputImage;\na = texture2DRect(inputImage, isf_FragNormCoord); b = texture2DRect(inputImage, isf_FragNormCoord);",
		 {}},
		{"//uniform ZelImage empty;\nc = IMG_PIXEL \n\t(empty, p);", "uniform sampler2D empty;\nc = VVSAMPLER_2DBYPIXEL \n\t(empty, _empty_imgRect, _empty_imgSize, _empty_flip, p);", {}},
		{"s = IMG_SIZE(inputImage); n = LIST_LENGTH(weights); t = IMG_SIZE (x);", "s = _inputImage_imgSize; n = _weights_length; t = IMG_SIZE (x);", {}},
		{"//uniform ZelImage inputImage;\ns = IMG_SIZE(inputImage);", "//uniform ZelImage inputImage;\ns = _inputImage_imgSize;", {}},
		{"MY_IMG_PIXEL(a, b)", "MY_VVSAMPLER_2DBYPIXEL(a, _a_imgRect, _a_imgSize, _a_flip, b)", {"Unknown image \"a\"."}},
		{"IMG_PIXEL( inputImage , p)", "VVSAMPLER_2DBYPIXEL( inputImage , _ inputImage _imgRect, _ inputImage _imgSize, _ inputImage _flip, p)",
		 {"Unknown image \" inputImage \"."}},
		{"IMG_PIXEL(tex) + f(a, b)", "VVSAMPLER_2DBYPIXEL(tex) + f(a, _tex) + f(a_imgRect, _tex) + f(a_imgSize, _tex) + f(a_flip, b)",
		 {"Unknown image \"tex) + f(a\"."}},
		{"c = IMG_PIXEL x;", "c = IMG_PIXEL x;", {"Syntax error in IMG_PIXEL: expected '('."}},
		{"c = IMG_THIS_PIXEL(inputImage", "c = IMG_THIS_PIXEL(inputImage", {"Syntax error in IMG_THIS_PIXEL: expected ')'."}},
		{"c = IMG_SIZE(inputImage", "c = IMG_SIZE(inputImage", {}},
		{"void main() { gl_FragColor = vec4(1.); }", "void main() { gl_FragColor = vec4(1.); }", {}},
	};
	for (const Case &c : cases)
	{
		std::string text = c.in;
		ZelShaderIssues issues;
		ZelShader_replaceImageMacros(held.shader, text, ZelShaderFile::Fragment, &issues);
		EXPECT_EQ(text, c.out) << c.in;
		std::vector<std::string> messages;
		for (auto &issue : issues.issues())
		{
			messages.push_back(issue.message);
			EXPECT_EQ(issue.stage, (int)ZelShaderFile::Fragment);
			EXPECT_EQ(issue.line, ZelShaderIssues::NoLine);
		}
		EXPECT_EQ(messages, c.issues) << c.in;
	}
	// One shader served all the rows, so its entries now hold what the rewriting recorded: the
	// texture target each name was compiled for.
	EXPECT_EQ(held.shader->uniformEntries[0].compiledTarget, (GLenum)GL_TEXTURE_RECTANGLE);
	EXPECT_EQ(held.shader->uniformEntries[1].compiledTarget, (GLenum)GL_TEXTURE_2D);
	EXPECT_EQ(held.shader->uniformEntries[2].compiledTarget, 0u) << "an entry without image records nothing";
}

TEST(ZelShaderTest, IncludesExpandOnceAndUnknownOnesFail)
{
	ZelShaderIssues issues;
	bool ok = false;
	std::string text = ZelGlShader_expandSource(GL_FRAGMENT_SHADER, "#version 120\n#include \"ZelGlslRandom.glsl\"\n#include \"ZelGlslRandom.glsl\"\nvoid main(){}", &issues, &ok);
	EXPECT_TRUE(ok);
	EXPECT_TRUE(issues.isEmpty());
	size_t first = text.find("vec3 ZelGlsl_random2D3D");
	ASSERT_NE(first, std::string::npos);
	EXPECT_EQ(text.find("vec3 ZelGlsl_random2D3D", first + 1), std::string::npos);

	text = ZelGlShader_expandSource(GL_FRAGMENT_SHADER, "#include \"missing.glsl\"\n", &issues, &ok);
	EXPECT_FALSE(ok);
	ASSERT_EQ(issues.issues().size(), 1u);
	EXPECT_EQ(issues.issues()[0].message, "Unknown include file \"missing.glsl\".");

	ZelShaderFile file("file", "#include \"ZelGlslHsl.glsl\"\nvoid main(){}", nullptr, "void main(){}");
	EXPECT_NE(file.expandedVertexSource().find("ZelGlsl_rgbToHsl"), std::string::npos);
	EXPECT_EQ(file.expandedGeometrySource(), "");
	// The stored vertex source already has its include expanded, unlike the default source of
	// ZelShader_addSource, which keeps the directive.
	Held fromFile(ZelShader_makeFromFile(file));
	EXPECT_STREQ(fromFile.shader->name, "file");
	EXPECT_NE(strstr(fromFile.shader->programForTriangles.vertexSource, "ZelGlsl_rgbToHsl"), nullptr);
}

TEST(ZelShaderTest, MacroSupportDeclaresWhatTheRewrittenTextUses)
{
	// The text declares _t_imgSize itself but not _t_imgRect, _t_flip or _w_length, so those three
	// must be added. The issue list and the success flag may both be null.
	std::string text = ZelGlShader_expandSource(GL_FRAGMENT_SHADER,
												"#version 120\nuniform sampler2D t;\nvarying vec2 fragmentTextureCoordinate;\nuniform vec2 _t_imgSize;\n"
												"void main(){ gl_FragColor = VVSAMPLER_2DBYNORM(t, _t_imgRect, _t_imgSize, _t_flip, isf_FragNormCoord) * float(_w_length); }",
												nullptr, nullptr);
	EXPECT_NE(text.find("uniform vec4 _t_imgRect;"), std::string::npos);
	EXPECT_NE(text.find("uniform bool _t_flip;"), std::string::npos);
	EXPECT_NE(text.find("uniform int _w_length;"), std::string::npos);
	// In the input, void main follows this declaration, so a copy followed by another uniform
	// would be a generated duplicate.
	EXPECT_EQ(text.find("uniform vec2 _t_imgSize;\nuniform"), std::string::npos) << "declared already: not again";
	EXPECT_NE(text.find("vec4 VVSAMPLER_2DBYNORM(sampler2D"), std::string::npos);
	EXPECT_EQ(text.find("VVSAMPLER_2DRECTBYPIXEL("), std::string::npos);
	// Searching backwards from position 0 can match at the start alone. GLSL wants the version
	// directive ahead of other code, so generated lines must go after it.
	EXPECT_EQ(text.rfind("#version 120\n", 0), 0u) << "the version line stays first";
}
