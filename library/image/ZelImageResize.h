#pragma once
/**
 * Image passes that change an image's geometry: resizing by four sizing
 * modes, and rotation by an angle.
 *
 * ZelImageResize and ZelImageRotate are reference-counted records (ZelHeap.h)
 * holding their shaders; makers return them at count 0. The images returned
 * are new (count 0), GL_TEXTURE_2D, with the input's colour depth and scale factor.
 *
 * Threads: any thread. A resizer or rotator serialises the passes made with
 * it (its lock is taken before the GL lock), so it may be shared, but two
 * users of one resizer wait for each other.
 *
 * Failure: NULL for a NULL image, a texture target other than GL_TEXTURE_2D
 * and GL_TEXTURE_RECTANGLE, a size of 0 or beyond 65,535 pixels (logged) or the GL's limit, or a failed draw.
 */

#include "ZelImage.h"
#include "ZelShader.h"

#include <cstdint>
#include <mutex>

/// How ZelImageResize_resize fits the image into the new size.
enum ZelImageResize_SizingMode
{
	ZelImageResize_Stretch = 0,       ///< fill the new size; the aspect ratio isn't kept
	ZelImageResize_Fit = 1,           ///< the whole image, centred, with transparent bars
	ZelImageResize_Fill = 2,          ///< cover the new size, centred, the excess cut off
	ZelImageResize_Proportional = 3,  ///< shrink to fit within the size (never enlarge); the output takes the resulting size
};

/// A resizer or rotator: its two shaders (retained) and the lock that serialises its passes.
struct ZelImageShaderPair
{
	ZelShader shader2d;    ///< for GL_TEXTURE_2D images
	ZelShader shaderRect;  ///< for GL_TEXTURE_RECTANGLE images
	std::mutex *lock;
};
typedef struct ZelImageShaderPair *ZelImageResize;
typedef struct ZelImageShaderPair *ZelImageRotate;

extern "C" {

ZelImageResize ZelImageResize_make(void);
void ZelImageResize_free(void *resizer);
/// The image drawn into `width` x `height` pixels by `sizingMode` (ZelImageResize_SizingMode).
ZelImage ZelImageResize_resize(ZelImage image, ZelImageResize resizer, int sizingMode, int64_t width, int64_t height);

ZelImageRotate ZelImageRotate_make(void);
void ZelImageRotate_free(void *rotator);
/// The image turned counter-clockwise by `angle` degrees about its centre, at
/// its own pixel size. Without `expandBounds` the output keeps the image's
/// size (corners that turn out are cut off); with it the output grows to the
/// turned image's bounding box. Uncovered pixels are transparent.
ZelImage ZelImageRotate_rotate(ZelImage image, ZelImageRotate rotator, double angle, bool expandBounds);
/// The size (truncated) of the axis-aligned box around a width x height rectangle turned by `radians`.
void ZelImageRotate_getTargetDimensions(unsigned long width, unsigned long height, unsigned long *outWidth, unsigned long *outHeight, float radians);
}

namespace zel::image
{
/// The scale and offset a resize hands its shader, and the output size (changed by the proportional mode).
struct ResizePlacement
{
	float scale[2] = {1, 1};
	float offset[2] = {0, 0};
	int64_t width = 0, height = 0;
};
ResizePlacement resizePlacement(int sizingMode, unsigned long imageWidth, unsigned long imageHeight, int64_t width, int64_t height);
}
