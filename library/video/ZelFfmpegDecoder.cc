#include "ZelFfmpegDecoder.h"

#include "ZelFfmpegFrameConverter.h"
#include "ZelFfmpegUtility.h"

#include "ZelAudioSamples.h"
#include "ZelDispatch.h"
#include "ZelHeap.h"
#include "ZelImageGet.h"
#include "ZelMedia.h"
#include "ZelModuleLog.h"
#include "ZelMovieReader.h"
#include "ZelText.h"
#include "ZelUrl.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using ZelFfmpegUtility::AvTimeToSecond;
using ZelFfmpegUtility::SecondToAvTime;
using zel::media::noTime;
using zel::media::Rational;

namespace
{
/// Packets of one stream that may wait while the other stream is read. Beyond
/// this the oldest are dropped (a stream nobody reads must not grow without end).
constexpr size_t maxQueuedPackets = 1024;
/// Decoding errors in a row after which a video decoder counts as drained.
constexpr unsigned maxDecodingFailures = 1000;
/// A frame ending this little after a seek target is passed over.
constexpr double seekTolerance = 0.0001;
/// Seeks made again, each from twice as far back (1 s, 2 s, 4 s, 8 s), when one lands after its target.
constexpr unsigned maxSeekRetries = 4;
constexpr double reverseWindow = 1.0;
constexpr double frameSkipThreshold = 0.022;
constexpr double frameDuplicateThreshold = -0.045;
constexpr unsigned maxSkippedFrames = 1;
constexpr int64_t timestampGapFactor = 100;
constexpr int64_t timestampGapBound = 0x7000000000000000LL;
const int outputSampleRate = static_cast<int>(ZelAudioSamples_sampleRate);
/// Frames converted at once beside the decoding: each conversion uploads
/// aside, so they overlap; at most 4 (a 1080p frame takes about 2.5 ms).
const unsigned concurrentConversions = std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u);
/// Frames decoded ahead of the one handed out (on the dispatch pool), while
/// nothing depends on when they are decoded, so that every conversion has a
/// frame: at most 8, and no more than fit in 64 MB of pixels.
constexpr size_t maximumFramesAhead = 8;
constexpr size_t bytesAhead = 64u << 20;
/// How long decoding ahead waits for the next frame to be taken before it ends.
constexpr std::chrono::milliseconds aheadIdle{20};

using zel::media::errorText;

double toSeconds(Rational timeBase, int64_t t)
{
	return AvTimeToSecond(timeBase.num, timeBase.den, t);
}

int64_t toTicks(Rational timeBase, double seconds)
{
	return SecondToAvTime(timeBase.num, timeBase.den, seconds);
}

/// One video frame decoded and not yet handed out. Holds one reference to its
/// image, or the conversion that makes it.
struct VideoFrame
{
	ZelImage image;
	int64_t pts;
	double timestamp;
	double duration;
	std::shared_ptr<zel::video::FrameConversion> conversion;
};

/// One audio frame decoded and resampled: one buffer of doubles per channel.
struct AudioFrame
{
	int64_t pts;
	double timestamp;
	std::vector<std::vector<double>> samples;
	size_t sampleCount;
};

/// Sets a threshold for a scope and puts the previous one back afterwards.
class ImagesFrom
{
public:
	ImagesFrom(double &threshold, double second) : from(threshold), previous(threshold) { threshold = second; }
	~ImagesFrom() { from = previous; }
	ImagesFrom(const ImagesFrom &) = delete;
	ImagesFrom &operator=(const ImagesFrom &) = delete;

private:
	double &from;
	double previous;
};
}

struct ZelFfmpegDecoder::State
{
	std::string url;
	/// The input opened (the URL or its path, or the bytes in memory).
	zel::media::Source opened;

	zel::media::Demuxer formatContext;
	zel::media::Decoder videoCodecContext;
	zel::media::Decoder audioCodecContext;
	zel::media::Resampler resampler;
	std::shared_ptr<zel::video::FrameConverter> converter = zel::video::FrameConverter::Make(concurrentConversions);
	int videoStreamIndex = -1;
	int audioStreamIndex = -1;
	/// The streams' time bases: the units of every video and every audio pts.
	Rational videoTimeBase, audioTimeBase;
	int64_t videoStartPts = 0;
	int64_t videoEndPts = noTime;
	int64_t videoEndDuration = 0;  ///< duration of the frame at videoEndPts
	int64_t videoMaxPts = noTime;
	int64_t videoMaxPtsDuration = 0;
	int64_t videoDuration = noTime;
	int64_t audioStartPts = 0;
	bool durationMeasured = false;

	std::deque<zel::media::Packet> videoPackets, audioPackets;
	std::deque<VideoFrame> videoFrames;
	std::deque<AudioFrame> audioFrames;
	/// Frames ending before this second get no image (a step passes over them).
	double imagesFrom = -INFINITY;
	bool videoDrained = false;       ///< the video decoder gave out everything (until a seek)
	bool videoEndOfInputSent = false;
	bool audioPacketSent = false;    ///< the audio decoder may still hold frames of the last packet
	bool warnedTimestampGap = false, warnedStreamSeek = false, warnedDroppedPackets = false;
	/// No frame decoded since the last seek: the first one's time is not compared with the frame before.
	bool seeked = false;
	/// The video decoder is still the single-threaded one that read the first frame.
	bool probing = false;
	/// Create's move to the start is still to be made (by the first use that decodes, unless a seek makes it unneeded).
	bool startPending = false;

	double playbackRate = 1.;
	int64_t lastDecodedPts = 0;
	/// One frame at the stream's frame rate, in its time base (0 when it states none):
	/// the duration of a frame whose packet has none and that follows no decoded frame.
	int64_t frameInterval = 0;
	/// Frames per second as FFmpeg guesses them (NaN when it can't): the
	/// average alone is one frame per tick where frames state no durations.
	double frameRate = NAN;
	int64_t lastVideoPts = 0;
	double lastVideoTimestamp = 0;
	/// Where the last seek went. The frame shown there may have begun up to a
	/// frame before it, but the sound starts there: the picture is compared with
	/// the sound as being there too, until a later frame is taken.
	double seekTarget = -INFINITY;
	double lastAudioTimestamp = 0;
	bool audioEnabled = false;
	uint32_t audioChannelCount = 0;

	AudioFrame audioBuffer;          ///< the audio frame being delivered
	size_t audioBufferPosition = 0;  ///< samples of audioBuffer already delivered
	int64_t nextAudioPts = noTime;

