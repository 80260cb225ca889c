// Image passes on one 1920x1080 BGRA frame: resizing (to 1280x720, fit) and a
// gaussian blur (radius 4 and 16) beside the baseline, a plain copy of the
// same frame through the same renderer. Each iteration waits for the GPU.
// items_per_second is frames per second.

#include "ZelHeap.h"
#include "ZelImage.h"
#include "ZelImageBlur.h"
#include "ZelImageResize.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <functional>

namespace
{
constexpr uint32_t frameWidth = 1920, frameHeight = 1080;

/// Runs `pass` on a frame each iteration, waiting for the GL to finish it.
void runPass(benchmark::State &state, const std::function<ZelImage(ZelImage)> &pass)
{
	if (!ZelGlContext_getShared())
	{
		state.SkipWithError("no OpenGL context");
		return;
	}
	void *pixels = malloc(frameWidth * frameHeight * 4);
	for (uint32_t i = 0; i < frameWidth * frameHeight; ++i)
		((uint32_t *)pixels)[i] = 0xff000000u | (i * 2654435761u >> 8);
	ZelImage frame = ZelImage_makeFromBuffer(pixels, GL_BGRA, frameWidth, frameHeight, ZelImageColorDepth_8, [](void *b) { free(b); });
	ZelImage_retain(frame);
	for (auto _ : state)
	{
		ZelImage result = pass(frame);
		ZelGlContext_perform([](ZelGlContext) { glFinish(); });
		if (!result)
		{
			state.SkipWithError("the pass gave no image");
			break;
		}
		ZelImage_retain(result);
		ZelImage_release(result);
	}
	ZelImage_release(frame);
	state.SetItemsProcessed(state.iterations());
}
}

static void BM_ImagePassCopyBaseline(benchmark::State &state)
{
	runPass(state, [](ZelImage frame) { return ZelImage_makeCopy(frame, false, 0, 0, false); });
}
BENCHMARK(BM_ImagePassCopyBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_ImagePassResizeFit720p(benchmark::State &state)
{
	ZelImageResize resizer = ZelImageResize_make();
	ZelRetain(resizer);
	runPass(state, [&](ZelImage frame) { return ZelImageResize_resize(frame, resizer, ZelImageResize_Fit, 1280, 720); });
	ZelRelease(resizer);
}
BENCHMARK(BM_ImagePassResizeFit720p)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_ImagePassGaussianBlur(benchmark::State &state)
{
	ZelImageBlur blur = ZelImageBlur_make();
	ZelRetain(blur);
	double radius = (double)state.range(0);
	runPass(state, [&](ZelImage frame) { return ZelImageBlur_blur(blur, frame, nullptr, ZelImageBlur_Gaussian, radius, 1, false); });
	ZelRelease(blur);
}
BENCHMARK(BM_ImagePassGaussianBlur)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();
