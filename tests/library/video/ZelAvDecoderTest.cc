// The platform decoder on movies made at test time: its ready report, frames
// in order with their times, upright, 48 kHz float sound in 512-sample
// buffers, seeking, rates and backward play, the end; Hap movies drawn from
// their compressed frames against the libraries' own decoding; movies without
// video and broken files.

#include "ZelAvDecoder.h"

#include "ZelGlContext.h"
#include "ZelHeap.h"
#include "ZelList_ZelAudioSamples.h"
#include "ZelMovieReader.h"

#include "LogCapture.h"
#include "MovieSample.h"
#include "TestMovies.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using movie_sample::largestDifference;
using movie_sample::Sample;
using movie_sample::topFirst;

// One second at 30 fps, so frames 0 to 29, with luma from 16 to 16 + 7·29 = 219, still below the
// band's 235. Key frames are at most ten frames apart, so seeking and backward play have to work
// from frames between them. The sound is stored at 44.1 kHz, so 48 kHz output needs resampling.
// Tests share the file, which is made once per name.
std::string movieWithSound()
{
	return TestMovies::make("av-sound.mov", TestMovies::picture("64x48", 1) + " " + TestMovies::tone(1) + " -c:v libx264 -pix_fmt yuv420p -g 10 -c:a pcm_f32le -shortest");
}

/// The reports a decoder sent.
struct Reports
{
	// Guards all the fields below, since a report may arrive on another thread than the test's.
	std::mutex mutex;
	std::condition_variable changed;
	std::vector<bool> outcomes;
	bool decoderGone = false;  ///< set by the test once it has deleted the decoder
	size_t afterDeletion = 0;  ///< reports that came after that

	// The condition is checked before waiting, so a report that has already arrived is seen at
	// once. False means that none came within the time.
	bool waitForOne(double seconds = 10)
	{
		std::unique_lock<std::mutex> lock(mutex);
		return changed.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return !outcomes.empty(); });
	}
	size_t count()
	{
		std::lock_guard<std::mutex> lock(mutex);
		return outcomes.size();
	}
	// The sink keeps a pointer to this object, so the object must outlive every report the decoder
	// can send.
	void listen(ZelVideoDecoder *decoder)
	{
		decoder->SetReadySink([this](bool ready) {
			std::lock_guard<std::mutex> lock(mutex);
			outcomes.push_back(ready);
			// Adds 1 when the decoder was already marked as gone, otherwise 0.
			afterDeletion += decoderGone;
			changed.notify_all();
		});
	}
	void deleted()
	{
		std::lock_guard<std::mutex> lock(mutex);
		decoderGone = true;
	}
	size_t late()
	{
		std::lock_guard<std::mutex> lock(mutex);
		return afterDeletion;
	}
};

/// What a picture of the grey-coded movie shows: its frame number, and whether its white band is at the top.
struct Shown
{
	// Stays -1 when the image can't be read, which matches no real frame number.
	int frame = -1;
	bool bandOnTop = false;
};
// Undoes the movie's grey code from the green byte in the middle of row 30. Frame 10 has luma 16 +
// 70 = 86, which becomes about 82 in full-range RGB; 82·219/255 is 70.4, and divided by the step 7
// that rounds to 10. The step leaves room for about three luma levels of coding error. It fits
// only 64x48 movies of up to one second.
Shown shown(ZelImage image)
{
	std::vector<uint8_t> pixels = topFirst(image);
	Shown s;
	if (pixels.size() != size_t(64) * 48 * 4)
		return s;
	double grey = pixels[(size_t(30) * 64 + 32) * 4 + 1];
	s.frame = int(std::lround(grey * 219 / 255 / TestMovies::greyStep(1)));
	// Row 1 lies in the band when upright and row 46 would lie in it when flipped. The band's luma
	// 235 becomes 255, while the brightest grey, frame 29, becomes about 236, so 240 separates
	// them.
	s.bandOnTop = pixels[(size_t(1) * 64 + 32) * 4 + 1] >= 240 && pixels[(size_t(46) * 64 + 32) * 4 + 1] < 240;
	return s;
}

