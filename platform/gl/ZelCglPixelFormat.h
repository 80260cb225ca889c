#pragma once
/**
 * Texts for log lines about pixel formats and renderers.
 *
 * Attributes and renderer ids keep the numbering of the platform these texts
 * were first written for, so logs read the same everywhere. Any thread.
 */

#include "ZelGlContext.h"

#include <cstdint>

extern "C" {

/// The name of pixel-format attribute `attribute` ("kCGLPFAOpenGLProfile" for
/// 99), or "unknown (%d)". A new malloc'ed text; the caller frees it.
char *ZelCglPixelFormat_getAttributeText(int32_t attribute);
/// Logs "CGLPixelFormat differences:" and one line per attribute whose values
/// differ between the two formats, or "\t(none)". Attributes this platform
/// can't describe count as equal. NULL formats are logged as an error.
void ZelCglPixelFormat_logDiff(ZelGlPixelFormat pixelFormatA, ZelGlPixelFormat pixelFormatB);
/// The GPU family name of a renderer id (masked with 0xFE7F00 before the
/// lookup), or "unknown (0x%x)" with the masked id. A new malloc'ed text.
char *ZelCglRenderer_getText(int32_t rendererId);

}
