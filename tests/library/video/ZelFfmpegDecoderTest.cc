// The FFmpeg decoder on movies made at test time: frames in order, upright, with
// exact times; seeking; reverse play; durations; audio at 48 kHz in 512-sample
// buffers; missing, audio-only and broken inputs.

#include "ZelFfmpegDecoder.h"

#include "ZelGlContext.h"
#include "ZelHeap.h"
#include "ZelImageGet.h"
#include "ZelList_ZelAudioSamples.h"

#include "LogCapture.h"
#include "TestMovies.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{
const std::string picture2s = TestMovies::picture("64x48", 2);

/// The main movie: 2 s of grey-coded picture (lossless) and the 44.1 kHz stereo tone.
std::string movieWithSound()
{
	return TestMovies::make("sound.mov", picture2s + " " + TestMovies::tone(2) + " -c:v ffv1 -pix_fmt yuv420p -g 10 -c:a pcm_f32le");
}
/// 1 s of lossless H.264 in MP4, no sound: its stream states its duration.
std::string mp4()
{
	return TestMovies::make("silent.mp4", TestMovies::picture("64x48", 1) + " -c:v libx264 -qp 0 -pix_fmt yuv420p -g 10 -bf 2");
}
/// 1 s in Matroska, no sound: no stream duration, so it is measured.
std::string mkv()
{
	return TestMovies::make("silent.mkv", TestMovies::picture("64x48", 1) + " -c:v ffv1 -pix_fmt yuv420p -g 10");
}

struct Picture
{
	int index;        ///< the frame the picture names; -1 when it names none
	bool upright;     ///< the white band is at the top
};

/// What an image shows: read back from the GPU (rows bottom first).
Picture readPicture(ZelImage image, int step = TestMovies::greyStep(2))
{
	if (!image)
		return {-1, false};
	auto *pixels = static_cast<const uint8_t *>(ZelImage_getBuffer(image, GL_RGBA));
	if (!pixels)
		return {-1, false};
	size_t width = image->pixelsWide, height = image->pixelsHigh;
	auto at = [&](size_t row) { return pixels[(row * width + width / 2) * 4]; };  // red, middle column
	uint8_t top = at(height - 1), bottom = at(0);
	// Full-range grey back to the luma steps of 3 that number the frames.
	int index = static_cast<int>(std::lround(bottom * 219.0 / 255.0 / step));
	return {index, top > 250 && bottom < 240};
}

/// Frames at 30 fps: the time the decoder gives for frame n of a stream in 1/30 or 1/1000 units.
double timeOfFrame(int n, bool milliseconds)
{
	if (milliseconds)
		return std::round(n * 1000.0 / 30.0) / 1000.0;
	return std::round(n * 1e6 / 30.0) / 1e6;
}

class ZelFfmpegDecoderTest : public ::testing::Test
{
protected:
	void SetUp() override { ASSERT_NE(ZelGlContext_getShared(), nullptr); }

	static std::unique_ptr<ZelFfmpegDecoder> open(const std::string &path)
	{
		return std::unique_ptr<ZelFfmpegDecoder>(ZelFfmpegDecoder::Create(path.c_str()));
	}

	/// Seeks to `second` and says which frame shows there (the frame's image is released).
	static Picture seek(ZelFfmpegDecoder &decoder, double second, double *timestamp = nullptr, bool *succeeded = nullptr,
						int step = TestMovies::greyStep(2))
	{
		ZelVideoFrame frame{};
		bool result = decoder.SeekToSecond(second, &frame);
		if (succeeded)
			*succeeded = result;
		if (timestamp)
			*timestamp = frame.timestamp;
		Picture picture = readPicture(frame.image, step);
		ZelRelease(frame.image);
		return picture;
	}
};

/// Frame numbers and timestamps of every frame handed out until the end (at most `limit`).
struct Played
{
	std::vector<int> indices;
	std::vector<double> timestamps;
	bool allUpright = true;
};
Played playToEnd(ZelFfmpegDecoder &decoder, int step = TestMovies::greyStep(2), int limit = 1000)
{
	Played played;
	ZelVideoFrame frame{};
	while (limit-- > 0 && decoder.NextVideoFrame(&frame))
	{
		Picture picture = readPicture(frame.image, step);
		played.indices.push_back(picture.index);
		played.timestamps.push_back(frame.timestamp);
		played.allUpright = played.allUpright && picture.upright;
		ZelRelease(frame.image);
	}
	return played;
}
}

TEST_F(ZelFfmpegDecoderTest, FramesArriveInOrderUprightWithExactTimes)
{
	struct Case
	{
		std::string name;
		std::string path;
		int frames;
		bool millisecondTimeBase;
	};
	const std::string oneSecond = TestMovies::picture("64x48", 1);
	const Case cases[] = {
		{"mp4", mp4(), 30, false},
		{"mkv", mkv(), 30, true},
		// Odd heights: chroma planes with a row more than half the picture.
		{"odd height", TestMovies::make("odd.mkv", TestMovies::picture("64x48", 1) + " -vf format=yuv444p,crop=64:47:0:1 -c:v ffv1 -pix_fmt yuv420p"), 30, true},
		{"4:4:4", TestMovies::make("444.mkv", oneSecond + " -c:v ffv1 -pix_fmt yuv444p"), 30, true},
		{"nv12", TestMovies::make("nv12.nut", oneSecond + " -c:v rawvideo -pix_fmt nv12"), 30, false},
		// Large enough to be converted on several threads.
		{"640x480", TestMovies::make("large.mkv", TestMovies::picture("640x480", 1) + " -c:v ffv1 -pix_fmt yuv420p"), 30, true},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		auto decoder = open(c.path);
		ASSERT_NE(decoder, nullptr);
		const int step = TestMovies::greyStep(1);
		double timestamp = -1;
		Picture first = seek(*decoder, 0, &timestamp, nullptr, step);
		EXPECT_EQ(first.index, 0);
		EXPECT_TRUE(first.upright);
		EXPECT_EQ(timestamp, 0);
		Played played = playToEnd(*decoder, step);
		ASSERT_EQ(played.indices.size(), static_cast<size_t>(c.frames - 1));
		EXPECT_TRUE(played.allUpright);
		for (size_t i = 0; i < played.indices.size(); ++i)
		{
			EXPECT_EQ(played.indices[i], static_cast<int>(i) + 1);
			EXPECT_DOUBLE_EQ(played.timestamps[i], timeOfFrame(static_cast<int>(i) + 1, c.millisecondTimeBase));
		}
		// The end stays the end.
		ZelVideoFrame frame{};
		EXPECT_FALSE(decoder->NextVideoFrame(&frame));
		EXPECT_EQ(decoder->GetFrameRate(), 30);
	}
}