	State(const char *url, std::shared_ptr<const std::vector<uint8_t>> bytes) : url(url ? url : ""), opened{this->url, std::move(bytes)} {}
	~State();

	bool initialize();
	bool initializeVideo();
	/// A video decoder opened with FFmpeg's thread settings, or none (logged).
	zel::media::Decoder openVideoCodec(int threadCount, int threadTypes);
	/// Leaves the single-threaded first reader for FFmpeg's frame threads (keeping it when they can't be had).
	void endProbing();
	/// Makes Create's move to the start when it is still pending: before anything is decoded.
	void settleStart();
	bool initializeAudio();
	bool initializeVideoInfo();
	/// Opens `context` on the movie, by `target` (a URL or a path) unless it is in memory.
	bool openInput(zel::media::Demuxer &context, const std::string &target, bool logFailure);
	bool isStream() const { return formatContext.readsNoFile(); }
	bool containsAudio() const { return audioChannelCount > 0; }

	bool nextPacket();
	void queuePacket(std::deque<zel::media::Packet> &queue, zel::media::Packet packet, const char *kind);
	/// Makes a call into the codec and gives its result.
	using CodecCalls = std::function<int(const std::function<int()> &)>;
	/// Decodes the next video frame onto the queue; false at the end or on a
	/// failure. With `codecCalls`, every call into the codec goes through it
	/// (the task lets the state's lock go there).
	bool decodeVideoFrame(const CodecCalls *codecCalls = nullptr);
	bool decodePreceedingVideoFrames(ZelFfmpegDecoder *decoder);
	bool stepVideoFrame(int64_t pts, ZelVideoFrame *frame);
	bool seekToPts(int64_t pts, ZelVideoFrame *frame);
	bool seekToSecond(double seconds, ZelVideoFrame *frame);
	double audioOffset() const;
	static ZelImage imageOf(VideoFrame &frame);
	static void discard(VideoFrame &frame);
	void clearVideo();
	void clearQueuedFrames();

	bool decodeAudioFrame();
	bool resample(const zel::media::Frame &frame, AudioFrame &out);
	/// Makes the resampler for the sound of `input` (the audio decoder, or a frame of it); false when it can't (logged).
	template <typename Input>
	bool configureResampler(const Input &input);
	void clearAudioBuffer();
	bool fillAudioBuffer();
	bool stepAudioFrame(int64_t pts);
	bool nextAudioFrame(ZelAudioFrame *frame);
	void clearAudio();

	double getDuration();
	bool measureDuration();
	void setPlaybackRate(double rate);
	/// The frame to hand out next, taken off the queue (decoded as needed); false at the end.
	bool takeNextVideoFrame(VideoFrame &next);
	/// Whether takeNextVideoFrame has a frame without using the codec.
	bool hasVideoFrameReady() const { return !startPending && playbackRate >= 0 && !videoFrames.empty(); }
	/// Hands out `next`, whose image has been waited for, as `frame`.
	void handOut(VideoFrame &next, ZelVideoFrame *frame);
	/// While frames aren't dropped or repeated against the sound, the ones
	/// after the frame handed out are decoded ahead, so that their conversions
	/// overlap the caller's use of it: whether one more is wanted now.
	bool wantsFrameAhead() const;
};

// ---------------------------------------------------------------------------
// Log hook

extern "C" void ZelFfmpegDecoder_init(void)
{
	zel::media::routeLibraryLog();
}

namespace
{
const bool logHookInstalled = (ZelFfmpegDecoder_init(), true);
}

// ---------------------------------------------------------------------------
// Opening

ZelFfmpegDecoder::ZelFfmpegDecoder(const char *url, std::shared_ptr<const std::vector<uint8_t>> bytes)
	: state(std::make_unique<State>(url, std::move(bytes)))
{
}

struct ZelFfmpegDecoder::Hold
{
	std::lock_guard<std::recursive_mutex> call;
	std::unique_lock<std::recursive_mutex> state;
	/// With `codecToo`, also waits for a codec call of decoding ahead to end.
	explicit Hold(ZelFfmpegDecoder &decoder, bool codecToo = true) : call(decoder.lock), state(decoder.stateLock)
	{
		if (codecToo)
			decoder.waitForCodec(state);
	}
};

void ZelFfmpegDecoder::waitForCodec(std::unique_lock<std::recursive_mutex> &state)
{
	// The task lets the codec go between two frames when it is wanted.
	++codecWanted;
	aheadChanged.wait(state, [this] { return !codecBusy; });
	--codecWanted;
	aheadChanged.notify_all();
}

ZelFfmpegDecoder::~ZelFfmpegDecoder()
{
	Hold hold(*this);
	closing = true;
	aheadChanged.notify_all();
	aheadChanged.wait(hold.state, [this] { return !decodingAhead; });
	state.reset();
}

void ZelFfmpegDecoder::decodeAheadSoon()
{
	aheadChanged.notify_all();
	if (decodingAhead || closing || !state->wantsFrameAhead())
		return;
	decodingAhead = true;
	ZelDispatch_async(ZelDispatch_getGlobalQueue(ZelDispatchPriority_Default), [this] { decodeAhead(); });
}

void ZelFfmpegDecoder::decodeAhead()
{
	std::unique_lock<std::recursive_mutex> guard(stateLock);
	// The codec works without the state's lock, so that the caller takes the
	// frames decoded so far meanwhile; operations that use the codec wait.
	const State::CodecCalls codecCalls = [&](const std::function<int()> &call) {
		codecBusy = true;
		guard.unlock();
		int result = call();
		guard.lock();
		codecBusy = false;
		aheadChanged.notify_all();
		return result;
	};
	while (!closing)
	{
		if (codecWanted)
		{
			// An operation waits for the codec: it goes first.
			aheadChanged.wait(guard, [this] { return !codecWanted || closing; });
			continue;
		}
		if (state->wantsFrameAhead())
		{
			if (!state->decodeVideoFrame(&codecCalls))
				break;  // the end, or a failure
			continue;
		}
		// Frames are taken one after another while the picture plays: the task
		// waits for the next, not to be started again for each one.
		if (aheadChanged.wait_for(guard, aheadIdle) == std::cv_status::timeout && !state->wantsFrameAhead())
			break;
	}
	decodingAhead = false;
	aheadChanged.notify_all();
}

ZelFfmpegDecoder *ZelFfmpegDecoder::Create(const char *url)
{
	return Open(url, nullptr);
}

