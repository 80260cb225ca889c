// GPU images: makers, upload and read-back, the CPU cache, comparison, summary, texture settings.

#include "ZelImage.h"

#include "ZelGlPool.h"
#include "ZelHeap.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Makes images from CPU buffers, from row callbacks and from existing textures, then checks the
// bytes read back, the log messages, the free callbacks and the pool counts. The upload helper
// gives the image a heap copy of the test's bytes with a callback that frees it, and returns the
// image already retained, so the tests release it themselves. Buffers got from an image belong to
// its cache and are used only before that release. Where a function needs just the fields of an
// image, a zeroed _ZelImage record stands in for one with a texture. Log captures begin shortly
// before the calls whose messages are looked for.
std::string takeText(char *text)
{
	std::string result = text ? text : "(null)";
	free(text);
	return result;
}

/// A malloc'ed copy of `bytes`.
void *heapCopy(const std::vector<unsigned char> &bytes)
{
	// The copy outlives the vector: the image may keep the buffer as a cached read-back until it
	// is freed itself.
	void *copy = malloc(bytes.size());
	memcpy(copy, bytes.data(), bytes.size());
	return copy;
}

// A bytesPerRow of 0 means that rows follow each other without padding. The returned image carries
// one reference, which the caller has to release.
ZelImage upload(const std::vector<unsigned char> &bytes, GLenum format, uint32_t width, uint32_t height, uint32_t bytesPerRow = 0, ZelImageColorDepth depth = ZelImageColorDepth_8)
{
	ZelImage image = ZelImage_makeFromBufferWithStride(heapCopy(bytes), format, width, height, bytesPerRow, depth, [](void *b) { free(b); });
	ZelImage_retain(image);
	return image;
}

class ZelImageTest : public ::testing::Test
{
protected:
	void SetUp() override { ASSERT_NE(ZelGlContext_getShared(), nullptr); }
};
}

TEST_F(ZelImageTest, MakersRefuseZeroNamesAndSizes)
{
	// The name or one side is zero in each of these calls, and each alone is enough for a refusal.
	EXPECT_EQ(ZelImage_make(0, GL_RGBA, 640, 480), nullptr);
	EXPECT_EQ(ZelImage_make(5, GL_RGBA, 0, 480), nullptr);
	EXPECT_EQ(ZelImage_make(5, GL_RGBA, 640, 0), nullptr);
	LogCapture log;
	EXPECT_EQ(ZelImage_make(5, GL_RGBA, 70000, 10), nullptr);
	EXPECT_TRUE(log.contains("larger than textures can be"));

	int calls = 0;
	// On the stack, so it could not be freed; a refused maker leaves the buffer with the caller
	// and does not call back.
	unsigned char pixel[4] = {};
	EXPECT_EQ(ZelImage_makeFromBuffer(pixel, GL_BGRA, 0, 1, ZelImageColorDepth_8, [&](void *) { ++calls; }), nullptr);
	EXPECT_EQ(calls, 0);
}