TEST_F(ZelFfmpegDecoderTest, AnOddHeightKeepsItsLastChromaRow)
{
	// 47 rows: the chroma planes have 24 rows, the last of which (under the
	// bottom row only) is red at the left.
	std::string path = TestMovies::make("odd-chroma.mkv",
		"-f lavfi -i \"color=black:s=64x48:r=30:d=0.2,format=yuv444p,crop=64:47:0:0,geq=lum='if(lt(Y,4),235,128)':cb=128:cr='if(gte(Y,46)*lt(X,16),220,128)'\""
		" -c:v ffv1 -pix_fmt yuv420p");
	auto decoder = open(path);
	ASSERT_NE(decoder, nullptr);
	ZelVideoFrame frame{};
	ASSERT_TRUE(decoder->SeekToSecond(0, &frame));
	ASSERT_NE(frame.image, nullptr);
	auto *pixels = static_cast<const uint8_t *>(ZelImage_getBuffer(frame.image, GL_RGBA));
	ASSERT_NE(pixels, nullptr);
	size_t width = frame.image->pixelsWide, height = frame.image->pixelsHigh;
	ASSERT_EQ(height, 47u);
	auto pixel = [&](size_t row, size_t column) { return pixels + (row * width + column) * 4; };
	// Rows bottom first: row 0 is the picture's bottom row.
	EXPECT_GT(pixel(0, 4)[0], pixel(0, 4)[1] + 60);                       // red under the bottom left
	EXPECT_NEAR(pixel(0, 40)[0], pixel(0, 40)[1], 8);                    // grey at the bottom right
	EXPECT_GT(pixel(height - 1, 4)[1], 250);                             // the white band on top
	ZelRelease(frame.image);
}

TEST_F(ZelFfmpegDecoderTest, SeekingGivesTheFrameShowingThere)
{
	auto decoder = open(movieWithSound());
	ASSERT_NE(decoder, nullptr);
	struct Case
	{
		double second;
		int frame;
	};
	// 0.5 s is where frame 14 ends: it is passed over for frame 15. 1.03 s and
	// 0.33 s lie late in frames 30 and 9: the sound starts there, most of a frame
	// after the picture, which is no reason to skip the frame that follows.
	const Case cases[] = {{0.5, 15}, {0.51, 15}, {1.2, 36}, {0.1, 3}, {-3, 0}, {NAN, 0}, {1.95, 58}, {1.03, 30}, {0.33, 9}};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.second);
		bool succeeded = false;
		Picture shown = seek(*decoder, c.second, nullptr, &succeeded);
		EXPECT_TRUE(succeeded);
		EXPECT_EQ(shown.index, c.frame);
		EXPECT_TRUE(shown.upright);
		EXPECT_NEAR(decoder->GetLastDecodedVideoTimeStamp(), c.frame / 30.0, 1e-6);
		// Sound and picture both moved: the next frame follows the one shown.
		ZelVideoFrame next{};
		ASSERT_TRUE(decoder->NextVideoFrame(&next) || c.frame == 59);
		if (next.image)
			EXPECT_EQ(readPicture(next.image).index, c.frame + 1);
		ZelRelease(next.image);
	}
	// Past the last frame: the seek fails and says so.
	LogCapture log;
	bool succeeded = true;
	seek(*decoder, 5, nullptr, &succeeded);
	EXPECT_FALSE(succeeded);
	EXPECT_TRUE(log.contains("Warning: Couldn't seek video."));
}

TEST_F(ZelFfmpegDecoderTest, ASeekFarAheadOfFramesPlayedGivesTheFrameThere)
{
	// 6 s of frames that name themselves modulo 70, each a key frame: a seek
	// lands right at its target, more than 100 frames after the last one played.
	std::string path = TestMovies::make("long.mkv", "-f lavfi -i \"color=black:s=64x48:r=30:d=6,"
		"geq=lum='if(lt(Y,4),235,16+3*mod(N,70))':cb=128:cr=128\" -c:v ffv1 -pix_fmt yuv420p -g 1");
	LogCapture log;
	auto decoder = open(path);
	ASSERT_NE(decoder, nullptr);
	Played played = playToEnd(*decoder, TestMovies::greyStep(2), 3);
	ASSERT_EQ(played.indices, (std::vector<int>{1, 2, 3}));
	for (double second : {4.5, 0.2, 5.5})
	{
		SCOPED_TRACE(second);
		double timestamp = 0;
		bool succeeded = false;
		int frameThere = static_cast<int>(std::lround(second * 30));
		EXPECT_EQ(seek(*decoder, second, &timestamp, &succeeded).index, frameThere % 70);
		EXPECT_TRUE(succeeded);
		EXPECT_NEAR(timestamp, frameThere / 30.0, 0.002);
		ZelVideoFrame next{};
		ASSERT_TRUE(decoder->NextVideoFrame(&next));
		EXPECT_NEAR(next.timestamp, (frameThere + 1) / 30.0, 0.002);
		ZelRelease(next.image);
	}
	EXPECT_FALSE(log.contains("Warning: The video stream has a large timestamp gap.  Using estimated timestamps instead."));
}

