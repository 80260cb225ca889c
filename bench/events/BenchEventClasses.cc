/*
 * Supplies a plain double with the operations of a port type, its JSON text being its summary,
 * plus two stateless node functions.
 */
#include "BenchEventClasses.h"

#include <cstdio>
#include <cstdlib>

extern "C" {

void BenchReal_retain(BenchReal)
{
}

void BenchReal_release(BenchReal)
{
}

char *BenchReal_getSummary(BenchReal value)
{
	char *text = nullptr;
	// A failed asprintf leaves the pointer undefined.
	return asprintf(&text, "%g", value) < 0 ? nullptr : text;
}

char *BenchReal_getString(BenchReal value)
{
	return BenchReal_getSummary(value);
}

BenchReal BenchReal_makeFromJson(json_object *json)
{
	return json ? json_object_get_double(json) : 0;
}

void bench_source__nodeEvent(void (*)(BenchReal))
{
}

void bench_add__nodeEvent(BenchReal a, BenchReal b, BenchReal *sum)
{
	*sum = a + b;
}

}
