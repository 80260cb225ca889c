// Resizing and rotation: one full-frame pass each through the image renderer.

#include "ZelImageResize.h"

#include "ZelGlFormat.h"
#include "ZelHeap.h"
#include "ZelImageRenderer.h"
#include "ZelModuleLog.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace
{
// Sides are compared with this as int64_t, before they are narrowed to the uint32_t the renderer
// takes, so a negative or huge side is refused instead of wrapping round.
constexpr int64_t maximumSide = 65535;

// Fragment sources: `header` declares `texture` and the sampling function
// `sampleAt(uv)` (uv from 0 to 1) for the texture target; `body` is shared.
const char *header2d = R"GLSL(#version 120
#include "ZelGlslAlpha.glsl"
varying vec2 fragmentTextureCoordinate;
uniform sampler2D texture;
uniform vec2 textureSize;
vec4 sampleAt(vec2 uv) { return ZelGlsl_sample(texture, uv); }
)GLSL";
// Rectangle textures are addressed in texels, not from 0 to 1, so this sampleAt multiplies by
// textureSize. That lets both bodies work in 0 to 1 for either target.
const char *headerRect = R"GLSL(#version 120
#include "ZelGlslAlpha.glsl"
varying vec2 fragmentTextureCoordinate;
uniform sampler2DRect texture;
uniform vec2 textureSize;
vec4 sampleAt(vec2 uv) { return ZelGlsl_sampleRect(texture, uv * textureSize); }
)GLSL";

// Maps a point of the output back to the image with the offset and scale of resizePlacement.
// Points that fall outside the image become transparent, which is how the bars of the fit mode
// appear.
const char *resizeBody = R"GLSL(
uniform vec2 scale;
uniform vec2 offset;
void main()
{
	vec2 uv = (fragmentTextureCoordinate - offset) * scale;
	if (uv.x < 0. || uv.y < 0. || uv.x > 1. || uv.y > 1.)
		gl_FragColor = vec4(0.);
	else
		gl_FragColor = sampleAt(uv);
}
)GLSL";

// Output pixels, measured from the output's centre, turned back by the angle
// (rotation holds its cosine and sine) give the image pixel they show.
const char *rotateBody = R"GLSL(
uniform vec2 outputSize;
uniform vec2 rotation;
void main()
{
	vec2 p = (fragmentTextureCoordinate - 0.5) * outputSize;
	vec2 q = vec2(p.x * rotation.x + p.y * rotation.y, p.y * rotation.x - p.x * rotation.y);
	vec2 uv = q / textureSize + 0.5;
	if (uv.x < 0. || uv.y < 0. || uv.x > 1. || uv.y > 1.)
		gl_FragColor = vec4(0.);
	else
		gl_FragColor = sampleAt(uv);
}
)GLSL";

// The header has to come first in the joined source, because #version must precede everything
// else. The shader is returned retained; freePair gives that use back.
ZelShader makeShader(const char *name, const char *header, const char *body)
{
	ZelShader shader = ZelShader_make(name);
	std::string fragment = std::string(header) + body;
	ZelShader_addSource(shader, ZelMesh_IndividualTriangles, nullptr, nullptr, fragment.c_str());
	ZelShader_retain(shader);
	return shader;
}

// Both shaders share one body and differ in their header. The pair is registered with its free
// function and returned at count 0. Inside this function the parameter `free` hides the C
// library's free.
ZelImageShaderPair *makePair(const char *name2d, const char *nameRect, const char *body, ZelDeallocateFunction free)
{
	ZelImageShaderPair *pair = new ZelImageShaderPair;
	pair->shader2d = makeShader(name2d, header2d, body);
	pair->shaderRect = makeShader(nameRect, headerRect, body);
	pair->lock = new std::mutex;
	ZelRegisterF(pair, free, "ZelImageResize", __LINE__, __func__, name2d);
	return pair;
}

// Releases the uses taken by makeShader. The lock is deleted too, so no pass may still be running
// with the pair.
void freePair(void *pointer)
{
	ZelImageShaderPair *pair = (ZelImageShaderPair *)pointer;
	ZelShader_release(pair->shader2d);
	ZelShader_release(pair->shaderRect);
	delete pair->lock;
	delete pair;
}

/// The shader for the image's target, or NULL (logged) for another target.
ZelShader shaderFor(ZelImage image, ZelShader shader2d, ZelShader shaderRect)
{
	if (image->glTextureTarget == GL_TEXTURE_2D)
		return shader2d;
	if (image->glTextureTarget == GL_TEXTURE_RECTANGLE)
		return shaderRect;
	// The text belongs to the caller, hence the free after logging.
	char *name = ZelGl_stringForConstant((GLenum)image->glTextureTarget);
	ZEL_LOG_ERROR("Unknown texture target %s.", name);
	free(name);
	return nullptr;
}

