// Fuzz target for movies: the bytes of a movie file, read from memory (no
// file), by the platform movie reader (its asset, a reader from the start
// with its pictures made and its sound, a reader from a time the input
// chooses) and by the FFmpeg decoder (its duration, a seek to a chosen time
// with the frame there, the next frames and their sound). Each reading is
// bounded: a few frames and sound chunks, pictures drawn small.
//
// The last byte chooses the case, the first two the time to start or seek
// at (a share of the movie's duration); the rest is the movie. Pictures are
// limited to a million pixels, which keeps each input's allocations small.

#include "ZelFuzzSupport.h"

#include "ZelAudioFrame.h"
#include "ZelFfmpegDecoder.h"
#include "ZelImageGet.h"
#include "ZelList_ZelAudioSamples.h"
#include "ZelMovieReader.h"
#include "ZelVideoFrame.h"

#include <cmath>
#include <memory>
#include <vector>

namespace
{

using namespace zel::fuzz;

constexpr size_t framesRead = 6;
constexpr size_t chunksRead = 8;

struct Movie
{
	double share = 0;  ///< where to start or seek: this share of the duration
	std::shared_ptr<const std::vector<uint8_t>> bytes;
};

Movie movieOf(FuzzedDataProvider &data)
{
	Movie movie;
	movie.share = data.ConsumeIntegral<uint16_t>() / 65535.0;
	std::vector<uint8_t> rest = data.ConsumeRemainingBytes<uint8_t>();
	movie.bytes = std::make_shared<const std::vector<uint8_t>>(std::move(rest));
	return movie;
}

/// Makes a sample's picture, drawn small into a window's rows (at most 64 x 64).
void drawPicture(const ZelMovieVideoSample &sample)
{
	if (!sample.picture || sample.width <= 0 || sample.height <= 0)
		return;
	uint32_t width = uint32_t(std::min(sample.width, 64)), height = uint32_t(std::min(sample.height, 64));
	// Half the picture where that is small, so that the whole-factor reduction is read too.
	if (sample.width <= 128 && sample.height <= 128 && sample.width >= 2 && sample.height >= 2)
		width = uint32_t(sample.width / 2), height = uint32_t(sample.height / 2);
	std::vector<uint8_t> pixels(size_t(width) * height * 4);
	sample.picture->drawScaled(width, height, pixels.data(), size_t(width) * 4);
}

/// Reads up to `frames` pictures and `chunks` sound chunks of `reader`.
void readSome(ZelMovieReader reader, size_t frames, size_t chunks)
{
	ZelMovieVideoSample sample;
	for (size_t i = 0; i < frames && ZelMovieReader_copyNextVideoSample(reader, &sample); ++i)
		drawPicture(sample);
	double time = 0;
	ZelMovieReader_peekVideoTime(reader, 1, &time);
	ZelMovieReader_skipNextVideoSample(reader);
	ZelMovieAudioSample sound;
	for (size_t i = 0; i < chunks && ZelMovieReader_copyNextAudioSample(reader, &sound); ++i)
		if (sound.channelCount && sound.samples.size() % sound.channelCount)
			fail("a sound chunk of part of a sample", std::to_string(sound.samples.size()), std::to_string(sound.channelCount));
}

void reader(FuzzedDataProvider &data)
{
	Movie movie = movieOf(data);
	std::string error;
	ZelMovieAsset asset = ZelMovieAsset_openBytes(movie.bytes, "fuzz.mov", &error);
	if (!asset)
		return;
	const ZelMovieAssetInfo &info = ZelMovieAsset_getInfo(asset);
	if (std::isnan(info.duration))
		fail("a movie's duration is NaN");
	int audioTrack = info.audioTracks.empty() ? -1 : 0;
	if (ZelMovieReader first = ZelMovieReader_make(asset, 0, -1, audioTrack, &error))
	{
		readSome(first, framesRead, chunksRead);
		ZelMovieReader_cancel(first);
		ZelMovieReader_release(first);
	}
	double start = std::isfinite(info.duration) && info.duration > 0 ? movie.share * info.duration : movie.share;
	if (ZelMovieReader later = ZelMovieReader_make(asset, start, 1, audioTrack, &error))
	{
		readSome(later, 2, 2);
		ZelMovieReader_release(later);
	}
	ZelMovieAsset_release(asset);
}

void releaseFrame(ZelVideoFrame &frame)
{
	if (frame.image)
		ZelRelease(frame.image);
	frame = {nullptr, 0, 0};
}

void ffmpeg(FuzzedDataProvider &data)
{
	Movie movie = movieOf(data);
	std::unique_ptr<ZelFfmpegDecoder> decoder(ZelFfmpegDecoder::CreateFromBytes(movie.bytes, "fuzz.mov"));
	if (!decoder)
		return;
	double duration = decoder->GetDuration();
	decoder->GetFrameRate();
	decoder->CanPlayAudio();
	ZelVideoFrame frame{nullptr, 0, 0};
	double at = std::isfinite(duration) && duration > 0 ? movie.share * duration : 0;
	if (decoder->SeekToSecond(at, &frame))
		releaseFrame(frame);
	for (size_t i = 0; i < framesRead && decoder->NextVideoFrame(&frame); ++i)
		releaseFrame(frame);
	for (size_t i = 0; i < chunksRead; ++i)
	{
		ZelList_ZelAudioSamples channels = ZelListCreate_ZelAudioSamples();
		ZelRetain(channels);
		ZelAudioFrame sound{channels, 0};
		bool got = decoder->NextAudioFrame(&sound);
		ZelRelease(channels);
		if (!got)
			break;
	}
	// Backwards, a window of frames before the position.
	decoder->SetPlaybackRate(-1);
	if (decoder->NextVideoFrame(&frame))
		releaseFrame(frame);
}

std::vector<Case> cases()
{
	zel::image::setLargestPixelCount(uint64_t(1) << 20);
	zel::media::setLargestPicture(uint64_t(1) << 20);
	return {
		{"reader", reader},
		{"ffmpeg", ffmpeg},
	};
}

}

ZEL_FUZZ_TARGET(cases)
