#pragma once
/**
 * ZelImageWrapMode: what an image shows where it is sampled outside its
 * edges. An enumeration of the value-type convention (ZelEnumeration.h):
 * default "none"; JSON and summary of a value outside the table are empty.
 * The GL wrap values it stands for are set and read by ZelImage_setWrapMode
 * and ZelImage_getWrapMode.
 */

#include "ZelEnumeration.h"

#include "ZelGlContext.h"

#include <cstdint>

enum ZelImageWrapMode : uint32_t
{
	ZelImageWrapMode_None = 0,            ///< "none", GL_CLAMP_TO_BORDER
	ZelImageWrapMode_ClampEdge = 1,       ///< "clamp", GL_CLAMP_TO_EDGE
	ZelImageWrapMode_Repeat = 2,          ///< "repeat", GL_REPEAT
	ZelImageWrapMode_MirroredRepeat = 3,  ///< "mirror", GL_MIRRORED_REPEAT
};

ZEL_ENUMERATION_DECLARE(ZelImageWrapMode)

/// The GL wrap value of a mode (GL_CLAMP_TO_BORDER outside the table).
GLenum ZelImageWrapMode_getGlValue(ZelImageWrapMode mode);
/// The mode of a GL wrap value (none for any other value).
ZelImageWrapMode ZelImageWrapMode_makeFromGlValue(GLint glValue);