TEST_F(ZelFfmpegDecoderTest, ReversePlayGivesFramesInDescendingOrder)
{
	auto decoder = open(movieWithSound());
	ASSERT_NE(decoder, nullptr);
	EXPECT_EQ(seek(*decoder, 1.5).index, 45);
	decoder->SetPlaybackRate(-1);
	Played played = playToEnd(*decoder);
	// From the frame before 45 down to the second frame; the first is the last window's seek target.
	ASSERT_EQ(played.indices.size(), 44u);
	for (size_t i = 0; i < played.indices.size(); ++i)
		EXPECT_EQ(played.indices[i], 44 - static_cast<int>(i));
	EXPECT_TRUE(played.allUpright);
	ZelVideoFrame frame{};
	EXPECT_FALSE(decoder->NextVideoFrame(&frame));

	// Turning forward again continues after the last frame shown.
	decoder->SetPlaybackRate(1);
	ASSERT_TRUE(decoder->NextVideoFrame(&frame));
	EXPECT_EQ(readPicture(frame.image).index, 2);
	ZelRelease(frame.image);
}

TEST_F(ZelFfmpegDecoderTest, FramesConvertingAheadGiveWayToSeeksTurnsAndTheEnd)
{
	// Without sound, frames after the one handed out are decoded and converted
	// ahead: every change of position must drop them, and every image made
	// for them must be freed, also when the decoder goes while they convert.
	std::string path = TestMovies::make("ahead.mkv", TestMovies::picture("640x480", 2) + " -c:v ffv1 -pix_fmt yuv420p -g 10");
	size_t registered = ZelHeap_getRegisteredCount();
	{
		auto decoder = open(path);
		ASSERT_NE(decoder, nullptr);
		auto next = [&] {
			ZelVideoFrame frame{};
			Picture picture = decoder->NextVideoFrame(&frame) ? readPicture(frame.image) : Picture{-1, false};
			ZelRelease(frame.image);
			return picture;
		};
		EXPECT_EQ(next().index, 1);
		EXPECT_EQ(next().index, 2);
		Picture shown = seek(*decoder, 1.0);
		EXPECT_EQ(shown.index, 30);
		EXPECT_TRUE(shown.upright);
		EXPECT_EQ(next().index, 31);
		EXPECT_EQ(next().index, 32);
		decoder->SetPlaybackRate(-1);
		EXPECT_EQ(next().index, 31);
		EXPECT_EQ(next().index, 30);
		decoder->SetPlaybackRate(1);
		EXPECT_EQ(next().index, 31);
		// Near the end, the frames ahead run out with the movie.
		EXPECT_EQ(seek(*decoder, 1.9).index, 57);
		EXPECT_EQ(next().index, 58);
		Picture last = next();
		EXPECT_EQ(last.index, 59);
		EXPECT_TRUE(last.upright);
		EXPECT_EQ(next().index, -1);
		// Gone with conversions under way.
		seek(*decoder, 0.5);
		EXPECT_EQ(next().index, 16);
	}
	EXPECT_EQ(ZelHeap_getRegisteredCount(), registered);
}

TEST_F(ZelFfmpegDecoderTest, OperationsBetweenFramesDecodedAheadFindTheCodecFree)
{
	// Decoding ahead lets the decoder's state go while FFmpeg's frame threads
	// decode: frames are taken meanwhile, and every other operation waits for
	// the codec. Seeks, turns and the decoder's end at every count of frames
	// taken since the last one (so at every point of the task's work).
	std::string path = TestMovies::make("ahead.mp4", TestMovies::picture("320x240", 4) + " -c:v libx264 -qp 0 -pix_fmt yuv420p -g 12 -bf 2");
	size_t registered = ZelHeap_getRegisteredCount();
	auto next = [](ZelFfmpegDecoder &decoder) {
		ZelVideoFrame frame{};
		Picture picture = decoder.NextVideoFrame(&frame) ? readPicture(frame.image) : Picture{-1, false};
		ZelRelease(frame.image);
		return picture.index;
	};
	auto decoder = open(path);
	ASSERT_NE(decoder, nullptr);
	for (int taken = 1; taken <= 12; ++taken)
	{
		SCOPED_TRACE("frames taken " + std::to_string(taken));
		double second = 0.1 * taken;
		int at = static_cast<int>(std::lround(second * 30));
		EXPECT_EQ(seek(*decoder, second).index, at);
		for (int n = 1; n <= taken; ++n)
			EXPECT_EQ(next(*decoder), at + n);
		EXPECT_NEAR(decoder->GetDuration(), 4.0, 0.05);
		decoder->SetPlaybackRate(-1);
		EXPECT_EQ(next(*decoder), at + taken - 1);
		decoder->SetPlaybackRate(1);
		EXPECT_EQ(next(*decoder), at + taken);
		for (int n = 1; n <= taken; ++n)
			EXPECT_EQ(next(*decoder), at + taken + n);
		// A decoder deleted while its task decodes.
		auto gone = open(path);
		ASSERT_NE(gone, nullptr);
		for (int n = 1; n <= taken; ++n)
			EXPECT_EQ(next(*gone), n);
	}
	decoder.reset();
	EXPECT_EQ(ZelHeap_getRegisteredCount(), registered);
}