ZelFfmpegDecoder *ZelFfmpegDecoder::CreateFromBytes(std::shared_ptr<const std::vector<uint8_t>> bytes, const char *name)
{
	if (!bytes)
		bytes = std::make_shared<const std::vector<uint8_t>>();
	return Open(name, std::move(bytes));
}

ZelFfmpegDecoder *ZelFfmpegDecoder::Open(const char *url, std::shared_ptr<const std::vector<uint8_t>> bytes)
{
	ZelFfmpegDecoder_init();
	auto *decoder = new ZelFfmpegDecoder(url, std::move(bytes));
	if (!decoder->state->initialize())
	{
		delete decoder;
		return nullptr;
	}
	return decoder;
}

ZelFfmpegDecoder::State::~State()
{
	clearVideo();
	converter->Drain();
	clearAudio();
	clearAudioBuffer();
	// The input closes first, then the decoders and the resampler go.
	formatContext = zel::media::Demuxer();
}

bool ZelFfmpegDecoder::State::openInput(zel::media::Demuxer &context, const std::string &target, bool logFailure)
{
	if (!opened.bytes)
	{
		// A local file that is no regular file (a FIFO would block the opening for ever) isn't opened.
		ZelText local = target[0] == '/' ? ZelText_make(target.c_str()) : ZelUrl_getPosixPath(target.c_str());
		ZelRetain(local);
		std::string why = local ? zel::media::whyNotOpened(local) : "";
		ZelRelease(local);
		if (!why.empty())
		{
			if (logFailure)
				ZEL_LOG_ERROR("FFmpeg could not open \"%s\" — %s", url.c_str(), why.c_str());
			return false;
		}
	}
	const zel::media::Demuxer::Options options = {{"rtsp_transport", "tcp"}};
	zel::media::Source tried{target, opened.bytes};
	int result = context.open(tried, options);
	if (result == zel::media::errorNoEntry && !tried.bytes)
	{
		// A "file:" URL that FFmpeg can't open as a URL (escapes, for one) opens by its path.
		ZelText path = ZelUrl_getPosixPath(target.c_str());
		if (path)
		{
			ZelRetain(path);
			tried.url = path;
			result = context.open(tried, options);
			ZelRelease(path);
		}
	}
	if (result != 0 || !context.isOpen())
	{
		if (logFailure)
			ZEL_LOG_ERROR("FFmpeg could not open \"%s\" — %s", url.c_str(), errorText(result).c_str());
		return false;
	}
	opened = tried;
	return true;
}

bool ZelFfmpegDecoder::State::initialize()
{
	ZEL_LOG_DEBUG("Initialize: %s", url.c_str());
	if (!openInput(formatContext, url, true))
		return false;
	if (ZelIsDebugEnabled())
	{
		zel::media::Demuxer::Description input = formatContext.describe();
		ZEL_LOG("FFmpeg context flags: 0x%x", input.contextFlags);
		if (input.hasFormat)
			ZEL_LOG("FFmpeg input format : '%s' (%s)  flags=0x%x  codec=0x%x", input.longName.c_str(), input.name.c_str(), input.formatFlags,
					input.rawCodec);
	}
	int result = formatContext.findStreamInfo();
	if (result < 0)
		ZEL_LOG_WARNING("FFmpeg could not find video stream information in \"%s\" — %s.", url.c_str(), errorText(result).c_str());

	videoStreamIndex = audioStreamIndex = -1;
	for (unsigned i = 0; i < formatContext.streamCount(); ++i)
	{
		zel::media::MediaType type = formatContext.streamType(i);
		if (type == zel::media::MediaType::Video && videoStreamIndex < 0)
			videoStreamIndex = static_cast<int>(i);
		else if (type == zel::media::MediaType::Audio && audioStreamIndex < 0)
			audioStreamIndex = static_cast<int>(i);
	}

	if (!initializeVideo())
	{
		ZEL_LOG("Failed initializing video stream.");
		return false;
	}
	if (!initializeAudio())
		audioEnabled = false;
	if (!initializeVideoInfo())
	{
		ZEL_LOG_ERROR("FFmpeg failed to decode the first video frame.");
		return false;
	}
	return true;
}

bool ZelFfmpegDecoder::State::initializeVideo()
{
	if (videoStreamIndex < 0)
	{
		ZEL_LOG_ERROR("FFmpeg could not find a video stream in file \"%s\".", url.c_str());
		return false;
	}
	// Pictures no image could hold are refused: by their declared size here, and
	// frame by frame by the decoder (a damaged stream may change its size on the
	// way), before their memory is allocated.
	auto stream = static_cast<unsigned>(videoStreamIndex);
	zel::image::LargestImage largest = zel::image::largestImage();
	if (!largest.holds(static_cast<uint64_t>(std::max(0, formatContext.width(stream))), static_cast<uint64_t>(std::max(0, formatContext.height(stream)))))
	{
		ZEL_LOG_ERROR("The video of \"%s\" is %dx%d pixels, larger than images can be (%u pixels a side, %llu pixels).", url.c_str(),
					  formatContext.width(stream), formatContext.height(stream), largest.side, static_cast<unsigned long long>(largest.pixels));
		return false;
	}
	videoTimeBase = formatContext.timeBase(stream);
	lastDecodedPts = lastVideoPts = 0;
	lastVideoTimestamp = toSeconds(videoTimeBase, 0);
	// The first frame follows none.
	seeked = true;
	Rational rate = formatContext.guessedFrameRate(static_cast<unsigned>(videoStreamIndex));
	if (rate.num > 0 && rate.den > 0)
	{
		frameInterval = std::max<int64_t>(1, zel::media::rescale(1, zel::media::inverse(rate), videoTimeBase));
		frameRate = zel::media::toDouble(rate);
	}
	// A file's first frame is read by one thread: frame threads would decode a
	// thread's worth of frames after it, only for the seek to the start (or
	// the caller's first seek) to throw them away. A stream can't go back to a
	// key frame for a new decoder, and keeps the frame threads from the start.
	probing = !isStream();
	videoCodecContext = probing ? openVideoCodec(1, 0) : openVideoCodec(VideoThreadCount(), VideoThreadTypes());
	return videoCodecContext.codecFound();
}

