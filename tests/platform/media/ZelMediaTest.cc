// The building blocks of movie reading: a demuxer reads the same from a file
// and from its bytes in memory, decoders and the resampler make its pictures
// and sound, bytes in memory open nothing else, a resampler that failed to
// be made takes nothing, and the libraries' log becomes ours.

#include "ZelMediaInternal.h"

#include "LogCapture.h"
#include "TestMovies.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace zel::media;

namespace
{

/// One second of 64x48 grey-coded pictures (H.264, a key frame every 10) and a 440 Hz tone (AAC).
std::string movie()
{
	// Later checks rest on these numbers: 30 pictures a second with a key frame every ten puts key
	// frames at 0, 1/3 and 2/3 s, and the seek test needs the one at 1/3 s.
	return TestMovies::make("media-av.mp4", TestMovies::picture("64x48", 1) + " " + TestMovies::tone(1)
												+ " -c:v libx264 -pix_fmt yuv420p -g 10 -c:a aac -shortest");
}

// The name goes along with the bytes as a label; a Source whose second member is null is read from
// its path instead.
Source inMemory(const std::string &path)
{
	return Source{"movie.mp4", TestMovies::bytesOf(path)};
}

// Gives -1 when the movie has no stream of that type, so callers check the sign before casting the
// result to unsigned.
int firstStream(const Demuxer &demuxer, MediaType type)
{
	for (unsigned i = 0; i < demuxer.streamCount(); ++i)
		if (demuxer.streamType(i) == type)
			return int(i);
	return -1;
}

/// The first frame of the movie's sound, decoded as it is stored (AAC: planar float, stereo); empty when none comes.
Frame firstSound()
{
	Demuxer demuxer;
	Decoder sound;
	Frame decoded = Frame::make();
	// The && chain keeps the order the demuxer needs: open, then find the streams, then look for
	// one. A failure at any step ends as -1, the same as a movie without sound.
	int audio = demuxer.open(inMemory(movie())) >= 0 && demuxer.findStreamInfo() >= 0 ? firstStream(demuxer, MediaType::Audio) : -1;
	if (audio < 0 || !sound.make(demuxer, unsigned(audio)) || sound.configure({}) < 0 || sound.open() < 0)
		return decoded;
	Packet packet = Packet::make();
	// A packet may be accepted without giving a frame yet, so the loop goes on until receive
	// succeeds. If the movie ends first, the frame stays empty, which callers notice by its sample
	// count of 0.
	while (demuxer.read(packet) >= 0 && !(packet.stream() == audio && sound.send(&packet) >= 0 && sound.receive(decoded) >= 0))
		packet.unref();
	return decoded;
}

// What two demuxers must agree on for one packet. The defaulted comparison goes member by member,
// and through the vector byte by byte.
struct PacketSeen
{
	int stream;
	int64_t pts, dts, duration;
	bool key;
	std::vector<uint8_t> data;
	bool operator==(const PacketSeen &) const = default;
};

// The count is tested before the read, so a limited call leaves the demuxer right after the last
// packet it returned. A read error ends the list just as the end of the movie does.
std::vector<PacketSeen> packetsOf(Demuxer &demuxer, size_t most = SIZE_MAX)
{
	std::vector<PacketSeen> seen;
	Packet packet = Packet::make();
	while (seen.size() < most && demuxer.read(packet) >= 0)
	{
		// The bytes are copied because the packet is let go below and filled again by the next
		// read.
		seen.push_back({packet.stream(), packet.pts(), packet.dts(), packet.duration(), packet.isKey(),
						std::vector<uint8_t>(packet.data(), packet.data() + packet.size())});
		packet.unref();
	}
	return seen;
}

}

