#pragma once
/**
 * Private to platform/media (its tests and benchmarks aside).
 *
 * ZelPictureReduce: a planar 8-bit YUV picture made smaller by a whole factor
 * (the same across and down) straight into 8-bit BGRA rows, each pixel the
 * average of the square of pixels it covers, in one pass and without a
 * scaler's filter tables (a 1080p movie in a 960x540 window, a 4K one in a
 * 1920x1080 or 960x540 one). Chroma is averaged over the same square, as
 * sited at its centre.
 *
 * Colours follow the picture's YUV matrix and range as ZelPictureRows does
 * (BT.709 when the picture says so, BT.601 otherwise; full range for the "J"
 * formats and frames that say so, studio swing otherwise), alpha 255; each
 * channel within 1 of the exact average converted.
 *
 * Ownership: nothing is kept; the rows of each output row are made in
 * buffers of the calling thread's own, reused from call to call.
 * Threads: any thread; calls on different threads are independent.
 * Failure: `reducePicture` gives false, writing nothing, for what it doesn't
 * take (a format other than 4:2:0, 4:2:2 or 4:4:4 planar, a size that is
 * not the picture's divided by a whole factor, a factor that doesn't cover
 * whole chroma samples); the caller then scales some other way.
 */

#include <cstddef>
#include <cstdint>

struct AVFrame;

namespace zel::media
{

/// The whole factor by which `frame` reduces to `width` x `height` and that
/// reducePicture takes; 0 when there is none.
uint32_t reductionFactor(const AVFrame *frame, uint32_t width, uint32_t height);

/// Writes `frame` reduced to `width` x `height` as BGRA rows top first,
/// `bytesPerRow` apart, into `pixels`; false when it can't (see above).
bool reducePicture(const AVFrame *frame, uint32_t width, uint32_t height, uint8_t *pixels, size_t bytesPerRow);

}
