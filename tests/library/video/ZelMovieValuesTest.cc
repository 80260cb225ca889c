// Video frames, audio frames and the decoder choice: JSON, summaries, comparisons, reference counts.

#include "ZelAudioFrame.h"
#include "ZelList_ZelVideoOptimization.h"
#include "ZelVideoFrame.h"
#include "ZelVideoOptimization.h"

#include "ZelHeap.h"
#include "ZelIoSurfacePool.h"

#include "ImagePixels.h"
#include "LogCapture.h"
#include "TypeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

// Checks how video frames, audio frames and the decoder choice turn into JSON and summaries, and
// how they compare. Values travel a round trip: readJson hands parsed text to a makeFromJson
// function, and takeText collects what the writers return for comparison with exact text. Frames
// that carry an image or a channel list are retained after reading and released at the end, so the
// reference counts in between show who holds what. The tests share no variables.
TEST(ZelVideoFrame, JsonWithoutImage)
{
	ZelVideoFrame frame = readJson("{\"timestamp\":1.5}", ZelVideoFrame_makeFromJson);
	EXPECT_EQ(frame.image, nullptr);
	EXPECT_EQ(frame.timestamp, 1.5);
	EXPECT_EQ(frame.duration, 0);
	// JSON that isn't an object gives an empty frame, not a failure.
	for (const char *json : {"3", "[1]", "\"x\""})
	{
		ZelVideoFrame other = readJson(json, ZelVideoFrame_makeFromJson);
		EXPECT_EQ(other.image, nullptr);
		EXPECT_EQ(other.timestamp, 0);
	}
	EXPECT_EQ(ZelVideoFrame_makeFromJson(nullptr).duration, 0);

	// JSON has no number for NaN, so the timestamp travels as the string "nan". The check on the
	// way back uses isnan because NaN never equals itself.
	ZelVideoFrame nan = ZelVideoFrame_make(nullptr, NAN, 0.5);
	std::string text = takeText(ZelVideoFrame_getString(nan));
	EXPECT_EQ(text, "{\"image\":null,\"timestamp\":\"nan\",\"duration\":0.5}");
	EXPECT_TRUE(std::isnan(readJson(text.c_str(), ZelVideoFrame_makeFromJson).timestamp));
	EXPECT_EQ(takeText(ZelVideoFrame_getInterprocessString(nan)), text);
}

TEST(ZelVideoFrame, AnAddressNotHandedOutIsIgnored)
{
	// The capture must exist before the read, since the message is logged during it. A rejected
	// pointer costs only the image: the timestamp beside it is still read.
	LogCapture log;
	ZelVideoFrame frame = readJson("{\"image\":{\"pointer\":4096},\"timestamp\":2}", ZelVideoFrame_makeFromJson);
	EXPECT_EQ(frame.image, nullptr);
	EXPECT_EQ(frame.timestamp, 2);
	EXPECT_TRUE(log.contains("didn't hand out"));
}

TEST(ZelVideoFrame, JsonWrittenAndNeverReadKeepsNoImageAlive)
{
	ASSERT_NE(ZelGlContext_getShared(), nullptr);
	imagetest::Held image(imagetest::makeImage(1, 1, {{0, 0, 255, 255}}));
	ZelVideoFrame frame = ZelVideoFrame_make(image, 2, 0.5);
	// These texts are freed unread. If each write took a reference for a later reader, the count
	// would be 4 here, not 1.
	for (int i = 0; i < 3; ++i)
		free(ZelVideoFrame_getString(frame));
	EXPECT_EQ(ZelHeap_getReferenceCount(image.image), 1) << "writing takes no reference";

	std::string text = takeText(ZelVideoFrame_getString(frame));
	json_object *json = json_tokener_parse(text.c_str());
	ZelVideoFrame read = ZelVideoFrame_makeFromJson(json);
	// Ordinary JSON carries the image's address, so reading it yields the very same object, not a
	// copy.
	EXPECT_EQ(read.image, image.image);
	EXPECT_EQ(read.timestamp, 2);
	ZelVideoFrame_retain(read);
	json_object_put(json);
	EXPECT_EQ(ZelHeap_getReferenceCount(image.image), 2) << "the reader's own reference, and no other";
	ZelVideoFrame_release(read);
	EXPECT_EQ(ZelHeap_getReferenceCount(image.image), 1);
}

