// The movie reader: assets and their tracks, readers over time ranges (the
// frame showing at the start first, nothing at or after the end), upright BGRA
// pictures, 48 kHz interleaved float sound, Hap samples as stored, the load on
// another thread, broken input, and the null back end's made-up movie.

#include "ZelMovieReader.h"
#include "ZelMovieReaderInternal.h"

#include "TestMovies.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <cstdlib>
#include <string_view>
#include <thread>

namespace {

std::string movieWithSound()
{
	return TestMovies::make("reader-av.mov", TestMovies::picture("64x48", 1) + " " + TestMovies::tone(1) + " -c:v libx264 -pix_fmt yuv420p -g 10 -c:a pcm_f32le -shortest");
}

struct Read
{
	std::vector<ZelMovieVideoSample> frames;
	std::vector<std::vector<uint8_t>> pictures;  ///< each frame's BGRA rows, bottom first (empty for stored samples)
	std::vector<ZelMovieAudioSample> chunks;
};

void readAll(ZelMovieReader reader, Read *read)
{
	ZelMovieVideoSample frame;
	while (ZelMovieReader_copyNextVideoSample(reader, &frame))
	{
		read->frames.push_back(frame);
		read->pictures.push_back(ZelMovieVideoSample_copyPixels(frame));
	}
	ZelMovieAudioSample chunk;
	while (ZelMovieReader_copyNextAudioSample(reader, &chunk))
		read->chunks.push_back(chunk);
}

/// Every frame and chunk of the movie at `path`, from its start to its end.
Read readMovie(const std::string &path)
{
	Read read;
	ZelMovieAsset asset = ZelMovieAsset_open(path.c_str(), nullptr);
	EXPECT_TRUE(asset) << path;
	if (!asset)
		return read;
	ZelMovieReader reader = ZelMovieReader_make(asset, 0, -1, -1, nullptr);
	EXPECT_TRUE(reader) << path;
	if (reader)
		readAll(reader, &read);
	ZelMovieReader_release(reader);
	ZelMovieAsset_release(asset);
	return read;
}

/// The grey of frame N's picture as BGRA (full range), and the pixel at row `y` from the top.
int greyOf(int n) { return int(std::lround((TestMovies::greyStep(1) * n) * 255. / 219.)); }
const uint8_t *pixelAt(const Read &read, size_t n, int x, int yFromTop)
{
	const ZelMovieVideoSample &frame = read.frames[n];
	return read.pictures[n].data() + (size_t(frame.height - 1 - yFromTop) * frame.width + x) * 4;
}

TEST(MovieReader, AnAssetDescribesItsTracks)
{
	std::string error;
	ZelMovieAsset asset = ZelMovieAsset_open(movieWithSound().c_str(), &error);
	ASSERT_TRUE(asset) << error;
	const ZelMovieAssetInfo &info = ZelMovieAsset_getInfo(asset);
	ASSERT_EQ(info.videoTracks.size(), 1u);
	EXPECT_EQ(info.videoTracks[0].codecSubType, ZelMovieFourCc('a', 'v', 'c', '1'));
	EXPECT_EQ(info.videoTracks[0].width, 64);
	EXPECT_FALSE(info.videoTracks[0].hasAlpha);
	EXPECT_NEAR(info.videoTracks[0].nominalFrameRate, 30, 0.01);
	ASSERT_EQ(info.audioTracks.size(), 1u);
	EXPECT_EQ(info.audioTracks[0].channelCount, 2u);
	EXPECT_TRUE(info.audioTracks[0].decodable);
	EXPECT_NEAR(info.duration, 1, 0.05);
	ZelMovieAsset_release(asset);

	// The frame rate is the movie's own also where the stream's average is
	// only its time base (an AVI at a millisecond time base, frames without
	// durations) or unknown (Ogg).
	for (const char *name : {"reader-ms.avi", "reader-rate.ogv"})
	{
		SCOPED_TRACE(name);
		std::string codec = std::string(name).ends_with(".avi") ? " -c:v mpeg4 -enc_time_base 1:1000" : " -c:v libtheora";
		asset = ZelMovieAsset_open(TestMovies::make(name, TestMovies::picture("64x48", 1) + codec).c_str(), &error);
		ASSERT_TRUE(asset) << error;
		ASSERT_EQ(ZelMovieAsset_getInfo(asset).videoTracks.size(), 1u);
		EXPECT_NEAR(ZelMovieAsset_getInfo(asset).videoTracks[0].nominalFrameRate, 30, 0.01);
		ZelMovieAsset_release(asset);
	}
}

TEST(MovieReader, AWholeMovieComesInOrderUprightWithFloatSoundAt48kHz)
{
	ZelMovieAsset asset = ZelMovieAsset_open(("file://" + movieWithSound()).c_str(), nullptr);
	ASSERT_TRUE(asset) << "a file: URL opens too";
	ZelMovieReader reader = ZelMovieReader_make(asset, 0, -1, 0, nullptr);
	ASSERT_TRUE(reader);
	EXPECT_EQ(ZelMovieReader_getStatus(reader), ZelMovieReaderStatus_Reading);
	Read read;
	readAll(reader, &read);
	EXPECT_EQ(ZelMovieReader_getStatus(reader), ZelMovieReaderStatus_Completed);
	ASSERT_EQ(read.frames.size(), 30u);
	for (int n = 0; n < 30; ++n)
	{
		const ZelMovieVideoSample &frame = read.frames[size_t(n)];
		EXPECT_NEAR(frame.time, n / 30., 1e-3);
		EXPECT_NEAR(frame.duration, 1 / 30., 1e-3);
		ASSERT_EQ(read.pictures[size_t(n)].size(), 64u * 48 * 4);
		ASSERT_EQ(frame.width, 64);
		EXPECT_GE(pixelAt(read, size_t(n), 32, 1)[1], 240) << "the white band is at the top, frame " << n;
		EXPECT_NEAR(pixelAt(read, size_t(n), 32, 30)[1], greyOf(n), 4) << "frame " << n;
		EXPECT_EQ(pixelAt(read, size_t(n), 32, 30)[3], 255);
	}
	size_t total = 0;
	double expectedTime = 0;
	for (const ZelMovieAudioSample &chunk : read.chunks)
	{
		ASSERT_EQ(chunk.channelCount, 2u);
		EXPECT_NEAR(chunk.time, expectedTime, 1e-3);
		expectedTime = chunk.time + chunk.samples.size() / 2 / 48000.;
		total += chunk.samples.size() / 2;
	}
	EXPECT_NEAR(double(total), 48000, 1100) << "48,000 samples per second";
	ASSERT_FALSE(read.chunks.empty());
	const ZelMovieAudioSample &middle = read.chunks[read.chunks.size() / 2];
	EXPECT_NEAR(middle.samples[101], 0.5, 0.01) << "the right channel is interleaved second";
	// 440 Hz left: a sample 1/880 s later has the opposite sign and about the same size.
	size_t halfPeriod = size_t(48000 / 880.);
	float a = middle.samples[200], b = middle.samples[200 + 2 * halfPeriod];
	EXPECT_NEAR(a, -b, 0.1);
	EXPECT_FALSE(ZelMovieReader_copyNextVideoSample(reader, &read.frames[0])) << "nothing after the end";
	ZelMovieReader_release(reader);
	ZelMovieAsset_release(asset);
}

TEST(MovieReader, PicturesAreMadeBandByBandEachRowInItsPlace)
{
	// Lossless, so each row's grey is exact: row y (from the top) has luma 16 + y mod 200.
	std::string path = TestMovies::make("reader-rows.mp4",
		"-f lavfi -i \"color=black:s=320x480:r=30:d=0.1,geq=lum='16+mod(Y,200)':cb=128:cr=128\" -c:v libx264 -qp 0 -pix_fmt yuv420p");
	Read read = readMovie(path);
	ASSERT_FALSE(read.frames.empty());
	ASSERT_TRUE(read.frames[0].picture);
	EXPECT_GT(read.frames[0].picture->bandRows(), 1u);
	EXPECT_LT(read.frames[0].picture->bandRows(), 480u) << "the picture comes in several bands";
	ASSERT_EQ(read.pictures[0].size(), 320u * 480 * 4);
	int wrongRows = 0;
	for (int y = 0; y < 480; ++y)
	{
		int expected = int(std::lround((y % 200) * 255. / 219.));
		for (int x : {0, 161, 319})
			if (std::abs(pixelAt(read, 0, x, y)[1] - expected) > 1 || pixelAt(read, 0, x, y)[3] != 255)
				++wrongRows;
	}
	EXPECT_EQ(wrongRows, 0);

	// Scaled to half in one pass, rows top first: each row the mean of the two it stands for.
	ASSERT_TRUE(read.frames[0].picture->isOpaque());
	std::vector<uint8_t> half(160 * 240 * 4);
	ASSERT_TRUE(read.frames[0].picture->drawScaled(160, 240, half.data(), 160 * 4));
	int wrongHalfRows = 0;
	for (int row = 0; row < 240; ++row)
	{
		int y = 2 * row;
		if (y % 200 < 2 || y % 200 > 196)
			continue;  // a ramp's wrap blurs into its neighbours
		double expected = ((y % 200) + 0.5) * 255. / 219.;
		if (std::abs(half[(size_t(row) * 160 + 80) * 4 + 1] - expected) > 2.5)
			++wrongHalfRows;
	}
	EXPECT_EQ(wrongHalfRows, 0);
}

TEST(MovieReader, ColoursFollowEachMoviesOwnMatrixAndRange)
{
	// One stored YUV colour, read under the matrix and range each movie states
	// (none stated: BT.601, studio swing); the BGRA is that rule's colour.
	const int y = 131, cb = 161, cr = 69;
	struct Case
	{
		const char *name, *tags;
		double kr, kb;
		bool full;
	} cases[] = {
		{"reader-601.mp4", "", 0.299, 0.114, false},
		{"reader-709.mp4", "-colorspace bt709 -color_range tv", 0.2126, 0.0722, false},
		{"reader-709-full.mp4", "-colorspace bt709 -color_range pc", 0.2126, 0.0722, true},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		std::string path = TestMovies::make(c.name, "-f lavfi -i \"color=black:s=64x48:r=30:d=0.1,format=yuv420p,geq=lum=" + std::to_string(y)
			+ ":cb=" + std::to_string(cb) + ":cr=" + std::to_string(cr) + "\" -c:v libx264 -qp 0 -pix_fmt yuv420p " + c.tags);
		double luma = c.full ? y : (y - 16) * 255. / 219., blueDifference = (cb - 128) * (c.full ? 1 : 255. / 224.),
			   redDifference = (cr - 128) * (c.full ? 1 : 255. / 224.), kg = 1 - c.kr - c.kb;
		double red = luma + 2 * (1 - c.kr) * redDifference, blue = luma + 2 * (1 - c.kb) * blueDifference;
		double green = luma - 2 * c.kb * (1 - c.kb) / kg * blueDifference - 2 * c.kr * (1 - c.kr) / kg * redDifference;
		Read read = readMovie(path);
		ASSERT_FALSE(read.pictures.empty());
		ASSERT_FALSE(read.pictures[0].empty());
		const uint8_t *bgra = pixelAt(read, 0, 32, 24);
		EXPECT_NEAR(bgra[2], red, 2.5);
		EXPECT_NEAR(bgra[1], green, 2.5);
		EXPECT_NEAR(bgra[0], blue, 2.5);
	}
}

TEST(MovieReader, ARangeStartsWithTheFrameShowingAtItsStartAndEndsBeforeItsEnd)
{
	ZelMovieAsset asset = ZelMovieAsset_open(movieWithSound().c_str(), nullptr);
	ASSERT_TRUE(asset);
	struct Case
	{
		double start, duration;
		int first, last;
	} cases[] = {
		{0.5, 0.2, 15, 20},          // a frame starts exactly at the start; the one at the end is left out
		{0.51, 0.2, 15, 21},         // the frame showing at 0.51 started at 0.5
		{29 / 30., -1, 29, 29},      // to the end
		{1 / 3., 10 / 30., 10, 19},  // a backward window of ten frames
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.start);
		ZelMovieReader reader = ZelMovieReader_make(asset, c.start, c.duration, 0, nullptr);
		ASSERT_TRUE(reader);
		Read read;
		readAll(reader, &read);
		ASSERT_FALSE(read.frames.empty());
		EXPECT_NEAR(read.frames.front().time, c.first / 30., 1e-3);
		EXPECT_NEAR(read.frames.back().time, c.last / 30., 1e-3);
		EXPECT_NEAR(pixelAt(read, 0, 32, 30)[1], greyOf(c.first), 4);
		ASSERT_FALSE(read.chunks.empty());
		EXPECT_NEAR(read.chunks.front().time, c.start, 1e-3) << "the sound starts at the start";
		const ZelMovieAudioSample &last = read.chunks.back();
		double end = c.duration < 0 ? ZelMovieAsset_getInfo(asset).duration : c.start + c.duration;
		EXPECT_LE(last.time + last.samples.size() / 2 / 48000., end + 1e-3);
		ZelMovieReader_release(reader);
	}
	// Past the end nothing shows.
	ZelMovieReader past = ZelMovieReader_make(asset, 5, -1, 0, nullptr);
	ASSERT_TRUE(past);
	Read none;
	readAll(past, &none);
	EXPECT_TRUE(none.frames.empty());
	EXPECT_TRUE(none.chunks.empty());
	EXPECT_EQ(ZelMovieReader_getStatus(past), ZelMovieReaderStatus_Completed);
	ZelMovieReader_release(past);
	ZelMovieAsset_release(asset);
}

