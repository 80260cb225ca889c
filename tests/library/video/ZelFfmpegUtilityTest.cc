// Time conversions, the row flip, the frame interval and FFmpeg's log routed into ours.

#include "ZelFfmpegDecoder.h"
#include "ZelFfmpegUtility.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/log.h>
}

#include <cfloat>
#include <climits>
#include <cmath>
#include <vector>

using namespace ZelFfmpegUtility;

TEST(ZelFfmpegUtility, TimeConversions)
{
	EXPECT_EQ(AvTimeToSecond(1, 30, INT64_MAX), DBL_MAX);
	EXPECT_DOUBLE_EQ(AvTimeToSecond(1, 30, 1), 0.033333);
	EXPECT_DOUBLE_EQ(AvTimeToSecond(1, 90000, 90000), 1.0);
	EXPECT_EQ(AvTimeToSecond(0, 0, 5), 0);

	struct Case
	{
		int num, den;
		double seconds;
		int64_t units;
	};
	const Case cases[] = {
		{1, 90000, 1.0009, 90000},  // milliseconds are truncated first
		{1001, 30000, 1.0, 29},
		{1, 1000, 2.5, 2500},
		{1, 30, NAN, 0},
		{1, 1000, INFINITY, INT64_MAX / 1000},  // saturates, no undefined conversion
		{0, 1, 3.0, 0},
	};
	for (const Case &c : cases)
		EXPECT_EQ(SecondToAvTime(c.num, c.den, c.seconds), c.units) << c.num << "/" << c.den << " " << c.seconds;
}

TEST(ZelFfmpegUtility, RowFlipKeepsTheMiddleRowOfAnOddCount)
{
	std::vector<uint8_t> rows = {1, 1, 2, 2, 3, 3};
	FlipImageBytesVertical(rows.data(), 2, 3);
	EXPECT_EQ(rows, (std::vector<uint8_t>{3, 3, 2, 2, 1, 1}));
	FlipImageBytesVertical(rows.data(), 2, 2);
	EXPECT_EQ(rows, (std::vector<uint8_t>{2, 2, 3, 3, 1, 1}));
}

TEST(ZelFfmpegUtility, FrameIntervalNeverConvertsNaNOrInfinity)
{
	EXPECT_EQ(ZelVideoDecoder_frameInterval(30, 1), 33333333);
	EXPECT_EQ(ZelVideoDecoder_frameInterval(30, -2), 16666666);
	EXPECT_EQ(ZelVideoDecoder_frameInterval(NAN, 1), 33333333);
	EXPECT_EQ(ZelVideoDecoder_frameInterval(0, 1, 25), 40000000);
	EXPECT_EQ(ZelVideoDecoder_frameInterval(INFINITY, 1, NAN), 33333333);
	EXPECT_EQ(ZelVideoDecoder_frameInterval(30, 0), 33333333);
	EXPECT_EQ(ZelVideoDecoder_frameInterval(30, NAN), 33333333);
	EXPECT_EQ(ZelVideoDecoder_frameInterval(1e-300, 1e-300), INT64_MAX);
}

namespace
{
void logThrough(void *context, int level, const char *format, ...)
{
	va_list arguments;
	va_start(arguments, format);
	ZelFFmpeg_log(context, level, format, arguments);
	va_end(arguments);
}

AVClass makeTestClass()
{
	AVClass c{};
	c.class_name = "Tester";
	c.item_name = av_default_item_name;
	c.version = LIBAVUTIL_VERSION_INT;
	return c;
}
const AVClass testClass = makeTestClass();
struct Context
{
	const AVClass *avClass = &testClass;
};
}

TEST(ZelFfmpegUtility, LogHookFormsOneLinePerMessage)
{
	Context context;
	struct Case
	{
		void *context;
		int level;
		const char *format;
		const char *argument;
		const char *line;  ///< NULL: no line
	};
	const Case cases[] = {
		{&context, AV_LOG_WARNING, "odd %s\n", "thing", "[Tester] Warning: odd thing"},
		{nullptr, AV_LOG_ERROR, "broken %s", "file", "Error: broken file"},
		{nullptr, AV_LOG_FATAL, "%s", "", "Error: "},
		{&context, AV_LOG_INFO, "%s\n", "", "[Tester] "},
		{nullptr, AV_LOG_VERBOSE, "said %s\n\n", "twice", "said twice\n"},
		{nullptr, AV_LOG_DEBUG, "%s", "hidden", nullptr},
		{nullptr, AV_LOG_TRACE, "%s", "hidden", nullptr},
		{nullptr, AV_LOG_WARNING, "deprecated pixel format used, make sure you did set range correctly\n", "", nullptr},
	};
	for (const Case &c : cases)
	{
		LogCapture log;
		logThrough(c.context, c.level, c.format, c.argument);
		std::vector<ZelLogRecord> lines = log.lines();
		if (!c.line)
		{
			EXPECT_TRUE(lines.empty()) << c.format;
			continue;
		}
		ASSERT_EQ(lines.size(), 1u) << c.format;
		EXPECT_EQ(lines[0].message, c.line);
		EXPECT_EQ(lines[0].function, "ZelFFmpeg_log");
		EXPECT_EQ(lines[0].file, "ZelFfmpegDecoder");
	}

	// Installed for the whole process: FFmpeg's own calls arrive too.
	ZelFfmpegDecoder_init();
	LogCapture log;
	av_log(&context, AV_LOG_ERROR, "from FFmpeg %d\n", 7);
	EXPECT_TRUE(log.contains("[Tester] Error: from FFmpeg 7"));
}
