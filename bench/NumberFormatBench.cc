// The numbers of the overlay's and the control window's times ("05", "1,234.50")
// formatted in the user's locale, per second, beside the baseline of the same
// digits printed with snprintf in the same run.

#include "ZelHeap.h"
#include "ZelNumberFormat.h"

#include <benchmark/benchmark.h>

#include <cstdio>

static void BM_NumberFormatBaselineSnprintf(benchmark::State &state)
{
	char buffer[32];
	int value = 0;
	for (auto _ : state)
	{
		snprintf(buffer, sizeof buffer, "%02d", value++ % 60);
		benchmark::DoNotOptimize(buffer);
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NumberFormatBaselineSnprintf);

static void BM_NumberFormatTwoDigitsAndDecimal(benchmark::State &state)
{
	int value = 0;
	for (auto _ : state)
	{
		ZelText minutes = ZelNumberFormat_format(ZelNumberFormat_Decimal, 2, 0, 0, false, double(value++ % 60));
		ZelText amount = ZelNumberFormat_format(ZelNumberFormat_Decimal, 1, 2, 2, true, 1234.5 + value);
		ZelRetain(minutes);
		ZelRelease(minutes);
		ZelRetain(amount);
		ZelRelease(amount);
	}
	state.SetItemsProcessed(2 * state.iterations());
}
BENCHMARK(BM_NumberFormatTwoDigitsAndDecimal);