TEST(MovieReader, AFirstPictureTheDecoderWouldHoldBackIsDecodedAloneAndComesOnce)
{
	// The movie with sound has B-frames (its decoder gives a picture out two
	// packets late) and a key frame every ten frames; the other has neither.
	std::string reordered = movieWithSound();
	std::string inOrder = TestMovies::make("reader-in-order.mov", TestMovies::picture("64x48", 1) + " -c:v libx264 -bf 0 -pix_fmt yuv420p -g 10");
	struct Case
	{
		const char *what;
		const std::string &movie;
		double start;
		int first;
		bool alone;
	} cases[] = {
		{"the movie's start", reordered, 0, 0, true},
		{"a range starting at a key frame", reordered, 1 / 3., 10, true},
		{"a range starting after its key frame", reordered, 0.51, 15, false},
		{"a decoder that holds nothing back", inOrder, 0, 0, false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		ZelMovieAsset asset = ZelMovieAsset_open(c.movie.c_str(), nullptr);
		ASSERT_TRUE(asset);
		uint64_t before = zel::media::firstPicturesDecodedAlone();
		ZelMovieReader reader = ZelMovieReader_make(asset, c.start, -1, ZelMovieAsset_getInfo(asset).audioTracks.empty() ? -1 : 0, nullptr);
		ASSERT_TRUE(reader);
		Read read;
		readAll(reader, &read);
		EXPECT_EQ(zel::media::firstPicturesDecodedAlone() - before, c.alone ? 1u : 0u);
		// Every picture from the start's once, in order: the track's decoder gives the first again, which is dropped.
		ASSERT_EQ(read.frames.size(), size_t(30 - c.first));
		for (size_t n = 0; n < read.frames.size(); ++n)
		{
			EXPECT_NEAR(read.frames[n].time, double(c.first + int(n)) / 30., 1e-3) << "frame " << n;
			EXPECT_NEAR(pixelAt(read, n, 32, 30)[1], greyOf(c.first + int(n)), 4) << "frame " << n;
		}
		EXPECT_EQ(ZelMovieReader_getStatus(reader), ZelMovieReaderStatus_Completed);
		ZelMovieReader_release(reader);
		ZelMovieAsset_release(asset);
	}
}

TEST(MovieReader, AReadingFromInsideTheMovieShowsThePicturesAWholeReadingShows)
{
	// From a start between key frames the pictures before it are decoded as
	// far as the pictures from the start need them: each picture from the
	// start is the whole reading's, byte for byte, with one decoding thread
	// and with frame threads (a reader made for a high rate).
	ZelMovieAsset asset = ZelMovieAsset_open(movieWithSound().c_str(), nullptr);
	ASSERT_TRUE(asset);
	Read whole;
	ZelMovieReader all = ZelMovieReader_make(asset, 0, -1, 0, nullptr);
	ASSERT_TRUE(all);
	readAll(all, &whole);
	ZelMovieReader_release(all);
	ASSERT_EQ(whole.frames.size(), 30u);
	for (double rate : {1., 20000.})
	{
		for (double start : {0.51, 0.6, 0.7, 29 / 30. + 0.01})
		{
			SCOPED_TRACE(testing::Message() << "start " << start << ", rate " << rate);
			ZelMovieReader reader = ZelMovieReader_make(asset, start, -1, 0, nullptr, rate);
			ASSERT_TRUE(reader);
			Read read;
			readAll(reader, &read);
			size_t first = size_t(start * 30 + 1e-6);
			ASSERT_EQ(read.frames.size(), 30 - first);
			for (size_t n = 0; n < read.frames.size(); ++n)
			{
				EXPECT_NEAR(read.frames[n].time, whole.frames[first + n].time, 1e-6) << "frame " << n;
				EXPECT_EQ(read.pictures[n], whole.pictures[first + n]) << "frame " << n;
			}
			ZelMovieReader_release(reader);
		}
	}
	ZelMovieAsset_release(asset);
}

TEST(MovieReader, MoviesWhoseTimesDoNotStartAtZeroReadFromZeroInEveryContainer)
{
	// Readers open the movie again without reading into it: what they take
	// over from the asset (the start time above all) must give the same times
	// as reading the input through, also where the streams are found only by
	// reading (MPEG-TS).
	const std::string av = TestMovies::picture("64x48", 1) + " " + TestMovies::tone(1);
	struct Case
	{
		const char *name;
		std::string arguments;
		int audioTrack;
		std::vector<double> starts;
	} cases[] = {
		{"late.mkv", av + " -c:v libx264 -pix_fmt yuv420p -g 10 -c:a pcm_s16le -shortest -output_ts_offset 1.5", 0, {0, 0.5}},
		// An MPEG transport stream has no index: a seek reads timestamps and
		// lands where it may, often after its target.
		{"late.ts", TestMovies::picture("64x48", 1) + " -c:v libx264 -pix_fmt yuv420p -g 10", -1, {0, 0.5, 0.8}},
		{"late.avi", av + " -c:v mpeg4 -q:v 2 -g 10 -c:a pcm_s16le -shortest", 0, {0, 0.5}},
		// Nor has an MPEG program stream, whose duration FFmpeg estimates from
		// the last timestamps it finds; its last frames are muxed without.
		{"late.mpg", TestMovies::picture("64x48", 1) + " -c:v mpeg2video -q:v 2 -g 10", -1, {0, 0.5, 0.8}},
		{"reordered.mpg", TestMovies::picture("64x48", 1) + " -c:v mpeg2video -q:v 2 -g 10 -bf 2", -1, {0, 0.5, 0.8}},
		{"late.mov", av + " -c:v libx264 -pix_fmt yuv420p -g 10 -c:a pcm_f32le -shortest", 0, {0, 0.5}},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		ZelMovieAsset asset = ZelMovieAsset_open(TestMovies::make(std::string("reader-") + c.name, c.arguments).c_str(), nullptr);
		ASSERT_TRUE(asset);
		// The duration is the movie's from its first frame (a Matroska
		// segment's counts from its time 0). Where FFmpeg estimates it, the
		// reader reads the end off the file's last packets (to within a frame
		// where frames are reordered and some packets have no time to show at).
		std::string_view name = c.name;
		bool estimated = name.ends_with(".ts") || name.ends_with(".mpg");
		EXPECT_NEAR(ZelMovieAsset_getInfo(asset).duration, 1, name.starts_with("reordered") ? 1 / 30. + 1e-3 : estimated ? 1e-3 : 0.03);
		for (double start : c.starts)
		{
			SCOPED_TRACE(start);
			ZelMovieReader reader = ZelMovieReader_make(asset, start, -1, c.audioTrack, nullptr);
			ASSERT_TRUE(reader);
			Read read;
			readAll(reader, &read);
			int first = int(std::lround(start * 30));
			ASSERT_EQ(read.frames.size(), size_t(30 - first));
			EXPECT_NEAR(read.frames.front().time, start, 1e-3);
			EXPECT_NEAR(pixelAt(read, 0, 32, 30)[1], greyOf(first), 6);
			EXPECT_NEAR(read.frames.back().time, 29 / 30., 1e-3);
			EXPECT_NEAR(pixelAt(read, read.frames.size() - 1, 32, 30)[1], greyOf(29), 6);
			if (c.audioTrack >= 0)
			{
				ASSERT_FALSE(read.chunks.empty());
				EXPECT_NEAR(read.chunks.front().time, start, 1e-3) << "the sound starts with the picture";
			}
			ZelMovieReader_release(reader);
		}
		ZelMovieAsset_release(asset);
	}
}

TEST(MovieReader, TheSoundOfAReadingStartedInsideAnMpegProgramStreamStartsAtTheStart)
{
	// A seek into a program stream lands inside an MPEG audio frame, and the
	// frames after it decode as damaged until the parser is in step again.
	std::string path = TestMovies::make("reader-sound.mpg",
		TestMovies::picture("64x48", 2) + " " + TestMovies::tone(2) + " -c:v mpeg2video -q:v 2 -g 10 -c:a mp2 -shortest");
	ZelMovieAsset asset = ZelMovieAsset_open(path.c_str(), nullptr);
	ASSERT_TRUE(asset);
	for (double start : {0.5, 0.8, 1.3})
	{
		SCOPED_TRACE(start);
		ZelMovieReader reader = ZelMovieReader_make(asset, start, 0.3, 0, nullptr);
		ASSERT_TRUE(reader);
		Read read;
		readAll(reader, &read);
		ASSERT_FALSE(read.chunks.empty());
		EXPECT_NEAR(read.chunks.front().time, start, 1e-3);
		// Sound from the start to the end: the tone on the left, 0.5 on the right.
		size_t total = 0;
		float loudest = 0;
		for (const ZelMovieAudioSample &chunk : read.chunks)
		{
			ASSERT_EQ(chunk.channelCount, 2u);
			for (size_t i = 0; i + 1 < chunk.samples.size(); i += 2)
				loudest = std::max(loudest, std::fabs(chunk.samples[i]));
			EXPECT_NEAR(chunk.samples[1], 0.5, 0.05) << "at " << chunk.time;
			total += chunk.samples.size() / 2;
		}
		EXPECT_GT(loudest, 0.9f);
		EXPECT_NEAR(double(total), 0.3 * 48000, 48);
		ZelMovieReader_release(reader);
	}
	ZelMovieAsset_release(asset);
}

TEST(MovieReader, HapSamplesComeAsStored)
{
	std::string path = TestMovies::make("reader-hap.mov", TestMovies::picture("64x48", 0.2) + " -c:v hap -format hap_q");
	ZelMovieAsset asset = ZelMovieAsset_open(path.c_str(), nullptr);
	ASSERT_TRUE(asset);
	EXPECT_EQ(ZelMovieAsset_getInfo(asset).videoTracks[0].codecSubType, ZelMovieFourCc('H', 'a', 'p', 'Y'));
	ZelMovieReader reader = ZelMovieReader_make(asset, 0, -1, -1, nullptr);
	ASSERT_TRUE(reader);
	Read read;
	readAll(reader, &read);
	ASSERT_EQ(read.frames.size(), 6u);
	for (const ZelMovieVideoSample &frame : read.frames)
	{
		EXPECT_FALSE(frame.picture);
		EXPECT_GT(frame.stored.size(), 4u);
		EXPECT_EQ(frame.width, 64);
	}
	EXPECT_NEAR(read.frames[5].time, 5 / 30., 1e-3);
	EXPECT_TRUE(read.chunks.empty()) << "no audio output asked for";
	ZelMovieReader_release(reader);
	ZelMovieAsset_release(asset);
}

TEST(MovieReader, AFifoNamedAsAMovieIsRefusedWithoutWaitingForAWriter)
{
	std::string fifo = TestMovies::fifo("reader-fifo.mp4");
	for (const std::string &url : {fifo, "file://" + fifo})
	{
		std::string error;
		ZelMovieAsset asset = nullptr;
		EXPECT_TRUE(TestMovies::returnsWithoutAWriter(fifo, [&] { asset = ZelMovieAsset_open(url.c_str(), &error); }))
			<< "opening " << url << " waits for a writer";
		EXPECT_EQ(asset, nullptr);
		EXPECT_NE(error.find("it is a FIFO, not a file"), std::string::npos) << error;
		ZelMovieAsset_release(asset);
	}
}

TEST(MovieReader, LoadingCompletesOnAnotherThreadUnlessCancelled)
{
	ZelMovieAsset asset = ZelMovieAsset_open(movieWithSound().c_str(), nullptr);
	ASSERT_TRUE(asset);
	std::mutex mutex;
	std::condition_variable changed;
	int completions = 0;
	bool loadedResult = false;
	std::thread::id where;
	ZelMovieAsset_load(asset, [&](bool loaded, const std::string &) {
		std::lock_guard<std::mutex> lock(mutex);
		loadedResult = loaded;
		where = std::this_thread::get_id();
		++completions;
		changed.notify_all();
	});
	ZelMovieAsset_release(asset);  // the load keeps the asset until it has completed
	{
		std::unique_lock<std::mutex> lock(mutex);
		ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return completions == 1; }));
		EXPECT_TRUE(loadedResult);
		EXPECT_NE(where, std::this_thread::get_id());
	}

	// A file that disappears between opening and loading fails the load.
	std::string copy = TestMovies::truncated("reader-gone.mov", movieWithSound(), 1L << 40);
	ZelMovieAsset gone = ZelMovieAsset_open(copy.c_str(), nullptr);
	ASSERT_TRUE(gone);
	unlink(copy.c_str());
	std::string why;
	ZelMovieAsset_load(gone, [&](bool loaded, const std::string &error) {
		std::lock_guard<std::mutex> lock(mutex);
		loadedResult = loaded;
		why = error;
		++completions;
		changed.notify_all();
	});
	{
		std::unique_lock<std::mutex> lock(mutex);
		ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return completions == 2; }));
		EXPECT_FALSE(loadedResult);
		EXPECT_FALSE(why.empty());
	}
	ZelMovieAsset_release(gone);

	// Cancelled before it ran: no completion.
	ZelMovieAsset cancelled = ZelMovieAsset_open(movieWithSound().c_str(), nullptr);
	ZelMovieAsset_cancelLoading(cancelled);
	std::atomic<bool> ran{false};
	ZelMovieAsset_load(cancelled, [&](bool, const std::string &) { ran = true; });
	ZelMovieAsset_release(cancelled);
	std::this_thread::sleep_for(std::chrono::milliseconds(200));
	EXPECT_FALSE(ran);
}

