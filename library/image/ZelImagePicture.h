#pragma once
/**
 * Images of pictures decoded outside FreeImage (ZelPicture.h): the maker that
 * the loader's second path uses. Private to this library.
 *
 * Accepted pictures, by their layout (8 bits per channel, rows bottom first):
 *
 * | layout | bytes a pixel | base format | colour |
 * |---|---|---|---|
 * | RGB    | 3 | GL_RGB  | opaque |
 * | RGBA   | 4 | GL_RGBA | premultiplied by alpha |
 *
 * Ownership: the image takes the picture's pixels over (freed with it, or at
 * once on failure); it is new (count 0).
 * Threads: any thread. Failure: NULL, logged, for no pixels or an empty size.
 */

#include "ZelImage.h"
#include "ZelPicture.h"

namespace zel::image
{
/// The image of `picture`, as it is stored (its orientation isn't applied).
ZelImage makeFromPicture(zel::picture::Picture &picture);
}