TEST(ZelVideoFrame, InterprocessJsonCarriesThePictureBySurface)
{
	ASSERT_NE(ZelGlContext_getShared(), nullptr);
	const imagetest::Bgra red{0, 0, 255, 255}, green{0, 255, 0, 255};
	imagetest::Held image(imagetest::makeImage(2, 1, {red, green}));
	image->scaleFactor = 2;
	// Taken before the text is written, so that the comparison at the end covers the surface the
	// text refers to. It is relative because other code may hold surfaces too.
	size_t busy = ZelIoSurfacePool_getBusyCount();
	std::string text = takeText(ZelVideoFrame_getInterprocessString(ZelVideoFrame_make(image, 1.25, 0.04)));
	// rfind with position 0 matches only at the start of the text. The surface's number varies, so
	// the rest is checked in pieces around it.
	EXPECT_EQ(text.rfind("{\"image\":{\"ioSurface\":", 0), 0u) << text;
	EXPECT_NE(text.find("\"pixelsWide\":2,\"pixelsHigh\":1,\"scaleFactor\":2"), std::string::npos) << text;
	EXPECT_NE(text.find("\"timestamp\":1.25,\"duration\":0.04"), std::string::npos) << text;
	EXPECT_EQ(ZelHeap_getReferenceCount(image.image), 1);

	// A reader gets a picture of its own, pixel for pixel.
	json_object *json = json_tokener_parse(text.c_str());
	ZelVideoFrame read = ZelVideoFrame_makeFromJson(json);
	json_object_put(json);
	ZelVideoFrame_retain(read);
	ASSERT_NE(read.image, nullptr);
	EXPECT_NE(read.image, image.image);
	EXPECT_EQ(read.image->scaleFactor, 2.f);
	std::vector<imagetest::Bgra> pixels = imagetest::pixelsOf(read.image);
	ASSERT_EQ(pixels.size(), 2u);
	// Tolerance 0 demands exact colours, and two different pixels would reveal swapped order or
	// channels.
	EXPECT_TRUE(imagetest::near(pixels[0], red, 0)) << pixels[0];
	EXPECT_TRUE(imagetest::near(pixels[1], green, 0)) << pixels[1];
	EXPECT_EQ(read.timestamp, 1.25);
	EXPECT_EQ(ZelIoSurfacePool_getBusyCount(), busy) << "the reader gave the surface back";
	ZelVideoFrame_release(read);
}

TEST(ZelVideoFrame, SummaryAndComparison)
{
	EXPECT_EQ(takeText(ZelVideoFrame_getSummary(ZelVideoFrame_make(nullptr, 2, 1. / 30))),
			  "No image<br />Timestamp: <tt>2.000</tt> seconds<br />Frame duration: <tt>0.033</tt> seconds");
	// The times differ by 0.000005, which equality forgives but the order doesn't. So two frames
	// can be equal and still have one less than the other.
	ZelVideoFrame a = ZelVideoFrame_make(nullptr, 1, 0.5), b = ZelVideoFrame_make(nullptr, 1.000005, 0.5);
	EXPECT_TRUE(ZelVideoFrame_areEqual(a, b));
	EXPECT_TRUE(ZelVideoFrame_isLessThan(a, b));  // the order has no tolerance
	EXPECT_FALSE(ZelVideoFrame_isLessThan(b, a));
	EXPECT_FALSE(ZelVideoFrame_isLessThan(a, a));
	// With equal timestamps the duration decides: 0.25 comes before 0.5.
	ZelVideoFrame shorter = ZelVideoFrame_make(nullptr, 1, 0.25);
	EXPECT_TRUE(ZelVideoFrame_isLessThan(shorter, a));
	EXPECT_FALSE(ZelVideoFrame_areEqual(shorter, a));
}

