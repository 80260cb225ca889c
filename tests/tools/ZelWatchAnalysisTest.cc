// The arithmetic of the playback benchmarks' outside observer: click onsets in
// a recording, flash onsets in polled pixels, their pairing and summary, and the
// frame code read from a window's rows.

#include "ZelWatchAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <tuple>
#include <vector>

namespace
{

constexpr double Rate = 48000;

/// Silence with faint noise, and 10 ms clicks of a 1 kHz tone at `amplitude` starting at the given samples.
std::vector<float> recordingWithClicks(size_t length, const std::vector<size_t> &starts, float amplitude, double phase = 0)
{
	std::mt19937 random(7);
	std::uniform_real_distribution<float> noise(-0.0005f, 0.0005f);
	std::vector<float> samples(length);
	for (float &sample : samples)
		sample = noise(random);
	for (size_t start : starts)
		for (size_t i = 0; i < 480 && start + i < length; ++i)
			samples[start + i] += amplitude * float(std::cos(2 * M_PI * 1000 * double(i) / Rate + phase));
	return samples;
}

TEST(ZelWatchAnalysisTest, SoundOnsetsAreTheClicksStartsWhateverTheirLoudness)
{
	const std::vector<size_t> starts = {4800, 52800, 100800 + 17};
	// Loud, quiet (a player's volume at 40 %, cubed), and a click whose tone starts at a zero crossing.
	for (auto [amplitude, phase, slack] : {std::tuple{0.8f, 0.0, 0}, std::tuple{0.05f, 0.0, 0}, std::tuple{0.8f, -M_PI / 2, 3}})
	{
		std::vector<double> onsets = ZelWatch_soundOnsets(recordingWithClicks(144000, starts, amplitude, phase), Rate, 100.0, 0.3);
		ASSERT_EQ(onsets.size(), starts.size()) << "amplitude " << amplitude;
		for (size_t i = 0; i < starts.size(); ++i)
		{
			// A tone starting at zero reaches 30 % of its peak in a few samples.
			EXPECT_GE(onsets[i], 100.0 + double(starts[i]) / Rate - 1e-9);
			EXPECT_LE(onsets[i], 100.0 + double(starts[i] + slack) / Rate + 1e-9);
		}
	}
}

TEST(ZelWatchAnalysisTest, SoundOnsetsNeedAQuietStretchAndASound)
{
	// Two clicks 0.1 s apart are one onset when 0.3 s of quiet are asked for, two when 0.05 s are.
	std::vector<float> close = recordingWithClicks(48000, {4800, 9600}, 0.5f);
	EXPECT_EQ(ZelWatch_soundOnsets(close, Rate, 0, 0.3).size(), 1u);
	EXPECT_EQ(ZelWatch_soundOnsets(close, Rate, 0, 0.05).size(), 2u);
	// Noise alone, and nothing at all, are no clicks.
	EXPECT_TRUE(ZelWatch_soundOnsets(recordingWithClicks(48000, {}, 0), Rate, 0, 0.3).empty());
	EXPECT_TRUE(ZelWatch_soundOnsets({}, Rate, 0, 0.3).empty());
}

/// Polls every `period` s from `start`, each read taking `read` s, bright within the given spans.
std::vector<ZelWatchPoll> pollsOf(double start, double end, double period, double read, const std::vector<std::pair<double, double>> &bright,
								  double dark = 12, double light = 240)
{
	std::vector<ZelWatchPoll> polls;
	for (double t = start; t < end; t += period)
	{
		// The server reads the pixels in the middle of the request's round trip.
		double seen = t + read / 2;
		bool on = false;
		for (auto [from, to] : bright)
			on = on || (seen >= from && seen < to);
		polls.push_back({t, t + read, on ? light : dark});
	}
	return polls;
}

TEST(ZelWatchAnalysisTest, FlashOnsetsLieWithinTheirUncertaintyAndCountOncePerFlash)
{
	// Three flashes of 67 ms, polled every 2 ms: the first with a dark flicker inside it, the last one dimmer (a fade).
	std::vector<ZelWatchPoll> polls =
		pollsOf(10, 13, 0.002, 0.0003, {{10.5003, 10.530}, {10.535, 10.567}, {11.5011, 11.567}, {12.4999, 12.567}});
	for (ZelWatchPoll &poll : polls)
		if (poll.start > 12.4)
			poll.level = poll.level > 100 ? 150 : poll.level;
	std::vector<ZelWatchEdge> edges = ZelWatch_flashOnsets(polls, 0.3);
	ASSERT_EQ(edges.size(), 3u);
	for (auto [edge, truth] : {std::pair{edges[0], 10.5003}, std::pair{edges[1], 11.5011}, std::pair{edges[2], 12.4999}})
	{
		EXPECT_LE(std::fabs(edge.time - truth), edge.uncertainty + 1e-9);
		EXPECT_LE(edge.uncertainty, 0.0012);
	}
	// A poll that came 20 ms late widens the uncertainty of the flash it saw, and still holds the truth.
	std::vector<ZelWatchPoll> late = pollsOf(10, 11, 0.002, 0.0003, {{10.5003, 10.567}});
	late.erase(std::remove_if(late.begin(), late.end(), [](const ZelWatchPoll &p) { return p.start > 10.49 && p.start < 10.51; }), late.end());
	std::vector<ZelWatchEdge> wide = ZelWatch_flashOnsets(late, 0.3);
	ASSERT_EQ(wide.size(), 1u);
	EXPECT_GT(wide[0].uncertainty, 0.009);
	EXPECT_LE(std::fabs(wide[0].time - 10.5003), wide[0].uncertainty);
}

TEST(ZelWatchAnalysisTest, FlashOnsetsNeedContrastAndADarkPollBefore)
{
	// A picture that only shimmers has no flashes.
	EXPECT_TRUE(ZelWatch_flashOnsets(pollsOf(0, 2, 0.002, 0.0003, {{0.5, 0.6}}, 100, 140), 0.3).empty());
	// Bright from the first poll: the flash's start was not seen; the next one is.
	std::vector<ZelWatchEdge> edges = ZelWatch_flashOnsets(pollsOf(0, 2, 0.002, 0.0003, {{0, 0.067}, {1.0, 1.067}}), 0.3);
	ASSERT_EQ(edges.size(), 1u);
	EXPECT_NEAR(edges[0].time, 1.0, 0.002);
}

TEST(ZelWatchAnalysisTest, PairsAreMutualNearestWithinTheDistance)
{
	auto flashes = [](std::vector<double> times) {
		std::vector<ZelWatchEdge> edges;
		for (double t : times)
			edges.push_back({t, 0.001});
		return edges;
	};
	struct Case
	{
		const char *what;
		std::vector<double> flashes, sounds;
		std::vector<double> offsets;
		size_t unpairedFlashes, unpairedSounds;
		double maxDistance = 0.5;
	};
	const Case cases[] = {
		{"late and early sounds", {1, 2, 3}, {1.040, 1.985, 3.0}, {0.040, -0.015, 0.0}, 0, 0},
		{"a click lost", {1, 2, 3}, {1.2, 3.2}, {0.2, 0.2}, 1, 0},
		// Within reach of the second flash, the first click is still the first flash's: the second stays unpaired.
		{"a click lost, paired as far as a period", {1, 2, 3}, {1.2, 3.2}, {0.2, 0.2}, 1, 0, 1.0},
		{"a click too late", {1, 2}, {1.01, 2.6}, {0.01}, 1, 1},
		{"a sound with no flash", {2}, {1.0, 2.03}, {0.03}, 0, 1},
		{"nothing heard", {1, 2}, {}, {}, 2, 0},
	};
	for (const Case &c : cases)
	{
		ZelWatchPairs pairs = ZelWatch_pair(flashes(c.flashes), c.sounds, c.maxDistance);
		ASSERT_EQ(pairs.offsets.size(), c.offsets.size()) << c.what;
		for (size_t i = 0; i < c.offsets.size(); ++i)
			EXPECT_NEAR(pairs.offsets[i], c.offsets[i], 1e-9) << c.what;
		EXPECT_EQ(pairs.unpairedFlashes, c.unpairedFlashes) << c.what;
		EXPECT_EQ(pairs.unpairedSounds, c.unpairedSounds) << c.what;
	}
}

TEST(ZelWatchAnalysisTest, SummaryGivesMedianQuartilesAndExtremesOfUnsortedValues)
{
	ZelWatchSummary odd = ZelWatch_summarize({5, 1, 4, 2, 3});
	EXPECT_EQ(odd.count, 5u);
	EXPECT_DOUBLE_EQ(odd.median, 3);
	EXPECT_DOUBLE_EQ(odd.lowerQuartile, 2);
	EXPECT_DOUBLE_EQ(odd.upperQuartile, 4);
	EXPECT_DOUBLE_EQ(odd.minimum, 1);
	EXPECT_DOUBLE_EQ(odd.maximum, 5);
	ZelWatchSummary even = ZelWatch_summarize({0.04, 0.01, 0.03, 0.02});
	EXPECT_DOUBLE_EQ(even.median, 0.025);
	EXPECT_DOUBLE_EQ(even.lowerQuartile, 0.0175);
	EXPECT_EQ(ZelWatch_summarize({}).count, 0u);
}

/// The code's two rows for `frame` as a window `width` wide shows them: blocks of
/// dark and light, their edges blurred over `blur` pixels, dimmed to `light`.
void drawCode(int frame, int width, int blur, uint8_t light, std::vector<uint8_t> *top, std::vector<uint8_t> *bottom, bool swapMarkers = false)
{
	std::vector<double> bits(size_t(width), 0);
	for (int x = 0; x < width; ++x)
	{
		int block = x * ZelWatch_codeDivisions / width;
		bool one = block < ZelWatch_codeBits ? (frame >> block) & 1 : block == ZelWatch_codeBits;
		if (swapMarkers && block >= ZelWatch_codeBits && block < ZelWatch_codeBlocks)
			one = !one;
		bits[size_t(x)] = block < ZelWatch_codeBlocks && one ? 1 : 0;
	}
	top->assign(size_t(width), 0);
	bottom->assign(size_t(width), 0);
	for (int x = 0; x < width; ++x)
	{
		double sum = 0;
		int count = 0;
		for (int d = -blur; d <= blur; ++d)
			if (x + d >= 0 && x + d < width)
			{
				sum += bits[size_t(x + d)];
				++count;
			}
		double value = sum / count;
		bool inCode = x * ZelWatch_codeDivisions / width < ZelWatch_codeBlocks;
		(*top)[size_t(x)] = uint8_t(std::lround(8 + value * (light - 8)));
		(*bottom)[size_t(x)] = inCode ? uint8_t(std::lround(8 + (1 - value) * (light - 8))) : (*top)[size_t(x)];
	}
}

TEST(ZelWatchAnalysisTest, FrameCodeReadsBackAtEveryWindowWidthThroughBlurAndDimming)
{
	std::vector<uint8_t> top, bottom;
	for (int width : {960, 1280, 957, 480})
		for (int frame : {0, 1, 2, 150, 1023, 30000, 65535})
			for (auto [blur, light] : {std::pair{0, 235}, std::pair{3, 235}, std::pair{2, 120}})
			{
				drawCode(frame, width, blur, uint8_t(light), &top, &bottom);
				EXPECT_EQ(ZelWatch_decodeFrame(top.data(), bottom.data(), width), frame)
					<< "width " << width << " blur " << blur << " light " << light;
			}
	int topRow, bottomRow;
	ZelWatch_codeRows(540, &topRow, &bottomRow);
	EXPECT_EQ(topRow, 9);  // the middle of the first row of 18 pixels
	EXPECT_EQ(bottomRow, 27);
	EXPECT_EQ(ZelWatch_codeWidth(960), 576);
}

TEST(ZelWatchAnalysisTest, FrameCodeRefusesWhatIsNotTheCode)
{
	std::vector<uint8_t> top, bottom;
	// Markers the wrong way round (a picture upside down, or another pattern).
	drawCode(150, 960, 0, 235, &top, &bottom, true);
	EXPECT_EQ(ZelWatch_decodeFrame(top.data(), bottom.data(), 960), -1);
	// Faded nearly to black: too little contrast to tell the bits.
	drawCode(150, 960, 0, 40, &top, &bottom);
	EXPECT_EQ(ZelWatch_decodeFrame(top.data(), bottom.data(), 960), -1);
	// A picture twice the size read where the watcher expects one 960 wide: its blocks fall out of place.
	for (int frame : {0, 150, 256, 65535})
	{
		drawCode(frame, 1920, 0, 235, &top, &bottom);
		EXPECT_EQ(ZelWatch_decodeFrame(top.data(), bottom.data(), 960), -1) << frame;
	}
	// A plain picture, and a window too small to hold the code.
	std::vector<uint8_t> grey(960, 128);
	EXPECT_EQ(ZelWatch_decodeFrame(grey.data(), grey.data(), 960), -1);
	drawCode(5, 40, 0, 235, &top, &bottom);
	EXPECT_EQ(ZelWatch_decodeFrame(top.data(), bottom.data(), 40), -1);
}

}  // namespace
