// Blurs and the gradient map: full-frame passes through the image renderer.

#include "ZelImageBlur.h"

#include "ZelHeap.h"
#include "ZelImageRenderer.h"
#include "ZelModuleLog.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace
{
// Most weights a blur may have, and most colours ZelImage_mapColors takes. Both become the width
// of a one-row texture, so the cap must stay within the texture size limit.
constexpr size_t maximumWeightCount = 16384;

// Samples at whole weight steps along a line, a zoom ray or an arc, and divides by the sum of the
// weights used, so skipped steps or one-sided symmetry don't change the brightness. Symmetry 0
// samples forwards, 1 backwards, 2 both ways; the centre counts once. The inset mapping puts the
// border outside 0 to 1: with a 100 pixel image and inset 20, the left edge of the 140 pixel
// output maps to -0.2. Quality 0.5 with 21 weights takes 11 iterations, at steps 0, 2, up to 20;
// below 0.75, random offsets hide the gaps. The mask's lightness shortens the steps, so black
// means no blur.
const char *blurFragment = R"GLSL(#version 120
#include "ZelGlslAlpha.glsl"
#include "ZelGlslRandom.glsl"
#include "ZelGlslHsl.glsl"
varying vec2 fragmentTextureCoordinate;
uniform sampler2D texture;
uniform sampler2D mask;
uniform bool hasMask;
uniform sampler2D gaussianWeights;
uniform int gaussianWeightCount;
uniform float inset;
uniform float width;
uniform float height;
uniform float quality;
uniform bool radial;
uniform int symmetry;
uniform bool zoom;
uniform vec2 direction;
uniform vec2 center;
uniform float aspectRatio;

float weight(int i)
{
	return texture2D(gaussianWeights, vec2((float(i) + .5) / float(gaussianWeightCount), .5)).r;
}
vec4 sampleAt(vec2 uv)
{
	if (inset > 0. && (uv.x < 0. || uv.y < 0. || uv.x > 1. || uv.y > 1.))
		return vec4(0.);
	return ZelGlsl_sample(texture, uv);
}
vec2 rotated(vec2 v, float angle)
{
	float c = cos(angle), s = sin(angle);
	return vec2(v.x * c - v.y * s, v.x * s + v.y * c);
}
void main()
{
	vec2 uv = fragmentTextureCoordinate;
	uv.x = (uv.x - inset / width) * width / (width - 2. * inset);
	uv.y = (uv.y - inset / height) * height / (height - 2. * inset);
	vec2 dir = direction;
	if (zoom)
		dir *= uv - center;
	float scale = 1.;
	if (hasMask)
	{
		scale = ZelGlsl_rgbToHsl(texture2D(mask, uv).rgb).z;
		dir *= scale;
	}
	float count = float(gaussianWeightCount);
	int iterations = int(ceil(count * quality));
	vec2 fuzz = vec2(0.);
	if (quality < .75)
	{
		fuzz = ZelGlsl_random2D2D(uv);
		if (symmetry == 0)
			fuzz *= .5;
		else if (symmetry == 1)
			fuzz *= -.5;
		else
			fuzz -= vec2(.5);
		fuzz = fuzz * dir * count * 2. / (1. + float(iterations));
	}
	float w = weight(0);
	vec4 sum = w * sampleAt(uv + fuzz);
	float total = w;
	for (int i = 1; i < iterations; ++i)
	{
		int stepIndex = int(float(i) / quality);
		w = weight(stepIndex);
		if (radial)
		{
			vec2 n = uv - center;
			n.y /= aspectRatio;
			float angleStep = distance(uv, center) * direction.x * scale;
			if (symmetry == 0 || symmetry == 2)
			{
				vec2 r = rotated(n, float(stepIndex) * angleStep);
				r.y *= aspectRatio;
				sum += w * sampleAt(r + center + fuzz);
				total += w;
			}
			if (symmetry == 1 || symmetry == 2)
			{
				vec2 r = rotated(n, -float(stepIndex) * angleStep);
				r.y *= aspectRatio;
				sum += w * sampleAt(r + center + fuzz);
				total += w;
			}
		}
		else
		{
			if (symmetry == 0 || symmetry == 2)
			{
				sum += w * sampleAt(uv + dir * float(stepIndex) + fuzz);
				total += w;
			}
			if (symmetry == 1 || symmetry == 2)
			{
				sum += w * sampleAt(uv - dir * float(stepIndex) + fuzz);
				total += w;
			}
		}
	}
	gl_FragColor = total > 0. ? sum / total : vec4(0.);
}
)GLSL";

