// Upload and read-back of one 1920x1080 BGRA video frame through GPU images.
// items_per_second is frames per second.

#include "ZelImage.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
constexpr uint32_t frameWidth = 1920, frameHeight = 1080;

void *makeFrame(void)
{
	void *frame = malloc(frameWidth * frameHeight * 4);
	memset(frame, 0x5a, frameWidth * frameHeight * 4);
	return frame;
}
}

static void BM_ImageUploadBgraFrame(benchmark::State &state)
{
	if (!ZelGlContext_getShared())
	{
		state.SkipWithError("no OpenGL context");
		return;
	}
	for (auto _ : state)
	{
		// The image takes the frame over: each round fills a new one, untimed.
		state.PauseTiming();
		void *frame = makeFrame();
		state.ResumeTiming();
		ZelImage image = ZelImage_makeFromBuffer(frame, GL_BGRA, frameWidth, frameHeight, ZelImageColorDepth_8, [](void *b) { free(b); });
		// Wait for the GL to have taken the pixels, as a consumer would.
		ZelGlContext_perform([](ZelGlContext) { glFinish(); });
		ZelImage_retain(image);
		ZelImage_release(image);
	}
	state.SetItemsProcessed(state.iterations());
	state.SetBytesProcessed(state.iterations() * (int64_t)frameWidth * frameHeight * 4);
}
BENCHMARK(BM_ImageUploadBgraFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_ImageReadBackBgraFrame(benchmark::State &state)
{
	if (!ZelGlContext_getShared())
	{
		state.SkipWithError("no OpenGL context");
		return;
	}
	ZelImage source = ZelImage_makeFromBuffer(makeFrame(), GL_RGBA, frameWidth, frameHeight, ZelImageColorDepth_8, [](void *b) { free(b); });
	ZelImage_retain(source);
	for (auto _ : state)
	{
		// A new image on the same texture has an empty cache, so each read goes to the GL.
		ZelImage image = ZelImage_make(source->glTextureName, source->glInternalFormat, frameWidth, frameHeight);
		ZelImage_retain(image);
		benchmark::DoNotOptimize(ZelImage_getBuffer(image, GL_BGRA));
		ZelImage_release(image);
	}
	ZelImage_release(source);
	state.SetItemsProcessed(state.iterations());
	state.SetBytesProcessed(state.iterations() * (int64_t)frameWidth * frameHeight * 4);
}
BENCHMARK(BM_ImageReadBackBgraFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
