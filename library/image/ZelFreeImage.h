#pragma once
/**
 * Images and FreeImage bitmaps: the decoded bitmap of an image file turned
 * into an image (ZelImage.h), and an image read back into a bitmap.
 *
 * A bitmap goes to an image by its kind: 16-bit or deeper channels as 32-bit
 * floats (luminance, RGB, or RGBA with premultiplied colour), grey as 8-bit
 * luminance, RGB and palette pictures as 8-bit BGR, or BGRA with
 * premultiplied colour when they have transparency. CMYK is refused.
 *
 * Ownership: ZelFreeImage_convertFreeImageToZelImage takes the bitmap and
 * the file's bytes over (freed with the image, or at once on failure); the
 * image is new (count 0). ZelFreeImage_convertZelImageToFreeImage gives a new
 * bitmap that the caller unloads.
 * Threads: any thread. FreeImage is set up once (ZelFreeImage_init); its
 * decoders run one at a time (ZelFreeImage_lock).
 * Failure: NULL with a log line naming the URL; FreeImage's own messages are
 * logged as errors ("Error: MESSAGE (FORMAT format)").
 */

#include "ZelImage.h"

#include <mutex>

struct FIBITMAP;

extern "C" {

/// Sets FreeImage up (its own plug-ins only) and routes its messages to the log. Once; later calls do nothing.
void ZelFreeImage_init(void);
/// The image of a decoded `bitmap`; `url` names the file in log lines.
ZelImage ZelFreeImage_convertFreeImageToZelImage(FIBITMAP *bitmap, void *fetchedBytes, const char *url);
/// A bitmap of the image's pixels: 8-bit RGBA, 16-bit grey (depth and
/// luminance images), 16-bit RGBA, or 32-bit float RGBA (`allowFloat`, for
/// 32-bit images); colour divided by alpha when `unpremultiply`. NULL for NULL
/// or pixels that can't be read back.
FIBITMAP *ZelFreeImage_convertZelImageToFreeImage(ZelImage image, bool allowFloat, bool unpremultiply);
}

namespace zel::image
{
/// Held around every call of FreeImage's decoders (sets FreeImage up first).
std::mutex &freeImageLock(void);
}