TEST(ZelAudioFrame, ComparisonJsonAndReferences)
{
	// Equality accepts a gap of 0.0009 s and refuses 0.002 s, so the tolerance lies between them.
	ZelAudioFrame a = ZelAudioFrame_make(nullptr, 1.0), near = ZelAudioFrame_make(nullptr, 1.0009), far = ZelAudioFrame_make(nullptr, 1.002);
	EXPECT_TRUE(ZelAudioFrame_areEqual(a, near));
	EXPECT_FALSE(ZelAudioFrame_areEqual(a, far));
	EXPECT_TRUE(ZelAudioFrame_isLessThan(a, far));
	EXPECT_FALSE(ZelAudioFrame_isLessThan(far, a));

	ZelAudioFrame read = readJson("{\"channels\":[{\"samples\":[0.25],\"samplesPerSecond\":48000}],\"timestamp\":0.5}", ZelAudioFrame_makeFromJson);
	ASSERT_NE(read.channels, nullptr);
	ZelAudioFrame_retain(read);
	EXPECT_EQ(ZelListGetCount_ZelAudioSamples(read.channels), 1u);
	EXPECT_EQ(takeText(ZelAudioFrame_getString(read)), "{\"channels\":[{\"samples\":[0.25],\"samplesPerSecond\":48000.0}],\"timestamp\":0.5}");
	EXPECT_EQ(takeText(ZelAudioFrame_getSummary(ZelAudioFrame_make(nullptr, 2))), "Empty list<br />Timestamp: <tt>2.000</tt> seconds");
	// The one reference is the retain above; reading and writing the frame left none behind.
	EXPECT_EQ(ZelHeap_getReferenceCount(read.channels), 1);
	ZelAudioFrame_release(read);
	// A missing "channels" key gives a null list, not an empty one.
	EXPECT_EQ(readJson("{}", ZelAudioFrame_makeFromJson).channels, nullptr);
}

TEST(ZelVideoOptimization, JsonSummaryAndAllowedValues)
{
	struct Case
	{
		const char *json;
		ZelVideoOptimization value;
	};
	// Names must match exactly, case included: "Random", an empty string and a number all fall
	// back to Forward.
	const Case cases[] = {{"\"auto\"", ZelVideoOptimization_Auto}, {"\"forward\"", ZelVideoOptimization_Forward},
						  {"\"random\"", ZelVideoOptimization_Random}, {"\"Random\"", ZelVideoOptimization_Forward},
						  {"\"\"", ZelVideoOptimization_Forward}, {"2", ZelVideoOptimization_Forward}};
	for (const Case &c : cases)
		EXPECT_EQ(readJson(c.json, ZelVideoOptimization_makeFromJson), c.value) << c.json;
	EXPECT_EQ(ZelVideoOptimization_makeFromJson(nullptr), ZelVideoOptimization_Forward);
	// Writing falls back differently from reading: a value outside the enum becomes "auto", while
	// unknown text is read as Forward.
	EXPECT_EQ(takeText(ZelVideoOptimization_getString(static_cast<ZelVideoOptimization>(7))), "\"auto\"");
	EXPECT_EQ(takeText(ZelVideoOptimization_getString(ZelVideoOptimization_Random)), "\"random\"");
	EXPECT_EQ(takeText(ZelVideoOptimization_getSummary(ZelVideoOptimization_Forward)), "Forward");
	EXPECT_EQ(takeText(ZelVideoOptimization_getSummary(static_cast<ZelVideoOptimization>(9))), "Auto");

	ZelList_ZelVideoOptimization allowed = ZelVideoOptimization_getAllowedValues();
	ZelList_ZelVideoOptimization_retain(allowed);
	EXPECT_EQ(takeText(ZelList_ZelVideoOptimization_getString(allowed)), "[\"auto\",\"forward\",\"random\"]");
	ZelList_ZelVideoOptimization_release(allowed);
}
