#pragma once
/**
 * Loading images from files, URLs and memory: the bytes are decoded by the
 * platform's image codec library (ZelFreeImage.h) into an image (ZelImage.h)
 * of the file's kind: 8-bit BGR, or BGRA with premultiplied alpha; 8-bit
 * luminance for grey files; 32-bit float luminance, RGB or premultiplied
 * RGBA for files of 16 or more bits per channel. Files that library doesn't
 * know are read as HEIF or AVIF pictures (ZelPicture.h): 8-bit RGB, or RGBA
 * with premultiplied alpha, turned upright by their orientation (the file's
 * own rotation, else its EXIF orientation: upside down, or on either side;
 * mirrored pictures stay as stored). Rows are stored bottom first, so the image is upright.
 *
 * A file name that ends, before its extension, in "@Nx" (N a digit from 1 to
 * 9; "%40Nx" once normalised) gives the image scale factor N.
 *
 * Ownership: the images returned are new (count 0).
 * Threads: any thread; decoding runs one file at a time.
 * Failure: NULL, with a log line naming the URL, for bytes that can't be
 * fetched (no log of its own here), can't be recognised or decoded, CMYK
 * pixels, or a size the GL can't hold. Nothing the file holds makes it crash.
 * Icons (ICO), X pixmaps (XPM), X bitmaps (XBM) and OpenEXR files are not
 * read: the library's decoders of them write past their bitmap, lose memory,
 * hang, or allocate gigabytes, on damaged files.
 * A size the GL can't hold, and more than 2^25 pixels (33 million: an 8K
 * frame has fewer; up to half a gigabyte decoded), are refused before the
 * pixels are decoded (a header of a few bytes can declare gigabytes of
 * them), from the header; a file whose header can't be read is refused as
 * damaged, and the formats whose size no header tells (IFF, MNG, PICT) are
 * not read.
 */

#include "ZelImage.h"

#include <cstdint>

extern "C" {

/// Fetches `url` (a URL or a path) and decodes it. NULL and "" give NULL.
ZelImage ZelImage_get(const char *url);
/// Decodes `length` bytes at `bytes` (malloc'ed; taken over: freed with the
/// image, or at once on failure). `url` names the bytes in logs and gives the scale factor.
ZelImage ZelImage_getFromMemory(void *bytes, uint32_t length, const char *url);
/// The scale factor that the "@Nx" suffix of `url`'s file name asks for; 1 without one.
float ZelImage_getScaleFactor(const char *url);
}

namespace zel::image
{
/// Sets the most pixels an image may have (2^25 unless set), for tests and
/// fuzzing that keep each file small; returns the number before. Any thread.
uint64_t setLargestPixelCount(uint64_t pixels);

/// The largest image there can be: at most `side` pixels wide and high (the
/// GL's largest texture) and `pixels` pixels in all. What reads pictures of a
/// declared size (a movie's frames) refuses larger ones with this. Any
/// thread; the first call asks the GL.
struct LargestImage
{
	unsigned side;
	uint64_t pixels;
	bool holds(uint64_t width, uint64_t height) const { return width <= side && height <= side && width * height <= pixels; }
};
LargestImage largestImage();
}
