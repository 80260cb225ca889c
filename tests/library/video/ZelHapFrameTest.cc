// Hap frames: stored samples of movies made at test time (Hap, Hap Alpha, Hap
// Q, plain and in chunks) unpacked and drawn on the GPU, against the
// libraries' own decoding of the same samples; a YCoCg frame with an alpha
// plane; malformed samples, odd sizes and the refused kinds.

#include "ZelHapFrame.h"

#include "ZelGlContext.h"
#include "ZelHeap.h"

#include "LargestAllocation.h"
#include "LogCapture.h"
#include "MovieSample.h"
#include "TestMovies.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using movie_sample::largestDifference;
using movie_sample::Sample;
using movie_sample::topFirst;

// Fixture for the tests that draw: they are skipped without a shared GL context. The tests further
// down that only unpack or classify use no fixture and run without one.
class HapFrames : public ::testing::Test
{
protected:
	void SetUp() override
	{
		if (!ZelGlContext_getShared())
			GTEST_SKIP() << "needs OpenGL";
	}
	// The options are appended after the codec, so a test picks the Hap variant, chunks and
	// compressor there. Alpha is halved to about 128, the value the alpha checks rely on.
	static std::string movie(const std::string &name, const std::string &options)
	{
		// A test pattern (colour bars, a gradient, moving shapes) with half alpha.
		return TestMovies::make(name, "-f lavfi -i \"testsrc2=s=64x48:r=10:d=0.2\" -vf \"format=rgba,colorchannelmixer=aa=0.5\" -c:v hap " + options);
	}
};

TEST_F(HapFrames, DrawUprightAndMatchTheLibrariesOwnDecoding)
{
	struct Case
	{
		const char *name, *options;
		uint32_t kind;
		int tolerance;
		int channels;  // compared: RGB, or RGBA where the kind keeps alpha
	} cases[] = {
		{"hap.mov", "-format hap", ZelHapFourCc('H', 'a', 'p', '1'), 2, 3},
		{"hap-alpha.mov", "-format hap_alpha", ZelHapFourCc('H', 'a', 'p', '5'), 2, 4},
		{"hap-q.mov", "-format hap_q", ZelHapFourCc('H', 'a', 'p', 'Y'), 6, 3},
		{"hap-chunks.mov", "-format hap -chunks 4", ZelHapFourCc('H', 'a', 'p', '1'), 2, 3},
		{"hap-uncompressed.mov", "-format hap_alpha -compressor none", ZelHapFourCc('H', 'a', 'p', '5'), 2, 4},
	};
	for (const Case &c : cases)
	{
		// All cases run through the same assertions, so the movie's name is needed to tell which
		// one failed.
		SCOPED_TRACE(c.name);
		Sample sample(movie(c.name, c.options));
		ASSERT_FALSE(sample.bytes.empty());
		ASSERT_EQ(sample.kind, c.kind);
		ASSERT_EQ(sample.reference.size(), size_t(64) * 48 * 4) << "the libraries decode it";
		ZelHapFrame frame;
		ASSERT_TRUE(ZelHapFrame_unpack(sample.bytes.data(), sample.bytes.size(), sample.kind, sample.width, sample.height, &frame));
		ASSERT_FALSE(frame.planes.empty());
		ZelImage image = ZelHapFrame_makeImage(frame);
		ASSERT_TRUE(image);
		// The test holds its own reference while it reads the size and the pixels, and gives it
		// back at the end of each pass.
		ZelRetain(image);
		EXPECT_EQ(image->pixelsWide, 64u);
		EXPECT_EQ(image->pixelsHigh, 48u);
		// Rows are put top first like the reference, so an image drawn upside down shows up as a
		// large difference.
		std::vector<uint8_t> drawn = topFirst(image);
		EXPECT_LE(largestDifference(drawn, sample.reference, c.channels), c.tolerance);
		if (c.kind == ZelHapFourCc('H', 'a', 'p', '5'))
			EXPECT_NEAR(drawn[3], 128, 2) << "the alpha channel is kept";
		// Only three channels are compared for this kind, so its alpha has to be checked
		// separately.
		if (c.kind == ZelHapFourCc('H', 'a', 'p', 'Y'))
			EXPECT_EQ(drawn[3], 255) << "opaque";
		ZelRelease(image);
	}
}

