#include "ZelFfmpegDecoder.h"

#include "ZelFfmpegFrameConverter.h"
#include "ZelFfmpegUtility.h"

#include "ZelAudioSamples.h"
#include "ZelDispatch.h"
#include "ZelHeap.h"
#include "ZelMedia.h"
#include "ZelModuleLog.h"
#include "ZelText.h"
#include "ZelUrl.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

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

std::string errorText(int error)
{
	char text[AV_ERROR_MAX_STRING_SIZE] = {0};
	av_strerror(error, text, sizeof text);
	return text;
}

double toSeconds(const AVStream *stream, int64_t t)
{
	return AvTimeToSecond(stream->time_base.num, stream->time_base.den, t);
}

void freePacket(AVPacket *packet)
{
	av_packet_free(&packet);
}

/// The layout to use for `layout`: a layout of unspecified order becomes the default one of its channel count.
AVChannelLayout usableLayout(const AVChannelLayout &layout)
{
	AVChannelLayout result{};
	if (layout.order == AV_CHANNEL_ORDER_UNSPEC || av_channel_layout_check(&layout) == 0)
		av_channel_layout_default(&result, layout.nb_channels);
	else
		av_channel_layout_copy(&result, &layout);
	return result;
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

/// The input side a resampler was made for.
struct ResamplerInput
{
	AVChannelLayout layout{};
	int sampleRate = 0;
	int sampleFormat = AV_SAMPLE_FMT_NONE;
};
}

struct ZelFfmpegDecoder::State
{
	std::string url;
	std::string openedUrl;  ///< what avformat_open_input accepted (the URL or its path)

	AVFormatContext *formatContext = nullptr;
	AVCodecContext *videoCodecContext = nullptr;
	AVCodecContext *audioCodecContext = nullptr;
	SwrContext *resampler = nullptr;
	std::shared_ptr<zel::video::FrameConverter> converter = zel::video::FrameConverter::Make(concurrentConversions);
	int videoStreamIndex = -1;
	int audioStreamIndex = -1;
	AVStream *videoStream = nullptr;
	AVStream *audioStream = nullptr;
	int64_t videoStartPts = 0;
	int64_t videoEndPts = AV_NOPTS_VALUE;
	int64_t videoEndDuration = 0;  ///< duration of the frame at videoEndPts
	int64_t videoMaxPts = AV_NOPTS_VALUE;
	int64_t videoMaxPtsDuration = 0;
	int64_t videoDuration = AV_NOPTS_VALUE;
	int64_t audioStartPts = 0;
	bool durationMeasured = false;

	std::deque<AVPacket *> videoPackets, audioPackets;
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
	AVChannelLayout outputLayout{};
	ResamplerInput resamplerInput;

	AudioFrame audioBuffer;          ///< the audio frame being delivered
	size_t audioBufferPosition = 0;  ///< samples of audioBuffer already delivered
	int64_t nextAudioPts = AV_NOPTS_VALUE;

	explicit State(const char *url) : url(url ? url : "") {}
	~State();

	bool initialize();
	bool initializeVideo();
	/// A video decoder opened with FFmpeg's thread settings, or NULL (logged).
	AVCodecContext *openVideoCodec(int threadCount, int threadTypes);
	/// Leaves the single-threaded first reader for FFmpeg's frame threads (keeping it when they can't be had).
	void endProbing();
	/// Makes Create's move to the start when it is still pending: before anything is decoded.
	void settleStart();
	bool initializeAudio();
	bool initializeVideoInfo();
	bool openInput(AVFormatContext **context, const char *target, bool logFailure);
	bool isStream() const { return formatContext->iformat && (formatContext->iformat->flags & AVFMT_NOFILE); }
	bool containsAudio() const { return audioChannelCount > 0; }

	bool nextPacket();
	void queuePacket(std::deque<AVPacket *> &queue, AVPacket *packet, const char *kind);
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
	bool resample(AVFrame *frame, AudioFrame &out);
	bool configureResampler(const AVChannelLayout &layout, int sampleRate, int sampleFormat);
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

ZelFfmpegDecoder::ZelFfmpegDecoder(const char *url) : state(std::make_unique<State>(url))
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
	ZelFfmpegDecoder_init();
	auto *decoder = new ZelFfmpegDecoder(url);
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
	if (formatContext)
		avformat_close_input(&formatContext);
	avcodec_free_context(&videoCodecContext);
	avcodec_free_context(&audioCodecContext);
	swr_free(&resampler);
	av_channel_layout_uninit(&outputLayout);
	av_channel_layout_uninit(&resamplerInput.layout);
}