TEST_F(ZelFfmpegDecoderTest, APictureSizeChangingMidStreamGivesEachFrameItsOwnSize)
{
	// Two transport streams one after the other: 15 frames of 32x24, then 15 of 64x48.
	auto part = [](const char *name, const char *size, int first, double offset) {
		return TestMovies::make(name, std::string("-f lavfi -i \"color=black:s=") + size + ":r=30:d=0.5,geq=lum='if(lt(Y,4),235,16+7*(N+"
			+ std::to_string(first) + "))':cb=128:cr=128\" -c:v libx264 -qp 0 -pix_fmt yuv420p -g 10 -bf 0 -output_ts_offset "
			+ std::to_string(offset));
	};
	std::string joined;
	for (const std::string &path : {part("small.ts", "32x24", 0, 0), part("large.ts", "64x48", 15, 0.5)})
	{
		FILE *file = fopen(path.c_str(), "rb");
		ASSERT_NE(file, nullptr);
		for (int c; (c = fgetc(file)) != EOF;)
			joined.push_back(static_cast<char>(c));
		fclose(file);
	}
	auto decoder = open(TestMovies::written("resized.ts", joined));
	ASSERT_NE(decoder, nullptr);
	ZelVideoFrame frame{};
	ASSERT_TRUE(decoder->SeekToSecond(0, &frame));
	int expected = 0;
	do
	{
		SCOPED_TRACE(expected);
		ASSERT_NE(frame.image, nullptr);
		Picture picture = readPicture(frame.image, TestMovies::greyStep(1));
		EXPECT_EQ(picture.index, expected);
		EXPECT_TRUE(picture.upright);
		EXPECT_EQ(frame.image->pixelsWide, expected < 15 ? 32u : 64u);
		EXPECT_EQ(frame.image->pixelsHigh, expected < 15 ? 24u : 48u);
		ZelRelease(frame.image);
		++expected;
	} while (decoder->NextVideoFrame(&frame));
	EXPECT_EQ(expected, 30);
}

TEST_F(ZelFfmpegDecoderTest, PicturesNoImageCouldHoldAreRefusedBeforeTheyAreDecoded)
{
	struct Largest
	{
		uint64_t before;
		explicit Largest(uint64_t pixels) : before(zel::image::setLargestPixelCount(pixels)) {}
		~Largest() { zel::image::setLargestPixelCount(before); }
	};
	{
		// A movie that says its pictures are larger: refused as it opens.
		Largest smaller(64 * 48 - 1);
		LogCapture log;
		EXPECT_EQ(open(mp4()), nullptr);
		EXPECT_TRUE(log.contains("is 64x48 pixels, larger than images can be"));
	}

	// A stream whose pictures grow on the way past the largest (damaged ones
	// declare gigabytes): the small ones play, the large ones are never made.
	auto part = [](const char *name, const char *size) {
		return TestMovies::make(name, std::string("-f lavfi -i \"testsrc=s=") + size + ":r=30:d=0.5\" -c:v libx264 -pix_fmt yuv420p -g 10 -bf 0");
	};
	std::string growing = TestMovies::joined("growing.ts", {part("grow-small.ts", "32x24"), part("grow-large.ts", "320x240")});
	// Room for the small pictures as the decoder counts them (padded to whole blocks), not for the large.
	Largest small(64 * 48);
	LogCapture log;
	auto decoder = open(growing);
	ASSERT_NE(decoder, nullptr);
	int frames = 0;
	ZelVideoFrame frame{};
	while (decoder->NextVideoFrame(&frame) && frames < 100)
	{
		ASSERT_NE(frame.image, nullptr);
		EXPECT_EQ(frame.image->pixelsWide, 32u);
		EXPECT_EQ(frame.image->pixelsHigh, 24u);
		ZelRelease(frame.image);
		++frames;
	}
	EXPECT_GE(frames, 14);
	EXPECT_LE(frames, 15);
}

TEST_F(ZelFfmpegDecoderTest, AFailedSeekGivesNoFrame)
{
	// A raw MPEG-4 stream whose first key frame is cut out: the frames before
	// the next key frame have none to seek back to, so a seek among them fails.
	std::string raw = TestMovies::make("late-key.m4v", "-f lavfi -i \"testsrc=s=64x48:r=30:d=1\" -c:v mpeg4 -g 10 -bf 0 -f m4v");
	std::string bytes;
	{
		std::ifstream in(raw, std::ios::binary);
		bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	}
	const std::string picture("\0\0\1\xB6", 4);
	size_t first = bytes.find(picture), second = bytes.find(picture, first + 1);
	ASSERT_NE(second, std::string::npos);
	std::string cut = TestMovies::written("late-key-cut.m4v", bytes.substr(0, first) + bytes.substr(second));

	size_t registered = ZelHeap_getRegisteredCount();
	for (bool fromMemory : {false, true})
	{
		SCOPED_TRACE(fromMemory ? "from memory" : "from the file");
		LogCapture log;
		auto decoder = fromMemory ? std::unique_ptr<ZelFfmpegDecoder>(ZelFfmpegDecoder::CreateFromBytes(TestMovies::bytesOf(cut), "cut.m4v")) : open(cut);
		ASSERT_NE(decoder, nullptr);
		ZelVideoFrame frame{nullptr, -1, 0};
		EXPECT_FALSE(decoder->SeekToSecond(0.1, &frame));
		EXPECT_TRUE(log.contains("av_seek_frame() failed"));
		EXPECT_EQ(frame.image, nullptr) << "a failed seek hands out no image for the caller to release";
		ZelRelease(frame.image);
		// It plays on from there.
		EXPECT_TRUE(decoder->NextVideoFrame(&frame));
		ZelRelease(frame.image);
	}
	EXPECT_EQ(ZelHeap_getRegisteredCount(), registered);
}

