#pragma once
/**
 * What a player shows and plays, read from outside it: the arithmetic of
 * `qoba-watch`, kept apart from the X display and the sound server so that it
 * can be checked on made-up signals.
 *
 * Every time is in seconds on one clock (CLOCK_MONOTONIC in the tool).
 *
 * - Sound onsets: the sink's recording, one channel of samples at a known
 *   rate whose first sample was heard at a known time; a click starts where the
 *   signal first reaches 30 % of the loudest sample after a quiet stretch.
 * - Flash onsets: the brightness of a small area of the screen, polled; each
 *   poll is the interval in which the X server read the pixels (from sending
 *   the request to receiving the reply). A flash starts between the last dark
 *   poll and the first bright one: its time is the middle of that span and its
 *   uncertainty half the span.
 * - Pairs: each flash with the nearest click within half a period; the offset
 *   is the click's time less the flash's (positive: the sound is late).
 * - The frame code: a row of blocks at the top-left of the benchmark movies
 *   that spells each frame's number, read from two rows of the window's pixels
 *   (see ZelWatch_decodeFrame).
 */

#include <cstddef>
#include <cstdint>
#include <vector>

/// Times where the samples' magnitude first reaches 30 % of the loudest one,
/// each after at least `quietSeconds` below that level; sample i is heard at
/// `firstSampleTime + i / rate`. Empty when the loudest sample is below
/// `minimumPeak` (nothing was played).
std::vector<double> ZelWatch_soundOnsets(const std::vector<float> &samples, double rate, double firstSampleTime, double quietSeconds,
										 float minimumPeak = 0.001f);

/// One read of the screen: the X server read the pixels at some time in
/// [start, end]; `level` is their brightness (0 to 255).
struct ZelWatchPoll
{
	double start = 0;
	double end = 0;
	double level = 0;
};

/// A change seen on the screen: at `time`, give or take `uncertainty`.
struct ZelWatchEdge
{
	double time = 0;
	double uncertainty = 0;
};

/// Where the brightness rises through the middle of its range (halfway between
/// the darkest and brightest polls), each at least `quietSeconds` after the
/// last poll above it. Empty when the polls differ by less than `minimumContrast`.
std::vector<ZelWatchEdge> ZelWatch_flashOnsets(const std::vector<ZelWatchPoll> &polls, double quietSeconds, double minimumContrast = 64);

/// Flashes paired with sounds: `offsets[i]` is the sound's time less the i-th
/// paired flash's; a flash with no sound within `maxDistance`, or whose nearest
/// sound is nearer another flash, stays unpaired.
struct ZelWatchPairs
{
	std::vector<double> offsets;
	std::vector<double> flashTimes;	 ///< the paired flashes, in order
	size_t unpairedFlashes = 0;
	size_t unpairedSounds = 0;
};
ZelWatchPairs ZelWatch_pair(const std::vector<ZelWatchEdge> &flashes, const std::vector<double> &sounds, double maxDistance);

/// Median, quartiles (linear between ranks) and extremes; all zero with count 0.
struct ZelWatchSummary
{
	size_t count = 0;
	double median = 0;
	double lowerQuartile = 0;
	double upperQuartile = 0;
	double minimum = 0;
	double maximum = 0;
};
ZelWatchSummary ZelWatch_summarize(std::vector<double> values);

/**
 * The frame code. In a movie of width W and height H the code is two rows of
 * `ZelWatch_codeBlocks` blocks from the top-left corner, each block W/30 wide
 * and each row H/30 tall. Block i of the top row is white where bit i of the
 * frame number is 1 (i < 16, lowest bit first), block 16 always white and
 * block 17 always black; the bottom row is the top row inverted. The code keeps
 * its proportions however the picture is scaled to fill the window.
 */
constexpr int ZelWatch_codeBlocks = 18;
constexpr int ZelWatch_codeBits = 16;
constexpr int ZelWatch_codeDivisions = 30;	///< blocks per width, rows per height

/// The window rows (pixels from its top) through the middle of the code's two rows.
void ZelWatch_codeRows(int windowHeight, int *top, int *bottom);

/// The pixels to read from each row: the code's blocks span [0, width).
int ZelWatch_codeWidth(int windowWidth);

/// The frame number the two rows spell (brightness 0 to 255 per pixel, from
/// the window's left edge, `windowWidth` pixels wide in all), or -1 when they
/// spell none: a block whose two rows differ by less than `minimumContrast`, or
/// wrong marker blocks (the picture is not the code, or is changing).
int ZelWatch_decodeFrame(const uint8_t *top, const uint8_t *bottom, int windowWidth, int minimumContrast = 48);
