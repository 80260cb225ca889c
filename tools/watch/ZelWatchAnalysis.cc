/*
 * Turns raw measurements into times and numbers along two separate paths. Samples become click
 * times and brightness polls become flash edges; ZelWatch_pair matches those two lists into
 * offsets, a form ZelWatch_summarize can condense. For the frame code, ZelWatch_codeRows and
 * ZelWatch_codeWidth say which pixels to read and ZelWatch_decodeFrame turns them into a number.
 * No state is kept between calls, but the times given to ZelWatch_pair must share one clock.
 */
#include "ZelWatchAnalysis.h"

#include <algorithm>
#include <cmath>
#include <limits>

std::vector<double> ZelWatch_soundOnsets(const std::vector<float> &samples, double rate, double firstSampleTime, double quietSeconds,
										 float minimumPeak)
{
	std::vector<double> onsets;
	float peak = 0;
	for (float sample : samples)
		peak = std::max(peak, std::fabs(sample));
	if (peak < minimumPeak || rate <= 0)
		return onsets;
	const float threshold = 0.3f * peak;
	const double quietSamples = quietSeconds * rate;
	// The index of the last sample at or above the threshold; far enough back that the first loud sample counts.
	double lastLoud = -quietSamples - 1;
	for (size_t i = 0; i < samples.size(); ++i)
	{
		if (std::fabs(samples[i]) < threshold)
			continue;
		if (double(i) - lastLoud > quietSamples)
			onsets.push_back(firstSampleTime + double(i) / rate);
		// Moves on with every loud sample, reported or not, so quiet is measured from the end of a
		// sound. With 100 quiet samples required, loud samples at 0, 60 and 120 give one onset, at
		// 0.
		lastLoud = double(i);
	}
	return onsets;
}

std::vector<ZelWatchEdge> ZelWatch_flashOnsets(const std::vector<ZelWatchPoll> &polls, double quietSeconds, double minimumContrast)
{
	std::vector<ZelWatchEdge> edges;
	if (polls.size() < 2)
		return edges;
	auto [darkest, brightest] = std::minmax_element(polls.begin(), polls.end(), [](const ZelWatchPoll &a, const ZelWatchPoll &b) {
		return a.level < b.level;
	});
	if (brightest->level - darkest->level < minimumContrast)
		return edges;
	const double middle = (darkest->level + brightest->level) / 2;
	double lastBright = -std::numeric_limits<double>::infinity();
	// Starts at 1 because a rise needs a darker poll before it: a recording that opens bright
	// gives no edge for that first flash.
	for (size_t i = 1; i < polls.size(); ++i)
	{
		if (polls[i].level < middle)
			continue;
		bool rising = polls[i - 1].level < middle;
		if (rising && polls[i].start - lastBright > quietSeconds)
		{
			// The pixels changed after the last dark read began and before this read ended.
			double from = polls[i - 1].start, to = polls[i].end;
			// A dark poll starting at 1.000 and a bright one ending at 1.020 give 1.010, give or
			// take 0.010.
			edges.push_back({(from + to) / 2, (to - from) / 2});
		}
		lastBright = polls[i].end;
	}
	return edges;
}

ZelWatchPairs ZelWatch_pair(const std::vector<ZelWatchEdge> &flashes, const std::vector<double> &sounds, double maxDistance)
{
	ZelWatchPairs pairs;
	std::vector<bool> soundUsed(sounds.size(), false);
	auto nearest = [](const std::vector<double> &times, double time) {
		// An index of times.size() means "none"; on a tie the earlier entry stays.
		size_t best = times.size();
		for (size_t i = 0; i < times.size(); ++i)
			if (best == times.size() || std::fabs(times[i] - time) < std::fabs(times[best] - time))
				best = i;
		return best;
	};
	std::vector<double> flashTimes;
	for (const ZelWatchEdge &flash : flashes)
		flashTimes.push_back(flash.time);
	for (size_t f = 0; f < flashes.size(); ++f)
	{
		// The test for "none" must come first, as sounds[s] would be out of range. With flashes at
		// 1.0 and 2.0 and one sound at 1.9, only the second flash pairs, at offset -0.1.
		size_t s = nearest(sounds, flashTimes[f]);
		// A pair only when the flash and the sound are each other's nearest: a lost click pairs no neighbour's flash.
		if (s == sounds.size() || std::fabs(sounds[s] - flashTimes[f]) > maxDistance || nearest(flashTimes, sounds[s]) != f)
		{
			++pairs.unpairedFlashes;
			continue;
		}
		soundUsed[s] = true;
		pairs.offsets.push_back(sounds[s] - flashTimes[f]);
		pairs.flashTimes.push_back(flashTimes[f]);
	}
	pairs.unpairedSounds = size_t(std::count(soundUsed.begin(), soundUsed.end(), false));
	return pairs;
}

ZelWatchSummary ZelWatch_summarize(std::vector<double> values)
{
	ZelWatchSummary summary;
	summary.count = values.size();
	if (values.empty())
		return summary;
	std::sort(values.begin(), values.end());
	auto rank = [&](double fraction) {
		// For 1, 2, 3, 10 the lower quartile sits at position 0.75, giving 1.75.
		double position = fraction * double(values.size() - 1);
		size_t below = size_t(std::floor(position));
		size_t above = std::min(below + 1, values.size() - 1);
		return values[below] + (position - double(below)) * (values[above] - values[below]);
	};
	summary.median = rank(0.5);
	summary.lowerQuartile = rank(0.25);
	summary.upperQuartile = rank(0.75);
	summary.minimum = values.front();
	summary.maximum = values.back();
	return summary;
}

void ZelWatch_codeRows(int windowHeight, int *top, int *bottom)
{
	// The middle of rows 0 and 1 of 30.
	*top = windowHeight / (2 * ZelWatch_codeDivisions);
	*bottom = 3 * windowHeight / (2 * ZelWatch_codeDivisions);
}

int ZelWatch_codeWidth(int windowWidth)
{
	// Multiplying first keeps the remainder (width 100 gives 60, not 54) and matches the last
	// block's right edge in ZelWatch_decodeFrame.
	return ZelWatch_codeBlocks * windowWidth / ZelWatch_codeDivisions;
}

int ZelWatch_decodeFrame(const uint8_t *top, const uint8_t *bottom, int windowWidth, int minimumContrast)
{
	if (windowWidth < ZelWatch_codeDivisions * 2)
		return -1;
	int frame = 0;
	for (int block = 0; block < ZelWatch_codeBlocks; ++block)
	{
		// The middle half of the block: its edges are blurred by the scaling.
		int left = block * windowWidth / ZelWatch_codeDivisions, right = (block + 1) * windowWidth / ZelWatch_codeDivisions;
		int quarter = (right - left) / 4;
		int sumTop = 0, sumBottom = 0, count = 0;
		for (int x = left + quarter; x < right - quarter; ++x, ++count)
		{
			sumTop += top[x];
			sumBottom += bottom[x];
		}
		// Compares sums against the contrast times the pixel count, which avoids rounding an
		// average.
		if (count == 0 || std::abs(sumTop - sumBottom) < minimumContrast * count)
			return -1;
		bool one = sumTop > sumBottom;
		// Frame 5 has a brighter top in blocks 0 and 2 only, among the number's bits. The two
		// blocks after the bits must read 1, then 0.
		if (block < ZelWatch_codeBits)
			frame |= int(one) << block;
		else if (one != (block == ZelWatch_codeBits))
			return -1;
	}
	return frame;
}
