#pragma once
/**
 * ZelMedia: the building blocks of movie reading over the system's media
 * libraries (FFmpeg: libavformat, libavcodec, libavutil, libswresample), on
 * which both movie decoders stand: a demuxer opened from a URL, a path or
 * bytes in memory, its packets, decoders and their frames, a resampler, time
 * conversions, aligned buffers, and the route of the libraries' log into the
 * program's; pictures become rows through libswscale in ZelPictureRows.h. The
 * libraries' own records stay inside this facility; each class here owns one
 * of them.
 *
 * Numbers are the libraries' own: times in ticks of a stream's time base
 * (noTime when there is none), results as their codes (0 or more: done;
 * negative: an error, whose text errorText gives; errorAgain: more input is
 * needed first; errorEnd: the end).
 *
 * Ownership: each object frees what it holds when it goes; objects move and
 * are never copied (Frame::reference makes a second frame on the same
 * buffers). A decoder reads its stream's parameters from the demuxer it was
 * made from, which stays open until the decoder has been configured.
 *
 * Threads: one thread at a time per object; different objects are
 * independent (a decoder's frame threads are the libraries' own). The log
 * route may be installed from any thread, once or more.
 *
 * Failure: calls give a code or false and log nothing: the caller says what
 * failed. Input from bytes in memory never makes the libraries open anything
 * else (another file, the network): a format that would (a playlist, a list
 * of files) fails there instead.
 */