TEST_F(HapFrames, AnAlphaPlaneGivesAYCoCgFrameItsAlpha)
{
	Sample sample(movie("hap-q.mov", "-format hap_q"));
	ZelHapFrame opaque;
	ASSERT_TRUE(ZelHapFrame_unpack(sample.bytes.data(), sample.bytes.size(), sample.kind, sample.width, sample.height, &opaque));
	// The same picture with an alpha plane of one RGTC1 block repeated: every alpha 0x40.
	ZelHapFrame withAlpha = opaque;
	// The copy is relabelled as the kind with a second plane; the colour data in plane 0 stays as
	// unpacked, and the alpha plane is appended after it.
	withAlpha.codecSubType = ZelHapFourCc('H', 'a', 'p', 'M');
	withAlpha.planes[0].pixelFormat = ZelHapFourCc('D', 'Y', 't', 'A');
	ZelHapPlane alpha;
	alpha.pixelFormat = ZelHapFourCc('D', 'Y', 't', 'A');
	// 64x48 pixels are 16 x 12 blocks of 4x4. In each 8-byte block the two end values are 0x40 and
	// the index bits are zero, so every pixel decodes to 0x40.
	for (int block = 0; block < 16 * 12; ++block)
		alpha.data.insert(alpha.data.end(), {0x40, 0x40, 0, 0, 0, 0, 0, 0});
	withAlpha.planes.push_back(alpha);

	ZelImage a = ZelHapFrame_makeImage(opaque), b = ZelHapFrame_makeImage(withAlpha);
	ASSERT_TRUE(a && b);
	ZelRetain(a);
	ZelRetain(b);
	std::vector<uint8_t> pa = topFirst(a), pb = topFirst(b);
	// Alpha is left out of this comparison because the two images are meant to differ there.
	EXPECT_LE(largestDifference(pa, pb, 3), 1) << "the colour is the YCoCg plane's";
	// Starting at 3 and stepping by whole pixels keeps i on alpha bytes. A step of 97 pixels in
	// rows of 64 moves the sampled column each time.
	for (size_t i = 3; i < pb.size(); i += 4 * 97)
		EXPECT_NEAR(pb[i], 0x40, 1);
	ZelRelease(a);
	ZelRelease(b);
}

TEST_F(HapFrames, MalformedSamplesAndUnknownFormatsAreRefusedWithALogLine)
{
	Sample sample(movie("hap.mov", "-format hap"));
	ASSERT_FALSE(sample.bytes.empty());
	LogCapture log;
	ZelHapFrame frame;
	const uint32_t hap1 = ZelHapFourCc('H', 'a', 'p', '1');
	EXPECT_FALSE(ZelHapFrame_unpack(sample.bytes.data(), sample.bytes.size() / 2, hap1, 64, 48, &frame)) << "cut short";
	EXPECT_FALSE(ZelHapFrame_unpack(sample.bytes.data(), 3, hap1, 64, 48, &frame)) << "no whole header";
	EXPECT_FALSE(ZelHapFrame_unpack(nullptr, 0, hap1, 64, 48, &frame));
	// A 128x96 DXT1 plane takes 32 x 24 x 8 = 6144 bytes, while this sample unpacks to the 1536 of
	// 64x48.
	EXPECT_FALSE(ZelHapFrame_unpack(sample.bytes.data(), sample.bytes.size(), hap1, 128, 96, &frame)) << "another size";
	EXPECT_FALSE(ZelHapFrame_unpack(sample.bytes.data(), sample.bytes.size(), ZelHapFourCc('H', 'a', 'p', '5'), 64, 48, &frame))
		<< "another kind";
	EXPECT_FALSE(ZelHapFrame_unpack(sample.bytes.data(), sample.bytes.size(), ZelHapFourCc('H', 'a', 'p', 'A'), 64, 48, &frame));
	// The damage is done to a copy, since the intact sample must still unpack below.
	std::vector<uint8_t> corrupt = sample.bytes;
	for (size_t i = 4; i < corrupt.size(); i += 3)
		corrupt[i] = 0xFF;
	EXPECT_FALSE(ZelHapFrame_unpack(corrupt.data(), corrupt.size(), hap1, 64, 48, &frame)) << "damaged compressed data";
	// After a refusal the frame must hold no planes, so a caller cannot draw leftovers.
	EXPECT_TRUE(frame.planes.empty());
	EXPECT_TRUE(log.contains("Couldn't unpack a"));

	// A good frame is the base for the copies below, each spoiled in one respect, so each refusal
	// has a single cause.
	ASSERT_TRUE(ZelHapFrame_unpack(sample.bytes.data(), sample.bytes.size(), hap1, 64, 48, &frame));
	ZelHapFrame three = frame;
	three.planes.resize(3, frame.planes[0]);
	EXPECT_EQ(ZelHapFrame_makeImage(three), nullptr);
	EXPECT_TRUE(log.contains("This image has 3 planes, which isn't part of the Hap spec."));
	ZelHapFrame unknown = frame;
	unknown.planes[0].pixelFormat = ZelHapFourCc('A', 'B', 'C', 'D');
	EXPECT_EQ(ZelHapFrame_makeImage(unknown), nullptr);
	EXPECT_TRUE(log.contains("Unknown Hap dxtPixelFormat"));
	ZelHapFrame kind = frame;
	kind.codecSubType = ZelHapFourCc('H', 'a', 'p', 'Z');
	EXPECT_EQ(ZelHapFrame_makeImage(kind), nullptr);
	EXPECT_TRUE(log.contains("Unknown codecSubType"));
	ZelHapFrame shortPlane = frame;
	// The plane needs 1536 bytes; reading that many from 100 would run past the buffer.
	shortPlane.planes[0].data.resize(100);
	EXPECT_EQ(ZelHapFrame_makeImage(shortPlane), nullptr);
}