TEST_F(ZelImageTest, UploadedBytesReadBackInEachFormat)
{
	// BGRA bytes keep the uploaded buffer as the GL_BGRA copy and read back as RGBA.
	std::vector<unsigned char> bgra = {1, 2, 3, 4, 10, 20, 30, 40, 'Z', 'e', 'l', 255, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
	// The rows need no padding: 3 pixels of 4 bytes make 12, and two rows make the 24 bytes given.
	ZelImage image = upload(bgra, GL_BGRA, 3, 2);
	ASSERT_NE(image, nullptr);
	EXPECT_EQ(image->glInternalFormat, (GLuint)GL_RGBA);
	// No RGBA copy exists yet, so this reads the texture. Red and blue change places: the first
	// pixel goes in as 1, 2, 3, 4 and comes out as 3, 2, 1, 4.
	const unsigned char *rgba = (const unsigned char *)ZelImage_getBuffer(image, GL_RGBA);
	ASSERT_NE(rgba, nullptr);
	for (size_t i = 0; i < bgra.size(); i += 4)
		EXPECT_EQ((std::vector<unsigned char>{rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]}),
			(std::vector<unsigned char>{bgra[i + 2], bgra[i + 1], bgra[i], bgra[i + 3]}));
	ZelImage_release(image);

	// RGBA bytes uploaded with padded rows read back tightly packed.
	std::vector<unsigned char> padded = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 0, 0, 0, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 0, 0, 0, 0};
	// Rows hold 12 bytes but start 16 apart, which is what an unpack alignment of 8 gives.
	image = upload(padded, GL_RGBA, 3, 2, 16);
	const unsigned char *packed = (const unsigned char *)ZelImage_getBuffer(image, GL_RGBA);
	ASSERT_NE(packed, nullptr);
	EXPECT_EQ(memcmp(packed, padded.data(), 12), 0);
	// The second row moves from byte 16 of the upload to byte 12 of the packed copy.
	EXPECT_EQ(memcmp(packed + 12, padded.data() + 16, 12), 0);
	ZelImage_release(image);

	// Luminance rows of 5 bytes, 8 apart.
	std::vector<unsigned char> luminance = {10, 20, 30, 40, 50, 0, 0, 0, 60, 70, 80, 90, 100, 0, 0, 0, 110, 120, 130, 140, 150};
	image = upload(luminance, GL_LUMINANCE, 5, 3, 8);
	EXPECT_EQ(image->glInternalFormat, (GLuint)GL_LUMINANCE8);
	// Rows of 5 bytes come back with no gap, 15 bytes in all; with GL's default pack alignment of
	// 4 each row would take 8.
	const unsigned char *grey = (const unsigned char *)ZelImage_getBuffer(image, GL_LUMINANCE);
	ASSERT_NE(grey, nullptr);
	EXPECT_EQ((std::vector<unsigned char>(grey, grey + 15)),
		(std::vector<unsigned char>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150}));
	ZelImage_release(image);

	// 32-bit floats.
	std::vector<float> floats = {0.f, 0.25f, 0.5f, 1.f, 0.125f, 0.75f, 0.375f, 0.0625f};
	std::vector<unsigned char> floatBytes((unsigned char *)floats.data(), (unsigned char *)floats.data() + floats.size() * 4);
	image = upload(floatBytes, GL_BGRA, 2, 1, 0, ZelImageColorDepth_32);
	EXPECT_EQ(image->glInternalFormat, (GLuint)GL_RGBA32F_ARB);
	EXPECT_EQ(ZelImage_getColorDepth(image), ZelImageColorDepth_32);
	// Asked for as GL_RGBA32F_ARB, the floats come back in the blue, green, red, alpha order of
	// the upload, unlike the GL_RGBA request above, which swaps red and blue.
	const float *read = (const float *)ZelImage_getBuffer(image, GL_RGBA32F_ARB);
	ASSERT_NE(read, nullptr);
	EXPECT_EQ(memcmp(read, floats.data(), floatBytes.size()), 0);
	ZelImage_release(image);
}

