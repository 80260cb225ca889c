#include "ZelLog.h"

#include <dlfcn.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <vector>

namespace
{

bool debugFromEnvironment()
{
	const char *value = getenv("ZEL_DEBUG");
	return value && value[0] && strcmp(value, "0") != 0;
}

std::atomic<bool> &debugEnabled()
{
	static std::atomic<bool> enabled{debugFromEnvironment()};
	return enabled;
}

std::atomic<bool> echoToStandardError{true};

// Guards the observer and keeps lines whole on standard error.
std::mutex &outputMutex()
{
	static std::mutex m;
	return m;
}

std::function<void(const ZelLogRecord &)> &observer()
{
	static std::function<void(const ZelLogRecord &)> o;
	return o;
}

double startTime()
{
	static const double start = ZelLogGetTime();
	return start;
}

// The first use of the log fixes the start of elapsed time.
[[maybe_unused]] const double startTimeAtLoad = startTime();

}

extern "C" void ZelLogv(const char *moduleName, const char *file, unsigned int line, const char *function, const char *format, va_list args)
{
	va_list copy;
	va_copy(copy, args);
	int length = vsnprintf(nullptr, 0, format ? format : "", copy);
	va_end(copy);
	std::string message(length > 0 ? length : 0, '\0');
	if (length > 0)
		vsnprintf(message.data(), length + 1, format, args);

	const char *module = moduleName ? moduleName : "";
	const char *fileName = file ? file : "";
	const char *functionName = function ? function : "";

	struct timespec now;
	clock_gettime(CLOCK_REALTIME, &now);
	struct tm local;
	localtime_r(&now.tv_sec, &local);
	char stamp[32];
	strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);

	std::lock_guard<std::mutex> lock(outputMutex());
	if (echoToStandardError)
	{
		fprintf(stderr, "%s.%03ld %s[%d:%ld] %s:%u %s() %s\n",
				stamp, now.tv_nsec / 1000000, module, (int)getpid(), (long)syscall(SYS_gettid),
				fileName, line, functionName, message.c_str());
		fflush(stderr);
	}
	if (observer())
		observer()(ZelLogRecord{module, fileName, line, functionName, message});
}

extern "C" void ZelLog(const char *moduleName, const char *file, unsigned int line, const char *function, const char *format, ...)
{
	va_list args;
	va_start(args, format);
	ZelLogv(moduleName, file, line, function, format, args);
	va_end(args);
}

extern "C" bool ZelIsDebugEnabled(void)
{
	return debugEnabled().load(std::memory_order_relaxed);
}

extern "C" void ZelSetDebugEnabled(bool enabled)
{
	debugEnabled().store(enabled);
}

extern "C" double ZelLogGetTime(void)
{
	struct timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	return now.tv_sec + now.tv_nsec / 1e9;
}

extern "C" double ZelLogGetElapsedTime(void)
{
	return ZelLogGetTime() - startTime();
}

std::function<void(const ZelLogRecord &)> ZelLog_setObserver(std::function<void(const ZelLogRecord &)> newObserver)
{
	std::lock_guard<std::mutex> lock(outputMutex());
	std::function<void(const ZelLogRecord &)> previous = std::move(observer());
	observer() = std::move(newObserver);
	return previous;
}

void ZelLog_setEchoToStandardError(bool echo)
{
	echoToStandardError = echo;
}

extern "C" char *ZelLog_makeModuleName(const char *imagePath)
{
	if (!imagePath)
		return nullptr;

	// Basename semantics, into a buffer as long as the whole path.
	size_t pathLength = strlen(imagePath);
	char *buffer = (char *)malloc(pathLength + 1);
	if (!buffer)
		return nullptr;
	size_t end = pathLength;
	while (end > 1 && imagePath[end - 1] == '/')
		--end;
	size_t start = end;
	while (start > 0 && imagePath[start - 1] != '/')
		--start;
	if (end == 1 && imagePath[0] == '/')
		start = 0;
	memcpy(buffer, imagePath + start, end - start);
	buffer[end - start] = '\0';

	char *name = buffer;
	if (strncmp(name, "lib", 3) == 0)
		memmove(name, name + 3, strlen(name + 3) + 1);
	char *dot = strrchr(name, '.');
	if (dot)
		*dot = '\0';
	return name;
}

extern "C" const char *ZelLog_findModuleName(const void *address)
{
	Dl_info info;
	if (!dladdr(address, &info) || !info.dli_fname || !info.dli_fname[0])
		return nullptr;
	return ZelLog_makeModuleName(info.dli_fname);
}

namespace
{
// The log name of the program's modules: NULL until ZelLog_initModuleName has run (zero-initialised
// before any constructor), then set once and never freed.
const char *moduleName = nullptr;
std::once_flag moduleNameOnce;

// Names the modules for the log from the image that holds this very function. Every module is
// linked into the one executable, so one name serves them all. Run at load, and by the first
// ZelLog_moduleName before that (a log line from another module's static initialiser).
void ZelLog_initModuleName(void)
{
	std::call_once(moduleNameOnce,
				   [] { moduleName = ZelLog_findModuleName(reinterpret_cast<const void *>(&ZelLog_initModuleName)); });
}

struct ModuleNameAtLoad
{
	ModuleNameAtLoad() { ZelLog_initModuleName(); }
} moduleNameAtLoad;
}

extern "C" const char *ZelLog_moduleName(void)
{
	ZelLog_initModuleName();
	return moduleName;
}
