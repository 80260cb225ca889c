#include "ZelFfmpegUtility.h"

#include "ZelTypeConvention.h"

extern "C" {
#include <libavutil/mathematics.h>
}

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
	return static_cast<double>(av_rescale_q(t, AVRational{timeBaseNum, timeBaseDen}, AVRational{1, 1000000})) * 0.000001;
}

int64_t SecondToAvTime(int timeBaseNum, int timeBaseDen, double seconds)
{
	if (timeBaseNum == 0 || timeBaseDen == 0)
		return 0;
	int64_t milliseconds = zel::type::saturateToInt64(seconds * 1000.);
	int64_t units = av_rescale(milliseconds, timeBaseDen, timeBaseNum);
	// FFmpeg marks an overflow with INT64_MIN: saturate instead.
	if (units == INT64_MIN && milliseconds > 0)
		units = INT64_MAX;
	return units / 1000;
}

void FlipImageBytesVertical(uint8_t *bytes, uint32_t bytesPerRow, uint32_t rows)
{
	std::vector<uint8_t> row(bytesPerRow);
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