TEST_F(ZelImageTest, StridesPickAlignmentOrRowLengthAndTheCacheKey)
{
	std::vector<unsigned char> row = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 0, 0, 0};
	void *pixels = heapCopy(row);
	// 3 pixels × 4 bytes = 12, so the rows are tightly packed and the buffer can serve as the
	// GL_BGRA copy as it is.
	ZelImage image = ZelImage_makeFromBufferWithStride(pixels, GL_BGRA, 3, 1, 12, ZelImageColorDepth_8, [](void *b) { free(b); });
	ZelImage_retain(image);
	EXPECT_EQ(ZelImage_getBuffer(image, GL_BGRA), pixels);  // no read-back
	ZelImage_release(image);

	pixels = heapCopy(row);
	// With 4 bytes of padding the same buffer no longer has the packed layout that readers expect,
	// so it must not be handed out and a read-back takes its place.
	image = ZelImage_makeFromBufferWithStride(pixels, GL_BGRA, 3, 1, 16, ZelImageColorDepth_8, [](void *b) { free(b); });
	ZelImage_retain(image);
	const void *read = ZelImage_getBuffer(image, GL_BGRA);
	EXPECT_NE(read, pixels);
	EXPECT_EQ(memcmp(read, row.data(), 12), 0);
	ZelImage_release(image);

	// Odd rows that are whole pixels use a row length.
	std::vector<unsigned char> rgb(42);
	for (size_t i = 0; i < rgb.size(); ++i)
		rgb[i] = (unsigned char)(i + 1);
	// 5 pixels take 15 bytes, which the alignments 1, 2, 4 and 8 round to 15 or 16, never 21. But
	// 21 / 3 = 7 whole pixels, so a row length of 7 describes it.
	image = upload(rgb, GL_RGB, 5, 2, 21);
	ASSERT_NE(image, nullptr);
	const unsigned char *packed = (const unsigned char *)ZelImage_getBuffer(image, GL_RGB);
	ASSERT_NE(packed, nullptr);
	EXPECT_EQ(memcmp(packed, rgb.data(), 15), 0);
	EXPECT_EQ(memcmp(packed + 15, rgb.data() + 21, 15), 0);
	ZelImage_release(image);

	// Rows farther apart than one alignment step: a row length, not a wrong alignment.
	std::vector<unsigned char> wide(48);
	for (size_t i = 0; i < wide.size(); ++i)
		wide[i] = (unsigned char)(100 + i);
	// 12 used bytes can be aligned to 12 or 16, not to 24; a row length of 24 / 4 = 6 pixels does
	// it.
	image = upload(wide, GL_BGRA, 3, 2, 24);
	packed = (const unsigned char *)ZelImage_getBuffer(image, GL_BGRA);
	ASSERT_NE(packed, nullptr);
	EXPECT_EQ(memcmp(packed + 12, wide.data() + 24, 12), 0);
	ZelImage_release(image);

	LogCapture log;
	int frees = 0;
	unsigned char bad[40] = {};
	// 17 bytes are neither 15 rounded up to an alignment nor a whole number of 3-byte pixels; 2
	// are left over.
	EXPECT_EQ(ZelImage_makeFromBufferWithStride(bad, GL_RGB, 5, 1, 17, ZelImageColorDepth_8, [&](void *) { ++frees; }), nullptr);
	// 12 bytes are fewer than the 15 a row needs, so the rows would overlap.
	EXPECT_EQ(ZelImage_makeFromBufferWithStride(bad, GL_RGB, 5, 2, 12, ZelImageColorDepth_8, [&](void *) { ++frees; }), nullptr);
	// Both buffers are still the caller's, as after any refusal.
	EXPECT_EQ(frees, 0);
	std::vector<std::string> expected = {"Not sure how to handle this stride:", "\t5x1", "\tbytesPerRow   = 17", "\tbytesPerPixel = 3", "\tleftoverBytes = 2"};
	std::vector<ZelLogRecord> lines = log.lines();
	// At least, not exactly: the second refused call may add lines after those of the first, which
	// are the ones compared.
	ASSERT_GE(lines.size(), expected.size());
	for (size_t i = 0; i < expected.size(); ++i)
		EXPECT_EQ(lines[i].message, expected[i]);
}

