#pragma once
/**
 * Image filters drawn on the GPU: blurs (two-pass, directional and radial,
 * with four kernel shapes, an optional mask and a quality setting) and the
 * gradient map (ZelImage_mapColors).
 *
 * ZelImageBlur is a reference-counted record (ZelHeap.h) holding its two
 * shaders; ZelImageBlur_make returns it at count 0. The images returned are
 * new (count 0), except that a blur of radius below 0.0001 returns the input
 * itself and ZelImage_mapColors without colours returns the input itself.
 *
 * Threads: any thread. A blur object serialises the passes made with it.
 * Failure: NULL for a NULL image or a failed draw (logged by the renderer).
 */

#include "ZelImage.h"
#include "ZelList_ZelColor.h"
#include "ZelShader.h"

#include <cstdint>
#include <mutex>
#include <vector>

/// Kernel shapes.
enum ZelImageBlur_Shape
{
	ZelImageBlur_Gaussian = 0,
	ZelImageBlur_Linear = 1,
	ZelImageBlur_Box = 2,
	ZelImageBlur_Disc = 3,
};

struct _ZelImageBlur
{
	ZelShader blurShader;      ///< weighted samples along a direction, or around a centre
	ZelShader discBlurShader;  ///< a circular kernel sampled on a grid
	std::mutex *lock;
};
typedef struct _ZelImageBlur *ZelImageBlur;

extern "C" {

ZelImageBlur ZelImageBlur_make(void);
void ZelImageBlur_free(void *blur);
/// Blurs by `radius` points (times the image's scale factor) in both
/// directions; `quality` 0...1 trades samples for noise; `mask` (or NULL)
/// scales the radius by its lightness per pixel; `expandBounds` grows the
/// output so that the blur spreads past the image's edges (a transparent margin).
ZelImage ZelImageBlur_blur(ZelImageBlur blur, ZelImage image, ZelImage mask, int shape, double radius, double quality, bool expandBounds);
/// One pass along `angle` degrees; both ways when `symmetric`.
ZelImage ZelImageBlur_blurDirectionally(ZelImageBlur blur, ZelImage image, ZelImage mask, int shape, double radius, double quality, double angle, bool symmetric, bool expandBounds);
/// One pass around `center` (scene coordinates of the image): spinning when
/// `dispersion` is 1, zooming otherwise; `symmetry` 0 one way, 1 the other, 2 both.
ZelImage ZelImageBlur_blurRadially(ZelImageBlur blur, ZelImage image, ZelImage mask, int shape, ZelPoint2d center, double radius, double quality, double dispersion, int symmetry, bool expandBounds);
/// A gaussian blur of quality 1 with a blur object of its own.
ZelImage ZelImage_blur(ZelImage image, double radius);
/// The kernel as a count x 1 image of 32-bit luminance; weight i belongs to a distance of i pixels.
ZelImage ZelImageBlur_calculateWeights(int shape, double radius);

/// Each pixel replaced by the colour its brightness (of the un-premultiplied
/// colour) selects from `colors` (straight alpha; the first for black, the
/// last for white), mixed with the pixel's own colour by `amount` (0 keeps
/// it, 1 takes the gradient's) and kept at the pixel's alpha. Transparent pixels stay transparent.
ZelImage ZelImage_mapColors(ZelImage image, ZelList_ZelColor colors, double amount);
}

namespace zel::image
{
/// The kernel weights of ZelImageBlur_calculateWeights, at most 16384.
std::vector<float> blurWeights(int shape, double radius);
}
