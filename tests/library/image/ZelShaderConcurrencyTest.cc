// Renders from many threads through shared shaders while other threads change
// their uniforms, and first read-backs of one mesh from many threads at once.

#include "ShaderRender.h"

#include "ZelHeap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

using shadertest::Pixels;
using shadertest::render;

namespace
{
// The software rasterizer's own worker threads synchronise in code that the
// thread sanitizer doesn't see; rasterizing on the drawing thread keeps its
// reports to our code. Set before the shared context is made.
const bool rasterizeOnTheDrawingThread = setenv("LP_NUM_THREADS", "0", 0) == 0;
}

TEST(ZelShaderConcurrencyTest, EightThreadsRenderThroughSharedShaders)
{
	ASSERT_TRUE(rasterizeOnTheDrawingThread);
	ASSERT_NE(ZelGlContext_getShared(), nullptr);
	ZelShader circle = ZelShader_makeUnlitCircleShader(ZelColor{1, 1, 1, 1}, 1);
	ZelShader image = ZelShader_makeUnlitImageShader(nullptr, 1);
	ZelShader_retain(circle);
	ZelShader_retain(image);
	ZelImage red = ZelImage_makeColorImage(ZelColor{1, 0, 0, 1}, 2, 2);
	ZelImage_retain(red);
	ZelShader_setUniform_ZelImage(image, "texture", red);
	ZelMesh quad = ZelMesh_makeQuad();

	std::atomic<int> failures{0};
	std::atomic<bool> rendering{true};
	// Replaces the image uniform with new images while renders hold the GL lock:
	// the old images are released after the shader's lock is given back.
	std::thread setter([&] {
		while (rendering)
		{
			ZelImage fresh = ZelImage_makeColorImage(ZelColor{1, 0, 0, 1}, 2, 2);
			ZelShader_setUniform_ZelImage(image, "texture", fresh);
			ZelShader_setUniform_ZelReal(circle, "sharpness", 1);
		}
	});
	std::vector<std::thread> threads;
	for (int t = 0; t < 8; ++t)
		threads.emplace_back([&, t] {
			for (int frame = 0; frame < 12; ++frame)
			{
				Pixels pixels;
				bool useCircle = (t + frame) % 2 == 0;
				if (!render(useCircle ? circle : image, quad, 16, 16, pixels))
				{
					++failures;
					continue;
				}
				if (pixels.alpha(8, 8) != 255 || pixels.alpha(0, 0) != (useCircle ? 0 : 255))
					++failures;
				if (!useCircle && pixels.at(8, 8)[0] != 255)
					++failures;
			}
		});
	for (auto &thread : threads)
		thread.join();
	rendering = false;
	setter.join();
	EXPECT_EQ(failures, 0);
	EXPECT_EQ(circle->frameIndex + image->frameIndex, 8u * 12);
	ZelShader_release(circle);
	ZelShader_release(image);
	ZelImage_release(red);
}

TEST(ZelShaderConcurrencyTest, FirstReadBackOfAMeshFillsItsArraysOnce)
{
	ASSERT_NE(ZelGlContext_getShared(), nullptr);
	for (int round = 0; round < 5; ++round)
	{
		ZelMesh copy = ZelMesh_copyShallow(ZelMesh_makeCube());
		ZelMesh_retain(copy);
		std::vector<float *> seen(8, nullptr);
		std::vector<std::thread> threads;
		for (int t = 0; t < 8; ++t)
			threads.emplace_back([&, t] {
				float *positions = nullptr;
				ZelMesh_getCPUBuffers(copy, nullptr, &positions, nullptr, nullptr, nullptr, nullptr, nullptr);
				seen[t] = positions;
			});
		for (auto &thread : threads)
			thread.join();
		for (float *positions : seen)
			EXPECT_EQ(positions, seen[0]);
		ASSERT_NE(seen[0], nullptr);
		EXPECT_EQ(memcmp(seen[0], ZelMesh_makeCube()->positions, 24 * 12), 0);
		ZelMesh_release(copy);
	}
}
