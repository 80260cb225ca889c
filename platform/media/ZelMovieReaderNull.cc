// The null back end: a made-up movie, the same for every URL, read without
// any file or library.

#include "ZelMovieReaderInternal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

class NullReader : public ZelMovieReaderInternal
{
public:
	NullReader(ZelMovieAssetInternal *asset, const ZelMovieNullMovie &m, double start, double duration, bool audio)
		: ZelMovieReaderInternal(asset), movie(m)
	{
		double total = movie.frameCount / movie.frameRate;
		end = duration < 0 ? total : std::min(total, start + duration);
		frame = int(std::floor(start * movie.frameRate + zel::media::rangeTolerance));
		audioSample = int64_t(std::llround(start * 48000));
		audioEnd = int64_t(std::llround(end * 48000));
		if (!audio || movie.audioChannelCount == 0)
			audioEnded = true;
	}

	bool peekVideo(size_t ahead, double *time) override
	{
		int64_t index = int64_t(frame) + int64_t(ahead);
		double t = double(index) / movie.frameRate;
		if (index >= movie.frameCount || t >= end - zel::media::rangeTolerance)
			return false;
		*time = t;
		return true;
	}

	void dropPeekedVideo(void) override { ++frame; }

	bool nextVideo(ZelMovieVideoSample *sample) override
	{
		double time = frame / movie.frameRate;
		if (frame >= movie.frameCount || time >= end - zel::media::rangeTolerance)
		{
			outputEnded(true);
			return false;
		}
		*sample = ZelMovieVideoSample();
		sample->time = time;
		sample->duration = 1 / movie.frameRate;
		sample->width = movie.width;
		sample->height = movie.height;
		sample->bandRows = uint32_t(std::max(1, movie.height));
		int grey = frame & 0xFF, width = movie.width;
		sample->makeRows = [grey, width](uint32_t, uint32_t rowCount, void *pixels, size_t bytesPerRow) {
			for (uint32_t row = 0; row < rowCount; ++row)
				memset(static_cast<uint8_t *>(pixels) + bytesPerRow * row, grey, size_t(width) * 4);
			return true;
		};
		++frame;
		return true;
	}

	bool nextAudio(ZelMovieAudioSample *sample) override
	{
		int64_t count = std::min<int64_t>(1000, audioEnd - audioSample);
		if (count <= 0)
		{
			outputEnded(false);
			return false;
		}
		sample->time = audioSample / 48000.;
		sample->channelCount = movie.audioChannelCount;
		sample->samples.resize(size_t(count) * movie.audioChannelCount);
		for (int64_t j = 0; j < count; ++j)
			for (uint32_t c = 0; c < movie.audioChannelCount; ++c)
				sample->samples[size_t(j) * movie.audioChannelCount + c] = float((audioSample + j) / 48000. + c);
		audioSample += count;
		return true;
	}

private:
	const ZelMovieNullMovie movie;
	double end = 0;
	int frame = 0;
	int64_t audioSample = 0, audioEnd = 0;
};

class NullAsset : public ZelMovieAssetInternal
{
public:
	explicit NullAsset(const ZelMovieNullMovie &m) : movie(m)
	{
		if (!(movie.frameRate > 0))
			movie.frameRate = 30;
		if (movie.hasVideo)
		{
			ZelMovieVideoTrackInfo video;
			video.codecSubType = ZelMovieFourCc('B', 'G', 'R', 'A');
			video.formatName = "made-up frames";
			video.bitsPerComponent = 8;
			video.width = movie.width;
			video.height = movie.height;
			video.nominalFrameRate = movie.frameRate;
			info.videoTracks.push_back(video);
		}
		if (movie.audioChannelCount)
			info.audioTracks.push_back({movie.audioChannelCount, true});
		info.duration = movie.frameCount / movie.frameRate;
	}

	bool check(std::string *) override { return true; }

	ZelMovieReader makeReader(double start, double duration, int audioTrack, std::string *) override
	{
		return new NullReader(this, movie, start, duration, audioTrack >= 0);
	}

private:
	ZelMovieNullMovie movie;
};

}

ZelMovieAsset zel::media::openNullAsset(const ZelMovieNullMovie &movie)
{
	return new NullAsset(movie);
}
