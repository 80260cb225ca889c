#pragma once
/**
 * ZelMovieReader: reads movie files in time ranges, for the platform movie
 * decoder.
 *
 * An asset is one opened movie: its tracks, their codecs and its duration
 * (ZelMovieAsset_open, synchronous), and a load that completes on another
 * thread (ZelMovieAsset_load). A reader covers one time range of an asset
 * and has outputs for the first video track and for at most one audio track:
 * - video comes as 32-bit BGRA rows in the movie's upright orientation
 *   (bottom first, as images are uploaded), at the coded size, in
 *   presentation order; the first sample is the frame showing at the range's
 *   start, and no sample starts at or after its end. A sample holds its
 *   decoded picture and makes the rows when asked, band by band into the
 *   caller's buffers (so that no whole converted picture is made on the way
 *   to a texture). A Hap track's samples come as stored (not decoded), for
 *   the caller to unpack on the GPU.
 * - audio comes as interleaved 32-bit floats at 48,000 Hz with the track's
 *   own channels, in chunks of any size, starting at the range's start.
 * A reader's status is reading from its start until its range or its input
 * ends (completed), reading fails (failed) or it is cancelled.
 *
 * Back ends: the Linux one reads files, or movies in memory, with the
 * system's media libraries (ZelMedia.h); each reader output has a demuxer of
 * its own. The null one reads no files:
 * every URL names a made-up movie (ZelMovieReader_setNullMovie) whose frame N
 * is a solid grey N and whose audio sample K of channel C is K / 48000 + C.
 * The choice is made once, before the first asset (ZelMovieReader_setBackend).
 *
 * Ownership: open and make return handles the caller releases. An asset
 * lives until it and all its readers are released, and until its load has
 * completed. An asset from bytes shares them until it goes. Samples own their bytes and pictures (std::vector, and the
 * row maker holds its picture until it goes).
 *
 * Threads: an asset's functions from any thread; one caller at a time per
 * reader; different readers are independent. The load completion runs on the
 * default-priority global queue.
 *
 * Failure: open returns NULL with an error text (a missing file, an input
 * that isn't a movie); a reader that cannot be made returns NULL with a
 * text; a failure while reading turns the status to failed with a text and
 * ends the samples. Nothing here logs: the caller decides what to say.
 */

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

typedef struct ZelMovieAssetInternal *ZelMovieAsset;
typedef struct ZelMovieReaderInternal *ZelMovieReader;

enum ZelMovieReaderBackend
{
	ZelMovieReaderBackend_Linux,
	ZelMovieReaderBackend_Null,
};

enum ZelMovieReaderStatus
{
	ZelMovieReaderStatus_Unknown = 0,
	ZelMovieReaderStatus_Reading = 1,
	ZelMovieReaderStatus_Completed = 2,
	ZelMovieReaderStatus_Failed = 3,
	ZelMovieReaderStatus_Cancelled = 4,
};

/// Four-character codes as numbers with the first character in the high byte.
constexpr uint32_t ZelMovieFourCc(char a, char b, char c, char d)
{
	return (uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) | uint32_t(uint8_t(d));
}

struct ZelMovieVideoTrackInfo
{
	uint32_t codecSubType = 0;      ///< four-character code of the codec (0 when unknown)
	std::string formatName;         ///< the codec's long name
	int32_t bitsPerComponent = 0;   ///< 0 when unknown
	bool hasAlpha = false;          ///< the stored pixels carry alpha
	int32_t width = 0, height = 0;
	double nominalFrameRate = 0;    ///< frames per second; 0 when unknown
};

struct ZelMovieAudioTrackInfo
{
	uint32_t channelCount = 0;      ///< 0 when the track has no readable channel layout
	bool decodable = false;         ///< a decoder for its codec exists
};

struct ZelMovieAssetInfo
{
	std::vector<ZelMovieVideoTrackInfo> videoTracks;  ///< in the file's order
	std::vector<ZelMovieAudioTrackInfo> audioTracks;  ///< in the file's order
	double duration = 0;                              ///< seconds
};

/// A decoded picture that makes its own pixels when asked. Any thread, one call at a time.
class ZelMoviePicture
{
public:
	virtual ~ZelMoviePicture() = default;
	/// The rows of each band `fill` takes (the last band may have fewer).
	virtual uint32_t bandRows() const = 0;
	/// Writes the BGRA rows `firstRow` to `firstRow + rowCount - 1` (counted
	/// from the bottom: one band), `bytesPerRow` apart, into `pixels`; false when it can't.
	virtual bool fill(uint32_t firstRow, uint32_t rowCount, void *pixels, size_t bytesPerRow) const = 0;
	/// Writes the whole picture scaled to `width` x `height`, BGRA rows top first; false when it can't.
	virtual bool drawScaled(uint32_t width, uint32_t height, void *pixels, size_t bytesPerRow) const = 0;
	/// Whether every pixel is opaque.
	virtual bool isOpaque() const = 0;
};

struct ZelMovieVideoSample
{
	double time = 0;                ///< presentation time, seconds
	double duration = 0;            ///< seconds; NaN when the file doesn't say
	int32_t width = 0, height = 0;
	std::shared_ptr<const ZelMoviePicture> picture;  ///< the decoded picture; NULL for a stored sample
	std::vector<uint8_t> stored;    ///< a Hap track's sample as stored (then there is no picture)
};

/// The whole picture of `sample` as BGRA rows bottom first, tightly packed
/// (width x height x 4 bytes); empty when it has none or they can't be made.
std::vector<uint8_t> ZelMovieVideoSample_copyPixels(const ZelMovieVideoSample &sample);