// Averages a filled disc in one pass. The loops walk one quadrant and mirror each sample; the
// tests for x and y above 0 keep points on the axes from counting twice. Quality spreads the grid:
// radius 10 at quality 0.5 gives indices 0 to 5 that lie 2 pixels apart, 121 samples in all. The
// cost thus grows with the square of the radius. Quality is a divisor here and must not be 0.
const char *discBlurFragment = R"GLSL(#version 120
#include "ZelGlslAlpha.glsl"
#include "ZelGlslRandom.glsl"
#include "ZelGlslHsl.glsl"
varying vec2 fragmentTextureCoordinate;
uniform sampler2D texture;
uniform sampler2D mask;
uniform bool hasMask;
uniform float inset;
uniform float width;
uniform float height;
uniform float radius;
uniform float quality;

vec4 sampleAt(vec2 uv)
{
	if (inset > 0. && (uv.x < 0. || uv.y < 0. || uv.x > 1. || uv.y > 1.))
		return vec4(0.);
	return ZelGlsl_sample(texture, uv);
}
void main()
{
	float delta = fwidth(fragmentTextureCoordinate.x) * width / 2.;
	vec2 uv = fragmentTextureCoordinate;
	uv.x = (uv.x - inset / width) * width / (width - 2. * inset);
	uv.y = (uv.y - inset / height) * height / (height - 2. * inset);
	float maskedRadius = radius;
	if (hasMask)
		maskedRadius *= ZelGlsl_rgbToHsl(texture2D(mask, uv).rgb).z;
	vec2 fuzz = vec2(0.);
	if (quality < .75)
		fuzz = (ZelGlsl_random2D2D(uv) - vec2(.5)) * (.75 - quality) * maskedRadius / vec2(width, height) / .75;
	int pixelRadius = int(ceil(maskedRadius * quality));
	vec4 sum = vec4(0.);
	float total = 0.;
	for (int x = 0; x <= pixelRadius; ++x)
		for (int y = 0; y <= pixelRadius; ++y)
		{
			float d = length(vec2(float(x), float(y)) / quality);
			float f = smoothstep(maskedRadius + delta, maskedRadius - delta, d);
			float sx = (float(x) / quality) / width, sy = (float(y) / quality) / height;
			sum += f * sampleAt(uv + vec2(sx, sy) + fuzz);
			total += f;
			if (x > 0)
			{
				sum += f * sampleAt(uv + vec2(-sx, sy) + fuzz);
				total += f;
			}
			if (y > 0)
			{
				sum += f * sampleAt(uv + vec2(sx, -sy) + fuzz);
				total += f;
			}
			if (x > 0 && y > 0)
			{
				sum += f * sampleAt(uv + vec2(-sx, -sy) + fuzz);
				total += f;
			}
		}
	gl_FragColor = total > 0. ? sum / total : sampleAt(uv);
}
)GLSL";

// Brightness 0 and 1 are moved to the centres of the first and last strip texels: with 4 colours
// half a texel is 0.125, so the lookup runs from 0.125 to 0.875. The mix works on the opaque
// colour and multiplies by the source's alpha at the end, so amount 0 gives the source back and
// transparent pixels stay transparent.
const char *mapColorsFragment = R"GLSL(#version 120
varying vec2 fragmentTextureCoordinate;
uniform float gradientCount;
uniform sampler2D image;
uniform sampler2D gradientStrip;
uniform float amount;
void main()
{
	vec4 original = texture2D(image, fragmentTextureCoordinate);
	// Brightness of the colour itself, not of its premultiplied form; a transparent pixel has none.
	vec3 straight = original.a > 0. ? original.rgb / original.a : vec3(0.);
	float brightness = dot(straight, vec3(.299, .587, .114));
	float halfTexel = 1. / gradientCount / 2.;
	brightness = brightness * (1. - 2. * halfTexel) + halfTexel;
	vec4 color = texture2D(gradientStrip, vec2(clamp(brightness, halfTexel, 1. - halfTexel), .5));
	gl_FragColor = mix(vec4(straight, 1.), color, amount) * original.a;
}
)GLSL";

