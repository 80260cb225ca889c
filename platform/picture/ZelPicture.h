#pragma once
/**
 * Decoding pictures of the file formats that the image codec library
 * doesn't read: HEIF and AVIF (the formats phones write), through libheif.
 *
 * A picture is 8 bits per channel, rows bottom first and tightly packed:
 * RGB without alpha, or RGBA with its colour premultiplied by its alpha.
 * Deeper files are brought down to 8 bits. The picture is as the file
 * stores it; its orientation (the EXIF values 1 to 8) says how it is to be
 * turned upright: the file's own rotation and mirroring when it has them,
 * else the orientation tag of its EXIF block, else 1.
 *
 * Ownership: the caller frees `pixels` with free().
 * Threads: any thread; decodes run at the same time.
 * Failure: false with a reason (what the decoder said) for bytes that aren't
 * such a file, a file that doesn't decode or a picture of an unusable size.
 * The file's bytes are never trusted: sizes and boxes are checked.
 */

#include <cstddef>
#include <cstdint>
#include <string>

namespace zel::picture
{
enum class Layout
{
	Rgb,   ///< 3 bytes a pixel: red, green, blue
	Rgba,  ///< 4 bytes a pixel: red, green, blue, alpha; colour premultiplied
};

struct Picture
{
	uint8_t *pixels = nullptr;  ///< malloc'ed; rows bottom first, width x bytes per pixel each
	uint32_t width = 0;
	uint32_t height = 0;
	Layout layout = Layout::Rgb;
	int32_t orientation = 1;  ///< EXIF orientation, 1 to 8

	size_t bytesPerPixel(void) const { return layout == Layout::Rgba ? 4 : 3; }
};

/// Whether `bytes` begin as a file that decode() reads (by its file-type box).
bool canDecode(const void *bytes, size_t length);
/// Decodes the primary picture of `bytes` into `picture` (its pixels malloc'ed).
/// False, with `reason` set and nothing allocated, on failure.
bool decode(const void *bytes, size_t length, Picture *picture, std::string *reason);

/// The orientation that the EXIF block `exif` (from its byte-order mark, "II*" or
/// "MM*", or from the "Exif" header before it) gives: 1 to 8; 1 without a
/// readable orientation tag.
int32_t exifOrientation(const void *exif, size_t length);

/// One of a HEIF file's transforms of its picture, in the order the file gives them.
struct Transform
{
	enum Kind
	{
		Rotation,  ///< `value` quarter turns anticlockwise, 0 to 3
		Mirror,    ///< `value` 0: about the vertical axis (left and right exchanged); 1: about the horizontal axis
	} kind;
	int value;
};
/// The EXIF orientation (1 to 8) that turns a picture as `transforms`, applied in order, do.
int32_t orientationOfTransforms(const Transform *transforms, size_t count);
}