TEST_F(ZelImageTest, TheCacheKeepsOneBufferPerFormatAndFreesItWithTheImage)
{
	int frees = 0;
	void *pixels = malloc(4 * 4 * 4);
	memset(pixels, 0x80, 64);
	// The callback counts as well as frees, which shows both when and how often the buffer is let
	// go.
	ZelImage image = ZelImage_makeFromBuffer(pixels, GL_BGRA, 4, 4, ZelImageColorDepth_8, [&](void *b) { ++frees; free(b); });
	ZelImage_retain(image);
	const void *first = ZelImage_getBuffer(image, GL_LUMINANCE);
	ASSERT_NE(first, nullptr);
	// The second request is answered from the cache, so the pointer is the same.
	EXPECT_EQ(ZelImage_getBuffer(image, GL_LUMINANCE), first);

	// Readers inside and outside GL blocks at once: the locks are always taken in one order.
	std::vector<std::thread> threads;
	std::atomic<int> nulls{0};
	// Neither GL_BGRA nor GL_LUMINANCE is listed, as both are cached by now; each format here has
	// to be read by whichever thread comes first.
	const GLenum formats[] = {GL_RGBA, GL_RGB, GL_BGR, GL_LUMINANCE_ALPHA, GL_RGBA16F_ARB, GL_RGBA32F_ARB, GL_R16, GL_RGBA16I_EXT};
	for (int t = 0; t < 8; ++t)
		threads.emplace_back([&, t] {
			for (GLenum format : formats)
			{
				const void *a = nullptr, *b = nullptr;
				// Odd threads already hold the GL lock when they ask, even ones do not. If the
				// image took its own lock before the GL's, one of each kind could wait for the
				// other for ever.
				if (t % 2)
					ZelGlContext_perform([&](ZelGlContext) { a = ZelImage_getBuffer(image, format); });
				else
					a = ZelImage_getBuffer(image, format);
				b = ZelImage_getBuffer(image, format);
				// Counts a failed read and also a second buffer for the same format, which would
				// mean that two threads had each stored their own.
				if (!a || a != b)
					++nulls;
			}
		});
	for (std::thread &thread : threads)
		thread.join();
	EXPECT_EQ(nulls.load(), 0);
	// The reads only added buffers; the uploaded one is still in the cache.
	EXPECT_EQ(frees, 0);
	ZelImage_release(image);
	// Already freed when the release returns, and just once.
	EXPECT_EQ(frees, 1);

	LogCapture log;
	image = upload(std::vector<unsigned char>(4), GL_BGRA, 1, 1);
	// An unknown format gives null and a message instead of a buffer in some other layout.
	EXPECT_EQ(ZelImage_getBuffer(image, GL_RGBA16), nullptr);
	EXPECT_TRUE(log.contains("Error: Unknown format GL_RGBA16."));
	EXPECT_EQ(ZelImage_getBuffer(nullptr, GL_BGRA), nullptr);
	ZelImage_release(image);
}

