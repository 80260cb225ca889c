// Movies written by the movie writer, read back with the libraries' own tools:
// sizes of either parity, the time base and timestamps, which way is up, the
// null back end's readiness, and what a bad destination or a full disk leaves.

#include "ZelMovieWriter.h"

#include "MovieProbe.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Each test gets a new folder of its own and starts on the Linux back end. The back end is chosen
// by a call that names no writer, so TearDown sets it again for whatever runs next.
class MovieWriter : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ZelMovieWriter_setBackend(ZelMovieWriterBackend_Linux);
		// mkdtemp writes the folder's real name over the X's, so this has to be a writable array
		// and not a pointer to a literal.
		char pattern[] = "/tmp/qoba-movie-writer-XXXXXX";
		ASSERT_TRUE(mkdtemp(pattern));
		folder = pattern;
	}
	void TearDown() override
	{
		ZelMovieWriter_setBackend(ZelMovieWriterBackend_Linux);
		std::filesystem::remove_all(folder);
	}

	/// Fills a frame: the top half `top`, the bottom half `bottom` (BGRA words).
	static void paint(uint8_t *buffer, size_t stride, int width, int height, uint32_t top, uint32_t bottom)
	{
		// With an odd height the middle row belongs to the bottom half: 9 rows give 4 of `top` and
		// 5 of `bottom`. Bytes between the end of a row and the stride are left alone.
		for (int y = 0; y < height; ++y)
		{
			uint32_t colour = y < height / 2 ? top : bottom;
			for (int x = 0; x < width; ++x)
				memcpy(buffer + stride * size_t(y) + size_t(x) * 4, &colour, 4);
		}
	}

	std::string folder;
};

// memcpy puts these words into the frame lowest byte first on a little-endian machine, so blue,
// 0xFF0000FF, lies in memory as FF 00 00 FF.
constexpr uint32_t red = 0xFFFF0000u;   // BGRA bytes in memory: 00 00 FF FF
constexpr uint32_t blue = 0xFF0000FFu;

TEST_F(MovieWriter, WritesH264AtExactlyItsSizeInSixtiethsTopRowFirst)
{
	struct Case
	{
		int width, height;
		const char *pixelFormat;
	};
	// 4:2:0 keeps one chroma sample for two columns and two rows, so only the even size is
	// expected in it. The odd sizes are expected in 4:4:4, where no row or column has to be added
	// or dropped.
	for (Case c : {Case{800, 600, "yuv420p"}, Case{801, 601, "yuv444p"}, Case{17, 9, "yuv444p"}})
	{
		SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
		std::string path = folder + "/movie.mov";
		ZelMovieWriterSettings settings;
		settings.path = path;
		settings.width = c.width;
		settings.height = c.height;
		std::string error;
		ZelMovieWriter writer = ZelMovieWriter_make(settings, &error);
		ASSERT_TRUE(writer) << error;
		// The jump from 2 to 5 shows that times are stored as given: a writer that numbered its
		// frames would read back as 0, 1, 2, 3.
		for (int64_t time : {0, 1, 2, 5})
		{
			ASSERT_TRUE(ZelMovieWriter_isReadyForMoreMediaData(writer));
			size_t stride = 0;
			uint8_t *buffer = ZelMovieWriter_dequeueBuffer(writer, &stride, &error);
			ASSERT_TRUE(buffer) << error;
			EXPECT_GE(stride, size_t(c.width) * 4);
			paint(buffer, stride, c.width, c.height, red, blue);
			// The buffer from the dequeue goes back through the append, and the test never frees
			// it itself.
			ASSERT_TRUE(ZelMovieWriter_appendBuffer(writer, buffer, time, &error)) << error;
		}
		EXPECT_TRUE(ZelMovieWriter_finish(writer, &error)) << error;
		EXPECT_FALSE(ZelMovieWriter_isReadyForMoreMediaData(writer));
		ZelMovieWriter_destroy(writer);

		// Probed only after finish and destroy, when the movie is complete. The next case writes
		// to the same path again.
		MovieProbe probe = MovieProbe::of(path);
		ASSERT_TRUE(probe.ok);
		EXPECT_EQ(probe.codec, "h264");
		EXPECT_EQ(probe.pixelFormat, c.pixelFormat);
		EXPECT_EQ(probe.width, c.width);
		EXPECT_EQ(probe.height, c.height);
		EXPECT_EQ(probe.timeBase, "1/60");
		EXPECT_EQ(probe.timestamps, (std::vector<int64_t>{0, 1, 2, 5}));

		std::vector<uint8_t> rgb = MovieProbe::frameRgb(path, 0);
		ASSERT_EQ(rgb.size(), size_t(c.width) * c.height * 3);
		// Samples the middle column a quarter and three quarters of the way down. For 17x9 that is
		// column 8 of rows 2 and 6, bytes 126 and 330, on either side of the colour change at row
		// 4.
		const uint8_t *top = &rgb[(size_t(c.height / 4) * c.width + c.width / 2) * 3];
		const uint8_t *bottom = &rgb[(size_t(c.height * 3 / 4) * c.width + c.width / 2) * 3];
		// The limits leave room for lossy coding and colour conversion, yet a picture upside down
		// or with red and blue exchanged fails them.
		EXPECT_GT(top[0], 200);
		EXPECT_LT(top[2], 60);
		EXPECT_LT(bottom[0], 60);
		EXPECT_GT(bottom[2], 200);
	}
}