struct ZelMovieAudioSample
{
	double time = 0;                ///< presentation time of the first sample, seconds
	uint32_t channelCount = 0;
	std::vector<float> samples;     ///< interleaved: sample j of channel c at j × channelCount + c
};

/// The made-up movie of the null back end.
struct ZelMovieNullMovie
{
	int32_t frameCount = 30;
	double frameRate = 30;
	int32_t width = 16, height = 16;
	uint32_t audioChannelCount = 2;  ///< 0: no audio track
	bool hasVideo = true;
};

/// Chooses the back end of assets opened from now on (default: Linux).
void ZelMovieReader_setBackend(ZelMovieReaderBackend backend);
/// Describes the null back end's movie (for assets opened from now on).
void ZelMovieReader_setNullMovie(const ZelMovieNullMovie &movie);

/// Opens the movie at `url` (a "file:" URL or a path) and reads its tracks; NULL with `error` set when it can't.
ZelMovieAsset ZelMovieAsset_open(const char *url, std::string *error);
/// As ZelMovieAsset_open, for a caller that loads the asset and reads it at
/// once: what the first reader reads of the file before its first frame is
/// read while the asset opens, and the load's check takes that reading for
/// its own (it reads nothing more, so a file gone after the open still loads
/// and its first reader still reads it).
ZelMovieAsset ZelMovieAsset_openToRead(const char *url, std::string *error);
/// As ZelMovieAsset_open, for the movie that `bytes` hold: no file is read,
/// and the movie opens nothing else (the files a list or playlist names).
/// `name` (which may be a file name, for its extension) is quoted in errors.
ZelMovieAsset ZelMovieAsset_openBytes(std::shared_ptr<const std::vector<uint8_t>> bytes, const char *name, std::string *error);
const ZelMovieAssetInfo &ZelMovieAsset_getInfo(ZelMovieAsset asset);
/// Checks the asset again on another thread and calls `completion` there once
/// with whether it can be read (with the text of why not), unless cancelled first.
void ZelMovieAsset_load(ZelMovieAsset asset, std::function<void(bool loaded, const std::string &error)> completion);
/// A completion that hasn't started yet will not run.
void ZelMovieAsset_cancelLoading(ZelMovieAsset asset);
void ZelMovieAsset_release(ZelMovieAsset asset);

/// A reader of `asset` from `start` for `duration` seconds (negative: to the
/// end) with the first video track and the audio track at `audioTrack` (an
/// index into the info's audioTracks; -1 for none), to be read at `rate`
/// times the movie's own speed: its video decoder gets the threads that keep
/// up with that, and no more (each costs processor time and memory, and
/// holds the first picture back by a frame). Starts reading at once.
ZelMovieReader ZelMovieReader_make(ZelMovieAsset asset, double start, double duration, int audioTrack, std::string *error, double rate = 1);
/// Whether `reader` decodes fast enough to be read at `rate` (made for a
/// slower one, it may fall behind).
bool ZelMovieReader_keepsUpAt(ZelMovieReader reader, double rate);
ZelMovieReaderStatus ZelMovieReader_getStatus(ZelMovieReader reader);
/// Why the reader failed (empty otherwise).
std::string ZelMovieReader_getError(ZelMovieReader reader);
/// The next video sample; false at the end of the range, on failure or after cancelling.
bool ZelMovieReader_copyNextVideoSample(ZelMovieReader reader, ZelMovieVideoSample *sample);
/// The time of the video sample `ahead` places past the next one (0: the next),
/// decoded but not converted; false when there is none, on failure or after
/// cancelling, and with a back end that can't look ahead.
bool ZelMovieReader_peekVideoTime(ZelMovieReader reader, size_t ahead, double *time);
/// Passes over the next video sample without converting it; false when there is none.
bool ZelMovieReader_skipNextVideoSample(ZelMovieReader reader);
/// The next audio chunk; false without an audio output, at the end, on failure or after cancelling.
bool ZelMovieReader_copyNextAudioSample(ZelMovieReader reader, ZelMovieAudioSample *sample);
/// Stops a reader that is reading (status cancelled).
void ZelMovieReader_cancel(ZelMovieReader reader);
void ZelMovieReader_release(ZelMovieReader reader);

namespace zel::media
{
/// Why the local file at `path` is not opened as a movie, or "" when it may
/// be: regular files are (and what doesn't exist, whose opening then says
/// so); opening a FIFO would wait for a writer for ever, and a device or a
/// folder is no movie. Symbolic links are followed. Any thread.
std::string whyNotOpened(const std::string &path);

/// The most pixels a movie's picture may have (2^25 unless set): no reader
/// is made of a movie whose pictures are larger, and a picture that grows
/// larger mid-stream is not decoded. Returns the number before; for tests
/// and fuzzing that keep pictures small. Any thread.
uint64_t setLargestPicture(uint64_t pixels);
uint64_t largestPicture();

/// Decodes the next video sample of `reader` ahead of its being asked for,
/// when the reader wants one and its decoding is likely done within
/// `seconds`; true when it decoded one and wants more. A reader wants
/// samples once only a couple are left decoded, and then until a few
/// megabytes of pictures are (eight at 1080p): called in the time a player
/// has to spare, this decodes in runs, which costs the processor less than
/// the same decodings one at a time between waits. What is given out is the
/// same, sample for sample; a failure met ahead is reported once the samples
/// decoded before it are given out. False for a reader that is not reading
/// and for a back end that decodes only on demand. The reader's thread, as
/// every other call.
bool decodeAhead(ZelMovieReader reader, double seconds);
}