TEST_F(ZelFfmpegDecoderTest, ATimestampGapIsBridgedWithEstimatedTimes)
{
	// From frame 15 on, the stream's times jump 100 s ahead.
	std::string path = TestMovies::make("gap.mkv", TestMovies::picture("64x48", 1)
		+ " -vf \"setpts='PTS+if(gte(N,15),100/TB,0)'\" -fps_mode passthrough -c:v ffv1");
	LogCapture log;
	auto decoder = open(path);
	ASSERT_NE(decoder, nullptr);
	seek(*decoder, 0);
	Played played = playToEnd(*decoder, TestMovies::greyStep(1));
	ASSERT_EQ(played.timestamps.size(), 29u);
	for (size_t i = 1; i < played.timestamps.size(); ++i)
		EXPECT_NEAR(played.timestamps[i] - played.timestamps[i - 1], 1 / 30.0, 0.002) << i;
	size_t warnings = 0;
	for (const ZelLogRecord &line : log.lines())
		warnings += line.message == "Warning: The video stream has a large timestamp gap.  Using estimated timestamps instead.";
	EXPECT_EQ(warnings, 1u);
}

TEST_F(ZelFfmpegDecoderTest, PictureWaitsForLaggingSound)
{
	auto decoder = open(movieWithSound());
	ASSERT_NE(decoder, nullptr);
	// Without sound being taken, the picture runs ahead of it and a frame repeats.
	std::vector<int> shown;
	ZelVideoFrame frame{};
	for (int i = 0; i < 8 && decoder->NextVideoFrame(&frame); ++i)
	{
		shown.push_back(readPicture(frame.image).index);
		ZelRelease(frame.image);
	}
	ASSERT_EQ(shown.size(), 8u);
	for (size_t i = 1; i < shown.size(); ++i)
		EXPECT_GE(shown[i], shown[i - 1]);
	EXPECT_EQ(shown.back(), shown[shown.size() - 2]);
	EXPECT_LT(shown.back(), 6);
	// Once the sound has caught up, the picture moves on.
	ZelList_ZelAudioSamples list = ZelListCreate_ZelAudioSamples();
	ZelList_ZelAudioSamples_retain(list);
	for (int i = 0; i < 20; ++i)
	{
		ZelListRemoveAll_ZelAudioSamples(list);
		ZelAudioFrame sound = ZelAudioFrame_make(list, 0);
		ASSERT_TRUE(decoder->NextAudioFrame(&sound));
	}
	ZelList_ZelAudioSamples_release(list);
	// (The frame put back for repeating comes once more first.)
	int latest = shown.back();
	for (int i = 0; i < 2 && decoder->NextVideoFrame(&frame); ++i)
	{
		latest = readPicture(frame.image).index;
		ZelRelease(frame.image);
	}
	EXPECT_GT(latest, shown.back());
}

TEST_F(ZelFfmpegDecoderTest, DurationsStatedAndMeasured)
{
	ZelSetDebugEnabled(true);
	{
		LogCapture log;
		auto decoder = open(mp4());
		ASSERT_NE(decoder, nullptr);
		EXPECT_NEAR(decoder->GetDuration(), 1.0, 1e-6);
		EXPECT_FALSE(log.contains("Measuring the duration"));
	}
	{
		LogCapture log;
		auto decoder = open(mkv());
		ASSERT_NE(decoder, nullptr);
		EXPECT_EQ(seek(*decoder, 0.4, nullptr, nullptr, TestMovies::greyStep(1)).index, 12);
		EXPECT_NEAR(decoder->GetDuration(), 1.0, 0.0011);
		EXPECT_NEAR(decoder->GetDuration(), 1.0, 0.0011);
		size_t measured = 0;
		for (const ZelLogRecord &line : log.lines())
			measured += line.message.find("Measuring the duration") != std::string::npos;
		EXPECT_EQ(measured, 1u);
		// Measuring didn't move the playing position.
		ZelVideoFrame frame{};
		ASSERT_TRUE(decoder->NextVideoFrame(&frame));
		EXPECT_EQ(readPicture(frame.image, TestMovies::greyStep(1)).index, 13);
		ZelRelease(frame.image);
	}
	ZelSetDebugEnabled(false);
}

namespace
{
/// Every 512-sample buffer the decoder delivers until the sound ends, as channels of samples.
struct Heard
{
	std::vector<std::vector<double>> channels;
	std::vector<double> timestamps;
	bool allBuffersWellFormed = true;
};
Heard listen(ZelFfmpegDecoder &decoder, uint32_t channelCount)
{
	Heard heard;
	heard.channels.resize(channelCount);
	for (int guard = 0; guard < 10000; ++guard)
	{
		ZelList_ZelAudioSamples list = ZelListCreate_ZelAudioSamples();
		ZelList_ZelAudioSamples_retain(list);
		ZelAudioFrame frame = ZelAudioFrame_make(list, -1);
		bool delivered = decoder.NextAudioFrame(&frame);
		if (delivered)
		{
			heard.timestamps.push_back(frame.timestamp);
			heard.allBuffersWellFormed = heard.allBuffersWellFormed && ZelListGetCount_ZelAudioSamples(list) == channelCount;
			for (uint32_t c = 0; c < channelCount; ++c)
			{
				ZelAudioSamples samples = ZelListGetValue_ZelAudioSamples(list, c + 1);
				heard.allBuffersWellFormed = heard.allBuffersWellFormed && samples.sampleCount == 512 && samples.samplesPerSecond == 48000;
				heard.channels[c].insert(heard.channels[c].end(), samples.samples, samples.samples + samples.sampleCount);
			}
		}
		ZelList_ZelAudioSamples_release(list);
		if (!delivered)
			break;
	}
	return heard;
}
}

