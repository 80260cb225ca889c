// Audio samples and audio device values: JSON, summaries, silence, equality and order, and their lists.

#include "ZelAudioInputDevice.h"
#include "ZelAudioOutputDevice.h"
#include "ZelAudioSamples.h"
#include "ZelList_ZelAudioOutputDevice.h"
#include "ZelList_ZelAudioSamples.h"

#include "ZelHeap.h"

#include "TypeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Copies the values into a newly allocated buffer. The result carries no reference yet, so each
// caller must retain and release it, pass it to drop, or append it to a list that takes ownership.
ZelAudioSamples samplesOf(std::vector<double> values, double rate = 0)
{
	ZelAudioSamples samples = ZelAudioSamples_alloc(static_cast<int64_t>(values.size()));
	for (size_t i = 0; i < values.size(); ++i)
		samples.samples[i] = values[i];
	samples.samplesPerSecond = rate;
	return samples;
}

/// Drops a new value the way a caller drops one it doesn't keep.
void drop(ZelAudioSamples samples)
{
	// The count goes from 0 to 1 and back to 0, and that fall to 0 is what frees the buffer.
	ZelAudioSamples_retain(samples);
	ZelAudioSamples_release(samples);
}
}

TEST(ZelAudioSamples, Constants)
{
	// Together these make one buffer last 512 / 48000 s, about 10.7 ms.
	EXPECT_EQ(ZelAudioSamples_bufferSize, 512);
	EXPECT_EQ(ZelAudioSamples_sampleRate, 48000.);
}

TEST(ZelAudioSamples, ReadsJson)
{
	struct Case
	{
		const char *json;
		// Must equal samples.size(), since the checking loop indexes both arrays up to this count.
		int64_t count;
		std::vector<double> samples;
		double rate;
	};
	// A missing or unusable field falls back to zero without spoiling the other one: the fourth
	// row loses its samples but still reads the text "inf" as an infinite rate. An object with
	// numeric keys is no substitute for an array, and a top-level value that isn't an object gives
	// the zero value.
	const Case cases[] = {
		{"{\"samples\":[]}", 0, {}, 0},
		{"{\"samplesPerSecond\":44100}", 0, {}, 44100},
		{"{\"samples\":[0.5,-0.25]}", 2, {0.5, -0.25}, 0},
		{"{\"samples\":null,\"samplesPerSecond\":\"inf\"}", 0, {}, INFINITY},  // not an array: no samples
		{"{\"samples\":{\"0\":1}}", 0, {}, 0},
		{"[1,2]", 0, {}, 0},
		{"7", 0, {}, 0},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.json);
		ZelAudioSamples samples = readJson(c.json, ZelAudioSamples_makeFromJson);
		// Has to stop the test on a mismatch, because the loop below would otherwise read past the
		// end of a shorter buffer.
		ASSERT_EQ(samples.sampleCount, c.count);
		// No samples means a null pointer, not a zero-length allocation.
		EXPECT_EQ(samples.samples == nullptr, c.count == 0);
		for (int64_t i = 0; i < c.count; ++i)
			EXPECT_EQ(samples.samples[i], c.samples[i]);
		EXPECT_EQ(samples.samplesPerSecond, c.rate);
		drop(samples);
	}
	// Passes a null JSON value directly, which differs from the parsed documents above.
	ZelAudioSamples none = ZelAudioSamples_makeFromJson(nullptr);
	EXPECT_EQ(none.sampleCount, 0);
	EXPECT_EQ(none.samples, nullptr);
}

TEST(ZelAudioSamples, WritesJsonAndSummary)
{
	// JSON has no number for NaN, so it is written as the text "nan"; whole numbers keep a decimal
	// point, as in -1.0.
	ZelAudioSamples samples = samplesOf({0.5, NAN, -1}, 48000);
	ZelAudioSamples_retain(samples);
	EXPECT_EQ(takeText(ZelAudioSamples_getString(samples)), "{\"samples\":[0.5,\"nan\",-1.0],\"samplesPerSecond\":48000.0}");
	EXPECT_EQ(takeText(ZelAudioSamples_getSummary(samples)), "3 samples @ 48 kHz");
	ZelAudioSamples_release(samples);

	// Has no buffer, so it needs neither retain nor release.
	ZelAudioSamples empty{0, nullptr, 0};
	EXPECT_EQ(takeText(ZelAudioSamples_getString(empty)), "{\"samples\":[],\"samplesPerSecond\":0.0}");
	EXPECT_EQ(takeText(ZelAudioSamples_getSummary(empty)), "0 samples @ 0 kHz");
	// The summary depends on the count and rate alone, so the samples are left unset. 44100
	// becomes 44.1 kHz, while 48000 above shows no decimals.
	ZelAudioSamples tone = ZelAudioSamples_alloc(512);
	tone.samplesPerSecond = 44100;
	EXPECT_EQ(takeText(ZelAudioSamples_getSummary(tone)), "512 samples @ 44.1 kHz");
	drop(tone);
}

