// The window recorder on the shared GL context without a display: frames taken
// from pooled surfaces into a movie (read back with the libraries' tools),
// presentation times, fitting frames of another size, the encoder falling
// behind, finishing with frames still queued, and recordings with no frame.

#include "ZelWindowRecorder.h"

#include "ZelDispatch.h"
#include "ZelGlContext.h"
#include "ZelIoSurfacePool.h"

#include "LogCapture.h"
#include "MovieProbe.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <vector>

namespace {

/// A surface of one colour (BGRA word), made as the renderer makes frames.
ZelIoSurfacePoolHandle makeSurface(int width, int height, uint32_t colour)
{
	std::vector<uint32_t> pixels(size_t(width) * height, colour);
	ZelIoSurfacePoolHandle surface = nullptr;
	// surface is filled in by the block and returned right after it, so the block has to finish
	// before perform returns.
	ZelGlContext_perform([&](ZelGlContext context) {
		GLuint texture = 0;
		surface = ZelIoSurfacePool_use(context, uint16_t(width), uint16_t(height), &texture);
		if (!surface)
			return;
		glBindTexture(ZelIoSurfacePool_textureTarget, texture);
		// In this format the low byte of each word is blue and the high byte is alpha, so
		// 0xFFF08000 is red F0, green 80, blue 00, the values the movie is checked against.
		glTexSubImage2D(ZelIoSurfacePool_textureTarget, 0, 0, 0, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
		glBindTexture(ZelIoSurfacePool_textureTarget, 0);
		ZelIoSurfacePool_fence(surface);
	});
	return surface;
}

/// A window of a fixed pixel size that shows `shown`.
class FakeWindow : public ZelWindowRecorderSource
{
public:
	FakeWindow(int32_t w, int32_t h) : width(w), height(h) {}
	void getContentPixelSize(int32_t *w, int32_t *h) override
	{
		*w = width;
		*h = height;
	}
	// The block also runs when nothing is shown, and then gets null; that is how the recorder
	// meets a window without a frame.
	void withShownSurface(const std::function<void(ZelIoSurfacePoolHandle)> &block) override { block(shown); }
	int32_t width, height;
	ZelIoSurfacePoolHandle shown = nullptr;
};

constexpr uint32_t green = 0xFF00C000u;
constexpr uint32_t orange = 0xFFF08000u;

class WindowRecorder : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// Skipping here leaves out the test body, but TearDown still runs, with folder empty; that
		// is why it checks before deleting.
		if (!ZelGlContext_getShared())
			GTEST_SKIP() << "needs OpenGL";
		ZelMovieWriter_setBackend(ZelMovieWriterBackend_Linux);
		char pattern[] = "/tmp/qoba-recorder-XXXXXX";
		ASSERT_TRUE(mkdtemp(pattern));
		folder = pattern;
	}
	void TearDown() override
	{
		ZelMovieWriter_setBackend(ZelMovieWriterBackend_Linux);
		for (ZelIoSurfacePoolHandle s : surfaces)
			ZelIoSurfacePool_disuse(s, false);
		if (!folder.empty())
			std::filesystem::remove_all(folder);
	}
	// Keeps the surface for TearDown, which gives it back to the pool after the test body has let
	// go of its recorder.
	ZelIoSurfacePoolHandle surface(int w, int h, uint32_t colour)
	{
		surfaces.push_back(makeSurface(w, h, colour));
		return surfaces.back();
	}
	std::string folder;
	std::vector<ZelIoSurfacePoolHandle> surfaces;
	double now = 100;
	// Reads now at each call, so a test moves time by changing that field. Starting at 100 shows
	// that frame times count from the first frame, not from the clock's zero.
	ZelWindowRecorder::Clock clock = [this] { return now; };
};