class AvDecoder : public ::testing::Test
{
protected:
	// A skip in SetUp also keeps the test body from running, so the tests need no check for OpenGL
	// of their own.
	void SetUp() override
	{
		if (!ZelGlContext_getShared())
			GTEST_SKIP() << "needs OpenGL";
	}

	/// A decoder of `path` that has reported; `ready` is the report.
	std::unique_ptr<ZelAvDecoder> open(const std::string &path, bool *ready)
	{
		std::unique_ptr<ZelAvDecoder> decoder(ZelAvDecoder::Create(path.c_str()));
		if (!decoder)
			return nullptr;
		reports = std::make_unique<Reports>();
		// The decoder may finish loading before this line; it keeps its report until a sink is
		// set, so nothing is lost.
		reports->listen(decoder.get());
		// A timeout marks the test as failed but goes on; with no report counted, `ready` then
		// comes out false.
		EXPECT_TRUE(reports->waitForOne());
		*ready = reports->count() == 1 && reports->outcomes[0];
		return decoder;
	}

	/// The next frame: its time and what it shows (the image is released).
	static bool next(ZelVideoDecoder *decoder, double *time, Shown *what)
	{
		ZelVideoFrame frame = {nullptr, 0, 0};
		// At the end of play `time` and `what` keep their old values, so callers check the result
		// first.
		if (!decoder->NextVideoFrame(&frame))
			return false;
		*time = frame.timestamp;
		*what = frame.image ? shown(frame.image) : Shown();
		ZelVideoFrame_release(frame);
		return true;
	}

	// On the heap because the sink holds its address and a mutex can't be moved. Each open()
	// starts a new count.
	std::unique_ptr<Reports> reports;
};

TEST_F(AvDecoder, PlaysForwardInOrderUprightWithFloatSoundAt48kHz)
{
	bool ready = false;
	auto decoder = open(movieWithSound(), &ready);
	ASSERT_TRUE(decoder);
	ASSERT_TRUE(ready);
	EXPECT_TRUE(decoder->IsReady());
	EXPECT_NEAR(decoder->GetFrameRate(), 30, 0.01);
	EXPECT_NEAR(decoder->GetDuration(), 1, 0.05);
	EXPECT_TRUE(decoder->CanPlayAudio());
	EXPECT_EQ(decoder->GetAudioChannelCount(), 2u);
	decoder->SetPlaybackRate(1);

	for (int n = 0; n < 30; ++n)
	{
		ZelVideoFrame frame = {nullptr, 0, 0};
		ASSERT_TRUE(decoder->NextVideoFrame(&frame)) << n;
		ASSERT_TRUE(frame.image);
		EXPECT_EQ(frame.image->pixelsWide, 64u);
		EXPECT_NEAR(frame.timestamp, n / 30., 1e-4);
		EXPECT_NEAR(frame.duration, 1 / 30., 1e-4);
		Shown what = shown(frame.image);
		EXPECT_EQ(what.frame, n);
		EXPECT_TRUE(what.bandOnTop) << n;
		ZelVideoFrame_release(frame);
	}
	EXPECT_NEAR(decoder->GetLastDecodedVideoTimeStamp(), 29 / 30., 1e-4);
	// The sevens are marks: they must still be there after the call that finds no more frames.
	ZelVideoFrame end = {nullptr, 7, 7};
	{
		LogCapture log;
		EXPECT_FALSE(decoder->NextVideoFrame(&end)) << "the end";
	}
	EXPECT_EQ(end.timestamp, 7) << "a false result leaves the frame alone";

	// The sound is asked for only once the pictures have run out, so reading all the video must
	// not have lost it.
	int buffers = 0;
	double lastTime = -1;
	for (;;)
	{
		// The caller supplies the list and the decoder fills in one entry per channel. The test's
		// own reference keeps the list alive until it has been checked.
		ZelList_ZelAudioSamples channels = ZelListCreate_ZelAudioSamples();
		ZelList_ZelAudioSamples_retain(channels);
		ZelAudioFrame frame = {channels, -1};
		bool got = decoder->NextAudioFrame(&frame);
		if (got)
		{
			++buffers;
			ASSERT_EQ(ZelListGetCount_ZelAudioSamples(channels), 2u);
			ZelAudioSamples *data = ZelListGetData_ZelAudioSamples(channels);
			for (int c = 0; c < 2; ++c)
			{
				EXPECT_EQ(data[c].sampleCount, 512);
				EXPECT_EQ(data[c].samplesPerSecond, 48000);
			}
			// The right channel is a constant 0.5, which resampling leaves alone, while the left
			// is a sine. Swapped channels would therefore show, and sample 256 is well away from
			// the buffer's edges.
			EXPECT_NEAR(data[1].samples[256], 0.5, 0.01) << "the right channel";
			// Times may repeat, because a buffer carries the time of the chunk that completed it
			// and one chunk can complete several buffers.
			EXPECT_GE(frame.timestamp, lastTime);
			lastTime = frame.timestamp;
		}
		ZelList_ZelAudioSamples_release(channels);
		if (!got)
			break;
	}
	// The integer division gives 93, so 90 to 96 buffers pass.
	EXPECT_NEAR(buffers, 48000 / 512, 3) << "a second of sound";
}