/// Loads `asset` and waits for the completion; whether it loaded.
bool loadAndWait(ZelMovieAsset asset)
{
	std::mutex mutex;
	std::condition_variable changed;
	bool done = false, loadedResult = false;
	ZelMovieAsset_load(asset, [&](bool loaded, const std::string &) {
		std::lock_guard<std::mutex> lock(mutex);
		loadedResult = loaded;
		done = true;
		changed.notify_all();
	});
	std::unique_lock<std::mutex> lock(mutex);
	EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return done; }));
	return done && loadedResult;
}

/// `duration` seconds from `start` (negative: to the end), picture and sound, read whole.
Read readRange(ZelMovieAsset asset, double start, double duration)
{
	Read read;
	ZelMovieReader reader = ZelMovieReader_make(asset, start, duration, 0, nullptr);
	EXPECT_TRUE(reader);
	if (reader)
		readAll(reader, &read);
	EXPECT_EQ(ZelMovieReader_getStatus(reader), ZelMovieReaderStatus_Completed);
	ZelMovieReader_release(reader);
	return read;
}

/// Half a second from 0.4 s.
Read readMiddle(ZelMovieAsset asset)
{
	return readRange(asset, 0.4, 0.5);
}

void expectSameRead(const Read &read, const Read &expected, const std::string &what)
{
	ASSERT_EQ(read.frames.size(), expected.frames.size()) << what;
	for (size_t n = 0; n < read.frames.size(); ++n)
	{
		EXPECT_EQ(read.frames[n].time, expected.frames[n].time) << what << ", frame " << n;
		EXPECT_EQ(read.pictures[n], expected.pictures[n]) << what << ", frame " << n;
	}
	ASSERT_EQ(read.chunks.size(), expected.chunks.size()) << what;
	for (size_t n = 0; n < read.chunks.size(); ++n)
	{
		EXPECT_EQ(read.chunks[n].time, expected.chunks[n].time) << what << ", chunk " << n;
		EXPECT_EQ(read.chunks[n].samples, expected.chunks[n].samples) << what << ", chunk " << n;
	}
}

