#pragma once
/**
 * The program's log.
 *
 * One call writes one line to standard error:
 *   "<time> <module>[<pid>:<thread>] <file>:<line> <function>() <message>"
 * Messages that report errors begin "Error: ", warnings "Warning: ". Debug
 * lines are written only while debug logging is on; callers test
 * ZelIsDebugEnabled (or use ZEL_LOG_DEBUG) before formatting them.
 *
 * Debug logging starts on when the environment variable ZEL_DEBUG is set to
 * a non-empty value other than "0", and can be switched at run time.
 *
 * All functions may be called from any thread; a line is written whole.
 */

#include <cstdarg>
#include <functional>
#include <string>

extern "C" {

void ZelLog(const char *moduleName, const char *file, unsigned int line, const char *function, const char *format, ...)
	__attribute__((format(printf, 5, 6)));
void ZelLogv(const char *moduleName, const char *file, unsigned int line, const char *function, const char *format, va_list args);

bool ZelIsDebugEnabled(void);
void ZelSetDebugEnabled(bool enabled);

/// Seconds on a monotonic clock; only differences mean anything.
double ZelLogGetTime(void);
/// Seconds since the log was first used in this process.
double ZelLogGetElapsedTime(void);

}

/// One log line as its parts, for observers.
struct ZelLogRecord
{
	std::string moduleName;
	std::string file;
	unsigned int line;
	std::string function;
	std::string message;
};

/// Installs an observer that sees every line (after it is written); an empty
/// function removes it. Returns the previous observer. Tests use it to read
/// the log; the observer runs on the logging thread and must not log.
std::function<void(const ZelLogRecord &)> ZelLog_setObserver(std::function<void(const ZelLogRecord &)> observer);
/// While false, lines go only to the observer, not to standard error (for tests that expect errors).
void ZelLog_setEchoToStandardError(bool echo);

extern "C" {

/// The log name of a module held in the image file at `imagePath`: the path's
/// last component, without a leading "lib" and without everything from its
/// last "." on ("libExample.dylib" gives "Example", "Tool" gives "Tool").
/// Returns a malloc'ed string, or NULL for a NULL path.
char *ZelLog_makeModuleName(const char *imagePath);
/// The log name of the module whose code holds `address`, computed by
/// ZelLog_makeModuleName from the dynamic loader's path of that image; NULL
/// when the loader knows no path. The result is allocated once per call and never freed.
const char *ZelLog_findModuleName(const void *address);
/// The log name of the modules of this program, computed once at load (or on
/// first use, if that comes earlier), NULL when the loader knows no path for
/// the executable.
const char *ZelLog_moduleName(void);

}
