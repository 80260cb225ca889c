#pragma once
/**
 * The image class: loads an image from a URL or path (ZelImage_get).
 *
 * Stateless; the entry point follows the node-class contract (ZelNodeClass.h):
 * the url is lent, the new image is written unretained for the port to keep.
 * Runs on the calling thread; decoding uploads to the GPU through the shared
 * context. No image for an empty url or bytes that cannot be read or decoded
 * (the image library logs why).
 *
 * The entry points are declared from the classes' signatures in the generated
 * ZelImageEntries.h, which includes this header: their code and their callers include that.
 */

#include "ZelImage.h"
#include "ZelText.h"