// Band by band: each band is asked for once, in order, with the last one
// shorter; the texture holds every band in its place, and a failed band gives
// no image and no further calls. Both ways: written in the texture's own
// storage (where the pool offers it) and uploaded band by band.
TEST_F(ZelImageTest, ImagesMadeBandByBandHoldEveryRowInPlace)
{
	for (bool inPlace : {true, false})
	{
		SCOPED_TRACE(inPlace ? "written in place" : "uploaded");
		// This setting is global to the pool, so it is turned back on after the loop.
		ZelGlTexturePool_setWritingAllowed(inPlace);
		// 7 rows in bands of 3 make bands of 3, 3 and 1.
		constexpr uint32_t width = 5, height = 7, bandRows = 3;
		// Gives neighbouring rows, columns and channels different values, so a shifted or swapped
		// band shows. The largest, 6 × 40 + 4 × 7 + 3 = 271, wraps to 15, and the check below
		// wraps the same way.
		auto byteOf = [](uint32_t row, uint32_t column, uint32_t channel) { return (unsigned char)(row * 40 + column * 7 + channel); };
		std::vector<std::pair<uint32_t, uint32_t>> bands;
		// Other written textures may be idle already, so only the change is checked.
		size_t idleWritten = ZelGlTexturePool_getIdleWrittenCount();
		// `pixels` points at the first row of the band, not of the image, so the row index starts
		// at 0 for each band while the values use firstRow + row. Rows must be stepped by the
		// bytesPerRow passed in, which need not be width × 4.
		ZelImage image = ZelImage_makeFromRows(GL_RGBA, width, height, ZelImageColorDepth_8, bandRows, [&](uint32_t firstRow, uint32_t rowCount, void *pixels, size_t bytesPerRow) {
			bands.emplace_back(firstRow, rowCount);
			for (uint32_t row = 0; row < rowCount; ++row)
				for (uint32_t column = 0; column < width; ++column)
					for (uint32_t channel = 0; channel < 4; ++channel)
						static_cast<unsigned char *>(pixels)[row * bytesPerRow + column * 4 + channel] = byteOf(firstRow + row, column, channel);
			return true;
		});
		ASSERT_NE(image, nullptr);
		ZelImage_retain(image);
		EXPECT_EQ(bands, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 3}, {3, 3}, {6, 1}}));
		EXPECT_EQ(image->glInternalFormat, (GLuint)ZelImageColorDepth_getGlInternalFormat(GL_RGBA, ZelImageColorDepth_8));
		auto *readBack = static_cast<const unsigned char *>(ZelImage_getBuffer(image, GL_RGBA));
		ASSERT_NE(readBack, nullptr);
		// Counts differences instead of checking each byte, so a misplaced band gives one failure
		// and not dozens.
		int wrong = 0;
		for (uint32_t row = 0; row < height; ++row)
			for (uint32_t column = 0; column < width; ++column)
				for (uint32_t channel = 0; channel < 4; ++channel)
					wrong += readBack[(row * width + column) * 4 + channel] != byteOf(row, column, channel);
		EXPECT_EQ(wrong, 0);
		ZelImage_release(image);
		// A texture written in place goes back to the written ones.
		EXPECT_EQ(ZelGlTexturePool_getIdleWrittenCount(), idleWritten + (ZelGlTexturePool_canWrite() ? 1 : 0));

		int calls = 0;
		// The callback succeeds for the first band and fails for the second, so the third must not
		// be asked for and the count stops at 2.
		EXPECT_EQ(ZelImage_makeFromRows(GL_RGBA, width, height, ZelImageColorDepth_8, bandRows, [&](uint32_t, uint32_t, void *, size_t) { return ++calls < 2; }), nullptr);
		EXPECT_EQ(calls, 2);
		LogCapture log;
		// A band height of 0 could never get through the image, so it is refused before the
		// callback runs. The same goes for a width of 0 below; the count stays at 2.
		EXPECT_EQ(ZelImage_makeFromRows(GL_RGBA, width, height, ZelImageColorDepth_8, 0, [&](uint32_t, uint32_t, void *, size_t) { return ++calls > 0; }), nullptr);
		EXPECT_EQ(ZelImage_makeFromRows(GL_RGBA, 0, height, ZelImageColorDepth_8, bandRows, [&](uint32_t, uint32_t, void *, size_t) { return ++calls > 0; }), nullptr);
		EXPECT_EQ(calls, 2);
		EXPECT_TRUE(log.contains("No rows to upload."));
	}
	ZelGlTexturePool_setWritingAllowed(true);
}

