#pragma once
// Pictures made up for conversion tests: a format, a size, the colours the
// YUV stands for, and the largest difference per channel byte allowed. Luma
// is noisy (a row out of place shows); chroma changes by at most 1 from one
// sample to the next, or is noisy too.

#include "ZelMedia.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace picture_cases
{

enum Colors
{
	Bt601,
	Bt709,
	Bt709FullRange,  ///< stated by the frame's colour range (the format alone says studio swing)
};

struct Case
{
	zel::media::PixelFormat format;
	int width, height;
	int tolerance;  ///< per channel byte
	Colors colors = Bt601;
	bool bottomUp = false;  ///< rows stored from the last up
};

inline bool isFullRange(const Case &c)
{
	using zel::media::PixelFormat;
	return c.colors == Bt709FullRange || c.format == PixelFormat::Yuvj420p || c.format == PixelFormat::Yuvj422p || c.format == PixelFormat::Yuvj444p;
}

/// The case's picture (its planes' padding written too); empty when it can't be made.
inline zel::media::Frame makeFrame(const Case &c, bool noisyChroma)
{
	zel::media::Frame frame = zel::media::Frame::makePicture(c.format, c.width, c.height,
															 c.colors == Bt601 ? zel::media::YuvMatrix::Bt601 : zel::media::YuvMatrix::Bt709, c.colors == Bt709FullRange);
	bool chromaPlanes = c.format != zel::media::PixelFormat::Rgba && c.format != zel::media::PixelFormat::Bgra;
	unsigned seed = 7;
	for (int plane = 0; frame && plane < frame.planeCount(); ++plane)
		for (int row = 0; row < frame.planeRows(plane); ++row)
			for (int x = 0; x < frame.bytesPerRow(plane); ++x)
			{
				seed = seed * 1103515245u + 12345u;
				int wave = (row + x / 2) % 256;
				bool smooth = chromaPlanes && (plane == 1 || plane == 2) && !noisyChroma;
				frame.plane(plane)[row * frame.bytesPerRow(plane) + x] = smooth ? uint8_t(60 + (wave < 128 ? wave : 255 - wave)) : uint8_t(16 + (seed >> 16) % 220);
			}
	return frame;
}

inline std::string nameOf(const testing::TestParamInfo<Case> &info)
{
	const char *colors[] = {"", "_709", "_709full"};
	const Case &c = info.param;
	return std::string(zel::media::nameOf(c.format)) + "_" + std::to_string(c.width) + "x" + std::to_string(c.height) + colors[c.colors]
		+ (c.bottomUp ? "_bottom_up" : "");
}

}