TEST(MovieReader, TheLoadLeavesWhatItReadToTheFirstReader)
{
	// What a reader made before any load reads.
	ZelMovieAsset asset = ZelMovieAsset_open(movieWithSound().c_str(), nullptr);
	ASSERT_TRUE(asset);
	Read before = readMiddle(asset);
	ASSERT_EQ(before.frames.size(), 15u);
	ASSERT_FALSE(before.chunks.empty());
	// The load's check reads the file's header for the next reader's two
	// demuxers: that reader, and the one after it (which reads its own),
	// read the same.
	ASSERT_TRUE(loadAndWait(asset));
	expectSameRead(readMiddle(asset), before, "the reader after the load");
	expectSameRead(readMiddle(asset), before, "the reader after that");
	ZelMovieAsset_release(asset);

	// The first reader after the check needs the file no more: it reads with
	// what the check read; the next one opens the file itself.
	std::string copy = TestMovies::truncated("reader-checked.mov", movieWithSound(), 1L << 40);
	ZelMovieAsset checked = ZelMovieAsset_open(copy.c_str(), nullptr);
	ASSERT_TRUE(checked);
	ASSERT_TRUE(loadAndWait(checked));
	unlink(copy.c_str());
	expectSameRead(readMiddle(checked), before, "the reader after the check, the file gone");
	std::string error;
	EXPECT_FALSE(ZelMovieReader_make(checked, 0, -1, 0, &error));
	EXPECT_NE(error.find("couldn't open"), std::string::npos) << error;
	ZelMovieAsset_release(checked);

	// Opened to read: the headers are read while the asset opens, and the
	// load's check takes them for its reading.
	copy = TestMovies::truncated("reader-to-read.mov", movieWithSound(), 1L << 40);
	ZelMovieAsset toRead = ZelMovieAsset_openToRead(copy.c_str(), nullptr);
	ASSERT_TRUE(toRead);
	EXPECT_EQ(ZelMovieAsset_getInfo(toRead).audioTracks.size(), 1u);
	unlink(copy.c_str());
	ASSERT_TRUE(loadAndWait(toRead)) << "the check read the file with the open";
	expectSameRead(readMiddle(toRead), before, "the first reader of an asset opened to read");
	ZelMovieAsset_release(toRead);

	// An asset opened to read that is never loaded nor read lets its headers go with it.
	ZelMovieAsset unread = ZelMovieAsset_openToRead(movieWithSound().c_str(), nullptr);
	ASSERT_TRUE(unread);
	ZelMovieAsset_release(unread);
	std::string why;
	EXPECT_FALSE(ZelMovieAsset_openToRead((TestMovies::folder() + "/missing.mov").c_str(), &why));
	EXPECT_NE(why.find("couldn't open"), std::string::npos) << why;
}