zel::media::Decoder ZelFfmpegDecoder::State::openVideoCodec(int threadCount, int threadTypes)
{
	zel::media::Decoder context;
	bool made = context.make(formatContext, static_cast<unsigned>(videoStreamIndex));
	if (!context.codecFound())
	{
		ZEL_LOG_ERROR("FFmpeg could not find a suitable decoder for file \"%s\".", url.c_str());
		return zel::media::Decoder();
	}
	ZEL_LOG_DEBUG("FFmpeg video codec  : '%s' (%s)", context.codecLongName(), context.codecName());
	if (!made)
	{
		ZEL_LOG_ERROR("FFmpeg could not allocate the decoder context for \"%s\".", url.c_str());
		return zel::media::Decoder();
	}
	zel::media::Decoder::Settings settings;
	settings.threadCount = threadCount;
	settings.threadTypes = threadTypes;
	settings.packetTimeBase = true;
	settings.largestPicture = static_cast<int64_t>(std::min<uint64_t>(zel::image::largestImage().pixels, INT64_MAX));
	if (context.configure(settings) < 0 || context.open() < 0)
	{
		ZEL_LOG_ERROR("FFmpeg could not find the codec for \"%s\".", url.c_str());
		return zel::media::Decoder();
	}
	return context;
}

void ZelFfmpegDecoder::State::endProbing()
{
	if (!probing)
		return;
	probing = false;
	if (zel::media::Decoder threaded = openVideoCodec(VideoThreadCount(), VideoThreadTypes()); threaded.codecFound())
	{
		// Frames and packets of the first reader belong to its position: the caller seeks next.
		clearVideo();
		videoCodecContext = std::move(threaded);
	}
	else
		ZEL_LOG_WARNING("\"%s\" is decoded by one thread.", url.c_str());
}

void ZelFfmpegDecoder::State::settleStart()
{
	if (!startPending)
		return;
	startPending = false;
	endProbing();
	seekToPts(videoStartPts, nullptr);
	if (containsAudio())
	{
		if (!decodeAudioFrame())
			ZEL_LOG_WARNING("Couldn't decode the first audio frame.");
		audioStartPts = audioFrames.empty() ? 0 : audioFrames.front().pts;
	}
	lastVideoTimestamp = toSeconds(videoTimeBase, videoStartPts);
	lastAudioTimestamp = containsAudio() ? toSeconds(audioTimeBase, audioStartPts) : -1;
}

bool ZelFfmpegDecoder::State::initializeAudio()
{
	if (audioStreamIndex < 0)
	{
		audioChannelCount = 0;
		return false;
	}
	audioTimeBase = formatContext.timeBase(static_cast<unsigned>(audioStreamIndex));
	if (!audioCodecContext.make(formatContext, static_cast<unsigned>(audioStreamIndex)))
	{
		ZEL_LOG_ERROR("FFmpeg could not allocate the decoder context for \"%s\".", url.c_str());
		audioChannelCount = 0;
		return false;
	}
	zel::media::Decoder::Settings settings;
	settings.planarFloat = true;
	settings.packetTimeBase = true;
	if (audioCodecContext.configure(settings) < 0)
	{
		ZEL_LOG_ERROR("FFmpeg could not find the codec for \"%s\".", url.c_str());
		audioChannelCount = 0;
		return false;
	}
	int opened = audioCodecContext.open();
	if (opened < 0)
	{
		// The stream stays chosen, so CanPlayAudio tells the player this audio can't be played.
		ZEL_LOG_ERROR("Unsupported audio codec %s: %s", audioCodecContext.codecIdName(), errorText(opened).c_str());
		audioChannelCount = 0;
		return false;
	}
	ZEL_LOG_DEBUG("FFmpeg audio codec  : '%s' (%s)", audioCodecContext.codecLongName(), audioCodecContext.codecName());

	audioChannelCount = static_cast<uint32_t>(std::max(0, audioCodecContext.channelCount()));
	bool configured = audioChannelCount > 0 && configureResampler(audioCodecContext);
	if (!configured)
	{
		audioChannelCount = 0;
		audioStreamIndex = -1;
		return false;
	}
	audioBufferPosition = 0;
	audioPacketSent = false;
	audioEnabled = ZelReal_areEqual(playbackRate, 1.);
	return true;
}

template <typename Input>
bool ZelFfmpegDecoder::State::configureResampler(const Input &input)
{
	// The sound comes out in the default order for its channel count, which the output
	// mixer relies on when it folds more channels than a device has.
	zel::media::Resampler::SetUp made
		= resampler.setUp(input, static_cast<int>(audioChannelCount), outputSampleRate, zel::media::Resampler::Samples::PlanarDouble);
	if (made.result < 0)
	{
		if (!made.made)
			ZEL_LOG_ERROR("FFmpeg could not allocate resampler context.");
		else
			ZEL_LOG_ERROR("Could not initialize audio converter context.  The audio track may be corrupt, or empty.\n%s", errorText(made.result).c_str());
		return false;
	}
	return true;
}

bool ZelFfmpegDecoder::State::initializeVideoInfo()
{
	// Only times are read here: no frame needs an image.
	ImagesFrom noImages(imagesFrom, INFINITY);
	if (!decodeVideoFrame())
	{
		ZEL_LOG_DEBUG("Couldn't find first video frame!");
		return false;
	}
	// The start is the first frame's time. It takes no seek back and second
	// decode: the frame decoded after such a seek follows the first (the seek
	// consumes the frame at its target), and a movie of one frame has none.
	videoStartPts = videoFrames.front().pts;
	videoDuration = formatContext.streamDuration(static_cast<unsigned>(videoStreamIndex));
	videoEndPts = videoMaxPts = noTime;
	lastVideoPts = videoStartPts;
	lastVideoTimestamp = toSeconds(videoTimeBase, videoStartPts);
	// The move to the start waits for the first use: a caller that seeks first
	// (as the player does) saves it, and it is made by the frame threads.
	startPending = true;
	if (!probing)
		settleStart();
	return true;
}

// ---------------------------------------------------------------------------
// Packets

void ZelFfmpegDecoder::State::queuePacket(std::deque<zel::media::Packet> &queue, zel::media::Packet packet, const char *kind)
{
	queue.push_back(std::move(packet));
	if (queue.size() <= maxQueuedPackets)
		return;
	queue.pop_front();
	if (!warnedDroppedPackets)
	{
		warnedDroppedPackets = true;
		ZEL_LOG_WARNING("Dropping %s packets of \"%s\" that nobody reads.", kind, url.c_str());
	}
}