TEST_F(ZelImageTest, DepthImagesReadOnlyAsSixteenBitDepth)
{
	GLuint texture = 0;
	std::vector<uint16_t> depths = {0, 1000, 40000, 65535};
	ZelGlContext_perform([&](ZelGlContext context) {
		texture = ZelGlTexturePool_use(context, ZelGlTexturePool_Allocate, GL_TEXTURE_2D, GL_DEPTH_COMPONENT16, 2, 2, GL_DEPTH_COMPONENT, nullptr);
		glBindTexture(GL_TEXTURE_2D, texture);
		// Two 16-bit values make rows of 4 bytes, which fits GL's default unpack alignment.
		glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 2, 2, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, depths.data());
		glBindTexture(GL_TEXTURE_2D, 0);
	});
	ASSERT_NE(texture, 0u);
	ZelImage image = ZelImage_make(texture, GL_DEPTH_COMPONENT16, 2, 2);
	ZelImage_retain(image);
	LogCapture log;
	// Depth is not converted to colour: the request fails and the message names the one format
	// that works.
	EXPECT_EQ(ZelImage_getBuffer(image, GL_BGRA), nullptr);
	EXPECT_TRUE(log.contains("Error: Image has format GL_DEPTH_COMPONENT, which must be fetched as GL_DEPTH_COMPONENT16."));
	const uint16_t *read = (const uint16_t *)ZelImage_getBuffer(image, GL_DEPTH_COMPONENT16);
	ASSERT_NE(read, nullptr);
	// Exact equality, including the ends 0 and 65535: the values are stored and read as 16 bits
	// with no scaling between.
	EXPECT_EQ((std::vector<uint16_t>(read, read + 4)), depths);
	EXPECT_EQ(ZelImage_getColorDepth(image), ZelImageColorDepth_16);
	ZelImage_release(image);

	// Every depth format is refused so, before anything is read.
	for (GLuint internalFormat : {GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT32, GL_DEPTH_COMPONENT32F})
	{
		// There is no texture behind this record, so the refusal has to come from the internal
		// format alone.
		_ZelImage record{};
		record.glInternalFormat = internalFormat;
		LogCapture refused;
		EXPECT_EQ(ZelImage_getBuffer(&record, GL_RGBA), nullptr) << internalFormat;
		EXPECT_TRUE(refused.contains("which must be fetched as GL_DEPTH_COMPONENT16")) << internalFormat;
	}
}

TEST_F(ZelImageTest, ImagesOnOneTextureShareItsUsesAndClientsGetTheirTexturesBack)
{
	GLuint texture = 0;
	ZelGlContext_perform([&](ZelGlContext) {
		// Generated by the test and not taken from the pool, so that it is truly the client's.
		glGenTextures(1, &texture);
		glBindTexture(GL_TEXTURE_RECTANGLE, texture);
		glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA, 6, 4, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
		glBindTexture(GL_TEXTURE_RECTANGLE, 0);
	});
	int calls = 0;
	_ZelImage seen{};
	int context = 0;
	// The callback copies the fields it wants to check while the record is in its hands; the test
	// looks at them after the image has gone.
	ZelImage a = ZelImage_makeClientOwnedGlTextureRectangle(texture, GL_RGBA, 6, 4, [&](ZelImage record) {
		++calls;
		seen.glTextureName = record->glTextureName;
		seen.glTextureTarget = record->glTextureTarget;
		seen.pixelsWide = record->pixelsWide;
		seen.pixelsHigh = record->pixelsHigh;
		// The address of a local variable serves as a recognisable value; nothing is read through
		// it.
		seen.freeCallbackContext = record->freeCallbackContext;
	}, &context);
	ASSERT_NE(a, nullptr);
	EXPECT_EQ(a->glTextureTarget, (unsigned long)GL_TEXTURE_RECTANGLE);
	ZelImage b = ZelImage_make(texture, GL_RGBA, 6, 4);
	// Both images must name the same target as well as the same texture.
	b->glTextureTarget = GL_TEXTURE_RECTANGLE;
	ZelImage_retain(a);
	ZelImage_retain(b);
	EXPECT_TRUE(ZelImage_areEqual(a, b));  // one texture: equal without reading
	ZelImage_release(a);
	// The second image still uses the texture, so the client does not get it back yet.
	EXPECT_EQ(calls, 0);

	// Freeing needs no GL lock: it finishes while another thread holds it.
	std::promise<void> holding, done;
	// Keeps the GL lock until `done` is set; the ten-second limit means it cannot wait for ever.
	std::thread holder([&] {
		ZelGlContext_perform([&](ZelGlContext) {
			holding.set_value();
			done.get_future().wait_for(std::chrono::seconds(10));
		});
	});
	// Goes on only once the other thread is inside its GL block, so the release below really
	// happens while the lock is held.
	holding.get_future().wait();
	ZelImage_release(b);
	done.set_value();
	holder.join();

	// One call for two images, made at the last release. Although that was the release of the
	// second image, the record carries the context given with the first.
	EXPECT_EQ(calls, 1);
	EXPECT_EQ(seen.glTextureName, texture);
	EXPECT_EQ(seen.glTextureTarget, (unsigned long)GL_TEXTURE_RECTANGLE);
	EXPECT_EQ(seen.pixelsWide, 6u);
	EXPECT_EQ(seen.pixelsHigh, 4u);
	EXPECT_EQ(seen.freeCallbackContext, &context);
	// The texture still exists and is the client's, so the test deletes it.
	ZelGlContext_perform([&](ZelGlContext) { glDeleteTextures(1, &texture); });
}

