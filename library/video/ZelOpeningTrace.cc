/*
 * Decides once, from the environment, whether tracing is on, and times marks from that same
 * moment, so the first call of either function sets zero.
 */
#include "ZelOpeningTrace.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
struct Trace
{
	bool enabled;
	std::chrono::steady_clock::time_point start;
};

const Trace &trace()
{
	static const Trace t = [] {
		const char *value = getenv("QOBA_OPENING_TRACE");
		// Only the exact text 1 turns tracing on; 10 or true don't.
		return Trace{value && strcmp(value, "1") == 0, std::chrono::steady_clock::now()};
	}();
	return t;
}
}

bool zel::video::openingTraceEnabled(void)
{
	return trace().enabled;
}

void zel::video::traceOpening(const char *step, const void *object)
{
	const Trace &t = trace();
	if (!t.enabled)
		return;
	double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t.start).count();
	fprintf(stderr, "qoba-opening ms=%.2f %s %p\n", ms, step, object);
}