bool ZelFfmpegDecoder::State::nextPacket()
{
	for (;;)
	{
		zel::media::Packet packet = zel::media::Packet::make();
		if (!packet)
			return false;
		int result = formatContext.read(packet);
		if (result < 0)
		{
			if (result != zel::media::errorEnd)
				ZEL_LOG_ERROR("%s", errorText(result).c_str());
			return false;
		}
		if (packet.stream() == videoStreamIndex)
		{
			queuePacket(videoPackets, std::move(packet), "video");
			return true;
		}
		if (packet.stream() == audioStreamIndex && audioEnabled)
		{
			queuePacket(audioPackets, std::move(packet), "audio");
			return true;
		}
		// Other streams, and audio while it is off.
		if (packet.stream() == audioStreamIndex)
			return true;
	}
}

// ---------------------------------------------------------------------------
// Video

double ZelFfmpegDecoder::State::audioOffset() const
{
	if (containsAudio() && audioEnabled && lastAudioTimestamp != -1)
		return lastAudioTimestamp - std::max(lastVideoTimestamp, seekTarget);
	return 0;
}

bool ZelFfmpegDecoder::State::decodeVideoFrame(const CodecCalls *codecCalls)
{
	auto callCodec = [codecCalls](const std::function<int()> &call) { return codecCalls ? (*codecCalls)(call) : call(); };
	zel::media::Decoder &codec = videoCodecContext;
	if (videoDrained)
		return false;
	zel::media::Frame frame = zel::media::Frame::make();
	if (!frame)
		return false;
	unsigned dropped = 0, failures = 0;
	for (;;)
	{
		int result = callCodec([&codec, &frame] { return codec.receive(frame); });
		if (result < 0 && result != zel::media::errorAgain && result != zel::media::errorEnd && ++failures > maxDecodingFailures)
		{
			// A decoder that only fails: treat it as the end.
			ZEL_LOG_ERROR("FFmpeg keeps failing to decode \"%s\": %s", url.c_str(), errorText(result).c_str());
			videoDrained = true;
			return false;
		}
		if (result == zel::media::errorEnd)
		{
			// Drained: the last frame has been decoded.
			videoDrained = true;
			if (videoEndPts == noTime && videoMaxPts != noTime)
			{
				videoEndPts = videoMaxPts;
				videoEndDuration = videoMaxPtsDuration;
			}
			return false;
		}
		if (result == zel::media::errorAgain)
		{
			if (videoEndOfInputSent)
			{
				// The decoder wants input after the end was sent: nothing more will come.
				videoDrained = true;
				return false;
			}
			while (videoPackets.empty() && nextPacket())
			{
			}
			zel::media::Packet packet;
			if (!videoPackets.empty())
			{
				packet = std::move(videoPackets.front());
				videoPackets.pop_front();
			}
			else
				videoEndOfInputSent = true;  // an empty packet makes the decoder give out the frames it holds
			int sent = callCodec([&codec, &packet] { return codec.send(packet ? &packet : nullptr); });
			(void)sent;  // a decoding error costs its packet
			continue;
		}
		if (result < 0)
			continue;  // a broken frame: go on with the next packet

		int64_t pts = frame.bestEffortTimestamp();
		if (pts == noTime)
			pts = lastDecodedPts + (frame.packetDuration() > 0 ? frame.packetDuration() : 0);
		int64_t packetDuration = frame.packetDuration();
		// A gap after a seek is the seek's.
		bool continuous = !seeked;
		seeked = false;
		if (continuous && packetDuration > 0 && lastDecodedPts > 0 && pts - lastDecodedPts > timestampGapFactor * packetDuration
			&& pts - lastDecodedPts < timestampGapBound)
		{
			if (!warnedTimestampGap)
			{
				warnedTimestampGap = true;
				ZEL_LOG_WARNING("The video stream has a large timestamp gap.  Using estimated timestamps instead.");
			}
			pts = lastDecodedPts + packetDuration;
		}
		// Without a packet duration a frame lasts as long as the gap from the frame
		// before it. The first frame after a seek or the start has none before it
		// (the gap would be the seek's distance, or 0, and a seek would take that
		// frame for the one shown at its target): it lasts a frame of the stream's rate.
		int64_t duration = packetDuration;
		if (duration <= 0)
			duration = continuous || !frameInterval ? pts - lastDecodedPts : frameInterval;
		lastDecodedPts = pts;
		if (videoMaxPts == noTime || videoMaxPts < pts)
		{
			videoMaxPts = pts;
			videoMaxPtsDuration = duration;
		}

		if (dropped < maxSkippedFrames && audioOffset() > frameSkipThreshold
			&& lastAudioTimestamp - toSeconds(videoTimeBase, pts + duration) > frameDuplicateThreshold)
		{
			// The sound is ahead: this frame would show too late. Skip its conversion.
			++dropped;
			frame.unref();
			continue;
		}

		// Converted beside the decoding; the image is waited for when it is handed out.
		VideoFrame decoded{nullptr, pts, toSeconds(videoTimeBase, pts), toSeconds(videoTimeBase, duration), nullptr};
		if (decoded.timestamp + decoded.duration >= imagesFrom)
			decoded.conversion = converter->Submit(std::move(frame));
		videoFrames.push_back(std::move(decoded));
		if (dropped)
			ZEL_LOG_DEBUG("skip frame: v:%f  a:%f  ==> %f", lastVideoTimestamp, lastAudioTimestamp, audioOffset());
		return true;
	}
}

ZelImage ZelFfmpegDecoder::State::imageOf(VideoFrame &frame)
{
	if (frame.conversion)
	{
		frame.image = zel::video::FrameConverter::Take(*frame.conversion);
		frame.conversion.reset();
	}
	return frame.image;
}

void ZelFfmpegDecoder::State::discard(VideoFrame &frame)
{
	if (frame.conversion)
		zel::video::FrameConverter::GiveUp(*frame.conversion);
	else
		ZelRelease(frame.image);
	frame.conversion.reset();
	frame.image = nullptr;
}

void ZelFfmpegDecoder::State::clearVideo()
{
	videoPackets.clear();
	clearQueuedFrames();
}

void ZelFfmpegDecoder::State::clearQueuedFrames()
{
	for (VideoFrame &frame : videoFrames)
		discard(frame);
	videoFrames.clear();
}

bool ZelFfmpegDecoder::State::takeNextVideoFrame(VideoFrame &next)
{
	settleStart();
	if (playbackRate >= 0)
	{
		while (videoFrames.empty())
			if (!decodeVideoFrame())
				return false;
		next = std::move(videoFrames.front());
		videoFrames.pop_front();
	}
	else
	{
		while (videoFrames.empty())
			if (!decodePreceedingVideoFrames(nullptr))
				return false;
		next = std::move(videoFrames.back());
		videoFrames.pop_back();
	}
	return true;
}