TEST(ZelMedia, ADemuxerReadsTheSameFromAFileAndFromItsBytes)
{
	const std::string path = movie();
	Demuxer fromFile, fromBytes;
	ASSERT_GE(fromFile.open(Source{path, nullptr}), 0);
	ASSERT_GE(fromBytes.open(inMemory(path)), 0);
	ASSERT_GE(fromFile.findStreamInfo(), 0);
	ASSERT_GE(fromBytes.findStreamInfo(), 0);

	// Fatal if it fails, since the loop below uses one index for both demuxers.
	ASSERT_EQ(fromBytes.streamCount(), 2u);
	ASSERT_EQ(fromBytes.streamCount(), fromFile.streamCount());
	for (unsigned i = 0; i < fromFile.streamCount(); ++i)
	{
		EXPECT_EQ(fromBytes.streamType(i), fromFile.streamType(i));
		EXPECT_EQ(fromBytes.timeBase(i).num, fromFile.timeBase(i).num);
		EXPECT_EQ(fromBytes.timeBase(i).den, fromFile.timeBase(i).den);
		EXPECT_EQ(fromBytes.streamDuration(i), fromFile.streamDuration(i));
	}
	int video = firstStream(fromBytes, MediaType::Video);
	ASSERT_GE(video, 0);
	EXPECT_GE(firstStream(fromBytes, MediaType::Audio), 0);
	EXPECT_EQ(fromBytes.width(unsigned(video)), 64);
	EXPECT_EQ(fromBytes.height(unsigned(video)), 48);
	EXPECT_NEAR(toDouble(fromBytes.guessedFrameRate(unsigned(video))), 30, 0.01);
	EXPECT_NEAR(fromBytes.duration() / double(containerTicksPerSecond), 1, 0.05);
	EXPECT_FALSE(fromBytes.readsNoFile());
	EXPECT_EQ(fromBytes.describe().name, fromFile.describe().name);

	std::vector<PacketSeen> filePackets = packetsOf(fromFile), bytePackets = packetsOf(fromBytes);
	// Two empty lists would compare equal; the 30 pictures plus the sound must come to more than
	// 30 packets.
	EXPECT_GT(filePackets.size(), 30u);
	EXPECT_TRUE(filePackets == bytePackets) << "every packet, its times and its bytes";

	// Back to the key frame before 0.5 s, from the end, in both.
	Rational base = fromBytes.timeBase(unsigned(video));
	// Half a second as ticks of the video stream: with a time base of 1/15360, for example, 7680.
	int64_t middle = rescale(1, Rational{1, 2}, base);
	ASSERT_GE(fromFile.seekBackTo(video, middle), 0);
	ASSERT_GE(fromBytes.seekBackTo(video, middle), 0);
	std::vector<PacketSeen> afterFile = packetsOf(fromFile, 8), afterBytes = packetsOf(fromBytes, 8);
	EXPECT_TRUE(afterFile == afterBytes);
	// Without this flag the loop would pass when none of the eight packets is video.
	bool landed = false;
	for (const PacketSeen &packet : afterBytes)
		if (packet.stream == video)
		{
			EXPECT_TRUE(packet.key) << "a seek lands on a key frame";
			EXPECT_LE(packet.pts, middle);
			EXPECT_GT(packet.pts, 0) << "not the start: there is a key frame at 1/3 s";
			landed = true;
			// Just the first video packet after the seek has to be a key frame; the ones that
			// follow it depend on it.
			break;
		}
	EXPECT_TRUE(landed);
}

