#pragma once
/**
 * ZelImageColorDepth: bits per channel of an image (8, 16 or 32), and the GL
 * internal format it gives a base format. An enumeration of the value-type
 * convention (ZelEnumeration.h): default 8 bits; JSON and summary of a value
 * outside the table are empty, except that the summary reads "0 bits per channel".
 */

#include "ZelEnumeration.h"

#include "ZelGlContext.h"

#include <cstdint>

enum ZelImageColorDepth : uint32_t
{
	ZelImageColorDepth_8 = 0,   ///< "8bpc"
	ZelImageColorDepth_16 = 1,  ///< "16bpc"
	ZelImageColorDepth_32 = 2,  ///< "32bpc"
};

ZEL_ENUMERATION_DECLARE(ZelImageColorDepth)

extern "C" {
/// The internal format of a texture of `baseFormat` at `depth` (8 bits for any
/// depth but 16 and 32). A base format it doesn't know is logged and gives GL_RGB.
GLenum ZelImageColorDepth_getGlInternalFormat(GLenum baseFormat, ZelImageColorDepth depth);
}
