#pragma once
/**
 * The FFmpeg decoder's conversion of decoded video frames to upright RGBA
 * images, run beside the decoding (a private part of ZelFfmpegDecoder).
 *
 * The decoder hands each decoded frame to `Submit` and gets a conversion back
 * at once; the frame is converted and uploaded on the dispatch pool's default
 * queue while the decoder goes on reading and decoding. At most a few
 * conversions of one converter run at a time (each with its own scaling
 * context); the others wait in submission order.
 *
 * Ownership: a conversion made by Submit owns its source frame until it has
 * been converted or given up. `Take` waits for the image and hands over the
 * conversion's reference to it (NULL when the frame could not be converted).
 * `GiveUp` says the image is not wanted: a conversion that has not started is
 * skipped, and an image made anyway is released by whoever finishes last.
 * Each conversion is either taken or given up, once.
 *
 * Threads: Submit, Take, GiveUp and Drain from any thread (the decoder calls
 * them under its own lock). Drain gives up the waiting conversions and waits
 * for the running ones, so that nothing of this converter runs afterwards; a
 * converter is drained before its owner lets go of it.
 *
 * Planar YUV frames (4:2:0, 4:2:2, 4:4:4, NV12, with alpha, in studio or full
 * swing, BT.601 or BT.709 by the frame's colour space) either go to the GPU
 * as they are and are converted there by a GL pass (ZelImageYuv.h), or are
 * converted by the media facility's scaler (ZelPictureRows.h: band by band,
 * or whole by a PictureScaler) with the same coefficients and uploaded as
 * RGBA; see ConvertsYuvOnGpu for the choice. Other formats go to the scaler.
 * This side makes and uploads images; the pixels' conversion is the facility's.
 *
 * Failure: a frame that cannot be converted (no size, an unknown format, no
 * memory, no GL context) gives a NULL image.
 */

#include "ZelImage.h"
#include "ZelPictureRows.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace zel::video
{

/// One frame on its way to becoming an image.
class FrameConversion
{
public:
	explicit FrameConversion(zel::media::Frame source) : source(std::move(source)) {}
	~FrameConversion();
	FrameConversion(const FrameConversion &) = delete;
	FrameConversion &operator=(const FrameConversion &) = delete;

private:
	friend class FrameConverter;
	std::mutex mutex;
	std::condition_variable finishedChanged;
	zel::media::Frame source;
	ZelImage image = nullptr;  ///< one reference, until taken
	bool finished = false;
	bool givenUp = false;
};

/// Pixel buffers of freed images, kept for the next frames of the same size
/// (a new buffer costs the kernel's zeroing of every page on first use).
class PixelBuffers
{
public:
	~PixelBuffers();
	/// A buffer of `bytes` bytes (zel::media::allocateBuffer), or NULL.
	void *Get(size_t bytes);
	/// Keeps `buffer` for later when `pool` is still there and has room, frees it otherwise.
	static void GiveBack(const std::weak_ptr<PixelBuffers> &pool, void *buffer, size_t bytes);

private:
	static constexpr size_t maximumSpare = 4;
	std::mutex mutex;
	size_t spareBytes = 0;
	std::vector<void *> spare;
};

/// The scaler of one conversion at a time of a whole frame, made or remade
/// as needed (frames made band by band use ZelPictureRows' own).
struct Scalers
{
	zel::media::PictureScaler frame;
};

/// Where planar YUV frames become RGBA.
enum class YuvConversion
{
	Automatic,  ///< by the rule of FrameConverter::ConvertsYuvOnGpu
	Gpu,        ///< planes uploaded as they are and converted by a GL pass
	Cpu,        ///< converted by the scaler and uploaded as RGBA
};

class FrameConverter : public std::enable_shared_from_this<FrameConverter>
{
public:
	/// Chooses where YUV frames are converted from now on (for every
	/// converter; Automatic at first). Frames that the GL pass cannot take
	/// (other formats, or when the pass cannot be made) go to the scaler anyway.
	static void SetYuvConversion(YuvConversion conversion);
	/// Whether YUV frames go to the GL pass: when chosen so, or, by default,
	/// unless the GL renders in software (llvmpipe, softpipe, swrast). A
	/// software rasterizer runs the pass on the processor, and there even an
	/// empty pass over a 1080p frame costs several times the scaler's
	/// conversion and RGBA upload together; a GPU runs it for next to nothing
	/// and is sent less than half the bytes.
	static bool ConvertsYuvOnGpu();

	/// A converter running at most `concurrentConversions` conversions at once (at least 1).
	static std::shared_ptr<FrameConverter> Make(unsigned concurrentConversions);
	~FrameConverter();

	/// Starts converting `frame` (taking it over) and returns at once.
	std::shared_ptr<FrameConversion> Submit(zel::media::Frame frame);
	/// Waits for the conversion and returns its image with one reference for the caller.
	static ZelImage Take(FrameConversion &conversion);
	/// The image will not be taken.
	static void GiveUp(FrameConversion &conversion);
	/// Gives up every waiting conversion and waits until none runs.
	void Drain();

	/// The image of `frame`, upright, converted on the calling thread with
	/// `scalers`. Frames of formats that convert row pair by row pair go to the
	/// texture band by band, each band uploaded while it is still in the
	/// processor's cache (the image keeps no CPU copy); others are converted
	/// whole into a buffer of `buffers`, which the image keeps as its CPU copy.
	/// Not retained; NULL when the frame cannot be converted.
	static ZelImage ImageOfFrame(const zel::media::Frame &frame, Scalers &scalers, const std::shared_ptr<PixelBuffers> &buffers);

private:
	explicit FrameConverter(unsigned concurrentConversions) : concurrentConversions(concurrentConversions) {}
	void Run();
	static void Finish(FrameConversion &conversion, ZelImage image);

	const unsigned concurrentConversions;
	std::mutex mutex;
	std::condition_variable idle;
	std::deque<std::shared_ptr<FrameConversion>> waiting;
	unsigned running = 0;
	std::vector<std::unique_ptr<Scalers>> scalers;  ///< contexts no running conversion uses
	const std::shared_ptr<PixelBuffers> buffers = std::make_shared<PixelBuffers>();
};

}