TEST_F(AvDecoder, AudioBuffersSpanTheReadersChunksWithoutAGapOrASwap)
{
	// The made-up movie's sample K of channel C is K / 48000 + C, in chunks of 1,000 samples.
	ZelMovieReader_setBackend(ZelMovieReaderBackend_Null);
	ZelMovieNullMovie made;
	made.audioChannelCount = 3;
	ZelMovieReader_setNullMovie(made);
	bool ready = false;
	auto decoder = open("file:///made-up.mov", &ready);
	// The backend is a global setting. It is put back before the first ASSERT, so a failure here
	// can't leave later tests on the made-up movie.
	ZelMovieReader_setBackend(ZelMovieReaderBackend_Linux);
	ASSERT_TRUE(decoder && ready);
	EXPECT_EQ(decoder->GetAudioChannelCount(), 3u);
	decoder->SetPlaybackRate(1);
	// Four buffers cover samples 0 to 2047. Buffer 1 (512 to 1023) and buffer 3 (1536 to 2047)
	// each cross a chunk boundary, so their expected times are those of samples 1000 and 2000;
	// buffer 2 still has the time of sample 1000.
	for (int n = 0; n < 4; ++n)
	{
		ZelList_ZelAudioSamples channels = ZelListCreate_ZelAudioSamples();
		ZelList_ZelAudioSamples_retain(channels);
		ZelAudioFrame frame = {channels, -1};
		ASSERT_TRUE(decoder->NextAudioFrame(&frame));
		ASSERT_EQ(ZelListGetCount_ZelAudioSamples(channels), 3u);
		ZelAudioSamples *data = ZelListGetData_ZelAudioSamples(channels);
		// Neighbouring samples differ by 1/48000, about 0.00002, and channels by 1. With a
		// tolerance of 0.000001, a shift by a single sample or a swapped channel counts as wrong.
		int wrong = 0;
		for (int c = 0; c < 3; ++c)
			for (int j = 0; j < 512; ++j)
				wrong += std::fabs(data[c].samples[j] - ((n * 512 + j) / 48000. + c)) > 1e-6;
		EXPECT_EQ(wrong, 0) << "buffer " << n;
		// The time is that of the chunk the buffer was completed from.
		EXPECT_NEAR(frame.timestamp, ((n * 512 + 511) / 1000 * 1000) / 48000., 1e-6) << n;
		ZelList_ZelAudioSamples_release(channels);
	}
}

