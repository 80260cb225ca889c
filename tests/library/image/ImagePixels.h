#pragma once
// Small fixtures for image-pass tests: images made from BGRA bytes and their pixels read back.

#include "ZelImage.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace imagetest
{
/// One premultiplied BGRA pixel.
struct Bgra
{
	uint8_t b, g, r, a;
};

/// Holds one reference for the scope (NULL allowed).
struct Held
{
	ZelImage image;
	explicit Held(ZelImage i) : image(i) { ZelImage_retain(image); }
	~Held() { ZelImage_release(image); }
	Held(const Held &) = delete;
	Held &operator=(const Held &) = delete;
	ZelImage operator->() const { return image; }
	operator ZelImage() const { return image; }
};

/// An 8-bit BGRA image of `pixels` (rows bottom first).
inline ZelImage makeImage(uint32_t width, uint32_t height, const std::vector<Bgra> &pixels)
{
	void *bytes = malloc(width * height * 4);
	memcpy(bytes, pixels.data(), width * height * 4);
	ZelImage image = ZelImage_makeFromBuffer(bytes, GL_BGRA, width, height, ZelImageColorDepth_8, [](void *b) { free(b); });
	if (!image)
		free(bytes);
	return image;
}

/// The image's pixels as 8-bit BGRA, rows bottom first; empty when it can't be read.
inline std::vector<Bgra> pixelsOf(ZelImage image)
{
	const void *buffer = ZelImage_getBuffer(image, GL_BGRA);
	if (!buffer)
		return {};
	std::vector<Bgra> pixels(image->pixelsWide * image->pixelsHigh);
	memcpy(pixels.data(), buffer, pixels.size() * 4);
	return pixels;
}

inline bool near(Bgra p, Bgra q, int tolerance = 2)
{
	auto close = [&](int a, int b) { return abs(a - b) <= tolerance; };
	return close(p.b, q.b) && close(p.g, q.g) && close(p.r, q.r) && close(p.a, q.a);
}
}

#include <ostream>
inline std::ostream &operator<<(std::ostream &out, imagetest::Bgra p)
{
	return out << "bgra(" << (int)p.b << ", " << (int)p.g << ", " << (int)p.r << ", " << (int)p.a << ")";
}
