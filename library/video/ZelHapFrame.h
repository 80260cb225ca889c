#pragma once
/**
 * Hap frames: a stored Hap sample unpacked into its planes of block-compressed
 * texture data (DXT1, DXT5, scaled YCoCg DXT5, RGTC1 alpha), and a frame made
 * into one GPU image without decompressing it on the CPU: the planes go up as
 * compressed textures, the YCoCg kinds are turned into RGB(A) by a fragment
 * shader, and the image comes out upright.
 *
 * Kinds (codec subtypes, four-character codes in big-endian order): 'Hap1'
 * (RGB DXT1), 'Hap5' (RGBA DXT5), 'HapY' (scaled YCoCg DXT5, opaque) and 'HapM'
 * (scaled YCoCg DXT5 with an RGTC1 alpha plane). 'HapA' (alpha only) is not
 * one of them.
 *
 * Unpacking reads the sections of the Hap format: a plain, Snappy-compressed
 * or chunked texture section, or a multiple-image section holding two. Every
 * size is checked against the sample and against the plane's size in 4x4
 * blocks, so a malformed sample is refused (logged), never over-read.
 *
 * Threads: any. makeImage runs its GL work in one ZelGlContext_perform block.
 * Ownership: a frame owns its planes' bytes; makeImage returns an image at
 * count 0 (ZelHeap.h) and keeps nothing of the frame.
 */

#include "ZelImage.h"

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr uint32_t ZelHapFourCc(char a, char b, char c, char d)
{
	return (uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) | uint32_t(uint8_t(d));
}

struct ZelHapPlane
{
	uint32_t pixelFormat = 0;   ///< 'DXt1', 'DXT5', 'DYt5', 'DYtA' (first plane of 'HapM'), 'RGA1'
	std::vector<uint8_t> data;  ///< the plane's blocks, row of blocks by row of blocks from the top
};

struct ZelHapFrame
{
	uint32_t codecSubType = 0;  ///< 'Hap1', 'Hap5', 'HapY' or 'HapM'
	uint32_t width = 0, height = 0;
	std::vector<ZelHapPlane> planes;
};

/// Whether `subtype` is one of the four kinds read as Hap.
bool ZelHap_isHapSubType(uint32_t subtype);

/// Unpacks the stored sample `data` of a `codecSubType` track of `width` x
/// `height` pixels into `frame`. False (logged) when the sample is malformed
/// or doesn't hold what its kind needs.
bool ZelHapFrame_unpack(const uint8_t *data, size_t size, uint32_t codecSubType, uint32_t width, uint32_t height, ZelHapFrame *frame);

/// The frame as one upright image (count 0), or NULL (logged).
ZelImage ZelHapFrame_makeImage(const ZelHapFrame &frame);
