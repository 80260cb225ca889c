#pragma once
/**
 * Font classes: a font value made of its seven parts. Stateless; the entry
 * point follows the node-class contract (ZelNodeClass.h); the font holds no
 * reference to its name (the port retains it).
 */

#include "ZelFont.h"

extern "C" {

void zel_font_make__nodeEvent(ZelText fontName, ZelReal pointSize, ZelBoolean underlined, ZelColor color,
							  ZelHorizontalAlignment horizontalAlignment, ZelReal characterSpacing,
							  ZelReal lineSpacing, ZelFont *font);

}