TEST(MovieReader, BrokenInputIsRefusedOrEndsReadingNeverCrashes)
{
	std::string error;
	EXPECT_FALSE(ZelMovieAsset_open((TestMovies::folder() + "/missing.mov").c_str(), &error));
	EXPECT_NE(error.find("couldn't open"), std::string::npos) << error;
	EXPECT_FALSE(ZelMovieAsset_open(TestMovies::written("reader-text.mov", "not a movie at all").c_str(), &error));
	EXPECT_FALSE(ZelMovieAsset_open("", &error));

	// Sound only: the asset opens, no reader can be made.
	ZelMovieAsset sound = ZelMovieAsset_open(TestMovies::make("reader-sound.m4a", TestMovies::tone(0.5) + " -c:a aac").c_str(), nullptr);
	ASSERT_TRUE(sound);
	EXPECT_TRUE(ZelMovieAsset_getInfo(sound).videoTracks.empty());
	error.clear();
	EXPECT_FALSE(ZelMovieReader_make(sound, 0, -1, 0, &error));
	EXPECT_EQ(error, "the movie has no video track");
	ZelMovieAsset_release(sound);

	// Cut short or overwritten in the middle: whatever opens reads to an end.
	std::string source = movieWithSound();
	for (const std::string &path : {TestMovies::truncated("reader-cut.mov", source, 6000), TestMovies::damaged("reader-damaged.mov", source, 3000, 9000)})
	{
		SCOPED_TRACE(path);
		ZelMovieAsset asset = ZelMovieAsset_open(path.c_str(), &error);
		if (!asset)
			continue;
		ZelMovieReader reader = ZelMovieAsset_getInfo(asset).videoTracks.empty() ? nullptr : ZelMovieReader_make(asset, 0, -1, -1, &error);
		if (reader)
		{
			Read read;
			readAll(reader, &read);
			EXPECT_LE(read.frames.size(), 30u);
			EXPECT_NE(ZelMovieReader_getStatus(reader), ZelMovieReaderStatus_Reading);
			ZelMovieReader_release(reader);
		}
		ZelMovieAsset_release(asset);
	}

	// A cancelled reader gives nothing more.
	ZelMovieAsset asset = ZelMovieAsset_open(source.c_str(), nullptr);
	ZelMovieReader reader = ZelMovieReader_make(asset, 0, -1, 0, nullptr);
	ZelMovieReader_cancel(reader);
	EXPECT_EQ(ZelMovieReader_getStatus(reader), ZelMovieReaderStatus_Cancelled);
	ZelMovieVideoSample frame;
	ZelMovieAudioSample chunk;
	EXPECT_FALSE(ZelMovieReader_copyNextVideoSample(reader, &frame));
	EXPECT_FALSE(ZelMovieReader_copyNextAudioSample(reader, &chunk));
	ZelMovieReader_release(reader);
	ZelMovieAsset_release(asset);
}