TEST_F(AvDecoder, SeeksAndTurnsRound)
{
	bool ready = false;
	auto decoder = open(movieWithSound(), &ready);
	ASSERT_TRUE(decoder && ready);
	decoder->SetPlaybackRate(1);
	ZelVideoFrame at = {nullptr, 0, 0};
	// 0.5 s at 30 fps is frame 15. The seek hands that frame over, so the next call must give 16.
	ASSERT_TRUE(decoder->SeekToSecond(0.5, &at));
	ASSERT_TRUE(at.image);
	EXPECT_NEAR(at.timestamp, 0.5, 1e-4);
	EXPECT_EQ(shown(at.image).frame, 15);
	ZelVideoFrame_release(at);
	double time = 0;
	Shown what;
	ASSERT_TRUE(next(decoder.get(), &time, &what));
	EXPECT_EQ(what.frame, 16) << "play goes on after the frame sought";

	// At rate 2 the pictures go on, the sound stops.
	decoder->SetPlaybackRate(2);
	ZelList_ZelAudioSamples channels = ZelListCreate_ZelAudioSamples();
	ZelList_ZelAudioSamples_retain(channels);
	ZelAudioFrame sound = {channels, 0};
	EXPECT_FALSE(decoder->NextAudioFrame(&sound));
	ZelList_ZelAudioSamples_release(channels);
	ASSERT_TRUE(next(decoder.get(), &time, &what));
	// Rate 2 skips no frames here: 17 follows 16. The decoder still delivers each one.
	EXPECT_EQ(what.frame, 17);

	// Backwards from the last frame shown, down to the first.
	decoder->SetPlaybackRate(-1);
	// Going backwards starts one before the last frame shown, 17, so that frame isn't repeated.
	for (int n = 16; n >= 0; --n)
	{
		ASSERT_TRUE(next(decoder.get(), &time, &what)) << n;
		EXPECT_NEAR(time, n / 30., 1e-4);
		EXPECT_EQ(what.frame, n);
		EXPECT_TRUE(what.bandOnTop);
	}
	EXPECT_FALSE(next(decoder.get(), &time, &what)) << "the start";

	// Forward again: from the last frame shown.
	decoder->SetPlaybackRate(1);
	ASSERT_TRUE(next(decoder.get(), &time, &what));
	// Turning forward does repeat: frame 0 was the last one shown backwards and comes again before
	// frame 1.
	EXPECT_EQ(what.frame, 0);
	ASSERT_TRUE(next(decoder.get(), &time, &what));
	EXPECT_EQ(what.frame, 1);

	// Past the end: no picture, the position is the end.
	ZelVideoFrame past = {nullptr, 3, 3};
	// Seeking past the end still succeeds. It clears the frame's time from 3 to 0, so the null
	// image is what tells the caller that there is no picture.
	EXPECT_TRUE(decoder->SeekToSecond(5, &past));
	EXPECT_EQ(past.image, nullptr);
	EXPECT_EQ(past.timestamp, 0);
	EXPECT_NEAR(decoder->GetLastDecodedVideoTimeStamp(), decoder->GetDuration(), 1e-4);
}