// The shader comes back without a retain; the caller must take one to keep it.
ZelShader makeShader(const char *name, const char *fragment)
{
	ZelShader shader = ZelShader_make(name);
	ZelShader_addSource(shader, ZelMesh_IndividualTriangles, nullptr, nullptr, fragment);
	return shader;
}

/// The uniforms of a blur pass, and its size.
struct Pass
{
	ZelImage image = nullptr;
	ZelImage weights = nullptr;
	uint32_t weightCount = 0;
	uint32_t inset = 0;
	uint32_t width = 0, height = 0;
	double radius = 0;  ///< in pixels
};

/// The common set-up of every blur; false when there is nothing to draw.
bool prepare(Pass &pass, ZelImage image, int shape, double radius, bool expandBounds)
{
	pass.image = image;
	// The caller's radius is in points: 5 at scale factor 2 blurs over 10 pixels.
	pass.radius = radius * image->scaleFactor;
	pass.weights = ZelImageBlur_calculateWeights(shape, pass.radius);
	if (!pass.weights)
		return false;
	// Balanced by the release at the end of runBlur. The failure return above comes before it, so
	// a failed prepare leaves nothing to release.
	ZelImage_retain(pass.weights);
	pass.weightCount = (uint32_t)pass.weights->pixelsWide;
	// The farthest sample lies weightCount - 1 steps away, so a border of that width holds the
	// whole spread. With 21 weights the inset is 20, and a 100 x 50 image gives a 140 x 90 result.
	pass.inset = expandBounds ? pass.weightCount - 1 : 0;
	pass.width = (uint32_t)image->pixelsWide + 2 * pass.inset;
	pass.height = (uint32_t)image->pixelsHigh + 2 * pass.inset;
	return true;
}

// The shaders are reused from one blur to the next and keep their uniforms, so each value is set
// on every run, including those for no mask and no inset.
void setCommonUniforms(ZelShader shader, const Pass &pass, ZelImage mask, bool expandBounds)
{
	ZelShader_setUniform_ZelReal(shader, "inset", pass.inset);
	ZelShader_setUniform_ZelReal(shader, "width", pass.width);
	ZelShader_setUniform_ZelReal(shader, "height", pass.height);
	ZelShader_setUniform_ZelImage(shader, "texture", pass.image);
	ZelShader_setUniform_ZelImage(shader, "mask", mask);
	ZelShader_setUniform_ZelBoolean(shader, "hasMask", mask != nullptr);
	ZelShader_setUniform_ZelImage(shader, "gaussianWeights", pass.weights);
	ZelShader_setUniform_ZelInteger(shader, "gaussianWeightCount", pass.weightCount);
	ZelShader_setTransparent(shader, expandBounds);
}

/// Renders one pass; the result takes the input's wrap mode.
ZelImage render(ZelShader shader, const Pass &pass, ZelImage input)
{
	// The depth comes from the input, so a half-float or float image isn't reduced to 8 bits by
	// the blur.
	ZelImage result = ZelImageRenderer_render(shader, pass.width, pass.height, ZelImage_getColorDepth(input));
	if (result)
		ZelImage_setWrapMode(result, ZelImage_getWrapMode(input));
	return result;
}

/// Lets go of the images the shader held for a pass.
void forgetImages(ZelShader shader)
{
	// The shaders outlive the pass; an image left in a uniform would stay held until the next blur
	// or the end of the blur object.
	ZelShader_setUniform_ZelImage(shader, "texture", nullptr);
	ZelShader_setUniform_ZelImage(shader, "mask", nullptr);
	ZelShader_setUniform_ZelImage(shader, "gaussianWeights", nullptr);
}

// NaN gives 1, full quality. The caller picks the lower bound: 0 suits the blur shader, whose loop
// then never runs and never divides by it, while the disc shader divides by quality even for its
// centre sample and needs a bound above 0.
double clampQuality(double quality, double low)
{
	return quality != quality ? 1 : quality < low ? low : quality > 1 ? 1 : quality;
}

/// The uniforms of a blur along a direction (not radial, no zoom).
void setLinearUniforms(ZelShader shader, double quality, int symmetry, ZelPoint2d direction)
{
	// The flags for radial and zoom are written although they are false, because a radial blur
	// before this one may have left them true in the same shader.
	ZelShader_setUniform_ZelReal(shader, "quality", clampQuality(quality, 0));
	ZelShader_setUniform_ZelBoolean(shader, "radial", false);
	ZelShader_setUniform_ZelInteger(shader, "symmetry", symmetry);
	ZelShader_setUniform_ZelBoolean(shader, "zoom", false);
	ZelShader_setUniform_ZelPoint2d(shader, "direction", direction);
}