TEST(ZelMedia, DecodersAndTheResamplerMakePicturesAndSound)
{
	Demuxer demuxer;
	ASSERT_GE(demuxer.open(inMemory(movie())), 0);
	ASSERT_GE(demuxer.findStreamInfo(), 0);
	int video = firstStream(demuxer, MediaType::Video), audio = firstStream(demuxer, MediaType::Audio);
	ASSERT_GE(video, 0);
	ASSERT_GE(audio, 0);

	// Each decoder goes through make, configure and open in that order; the settings are then read
	// back from FFmpeg's own codec context.
	Decoder pictures, sound;
	ASSERT_TRUE(pictures.make(demuxer, unsigned(video)));
	EXPECT_TRUE(pictures.codecFound());
	EXPECT_STREQ(pictures.codecIdName(), "h264");
	Decoder::Settings oneThread;
	oneThread.threadCount = 1;
	oneThread.threadTypes = threadsByFrame;
	oneThread.packetTimeBase = true;
	ASSERT_GE(pictures.configure(oneThread), 0);
	ASSERT_GE(pictures.open(), 0);
	ASSERT_TRUE(sound.make(demuxer, unsigned(audio)));
	Decoder::Settings planar;
	planar.planarFloat = true;
	ASSERT_GE(sound.configure(planar), 0);
	ASSERT_GE(sound.open(), 0);
	EXPECT_EQ(avCodec(pictures)->thread_count, 1);
	EXPECT_EQ(avCodec(pictures)->pkt_timebase.den, demuxer.timeBase(unsigned(video)).den);
	EXPECT_EQ(avCodec(sound)->request_sample_fmt, AV_SAMPLE_FMT_FLTP);
	ASSERT_EQ(sound.channelCount(), 2);
	EXPECT_EQ(sound.sampleRate(), 44100);

	Resampler resampler;
	// Planar output means one buffer per channel, which is why the sound is collected below in
	// separate left and right vectors.
	ASSERT_EQ(resampler.setUp(sound, 2, 48000, Resampler::Samples::PlanarDouble).result, 0);
	EXPECT_EQ(resampler.inputRate(), 44100);

	std::vector<int64_t> times;
	// -1 can't be a luma value, so a picture that never came fails the grey checks.
	int luma[2] = {-1, -1};
	std::vector<double> left, right;
	Frame frame = Frame::make();
	// Converts one frame, or with null gets out what the resampler still holds back. An ASSERT in
	// here leaves the lambda, not the test.
	auto takeSound = [&](const Frame *from) {
		int capacity = resampler.outputCapacity(from ? from->sampleCount() : 0);
		if (capacity <= 0)
			return;
		std::vector<double> l(static_cast<size_t>(capacity)), r(static_cast<size_t>(capacity));
		uint8_t *planes[2] = {reinterpret_cast<uint8_t *>(l.data()), reinterpret_cast<uint8_t *>(r.data())};
		int made = resampler.convert(planes, capacity, from);
		ASSERT_GE(made, 0);
		// The capacity is an upper bound; just the first `made` samples were written, and the rest
		// of the buffers must not be kept.
		left.insert(left.end(), l.begin(), l.begin() + made);
		right.insert(right.end(), r.begin(), r.begin() + made);
	};
	// One packet can give no frame or several, so frames are taken until the decoder has none
	// ready.
	auto drain = [&](Decoder &decoder, bool isVideo) {
		while (decoder.receive(frame) >= 0)
		{
			if (isVideo)
			{
				times.push_back(frame.bestEffortTimestamp());
				EXPECT_EQ(frame.pixelFormat(), PixelFormat::Yuv420p);
				YuvPlanes planes;
				EXPECT_TRUE(frame.yuvPlanes(planes));
				// Row 30, column 32 of the luma plane. Rows are stepped by bytesPerRow, which may
				// be more than the 64 pixels of a row because of padding.
				if (times.size() <= 2)
					luma[times.size() - 1] = frame.plane(0)[30 * frame.bytesPerRow(0) + 32];
			}
			else
			{
				EXPECT_TRUE(resampler.takes(frame));
				takeSound(&frame);
			}
			frame.unref();
		}
	};
	Packet packet = Packet::make();
	while (demuxer.read(packet) >= 0)
	{
		bool isVideo = packet.stream() == video;
		Decoder &decoder = isVideo ? pictures : sound;
		if (isVideo || packet.stream() == audio)
		{
			EXPECT_GE(decoder.send(&packet), 0);
			drain(decoder, isVideo);
		}
		packet.unref();
	}
	// A null packet tells a decoder that the input has ended, and it then gives out the pictures
	// it held back for reordering. Without this the count of 30 would fall short.
	for (Decoder *decoder : {&pictures, &sound})
	{
		EXPECT_GE(decoder->send(nullptr), 0);
		drain(*decoder, decoder == &pictures);
	}
	// Has to come after the sound decoder is drained: its last frames must be in the resampler
	// before that is emptied.
	takeSound(nullptr);

	ASSERT_EQ(times.size(), 30u);
	for (size_t i = 1; i < times.size(); ++i)
		EXPECT_GT(times[i], times[i - 1]) << "in presentation order";
	EXPECT_NEAR(luma[0], 16, 2) << "frame 0's grey";
	EXPECT_NEAR(luma[1], 16 + TestMovies::greyStep(1), 2) << "frame 1's grey";
	// AAC comes in frames of 1024 samples, about 1115 at 48 kHz, so the total needn't be exactly
	// 48000; the margin is a little under two such frames.
	EXPECT_NEAR(double(left.size()), 48000, 2100) << "a second at 48 kHz";
	ASSERT_GT(right.size(), 24000u);
	// The right channel is a constant 0.5, looked at half a second in, away from both ends.
	EXPECT_NEAR(right[24000], 0.5, 0.02);
	double loudest = 0;
	// A 440 Hz period is about 109 samples at 48 kHz, so this stretch holds some 90 of them and
	// meets the peaks.
	for (size_t i = 20000; i < 30000; ++i)
		loudest = std::max(loudest, std::fabs(left[i]));
	EXPECT_NEAR(loudest, 1, 0.05) << "the tone's full swing";
}