TEST_F(AvDecoder, ASeekToTheStartOfAFreshLoadPlaysOnWithoutAGapOrARepeat)
{
	bool ready = false;
	auto decoder = open(movieWithSound(), &ready);
	ASSERT_TRUE(decoder && ready);
	decoder->SetPlaybackRate(1);
	// Twice: right after the load (its primed frames), and once frames were handed out.
	for (int pass = 0; pass < 2; ++pass)
	{
		ZelVideoFrame at = {nullptr, 0, 0};
		ASSERT_TRUE(decoder->SeekToSecond(0, &at)) << pass;
		ASSERT_TRUE(at.image) << pass;
		EXPECT_EQ(at.timestamp, 0) << pass;
		EXPECT_EQ(shown(at.image).frame, 0) << pass;
		ZelVideoFrame_release(at);
		// Past the primed frames into those read afterwards.
		for (int n = 1; n <= 6; ++n)
		{
			double time = 0;
			Shown what;
			ASSERT_TRUE(next(decoder.get(), &time, &what)) << pass << " " << n;
			EXPECT_NEAR(time, n / 30., 1e-4) << pass;
			EXPECT_EQ(what.frame, n) << pass;
		}
	}
	// The sound after a fresh load's seek starts at the start too.
	auto again = open(movieWithSound(), &ready);
	ASSERT_TRUE(again && ready);
	again->SetPlaybackRate(1);
	// No frame is asked for, so the seek uses none up: the next picture below is frame 0, where
	// the seeks above handed out frame 0 and went on with 1.
	ASSERT_TRUE(again->SeekToSecond(0, nullptr));
	ZelList_ZelAudioSamples channels = ZelListCreate_ZelAudioSamples();
	ZelList_ZelAudioSamples_retain(channels);
	ZelAudioFrame sound = {channels, -1};
	ASSERT_TRUE(again->NextAudioFrame(&sound));
	// A buffer lasts 512/48000, about 0.011 s, so this allows only the first few.
	EXPECT_LT(sound.timestamp, 0.05);
	EXPECT_NEAR(ZelListGetData_ZelAudioSamples(channels)[1].samples[256], 0.5, 0.01);
	ZelList_ZelAudioSamples_release(channels);
	double time = 0;
	Shown what;
	ASSERT_TRUE(next(again.get(), &time, &what));
	EXPECT_EQ(what.frame, 0);
}

TEST_F(AvDecoder, HapMoviesAreDrawnFromTheirCompressedFrames)
{
	struct Case
	{
		const char *name, *format;
		// The tolerance is the largest difference per channel byte. Three channels leave alpha out
		// for the two formats that don't store it; only hap_alpha compares all four.
		int tolerance, channels;
	} cases[] = {
		{"av-hap.mov", "hap", 2, 3},
		{"av-hap-alpha.mov", "hap_alpha", 2, 4},
		{"av-hap-q.mov", "hap_q", 6, 3},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		std::string path = TestMovies::make(c.name, std::string("-f lavfi -i \"testsrc2=s=64x48:r=10:d=0.3\" -vf \"format=rgba,colorchannelmixer=aa=0.5\" -c:v hap -format ") + c.format);
		Sample sample(path);
		// largestDifference stops at the shorter input, so an empty reference would match
		// anything. This check rules that out.
		ASSERT_EQ(sample.reference.size(), size_t(64) * 48 * 4);
		bool ready = false;
		auto decoder = open(path, &ready);
		ASSERT_TRUE(decoder && ready);
		decoder->SetPlaybackRate(1);
		ZelVideoFrame frame = {nullptr, 0, 0};
		ASSERT_TRUE(decoder->NextVideoFrame(&frame));
		ASSERT_TRUE(frame.image);
		EXPECT_EQ(frame.timestamp, 0);
		EXPECT_NEAR(frame.duration, 0.1, 1e-4);
		EXPECT_LE(largestDifference(topFirst(frame.image), sample.reference, c.channels), c.tolerance);
		ZelVideoFrame_release(frame);
		// Three frames at 10 fps: the first was taken above, so two remain, at 0.1 and 0.2 s.
		int more = 0;
		while (decoder->NextVideoFrame(&frame))
		{
			EXPECT_NEAR(frame.timestamp, ++more * 0.1, 1e-4);
			ZelVideoFrame_release(frame);
		}
		EXPECT_EQ(more, 2);
	}
}

