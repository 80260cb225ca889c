#pragma once
/**
 * ZelPictureRows: a decoded picture's rows as 8-bit RGBA or BGRA, upright
 * (the image library's order: the bottom row first), made band by band into
 * buffers of the caller's, so that a converted picture never has to sit in
 * memory whole: a band is made while its buffer is still in the processor's
 * cache and goes on (to a texture) from there.
 *
 * Colours follow the picture's own YUV matrix (BT.709 when it says so,
 * BT.601 otherwise, unstated included) and range (full for the "J" formats
 * and for frames that say so, studio swing otherwise).
 *
 * Formats of whole chroma row pairs (4:2:0 and 4:2:2 planar, with or without
 * alpha) at even heights are made a band of about 256 KB at a time; every
 * other format the scaler takes is made in one band of the whole picture
 * (bandRows() is then the height: a caller may rather give a buffer of its
 * own for it than keep one of that size).
 *
 * Ownership: `make` references the frame's buffers (no copy) until the rows
 * go. Threads: one caller at a time per PictureRows; the scalers used are the
 * calling thread's own (kept per thread, so a band costs no scaler set-up).
 * Failure: `make` gives NULL for a frame without size or of a format the
 * scaler can't read; `fill` gives false when the scaler fails.
 */

#include "ZelMovieReader.h"

#include <cstddef>
#include <cstdint>
#include <memory>

struct AVFrame;
struct SwsContext;

namespace zel::media
{

class PictureRows : public ZelMoviePicture
{
public:
	enum class Order
	{
		Rgba,
		Bgra,
	};

	/// The rows of `frame`, or NULL (see above).
	static std::shared_ptr<PictureRows> make(const AVFrame *frame, Order order);
	~PictureRows() override;
	PictureRows(const PictureRows &) = delete;
	PictureRows &operator=(const PictureRows &) = delete;

	uint32_t width() const { return pixelsWide; }
	uint32_t height() const { return pixelsHigh; }
	/// The rows of each band `fill` takes (the last band may have fewer).
	uint32_t bandRows() const override { return rowsPerBand; }
	/// Writes the rows `firstRow` to `firstRow + rowCount - 1` (counted from
	/// the bottom), `bytesPerRow` apart, into `pixels`: a band, so `firstRow`
	/// is a multiple of bandRows and `rowCount` is bandRows or what is left.
	bool fill(uint32_t firstRow, uint32_t rowCount, void *pixels, size_t bytesPerRow) const override;
	/// Writes the whole picture scaled to `width` x `height` (the area each
	/// pixel covers averaged when smaller, bilinear when larger), 8-bit
	/// BGRA rows top first (a window's order), `bytesPerRow` apart, into
	/// `pixels`, in one pass from the decoded picture; false when the scaler can't.
	bool drawScaled(uint32_t width, uint32_t height, void *pixels, size_t bytesPerRow) const override;
	/// Whether every pixel of the picture is opaque (its format has no alpha).
	bool isOpaque() const override { return opaque; }

private:
	PictureRows() = default;
	AVFrame *frame = nullptr;
	Order order = Order::Bgra;
	uint32_t pixelsWide = 0, pixelsHigh = 0, rowsPerBand = 0;
	bool inBands = false;
	bool opaque = true;
};

/// Whether `frame` holds full-range YUV (a "J" format, or a frame that says so).
bool isFullRangePicture(const AVFrame *frame);

/// Runs `scaler` over the `sourceRows` rows at `source` into its `rowCount`
/// output rows of `rowBytes` each (4-byte pixels): the first at `pixels`,
/// each next one `stride` bytes on (negative: upwards). Gives what sws_scale
/// gives: the rows made, or 0 or less when it failed.
///
/// The scaler's vector code writes a row in whole groups of 64 bytes: up to
/// 60 bytes past the end of a row of another length, over the start of the
/// row before when rows go upwards, and past the last row into memory that
/// isn't the picture's. Rows that are not whole groups are therefore made
/// in a buffer of the scaler's own, with that room, and copied out.
int scaleRows(SwsContext *scaler, const uint8_t *const source[4], const int sourceStrides[4], int sourceRows, uint8_t *pixels, ptrdiff_t stride,
			  size_t rowBytes, int rowCount);

/// Gives `scaler` the YUV matrix and range of `frame` (a scaler assumes BT.601
/// and takes the range from the format alone), when they differ from its own.
/// Nothing for RGB formats and for a NULL scaler.
void matchPictureColors(SwsContext *scaler, const AVFrame *frame);

}