TEST_F(ZelFfmpegDecoderTest, StereoAt44kHzBecomesContinuous512SampleBuffersAt48kHz)
{
	auto decoder = open(movieWithSound());
	ASSERT_NE(decoder, nullptr);
	EXPECT_TRUE(decoder->CanPlayAudio());
	ASSERT_EQ(decoder->GetAudioChannelCount(), 2u);
	Heard heard = listen(*decoder, 2);
	EXPECT_TRUE(heard.allBuffersWellFormed);
	// Nearly 2 s of sound (the first decoded frame is the opening's seek target).
	size_t total = heard.channels[0].size();
	EXPECT_GT(total, 48000u * 19 / 10);
	EXPECT_LE(total, 48000u * 2);
	// The sine runs on without a jump across buffer boundaries: no sample lost or repeated.
	const double largestStep = 2 * M_PI * 440 / 48000 * 1.05;
	size_t jumps = 0;
	for (size_t i = 1; i + 64 < total; ++i)
		jumps += std::fabs(heard.channels[0][i] - heard.channels[0][i - 1]) > largestStep;
	EXPECT_EQ(jumps, 0u);
	for (size_t i = 64; i + 64 < total; i += 97)
		EXPECT_NEAR(heard.channels[1][i], 0.5, 1e-3);
	for (size_t i = 1; i < heard.timestamps.size(); ++i)
		EXPECT_GE(heard.timestamps[i], heard.timestamps[i - 1]);
	EXPECT_LT(heard.timestamps.back(), 2.0);

	// At any rate but 1 there is no sound.
	decoder->SetPlaybackRate(2);
	ZelList_ZelAudioSamples list = ZelListCreate_ZelAudioSamples();
	ZelList_ZelAudioSamples_retain(list);
	ZelAudioFrame frame = ZelAudioFrame_make(list, 0);
	EXPECT_FALSE(decoder->NextAudioFrame(&frame));
	EXPECT_EQ(ZelListGetCount_ZelAudioSamples(list), 0u);
	ZelList_ZelAudioSamples_release(list);
}

TEST_F(ZelFfmpegDecoderTest, SixChannelsStaySixAndInOrder)
{
	std::string path = TestMovies::make("six.mkv", TestMovies::picture("64x48", 1)
		+ " -f lavfi -i \"aevalsrc=exprs='0.1|0.2|0.3|0.4|0.5|0.6':s=48000:d=1:channel_layout=5.1\" -c:v ffv1 -c:a flac");
	auto decoder = open(path);
	ASSERT_NE(decoder, nullptr);
	ASSERT_EQ(decoder->GetAudioChannelCount(), 6u);
	Heard heard = listen(*decoder, 6);
	EXPECT_TRUE(heard.allBuffersWellFormed);
	ASSERT_GT(heard.channels[0].size(), 1000u);
	for (uint32_t c = 0; c < 6; ++c)
		EXPECT_NEAR(heard.channels[c][500], 0.1 * (c + 1), 1e-3) << c;
}

TEST_F(ZelFfmpegDecoderTest, ChannelsChangingMidStreamKeepTheFirstLayout)
{
	// A transport stream whose sound turns from stereo to mono after 1 s: the
	// mono frames have one plane, where the first layout would read two.
	std::string stereo = TestMovies::make("stereo.ts", "-f lavfi -i \"color=gray:s=64x48:r=30:d=1\" -f lavfi -i \"aevalsrc=exprs='0.25|0.25':s=48000:d=1\""
		" -c:v mpeg2video -c:a mp2 -ac 2");
	std::string mono = TestMovies::make("mono.ts", "-f lavfi -i \"color=gray:s=64x48:r=30:d=1\" -f lavfi -i \"aevalsrc=exprs='0.5':s=48000:d=1\""
		" -c:v mpeg2video -c:a mp2 -ac 1 -output_ts_offset 1");
	std::string joined = TestMovies::folder() + "/joined.ts";
	ASSERT_EQ(std::system(("cat '" + stereo + "' '" + mono + "' > '" + joined + "'").c_str()), 0);
	auto decoder = open(joined);
	ASSERT_NE(decoder, nullptr);
	ASSERT_EQ(decoder->GetAudioChannelCount(), 2u);
	Heard heard = listen(*decoder, 2);
	EXPECT_TRUE(heard.allBuffersWellFormed);
	// Both halves are heard, the mono half spread over the two channels.
	for (const std::vector<double> &channel : heard.channels)
	{
		ASSERT_GT(channel.size(), 48000u * 18 / 10);
		EXPECT_NEAR(channel[24000], 0.25, 0.02);
		EXPECT_GT(channel[channel.size() - 12000], 0.3);
	}
}

TEST_F(ZelFfmpegDecoderTest, MissingFileSoundOnlyAndSilentMovies)
{
	{
		LogCapture log;
		EXPECT_EQ(ZelFfmpegDecoder::Create((TestMovies::folder() + "/missing.mp4").c_str()), nullptr);
		EXPECT_TRUE(log.contains("Error: FFmpeg could not open \"" + TestMovies::folder() + "/missing.mp4\" — "));
	}
	{
		std::string wav = TestMovies::make("tone.wav", TestMovies::tone(1));
		LogCapture log;
		EXPECT_EQ(ZelFfmpegDecoder::Create(wav.c_str()), nullptr);
		EXPECT_TRUE(log.contains("Error: FFmpeg could not find a video stream in file \"" + wav + "\"."));
		EXPECT_TRUE(log.contains("Failed initializing video stream."));
	}
	{
		// A "file:" URL with an escape opens by its path.
		ASSERT_FALSE(mp4().empty());
		auto decoder = open("file://" + TestMovies::folder() + "/silent%2Emp4");
		ASSERT_NE(decoder, nullptr);
		EXPECT_TRUE(decoder->CanPlayAudio());
		EXPECT_FALSE(decoder->ContainsAudio());
		EXPECT_EQ(decoder->GetAudioChannelCount(), 0u);
		ZelList_ZelAudioSamples list = ZelListCreate_ZelAudioSamples();
		ZelList_ZelAudioSamples_retain(list);
		ZelAudioFrame frame = ZelAudioFrame_make(list, 0);
		EXPECT_FALSE(decoder->NextAudioFrame(&frame));
		ZelList_ZelAudioSamples_release(list);
	}
}

