#pragma once
/**
 * The port type and the two node classes of the event benchmark's graph.
 *
 * BenchReal is a number held by value (retain and release do nothing). The
 * source class only fires; the adder writes a + b. Any thread; no state.
 */

#include <json-c/json.h>

extern "C" {

typedef double BenchReal;

void BenchReal_retain(BenchReal value);
void BenchReal_release(BenchReal value);
char *BenchReal_getSummary(BenchReal value);
char *BenchReal_getString(BenchReal value);
BenchReal BenchReal_makeFromJson(json_object *json);

void bench_source__nodeEvent(void (*fired)(BenchReal));
/// sum = a + b
void bench_add__nodeEvent(BenchReal a, BenchReal b, BenchReal *sum);

}
