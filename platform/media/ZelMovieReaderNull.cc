// The null back end: a made-up movie, the same for every URL, read without
// any file or library.

#include "ZelMovieReaderInternal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

/// A made-up frame: every byte of every pixel the frame's number.
class GreyPicture : public ZelMoviePicture
{
public:
	GreyPicture(int grey, int width, int height) : grey(grey), width(width), height(height) {}
	// The whole picture is one band; the floor of 1 keeps a height of 0 from giving a band of no
	// rows.
	uint32_t bandRows() const override { return uint32_t(std::max(1, height)); }
	// The first row's number is ignored because all rows are alike.
	bool fill(uint32_t, uint32_t rowCount, void *pixels, size_t bytesPerRow) const override { return paint(rowCount, size_t(width), pixels, bytesPerRow); }
	// One value fills the picture, so scaling is just painting at the other size.
	bool drawScaled(uint32_t scaledWidth, uint32_t scaledHeight, void *pixels, size_t bytesPerRow) const override
	{
		return paint(scaledHeight, scaledWidth, pixels, bytesPerRow);
	}
	// The alpha byte holds the grey value too, so only frames whose low byte is 0xFF, such as 255
	// and 511, are opaque.
	bool isOpaque() const override { return grey == 0xFF; }

private:
	bool paint(uint32_t rows, size_t columns, void *pixels, size_t bytesPerRow) const
	{
		for (uint32_t row = 0; row < rows; ++row)
			memset(static_cast<uint8_t *>(pixels) + bytesPerRow * row, grey, columns * 4);
		return true;
	}
	int grey, width, height;
};

class NullReader : public ZelMovieReaderInternal
{
public:
	NullReader(ZelMovieAssetInternal *asset, const ZelMovieNullMovie &m, double start, double duration, bool audio)
		: ZelMovieReaderInternal(asset), movie(m)
	{
		double total = movie.frameCount / movie.frameRate;
		// A negative duration means up to the movie's end. With 90 frames at 30 per second, start
		// 1 and duration 1 give an end of 2.
		end = duration < 0 ? total : std::min(total, start + duration);
		// Rounds down to the frame showing at the start: 1.51 s at 30 per second is 45.3, so frame
		// 45. The tolerance keeps a start just under a frame's time from picking the frame before.
		frame = int(std::floor(start * movie.frameRate + zel::media::rangeTolerance));
		audioSample = int64_t(std::llround(start * 48000));
		audioEnd = int64_t(std::llround(end * 48000));
		if (!audio || movie.audioChannelCount == 0)
			audioEnded = true;
	}

	// Looks ahead without moving: 0 ahead is the frame nextVideo would give, by the same end test.
	// On false, the time is left unwritten.
	bool peekVideo(size_t ahead, double *time) override
	{
		int64_t index = int64_t(frame) + int64_t(ahead);
		double t = double(index) / movie.frameRate;
		// The end is exclusive: with an end of 2 at 30 per second, frame 59 is the last.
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
		sample->picture = std::make_shared<GreyPicture>(frame & 0xFF, movie.width, movie.height);
		++frame;
		return true;
	}

	bool nextAudio(ZelMovieAudioSample *sample) override
	{
		// Blocks hold at most 1000 samples per channel: 2400 left come as 1000, 1000 and 400. A
		// start past the end makes the count negative, which also ends the audio.
		int64_t count = std::min<int64_t>(1000, audioEnd - audioSample);
		if (count <= 0)
		{
			outputEnded(false);
			return false;
		}
		sample->time = audioSample / 48000.;
		sample->channelCount = movie.audioChannelCount;
		sample->samples.resize(size_t(count) * movie.audioChannelCount);
		// Interleaved; each value is its time in seconds plus its channel number, so sample 24000
		// of channel 1 is 1.5.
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
		// Written as a negation so that NaN is replaced too; the divisions here and in the readers
		// need a positive rate.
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

	ZelMovieReader makeReader(double start, double duration, int audioTrack, double, std::string *) override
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
