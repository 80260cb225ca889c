#pragma once
/**
 * Logging from a module of the program.
 *
 * Every module logs under its log name: the name of the image that holds its
 * code, without a leading "lib" and without extension. Every module is linked
 * into the one executable, so every module logs under the executable's name.
 * The name is computed once, at load (ZelLog_initModuleName) or by the first
 * log line if that comes earlier, which makes it safe to log from static
 * initialisers in any order.
 *
 *   ZEL_LOG_ERROR("Couldn't open %s.", path);   // "Error: Couldn't open ..."
 *   ZEL_LOG_WARNING("...");                     // "Warning: ..."
 *   ZEL_LOG("...");                              // informational
 *   ZEL_LOG_DEBUG("...");                        // only while debug logging is on
 *
 * Each line carries the module name, the source file's stem, the line and
 * the function.
 */

#include "ZelLog.h"

#include <cstddef>

namespace zel::detail
{
/// The stem of a source path ("a/b/ZelText.cc" gives "ZelText"), computed at compile time.
template <std::size_t N>
struct FileStem
{
	char text[N]{};
	constexpr explicit FileStem(const char (&path)[N])
	{
		std::size_t start = 0, end = N - 1;
		for (std::size_t i = 0; i + 1 < N; ++i)
			if (path[i] == '/')
				start = i + 1;
		for (std::size_t i = start; i + 1 < N; ++i)
			if (path[i] == '.')
				end = i;
		for (std::size_t i = start; i < end; ++i)
			text[i - start] = path[i];
	}
};
}

#define ZEL_FILE_STEM ([]() -> const char * { static constexpr ::zel::detail::FileStem stem(__FILE__); return stem.text; }())

#define ZEL_LOG(...) ZelLog(ZelLog_moduleName(), ZEL_FILE_STEM, __LINE__, __func__, __VA_ARGS__)
#define ZEL_LOG_ERROR(format, ...) ZelLog(ZelLog_moduleName(), ZEL_FILE_STEM, __LINE__, __func__, "Error: " format __VA_OPT__(,) __VA_ARGS__)
#define ZEL_LOG_WARNING(format, ...) ZelLog(ZelLog_moduleName(), ZEL_FILE_STEM, __LINE__, __func__, "Warning: " format __VA_OPT__(,) __VA_ARGS__)
#define ZEL_LOG_DEBUG(...) do { if (ZelIsDebugEnabled()) ZEL_LOG(__VA_ARGS__); } while (0)
