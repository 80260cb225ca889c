#pragma once
/**
 * ZelCursor: a mouse cursor a window shows over its content, and
 * ZelWindowLevel: how a window stacks against other windows.
 *
 * ZelCursor is an enumeration of the value-type convention (ZelEnumeration.h)
 * with default none; a value outside 1 to 6 writes "none" and summarises as
 * "No cursor". It has no equality or order. ZelWindowLevel has only labels.
 * Everything here is plain data and may run on any thread.
 */

#include "ZelEnumeration.h"

#include <cstdint>

enum ZelCursor : uint32_t
{
	ZelCursor_None = 0,        ///< "none", "No cursor"
	ZelCursor_Pointer = 1,     ///< "pointer", "Pointer"
	ZelCursor_Crosshair = 2,   ///< "crosshair", "Crosshair"
	ZelCursor_HandOpen = 3,    ///< "hand-open", "Hand (open)"
	ZelCursor_HandClosed = 4,  ///< "hand-closed", "Hand (closed)"
	ZelCursor_IBeam = 5,       ///< "i-beam", "I-beam"
	ZelCursor_Circle = 6,      ///< "circle", "Circle"
};

ZEL_ENUMERATION_DECLARE(ZelCursor)
/// True for every cursor but none.
extern "C" bool ZelCursor_isPopulated(ZelCursor cursor);

enum ZelWindowLevel : uint32_t
{
	ZelWindowLevel_Background = 0,
	ZelWindowLevel_Normal = 1,
	ZelWindowLevel_Floating = 2,
};

/// "Background", "Normal" or "Floating"; "Unknown" for any other value. A constant text.
extern "C" const char *ZelWindowLevel_getLabel(ZelWindowLevel level);
