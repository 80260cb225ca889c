#pragma once
/**
 * Images made from planar YUV pictures on the GPU.
 *
 * The planes go to the GPU as they are (one byte per sample: 1.5 bytes a
 * pixel for 4:2:0 instead of 4 for RGBA) and a fragment pass turns them into
 * an 8-bit RGBA image, the same kind of image ZelImage_makeFromBuffer makes
 * from RGBA bytes. The pass runs aside (ZelGlContext_performAside), so that
 * pictures of several threads convert at once.
 *
 * Conversion: each chroma sample stands for the whole block of luma samples
 * it covers (no interpolation between chroma samples), the way the scaler
 * converts a picture to RGBA at its own size; studio-swing ("limited",
 * Y 16-235, chroma 16-240) or full-swing samples; BT.601 or BT.709
 * coefficients. The alpha plane, when there is one, is kept as it is
 * (straight alpha, not premultiplied); without one, alpha is opaque.
 *
 * Orientation: planes are given with their top row first; the image, as every
 * image, has its bottom row first, so the picture comes out upright.
 *
 * Threads: any thread. Failure: NULL for a zero size; NULL (logged) for a
 * size beyond the texture pool's, plane rows the GL cannot read (a missing
 * plane, a stride that isn't positive, interleaved chroma at an odd stride,
 * subsampling beyond 4), a pass that cannot be made (the first failure is
 * logged; later calls give NULL at once) and GL errors.
 *
 * Memory: each context that ran the pass keeps its plane textures, remade
 * when the picture size changes (about 3 MB for a 1080p 4:2:0 picture).
 */

#include "ZelImage.h"

#include <cstdint>

/// The coefficients that turn YUV into RGB.
enum ZelImageYuvMatrix
{
	ZelImageYuvMatrix_BT601 = 0,
	ZelImageYuvMatrix_BT709 = 1,
};

/// A YUV picture in memory, rows top first.
struct ZelImageYuvPlanes
{
	uint32_t pixelsWide = 0;
	uint32_t pixelsHigh = 0;
	/// Y; Cb (or Cb and Cr interleaved, Cb first); Cr (NULL when interleaved); alpha (NULL: opaque).
	const uint8_t *planes[4] = {};
	/// Bytes from one row of each plane to the next.
	int32_t bytesPerRow[4] = {};
	/// Chroma subsampling as powers of 2 (4:2:0: 1 and 1; 4:2:2: 1 and 0; 4:4:4: 0 and 0).
	uint8_t chromaShiftX = 0;
	uint8_t chromaShiftY = 0;
	bool interleavedChroma = false;
	bool fullRange = false;
	ZelImageYuvMatrix matrix = ZelImageYuvMatrix_BT601;
};

/// A new 8-bit RGBA image (count 0) of the picture, or NULL (see above).
ZelImage ZelImage_makeFromYuvPlanes(const ZelImageYuvPlanes &picture);
/// False once the pass has failed to be made (no context, a shader the GL
/// refuses, a framebuffer it cannot draw into): ZelImage_makeFromYuvPlanes then gives NULL at once.
bool ZelImage_canMakeFromYuvPlanes(void);
