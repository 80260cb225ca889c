#include "ZelAvPlayer.h"

#include "ZelAudioSamples.h"
#include "ZelDispatch.h"
#include "ZelHapFrame.h"
#include "ZelHeap.h"
#include "ZelImageSource.h"
#include "ZelList_ZelAudioSamples.h"
#include "ZelModuleLog.h"
#include "ZelMovieReader.h"
#include "ZelOpeningTrace.h"
#include "ZelOsStatus.h"
#include "ZelReal.h"
#include "ZelRuntimeCompositionState.h"

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

namespace
{
/// A movie frame's picture as the source of its deferred image.
class MoviePictureSource : public ZelImageSource
{
public:
	explicit MoviePictureSource(std::shared_ptr<const ZelMoviePicture> picture) : picture(std::move(picture)) {}
	uint32_t bandRows() const override { return picture->bandRows(); }
	bool fillRows(uint32_t firstRow, uint32_t rowCount, void *pixels, size_t bytesPerRow) override { return picture->fill(firstRow, rowCount, pixels, bytesPerRow); }
	bool drawScaled(uint32_t width, uint32_t height, void *pixels, size_t bytesPerRow) override { return picture->drawScaled(width, height, pixels, bytesPerRow); }
	bool isOpaque() const override { return picture->isOpaque(); }

private:
	std::shared_ptr<const ZelMoviePicture> picture;
};
}

namespace {
/// Seconds after which a replaced range reader is cancelled and freed.
constexpr double retireDelay = 0.2;
/// Frames primed into the queue when loading ends: the first picture only.
/// The movie counts as loaded once it is there; the frames after it are read
/// as they are asked for, while the first one is on its way to the screen.
constexpr int primedFrames = 1;
/// Frame durations per backward window.
constexpr float backwardWindowFrames = 10;
}

struct ZelAvPlayerObject
{
	// The movie and the reader of the current time range.
	ZelMovieAsset asset = nullptr;
	float videoTimestamp = 0;
	ZelMovieReader assetReader = nullptr;
	/// The reader as the load left it: made from 0 to the end, with only the primed
	/// frames taken, none of them handed out and no sound read.
	bool readerAsLoaded = false;
	int audioTrack = -1;               ///< the asset's audio track the readers read; -1 for none
	bool audioTrackChosen = false;
	std::atomic<bool> isReady{false};
	float playbackRate = 0;
	/// The rate the playback is to start at, as known when the movie was opened.
	double openingRate = 1;
	float nominalFrameRate = 0;
	uint32_t codecSubType = 0;
	bool hasAlpha = false;

	// The ready callback; `callbackMutex` is held while it runs. A load that
	// ends before a callback is registered is reported to the first one registered.
	std::mutex callbackMutex;
	void *avDecoderCppObject = nullptr;
	void (*readyToPlayCallback)(void *, bool) = nullptr;
	bool loadEnded = false, loadReported = false;

	std::deque<ZelVideoFrame> videoQueue;
	std::vector<float> audioBuffer;
	float audioTimestamp = 0;
	uint32_t audioBufferChannelCount = 0;
	uint32_t audioBufferSamplesPerChannel = 0;
	uint32_t audioBufferSampleIndex = 0;
	uint32_t audioChannelCount = 0;
	std::atomic<bool> containsUnplayableAudio{false};

	/// Serialises the load's completion with the caller's calls.
	std::recursive_mutex mutex;
	std::atomic<int> references{1};

	~ZelAvPlayerObject();
	bool setURL(const char *url);
	void loadCompleted(bool loaded, const std::string &error);
	float rewind(void) const;
	bool setAssetReaderTimeRange(double start, double duration);
	void chooseAudioTrack(void);
	bool audioEnabled(void) const { return ZelReal_areEqual(playbackRate, 1.0); }
	/// The rate a new reader is read at: the playback rate, the opening rate until one is set.
	double readingRate(void) const { return playbackRate != 0 ? double(playbackRate) : openingRate; }
	/// Makes the reader from 0 to the end and reads its first frame into the queue; false when either fails (logged).
	bool makePrimedReader(void);
	void setPlaybackRate(double rate);
	void clearFrameQueue(void);
	bool seekToSecond(float second, float range, ZelVideoFrame *frame);
	bool nextVideoFrame(ZelVideoFrame *frame);
	bool peekVideoTime(size_t ahead, double *time);
	uint64_t passOverVideoFrames(double limit);
	bool decodePreceedingVideoSamples(void);
	bool nextAudioFrame(ZelAudioFrame *frame);
	bool copyNextVideoSampleBuffer(void);
	bool copyNextAudioSampleBuffer(void);
	double getDuration(void) const { return asset ? ZelMovieAsset_getInfo(asset).duration : 0; }
	static void releaseAssetReader(ZelMovieReader reader);