TEST_F(WindowRecorder, RecordsTheShownFrameThenEachNewOneAtItsTime)
{
	// Odd sides, so a size rounded to even numbers would show in the finished movie.
	FakeWindow window(801, 601);
	// Set before the recorder is made, since make itself takes the shown frame: that one and two
	// saveImage calls give the count of 3.
	window.shown = surface(801, 601, green);
	std::string path = folder + "/movie.mov";
	std::shared_ptr<ZelWindowRecorder> recorder = ZelWindowRecorder::make(&window, path, clock);
	ASSERT_TRUE(recorder);
	EXPECT_EQ(recorder->getOriginalWidth(), 801);
	EXPECT_EQ(recorder->getOriginalHeight(), 601);
	// Each frame is appended once its read-back has run on the recorder's queue.
	auto settle = [&] { ZelDispatch_sync(recorder->getQueue(), [] {}); };
	// The clock must not move before the frame is appended, or the frame could get a later time.
	settle();
	now += 1.0 / 60;
	recorder->saveImage(surface(801, 601, orange));
	settle();
	now += 1.0 / 60;
	recorder->saveImage(surface(801, 601, green));
	settle();
	recorder->finish();
	EXPECT_EQ(recorder->getFrameCount(), 3);

	MovieProbe probe = MovieProbe::of(path);
	ASSERT_TRUE(probe.ok);
	EXPECT_EQ(probe.codec, "h264");
	EXPECT_EQ(probe.width, 801);
	EXPECT_EQ(probe.height, 601);
	EXPECT_EQ(probe.timeBase, "1/60");
	EXPECT_EQ(probe.timestamps, (std::vector<int64_t>{0, 1, 2}));
	std::vector<uint8_t> second = MovieProbe::frameRgb(path, 1);
	ASSERT_EQ(second.size(), size_t(801) * 601 * 3);
	const uint8_t *middle = &second[(size_t(300) * 801 + 400) * 3];
	EXPECT_NEAR(middle[0], 0xF0, 24);
	EXPECT_NEAR(middle[1], 0x80, 24);
	EXPECT_NEAR(middle[2], 0x00, 24);
}

TEST_F(WindowRecorder, PresentationTimesCountSixtiethsFromTheFirstAndAlwaysAdvance)
{
	ZelMovieWriter_setBackend(ZelMovieWriterBackend_Null);
	// It shows no surface, so making the recorder adds no frame and the first appendBuffer sets
	// time 0.
	FakeWindow window(8, 8);
	std::shared_ptr<ZelWindowRecorder> recorder = ZelWindowRecorder::make(&window, "/unused", clock);
	ASSERT_TRUE(recorder);
	std::vector<uint8_t> pixels(8 * 8 * 4, 0x40);
	struct Step
	{
		double after;     // seconds since the first frame
		int64_t expected;
	};
	// 0.2 s and 0.21 s both truncate to 12: the second goes one tick later.
	std::vector<Step> steps = {{0, 0}, {0.2, 12}, {0.21, 13}, {0.212, 14}, {2.5, 150}};
	double start = now;
	for (const Step &step : steps)
	{
		// The time is 60 times the seconds, truncated, but at least one past the frame before:
		// 0.212 s gives 12.72, so 12, which follows 13 and becomes 14.
		now = start + step.after;
		ZelDispatch_sync(recorder->getQueue(), [&] { recorder->appendBuffer(pixels.data(), 8, 8); });
		EXPECT_EQ(recorder->getPriorFrameTime(), step.expected) << step.after;
	}
	// The first frame is at 0 however long after set-up it comes.
	EXPECT_EQ(ZelMovieWriter_getAppendedTimes(recorder->getWriter()), (std::vector<int64_t>{0, 12, 13, 14, 150}));
	recorder->finish();
}

TEST_F(WindowRecorder, AFrameOfAnotherSizeIsFittedInTheMiddle)
{
	FakeWindow window(800, 800);
	window.shown = surface(1600, 900, orange);
	std::string path = folder + "/fitted.mov";
	std::shared_ptr<ZelWindowRecorder> recorder = ZelWindowRecorder::make(&window, path, clock);
	ASSERT_TRUE(recorder);
	// Finishing drops frames still queued, so the one frame has to be through the queue first.
	ZelDispatch_sync(recorder->getQueue(), [] {});
	recorder->finish();
	MovieProbe probe = MovieProbe::of(path);
	EXPECT_EQ(probe.width, 800);
	EXPECT_EQ(probe.height, 800);
	std::vector<uint8_t> rgb = MovieProbe::frameRgb(path, 0);
	ASSERT_EQ(rgb.size(), size_t(800) * 800 * 3);
	auto at = [&](int x, int y) { return &rgb[(size_t(y) * 800 + x) * 3]; };
	// 1600x900 fits as 800x450: bands of 175 rows above and below.
	for (int y : {10, 160, 640, 790})
		EXPECT_LT(at(400, y)[0], 40) << "band row " << y;
	// The picture fills rows 175 to 624; the rows tested stay about 15 away from its edges, where
	// encoding may blur the two.
	for (int y : {190, 400, 610})
		EXPECT_GT(at(400, y)[0], 200) << "picture row " << y;
}