TEST_F(AvDecoder, TheReportIsKeptUntilWiredAndNeverOutlivesTheDecoder)
{
	// Wired after loading: the report comes once, then.
	std::unique_ptr<ZelAvDecoder> decoder(ZelAvDecoder::Create(movieWithSound().c_str()));
	ASSERT_TRUE(decoder);
	// No sink is set yet, so the test polls IsReady, for up to 1000 · 5 ms = 5 s.
	for (int i = 0; i < 1000 && !decoder->IsReady(); ++i)
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	ASSERT_TRUE(decoder->IsReady());
	Reports late;
	late.listen(decoder.get());
	ASSERT_TRUE(late.waitForOne());
	EXPECT_TRUE(late.outcomes[0]);
	// `late` was declared after the decoder and would be destroyed before it. Deleting the decoder
	// here keeps the sink's target alive for as long as the decoder exists.
	decoder.reset();

	// Destroyed while loading: no report follows the deletion (one may come
	// before it, when loading ends first).
	Reports early[5];
	// Five tries, since the moment at which deletion meets loading varies from run to run.
	for (Reports &reports : early)
	{
		ZelAvDecoder *decoder = ZelAvDecoder::Create(movieWithSound().c_str());
		ASSERT_TRUE(decoder);
		reports.listen(decoder);
		delete decoder;
		// Marked only after delete has returned, so a report sent during the deletion doesn't
		// count as late.
		reports.deleted();
	}
	// Gives a stray loading thread time to report. The Reports objects live on, so such a call
	// would be counted.
	std::this_thread::sleep_for(std::chrono::milliseconds(300));
	for (Reports &reports : early)
	{
		EXPECT_EQ(reports.late(), 0u);
		EXPECT_LE(reports.count(), 1u);
	}
	EXPECT_EQ(late.count(), 1u);
}

// Failures come at two stages: a missing file or one that is no movie gives no decoder, while a
// movie without video gives a decoder that reports false.
TEST_F(AvDecoder, MoviesWithoutVideoAndBrokenFilesFailWithALogLine)
{
	LogCapture log;
	EXPECT_EQ(ZelAvDecoder::Create((TestMovies::folder() + "/missing.mov").c_str()), nullptr);
	EXPECT_TRUE(log.contains("ZelVideoDecoder: AvFoundation decoder could not find movie file at path: "));
	EXPECT_EQ(ZelAvDecoder::Create(TestMovies::written("av-text.mov", "just some text").c_str()), nullptr);
	EXPECT_TRUE(log.contains("AvFoundation cannot play this asset (isPlayable=0, hasProtectedContent=0, isReadable=0)."));

	// Starts as true, so that false below can only come from the report.
	bool ready = true;
	auto sound = open(TestMovies::make("av-sound-only.m4a", TestMovies::tone(0.5) + " -c:a aac"), &ready);
	ASSERT_TRUE(sound) << "it opens, and fails loading";
	EXPECT_FALSE(ready);
	EXPECT_FALSE(sound->IsReady());
	EXPECT_TRUE(log.contains("No video track found!"));
	ZelVideoFrame frame = {nullptr, 0, 0};
	EXPECT_FALSE(sound->NextVideoFrame(&frame));
	EXPECT_FALSE(sound->SeekToSecond(0, &frame));

	std::string source = movieWithSound();
	for (const std::string &path : {TestMovies::truncated("av-cut.mov", source, 7000), TestMovies::damaged("av-damaged.mov", source, 2500, 12000)})
	{
		SCOPED_TRACE(path);
		auto decoder = open(path, &ready);
		// Refusing the file, failing to load and playing part of it are all accepted. A decoder
		// that does open must still report in time, which open() checks.
		if (!decoder || !ready)
			continue;
		decoder->SetPlaybackRate(1);
		int frames = 0;
		// The limit of 100 ends the loop if the decoder keeps returning frames; the source has
		// only 30.
		while (frames < 100 && decoder->NextVideoFrame(&frame))
		{
			++frames;
			ZelVideoFrame_release(frame);
		}
		EXPECT_LE(frames, 30);
	}
}

}  // namespace