	void retain(void) { references.fetch_add(1); }
	void release(void)
	{
		if (references.fetch_sub(1) == 1)
			delete this;
	}
};

ZelAvPlayerObject::~ZelAvPlayerObject()
{
	if (assetReader)
		releaseAssetReader(assetReader);
	if (asset)
	{
		ZelMovieAsset_cancelLoading(asset);
		ZelMovieAsset_release(asset);
	}
	clearFrameQueue();
}

bool ZelAvPlayerObject::setURL(const char *url)
{
	std::string error;
	// Loaded and read at once: the first reader's reading of the file starts now.
	asset = ZelMovieAsset_openToRead(url, &error);
	if (!asset)
	{
		if (error.find(strerror(ENOENT)) != std::string::npos)
			ZEL_LOG("ZelVideoDecoder: AvFoundation decoder could not find movie file at path: %s", url);
		else
			ZEL_LOG("AvFoundation cannot play this asset (isPlayable=%d, hasProtectedContent=%d, isReadable=%d).", 0, 0, 0);
		ZEL_LOG("%s", error.c_str());
		return false;
	}
	zel::video::traceOpening("asset-opened", this);
	const ZelMovieAssetInfo &info = ZelMovieAsset_getInfo(asset);
	if (!info.videoTracks.empty())
	{
		const ZelMovieVideoTrackInfo &video = info.videoTracks[0];
		codecSubType = video.codecSubType;
		hasAlpha = video.hasAlpha || codecSubType == ZelHapFourCc('a', 'p', '4', 'h') || codecSubType == ZelHapFourCc('H', 'a', 'p', '5')
			|| codecSubType == ZelHapFourCc('H', 'a', 'p', 'M') || codecSubType == ZelHapFourCc('H', 'a', 'p', 'A');
		char *subtype = ZelOsStatus_getText(int32_t(codecSubType));
		ZEL_LOG("codec=\"%s\" (%s)  bpc=%d  depth=%d  hasAlpha=%d %s", video.formatName.c_str(), subtype, video.bitsPerComponent,
			hasAlpha ? 32 : 24, hasAlpha, "");
		free(subtype);
	}
	// The completion runs in the composition of the caller.
	CompositionState *state = zelCopyCompositionStateFromThreadLocalStorage();
	retain();
	ZelMovieAsset_load(asset, [this, state](bool loaded, const std::string &loadError) {
		if (state)
			zelAddCompositionStateToThreadLocalStorage(state);
		loadCompleted(loaded, loadError);
		if (state)
		{
			zelRemoveCompositionStateFromThreadLocalStorage();
			free(state);
		}
		release();
	});
	return true;
}

void ZelAvPlayerObject::loadCompleted(bool loaded, const std::string &error)
{
	bool ready = false;
	zel::video::traceOpening("load-checked", this);
	{
		std::lock_guard<std::recursive_mutex> lock(mutex);
		if (!loaded)
			ZEL_LOG("AVFoundation failed loading asset.%s%s", error.empty() ? "" : " ", error.c_str());
		else
			ready = makePrimedReader();
		isReady = ready;
	}
	std::lock_guard<std::mutex> lock(callbackMutex);
	loadEnded = true;
	if (readyToPlayCallback && avDecoderCppObject)
	{
		loadReported = true;
		readyToPlayCallback(avDecoderCppObject, ready);
	}
}

