#pragma once
/**
 * Time conversions and helpers of the FFmpeg decoder, without FFmpeg's types.
 * Pure functions, any thread, nothing fails.
 */

#include <cstdint>

namespace ZelFfmpegUtility
{

/// Seconds of `t` units of the time base num/den, rounded to whole
/// microseconds; INT64_MAX gives the greatest finite double, and a time base
/// with a zero part gives 0.
double AvTimeToSecond(int timeBaseNum, int timeBaseDen, int64_t t);
/// Units of the time base num/den at `seconds`: the milliseconds (truncated)
/// rescaled and truncated again, so results have millisecond precision. NaN
/// gives 0, huge values saturate, and a time base with a zero part gives 0.
int64_t SecondToAvTime(int timeBaseNum, int timeBaseDen, double seconds);
/// Swaps row i with row rows − 1 − i in place; the middle row of an odd count stays.
void FlipImageBytesVertical(uint8_t *bytes, uint32_t bytesPerRow, uint32_t rows);

}