TEST(ZelAudioSamples, SilenceAndPopulation)
{
	struct Case
	{
		std::vector<double> values;
		bool empty;
	};
	// The threshold is on the magnitude and is inclusive: 0.00009 is silence, 0.0001 of either
	// sign is sound.
	const Case cases[] = {
		{{}, true},
		{{0.00009, -0.00009, 0}, true},
		{{0, 0.0001}, false},
		{{-0.0001}, false},
		{{NAN, 0}, true},  // NaN doesn't end the walk
		{{NAN, 0.5}, false},
	};
	for (const Case &c : cases)
	{
		ZelAudioSamples samples = samplesOf(c.values);
		EXPECT_EQ(ZelAudioSamples_isEmpty(samples), c.empty) << c.values.size();
		// Populated looks only at the count, so it isn't the opposite of empty: three samples of
		// near silence are both empty and populated.
		EXPECT_EQ(ZelAudioSamples_isPopulated(samples), !c.values.empty());
		drop(samples);
	}
}

TEST(ZelAudioSamples, BuffersAreCountedAndFreedWithTheList)
{
	ZelAudioSamples samples = samplesOf({1, 2}, 48000);
	ZelList_ZelAudioSamples list = ZelListCreate_ZelAudioSamples();
	ZelList_ZelAudioSamples_retain(list);
	ZelListAppendValue_ZelAudioSamples(list, samples);
	// A fresh buffer starts at 0, so this 1 is the list's own reference.
	EXPECT_EQ(ZelHeap_getReferenceCount(samples.samples), 1);
	// Raises the count to 2, so that releasing the list leaves the buffer alive with 1.
	ZelAudioSamples_retain(samples);
	ZelList_ZelAudioSamples_release(list);
	EXPECT_EQ(ZelHeap_getReferenceCount(samples.samples), 1);
	ZelAudioSamples_release(samples);
	// A count of -1 tells that the buffer is gone; only its old address is used here.
	EXPECT_EQ(ZelHeap_getReferenceCount(samples.samples), -1);

	// A null list reads as a value without samples.
	EXPECT_EQ(ZelListGetValue_ZelAudioSamples(nullptr, 1).sampleCount, 0);
	// Each item lacks one field or both defaults apply on writing: unlike devices, samples are
	// written with every field present.
	ZelList_ZelAudioSamples read = readJson("[{\"samples\":[1]},{\"samplesPerSecond\":8000}]", ZelList_ZelAudioSamples_makeFromJson);
	ZelList_ZelAudioSamples_retain(read);
	EXPECT_EQ(takeText(ZelList_ZelAudioSamples_getString(read)),
			  "[{\"samples\":[1.0],\"samplesPerSecond\":0.0},{\"samples\":[],\"samplesPerSecond\":8000.0}]");
	ZelList_ZelAudioSamples_release(read);
}

namespace
{
// One row serves both device types, which share the short summary; the written JSON is checked for
// output devices only.
struct DeviceCase
{
	const char *json;
	const char *summary;
	const char *inputSummary;
	const char *shortSummary;
	const char *written;
};
}

