/*
 * Converts between a stream's time units and seconds, and turns a picture upside down in place.
 */
#include "ZelFfmpegUtility.h"

#include "ZelMedia.h"
#include "ZelTypeConvention.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

namespace ZelFfmpegUtility
{

double AvTimeToSecond(int timeBaseNum, int timeBaseDen, int64_t t)
{
	if (t == INT64_MAX)
		return DBL_MAX;
	if (timeBaseNum == 0 || timeBaseDen == 0)
		return 0;
	// Goes through whole microseconds: with a base of 1/90000, t = 45000 becomes 500000, then 0.5.
	return static_cast<double>(zel::media::rescale(t, zel::media::Rational{timeBaseNum, timeBaseDen}, zel::media::Rational{1, 1000000})) * 0.000001;
}

int64_t SecondToAvTime(int timeBaseNum, int timeBaseDen, double seconds)
{
	if (timeBaseNum == 0 || timeBaseDen == 0)
		return 0;
	int64_t milliseconds = zel::type::saturateToInt64(seconds * 1000.);
	// Rescaling before the division by 1000 keeps precision: 2.5 s at 1/90000 is 2500 ms, then
	// 225000000, then 225000.
	int64_t units = zel::media::rescale(milliseconds, timeBaseDen, timeBaseNum);
	// FFmpeg marks an overflow with INT64_MIN: saturate instead.
	if (units == INT64_MIN && milliseconds > 0)
		units = INT64_MAX;
	return units / 1000;
}

void FlipImageBytesVertical(uint8_t *bytes, uint32_t bytesPerRow, uint32_t rows)
{
	std::vector<uint8_t> row(bytesPerRow);
	// An odd middle row stays put: of 5 rows, 0 and 4 swap, then 1 and 3.
	for (uint32_t i = 0; i < rows / 2; ++i)
	{
		uint8_t *top = bytes + static_cast<size_t>(i) * bytesPerRow;
		uint8_t *bottom = bytes + static_cast<size_t>(rows - 1 - i) * bytesPerRow;
		memcpy(row.data(), top, bytesPerRow);
		memcpy(top, bottom, bytesPerRow);
		memcpy(bottom, row.data(), bytesPerRow);
	}
}

}
