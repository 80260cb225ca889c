// The scene renderer under concurrent use: one thread renders while another
// sets new roots and reads the adopted one, as a window's render queue and
// the nodes that build its layers do; and Boolean operations on scene objects
// from several threads.

#include "ZelList_ZelSceneObject.h"
#include "ZelSceneRenderer.h"

#include "ZelHeap.h"
#include "ZelShaderBuiltins.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(ZelSceneRendererConcurrencyTest, RootsChangeAndAreReadWhileRendering)
{
	ASSERT_NE(ZelGlContext_getShared(), nullptr);
	ZelSceneRenderer renderer = ZelSceneRenderer_make(1);
	ZelRetain(renderer);
	ZelSceneRenderer_regenerateProjectionMatrix(renderer, 8, 8);
	auto blueQuad = [](int i) {
		return ZelSceneObject_makeQuad(ZelShader_makeUnlitColorShader(ZelColor{(float)(i % 2), 0, 1, 1}), ZelPoint3d_make(0, 0, 0),
									   ZelPoint3d_make(0, 0, 0), 2, 2);
	};
	ZelSceneRenderer_setRootSceneObject(renderer, blueQuad(0));
	std::atomic<bool> done{false};
	std::thread producer([&] {
		for (int i = 0; i < 200; ++i)
		{
			ZelSceneRenderer_setRootSceneObject(renderer, blueQuad(i));
			bool valid = false;
			// The root handed out is the caller's to release, even if a render replaces it meanwhile.
			if (ZelSceneObject root = ZelSceneRenderer_getRootSceneObject(renderer, &valid))
			{
				EXPECT_TRUE(valid);
				EXPECT_EQ(ZelSceneObject_getType(root), ZelSceneObjectSubType_Mesh);
				ZelSceneObject_release(root);
			}
		}
		done = true;
	});
	int rendered = 0;
	while (!done || rendered == 0)
	{
		ZelImage image = nullptr;
		ZelSceneRenderer_renderToImage(renderer, &image, ZelImageColorDepth_8, 0, nullptr, false);
		ASSERT_NE(image, nullptr);
		ZelImage_retain(image);
		const unsigned char *pixels = (const unsigned char *)ZelImage_getBuffer(image, GL_RGBA);
		ASSERT_NE(pixels, nullptr);
		EXPECT_EQ(pixels[2], 255);  // every root is blue, whatever its red
		ZelImage_release(image);
		++rendered;
	}
	producer.join();
	EXPECT_GT(rendered, 0);
	ZelRelease(renderer);
}

// Boolean operations convert their inputs on the global queue at once; here
// several callers do so over the same objects, which are only read.
TEST(ZelSceneObjectSolidConcurrencyTest, SeveralCallersCombineTheSameObjects)
{
	ASSERT_NE(ZelGlContext_getShared(), nullptr);
	ZelList_ZelSceneObject cubes = ZelListCreate_ZelSceneObject();
	ZelList_ZelSceneObject_retain(cubes);
	for (int i = 0; i < 6; ++i)
		ZelListAppendValue_ZelSceneObject(
			cubes, ZelSceneObject_makeCube1(nullptr, ZelTransform_makeEuler(ZelPoint3d_make(0.5f * i, 0, 0), ZelPoint3d_make(0, 0, 0),
																			ZelPoint3d_make(1, 1, 1))));
	ZelSceneObject reference = ZelSceneObject_union(cubes, 1);
	ZelSceneObject_retain(reference);
	const uint64_t elements = ZelSceneObject_getElementCount(reference);
	EXPECT_NEAR(ZelSceneObject_bounds(reference).size.x, 3.5, 1e-5);
	std::thread callers[3];
	for (std::thread &caller : callers)
		caller = std::thread([&] {
			for (int round = 0; round < 2; ++round)
			{
				ZelSceneObject row = ZelSceneObject_union(cubes, 1);
				ZelSceneObject_retain(row);
				EXPECT_EQ(ZelSceneObject_getElementCount(row), elements);
				ZelSceneObject_release(row);
				ZelSceneObject cut = ZelSceneObject_subtract(ZelListGetValue_ZelSceneObject(cubes, 1), ZelListGetValue_ZelSceneObject(cubes, 2), 1);
				ZelSceneObject_retain(cut);
				EXPECT_NEAR(ZelSceneObject_bounds(cut).size.x, 0.5, 1e-5);
				ZelSceneObject_release(cut);
			}
		});
	for (std::thread &caller : callers)
		caller.join();
	ZelSceneObject_release(reference);
	ZelList_ZelSceneObject_release(cubes);
}