void ZelFfmpegDecoder::State::handOut(VideoFrame &next, ZelVideoFrame *frame)
{
	*frame = ZelVideoFrame_make(next.image, next.timestamp, next.duration);
	lastVideoTimestamp = next.timestamp;
	lastVideoPts = next.pts;
	if (audioEnabled && audioOffset() < frameDuplicateThreshold)
	{
		// The sound trails: show this frame again on the next call.
		ZEL_LOG_DEBUG("dup video frame: v: %.3f, a: %.3f => %f", lastVideoTimestamp, lastAudioTimestamp, audioOffset());
		ZelRetain(next.image);
		videoFrames.push_front(next);
	}
}

bool ZelFfmpegDecoder::State::wantsFrameAhead() const
{
	if (playbackRate < 0 || audioEnabled || videoDrained || !videoCodecContext.codecFound())
		return false;
	// The stream's size, not the codec's: the codec may be decoding meanwhile.
	auto stream = static_cast<unsigned>(videoStreamIndex);
	size_t frameBytes = std::max<size_t>(1, static_cast<size_t>(formatContext.width(stream)) * static_cast<size_t>(formatContext.height(stream)) * 4);
	return videoFrames.size() < std::clamp<size_t>(bytesAhead / frameBytes, 1, maximumFramesAhead);
}

bool ZelFfmpegDecoder::State::decodePreceedingVideoFrames(ZelFfmpegDecoder *)
{
	double current = lastVideoTimestamp;
	int64_t currentPts = lastVideoPts, testedPts = lastVideoPts;
	if (!videoFrames.empty())
	{
		testedPts = videoFrames.front().pts;
		discard(videoFrames.front());
		videoFrames.pop_front();
	}
	if (testedPts <= videoStartPts)
	{
		ZEL_LOG_DEBUG("current frame < 0");
		return false;
	}
	std::deque<VideoFrame> detached;
	detached.swap(videoFrames);
	auto reattach = [&] {
		for (VideoFrame &frame : detached)
			videoFrames.push_back(std::move(frame));
	};
	if (!seekToSecond(current - reverseWindow, nullptr))
	{
		reattach();
		return false;
	}
	double ts = lastVideoTimestamp;
	while (ts < current && decodeVideoFrame())
		ts = videoFrames.back().timestamp;
	// The frame at the current position has been shown already.
	if (!videoFrames.empty() && videoFrames.back().timestamp >= current - seekTolerance)
	{
		discard(videoFrames.back());
		videoFrames.pop_back();
	}
	bool found = !videoFrames.empty();
	if (!found)
	{
		// The picture stays where it was.
		lastVideoTimestamp = current;
		lastVideoPts = currentPts;
	}
	reattach();
	// Nothing before the current frame (a stream that can't go back, a seek that
	// landed after it): backward play ends here.
	return found;
}

bool ZelFfmpegDecoder::State::stepVideoFrame(int64_t pts, ZelVideoFrame *frame)
{
	if (frame)
		frame->image = nullptr;
	double target = toSeconds(videoTimeBase, pts);
	// Only the frame shown at the target becomes an image, and only when it is asked for.
	ImagesFrom imagesOnlyFrom(imagesFrom, frame ? target + seekTolerance : INFINITY);
	for (;;)
	{
		while (videoFrames.empty())
			if (!decodeVideoFrame())
				return false;
		VideoFrame taken = std::move(videoFrames.front());
		videoFrames.pop_front();
		bool shown = taken.timestamp + taken.duration >= target + seekTolerance;
		if (frame && shown && imageOf(taken))
		{
			ZelRelease(frame->image);
			*frame = ZelVideoFrame_make(taken.image, taken.timestamp, taken.duration);
			taken.image = nullptr;
		}
		discard(taken);
		if (shown)
		{
			lastVideoTimestamp = taken.timestamp;
			lastVideoPts = taken.pts;
			break;
		}
	}
	clearQueuedFrames();
	return true;
}

bool ZelFfmpegDecoder::State::seekToSecond(double seconds, ZelVideoFrame *frame)
{
	if (!(seconds >= 0))
		seconds = 0;
	return seekToPts(toTicks(videoTimeBase, seconds), frame);
}

bool ZelFfmpegDecoder::State::seekToPts(int64_t pts, ZelVideoFrame *frame)
{
	bool succeeded = true;
	if (startPending)
	{
		// A seek after Create: the move to the start is not needed, and the frame threads take over.
		startPending = false;
		endProbing();
	}
	// Everything decoded so far belongs to the old position.
	auto restart = [this] {
		clearVideo();
		videoCodecContext.flush();
		videoDrained = videoEndOfInputSent = false;
		seeked = true;
		if (containsAudio())
		{
			clearAudioBuffer();
			clearAudio();
			audioCodecContext.flush();
			// The resampler's delay belongs to the old position.
			resampler.restart();
			// The sound's time belongs to the old position until the audio has been stepped:
			// frames must not be dropped against it.
			lastAudioTimestamp = -1;
		}
	};
	auto seekFile = [this](int64_t to) {
		int result = formatContext.seekBackTo(videoStreamIndex, to);
		// A file indexed as it is read (FLV) has no key frame before its first
		// frame to land on: a seek before it is a seek to it.
		if (result < 0 && to < videoStartPts)
			result = formatContext.seekBackTo(videoStreamIndex, videoStartPts);
		if (result < 0)
			ZEL_LOG_WARNING("av_seek_frame() failed: %s", errorText(result).c_str());
		return result >= 0;
	};
	restart();
	if (isStream())
	{
		if (!warnedStreamSeek)
		{
			warnedStreamSeek = true;
			ZEL_LOG_WARNING("Ignoring seeks, since this is a stream (not a file).");
		}
	}
	else
	{
		succeeded = seekFile(pts);
		// In a file without an index (MPEG program and transport streams) a
		// seek can land after its target: then it is made again from further back.
		double target = toSeconds(videoTimeBase, pts);
		int64_t from = pts, step = std::max<int64_t>(1, toTicks(videoTimeBase, 1.0));
		for (unsigned retry = 0; succeeded; ++retry, step *= 2)
		{
			{
				// The first frame there, made an image only if it is the one shown at the target.
				ImagesFrom imagesOnlyFrom(imagesFrom, frame ? target + seekTolerance : INFINITY);
				while (videoFrames.empty() && decodeVideoFrame()) {}
			}
			bool late = videoFrames.empty() || videoFrames.front().timestamp > target + seekTolerance;
			if (!late || retry == maxSeekRetries || from < videoStartPts)
				break;
			// Before the first frame, the seek lands at the file's start.
			from = pts - step;
			restart();
			if (!seekFile(from))
			{
				// Back where the first seek landed, as near as the file allows.
				restart();
				seekFile(pts);
				break;
			}
		}
	}
	lastVideoTimestamp = seekTarget = toSeconds(videoTimeBase, pts);
	lastVideoPts = pts;
	if (!stepVideoFrame(pts, frame))
	{
		ZEL_LOG_WARNING("Couldn't seek video.");
		succeeded = false;
	}
	if (containsAudio())
	{
		int64_t audioPts = zel::media::rescale(pts, videoTimeBase, audioTimeBase);
		if (audioEnabled && !stepAudioFrame(audioPts))
			ZEL_LOG_WARNING("Couldn't seek audio.");
	}
	// A file that can't seek is still read on from where it was, and a frame
	// may have been found that way; but a failed seek gives no frame.
	if (!succeeded && frame && frame->image)
	{
		ZelRelease(frame->image);
		frame->image = nullptr;
	}
	return succeeded;
}

