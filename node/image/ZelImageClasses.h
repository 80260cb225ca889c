#pragma once
/**
 * The image class: loads an image from a URL or path (ZelImage_get).
 *
 * Stateless; the entry point follows the node-class contract (ZelNodeClass.h):
 * the url is lent, the new image is written unretained for the port to keep.
 * Runs on the calling thread; decoding uploads to the GPU through the shared
 * context. No image for an empty url or bytes that cannot be read or decoded
 * (the image library logs why).
 */

#include "ZelImage.h"
#include "ZelText.h"

extern "C" {

void zel_image_fetch__nodeEvent(ZelText url, ZelImage *image);

}