#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zel::media
{

/// A fraction: a time base (seconds per tick) or a rate.
struct Rational
{
	int num = 0;
	int den = 1;
};

/// "No time": a packet or frame that states none.
constexpr int64_t noTime = INT64_MIN;
/// Ticks per second of the containers' own times (a demuxer's duration).
constexpr int containerTicksPerSecond = 1000000;

constexpr int errorAgain = -EAGAIN;
constexpr int errorNoEntry = -ENOENT;
constexpr int errorNoMemory = -ENOMEM;
/// The end of the input.
constexpr int errorEnd = -static_cast<int>(uint32_t('E') | uint32_t('O') << 8 | uint32_t('F') << 16 | uint32_t(' ') << 24);
/// The libraries' text of `code`.
std::string errorText(int code);

/// `t` ticks of `from` in ticks of `to`, rounded to the nearest (halves away from 0).
int64_t rescale(int64_t t, Rational from, Rational to);
/// a × b / c without overflow on the way, rounded to the nearest; INT64_MIN when it overflows.
int64_t rescale(int64_t a, int64_t b, int64_t c);
/// a × b / c rounded up.
int64_t rescaleUp(int64_t a, int64_t b, int64_t c);
inline double toDouble(Rational r) { return static_cast<double>(r.num) / static_cast<double>(r.den); }
inline Rational inverse(Rational r) { return Rational{r.den, r.num}; }

/// Bytes aligned for the libraries' vector code (and scaled pictures), or NULL; freed by freeBuffer.
void *allocateBuffer(size_t bytes);
void freeBuffer(void *buffer);

enum class MediaType
{
	Other,
	Video,
	Audio,
};

/// A decoder's kinds of threading, as the libraries number them.
constexpr int threadsByFrame = 1;
constexpr int threadsBySlice = 2;

/// Picture formats this program names (others are Other).
enum class PixelFormat
{
	Other,
	Yuv420p,
	Yuvj420p,
	Yuv422p,
	Yuvj422p,
	Yuv444p,
	Yuvj444p,
	Yuva420p,
	Yuva422p,
	Yuva444p,
	Nv12,
	Rgba,
	Bgra,
};

/// The name the libraries give `format`.
const char *nameOf(PixelFormat format);

/// How a picture's YUV stands for colours.
enum class YuvMatrix
{
	Bt601,
	Bt709,
};

/// An 8-bit YUV picture's planes as they are stored.
struct YuvPlanes
{
	uint32_t width = 0, height = 0;
	/// Y; Cb (or Cb and Cr interleaved, Cb first); Cr (NULL when interleaved); alpha (NULL: opaque).
	const uint8_t *planes[4] = {};
	/// Bytes from one row of each plane to the next (each above 0).
	int32_t bytesPerRow[4] = {};
	/// Chroma subsampling as powers of 2 (4:2:0: 1 and 1; 4:2:2: 1 and 0; 4:4:4: 0 and 0).
	uint8_t chromaShiftX = 0, chromaShiftY = 0;
	bool interleavedChroma = false;
	bool fullRange = false;
	YuvMatrix matrix = YuvMatrix::Bt601;
};

/// Where a movie's bytes come from.
struct Source
{
	/// A URL or a path; for bytes, only the name that messages quote.
	std::string url;
	/// When set, the movie is these bytes (no file is read).
	std::shared_ptr<const std::vector<uint8_t>> bytes;
};

/// One packet of a stream: compressed data with its times.
class Packet
{
public:
	/// A packet record to read into, or an empty one (false) when there is no memory.
	static Packet make();
	Packet() = default;
	~Packet();
	Packet(Packet &&other) noexcept : packet(std::exchange(other.packet, nullptr)) {}
	Packet &operator=(Packet &&other) noexcept;
	Packet(const Packet &) = delete;
	Packet &operator=(const Packet &) = delete;

	explicit operator bool() const { return packet != nullptr; }
	int stream() const;
	int64_t pts() const;
	int64_t dts() const;
	int64_t duration() const;
	bool isKey() const;
	const uint8_t *data() const;
	int size() const;
	/// Lets go of the data (the record stays, to read into again).
	void unref();

private:
	friend struct Access;
	void *packet = nullptr;
};

/// One decoded picture or piece of sound.
class Frame
{
public:
	/// A frame record to decode into, or an empty one (false) when there is no memory.
	static Frame make();
	/// A picture of `format` (not Other) and size, its bytes left as they come, with
	/// `matrix` and, when `fullRange`, full-swing YUV stated; empty when it can't be made.
	/// Its planes are written through plane().
	static Frame makePicture(PixelFormat format, int width, int height, YuvMatrix matrix = YuvMatrix::Bt601, bool fullRange = false);
	Frame() = default;
	~Frame();
	Frame(Frame &&other) noexcept : frame(std::exchange(other.frame, nullptr)) {}
	Frame &operator=(Frame &&other) noexcept;
	Frame(const Frame &) = delete;
	Frame &operator=(const Frame &) = delete;

	explicit operator bool() const { return frame != nullptr; }
	/// A second frame on the same buffers, or an empty one.
	Frame reference() const;
	/// Lets go of the buffers (the record stays, to decode into again).
	void unref();

	/// The best guess of its presentation time (noTime when there is none).
	int64_t bestEffortTimestamp() const;
	/// The duration its packet stated (0 when none).
	int64_t packetDuration() const;

	int width() const;
	int height() const;
	PixelFormat pixelFormat() const;
	/// The libraries' name of its pixel format ("none" when it has none).
	const char *pixelFormatName() const;
	int planeCount() const;
	/// Plane `index`'s bytes and the bytes from one of its rows to the next
	/// (negative: stored from the last row up), and its rows.
	uint8_t *plane(int index) const;
	int bytesPerRow(int index) const;
	int planeRows(int index) const;
	/// Its planes when it is 8-bit planar YUV (4:2:0, 4:2:2 or 4:4:4, with or
	/// without alpha, or NV12) stored top down; false otherwise.
	bool yuvPlanes(YuvPlanes &planes) const;

	int sampleCount() const;
	int sampleRate() const;
	int channelCount() const;

private:
	friend struct Access;
	void *frame = nullptr;
};

/// One opened movie: its container, streams and packets.
class Demuxer
{
public:
	using Options = std::vector<std::pair<std::string, std::string>>;

	Demuxer();
	~Demuxer();
	Demuxer(Demuxer &&other) noexcept;
	Demuxer &operator=(Demuxer &&other) noexcept;
	Demuxer(const Demuxer &) = delete;
	Demuxer &operator=(const Demuxer &) = delete;

	/// Opens `source` (closing what was open) and reads its header, with
	/// the demuxer options `options` (such as {"rtsp_transport", "tcp"}).
	int open(const Source &source, const Options &options = {});
	bool isOpen() const;
	/// Reads into the movie as far as needed to know its streams' details.
	int findStreamInfo();

	unsigned streamCount() const;
	MediaType streamType(unsigned stream) const;
	Rational timeBase(unsigned stream) const;
	/// In the stream's ticks; noTime when not stated.
	int64_t streamDuration(unsigned stream) const;
	/// The coded picture size of a video stream.
	int width(unsigned stream) const;
	int height(unsigned stream) const;
	/// The libraries' guess of a video stream's frame rate ({0, 1} when none).
	Rational guessedFrameRate(unsigned stream) const;

	/// The container's duration in containerTicksPerSecond; noTime when not stated.
	int64_t duration() const;
	/// Whether the input is no file (a network stream): it can't be repositioned.
	bool readsNoFile() const;

	/// What the container is, for a debug log line.
	struct Description
	{
		int contextFlags = 0;
		bool hasFormat = false;
		std::string name, longName;
		int formatFlags = 0;
		int rawCodec = 0;
	};
	Description describe() const;

	/// The next packet of any stream into `packet` (made with Packet::make).
	int read(Packet &packet);
	/// Goes to the key frame at or before `time` (ticks of `stream`).
	int seekBackTo(int stream, int64_t time);

private:
	friend struct Access;
	struct Input;
	std::unique_ptr<Input> input;
};

/// A stream's decoder.
class Decoder
{
public:
	struct Settings
	{
		/// Threads, and their kinds (threadsByFrame, threadsBySlice): -1 leaves the libraries' default.
		int threadCount = -1;
		int threadTypes = -1;
		/// Tells the decoder its packets' time base (the stream's).
		bool packetTimeBase = false;
		/// Asks for planar float samples.
		bool planarFloat = false;
		/// The most pixels a picture may have: larger ones are refused by the
		/// decoder before it allocates them (0 leaves the libraries' default).
		int64_t largestPicture = 0;
	};

	Decoder();
	~Decoder();
	Decoder(Decoder &&other) noexcept;
	Decoder &operator=(Decoder &&other) noexcept;
	Decoder(const Decoder &) = delete;
	Decoder &operator=(const Decoder &) = delete;

	/// Looks for the codec of stream `stream` and makes its context (a plain
	/// one when no codec was found: open then fails); false when no context could be made.
	bool make(const Demuxer &demuxer, unsigned stream);
	bool codecFound() const;
	/// The codec's names (empty when none was found), and the name of the stream's codec id.
	const char *codecName() const;
	const char *codecLongName() const;
	const char *codecIdName() const;
	/// Takes the stream's parameters, then `settings`.
	int configure(const Settings &settings);
	/// -1 when no codec was found.
	int open();

	/// `packet` NULL: the end of the input, after which the decoder gives out what it holds.
	int send(const Packet *packet);
	int receive(Frame &frame);
	/// Forgets everything sent (for a new position).
	void flush();

	int channelCount() const;
	int sampleRate() const;

private:
	friend struct Access;
	struct Context;
	std::unique_ptr<Context> context;
};

/// Sound converted to a rate, a sample layout and channels in their default order.
class Resampler
{
public:
	enum class Samples
	{
		PlanarDouble,
		InterleavedFloat,
	};

	Resampler();
	~Resampler();
	Resampler(Resampler &&other) noexcept;
	Resampler &operator=(Resampler &&other) noexcept;
	Resampler(const Resampler &) = delete;
	Resampler &operator=(const Resampler &) = delete;

	/// What setting up gave: 0 or the error; whether a resampler was made at all.
	struct SetUp
	{
		int result = 0;
		bool made = false;
	};
	/// Makes the resampler (anew) from the sound of `decoder`, or of `frame`, to
	/// `channels` channels in their default order at `rate`. A layout of
	/// unspecified order is taken as the default one of its channel count.
	/// After a failure there is none, and takes() is false for every input.
	SetUp setUp(const Decoder &decoder, int channels, int rate, Samples samples);
	SetUp setUp(const Frame &frame, int channels, int rate, Samples samples);
	bool isMade() const;
	/// Whether `frame`'s sound is what the resampler was made for.
	bool takes(const Frame &frame) const;
	/// The input rate it was made for.
	int inputRate() const;
	/// Samples held back, in 1/`base` seconds.
	int64_t delay(int64_t base) const;
	/// At most how many samples converting `samples` more gives.
	int outputCapacity(int samples) const;
	/// Converts `frame`'s samples (NULL: gives out what it holds back) into
	/// `planes` (one per channel, or one interleaved) with room for `capacity`; the samples made, or an error.
	/// A frame it doesn't take, or one missing a plane, is refused (an error, nothing read).
	int convert(uint8_t *const *planes, int capacity, const Frame *frame);
	/// Forgets what it holds back (for a new position).
	int restart();

private:
	friend struct Access;
	struct Context;
	std::unique_ptr<Context> context;
};

/// Routes the libraries' log messages into the program's log through ZelFFmpeg_log.
void routeLibraryLog(void);

}

extern "C" {

/// The libraries' log callback: messages above the verbose level and the
/// deprecated pixel-format note are dropped; the rest become one log line each,
/// "[<class>] " when there is a context, "Error: " or "Warning: " by level,
/// then the message without its trailing newline.
void ZelFFmpeg_log(void *context, int level, const char *format, va_list arguments);

}
