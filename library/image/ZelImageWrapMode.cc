/*
 * Defines the wrap mode enumeration from one table of values and texts, and translates modes to
 * and from the GL's wrap constants. The two switches are each other's inverse over the table, so a
 * new mode needs an entry there and a case in both.
 */
#include "ZelImageWrapMode.h"

#include "ZelList_ZelImageWrapMode.h"

#include "ZelGlContext.h"

namespace
{
const zel::type::EnumerationValue values[] = {
	{ZelImageWrapMode_None, "none", "None"},
	{ZelImageWrapMode_ClampEdge, "clamp", "Clamp Edge"},
	{ZelImageWrapMode_Repeat, "repeat", "Repeat"},
	{ZelImageWrapMode_MirroredRepeat, "mirror", "Mirror Repeat"},
};
}

ZEL_ENUMERATION_DEFINE(ZelImageWrapMode, zel::type::Enumeration(values, ZelImageWrapMode_None, zel::type::OutOfRange::EmptyText))

ZEL_TYPE_MODULE_DETAILS(ZelImageWrapMode, "Image Wrap Mode", "Controls what an image displays when the pixels requested are out of range.",
	"[\"overlap\",\"repeat\",\"clamp\",\"tile\"]", "[]")

GLenum ZelImageWrapMode_getGlValue(ZelImageWrapMode mode)
{
	switch (mode)
	{
		case ZelImageWrapMode_ClampEdge: return GL_CLAMP_TO_EDGE;
		case ZelImageWrapMode_Repeat: return GL_REPEAT;
		case ZelImageWrapMode_MirroredRepeat: return GL_MIRRORED_REPEAT;
		default: return GL_CLAMP_TO_BORDER;
	}
}

ZelImageWrapMode ZelImageWrapMode_makeFromGlValue(GLint glValue)
{
	// GL_CLAMP_TO_BORDER reaches the default as well, so the four modes survive a trip to the GL
	// value and back.
	switch (glValue)
	{
		case GL_CLAMP_TO_EDGE: return ZelImageWrapMode_ClampEdge;
		case GL_REPEAT: return ZelImageWrapMode_Repeat;
		case GL_MIRRORED_REPEAT: return ZelImageWrapMode_MirroredRepeat;
		default: return ZelImageWrapMode_None;
	}
}
