/*
 * One table of value, key and label drives the enumeration, so a new loop type needs a row here
 * beside its enumerator.
 */
#include "ZelLoopType.h"

#include "ZelList_ZelLoopType.h"

namespace
{
const zel::type::EnumerationValue loopTypeValues[] = {
	{ZelLoopType_Loop, "loop", "Loop"},
	{ZelLoopType_Mirror, "mirror", "Mirror"},
	{ZelLoopType_None, "none", "None"},
};
}

ZEL_ENUMERATION_DEFINE(ZelLoopType, zel::type::Enumeration(loopTypeValues, ZelLoopType_Loop, zel::type::OutOfRange::EmptyText))
ZEL_TYPE_MODULE_DETAILS(ZelLoopType, "Loop Type", "Loop Enum.", "[]", "[\"ZelList_ZelLoopType\"]")