void ZelFfmpegDecoder::State::setPlaybackRate(double rate)
{
	bool wasEnabled = audioEnabled;
	audioEnabled = containsAudio() && std::fabs(rate - 1.) < 0.00001;
	if ((!wasEnabled && audioEnabled) || ((rate > 0) != (playbackRate > 0)))
	{
		playbackRate = rate;
		// Back to the frame shown last, by its own timestamp: its time in seconds
		// goes through whole milliseconds and would land on the frame before.
		seekToPts(lastVideoPts, nullptr);
	}
	else
		playbackRate = rate;
}

// ---------------------------------------------------------------------------
// Duration

double ZelFfmpegDecoder::State::getDuration()
{
	if (videoDuration != noTime)
		return toSeconds(videoTimeBase, videoDuration);
	if (videoEndPts != noTime)
		return toSeconds(videoTimeBase, videoEndPts + videoEndDuration) - toSeconds(videoTimeBase, videoStartPts);
	if (isStream())
	{
		// The container states it in its own unit (microseconds).
		if (formatContext.duration() == noTime)
			return 0;
		videoDuration = zel::media::rescale(formatContext.duration(), Rational{1, zel::media::containerTicksPerSecond}, videoTimeBase);
		return toSeconds(videoTimeBase, videoDuration);
	}
	if (!durationMeasured)
	{
		durationMeasured = true;
		if (!measureDuration())
			ZEL_LOG_WARNING("Couldn't seek to end of video.");
	}
	if (videoEndPts == noTime)
		return 0;
	videoDuration = videoEndPts + videoEndDuration - videoStartPts;
	return toSeconds(videoTimeBase, videoDuration);
}

bool ZelFfmpegDecoder::State::measureDuration()
{
	// A second reader of the same input reads the video packets to the end, so
	// the playing position, the decoders and the queues stay as they are.
	ZEL_LOG_DEBUG("Measuring the duration of \"%s\".", url.c_str());
	zel::media::Demuxer measuring;
	if (!openInput(measuring, opened.url, false))
		return false;
	if (measuring.findStreamInfo() < 0 || videoStreamIndex >= static_cast<int>(measuring.streamCount()))
		return false;
	zel::media::Packet packet = zel::media::Packet::make();
	int64_t endPts = noTime, endDuration = 0, previousPts = noTime;
	while (packet && measuring.read(packet) >= 0)
	{
		if (packet.stream() == videoStreamIndex)
		{
			int64_t pts = packet.pts() != noTime ? packet.pts() : packet.dts();
			if (pts != noTime && (endPts == noTime || pts > endPts))
			{
				previousPts = endPts;
				endPts = pts;
				endDuration = packet.duration();
			}
			else if (pts != noTime && pts < endPts && (previousPts == noTime || pts > previousPts))
				previousPts = pts;
		}
		packet.unref();
	}
	// A last packet without a duration shows as long as the one before it.
	if (endDuration <= 0)
		endDuration = previousPts != noTime ? endPts - previousPts : 0;
	Rational measuredBase = measuring.timeBase(static_cast<unsigned>(videoStreamIndex));
	if (endPts == noTime)
		return false;
	videoEndPts = zel::media::rescale(endPts, measuredBase, videoTimeBase);
	videoEndDuration = zel::media::rescale(endDuration, measuredBase, videoTimeBase);
	return true;
}

// ---------------------------------------------------------------------------
// Audio

bool ZelFfmpegDecoder::State::decodeAudioFrame()
{
	zel::media::Frame frame = zel::media::Frame::make();
	if (!frame)
		return false;
	for (;;)
	{
		if (audioPacketSent)
		{
			int result = audioCodecContext.receive(frame);
			if (result == 0)
			{
				AudioFrame decoded;
				int64_t pts = frame.bestEffortTimestamp();
				if (pts == noTime)
					pts = nextAudioPts != noTime ? nextAudioPts : 0;
				nextAudioPts = pts + zel::media::rescale(frame.sampleCount(), Rational{1, frame.sampleRate() > 0 ? frame.sampleRate() : 1}, audioTimeBase);
				decoded.pts = pts;
				decoded.timestamp = toSeconds(audioTimeBase, pts);
				bool converted = resample(frame, decoded);
				if (!converted)
					return false;
				audioFrames.push_back(std::move(decoded));
				return true;
			}
			// EAGAIN: the packet is used up; anything else costs the rest of it.
			audioPacketSent = false;
		}
		while (audioPackets.empty() && nextPacket())
		{
		}
		if (audioPackets.empty())
			return false;  // the audio has ended
		zel::media::Packet packet = std::move(audioPackets.front());
		audioPackets.pop_front();
		audioPacketSent = audioCodecContext.send(&packet) >= 0;
	}
}