/// What every blur does around its passes: the early returns, the weights,
/// the common uniforms, the blur object's lock; `draw` gets the blur and
/// disc shaders and the pass and sets the rest and renders.
ZelImage runBlur(ZelImageBlur blur, ZelImage image, ZelImage mask, int shape, double radius, bool expandBounds,
	const std::function<ZelImage(ZelShader, ZelShader, const Pass &)> &draw)
{
	if (!image || !blur)
		return nullptr;
	// Written as a negation so that NaN also lands here. The result is then the input image
	// itself, not a copy, so callers can't assume that they got a new image.
	if (!(radius >= 0.0001))
		return image;
	Pass pass;
	if (!prepare(pass, image, shape, radius, expandBounds))
		return nullptr;
	ZelImage result;
	{
		// The uniforms live in shaders shared by all users of this blur object, so setting them,
		// rendering and clearing them must happen under one lock. Otherwise another thread's blur
		// could change them in between.
		std::lock_guard<std::mutex> guard(*blur->lock);
		ZelShader shader = shape == ZelImageBlur_Disc ? blur->discBlurShader : blur->blurShader;
		setCommonUniforms(shader, pass, mask, expandBounds);
		result = draw(blur->blurShader, blur->discBlurShader, pass);
		forgetImages(shader);
	}
	// Comes after forgetImages, when the shader no longer holds the weights. This gives back the
	// retain taken in prepare.
	ZelImage_release(pass.weights);
	return result;
}

// NaN becomes 0. Callers convert the scaled result to a byte, which is undefined for NaN and for
// values out of range.
float clampUnit(float value)
{
	return value != value ? 0.f : value < 0 ? 0.f : value > 1 ? 1.f : value;
}
}

// Weights for step 0 outwards, one side only; the shader mirrors them. There is at least one
// weight, and a negative or NaN radius counts as 0. The weights don't sum to 1, as the shader
// divides by their total.
std::vector<float> zel::image::blurWeights(int shape, double radius)
{
	std::vector<float> weights;
	if (!(radius >= 0))
		radius = 0;
	// The cap is compared as a double before the conversion, because converting a huge double to
	// size_t would be undefined.
	auto countFor = [](double count) { return count > maximumWeightCount ? maximumWeightCount : count < 1 ? 1 : (size_t)count; };
	if (shape == ZelImageBlur_Gaussian)
	{
		// The standard deviation is 0.6 times the radius, and each weight is the area of the bell
		// curve over one pixel. Radius 10 gives a deviation of 6, a first weight of about 0.066
		// and 21 weights.
		double f = 1 / (M_SQRT2 * 0.6 * radius);
		for (size_t i = 0; i < maximumWeightCount; ++i)
		{
			double weight = (erf((i + 0.5) * f) - erf((i - 0.5) * f)) / 2;
			weights.push_back((float)weight);
			// The first weight at or below the threshold is still kept, then the loop ends. The
			// negated test also stops on NaN.
			if (!(weight > 1 / 2550.))
				break;
		}
	}
	else if (shape == ZelImageBlur_Linear)
	{
		// Falls evenly from 1 and stays above 0: radius 5 gives r = 7 and the 8 weights 1, 7/8,
		// down to 1/8.
		double r = 1.4 * radius;
		size_t count = countFor(ceil(1 + r));
		for (size_t i = 0; i < count; ++i)
			weights.push_back((float)(1 - i / (r + 1)));
	}
	else
	{
		// Any other shape gets equal weights, with the last one reduced to the fraction of the
		// radius: 2.5 gives 1, 1, 1, 0.5, while 3 gives four full weights. At the cap the last
		// weight stays 1, since the true end lies further out.
		size_t count = countFor(ceil(1 + radius));
		weights.assign(count, 1.f);
		double fraction = radius - floor(radius);
		if (fraction > 0 && count < maximumWeightCount)
			weights.back() = (float)fraction;
	}
	return weights;
}