TEST_F(ZelImageTest, EqualityOrderEmptinessAndBlackness)
{
	EXPECT_TRUE(ZelImage_areEqual(nullptr, nullptr));
	std::vector<unsigned char> greyBgra = {50, 50, 50, 255, 200, 200, 200, 255};
	std::vector<unsigned char> grey = {50, 200};
	ZelImage colour = upload(greyBgra, GL_BGRA, 2, 1);
	ZelImage luminance = upload(grey, GL_LUMINANCE, 2, 1);
	// Differs from the first image only in one red byte, 52 instead of 50.
	ZelImage other = upload({50, 50, 52, 255, 200, 200, 200, 255}, GL_BGRA, 2, 1);
	ZelImage taller = upload(std::vector<unsigned char>(16), GL_BGRA, 2, 2);
	EXPECT_FALSE(ZelImage_areEqual(colour, nullptr));
	// An image with colour channels and a grey one count as equal when their pixels show the same;
	// both orders are tried because the formats differ.
	EXPECT_TRUE(ZelImage_areEqual(colour, luminance));
	EXPECT_TRUE(ZelImage_areEqual(luminance, colour));
	EXPECT_FALSE(ZelImage_areEqual(colour, other));
	// The difference is exactly 2, so the tolerance is inclusive: 2 accepts it and 1 does not.
	EXPECT_TRUE(ZelImage_areEqualWithinTolerance(colour, other, 2));
	EXPECT_FALSE(ZelImage_areEqualWithinTolerance(colour, other, 1));
	// A different size is enough to make images unequal.
	EXPECT_FALSE(ZelImage_areEqual(colour, taller));

	// Null sorts after every image and is not less than itself, as a strict order needs.
	EXPECT_TRUE(ZelImage_isLessThan(colour, nullptr));
	EXPECT_FALSE(ZelImage_isLessThan(nullptr, colour));
	EXPECT_FALSE(ZelImage_isLessThan(nullptr, nullptr));
	_ZelImage a{}, b{}, c{};
	a.pixelsWide = 100, a.pixelsHigh = 50;
	b.pixelsWide = 100, b.pixelsHigh = 60;
	c.pixelsWide = 101, c.pixelsHigh = 10;
	EXPECT_TRUE(ZelImage_isLessThan(&a, &b));
	// Width decides before height, and area plays no part: 100x50 comes before 101x10 although it
	// has more pixels.
	EXPECT_TRUE(ZelImage_isLessThan(&a, &c));
	EXPECT_FALSE(ZelImage_isLessThan(&c, &a));

	EXPECT_TRUE(ZelImage_isEmpty(nullptr));
	EXPECT_TRUE(ZelImage_isEmpty(taller));  // all transparent
	EXPECT_FALSE(ZelImage_isEmpty(colour));
	// Null counts as empty, but not as black or transparent.
	EXPECT_FALSE(ZelImage_isBlackOrTransparent(nullptr, 0));
	EXPECT_TRUE(ZelImage_isBlackOrTransparent(taller, 0));
	EXPECT_FALSE(ZelImage_isBlackOrTransparent(colour, 100));
	// The brightest channel is 200, so a limit of 200 still passes and 100 does not: the limit
	// itself is allowed.
	EXPECT_TRUE(ZelImage_isBlackOrTransparent(colour, 200));
	EXPECT_FALSE(ZelImage_isPopulated(nullptr));
	EXPECT_TRUE(ZelImage_isPopulated(colour));

	for (ZelImage image : {colour, luminance, other, taller})
		ZelImage_release(image);
}