bool ZelAvPlayerObject::makePrimedReader(void)
{
	bool made = setAssetReaderTimeRange(0, getDuration());
	zel::video::traceOpening("reader-made", this);
	if (!made)
		return false;
	for (int i = 0; i < primedFrames; ++i)
	{
		if (!copyNextVideoSampleBuffer())
			break;
		zel::video::traceOpening("primed", this);
	}
	if (videoQueue.empty())
	{
		ZEL_LOG("AvFoundation successfully loaded but failed to extract a video buffer.");
		return false;
	}
	readerAsLoaded = true;
	return true;
}

float ZelAvPlayerObject::rewind(void) const
{
	float rate = nominalFrameRate > 0 && std::isfinite(nominalFrameRate) ? nominalFrameRate : 30;
	return (1 / rate) * backwardWindowFrames;
}

void ZelAvPlayerObject::chooseAudioTrack(void)
{
	audioTrackChosen = true;
	const ZelMovieAssetInfo &info = ZelMovieAsset_getInfo(asset);
	for (size_t i = 0; i < info.audioTracks.size(); ++i)
	{
		audioChannelCount = info.audioTracks[i].channelCount;
		if (audioChannelCount == 0)
		{
			containsUnplayableAudio = true;
			continue;
		}
		if (info.audioTracks[i].decodable)
		{
			audioTrack = int(i);
			containsUnplayableAudio = false;
			return;
		}
		ZEL_LOG("AVFoundation Video Decoder: AssetReaderAudioTrackOutput cannot be added to assetReader.");
		audioChannelCount = 0;
		containsUnplayableAudio = true;
	}
}

bool ZelAvPlayerObject::setAssetReaderTimeRange(double start, double duration)
{
	readerAsLoaded = false;
	if (assetReader)
	{
		releaseAssetReader(assetReader);
		assetReader = nullptr;
	}
	const ZelMovieAssetInfo &info = ZelMovieAsset_getInfo(asset);
	if (info.videoTracks.empty())
	{
		ZEL_LOG("No video track found!");
		return false;
	}
	nominalFrameRate = float(info.videoTracks[0].nominalFrameRate);
	if (!audioTrackChosen)
		chooseAudioTrack();
	std::string error;
	assetReader = ZelMovieReader_make(asset, start, duration, audioTrack, &error, readingRate());
	if (!assetReader && audioTrack >= 0)
	{
		// The sound can't be read: the movie plays silent.
		ZEL_LOG("AVFoundation Video Decoder: AssetReaderAudioTrackOutput cannot be added to assetReader.");
		ZEL_LOG("%s", error.c_str());
		audioTrack = -1;
		audioChannelCount = 0;
		containsUnplayableAudio = true;
		assetReader = ZelMovieReader_make(asset, start, duration, -1, &error, readingRate());
	}
	if (!assetReader)
	{
		ZEL_LOG("AVAssetReader failed initialization: %s", error.c_str());
		return false;
	}
	return ZelMovieReader_getStatus(assetReader) == ZelMovieReaderStatus_Reading;
}

void ZelAvPlayerObject::releaseAssetReader(ZelMovieReader reader)
{
	ZelDispatch_after(ZelDispatch_timeAfterSeconds(retireDelay), ZelDispatch_getGlobalQueue(ZelDispatchPriority_Default), [reader] {
		ZelMovieReader_cancel(reader);
		ZelMovieReader_release(reader);
	});
}

void ZelAvPlayerObject::setPlaybackRate(double rate)
{
	if ((playbackRate < 0) != (rate < 0))
	{
		if (rate > 0)
			seekToSecond(videoTimestamp, -1, nullptr);
		else
			clearFrameQueue();
	}
	playbackRate = float(rate);
	// The reader the load made was made for the opening rate: for a faster
	// one, made again with more decoding threads while that costs no more
	// than its first frame. (A reader already read from is kept: it is
	// made again at the next seek.)
	if (readerAsLoaded && assetReader && !ZelMovieReader_keepsUpAt(assetReader, rate))
	{
		clearFrameQueue();
		makePrimedReader();
	}
}

void ZelAvPlayerObject::clearFrameQueue(void)
{
	for (ZelVideoFrame &frame : videoQueue)
		ZelVideoFrame_release(frame);
	videoQueue.clear();
	audioBufferSampleIndex = 0;
	audioBufferSamplesPerChannel = 0;
}