TEST_F(HapFrames, SizesThatAreNoMultipleOfFourAreReadAsWholeBlocks)
{
	// An uncompressed DXT1 section of 62x46 pixels: 16 x 12 blocks of 8 bytes,
	// every block a solid colour (both ends the same 5:6:5 red).
	std::vector<uint8_t> blocks;
	for (int i = 0; i < 16 * 12; ++i)
		blocks.insert(blocks.end(), {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0});
	// The section header is a three-byte length, low byte first, then the type. 1536 is 0x0600, so
	// the bytes are 0x00, 0x06, 0x00, 0xAB.
	std::vector<uint8_t> sample = {uint8_t(blocks.size() & 0xFF), uint8_t((blocks.size() >> 8) & 0xFF), 0, 0xAB};
	sample.insert(sample.end(), blocks.begin(), blocks.end());
	ZelHapFrame frame;
	ASSERT_TRUE(ZelHapFrame_unpack(sample.data(), sample.size(), ZelHapFourCc('H', 'a', 'p', '1'), 62, 46, &frame));
	ZelImage image = ZelHapFrame_makeImage(frame);
	ASSERT_TRUE(image);
	ZelRetain(image);
	EXPECT_EQ(image->pixelsWide, 62u);
	std::vector<uint8_t> pixels = topFirst(image);
	// The padding up to 64x48 must not appear in the image, which keeps the frame's own size.
	ASSERT_EQ(pixels.size(), size_t(62) * 46 * 4);
	EXPECT_EQ(pixels[0], 255);
	EXPECT_EQ(pixels[1], 0);
	// Row 45, column 61 is the bottom right pixel. Its block spans columns 60 to 63 and rows 44 to
	// 47, of which only a 2x2 corner is visible.
	EXPECT_EQ(pixels[(size_t(45) * 62 + 61) * 4], 255) << "the last partial block's pixel";
	ZelRelease(image);
	// One byte short of the whole blocks is refused.
	sample.pop_back();
	// The header is rewritten to 1535 (0xFF, 0x05) to agree with the shortened data, so the
	// refusal comes from the plane being too small and not from a wrong section length.
	sample[0] = uint8_t((blocks.size() - 1) & 0xFF);
	sample[1] = uint8_t(((blocks.size() - 1) >> 8) & 0xFF);
	LogCapture log;
	EXPECT_FALSE(ZelHapFrame_unpack(sample.data(), sample.size(), ZelHapFourCc('H', 'a', 'p', '1'), 62, 46, &frame));
}

TEST(HapSamples, AFewBytesThatClaimAWholePlaneAreRefusedBeforeItIsAllocated)
{
	// Without the hooks the size of an allocation cannot be observed, so the test would prove
	// nothing.
	if (!LargestAllocation::available())
		GTEST_SKIP() << "needs a sanitizer's allocation hooks";
	// A Snappy section of a 16384 x 16384 DXT1 frame whose header claims its whole
	// plane (128 MB) and whose body is eight bytes.
	const size_t plane = size_t(4096) * 4096 * 8;
	std::vector<uint8_t> payload;
	// Snappy data begins with its unpacked length in groups of seven bits, lowest first, with the
	// top bit set while more follow. 134217728 is 2^27, which gives 0x80, 0x80, 0x80, 0x40.
	for (size_t n = plane; n; n >>= 7)
		payload.push_back(uint8_t((n & 0x7F) | (n >> 7 ? 0x80 : 0)));
	payload.insert(payload.end(), 8, 0);
	// Four length bytes and eight of body make 12, so the section length fits in the first header
	// byte.
	std::vector<uint8_t> sample = {uint8_t(payload.size()), 0, 0, 0xBB};
	sample.insert(sample.end(), payload.begin(), payload.end());
	LogCapture log;
	ZelHapFrame frame;
	LargestAllocation largest;
	EXPECT_FALSE(ZelHapFrame_unpack(sample.data(), sample.size(), ZelHapFourCc('H', 'a', 'p', '1'), 16384, 16384, &frame));
	// Refusal alone is not enough: the limit of 1 MB catches an unpack that reserves the claimed
	// 128 MB first and fails afterwards.
	EXPECT_LT(largest.bytes(), size_t(1) << 20) << "the claimed plane was allocated";
	EXPECT_TRUE(log.contains("Couldn't unpack a"));
}

TEST(HapKinds, OnlyTheFourKindsAreReadAsHap)
{
	for (const char *kind : {"Hap1", "Hap5", "HapY", "HapM"})
		EXPECT_TRUE(ZelHap_isHapSubType(ZelHapFourCc(kind[0], kind[1], kind[2], kind[3]))) << kind;
	// HapA and Hap7 show that the prefix alone does not qualify, and hap1 that the case of the
	// letters counts.
	for (const char *kind : {"HapA", "Hap7", "avc1", "hap1"})
		EXPECT_FALSE(ZelHap_isHapSubType(ZelHapFourCc(kind[0], kind[1], kind[2], kind[3]))) << kind;
}

}  // namespace
