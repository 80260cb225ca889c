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
 * PictureScaler makes a whole picture into upright RGBA rows in one buffer,
 * for formats that don't go band by band.
 *
 * Ownership: `make` references the frame's buffers (no copy) until the rows
 * go. Threads: one caller at a time per PictureRows; the scalers used are the
 * calling thread's own (kept per thread, so a band costs no scaler set-up).
 * Failure: `make` gives NULL for a frame without size or of a format the
 * scaler can't read; `fill` and `scale` give false or 0 when the scaler fails.
 */

#include "ZelMedia.h"
#include "ZelMovieReader.h"

#include <cstddef>
#include <cstdint>
#include <memory>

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
	static std::shared_ptr<PictureRows> make(const Frame &frame, Order order);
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
	Frame frame;
	Order order = Order::Bgra;
	uint32_t pixelsWide = 0, pixelsHigh = 0, rowsPerBand = 0;
	bool inBands = false;
	bool opaque = true;
};

/// Whole pictures made into upright 8-bit RGBA rows (bottom first) by a
/// scaler of its own, made when first needed and remade when the pictures'
/// size or format changes. One thread at a time.
class PictureScaler
{
public:
	PictureScaler() = default;
	~PictureScaler();
	PictureScaler(const PictureScaler &) = delete;
	PictureScaler &operator=(const PictureScaler &) = delete;

	/// Whether a scaler has been made.
	bool isMade() const { return scaler != nullptr; }
	/// Makes (or keeps) the scaler for pictures like `frame`; false when it can't.
	bool prepare(const Frame &frame);
	/// Writes `frame`, after prepare, as rows of width × 4 bytes with no gap
	/// into `pixels`: upright, turned over on the way by the scaler. Formats
	/// it can't turn over come top first instead, with `upright` false, for
	/// the caller to turn over. Gives the rows made, or 0 or less on failure.
	int scale(const Frame &frame, uint8_t *pixels, bool *upright);

private:
	void *scaler = nullptr;  ///< the libraries' scaling context
};

}