TEST(ZelMedia, BytesInMemoryOpenNothingElse)
{
	// Read from a file, a list naming a movie beside it opens that movie; read
	// from memory it can't: the movie would be another file.
	const std::string beside = movie().substr(movie().rfind('/') + 1);
	// MOVIE in the text stands for the name of the real movie and is replaced before the list is
	// written.
	struct Case
	{
		const char *name, *text;
	};
	const Case cases[] = {
		{"media-list.ffconcat", "ffconcat version 1.0\nfile 'MOVIE'\n"},
		{"media-list.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nMOVIE\n#EXT-X-ENDLIST\n"},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		std::string text = c.text;
		text.replace(text.find("MOVIE"), 5, beside);
		const std::string path = TestMovies::written(c.name, text);
		LogCapture quiet;
		Demuxer fromFile, fromBytes;
		// Shows first that the list is valid and reaches the movie, so the refusal below can't
		// come from a faulty list.
		bool fileOpened = fromFile.open(Source{path, nullptr}) >= 0 && fromFile.findStreamInfo() >= 0;
		EXPECT_TRUE(fileOpened && firstStream(fromFile, MediaType::Video) >= 0) << "the list works";
		// The bytes carry the list's real path as their name, so the movie beside it could be
		// found if names were followed.
		bool bytesOpened = fromBytes.open(Source{path, std::make_shared<const std::vector<uint8_t>>(text.begin(), text.end())}) >= 0
			&& fromBytes.findStreamInfo() >= 0;
		// The refusal may show at opening, at finding the streams, or as a missing video stream;
		// any of these will do.
		EXPECT_FALSE(bytesOpened && firstStream(fromBytes, MediaType::Video) >= 0);
	}

	// No bytes, and bytes that are no movie.
	for (const std::vector<uint8_t> &bytes : {std::vector<uint8_t>(), std::vector<uint8_t>(4096, 0xA5)})
	{
		LogCapture quiet;
		Demuxer demuxer;
		EXPECT_LT(demuxer.open(Source{"nothing", std::make_shared<const std::vector<uint8_t>>(bytes)}), 0);
		EXPECT_FALSE(demuxer.isOpen());
		EXPECT_EQ(demuxer.streamCount(), 0u);
	}
}

TEST(ZelMedia, AResamplerThatFailedToBeMadeTakesNothing)
{
	Frame decoded = firstSound();
	ASSERT_GT(decoded.sampleCount(), 0);

	Resampler resampler;
	EXPECT_FALSE(resampler.takes(decoded));
	ASSERT_EQ(resampler.setUp(decoded, 2, 48000, Resampler::Samples::InterleavedFloat).result, 0);
	EXPECT_TRUE(resampler.takes(decoded));

	// The same sound said to come at no rate: it can't be resampled.
	Frame broken = decoded.reference();
	// Changed on a second reference: `decoded` keeps its own rate for the checks that follow.
	avFrame(broken)->sample_rate = 0;
	EXPECT_FALSE(resampler.takes(broken));
	LogCapture quiet;
	// Setting up again replaces the working resampler even when it fails; the old one must not
	// stay in use.
	Resampler::SetUp failed = resampler.setUp(broken, 2, 48000, Resampler::Samples::InterleavedFloat);
	EXPECT_LT(failed.result, 0);
	EXPECT_FALSE(resampler.isMade());
	EXPECT_FALSE(resampler.takes(decoded)) << "not even the sound it took before";
	// Interleaved stereo needs one plane: 4096 floats hold 2048 samples for each of two channels,
	// the capacity passed below.
	std::vector<float> room(4096);
	uint8_t *planes[1] = {reinterpret_cast<uint8_t *>(room.data())};
	EXPECT_LT(resampler.convert(planes, 2048, &decoded), 0);
	EXPECT_EQ(resampler.delay(48000), 0);
}