TEST(MovieReader, PicturesLargerThanAPictureMayBeAreNeitherReadNorDecoded)
{
	struct Largest
	{
		uint64_t before = zel::media::setLargestPicture(640 * 480);
		~Largest() { zel::media::setLargestPicture(before); }
	} largest;
	std::string small = TestMovies::make("reader-small.m2v", TestMovies::picture("320x240", 0.3) + " -c:v mpeg2video -q:v 2");
	std::string large = TestMovies::make("reader-large.m2v", TestMovies::picture("1280x960", 0.3) + " -c:v mpeg2video -q:v 2");

	// A movie whose pictures are larger: the asset opens, no reader is made.
	ZelMovieAsset asset = ZelMovieAsset_open(large.c_str(), nullptr);
	ASSERT_TRUE(asset);
	std::string error;
	EXPECT_FALSE(ZelMovieReader_make(asset, 0, -1, -1, &error));
	EXPECT_EQ(error, "the pictures (1280x960) are larger than the 307200 pixels a picture may have");
	ZelMovieAsset_release(asset);

	// Pictures that grow on the way: the small ones are read, the larger ones
	// are refused by the decoder, and the reading ends.
	asset = ZelMovieAsset_open(TestMovies::joined("reader-growing.m2v", {small, large}).c_str(), nullptr);
	ASSERT_TRUE(asset);
	ZelMovieReader reader = ZelMovieReader_make(asset, 0, -1, -1, &error);
	ASSERT_TRUE(reader) << error;
	Read read;
	readAll(reader, &read);
	EXPECT_GE(read.frames.size(), 5u);
	EXPECT_LE(read.frames.size(), 9u);
	for (const ZelMovieVideoSample &frame : read.frames)
		EXPECT_EQ(frame.width * frame.height, 320 * 240);
	EXPECT_NE(ZelMovieReader_getStatus(reader), ZelMovieReaderStatus_Reading);
	ZelMovieReader_release(reader);
	ZelMovieAsset_release(asset);
}

