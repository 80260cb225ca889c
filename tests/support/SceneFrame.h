#pragma once
// A scene drawn by the scene renderer into an image and read back from the
// GPU (surfaceless without a display): pixel counts over scene rectangles and,
// with QOBA_SCREENSHOT_DIR set, the frame saved there as a PPM image for a
// person to look at.

#include "ZelImage.h"
#include "ZelSceneRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

struct SceneFrame
{
	uint32_t width = 0, height = 0;
	std::vector<unsigned char> rgba; ///< rows bottom first, as read back; empty when nothing was drawn

	/// `root` drawn into a `width` × `height` image.
	static SceneFrame render(ZelSceneObject root, uint32_t width, uint32_t height)
	{
		SceneFrame frame;
		frame.width = width;
		frame.height = height;
		ZelSceneRenderer renderer = ZelSceneRenderer_make(1);
		ZelRetain(renderer);
		ZelSceneRenderer_regenerateProjectionMatrix(renderer, width, height);
		ZelSceneRenderer_setRootSceneObject(renderer, root);
		ZelImage image = nullptr;
		ZelSceneRenderer_renderToImage(renderer, &image, ZelImageColorDepth_8, 0, nullptr, false);
		if (image)
		{
			ZelImage_retain(image);
			const unsigned char *data = (const unsigned char *)ZelImage_getBuffer(image, GL_RGBA);
			if (data)
				frame.rgba.assign(data, data + (size_t)width * height * 4);
			ZelImage_release(image);
		}
		ZelRelease(renderer);
		return frame;
	}

	const unsigned char *at(uint32_t x, uint32_t y) const
	{
		return &rgba[((size_t)y * width + x) * 4];
	}
	/// Pixels of the scene rectangle (x0, y0)–(x1, y1) whose brightness passes `test`.
	int count(float x0, float y0, float x1, float y1, bool (*test)(int brightness)) const
	{
		auto px = [&](float x) { return (uint32_t)std::clamp((x + 1) / 2 * width, 0.f, (float)width - 1); };
		auto py = [&](float y) { return (uint32_t)std::clamp((y * width / height + 1) / 2 * height, 0.f, (float)height - 1); };
		int n = 0;
		for (uint32_t y = py(y0); y <= py(y1); ++y)
			for (uint32_t x = px(x0); x <= px(x1); ++x)
			{
				const unsigned char *p = at(x, y);
				n += test((p[0] + p[1] + p[2]) / 3);
			}
		return n;
	}
	void save(const char *name) const
	{
		const char *folder = getenv("QOBA_SCREENSHOT_DIR");
		if (!folder)
			return;
		FILE *file = fopen((std::string(folder) + "/" + name).c_str(), "wb");
		ASSERT_NE(file, nullptr);
		fprintf(file, "P6\n%u %u\n255\n", width, height);
		for (uint32_t y = height; y-- > 0;)
			for (uint32_t x = 0; x < width; ++x)
				fwrite(at(x, y), 1, 3, file);
		fclose(file);
	}
};
