// Reference counting: retain/release pairs per second, on one value and
// spread over many values from several threads.

#include "ZelHeap.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace
{

void RetainReleasePair(benchmark::State &state)
{
	static void *value = [] {
		void *p = malloc(16);
		ZelRegister(p, free);
		ZelRetain(p);
		return p;
	}();
	for (auto _ : state)
	{
		ZelRetain(value);
		ZelRelease(value);
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(RetainReleasePair)->Threads(1)->Threads(8);

void RetainReleaseManyValues(benchmark::State &state)
{
	std::vector<void *> values(1024);
	for (void *&v : values)
	{
		v = malloc(16);
		ZelRegister(v, free);
		ZelRetain(v);
	}
	size_t i = 0;
	for (auto _ : state)
	{
		void *v = values[i++ & 1023];
		ZelRetain(v);
		ZelRelease(v);
	}
	state.SetItemsProcessed(state.iterations());
	for (void *v : values)
		ZelRelease(v);
}
BENCHMARK(RetainReleaseManyValues)->Threads(1)->Threads(8);

void RegisterAndFree(benchmark::State &state)
{
	for (auto _ : state)
	{
		void *p = malloc(16);
		ZelRegister(p, free);
		ZelRetain(p);
		ZelRelease(p);
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(RegisterAndFree);

}