TEST_F(ZelImageTest, SummaryColourDepthAndTextureSettings)
{
	EXPECT_EQ(takeText(ZelImage_getSummary(nullptr)), "No image");
	ZelImage image = upload(std::vector<unsigned char>(1920 * 1080 * 4, 0x40), GL_BGRA, 1920, 1080);
	ASSERT_NE(image, nullptr);
	// The texture name differs from run to run, so it is taken from the image.
	EXPECT_EQ(takeText(ZelImage_getSummary(image)),
		"<div>1920×1080 pixels @ 1x</div>\n<div>RGBA, each channel 8-bit unsigned integer</div>\n<div>OpenGL: GL_TEXTURE_2D, GL_RGBA, ID "
			+ std::to_string(image->glTextureName) + "</div>");

	EXPECT_EQ(ZelImage_getWrapMode(image), ZelImageWrapMode_ClampEdge);  // as the pool hands it out
	for (ZelImageWrapMode mode : {ZelImageWrapMode_None, ZelImageWrapMode_Repeat, ZelImageWrapMode_MirroredRepeat, ZelImageWrapMode_ClampEdge})
	{
		ZelImage_setWrapMode(image, mode);
		EXPECT_EQ(ZelImage_getWrapMode(image), mode);
	}
	// A value that is none of the modes falls back to None. The wrap setting read from GL further
	// down depends on this being the last mode set.
	ZelImage_setWrapMode(image, (ZelImageWrapMode)9);
	EXPECT_EQ(ZelImage_getWrapMode(image), ZelImageWrapMode_None);

	// Mode 0 has to set both filters to nearest.
	ZelImage_setSamplingMode(image, 0);
	GLint minFilter = 0, magFilter = 0, wrapT = 0;
	ZelGlContext_perform([&](ZelGlContext) {
		glBindTexture(GL_TEXTURE_2D, image->glTextureName);
		glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
		glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
		glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
		glBindTexture(GL_TEXTURE_2D, 0);
	});
	EXPECT_EQ(minFilter, GL_NEAREST);
	EXPECT_EQ(magFilter, GL_NEAREST);
	// The border clamp is how None looks in GL, left by the fallback above; setting the sampling
	// mode must not change it.
	EXPECT_EQ(wrapT, GL_CLAMP_TO_BORDER);
	ZelImage_release(image);

	struct { GLuint internalFormat; ZelImageColorDepth depth; } rows[] = {
		{GL_LUMINANCE8, ZelImageColorDepth_8}, {GL_RGB, ZelImageColorDepth_8}, {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, ZelImageColorDepth_8},
		{GL_LUMINANCE16F_ARB, ZelImageColorDepth_16}, {GL_DEPTH_COMPONENT, ZelImageColorDepth_16}, {GL_RGBA16F_ARB, ZelImageColorDepth_16},
		{GL_LUMINANCE_ALPHA32F_ARB, ZelImageColorDepth_32}, {GL_RGB32F_ARB, ZelImageColorDepth_32},
	};
	for (const auto &row : rows)
	{
		_ZelImage record{};
		// The format is the only field filled in, so the depth has to follow from it alone.
		// Compressed formats count as 8 bits, and the unsized depth format as 16, in line with how
		// depth is read back.
		record.glInternalFormat = row.internalFormat;
		EXPECT_EQ(ZelImage_getColorDepth(&record), row.depth) << row.internalFormat;
	}
	// No image gives the same answer as an unknown format, 8 bits, so callers always get a usable
	// depth.
	EXPECT_EQ(ZelImage_getColorDepth(nullptr), ZelImageColorDepth_8);
	LogCapture log;
	_ZelImage unknown{};
	// The number is logged in hexadecimal, both bare and inside the format's description.
	unknown.glInternalFormat = 0x1234;
	EXPECT_EQ(ZelImage_getColorDepth(&unknown), ZelImageColorDepth_8);
	EXPECT_TRUE(log.contains("Error: Unknown glInternalFormat 1234 (unknown (0x1234))"));
}