extern "C" {

ZelImageBlur ZelImageBlur_make(void)
{
	// The object holds one retain on each shader and owns the mutex. It is registered without a
	// retain of its own, so the caller must retain it, as ZelImage_blur does.
	ZelImageBlur blur = new _ZelImageBlur;
	blur->blurShader = makeShader("Blur Shader", blurFragment);
	ZelShader_retain(blur->blurShader);
	blur->discBlurShader = makeShader("Disc Blur Shader", discBlurFragment);
	ZelShader_retain(blur->discBlurShader);
	blur->lock = new std::mutex;
	ZelRegisterF(blur, ZelImageBlur_free, "ZelImageBlur", __LINE__, __func__, "blur");
	return blur;
}

// Runs as the registered deallocator. No blur may still be running on the object, since destroying
// a locked mutex is undefined.
void ZelImageBlur_free(void *pointer)
{
	ZelImageBlur blur = (ZelImageBlur)pointer;
	ZelShader_release(blur->blurShader);
	ZelShader_release(blur->discBlurShader);
	delete blur->lock;
	delete blur;
}

ZelImage ZelImageBlur_calculateWeights(int shape, double radius)
{
	std::vector<float> weights = zel::image::blurWeights(shape, radius);
	// The image keeps its buffer until it is freed, longer than the vector lives, so the weights
	// are copied into malloc'ed memory that the callback frees.
	float *buffer = (float *)malloc(weights.size() * sizeof(float));
	memcpy(buffer, weights.data(), weights.size() * sizeof(float));
	ZelImage image = ZelImage_makeFromBuffer(buffer, GL_LUMINANCE, (uint32_t)weights.size(), 1, ZelImageColorDepth_32, [](void *b) { free(b); });
	// Without an image the buffer is still ours and the callback won't run.
	if (!image)
		free(buffer);
	return image;
}

// A disc can't be split into two directions and is drawn in one pass. The other shapes blur across
// and then down, which for a reach of n steps costs about 4n samples a pixel rather than 4n
// squared.
ZelImage ZelImageBlur_blur(ZelImageBlur blur, ZelImage image, ZelImage mask, int shape, double radius, double quality, bool expandBounds)
{
	if (shape == ZelImageBlur_Disc)
		return runBlur(blur, image, mask, shape, radius, expandBounds, [&](ZelShader, ZelShader disc, const Pass &pass) {
			// The radius in pixels, already scaled by prepare, not the caller's value.
			ZelShader_setUniform_ZelReal(disc, "radius", pass.radius);
			ZelShader_setUniform_ZelReal(disc, "quality", clampQuality(quality, 0.01));
			return render(disc, pass, image);
		});
	return runBlur(blur, image, mask, shape, radius, expandBounds, [&](ZelShader shader, ZelShader, const Pass &pass) {
		// One step is one pixel of the source, because the shader's inset mapping makes 0 to 1
		// span the source and not the expanded output.
		setLinearUniforms(shader, quality, 2, ZelPoint2d{1.f / (float)image->pixelsWide, 0});
		ZelImage first = render(shader, pass, image);
		if (!first)
			return first;
		// Rendered images come back at count 0; this retain keeps the first pass's result until
		// the second has read it.
		ZelImage_retain(first);
		Pass second = pass;
		// The first result already includes the border. A second inset would shrink the picture
		// and add the border again, so the size stays and only the inset goes to 0.
		second.inset = 0;
		second.image = first;
		ZelShader_setUniform_ZelReal(shader, "inset", 0);
		ZelShader_setUniform_ZelImage(shader, "texture", first);
		// The texture is now the first result, so a step is one pixel of its height, which
		// includes any border.
		ZelShader_setUniform_ZelPoint2d(shader, "direction", ZelPoint2d{0, 1.f / (float)pass.height});
		ZelImage result = render(shader, second, image);
		// The shader lets go of the intermediate image before our own retain is given back.
		ZelShader_setUniform_ZelImage(shader, "texture", nullptr);
		ZelImage_release(first);
		return result;
	});
}

ZelImage ZelImageBlur_blurDirectionally(ZelImageBlur blur, ZelImage image, ZelImage mask, int shape, double radius, double quality, double angle, bool symmetric, bool expandBounds)
{
	return runBlur(blur, image, mask, shape, radius, expandBounds, [&](ZelShader shader, ZelShader, const Pass &pass) {
		// The angle is in degrees, with 0 along the width. Dividing each component by its own side
		// makes a step one pixel long in any direction: 90 degrees on a 200 pixel high image steps
		// 0.005 in y.
		double a = M_PI * angle / 180;
		// One-sided blurs use symmetry 1, which samples backwards, so the picture smears towards
		// the angle.
		setLinearUniforms(shader, quality, symmetric ? 2 : 1,
			ZelPoint2d{(float)(cos(a) / (double)image->pixelsWide), (float)(sin(a) / (double)image->pixelsHigh)});
		return render(shader, pass, image);
	});
}

ZelImage ZelImageBlur_blurRadially(ZelImageBlur blur, ZelImage image, ZelImage mask, int shape, ZelPoint2d center, double radius, double quality, double dispersion, int symmetry, bool expandBounds)
{
	// Only a dispersion of exactly 1 turns the samples around the centre, with twice the radius;
	// any other value blurs along rays from it.
	return runBlur(blur, image, mask, shape, dispersion == 1 ? radius * 2 : radius, expandBounds, [&](ZelShader shader, ZelShader, const Pass &pass) {
		ZelShader_setUniform_ZelReal(shader, "quality", clampQuality(quality, 0));
		ZelShader_setUniform_ZelBoolean(shader, "radial", dispersion == 1);
		// Passed through unchecked: a value other than 0, 1 or 2 adds no samples beyond the first.
		ZelShader_setUniform_ZelInteger(shader, "symmetry", symmetry);
		ZelShader_setUniform_ZelBoolean(shader, "zoom", true);
		ZelShader_setUniform_ZelPoint2d(shader, "center", ZelShader_samplerCoordinatesFromZelCoordinates(image, center));
		// Both components are equal because the zoom multiplies them by the offset from the
		// centre. On a 100 pixel wide image each step moves a sample by 1% of its distance, so the
		// blur grows outwards and vanishes at the centre.
		float step = 1.f / (float)image->pixelsWide;
		ZelShader_setUniform_ZelPoint2d(shader, "direction", ZelPoint2d{step, step});
		return render(shader, pass, image);
	});
}

ZelImage ZelImage_blur(ZelImage image, double radius)
{
	// Makes and frees a blur object, shaders included, for this one call; code that blurs often
	// can keep one and call ZelImageBlur_blur.
	ZelImageBlur blur = ZelImageBlur_make();
	ZelRetain(blur);
	ZelImage result = ZelImageBlur_blur(blur, image, nullptr, ZelImageBlur_Gaussian, radius, 1, false);
	ZelRelease(blur);
	return result;
}

ZelImage ZelImage_mapColors(ZelImage image, ZelList_ZelColor colors, double amount)
{
	if (!image)
		return nullptr;
	uint64_t count = ZelListGetCount_ZelColor(colors);
	if (!colors || count == 0)
		return image;
	// Colours past the cap are dropped, not resampled.
	if (count > maximumWeightCount)
		count = maximumWeightCount;
	const ZelColor *color = ZelListGetData_ZelColor(colors);
	uint8_t *strip = (uint8_t *)malloc(count * 4);
	for (uint64_t i = 0; i < count; ++i)
	{
		// The strip is stored premultiplied in BGRA order, and fractions are cut off: red 1, green
		// 0.5, blue 0 at alpha 0.5 gives the bytes 0, 63, 127, 127.
		float a = clampUnit(color[i].a);
		strip[i * 4 + 0] = (uint8_t)(a * clampUnit(color[i].b) * 255);
		strip[i * 4 + 1] = (uint8_t)(a * clampUnit(color[i].g) * 255);
		strip[i * 4 + 2] = (uint8_t)(a * clampUnit(color[i].r) * 255);
		strip[i * 4 + 3] = (uint8_t)(a * 255);
	}
	ZelImage stripImage = ZelImage_makeFromBuffer(strip, GL_BGRA, (uint32_t)count, 1, ZelImageColorDepth_8, [](void *b) { free(b); });
	if (!stripImage)
	{
		free(strip);
		return nullptr;
	}
	// A shader made for this call alone, so its uniforms need no lock.
	ZelShader shader = makeShader("Map Image Brightness to Gradient Shader", mapColorsFragment);
	ZelShader_retain(shader);
	ZelShader_setUniform_ZelImage(shader, "image", image);
	ZelShader_setUniform_ZelImage(shader, "gradientStrip", stripImage);
	ZelShader_setUniform_ZelReal(shader, "gradientCount", (double)count);
	ZelShader_setUniform_ZelReal(shader, "amount", amount);
	ZelImage result = ZelImageRenderer_render(shader, (uint32_t)image->pixelsWide, (uint32_t)image->pixelsHigh, ZelImage_getColorDepth(image));
	ZelShader_release(shader);
	return result;
}
}
