// Text images for the information overlay's texts (a title, a folder name,
// "12 / 345" and two times), per second: served from the cache, and drawn
// anew (the cache emptied before each round). The baseline is the upload of
// blank pixel buffers of the same sizes in the same run, so the uncached
// figure shows what layout and drawing add to the upload.

#include "ZelHeap.h"
#include "ZelImageText.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{

const char *const overlayTexts[] = {"The Grand Budapest Hotel", "Films of 2014", "12 / 345", "1:12:05", "-0:27:41"};

struct OverlayTexts
{
	OverlayTexts()
	{
		fontName = ZelText_make("Avenir-Medium");
		ZelRetain(fontName);
		for (const char *t : overlayTexts)
		{
			ZelText text = ZelText_make(t);
			ZelRetain(text);
			texts.push_back(text);
		}
	}
	ZelFont font() const { return ZelFont_make(fontName, 24, false, ZelColor_makeWithRGBA(1, 1, 1, 1), ZelHorizontalAlignment_Left, 1, 1); }
	ZelText fontName;
	std::vector<ZelText> texts;
};

const OverlayTexts &overlay()
{
	static OverlayTexts *shared = new OverlayTexts();
	return *shared;
}

void makeAll(const OverlayTexts &o)
{
	for (ZelText text : o.texts)
	{
		ZelImage image = ZelImage_makeText(text, o.font(), 2, 1, 0, INFINITY, nullptr);
		benchmark::DoNotOptimize(image);
		ZelImage_release(image);
	}
}

bool haveContext(benchmark::State &state)
{
	if (ZelGlContext_getShared())
		return true;
	state.SkipWithError("no OpenGL context");
	return false;
}

}

static void BM_TextImagesCached(benchmark::State &state)
{
	if (!haveContext(state))
		return;
	const OverlayTexts &o = overlay();
	makeAll(o);
	for (auto _ : state)
		makeAll(o);
	state.SetItemsProcessed(state.iterations() * (int64_t)o.texts.size());
}
BENCHMARK(BM_TextImagesCached);

static void BM_TextImagesUncached(benchmark::State &state)
{
	if (!haveContext(state))
		return;
	const OverlayTexts &o = overlay();
	for (auto _ : state)
	{
		zel::text::emptyImageTextCache();
		makeAll(o);
	}
	state.SetItemsProcessed(state.iterations() * (int64_t)o.texts.size());
}
BENCHMARK(BM_TextImagesUncached);

static void BM_TextImagesBaselineBufferUploads(benchmark::State &state)
{
	if (!haveContext(state))
		return;
	const OverlayTexts &o = overlay();
	std::vector<std::pair<uint32_t, uint32_t>> sizes;
	for (ZelText text : o.texts)
	{
		ZelImage image = ZelImage_makeText(text, o.font(), 2, 1, 0, INFINITY, nullptr);
		sizes.emplace_back((uint32_t)image->pixelsWide, (uint32_t)image->pixelsHigh);
		ZelImage_release(image);
	}
	for (auto _ : state)
		for (auto size : sizes)
		{
			void *pixels = calloc((size_t)size.first * size.second, 4);
			ZelImage image = ZelImage_makeFromBuffer(pixels, GL_RGBA, size.first, size.second, ZelImageColorDepth_8, [](void *b) { free(b); });
			ZelImage_retain(image);
			ZelImage_release(image);
		}
	state.SetItemsProcessed(state.iterations() * (int64_t)sizes.size());
}
BENCHMARK(BM_TextImagesBaselineBufferUploads);