TEST(ZelAudioDevice, JsonSummariesAndRoundTrip)
{
	// An id of 0 or more decides the summary first, then name and model, then the default. Details
	// follow the id only in rows with a name. A missing id stays unspecified and isn't written,
	// but a null id reads as 0 and so names device #0. A name that isn't text is dropped, while an
	// empty one is written back yet still summarized as the default.
	const DeviceCase cases[] = {
		{"{}", "The default audio output device", "The default audio input device", "Default", "{}"},
		{"42", "The default audio output device", "The default audio input device", "Default", "{}"},
		{"{\"name\":\"USB\"}", "The first audio output device whose name contains \"USB\"",
		 "The first audio input device whose name contains \"USB\"", "USB", "{\"name\":\"USB\"}"},
		{"{\"modelUid\":\"m1\"}", "The first audio output device whose model contains \"m1\"",
		 "The first audio input device whose model contains \"m1\"", "m1", "{\"modelUid\":\"m1\"}"},
		{"{\"modelUid\":\"m1\",\"name\":\"Desk\"}", "The first audio output device of the same model as \"Desk\"",
		 "The first audio input device of the same model as \"Desk\"", "Desk", "{\"modelUid\":\"m1\",\"name\":\"Desk\"}"},
		{"{\"id\":3}", "Audio output device #3", "Audio input device #3", "Device #3", "{\"id\":3}"},
		{"{\"id\":3,\"modelUid\":\"m1\",\"name\":\"Desk\",\"channelCount\":2}",
		 "Audio output device #3<br>Name: \"Desk\"<br>Model: \"m1\"<br>2 output channels",
		 "Audio input device #3<br>Name: \"Desk\"<br>Model: \"m1\"<br>2 input channels", "Desk",
		 "{\"id\":3,\"modelUid\":\"m1\",\"name\":\"Desk\",\"channelCount\":2}"},
		// A device without a model shows an empty one, never a null text.
		{"{\"id\":4,\"name\":\"Desk\",\"channelCount\":-1}", "Audio output device #4<br>Name: \"Desk\"<br>Model: \"\"<br>-1 output channels",
		 "Audio input device #4<br>Name: \"Desk\"<br>Model: \"\"<br>-1 input channels", "Desk", "{\"id\":4,\"name\":\"Desk\",\"channelCount\":-1}"},
		{"{\"id\":null,\"name\":7}", "Audio output device #0", "Audio input device #0", "Device #0", "{\"id\":0}"},
		{"{\"name\":\"\"}", "The default audio output device", "The default audio input device", "Default", "{\"name\":\"\"}"},
	};
	for (const DeviceCase &c : cases)
	{
		SCOPED_TRACE(c.json);
		ZelAudioOutputDevice output = readJson(c.json, ZelAudioOutputDevice_makeFromJson);
		// Holds the texts read from the JSON until the comparison with the second copy is done.
		ZelAudioOutputDevice_retain(output);
		EXPECT_EQ(takeText(ZelAudioOutputDevice_getSummary(output)), c.summary);
		EXPECT_EQ(takeText(ZelAudioOutputDevice_getShortSummary(output)), c.shortSummary);
		std::string written = takeText(ZelAudioOutputDevice_getString(output));
		EXPECT_EQ(written, c.written);
		ZelAudioOutputDevice back = readJson(written.c_str(), ZelAudioOutputDevice_makeFromJson);
		ZelAudioOutputDevice_retain(back);
		// Equality tells a null text from an empty one, so this also proves that absent texts stay
		// absent through the round trip.
		EXPECT_TRUE(ZelAudioOutputDevice_areEqual(output, back));
		ZelAudioOutputDevice_release(back);
		ZelAudioOutputDevice_release(output);

		ZelAudioInputDevice input = readJson(c.json, ZelAudioInputDevice_makeFromJson);
		ZelAudioInputDevice_retain(input);
		EXPECT_EQ(takeText(ZelAudioInputDevice_getSummary(input)), c.inputSummary);
		EXPECT_EQ(takeText(ZelAudioInputDevice_getShortSummary(input)), c.shortSummary);
		ZelAudioInputDevice_release(input);
	}
	ZelAudioOutputDevice none = ZelAudioOutputDevice_makeFromJson(nullptr);
	// Unspecified is -1 rather than 0, because 0 is a usable id.
	EXPECT_EQ(none.id, -1);
	EXPECT_EQ(none.name, nullptr);
	EXPECT_EQ(none.channelCount, 0);
}

TEST(ZelAudioDevice, EqualityAndOrder)
{
	ZelAudioOutputDevice a = ZelAudioOutputDevice_make(2, "m", "Desk", 2);
	ZelAudioOutputDevice renamed = ZelAudioOutputDevice_make(2, "m", "Other", 6);
	ZelAudioOutputDevice nullName = ZelAudioOutputDevice_make(-1, nullptr, nullptr, 0);
	ZelAudioOutputDevice emptyName = ZelAudioOutputDevice_make(-1, nullptr, "", 0);
	EXPECT_TRUE(ZelAudioOutputDevice_areEqual(a, ZelAudioOutputDevice_make(2, "m", "Desk", 2)));
	EXPECT_FALSE(ZelAudioOutputDevice_areEqual(a, renamed));
	// Changes the channel count alone; the renamed device above differs in name as well.
	EXPECT_FALSE(ZelAudioOutputDevice_areEqual(a, ZelAudioOutputDevice_make(2, "m", "Desk", 1)));
	EXPECT_FALSE(ZelAudioOutputDevice_areEqual(nullName, emptyName));
	// Null and empty names are unequal as values but describe the same default device.
	EXPECT_EQ(takeText(ZelAudioOutputDevice_getSummary(nullName)), takeText(ZelAudioOutputDevice_getSummary(emptyName)));
	// Only the id orders.
	EXPECT_FALSE(ZelAudioOutputDevice_isLessThan(a, renamed));
	// Neither comes before the other although they aren't equal, so order can't stand in for
	// equality.
	EXPECT_FALSE(ZelAudioOutputDevice_isLessThan(renamed, a));
	// The unspecified id -1 sorts ahead of real ids.
	EXPECT_TRUE(ZelAudioOutputDevice_isLessThan(nullName, a));

	// The list retains the texts of what it holds.
	ZelText name = ZelText_make("Kept");
	ZelList_ZelAudioOutputDevice list = ZelListCreate_ZelAudioOutputDevice();
	ZelList_ZelAudioOutputDevice_retain(list);
	// The device is never retained here, so the count of 1 checked next comes from the list.
	ZelListAppendValue_ZelAudioOutputDevice(list, ZelAudioOutputDevice_make(1, nullptr, name, 2));
	EXPECT_EQ(ZelHeap_getReferenceCount(name), 1);
	ZelList_ZelAudioOutputDevice_release(list);
	// The list held the only reference, so releasing it freed the name too.
	EXPECT_EQ(ZelHeap_getReferenceCount(name), -1);
}