TEST_F(WindowRecorder, TheEncoderFallingBehindDropsFramesWithAWarning)
{
	ZelMovieWriter_setBackend(ZelMovieWriterBackend_Null);
	FakeWindow window(8, 8);
	std::shared_ptr<ZelWindowRecorder> recorder = ZelWindowRecorder::make(&window, "/unused", clock);
	ASSERT_TRUE(recorder);
	// The writer takes one frame and then has no room, so of the three frames below the last two
	// are dropped.
	ZelMovieWriter_setNullCapacity(recorder->getWriter(), 1);
	std::vector<uint8_t> pixels(8 * 8 * 4, 0x40);
	LogCapture log;
	for (int i = 0; i < 3; ++i)
	{
		now += 0.1;
		ZelDispatch_sync(recorder->getQueue(), [&] { recorder->appendBuffer(pixels.data(), 8, 8); });
	}
	EXPECT_EQ(ZelMovieWriter_getAppendedTimes(recorder->getWriter()).size(), 1u);
	EXPECT_TRUE(log.contains("Video encoder isn't keeping up. Dropping this frame."));
	recorder->finish();
}

TEST_F(WindowRecorder, FramesStillQueuedWhenFinishingAreNotAppended)
{
	ZelMovieWriter_setBackend(ZelMovieWriterBackend_Null);
	FakeWindow window(8, 8);
	std::shared_ptr<ZelWindowRecorder> recorder = ZelWindowRecorder::make(&window, "/unused", clock);
	ASSERT_TRUE(recorder);
	std::vector<uint8_t> pixels(8 * 8 * 4, 0x40);
	ZelDispatch_sync(recorder->getQueue(), [&] { recorder->appendBuffer(pixels.data(), 8, 8); });

	// Hold the queue, queue two frames behind the hold, then finish.
	std::promise<void> release;
	std::shared_future<void> held = release.get_future().share();
	ZelDispatch_async(recorder->getQueue(), [held] { held.wait(); });
	for (int i = 0; i < 2; ++i)
		ZelDispatch_async(recorder->getQueue(), [&] { recorder->appendBuffer(pixels.data(), 8, 8); });
	// finish runs on its own thread so that this one stays free to open the hold that the queue is
	// waiting on.
	std::thread finisher([&] { recorder->finish(); });
	// The hold is opened once stopping has begun; opened earlier, the two queued frames could
	// still be appended.
	while (!recorder->isStopping())
		std::this_thread::yield();
	release.set_value();
	finisher.join();
	EXPECT_EQ(ZelMovieWriter_getAppendedTimes(recorder->getWriter()), (std::vector<int64_t>{0}));
	// After finishing, a frame handed over is refused at once.
	recorder->saveImage(surface(8, 8, green));
	// Frames passed straight to appendBuffer don't raise this count, so it is 0 although one was
	// appended.
	EXPECT_EQ(recorder->getFrameCount(), 0);
}

TEST_F(WindowRecorder, ARecordingWithoutFramesFinishesWithoutDividingByZero)
{
	FakeWindow window(64, 48);  // shows no surface yet
	std::string path = folder + "/empty.mov";
	LogCapture log;
	std::shared_ptr<ZelWindowRecorder> recorder = ZelWindowRecorder::make(&window, path, clock);
	ASSERT_TRUE(recorder);
	EXPECT_TRUE(log.contains("NULL IOSurface. Skipping frame."));
	recorder->finish();
	EXPECT_EQ(recorder->getFrameCount(), 0);
	EXPECT_TRUE(log.contains("No frames were recorded."));
	// A rate or average over zero frames would print as nan or inf, so the whole log is searched
	// for both.
	for (const ZelLogRecord &line : log.lines())
	{
		EXPECT_EQ(line.message.find("nan"), std::string::npos) << line.message;
		EXPECT_EQ(line.message.find("inf"), std::string::npos) << line.message;
	}
	EXPECT_TRUE(std::filesystem::exists(path));
}

TEST_F(WindowRecorder, AnUnwritableDestinationMakesNoRecorder)
{
	FakeWindow window(64, 48);
	LogCapture log;
	// The folders above the file are not created, and a failed start gives an empty pointer
	// instead of a recorder.
	EXPECT_FALSE(ZelWindowRecorder::make(&window, folder + "/no/such/folder/movie.mov", clock));
	EXPECT_TRUE(log.contains("Couldn't start writing"));
}

}  // namespace