bool ZelAvPlayerObject::seekToSecond(float second, float range, ZelVideoFrame *frame)
{
	if (!isReady)
		return false;
	double duration = getDuration();
	if (readerAsLoaded && second == 0 && range < 0 && playbackRate >= 0)
	{
		// The reader the load made starts here and is untouched: a new one would
		// read the same frames again. Its primed frames stay queued.
		readerAsLoaded = false;
		copyNextAudioSampleBuffer();
	}
	else
	{
		clearFrameQueue();
		if (playbackRate < 0 && ZelReal_areEqual(second, duration))
			second -= rewind();
		setAssetReaderTimeRange(second, range < 0 ? -1 : range);
		copyNextVideoSampleBuffer();
		copyNextAudioSampleBuffer();
	}
	if (!videoQueue.empty())
		videoTimestamp = float(videoQueue.front().timestamp);
	else if (second >= duration)
		videoTimestamp = float(duration);
	if (frame && !nextVideoFrame(frame))
		*frame = {nullptr, 0, 0};
	return true;
}

bool ZelAvPlayerObject::nextVideoFrame(ZelVideoFrame *frame)
{
	readerAsLoaded = false;
	if (videoQueue.empty())
	{
		bool filled = playbackRate < 0 ? decodePreceedingVideoSamples() : copyNextVideoSampleBuffer();
		if (!filled || videoQueue.empty())
			return false;
	}
	if (playbackRate < 0)
	{
		*frame = videoQueue.back();
		videoQueue.pop_back();
	}
	else
	{
		*frame = videoQueue.front();
		videoQueue.pop_front();
	}
	videoTimestamp = float(frame->timestamp);
	while (!audioEnabled() && audioTimestamp < videoTimestamp && copyNextAudioSampleBuffer())
	{
	}
	return true;
}

bool ZelAvPlayerObject::peekVideoTime(size_t ahead, double *time)
{
	// Backwards, frames come in windows decoded whole: there is nothing to pass over unmade.
	if (playbackRate < 0)
		return false;
	if (ahead < videoQueue.size())
	{
		*time = videoQueue[ahead].timestamp;
		return true;
	}
	return assetReader && ZelMovieReader_peekVideoTime(assetReader, ahead - videoQueue.size(), time);
}

uint64_t ZelAvPlayerObject::passOverVideoFrames(double limit)
{
	uint64_t passed = 0;
	double following;
	while (peekVideoTime(1, &following) && following <= limit)
	{
		readerAsLoaded = false;
		if (!videoQueue.empty())
		{
			// Made already (primed): only its image goes.
			ZelVideoFrame_release(videoQueue.front());
			videoQueue.pop_front();
		}
		else if (!ZelMovieReader_skipNextVideoSample(assetReader))
			break;
		++passed;
	}
	return passed;
}

bool ZelAvPlayerObject::decodePreceedingVideoSamples(void)
{
	if (!(videoTimestamp > 0))
		return false;
	float length = rewind();
	float start = videoTimestamp - length;
	if (!(start > 0))
		start = 0;
	// The window ends where the last frame handed out starts.
	// (A whole window from 0 would repeat the frames after the last one handed out.)
	float range = videoTimestamp - start;
	seekToSecond(start, range, nullptr);
	while (copyNextVideoSampleBuffer())
	{
	}
	return !videoQueue.empty();
}

