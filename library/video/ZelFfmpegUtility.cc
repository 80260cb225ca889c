#include "ZelFfmpegUtility.h"

#include "ZelLog.h"
#include "ZelTypeConvention.h"

extern "C" {
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
}

#include <cfloat>
#include <cmath>
#include <cstdio>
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

extern "C" void ZelFFmpeg_log(void *context, int level, const char *format, va_list arguments)
{
	if (level > AV_LOG_VERBOSE || !format)
		return;
	if (strcmp(format, "deprecated pixel format used, make sure you did set range correctly\n") == 0)
		return;

	va_list measuring;
	va_copy(measuring, arguments);
	int length = vsnprintf(nullptr, 0, format, measuring);
	va_end(measuring);
	if (length < 0)
		return;
	std::vector<char> message(static_cast<size_t>(length) + 1);
	vsnprintf(message.data(), message.size(), format, arguments);
	if (length > 0 && message[length - 1] == '\n')
		message[length - 1] = 0;

	const char *className = context ? av_default_item_name(context) : "";
	const char *kind = level <= AV_LOG_ERROR ? "Error: " : level == AV_LOG_WARNING ? "Warning: " : "";
	ZelLog(ZelLog_moduleName(), "ZelFfmpegDecoder", __LINE__, "ZelFFmpeg_log", "%s%s%s%s%s",
		   context ? "[" : "", className ? className : "", context ? "] " : "", kind, message.data());
}