bool sizeIsDrawable(int64_t width, int64_t height)
{
	if (width > 0 && height > 0 && width <= maximumSide && height <= maximumSide)
		return true;
	ZEL_LOG_ERROR("Can't make an image of %lldx%lld pixels.", (long long)width, (long long)height);
	return false;
}
}

// Plain arithmetic, without the GL. The shader computes uv = (output point - offset) * scale, so
// stretching keeps the default scale 1 and offset 0. The image's sides and the requested sides
// must not be 0, since they are divided by.
zel::image::ResizePlacement zel::image::resizePlacement(int sizingMode, unsigned long imageWidth, unsigned long imageHeight, int64_t width, int64_t height)
{
	ResizePlacement placement;
	const float W = (float)imageWidth, H = (float)imageHeight;
	if (sizingMode == ZelImageResize_Proportional)
	{
		// The width is limited first, then the height of the already shrunk size; both steps only
		// shrink, so the first limit still holds after the second. For 400x300 into 100x50, the
		// width step gives 100x75 and the height step 66x50 (66.67 truncated).
		int64_t w = (int64_t)imageWidth, h = (int64_t)imageHeight;
		if (w > width)
		{
			h = (int64_t)((float)h * ((float)width / (float)w));
			w = width;
		}
		if (h > height)
		{
			w = (int64_t)((float)w * ((float)height / (float)h));
			h = height;
		}
		// Truncation can take a thin side to 0: 1000x1 into 100x100 gives a height of 0.1, which
		// is raised to 1 here.
		width = w < 1 ? 1 : w;
		height = h < 1 ? 1 : h;
	}
	placement.width = width;
	placement.height = height;
	// The magnifications at which the image's width, or its height, exactly fills the output.
	const float wr = (float)width / W, hr = (float)height / H;
	// Matches the widths, so the image is H * wr high in the output. Fitting 200x100 into 100x100
	// makes it 50 high: scale 2, offset 0.25, bars above and below. When filling, the same
	// formulas crop: 100x200 into 100x100 gives scale 0.5 and offset -0.5, which shows the image
	// from 0.25 to 0.75.
	auto barsTopAndBottom = [&] {
		placement.scale[1] = (float)height / (H * wr);
		placement.offset[1] = ((float)height - H * wr) / 2 / (float)height;
	};
	auto barsLeftAndRight = [&] {
		placement.scale[0] = (float)width / (W * hr);
		placement.offset[0] = ((float)width - W * hr) / 2 / (float)width;
	};
	// Fitting takes the smaller magnification and filling the larger one. The proportional mode
	// needs neither, as its output already has the image's shape.
	if (sizingMode == ZelImageResize_Fit)
	{
		if (hr > wr && (float)height > H * wr)
			barsTopAndBottom();
		else
			barsLeftAndRight();
	}
	else if (sizingMode == ZelImageResize_Fill)
	{
		if (wr > hr)
			barsTopAndBottom();
		else
			barsLeftAndRight();
	}
	return placement;
}