TEST(ZelMedia, AResamplerRefusesSoundOfAnotherFormThanItWasMadeFor)
{
	Frame decoded = firstSound();
	ASSERT_GT(decoded.sampleCount(), 0);
	ASSERT_EQ(decoded.channelCount(), 2);
	// Only planar sound has a second plane to take away, so the case further down needs this.
	ASSERT_TRUE(av_sample_fmt_is_planar(static_cast<AVSampleFormat>(avFrame(decoded)->format)));

	Resampler resampler;
	ASSERT_EQ(resampler.setUp(decoded, 2, 48000, Resampler::Samples::InterleavedFloat).result, 0);
	// Capacity counts samples per channel, hence twice as many floats for stereo; halving the size
	// below gives the capacity back.
	std::vector<float> room(size_t(resampler.outputCapacity(decoded.sampleCount())) * 2);
	uint8_t *planes[1] = {reinterpret_cast<uint8_t *>(room.data())};
	const int capacity = int(room.size() / 2);

	// Said to be of three channels, or missing its second plane: nothing is read.
	Frame wider = decoded.reference();
	// The old layout is released before it is overwritten, as FFmpeg's channel layouts may own
	// memory. The sample data is unchanged: two planes, now described as three channels.
	av_channel_layout_uninit(&avFrame(wider)->ch_layout);
	av_channel_layout_default(&avFrame(wider)->ch_layout, 3);
	Frame holed = decoded.reference();
	avFrame(holed)->extended_data[1] = nullptr;
	for (const Frame *refused : {&wider, &holed})
		EXPECT_LT(resampler.convert(planes, capacity, refused), 0);
	// Comes last to show that the refusals left the resampler usable.
	EXPECT_GT(resampler.convert(planes, capacity, &decoded), 0) << "the sound it was made for";
}

namespace
{
// Turns plain arguments into the va_list a log callback takes, so the table below can test the
// callback without installing it.
void logThrough(void *context, int level, const char *format, ...)
{
	va_list arguments;
	va_start(arguments, format);
	ZelFFmpeg_log(context, level, format, arguments);
	va_end(arguments);
}

AVClass makeTestClass()
{
	AVClass c{};
	c.class_name = "Tester";
	c.item_name = av_default_item_name;
	c.version = LIBAVUTIL_VERSION_INT;
	return c;
}
const AVClass testClass = makeTestClass();
// FFmpeg finds a context's class through the pointer at its very start, so avClass has to stay the
// first member.
struct Context
{
	const AVClass *avClass = &testClass;
};
}

TEST(ZelMedia, TheLibrariesLogBecomesOneLinePerMessage)
{
	Context context;
	// A damaged movie makes some decoders log with an inner context whose class is unset.
	Context classless{nullptr};
	struct Case
	{
		void *context;
		int level;
		const char *format;
		const char *argument;
		const char *line;  ///< NULL: no line
	};
	// Fatal is labelled as Error, while info and verbose get no label. One trailing newline is
	// removed, not all: "said twice" with two keeps one. Debug, trace and the pixel format notice
	// give no line.
	const Case cases[] = {
		{&context, AV_LOG_WARNING, "odd %s\n", "thing", "[Tester] Warning: odd thing"},
		{nullptr, AV_LOG_ERROR, "broken %s", "file", "Error: broken file"},
		{&classless, AV_LOG_ERROR, "inner %s\n", "slice", "Error: inner slice"},
		{nullptr, AV_LOG_FATAL, "%s", "", "Error: "},
		{&context, AV_LOG_INFO, "%s\n", "", "[Tester] "},
		{nullptr, AV_LOG_VERBOSE, "said %s\n\n", "twice", "said twice\n"},
		{nullptr, AV_LOG_DEBUG, "%s", "hidden", nullptr},
		{nullptr, AV_LOG_TRACE, "%s", "hidden", nullptr},
		{nullptr, AV_LOG_WARNING, "deprecated pixel format used, make sure you did set range correctly\n", "", nullptr},
	};
	for (const Case &c : cases)
	{
		// Made anew for each case, so the count of lines is that of a single message.
		LogCapture log;
		logThrough(c.context, c.level, c.format, c.argument);
		std::vector<ZelLogRecord> lines = log.lines();
		if (!c.line)
		{
			EXPECT_TRUE(lines.empty()) << c.format;
			continue;
		}
		ASSERT_EQ(lines.size(), 1u) << c.format;
		EXPECT_EQ(lines[0].message, c.line);
		EXPECT_EQ(lines[0].function, "ZelFFmpeg_log");
		EXPECT_EQ(lines[0].file, "ZelFfmpegDecoder");
	}

	// Routed for the whole process: the libraries' own calls arrive too.
	routeLibraryLog();
	LogCapture log;
	// Goes through FFmpeg's own av_log instead of logThrough, so it arrives only if the routing
	// above took effect.
	av_log(&context, AV_LOG_ERROR, "from FFmpeg %d\n", 7);
	EXPECT_TRUE(log.contains("[Tester] Error: from FFmpeg 7"));
}