TEST_F(ZelFfmpegDecoderTest, AMovieInMemoryPlaysAsItsFileDoes)
{
	// Pictures, a seek and the sound after it, as from the file.
	auto fromBytes = std::unique_ptr<ZelFfmpegDecoder>(ZelFfmpegDecoder::CreateFromBytes(TestMovies::bytesOf(movieWithSound()), "sound.mov"));
	auto fromFile = open(movieWithSound());
	ASSERT_NE(fromBytes, nullptr);
	ASSERT_NE(fromFile, nullptr);
	EXPECT_EQ(fromBytes->GetAudioChannelCount(), 2u);
	EXPECT_DOUBLE_EQ(fromBytes->GetDuration(), fromFile->GetDuration());
	EXPECT_EQ(seek(*fromBytes, 1.0).index, 30);
	EXPECT_EQ(seek(*fromFile, 1.0).index, 30);
	Heard inMemory = listen(*fromBytes, 2), onDisk = listen(*fromFile, 2);
	EXPECT_GT(inMemory.channels[0].size(), 48000u * 9 / 10);
	EXPECT_TRUE(inMemory.channels == onDisk.channels);
	EXPECT_TRUE(inMemory.timestamps == onDisk.timestamps);

	// A duration no stream states is measured on a second reader of the same bytes, leaving the position as it was.
	ZelSetDebugEnabled(true);
	{
		LogCapture log;
		auto decoder = std::unique_ptr<ZelFfmpegDecoder>(ZelFfmpegDecoder::CreateFromBytes(TestMovies::bytesOf(mkv()), "silent.mkv"));
		ASSERT_NE(decoder, nullptr);
		EXPECT_EQ(seek(*decoder, 0.4, nullptr, nullptr, TestMovies::greyStep(1)).index, 12);
		EXPECT_NEAR(decoder->GetDuration(), 1.0, 0.0011);
		EXPECT_TRUE(log.contains("Measuring the duration of \"silent.mkv\"."));
		Played rest = playToEnd(*decoder, TestMovies::greyStep(1));
		ASSERT_FALSE(rest.indices.empty());
		EXPECT_EQ(rest.indices.front(), 13);
		EXPECT_EQ(rest.indices.back(), 29);
		EXPECT_TRUE(rest.allUpright);
	}
	ZelSetDebugEnabled(false);

	// Bytes that are no movie, or none.
	LogCapture log;
	EXPECT_EQ(ZelFfmpegDecoder::CreateFromBytes(std::make_shared<const std::vector<uint8_t>>(300, 0x5A), "noise.bin"), nullptr);
	EXPECT_TRUE(log.contains("Error: FFmpeg could not open \"noise.bin\" — "));
	EXPECT_EQ(ZelFfmpegDecoder::CreateFromBytes(nullptr, "none"), nullptr);
}

TEST_F(ZelFfmpegDecoderTest, BrokenFilesFailOrEndEarlyWithALogLine)
{
	std::string faststart = TestMovies::make("faststart.mp4", TestMovies::picture("64x48", 2) + " " + TestMovies::tone(2)
		+ " -c:v libx264 -pix_fmt yuv420p -c:a aac -movflags +faststart");
	std::string trailing = TestMovies::make("trailing.mp4", TestMovies::picture("64x48", 2) + " -c:v libx264 -pix_fmt yuv420p");
	// A Matroska file whose codec name no decoder knows.
	std::string unknown = TestMovies::make("unknown.mkv", TestMovies::picture("64x48", 1) + " -c:v mpeg4");
	{
		FILE *file = fopen(unknown.c_str(), "r+b");
		ASSERT_NE(file, nullptr);
		std::string bytes;
		for (int c; (c = fgetc(file)) != EOF;)
			bytes.push_back(static_cast<char>(c));
		size_t at = bytes.find("V_MPEG4/ISO/ASP");
		ASSERT_NE(at, std::string::npos);
		fseek(file, static_cast<long>(at), SEEK_SET);
		fputs("V_QOBA4/ISO/ASP", file);
		fclose(file);
	}
	std::string matroska = TestMovies::make("sound.mkv", TestMovies::picture("64x48", 2) + " " + TestMovies::tone(2) + " -c:v ffv1 -c:a flac");
	auto sizeOf = [](const std::string &path) {
		FILE *file = fopen(path.c_str(), "rb");
		long size = 0;
		if (file && fseek(file, 0, SEEK_END) == 0)
			size = ftell(file);
		if (file)
			fclose(file);
		return size;
	};
	long size = sizeOf(faststart), matroskaSize = sizeOf(matroska);
	ASSERT_GT(size, 0);
	ASSERT_GT(matroskaSize, 0);

	struct Case
	{
		std::string name;
		std::string path;
		const char *logged;
	};
	const Case cases[] = {
		{"zero bytes", TestMovies::written("empty.mp4", ""), "Error: FFmpeg could not open"},
		{"text named .mp4", TestMovies::written("text.mp4", "This is not a movie.\n"), "Error: FFmpeg could not open"},
		{"truncated before its index", TestMovies::truncated("cut-index.mp4", trailing, 3000), "Error: FFmpeg could not open"},
		{"truncated in the middle", TestMovies::truncated("cut.mp4", faststart, size / 2), ""},
		{"Matroska truncated in the middle", TestMovies::truncated("cut.mkv", matroska, matroskaSize / 2), ""},
		{"overwritten in the middle", TestMovies::damaged("damaged.mp4", faststart, size / 3, size / 2), ""},
		{"unknown codec", unknown, "Error: FFmpeg could not find a suitable decoder"},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		LogCapture log;
		auto decoder = open(c.path);
		if (decoder)
		{
			// It plays what there is and ends: the picture (without sound, which
			// would hold frames back for it), then the sound.
			decoder->SetPlaybackRate(2);
			Played played = playToEnd(*decoder);
			EXPECT_LT(played.indices.size(), 60u);
			EXPECT_GT(played.indices.size(), 0u);
			decoder->SetPlaybackRate(1);
			Heard heard = listen(*decoder, decoder->GetAudioChannelCount());
			EXPECT_LT(heard.timestamps.size(), 2u * 48000 / 512);
			EXPECT_GE(decoder->GetDuration(), 0);
		}
		else
			EXPECT_TRUE(log.contains(c.logged)) << c.logged;
		EXPECT_FALSE(log.lines().empty());
	}
}

