#pragma once
/**
 * ZelInteractionType: the kind of the latest change of an interaction
 * (ZelInteraction.h). An enumeration of the value-type convention
 * (ZelEnumeration.h); default none. A value outside the table writes "none"
 * as JSON and has an empty summary. It has equality but no order.
 */

#include "ZelEnumeration.h"

#include <cstdint>

enum ZelInteractionType : uint32_t
{
	ZelInteractionType_None = 0,       ///< "none", "None"
	ZelInteractionType_Move = 1,       ///< "move", "Move"
	ZelInteractionType_Press = 2,      ///< "press", "Press"
	ZelInteractionType_Release = 3,    ///< "release", "Release"
	ZelInteractionType_Click = 4,      ///< "click", "Click"
	ZelInteractionType_DragStart = 5,  ///< "dragStart", "DragStart"
	ZelInteractionType_Drag = 6,       ///< "drag", "Drag"
	ZelInteractionType_DragFinish = 7, ///< "dragFinish", "DragFinish"
	ZelInteractionType_Canceled = 8,   ///< "canceled", "Canceled"
};

ZEL_ENUMERATION_DECLARE(ZelInteractionType)
extern "C" bool ZelInteractionType_areEqual(ZelInteractionType a, ZelInteractionType b);