TEST(MovieReader, SoundWhoseChannelsChangeOnTheWayComesInTheChannelsItOpenedWith)
{
	// Half a second of the stereo tone, then half a second of mono, in one stream
	// that says it is stereo: the mono frames have one plane where the resampler
	// made for the stream reads two.
	std::string stereo = TestMovies::make("reader-stereo.mp2", TestMovies::tone(0.5) + " -c:a mp2");
	std::string mono = TestMovies::make("reader-mono.mp2", "-f lavfi -i \"aevalsrc=exprs='sin(2*PI*440*t)':s=44100:d=0.5\" -c:a mp2");
	std::string sound = TestMovies::joined("reader-stereo-mono.mp2", {stereo, mono});
	std::string path = TestMovies::make("reader-stereo-mono.avi", TestMovies::picture("64x48", 1) + " -f mp3 -i '" + sound + "' -c:v mpeg2video -q:v 2 -c:a copy");
	for (bool fromMemory : {false, true})
	{
		SCOPED_TRACE(fromMemory ? "from memory" : "from the file");
		ZelMovieAsset asset = fromMemory ? ZelMovieAsset_openBytes(TestMovies::bytesOf(path), "movie.avi", nullptr) : ZelMovieAsset_open(path.c_str(), nullptr);
		ASSERT_TRUE(asset);
		ASSERT_EQ(ZelMovieAsset_getInfo(asset).audioTracks.size(), 1u);
		ZelMovieReader reader = ZelMovieReader_make(asset, 0, -1, 0, nullptr);
		ASSERT_TRUE(reader);
		Read read;
		readAll(reader, &read);
		EXPECT_EQ(ZelMovieReader_getStatus(reader), ZelMovieReaderStatus_Completed);
		size_t samples = 0;
		float monoLeft = 0, monoRight = 0;
		for (const ZelMovieAudioSample &chunk : read.chunks)
		{
			ASSERT_EQ(chunk.channelCount, 2u);
			size_t frames = chunk.samples.size() / 2;
			for (size_t i = 0; i < frames; ++i)
				if (chunk.time + double(i) / 48000 > 0.75 && monoLeft == 0 && std::fabs(chunk.samples[2 * i]) > 0.3f)
					monoLeft = chunk.samples[2 * i], monoRight = chunk.samples[2 * i + 1];
			samples += frames;
		}
		EXPECT_NEAR(samples / 48000., 1, 0.05) << "both halves";
		EXPECT_NE(monoLeft, 0) << "the tone goes on in the mono half";
		EXPECT_FLOAT_EQ(monoRight, monoLeft) << "the mono half in both channels";
		ZelMovieReader_release(reader);
		ZelMovieAsset_release(asset);
	}
}

TEST(MovieReader, AMovieInMemoryReadsAsItsFileDoes)
{
	const std::string path = movieWithSound();
	std::string error;
	ZelMovieAsset fromFile = ZelMovieAsset_open(path.c_str(), &error), fromBytes = ZelMovieAsset_openBytes(TestMovies::bytesOf(path), "movie.mov", &error);
	ASSERT_TRUE(fromFile) << error;
	ASSERT_TRUE(fromBytes) << error;
	const ZelMovieAssetInfo &info = ZelMovieAsset_getInfo(fromBytes);
	ASSERT_EQ(info.videoTracks.size(), 1u);
	EXPECT_EQ(info.videoTracks[0].codecSubType, ZelMovieAsset_getInfo(fromFile).videoTracks[0].codecSubType);
	EXPECT_EQ(info.videoTracks[0].width, 64);
	ASSERT_EQ(info.audioTracks.size(), 1u);
	EXPECT_EQ(info.audioTracks[0].channelCount, 2u);
	EXPECT_DOUBLE_EQ(info.duration, ZelMovieAsset_getInfo(fromFile).duration);

	EXPECT_TRUE(loadAndWait(fromBytes)) << "the load's check reads the bytes again";

	// The whole movie, and a reading from inside it (a seek), as from the file: pictures, sound and times.
	for (double start : {0.0, 0.5})
	{
		SCOPED_TRACE(start);
		Read inMemory = readRange(fromBytes, start, -1);
		ASSERT_EQ(inMemory.frames.size(), start ? 15u : 30u);
		EXPECT_NEAR(inMemory.frames.front().time, start, 1e-3);
		ASSERT_FALSE(inMemory.chunks.empty());
		EXPECT_NEAR(inMemory.chunks.front().time, start, 1e-3);
		expectSameRead(inMemory, readRange(fromFile, start, -1), "from memory");
	}
	ZelMovieAsset_release(fromFile);
	ZelMovieAsset_release(fromBytes);

	// Bytes that are no movie, or none.
	EXPECT_FALSE(ZelMovieAsset_openBytes(std::make_shared<const std::vector<uint8_t>>(100, 0), "nothing.mov", &error));
	EXPECT_NE(error.find("nothing.mov"), std::string::npos) << error;
	EXPECT_FALSE(ZelMovieAsset_openBytes(nullptr, "", &error));
}

TEST(MovieReader, TheNullBackEndReadsAMadeUpMovie)
{
	ZelMovieReader_setBackend(ZelMovieReaderBackend_Null);
	ZelMovieNullMovie movie;
	movie.frameCount = 10;
	movie.frameRate = 10;
	movie.audioChannelCount = 2;
	ZelMovieReader_setNullMovie(movie);
	ZelMovieAsset asset = ZelMovieAsset_open("file:///nowhere.mov", nullptr);
	ZelMovieReader_setBackend(ZelMovieReaderBackend_Linux);
	ASSERT_TRUE(asset);
	EXPECT_NEAR(ZelMovieAsset_getInfo(asset).duration, 1, 1e-9);
	ZelMovieReader reader = ZelMovieReader_make(asset, 0.25, 0.5, 0, nullptr);
	ASSERT_TRUE(reader);
	Read read;
	readAll(reader, &read);
	ASSERT_EQ(read.frames.size(), 6u) << "frames 2 to 7";
	ASSERT_FALSE(read.pictures[0].empty());
	EXPECT_EQ(read.pictures[0][0], 2);
	ASSERT_FALSE(read.chunks.empty());
	EXPECT_NEAR(read.chunks[0].samples[1], 0.25 + 1, 1e-6);
	size_t total = 0;
	for (auto &chunk : read.chunks)
		total += chunk.samples.size() / 2;
	EXPECT_EQ(total, 24000u);
	EXPECT_EQ(ZelMovieReader_getStatus(reader), ZelMovieReaderStatus_Completed);
	ZelMovieReader_release(reader);
	ZelMovieAsset_release(asset);
}