TEST_F(ZelFfmpegDecoderTest, AFifoNamedAsAMovieIsRefusedWithoutWaitingForAWriter)
{
	std::string fifo = TestMovies::fifo("fifo.mp4");
	for (const std::string &target : {fifo, "file://" + fifo})
	{
		LogCapture log;
		std::unique_ptr<ZelFfmpegDecoder> decoder;
		EXPECT_TRUE(TestMovies::returnsWithoutAWriter(fifo, [&] { decoder.reset(ZelFfmpegDecoder::Create(target.c_str())); }))
			<< "opening " << target << " waits for a writer";
		EXPECT_EQ(decoder, nullptr);
		EXPECT_TRUE(log.contains("it is a FIFO, not a file")) << target;
	}
}

TEST_F(ZelFfmpegDecoderTest, AMovieOfOneFrameOpensAndShowsIt)
{
	std::string one = TestMovies::make("one-frame.mp4", TestMovies::picture("64x48", 1) + " -frames:v 1 -c:v libx264 -pix_fmt yuv420p");
	ASSERT_FALSE(one.empty());
	LogCapture log;
	auto decoder = open(one);
	ASSERT_NE(decoder, nullptr);
	double timestamp = -1;
	bool succeeded = false;
	Picture picture = seek(*decoder, 0, &timestamp, &succeeded);
	EXPECT_TRUE(succeeded);
	EXPECT_EQ(picture.index, 0);
	EXPECT_TRUE(picture.upright);
	EXPECT_DOUBLE_EQ(timestamp, 0);
	EXPECT_NEAR(decoder->GetDuration(), 1.0 / 30, 0.002);
	ZelVideoFrame frame{};
	EXPECT_FALSE(decoder->NextVideoFrame(&frame));
	EXPECT_FALSE(log.contains("failed to decode the first video frame"));
}

TEST_F(ZelFfmpegDecoderTest, SeeksGiveTheFrameShownAtTheTargetInFilesWithoutAnIndexOrFrameDurations)
{
	struct Case
	{
		std::string name, options;
	};
	const std::string sound = " " + TestMovies::tone(2);
	for (const Case &c : {
			 // An MPEG transport stream: FFmpeg seeks in it by reading timestamps, and
			 // lands after the target's key frame (or at the end) in most of these seeks.
			 Case{"program.ts", sound + " -c:v mpeg2video -q:v 2 -g 15 -c:a mp2"},
			 // FLV is indexed as it is read: no key frame lies before the first frame,
			 // and a seek to 0 (before the first frame, which the sound delays) found none.
			 Case{"indexed-as-read.flv", sound + " -c:v flv1 -q:v 2 -g 15 -c:a aac"},
			 // AVI packets at a millisecond time base state no duration: a frame's is
			 // the time to the next; from the first frame after a seek, not the time
			 // from the frame before, which is the seek's distance (or 0 at the start).
			 Case{"no-durations.avi", " -c:v mpeg4 -q:v 2 -g 15 -enc_time_base 1:1000"},
		 })
	{
		SCOPED_TRACE(c.name);
		std::string movie = TestMovies::make(c.name, picture2s + c.options);
		ASSERT_FALSE(movie.empty());
		auto decoder = open(movie);
		ASSERT_NE(decoder, nullptr);
		EXPECT_NEAR(decoder->GetFrameRate(), 30, 0.01) << "the movie's rate, not one frame per tick of the time base";
		double start = -1;
		bool succeeded = false;
		ASSERT_EQ(seek(*decoder, 0, &start, &succeeded).index, 0);
		EXPECT_TRUE(succeeded);
		// In this order, so that some seeks go back from far ahead.
		for (int index : {45, 6, 50, 20, 3, 58})
		{
			SCOPED_TRACE(index);
			// The middle of the frame: a frame's end is no boundary between two.
			ZelVideoFrame frame{};
			EXPECT_TRUE(decoder->SeekToSecond(start + (index + 0.5) / 30.0, &frame));
			EXPECT_EQ(readPicture(frame.image).index, index);
			EXPECT_NEAR(frame.timestamp, start + index / 30.0, 1e-3);
			EXPECT_NEAR(frame.duration, 1 / 30.0, 1e-3);
			ZelRelease(frame.image);
		}
	}
}