bool ZelAvPlayerObject::copyNextVideoSampleBuffer(void)
{
	ZelMovieReaderStatus status = ZelMovieReader_getStatus(assetReader);
	if (status != ZelMovieReaderStatus_Reading)
	{
		if (status == ZelMovieReaderStatus_Failed)
			ZEL_LOG("Error: AVAssetReader failed: %s. %s.", ZelMovieReader_getError(assetReader).c_str(), "The movie couldn't be read");
		else
			ZEL_LOG("Error: AVAssetReader status %ld", long(status));
		return false;
	}
	ZelMovieVideoSample sample;
	if (!ZelMovieReader_copyNextVideoSample(assetReader, &sample))
	{
		if (ZelMovieReader_getStatus(assetReader) == ZelMovieReaderStatus_Failed)
			ZEL_LOG("Error: AVAssetReader failed: %s. %s.", ZelMovieReader_getError(assetReader).c_str(), "The movie couldn't be read");
		return false;
	}
	float frameDuration = nominalFrameRate > 0 ? 1 / nominalFrameRate : 0;
	float timestamp = float(sample.time);
	float duration = std::isnan(sample.duration) ? frameDuration : float(sample.duration);
	ZelImage image = nullptr;
	if (!sample.stored.empty())
	{
		duration = frameDuration;
		ZelHapFrame hap;
		if (ZelHapFrame_unpack(sample.stored.data(), sample.stored.size(), codecSubType, uint32_t(sample.width), uint32_t(sample.height), &hap))
			image = ZelHapFrame_makeImage(hap);
	}
	else if (sample.picture)
	{
		// The frame holds its decoded picture; its texture is made when
		// something first needs it, and a window that shows nothing but the
		// frame draws the picture straight into its pixels.
		image = ZelImage_makeDeferred(GL_BGRA, uint32_t(sample.width), uint32_t(sample.height), std::make_shared<MoviePictureSource>(sample.picture));
		if (!image)
			ZEL_LOG("Error: Couldn't convert CVImageBuffer to texture: %s", "no texture for the picture");
	}
	if (!image)
		return false;
	ZelVideoFrame frame = {image, timestamp, duration};
	ZelVideoFrame_retain(frame);
	videoQueue.push_back(frame);
	return true;
}

bool ZelAvPlayerObject::copyNextAudioSampleBuffer(void)
{
	readerAsLoaded = false;
	audioBufferSampleIndex = 0;
	ZelMovieAudioSample sample;
	if (ZelMovieReader_getStatus(assetReader) != ZelMovieReaderStatus_Reading || !ZelMovieReader_copyNextAudioSample(assetReader, &sample))
	{
		audioBufferSamplesPerChannel = 0;
		return false;
	}
	audioTimestamp = float(sample.time);
	audioBufferChannelCount = sample.channelCount;
	// A buffer without channels holds no samples.
	audioBufferSamplesPerChannel = audioBufferChannelCount ? uint32_t(sample.samples.size() / audioBufferChannelCount) : 0;
	audioBuffer = std::move(sample.samples);
	if (audioBufferChannelCount && audioChannelCount != audioBufferChannelCount)
	{
		ZEL_LOG("Warning: AVFoundation reported %d audio channel%s, but actually decoded %d channel%s.", int(audioChannelCount),
			audioChannelCount == 1 ? "" : "s", int(audioBufferChannelCount), audioBufferChannelCount == 1 ? "" : "s");
		audioChannelCount = audioBufferChannelCount;
	}
	return true;
}

bool ZelAvPlayerObject::nextAudioFrame(ZelAudioFrame *frame)
{
	if (!audioEnabled() || !frame->channels || audioChannelCount == 0)
		return false;
	uint32_t channels = audioChannelCount;
	uint64_t first = ZelListGetCount_ZelAudioSamples(frame->channels);
	for (uint32_t c = 0; c < channels; ++c)
	{
		ZelAudioSamples samples = ZelAudioSamples_alloc(ZelAudioSamples_bufferSize);
		samples.samplesPerSecond = ZelAudioSamples_sampleRate;
		for (int64_t j = 0; j < samples.sampleCount; ++j)
			samples.samples[j] = 0;
		ZelListAppendValue_ZelAudioSamples(frame->channels, samples);
	}
	ZelAudioSamples *buffers = ZelListGetData_ZelAudioSamples(frame->channels) + first;
	const uint32_t wanted = uint32_t(ZelAudioSamples_bufferSize);
	uint32_t filled = 0;
	while (filled < wanted)
	{
		if (audioBufferSampleIndex >= audioBufferSamplesPerChannel && !copyNextAudioSampleBuffer())
			return false;
		uint32_t n = std::min(wanted - filled, audioBufferSamplesPerChannel - audioBufferSampleIndex);
		// The frame was laid out before the buffer: channels the buffer lacks stay silent.
		uint32_t copied = std::min(channels, audioBufferChannelCount);
		for (uint32_t c = 0; c < copied; ++c)
			for (uint32_t j = 0; j < n; ++j)
				buffers[c].samples[filled + j] = audioBuffer[size_t(audioBufferSampleIndex + j) * audioBufferChannelCount + c];
		filled += n;
		audioBufferSampleIndex += n;
	}
	frame->timestamp = audioTimestamp;
	return true;
}