extern "C" {

ZelImageResize ZelImageResize_make(void)
{
	return makePair("Resize Image Shader", "Resize Image Shader (Rect)", resizeBody, ZelImageResize_free);
}

void ZelImageResize_free(void *resizer)
{
	freePair(resizer);
}

ZelImage ZelImageResize_resize(ZelImage image, ZelImageResize resizer, int sizingMode, int64_t width, int64_t height)
{
	if (!image || !resizer)
		return nullptr;
	// The range test relies on the sizing modes being consecutive values.
	if (sizingMode < ZelImageResize_Stretch || sizingMode > ZelImageResize_Proportional)
	{
		ZEL_LOG_ERROR("Unknown sizing mode %d.", sizingMode);
		return nullptr;
	}
	if (!sizeIsDrawable(width, height))
		return nullptr;
	ZelShader shader = shaderFor(image, resizer->shader2d, resizer->shaderRect);
	if (!shader)
		return nullptr;
	zel::image::ResizePlacement placement = zel::image::resizePlacement(sizingMode, image->pixelsWide, image->pixelsHigh, width, height);

	// Uniforms are state of the shared shader, so the lock is held from the first one set until
	// the draw is done and the image is let go.
	std::lock_guard<std::mutex> guard(*resizer->lock);
	ZelShader_setUniform_ZelImage(shader, "texture", image);
	ZelShader_setUniform_ZelPoint2d(shader, "textureSize", ZelPoint2d{(float)image->pixelsWide, (float)image->pixelsHigh});
	ZelShader_setUniform_ZelPoint2d(shader, "scale", ZelPoint2d{placement.scale[0], placement.scale[1]});
	ZelShader_setUniform_ZelPoint2d(shader, "offset", ZelPoint2d{placement.offset[0], placement.offset[1]});
	ZelShader_setTransparent(shader, sizingMode == ZelImageResize_Fit);
	// The size comes from the placement, not from the arguments, because the proportional mode
	// changes it.
	ZelImage result = ZelImageRenderer_render(shader, (uint32_t)placement.width, (uint32_t)placement.height, ZelImage_getColorDepth(image));
	// The shader holds no image between passes.
	ZelShader_setUniform_ZelImage(shader, "texture", nullptr);
	return result;
}

ZelImageRotate ZelImageRotate_make(void)
{
	return makePair("Rotate Image Shader", "Rotate Image Shader (Rect)", rotateBody, ZelImageRotate_free);
}

void ZelImageRotate_free(void *rotator)
{
	freePair(rotator);
}

// The corner at the origin stays there when turned, so the extremes start at 0 and three corners
// are enough. A 100x100 square at 45 degrees spans 0 to 141.4 by -70.7 to 70.7, giving 141x141.
// The corners turn the opposite way from the picture, which gives a box of the same size.
void ZelImageRotate_getTargetDimensions(unsigned long width, unsigned long height, unsigned long *outWidth, unsigned long *outHeight, float radians)
{
	float minX = 0, maxX = 0, minY = 0, maxY = 0;
	const double c = cos((double)radians), s = sin((double)radians);
	const double corners[3][2] = {{(double)width, 0}, {(double)width, (double)height}, {0, (double)height}};
	for (const auto &corner : corners)
	{
		float x = (float)(corner[0] * c + corner[1] * s);
		float y = (float)(corner[1] * c - corner[0] * s);
		// False only for NaN, so an angle without a sine and cosine gives 0 x 0.
		if (x == x)
		{
			minX = fminf(minX, x);
			maxX = fmaxf(maxX, x);
		}
		if (y == y)
		{
			minY = fminf(minY, y);
			maxY = fmaxf(maxY, y);
		}
	}
	if (outWidth)
		*outWidth = (unsigned long)(maxX - minX);
	if (outHeight)
		*outHeight = (unsigned long)(maxY - minY);
}

ZelImage ZelImageRotate_rotate(ZelImage image, ZelImageRotate rotator, double angle, bool expandBounds)
{
	// The last test is true for a NaN angle, which has no direction to turn to.
	if (!image || !rotator || !(angle == angle))
		return nullptr;
	ZelShader shader = shaderFor(image, rotator->shader2d, rotator->shaderRect);
	if (!shader)
		return nullptr;
	// Quarter turns are exact, so that their pixels land on pixel centres.
	double c, s;
	double quarters = angle / 90;
	bool quarterTurn = quarters == std::floor(quarters);
	if (quarterTurn)
	{
		static const double cosines[4] = {1, 0, -1, 0}, sines[4] = {0, 1, 0, -1};
		// fmod keeps the sign of its argument, so 4 is added before the remainder is taken. For
		// -90 degrees, -1 becomes 3 (cosine 0, sine -1); for 450 degrees, 5 becomes 1.
		int turn = (int)(((int64_t)std::fmod(quarters, 4) + 4) % 4);
		c = cosines[turn];
		s = sines[turn];
	}
	else
	{
		c = cos(M_PI * angle / 180);
		s = sin(M_PI * angle / 180);
	}
	unsigned long width = image->pixelsWide, height = image->pixelsHigh;
	if (expandBounds)
	{
		if (quarterTurn)
		{
			// The sine comes from the table here, so comparing it with 0 is exact. Odd quarter
			// turns swap the sides: 640x480 becomes 480x640, with no rounding through the bounding
			// box.
			if (s != 0)
				std::swap(width, height);
		}
		else
			ZelImageRotate_getTargetDimensions(image->pixelsWide, image->pixelsHigh, &width, &height, (float)(M_PI * angle / 180));
	}
	// Checked after the expansion, because the bounding box can exceed the limit when the image
	// itself doesn't.
	if (!sizeIsDrawable((int64_t)width, (int64_t)height))
		return nullptr;
	// The output is covered exactly by the image only for a half turn or a quarter turn into its own shape.
	bool covered = quarterTurn && (s == 0 ? width == image->pixelsWide && height == image->pixelsHigh
										 : width == image->pixelsHigh && height == image->pixelsWide);

	std::lock_guard<std::mutex> guard(*rotator->lock);
	ZelShader_setUniform_ZelImage(shader, "texture", image);
	ZelShader_setUniform_ZelPoint2d(shader, "textureSize", ZelPoint2d{(float)image->pixelsWide, (float)image->pixelsHigh});
	ZelShader_setUniform_ZelPoint2d(shader, "outputSize", ZelPoint2d{(float)width, (float)height});
	// The cosine goes in x and the sine in y, as rotateBody reads them.
	ZelShader_setUniform_ZelPoint2d(shader, "rotation", ZelPoint2d{(float)c, (float)s});
	ZelShader_setTransparent(shader, !covered);
	ZelImage result = ZelImageRenderer_render(shader, (uint32_t)width, (uint32_t)height, ZelImage_getColorDepth(image));
	ZelShader_setUniform_ZelImage(shader, "texture", nullptr);
	return result;
}
}