TEST_F(MovieWriter, RefusesWhatCannotBeWritten)
{
	ZelMovieWriterSettings settings;
	settings.width = 64;
	settings.height = 48;
	std::string error;

	settings.path = folder + "/missing/folder/movie.mov";
	EXPECT_FALSE(ZelMovieWriter_make(settings, &error));
	EXPECT_NE(error.find("missing/folder/movie.mov"), std::string::npos) << error;

	settings.path = folder + "/movie.mov";
	// The path is a good one now, so the width alone is the reason to refuse.
	settings.width = 0;
	error.clear();
	EXPECT_FALSE(ZelMovieWriter_make(settings, &error));
	EXPECT_NE(error.find("0x48"), std::string::npos) << error;
}

TEST_F(MovieWriter, AFullDiskFailsTheFramesAndFinishSaysSo)
{
	ZelMovieWriterSettings settings;
	// On Linux /dev/full can be opened, but writing to it fails with ENOSPC.
	settings.path = "/dev/full";
	settings.width = 64;
	settings.height = 48;
	std::string error;
	ZelMovieWriter writer = ZelMovieWriter_make(settings, &error);
	if (!writer)
	{
		// Writing the header can already fail on some systems: that is the same report, earlier.
		EXPECT_FALSE(error.empty());
		return;
	}
	// Any of these calls may be the first to notice the failure, since written data can wait in
	// buffers, so the loop just stops there. The checks are left to finish, which has to fail in
	// either case.
	for (int64_t time = 0; time < 30; ++time)
	{
		size_t stride = 0;
		uint8_t *buffer = ZelMovieWriter_dequeueBuffer(writer, &stride, &error);
		if (!buffer)
			break;
		paint(buffer, stride, 64, 48, red, blue);
		if (!ZelMovieWriter_appendBuffer(writer, buffer, time, &error))
			break;
	}
	// Emptied so that the text checked below can only come from finish.
	error.clear();
	EXPECT_FALSE(ZelMovieWriter_finish(writer, &error));
	EXPECT_FALSE(error.empty());
	ZelMovieWriter_destroy(writer);
}

