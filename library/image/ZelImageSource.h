#pragma once
/**
 * Deferred images: images whose texture is made only when something needs
 * it, from a source that can also draw its picture at any size without a GPU.
 *
 * A movie's frame becomes such an image: while no GL consumer has asked for
 * its texture (a draw, a read-back, a copy), the decoded picture is all it
 * holds, and a window that shows nothing but that picture can draw it scaled
 * straight into its pixels (ZelSceneRenderer_drawAsPixels). The first call of
 * ZelImage_getTexture makes and fills the texture from the source, once, and
 * lets the source go; from then on the image is like any other.
 *
 * Ownership: the image keeps its source (shared) until its texture is filled
 * or the image is freed. Threads: any; the fill takes the GL (an aside block,
 * or the block the caller is in) and concurrent askers wait for one fill.
 * Failure: a source that can't fill its rows leaves the image without a
 * texture (ZelImage_getTexture gives 0, logged once per image).
 */

#include "ZelImage.h"

#include <cstddef>
#include <cstdint>
#include <memory>

/// What a deferred image is made from.
class ZelImageSource
{
public:
	virtual ~ZelImageSource() = default;
	/// The rows per band that fillRows takes (the last band may have fewer).
	virtual uint32_t bandRows() const = 0;
	/// The image's rows, bottom first, in its client format: as ZelImage_RowFiller.
	virtual bool fillRows(uint32_t firstRow, uint32_t rowCount, void *pixels, size_t bytesPerRow) = 0;
	/// The whole picture scaled to `width` x `height`, 8-bit BGRA rows top first.
	virtual bool drawScaled(uint32_t width, uint32_t height, void *pixels, size_t bytesPerRow) = 0;
	/// Whether every pixel is opaque.
	virtual bool isOpaque() const = 0;
};

/// A deferred image of `pixelsWide` x `pixelsHigh` 8-bit pixels of client
/// format `format` (GL_BGRA or GL_RGBA) drawn from `source`. NULL (logged)
/// for a zero size, a size beyond the texture pool's, another format or no source.
ZelImage ZelImage_makeDeferred(GLenum format, uint32_t pixelsWide, uint32_t pixelsHigh, std::shared_ptr<ZelImageSource> source);
/// The source of a deferred image whose texture isn't made yet; NULL otherwise.
std::shared_ptr<ZelImageSource> ZelImage_getDeferredSource(ZelImage image);
