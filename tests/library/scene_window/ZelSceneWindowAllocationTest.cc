// Steady playback allocates nothing on a frame's road: a new root handed to a
// scene window and drawn, frame after frame, makes no C++ allocation in any
// thread, neither when the window draws the frame as pixels (a movie's
// picture alone) nor through the GL (layers drawn before, in a new tree). The
// roots are made beforehand, as the graph makes them. Every operator new of this
// program is counted while a frame is on its way; when one is, the stacks of
// the first few are printed.

#include "SceneWindowFixture.h"

#include "ZelDispatch.h"
#include "ZelGlContext.h"

#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

namespace
{
std::atomic<bool> counting{false};
std::atomic<uint64_t> counted{0};
constexpr int keptStacks = 4, stackDepth = 24;
void *stacks[keptStacks][stackDepth];
int stackSizes[keptStacks];

void *allocate(size_t size, size_t alignment = 0)
{
	if (counting.load(std::memory_order_relaxed))
	{
		uint64_t n = counted.fetch_add(1);
		if (n < keptStacks)
			stackSizes[n] = backtrace(stacks[n], stackDepth);
	}
	if (size == 0)
		size = 1;
	void *p = alignment ? aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment) : malloc(size);
	if (!p)
		throw std::bad_alloc();
	return p;
}
}

void *operator new(size_t size) { return allocate(size); }
void *operator new[](size_t size) { return allocate(size); }
void *operator new(size_t size, const std::nothrow_t &) noexcept
{
	try { return allocate(size); } catch (...) { return nullptr; }
}
void *operator new[](size_t size, const std::nothrow_t &) noexcept
{
	try { return allocate(size); } catch (...) { return nullptr; }
}
void *operator new(size_t size, std::align_val_t alignment) { return allocate(size, size_t(alignment)); }
void *operator new[](size_t size, std::align_val_t alignment) { return allocate(size, size_t(alignment)); }
void operator delete(void *p) noexcept { free(p); }
void operator delete[](void *p) noexcept { free(p); }
void operator delete(void *p, size_t) noexcept { free(p); }
void operator delete[](void *p, size_t) noexcept { free(p); }
void operator delete(void *p, std::align_val_t) noexcept { free(p); }
void operator delete[](void *p, std::align_val_t) noexcept { free(p); }
void operator delete(void *p, size_t, std::align_val_t) noexcept { free(p); }
void operator delete[](void *p, size_t, std::align_val_t) noexcept { free(p); }

namespace
{
class SceneWindowAllocations : public SceneWindowFixture
{
protected:
	/// Hands each root to the window and waits for its frame; the allocations
	/// made meanwhile, after the first `warmUp` frames.
	uint64_t allocationsWhileDrawing(const std::vector<ZelSceneObject> &roots, size_t warmUp)
	{
		void *probe[1];
		backtrace(probe, 1);  // loads what backtrace needs before anything is counted
		ZelGraphicsLayer *drawing = layer();
		counted = 0;
		for (size_t i = 0; i < roots.size(); ++i)
		{
			uint64_t frames = drawing->getFramesDrawn();
			counting = i >= warmUp;
			scene->setRoot(roots[i], 4);
			drawing->waitForFrames();
			counting = false;
			EXPECT_GT(drawing->getFramesDrawn(), frames) << "frame " << i;
		}
		return counted.load();
	}

	/// As allocationsWhileDrawing, the sequence drawn again when it allocated:
	/// a dispatch pool growing under the machine's load starts a thread (its
	/// state, the new thread's first count) once, not with every frame, so a
	/// frame's own allocation shows in every attempt.
	uint64_t allocationsInEveryAttempt(const std::vector<ZelSceneObject> &roots, size_t warmUp)
	{
		uint64_t made = 0;
		for (int attempt = 0; attempt < 3; ++attempt)
		{
			size_t threads = ZelDispatch_getPoolThreadCount();
			if (!(made = allocationsWhileDrawing(roots, warmUp)))
				return 0;
			fprintf(stderr, "attempt %d: %llu allocations; the pool went from %zu threads to %zu\n", attempt,
					(unsigned long long)made, threads, ZelDispatch_getPoolThreadCount());
		}
		for (uint64_t n = 0; n < made && n < keptStacks; ++n)
		{
			fprintf(stderr, "allocation %llu while a frame was on its way:\n", (unsigned long long)n);
			backtrace_symbols_fd(stacks[n], stackSizes[n], STDERR_FILENO);
		}
		return made;
	}
};

constexpr size_t frameCount = 24, warmUpFrames = 8;  // the warm-up draws every layer once
}

TEST_F(SceneWindowAllocations, AMovieFrameDrawnAsPixelsAndLayersDrawnThroughTheGlAllocateNothing)
{
	openScene();
	// A movie's frame alone, a new picture each frame: drawn as pixels where the GL renders on the processor.
	std::vector<ZelSceneObject> pictures, bars;
	for (size_t i = 0; i < frameCount; ++i)
		pictures.push_back(pictureRoot(std::make_shared<SolidPicture>(0x102030u * uint32_t(i % 7 + 1), width, height)));
	// A new root each frame of layers drawn before (a shader's first upload
	// is the image library's): a bar moving over a background, drawn through
	// the GL with multisampling.
	ZelSceneObject background = colourRoot(0x203040);
	ZelSceneObject_retain(background);
	ZelColor white = ZelColor_makeWithRGBA(1, 1, 1, 1);
	std::vector<ZelSceneObject> bar;
	for (int place = 0; place < 4; ++place)
	{
		bar.push_back(ZelLayer_makeColor(nullptr, white, ZelPoint2d_make(-0.75f + 0.5f * float(place), -0.5f), 0.3, 0.1, 0.1));
		ZelSceneObject_retain(bar.back());
	}
	for (size_t i = 0; i < frameCount; ++i)
	{
		ZelList_ZelSceneObject children = ZelListCreate_ZelSceneObject();
		ZelListAppendValue_ZelSceneObject(children, background);
		ZelListAppendValue_ZelSceneObject(children, bar[i % bar.size()]);
		bars.push_back(ZelSceneObject_makeGroup(children, ZelTransform_makeIdentity()));
	}
	for (std::vector<ZelSceneObject> *roots : {&pictures, &bars})
		for (ZelSceneObject root : *roots)
			ZelSceneObject_retain(root);

	uint64_t pixelFrames = scene->getPixelFramesDrawn();
	EXPECT_EQ(allocationsInEveryAttempt(pictures, warmUpFrames), 0u) << "a movie's frame";
	if (ZelGlContext_isSoftwareRenderer())
		EXPECT_GE(scene->getPixelFramesDrawn(), pixelFrames + frameCount) << "drawn as pixels";
	pixelFrames = scene->getPixelFramesDrawn();
	EXPECT_EQ(allocationsInEveryAttempt(bars, warmUpFrames), 0u) << "layers";
	EXPECT_EQ(scene->getPixelFramesDrawn(), pixelFrames) << "drawn through the GL";

	for (std::vector<ZelSceneObject> *roots : {&pictures, &bars, &bar})
		for (ZelSceneObject root : *roots)
			ZelSceneObject_release(root);
	ZelSceneObject_release(background);
}