// The plain-function interface --------------------------------------------------------

ZelAvPlayer ZelAvPlayer_make(const char *url)
{
	return zel::video::makeAvPlayer(url, 1);
}

ZelAvPlayer zel::video::makeAvPlayer(const char *url, double openingRate)
{
	if (!url || !*url)
		return nullptr;
	auto *player = new ZelAvPlayerObject;
	if (std::isfinite(openingRate) && openingRate != 0)
		player->openingRate = openingRate;
	if (!player->setURL(url))
	{
		player->release();
		return nullptr;
	}
	return player;
}

void ZelAvPlayer_release(ZelAvPlayer player)
{
	if (player)
		player->release();
}

#define ZEL_AV_LOCKED(player) std::lock_guard<std::recursive_mutex> lock((player)->mutex)

bool ZelAvPlayer_isReady(ZelAvPlayer player)
{
	return player && player->isReady;
}

void ZelAvPlayer_setPlaybackRate(ZelAvPlayer player, double rate)
{
	if (!player)
		return;
	ZEL_AV_LOCKED(player);
	player->setPlaybackRate(rate);
}

double ZelAvPlayer_getFrameRate(ZelAvPlayer player)
{
	if (!player)
		return 0;
	ZEL_AV_LOCKED(player);
	return player->nominalFrameRate;
}

bool ZelAvPlayer_seekToSecond(ZelAvPlayer player, double second, ZelVideoFrame *frame)
{
	if (!player)
		return false;
	ZEL_AV_LOCKED(player);
	return player->seekToSecond(float(second), -1, frame);
}

void ZelAvPlayer_setOnPlaybackReadyCallbackObject(ZelAvPlayer player, void (*callback)(void *object, bool ready), void *object)
{
	if (!player)
		return;
	std::lock_guard<std::mutex> lock(player->callbackMutex);
	player->readyToPlayCallback = callback;
	player->avDecoderCppObject = object;
	if (callback && object && player->loadEnded && !player->loadReported)
	{
		player->loadReported = true;
		callback(object, player->isReady);
	}
}

bool ZelAvPlayer_nextVideoFrame(ZelAvPlayer player, ZelVideoFrame *frame)
{
	if (!player || !frame || !player->isReady)
		return false;
	ZEL_AV_LOCKED(player);
	return player->nextVideoFrame(frame);
}

bool ZelAvPlayer_peekVideoFrameTime(ZelAvPlayer player, double *timestamp)
{
	if (!player || !timestamp || !player->isReady)
		return false;
	ZEL_AV_LOCKED(player);
	return player->peekVideoTime(0, timestamp);
}

uint64_t ZelAvPlayer_passOverVideoFrames(ZelAvPlayer player, double limit)
{
	if (!player || !player->isReady)
		return 0;
	ZEL_AV_LOCKED(player);
	return player->passOverVideoFrames(limit);
}

bool zel::video::decodeVideoAhead(ZelAvPlayer player, double seconds)
{
	if (!player || !player->isReady)
		return false;
	ZEL_AV_LOCKED(player);
	return player->playbackRate > 0 && player->assetReader && zel::media::decodeAhead(player->assetReader, seconds);
}

bool ZelAvPlayer_nextAudioFrame(ZelAvPlayer player, ZelAudioFrame *frame)
{
	if (!player || !frame || !player->isReady)
		return false;
	ZEL_AV_LOCKED(player);
	return player->nextAudioFrame(frame);
}

double ZelAvPlayer_getCurrentTimestamp(ZelAvPlayer player)
{
	if (!player)
		return 0;
	ZEL_AV_LOCKED(player);
	return player->videoTimestamp;
}

double ZelAvPlayer_getDuration(ZelAvPlayer player)
{
	return player ? player->getDuration() : 0;
}

bool ZelAvPlayer_canPlayAudio(ZelAvPlayer player)
{
	return player && !player->containsUnplayableAudio;
}

uint32_t ZelAvPlayer_audioChannelCount(ZelAvPlayer player)
{
	if (!player)
		return 0;
	ZEL_AV_LOCKED(player);
	return player->audioChannelCount;
}