bool ZelFfmpegDecoder::State::openInput(AVFormatContext **context, const char *target, bool logFailure)
{
	AVDictionary *options = nullptr;
	av_dict_set(&options, "rtsp_transport", "tcp", 0);
	int result = avformat_open_input(context, target, nullptr, &options);
	std::string tried = target;
	if (result == AVERROR(ENOENT))
	{
		// A "file:" URL that FFmpeg can't open as a URL (escapes, for one) opens by its path.
		ZelText path = ZelUrl_getPosixPath(target);
		if (path)
		{
			ZelRetain(path);
			tried = path;
			result = avformat_open_input(context, path, nullptr, &options);
			ZelRelease(path);
		}
	}
	av_dict_free(&options);
	if (result != 0 || !*context)
	{
		if (logFailure)
			ZEL_LOG_ERROR("FFmpeg could not open \"%s\" — %s", url.c_str(), errorText(result).c_str());
		return false;
	}
	openedUrl = tried;
	return true;
}

bool ZelFfmpegDecoder::State::initialize()
{
	ZEL_LOG_DEBUG("Initialize: %s", url.c_str());
	if (!openInput(&formatContext, url.c_str(), true))
		return false;
	if (ZelIsDebugEnabled())
	{
		ZEL_LOG("FFmpeg context flags: 0x%x", formatContext->ctx_flags);
		if (formatContext->iformat)
			ZEL_LOG("FFmpeg input format : '%s' (%s)  flags=0x%x  codec=0x%x", formatContext->iformat->long_name,
					formatContext->iformat->name, formatContext->iformat->flags, formatContext->iformat->raw_codec_id);
	}
	int result = avformat_find_stream_info(formatContext, nullptr);
	if (result < 0)
		ZEL_LOG_WARNING("FFmpeg could not find video stream information in \"%s\" — %s.", url.c_str(), errorText(result).c_str());

	videoStreamIndex = audioStreamIndex = -1;
	for (unsigned i = 0; i < formatContext->nb_streams; ++i)
	{
		AVMediaType type = formatContext->streams[i]->codecpar->codec_type;
		if (type == AVMEDIA_TYPE_VIDEO && videoStreamIndex < 0)
			videoStreamIndex = static_cast<int>(i);
		else if (type == AVMEDIA_TYPE_AUDIO && audioStreamIndex < 0)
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
	videoStream = formatContext->streams[videoStreamIndex];
	lastDecodedPts = lastVideoPts = 0;
	lastVideoTimestamp = toSeconds(videoStream, 0);
	// The first frame follows none.
	seeked = true;
	AVRational rate = av_guess_frame_rate(formatContext, videoStream, nullptr);
	if (rate.num > 0 && rate.den > 0)
	{
		frameInterval = std::max<int64_t>(1, av_rescale_q(1, av_inv_q(rate), videoStream->time_base));
		frameRate = av_q2d(rate);
	}
	// A file's first frame is read by one thread: frame threads would decode a
	// thread's worth of frames after it, only for the seek to the start (or
	// the caller's first seek) to throw them away. A stream can't go back to a
	// key frame for a new decoder, and keeps the frame threads from the start.
	probing = !isStream();
	videoCodecContext = probing ? openVideoCodec(1, 0) : openVideoCodec(VideoThreadCount(), VideoThreadTypes());
	return videoCodecContext != nullptr;
}

AVCodecContext *ZelFfmpegDecoder::State::openVideoCodec(int threadCount, int threadTypes)
{
	const AVCodec *codec = avcodec_find_decoder(videoStream->codecpar->codec_id);
	if (!codec)
	{
		ZEL_LOG_ERROR("FFmpeg could not find a suitable decoder for file \"%s\".", url.c_str());
		return nullptr;
	}
	ZEL_LOG_DEBUG("FFmpeg video codec  : '%s' (%s)", codec->long_name, codec->name);
	AVCodecContext *context = avcodec_alloc_context3(codec);
	if (!context)
	{
		ZEL_LOG_ERROR("FFmpeg could not allocate the decoder context for \"%s\".", url.c_str());
		return nullptr;
	}
	context->thread_count = threadCount;
	context->thread_type = threadTypes;
	context->pkt_timebase = videoStream->time_base;
	if (avcodec_parameters_to_context(context, videoStream->codecpar) < 0 || avcodec_open2(context, codec, nullptr) < 0)
	{
		ZEL_LOG_ERROR("FFmpeg could not find the codec for \"%s\".", url.c_str());
		avcodec_free_context(&context);
		return nullptr;
	}
	return context;
}

void ZelFfmpegDecoder::State::endProbing()
{
	if (!probing)
		return;
	probing = false;
	if (AVCodecContext *threaded = openVideoCodec(VideoThreadCount(), VideoThreadTypes()))
	{
		// Frames and packets of the first reader belong to its position: the caller seeks next.
		clearVideo();
		avcodec_free_context(&videoCodecContext);
		videoCodecContext = threaded;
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
	lastVideoTimestamp = toSeconds(videoStream, videoStartPts);
	lastAudioTimestamp = containsAudio() ? toSeconds(audioStream, audioStartPts) : -1;
}

bool ZelFfmpegDecoder::State::initializeAudio()
{
	if (audioStreamIndex < 0)
	{
		audioChannelCount = 0;
		return false;
	}
	audioStream = formatContext->streams[audioStreamIndex];
	const AVCodec *codec = avcodec_find_decoder(audioStream->codecpar->codec_id);
	audioCodecContext = avcodec_alloc_context3(codec);
	if (!audioCodecContext)
	{
		ZEL_LOG_ERROR("FFmpeg could not allocate the decoder context for \"%s\".", url.c_str());
		audioChannelCount = 0;
		return false;
	}
	if (avcodec_parameters_to_context(audioCodecContext, audioStream->codecpar) < 0)
	{
		ZEL_LOG_ERROR("FFmpeg could not find the codec for \"%s\".", url.c_str());
		audioChannelCount = 0;
		return false;
	}
	audioCodecContext->request_sample_fmt = AV_SAMPLE_FMT_FLTP;
	audioCodecContext->pkt_timebase = audioStream->time_base;
	int opened = codec ? avcodec_open2(audioCodecContext, codec, nullptr) : -1;
	if (opened < 0)
	{
		// The stream stays chosen, so CanPlayAudio tells the player this audio can't be played.
		ZEL_LOG_ERROR("Unsupported audio codec %s: %s", avcodec_get_name(audioCodecContext->codec_id), errorText(opened).c_str());
		audioChannelCount = 0;
		return false;
	}
	if (codec)
		ZEL_LOG_DEBUG("FFmpeg audio codec  : '%s' (%s)", codec->long_name, codec->name);

	AVChannelLayout layout = usableLayout(audioCodecContext->ch_layout);
	audioChannelCount = layout.nb_channels > 0 ? static_cast<uint32_t>(layout.nb_channels) : 0;
	// The sound comes out in the default order for its channel count, which the output
	// mixer relies on when it folds more channels than a device has.
	av_channel_layout_uninit(&outputLayout);
	av_channel_layout_default(&outputLayout, layout.nb_channels);
	bool configured = audioChannelCount > 0
		&& configureResampler(layout, audioCodecContext->sample_rate, audioCodecContext->sample_fmt);
	av_channel_layout_uninit(&layout);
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

bool ZelFfmpegDecoder::State::configureResampler(const AVChannelLayout &inputLayout, int sampleRate, int sampleFormat)
{
	AVChannelLayout layout = usableLayout(inputLayout);
	swr_free(&resampler);
	int result = swr_alloc_set_opts2(&resampler, &outputLayout, AV_SAMPLE_FMT_DBLP, outputSampleRate, &layout,
									 static_cast<AVSampleFormat>(sampleFormat), sampleRate, 0, nullptr);
	if (result >= 0 && resampler)
		result = swr_init(resampler);
	else if (result >= 0)
		result = AVERROR(ENOMEM);
	if (result < 0)
	{
		if (!resampler)
			ZEL_LOG_ERROR("FFmpeg could not allocate resampler context.");
		else
			ZEL_LOG_ERROR("Could not initialize audio converter context.  The audio track may be corrupt, or empty.\n%s",
						  errorText(result).c_str());
		swr_free(&resampler);
		av_channel_layout_uninit(&layout);
		return false;
	}
	av_channel_layout_uninit(&resamplerInput.layout);
	resamplerInput.layout = layout;
	resamplerInput.sampleRate = sampleRate;
	resamplerInput.sampleFormat = sampleFormat;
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
	videoDuration = videoStream->duration;
	videoEndPts = videoMaxPts = AV_NOPTS_VALUE;
	lastVideoPts = videoStartPts;
	lastVideoTimestamp = toSeconds(videoStream, videoStartPts);
	// The move to the start waits for the first use: a caller that seeks first
	// (as the player does) saves it, and it is made by the frame threads.
	startPending = true;
	if (!probing)
		settleStart();
	return true;
}

// ---------------------------------------------------------------------------
// Packets

void ZelFfmpegDecoder::State::queuePacket(std::deque<AVPacket *> &queue, AVPacket *packet, const char *kind)
{
	queue.push_back(packet);
	if (queue.size() <= maxQueuedPackets)
		return;
	freePacket(queue.front());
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
		AVPacket *packet = av_packet_alloc();
		if (!packet)
			return false;
		int result = av_read_frame(formatContext, packet);
		if (result < 0)
		{
			freePacket(packet);
			if (result != AVERROR_EOF)
				ZEL_LOG_ERROR("%s", errorText(result).c_str());
			return false;
		}
		if (packet->stream_index == videoStreamIndex)
		{
			queuePacket(videoPackets, packet, "video");
			return true;
		}
		if (packet->stream_index == audioStreamIndex && audioEnabled)
		{
			queuePacket(audioPackets, packet, "audio");
			return true;
		}
		// Other streams, and audio while it is off.
		bool audio = packet->stream_index == audioStreamIndex;
		freePacket(packet);
		if (audio)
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
	AVCodecContext *codec = videoCodecContext;
	if (videoDrained)
		return false;
	AVFrame *frame = av_frame_alloc();
	if (!frame)
		return false;
	unsigned dropped = 0, failures = 0;
	for (;;)
	{
		int result = callCodec([codec, frame] { return avcodec_receive_frame(codec, frame); });
		if (result < 0 && result != AVERROR(EAGAIN) && result != AVERROR_EOF && ++failures > maxDecodingFailures)
		{
			// A decoder that only fails: treat it as the end.
			ZEL_LOG_ERROR("FFmpeg keeps failing to decode \"%s\": %s", url.c_str(), errorText(result).c_str());
			videoDrained = true;
			av_frame_free(&frame);
			return false;
		}
		if (result == AVERROR_EOF)
		{
			// Drained: the last frame has been decoded.
			videoDrained = true;
			if (videoEndPts == AV_NOPTS_VALUE && videoMaxPts != AV_NOPTS_VALUE)
			{
				videoEndPts = videoMaxPts;
				videoEndDuration = videoMaxPtsDuration;
			}
			av_frame_free(&frame);
			return false;
		}
		if (result == AVERROR(EAGAIN))
		{
			if (videoEndOfInputSent)
			{
				// The decoder wants input after the end was sent: nothing more will come.
				videoDrained = true;
				av_frame_free(&frame);
				return false;
			}
			while (videoPackets.empty() && nextPacket())
			{
			}
			AVPacket *packet = nullptr;
			if (!videoPackets.empty())
			{
				packet = videoPackets.front();
				videoPackets.pop_front();
			}
			else
				videoEndOfInputSent = true;  // an empty packet makes the decoder give out the frames it holds
			int sent = callCodec([codec, packet] { return avcodec_send_packet(codec, packet); });
			if (packet)
				freePacket(packet);
			(void)sent;  // a decoding error costs its packet
			continue;
		}
		if (result < 0)
			continue;  // a broken frame: go on with the next packet

		int64_t pts = frame->best_effort_timestamp;
		if (pts == AV_NOPTS_VALUE)
			pts = lastDecodedPts + (frame->pkt_duration > 0 ? frame->pkt_duration : 0);
		int64_t packetDuration = frame->pkt_duration;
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
		if (videoMaxPts == AV_NOPTS_VALUE || videoMaxPts < pts)
		{
			videoMaxPts = pts;
			videoMaxPtsDuration = duration;
		}

		if (dropped < maxSkippedFrames && audioOffset() > frameSkipThreshold
			&& lastAudioTimestamp - toSeconds(videoStream, pts + duration) > frameDuplicateThreshold)
		{
			// The sound is ahead: this frame would show too late. Skip its conversion.
			++dropped;
			av_frame_unref(frame);
			continue;
		}

		// Converted beside the decoding; the image is waited for when it is handed out.
		VideoFrame decoded{nullptr, pts, toSeconds(videoStream, pts), toSeconds(videoStream, duration), nullptr};
		if (decoded.timestamp + decoded.duration >= imagesFrom)
			decoded.conversion = converter->Submit(frame);
		else
			av_frame_free(&frame);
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
	for (AVPacket *packet : videoPackets)
		freePacket(packet);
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
	if (playbackRate < 0 || audioEnabled || videoDrained || !videoCodecContext)
		return false;
	// The stream's size, not the codec's: the codec may be decoding meanwhile.
	size_t frameBytes = std::max<size_t>(1, static_cast<size_t>(videoStream->codecpar->width) * static_cast<size_t>(videoStream->codecpar->height) * 4);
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
	double target = toSeconds(videoStream, pts);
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
	return seekToPts(SecondToAvTime(videoStream->time_base.num, videoStream->time_base.den, seconds), frame);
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
		avcodec_flush_buffers(videoCodecContext);
		videoDrained = videoEndOfInputSent = false;
		seeked = true;
		if (containsAudio())
		{
			clearAudioBuffer();
			clearAudio();
			avcodec_flush_buffers(audioCodecContext);
			// The resampler's delay belongs to the old position.
			if (resampler)
				swr_init(resampler);
			// The sound's time belongs to the old position until the audio has been stepped:
			// frames must not be dropped against it.
			lastAudioTimestamp = -1;
		}
	};
	auto seekFile = [this](int64_t to) {
		int result = av_seek_frame(formatContext, videoStreamIndex, to, AVSEEK_FLAG_BACKWARD);
		// A file indexed as it is read (FLV) has no key frame before its first
		// frame to land on: a seek before it is a seek to it.
		if (result < 0 && to < videoStartPts)
			result = av_seek_frame(formatContext, videoStreamIndex, videoStartPts, AVSEEK_FLAG_BACKWARD);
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
		double target = toSeconds(videoStream, pts);
		int64_t from = pts, step = std::max<int64_t>(1, SecondToAvTime(videoStream->time_base.num, videoStream->time_base.den, 1.0));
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
	lastVideoTimestamp = seekTarget = toSeconds(videoStream, pts);
	lastVideoPts = pts;
	if (!stepVideoFrame(pts, frame))
	{
		ZEL_LOG_WARNING("Couldn't seek video.");
		succeeded = false;
	}
	if (containsAudio())
	{
		int64_t audioPts = av_rescale_q(pts, videoStream->time_base, audioStream->time_base);
		if (audioEnabled && !stepAudioFrame(audioPts))
			ZEL_LOG_WARNING("Couldn't seek audio.");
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
	if (videoDuration != AV_NOPTS_VALUE)
		return toSeconds(videoStream, videoDuration);
	if (videoEndPts != AV_NOPTS_VALUE)
		return toSeconds(videoStream, videoEndPts + videoEndDuration) - toSeconds(videoStream, videoStartPts);
	if (isStream())
	{
		// The container states it in its own unit (microseconds).
		if (formatContext->duration == AV_NOPTS_VALUE)
			return 0;
		videoDuration = av_rescale_q(formatContext->duration, AVRational{1, AV_TIME_BASE}, videoStream->time_base);
		return toSeconds(videoStream, videoDuration);
	}
	if (!durationMeasured)
	{
		durationMeasured = true;
		if (!measureDuration())
			ZEL_LOG_WARNING("Couldn't seek to end of video.");
	}
	if (videoEndPts == AV_NOPTS_VALUE)
		return 0;
	videoDuration = videoEndPts + videoEndDuration - videoStartPts;
	return toSeconds(videoStream, videoDuration);
}

bool ZelFfmpegDecoder::State::measureDuration()
{
	// A second reader of the same input reads the video packets to the end, so
	// the playing position, the decoders and the queues stay as they are.
	ZEL_LOG_DEBUG("Measuring the duration of \"%s\".", url.c_str());
	AVFormatContext *measuring = nullptr;
	if (!openInput(&measuring, openedUrl.c_str(), false))
		return false;
	if (avformat_find_stream_info(measuring, nullptr) < 0 || videoStreamIndex >= static_cast<int>(measuring->nb_streams))
	{
		avformat_close_input(&measuring);
		return false;
	}
	AVPacket *packet = av_packet_alloc();
	int64_t endPts = AV_NOPTS_VALUE, endDuration = 0, previousPts = AV_NOPTS_VALUE;
	while (packet && av_read_frame(measuring, packet) >= 0)
	{
		if (packet->stream_index == videoStreamIndex)
		{
			int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
			if (pts != AV_NOPTS_VALUE && (endPts == AV_NOPTS_VALUE || pts > endPts))
			{
				previousPts = endPts;
				endPts = pts;
				endDuration = packet->duration;
			}
			else if (pts != AV_NOPTS_VALUE && pts < endPts && (previousPts == AV_NOPTS_VALUE || pts > previousPts))
				previousPts = pts;
		}
		av_packet_unref(packet);
	}
	// A last packet without a duration shows as long as the one before it.
	if (endDuration <= 0)
		endDuration = previousPts != AV_NOPTS_VALUE ? endPts - previousPts : 0;
	av_packet_free(&packet);
	AVRational measuredBase = measuring->streams[videoStreamIndex]->time_base;
	avformat_close_input(&measuring);
	if (endPts == AV_NOPTS_VALUE)
		return false;
	videoEndPts = av_rescale_q(endPts, measuredBase, videoStream->time_base);
	videoEndDuration = av_rescale_q(endDuration, measuredBase, videoStream->time_base);
	return true;
}

// ---------------------------------------------------------------------------
// Audio

bool ZelFfmpegDecoder::State::decodeAudioFrame()
{
	AVFrame *frame = av_frame_alloc();
	if (!frame)
		return false;
	for (;;)
	{
		if (audioPacketSent)
		{
			int result = avcodec_receive_frame(audioCodecContext, frame);
			if (result == 0)
			{
				AudioFrame decoded;
				int64_t pts = frame->best_effort_timestamp;
				if (pts == AV_NOPTS_VALUE)
					pts = nextAudioPts != AV_NOPTS_VALUE ? nextAudioPts : 0;
				nextAudioPts = pts + av_rescale_q(frame->nb_samples, AVRational{1, frame->sample_rate > 0 ? frame->sample_rate : 1}, audioStream->time_base);
				decoded.pts = pts;
				decoded.timestamp = toSeconds(audioStream, pts);
				bool converted = resample(frame, decoded);
				av_frame_free(&frame);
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
		{
			// The audio has ended.
			av_frame_free(&frame);
			return false;
		}
		AVPacket *packet = audioPackets.front();
		audioPackets.pop_front();
		audioPacketSent = avcodec_send_packet(audioCodecContext, packet) >= 0;
		freePacket(packet);
	}
}

bool ZelFfmpegDecoder::State::resample(AVFrame *frame, AudioFrame &out)
{
	out.samples.assign(audioChannelCount, {});
	out.sampleCount = 0;
	// A stream whose channels, rate or format change on the way gets a resampler for the new input.
	if (av_channel_layout_compare(&frame->ch_layout, &resamplerInput.layout) != 0 || frame->sample_rate != resamplerInput.sampleRate
		|| frame->format != resamplerInput.sampleFormat)
	{
		AVChannelLayout frameLayout = usableLayout(frame->ch_layout);
		bool same = av_channel_layout_compare(&frameLayout, &resamplerInput.layout) == 0 && frame->sample_rate == resamplerInput.sampleRate
			&& frame->format == resamplerInput.sampleFormat;
		bool usable = same || (frame->sample_rate > 0 && frameLayout.nb_channels > 0 && configureResampler(frameLayout, frame->sample_rate, frame->format));
		av_channel_layout_uninit(&frameLayout);
		if (!usable)
		{
			ZEL_LOG("Failed conversion!");
			return true;  // queued without samples; delivery goes on with the next frame
		}
		if (!same)
			ZEL_LOG_DEBUG("The audio input changed to %d channels at %d Hz.", frame->ch_layout.nb_channels, frame->sample_rate);
	}
	int inputRate = resamplerInput.sampleRate;
	int64_t room = av_rescale_rnd(swr_get_delay(resampler, inputRate) + frame->nb_samples, outputSampleRate, inputRate, AV_ROUND_UP);
	if (room <= 0)
		return true;
	std::vector<uint8_t *> planes(audioChannelCount);
	for (uint32_t c = 0; c < audioChannelCount; ++c)
	{
		out.samples[c].resize(static_cast<size_t>(room));
		planes[c] = reinterpret_cast<uint8_t *>(out.samples[c].data());
	}
	int converted = swr_convert(resampler, planes.data(), static_cast<int>(room), const_cast<const uint8_t **>(frame->extended_data), frame->nb_samples);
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
	for (AVPacket *packet : audioPackets)
		freePacket(packet);
	audioPackets.clear();
	audioFrames.clear();
	audioPacketSent = false;
	nextAudioPts = AV_NOPTS_VALUE;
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
	return FF_THREAD_FRAME | FF_THREAD_SLICE;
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