TEST_F(MovieWriter, AMovieCutShortByTheFileSizeLimitStillPlaysItsWholeFragments)
{
	// The file-size limit stands in for a full disk: writes beyond it fail (EFBIG).
	signal(SIGXFSZ, SIG_IGN);
	struct rlimit saved;
	ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
	struct rlimit limited = saved;
	// Only the soft limit is lowered, to 409600 bytes. The hard limit stays, so the process may
	// raise the soft one again afterwards.
	limited.rlim_cur = 400 * 1024;

	std::string path = folder + "/partial.mov";
	ZelMovieWriterSettings settings;
	settings.path = path;
	settings.width = 320;
	settings.height = 240;
	settings.fragmentSeconds = 1.0 / 60;  // a fragment per frame
	std::string error;
	ZelMovieWriter writer = ZelMovieWriter_make(settings, &error);
	ASSERT_TRUE(writer) << error;
	// Set after the writer is made, so that making it succeeds under the old limit and the failure
	// falls among the frames.
	ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
	// Noise hardly compresses, so the file reaches the limit well before 120 frames. The fixed
	// seed gives the same bytes on every run.
	std::mt19937 noise(7);
	for (int64_t time = 0; time < 120; ++time)
	{
		// A writer that has failed is never ready again.
		for (int wait = 0; wait < 2000 && !ZelMovieWriter_isReadyForMoreMediaData(writer); ++wait)
			usleep(1000);
		// Still not ready after 2000 waits of a millisecond, about two seconds, is taken as a
		// writer that has failed.
		if (!ZelMovieWriter_isReadyForMoreMediaData(writer))
			break;
		size_t stride = 0;
		uint8_t *buffer = ZelMovieWriter_dequeueBuffer(writer, &stride, &error);
		ASSERT_TRUE(buffer) << error;
		for (size_t i = 0; i < stride * 240; ++i)
			buffer[i] = uint8_t(noise());
		if (!ZelMovieWriter_appendBuffer(writer, buffer, time, &error))
			break;
	}
	error.clear();
	bool finished = ZelMovieWriter_finish(writer, &error);
	ZelMovieWriter_destroy(writer);
	// Restored only after finish and destroy, so that their last writes meet the limit too. It
	// holds for the whole process, so later tests need the old value back.
	setrlimit(RLIMIT_FSIZE, &saved);
	EXPECT_FALSE(finished);
	EXPECT_FALSE(error.empty());

	EXPECT_LE(std::filesystem::file_size(path), limited.rlim_cur);
	MovieProbe probe = MovieProbe::of(path);
	ASSERT_TRUE(probe.ok);
	EXPECT_EQ(probe.width, 320);
	// At least one fragment was whole before the limit and can be read, but not all 120 frames.
	EXPECT_GE(probe.timestamps.size(), 1u);
	EXPECT_LT(probe.timestamps.size(), 120u);
}

TEST(MovieWriterNull, IsNotReadyWhileItsEncoderHoldsItsCapacity)
{
	ZelMovieWriter_setBackend(ZelMovieWriterBackend_Null);
	ZelMovieWriterSettings settings;
	// The folder does not exist: the Linux back end refuses such a path, while the null one makes
	// a writer all the same.
	settings.path = "/nonexistent/never-written.mov";
	settings.width = 4;
	settings.height = 4;
	std::string error;
	ZelMovieWriter writer = ZelMovieWriter_make(settings, &error);
	// Set back at once, before a failing check can leave the test. The writer already made stays a
	// null one, as the capacity and the drain below show.
	ZelMovieWriter_setBackend(ZelMovieWriterBackend_Linux);
	ASSERT_TRUE(writer) << error;
	// With room for two, the frames at 3 and 4 fill it, and the writer is not ready until it is
	// drained.
	ZelMovieWriter_setNullCapacity(writer, 2);
	for (int64_t time : {3, 4})
	{
		ASSERT_TRUE(ZelMovieWriter_isReadyForMoreMediaData(writer));
		uint8_t *buffer = ZelMovieWriter_dequeueBuffer(writer, nullptr, &error);
		ASSERT_TRUE(buffer);
		EXPECT_TRUE(ZelMovieWriter_appendBuffer(writer, buffer, time, &error));
	}
	EXPECT_FALSE(ZelMovieWriter_isReadyForMoreMediaData(writer));
	ZelMovieWriter_drainNull(writer);
	EXPECT_TRUE(ZelMovieWriter_isReadyForMoreMediaData(writer));
	// Draining frees the room but keeps the list of times.
	EXPECT_EQ(ZelMovieWriter_getAppendedTimes(writer), (std::vector<int64_t>{3, 4}));
	EXPECT_TRUE(ZelMovieWriter_finish(writer, &error));
	// After finish a buffer can still be had; it is the append that refuses it.
	uint8_t *late = ZelMovieWriter_dequeueBuffer(writer, nullptr, &error);
	ASSERT_TRUE(late);
	EXPECT_FALSE(ZelMovieWriter_appendBuffer(writer, late, 9, &error));
	ZelMovieWriter_destroy(writer);
	EXPECT_FALSE(std::filesystem::exists("/nonexistent/never-written.mov"));
}

}  // namespace