TEST(MovieReader, LookingAheadAndPassingOverFramesLeavesTheRestInOrder)
{
	// Both back ends: the times of frames to come without taking them, then
	// frames dropped unmade; what follows is the frame after them.
	ZelMovieNullMovie made;
	made.frameCount = 30;
	made.frameRate = 30;
	ZelMovieReader_setNullMovie(made);
	for (ZelMovieReaderBackend backend : {ZelMovieReaderBackend_Linux, ZelMovieReaderBackend_Null})
	{
		SCOPED_TRACE(backend == ZelMovieReaderBackend_Null ? "null" : "linux");
		ZelMovieReader_setBackend(backend);
		ZelMovieAsset asset = ZelMovieAsset_open(movieWithSound().c_str(), nullptr);
		ZelMovieReader_setBackend(ZelMovieReaderBackend_Linux);
		ASSERT_TRUE(asset);
		ZelMovieReader reader = ZelMovieReader_make(asset, 0, -1, -1, nullptr);
		ASSERT_TRUE(reader);
		double time = -1;
		ASSERT_TRUE(ZelMovieReader_peekVideoTime(reader, 2, &time));
		EXPECT_NEAR(time, 2 / 30., 1e-3);
		ASSERT_TRUE(ZelMovieReader_peekVideoTime(reader, 0, &time));
		EXPECT_NEAR(time, 0, 1e-3) << "looking ahead takes nothing";
		EXPECT_TRUE(ZelMovieReader_skipNextVideoSample(reader));
		EXPECT_TRUE(ZelMovieReader_skipNextVideoSample(reader));
		ZelMovieVideoSample sample;
		ASSERT_TRUE(ZelMovieReader_copyNextVideoSample(reader, &sample));
		EXPECT_NEAR(sample.time, 2 / 30., 1e-3);
		EXPECT_FALSE(ZelMovieVideoSample_copyPixels(sample).empty());
		EXPECT_FALSE(ZelMovieReader_peekVideoTime(reader, 27, &time)) << "frames 3 to 29 are left";
		ASSERT_TRUE(ZelMovieReader_peekVideoTime(reader, 26, &time));
		EXPECT_NEAR(time, 29 / 30., 1e-3);
		int left = 0;
		while (ZelMovieReader_skipNextVideoSample(reader))
			++left;
		EXPECT_EQ(left, 27);
		EXPECT_FALSE(ZelMovieReader_copyNextVideoSample(reader, &sample));
		ZelMovieReader_release(reader);
		ZelMovieAsset_release(asset);
	}
}

TEST(MovieReader, DecodingAheadGivesTheSameFramesAndDecodesInRuns)
{
	ZelMovieAsset asset = ZelMovieAsset_open(movieWithSound().c_str(), nullptr);
	ASSERT_TRUE(asset);
	struct Range
	{
		double start, duration;
	};
	for (Range range : {Range{0, -1}, Range{0.4, 0.5}})
	{
		SCOPED_TRACE("from " + std::to_string(range.start));
		// Every frame taken with as much decoded ahead as the reader wants before it.
		Read ahead;
		ZelMovieReader reader = ZelMovieReader_make(asset, range.start, range.duration, 0, nullptr);
		ASSERT_TRUE(reader);
		ZelMovieVideoSample frame;
		for (;;)
		{
			for (int runs = 0; zel::media::decodeAhead(reader, 10) && runs < 100; ++runs)
			{
			}
			if (!ZelMovieReader_copyNextVideoSample(reader, &frame))
				break;
			ahead.frames.push_back(frame);
			ahead.pictures.push_back(ZelMovieVideoSample_copyPixels(frame));
		}
		ZelMovieAudioSample chunk;
		while (ZelMovieReader_copyNextAudioSample(reader, &chunk))
			ahead.chunks.push_back(chunk);
		EXPECT_EQ(ZelMovieReader_getStatus(reader), ZelMovieReaderStatus_Completed);
		EXPECT_FALSE(zel::media::decodeAhead(reader, 10)) << "nothing is left to decode";
		ZelMovieReader_release(reader);
		expectSameRead(ahead, readRange(asset, range.start, range.duration), "decoded ahead");
	}

	// A run fills the reader up, which then rests until only a couple of
	// frames are left: it doesn't top up frame by frame.
	ZelMovieReader reader = ZelMovieReader_make(asset, 0, -1, -1, nullptr);
	ASSERT_TRUE(reader);
	EXPECT_FALSE(zel::media::decodeAhead(reader, 0)) << "no time, no decoding";
	EXPECT_FALSE(zel::media::decodeAhead(reader, NAN));
	int run = 1;
	while (zel::media::decodeAhead(reader, 10) && run < 100)
		++run;
	EXPECT_LT(run, 100) << "a run ends";
	EXPECT_FALSE(zel::media::decodeAhead(reader, 10)) << "full";
	ZelMovieVideoSample frame;
	ASSERT_TRUE(ZelMovieReader_copyNextVideoSample(reader, &frame));
	EXPECT_FALSE(zel::media::decodeAhead(reader, 10)) << "one taken: still full enough";
	int taken = 1;
	bool refilled = false;
	while (!refilled && ZelMovieReader_copyNextVideoSample(reader, &frame))
	{
		++taken;
		refilled = zel::media::decodeAhead(reader, 10);
	}
	EXPECT_TRUE(refilled) << "a new run once few are left";
	EXPECT_GE(taken, 3);
	ZelMovieReader_release(reader);
	EXPECT_FALSE(zel::media::decodeAhead(nullptr, 10));
	ZelMovieAsset_release(asset);
}

}  // namespace

TEST(MovieReader, AReaderKeepsUpWithTheRateItWasMadeForAndNoFaster)
{
	// 64x48 at 30 frames a second: one decoding thread keeps up with it up to
	// some thousand times its speed, and a reader made for a rate past that has more.
	std::string error;
	ZelMovieAsset asset = ZelMovieAsset_open(movieWithSound().c_str(), &error);
	ASSERT_TRUE(asset) << error;
	ZelMovieReader atOne = ZelMovieReader_make(asset, 0, -1, 0, &error);
	ASSERT_TRUE(atOne) << error;
	EXPECT_TRUE(ZelMovieReader_keepsUpAt(atOne, 1));
	EXPECT_TRUE(ZelMovieReader_keepsUpAt(atOne, -4)) << "backwards at 4x";
	EXPECT_FALSE(ZelMovieReader_keepsUpAt(atOne, 20000));
	ZelMovieReader fast = ZelMovieReader_make(asset, 0, -1, 0, &error, 20000);
	ASSERT_TRUE(fast) << error;
	EXPECT_TRUE(ZelMovieReader_keepsUpAt(fast, 20000));
	// Both read the same frames.
	Read one, other;
	readAll(atOne, &one);
	readAll(fast, &other);
	ASSERT_EQ(one.frames.size(), other.frames.size());
	EXPECT_EQ(one.pictures, other.pictures);
	EXPECT_FALSE(ZelMovieReader_keepsUpAt(nullptr, 1));
	ZelMovieReader_release(atOne);
	ZelMovieReader_release(fast);
	ZelMovieAsset_release(asset);
}