bool ZelFfmpegDecoder::State::resample(const zel::media::Frame &frame, AudioFrame &out)
{
	out.samples.assign(audioChannelCount, {});
	out.sampleCount = 0;
	// A stream whose channels, rate or format change on the way gets a resampler for the new input.
	if (!resampler.takes(frame))
	{
		bool usable = frame.sampleRate() > 0 && frame.channelCount() > 0 && configureResampler(frame);
		if (!usable)
		{
			ZEL_LOG("Failed conversion!");
			return true;  // queued without samples; delivery goes on with the next frame
		}
		ZEL_LOG_DEBUG("The audio input changed to %d channels at %d Hz.", frame.channelCount(), frame.sampleRate());
	}
	int inputRate = resampler.inputRate();
	int64_t room = zel::media::rescaleUp(resampler.delay(inputRate) + frame.sampleCount(), outputSampleRate, inputRate);
	if (room <= 0)
		return true;
	std::vector<uint8_t *> planes(audioChannelCount);
	for (uint32_t c = 0; c < audioChannelCount; ++c)
	{
		out.samples[c].resize(static_cast<size_t>(room));
		planes[c] = reinterpret_cast<uint8_t *>(out.samples[c].data());
	}
	int converted = resampler.convert(planes.data(), static_cast<int>(room), &frame);
	if (converted < 0)
	{
		ZEL_LOG("Failed conversion!");
		converted = 0;
	}
	for (auto &channel : out.samples)
		channel.resize(static_cast<size_t>(converted));
	out.sampleCount = static_cast<size_t>(converted);
	return true;
}

void ZelFfmpegDecoder::State::clearAudioBuffer()
{
	audioBuffer = AudioFrame{};
	audioBufferPosition = 0;
}

void ZelFfmpegDecoder::State::clearAudio()
{
	audioPackets.clear();
	audioFrames.clear();
	audioPacketSent = false;
	nextAudioPts = noTime;
}

bool ZelFfmpegDecoder::State::fillAudioBuffer()
{
	clearAudioBuffer();
	while (audioFrames.empty())
		if (!decodeAudioFrame())
		{
			lastAudioTimestamp = -1;
			return false;
		}
	audioBuffer = std::move(audioFrames.front());
	audioFrames.pop_front();
	lastAudioTimestamp = audioBuffer.timestamp;
	return true;
}

bool ZelFfmpegDecoder::State::nextAudioFrame(ZelAudioFrame *frame)
{
	settleStart();
	if (!audioEnabled || !frame || !frame->channels)
		return false;
	const auto perChannel = static_cast<size_t>(ZelAudioSamples_bufferSize);
	uint64_t firstChannel = ZelListGetCount_ZelAudioSamples(frame->channels);
	for (uint32_t c = 0; c < audioChannelCount; ++c)
	{
		ZelAudioSamples samples = ZelAudioSamples_alloc(ZelAudioSamples_bufferSize);
		samples.samplesPerSecond = ZelAudioSamples_sampleRate;
		ZelListAppendValue_ZelAudioSamples(frame->channels, samples);
	}
	ZelAudioSamples *channels = ZelListGetData_ZelAudioSamples(frame->channels) + firstChannel;
	size_t copied = 0;
	while (copied < perChannel)
	{
		if (audioBufferPosition >= audioBuffer.sampleCount)
			if (!fillAudioBuffer())
				return false;
		frame->timestamp = lastAudioTimestamp;
		size_t n = std::min(audioBuffer.sampleCount - audioBufferPosition, perChannel - copied);
		for (uint32_t c = 0; c < audioChannelCount && n > 0; ++c)
			memcpy(channels[c].samples + copied, audioBuffer.samples[c].data() + audioBufferPosition, n * sizeof(double));
		audioBufferPosition += n;
		copied += n;
	}
	return true;
}

bool ZelFfmpegDecoder::State::stepAudioFrame(int64_t pts)
{
	for (;;)
	{
		while (audioFrames.empty())
			if (!decodeAudioFrame())
				return false;
		AudioFrame taken = std::move(audioFrames.front());
		audioFrames.pop_front();
		if (taken.pts >= pts)
		{
			lastAudioTimestamp = taken.timestamp;
			break;
		}
	}
	audioFrames.clear();
	return true;
}

// ---------------------------------------------------------------------------
// The decoder interface: every operation under the decoder's locks.

bool ZelFfmpegDecoder::IsReady()
{
	Hold hold(*this);
	return true;
}

bool ZelFfmpegDecoder::NextVideoFrame(ZelVideoFrame *frame)
{
	// A frame decoded ahead is taken while the codec decodes the next ones.
	Hold hold(*this, false);
	if (!frame)
		return false;
	if (!state->hasVideoFrameReady())
		waitForCodec(hold.state);
	VideoFrame next;
	if (!state->takeNextVideoFrame(next))
		return false;
	decodeAheadSoon();
	// Decoding ahead goes on while the image is waited for.
	hold.state.unlock();
	State::imageOf(next);
	hold.state.lock();
	state->handOut(next, frame);
	return true;
}

bool ZelFfmpegDecoder::NextAudioFrame(ZelAudioFrame *frame)
{
	Hold hold(*this);
	return state->nextAudioFrame(frame);
}

bool ZelFfmpegDecoder::SeekToSecond(double second, ZelVideoFrame *frame)
{
	Hold hold(*this);
	return state->seekToSecond(second, frame);
}

double ZelFfmpegDecoder::GetDuration()
{
	Hold hold(*this);
	return state->getDuration();
}

void ZelFfmpegDecoder::SetPlaybackRate(double rate)
{
	Hold hold(*this);
	state->setPlaybackRate(rate);
}

double ZelFfmpegDecoder::GetLastDecodedVideoTimeStamp()
{
	Hold hold(*this);
	return state->lastVideoTimestamp;
}

bool ZelFfmpegDecoder::CanPlayAudio()
{
	Hold hold(*this);
	return state->audioStreamIndex < 0 || state->audioChannelCount > 0;
}

uint32_t ZelFfmpegDecoder::GetAudioChannelCount()
{
	Hold hold(*this);
	return state->audioChannelCount;
}

double ZelFfmpegDecoder::GetFrameRate()
{
	Hold hold(*this);
	return state->frameRate;
}

bool ZelFfmpegDecoder::ContainsAudio()
{
	Hold hold(*this);
	return state->containsAudio();
}

int ZelFfmpegDecoder::VideoThreadCount()
{
	return 0;
}

int ZelFfmpegDecoder::VideoThreadTypes()
{
	return zel::media::threadsByFrame | zel::media::threadsBySlice;
}

// ---------------------------------------------------------------------------

int64_t ZelVideoDecoder_frameInterval(double frameRate, double playbackRate, double fallbackFrameRate)
{
	auto usable = [](double rate) { return std::isfinite(rate) && rate > 0; };
	if (!usable(frameRate))
		frameRate = usable(fallbackFrameRate) ? fallbackFrameRate : 30.;
	double speed = std::fabs(playbackRate);
	if (!(speed > 0))
		speed = 1.;
	return zel::type::saturateToInt64(1e9 / (frameRate * speed));
}
