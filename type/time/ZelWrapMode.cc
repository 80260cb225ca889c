#include "ZelWrapMode.h"

#include "ZelList_ZelWrapMode.h"

namespace
{
const zel::type::EnumerationValue wrapModeValues[] = {
	{ZelWrapMode_Wrap, "wrap", "Wrap"},
	{ZelWrapMode_Saturate, "saturate", "Saturate"},
};
}

ZEL_ENUMERATION_DEFINE(ZelWrapMode, zel::type::Enumeration(wrapModeValues, ZelWrapMode_Wrap, zel::type::OutOfRange::EmptyText))
ZEL_TYPE_MODULE_DETAILS(ZelWrapMode, "Wrap Mode", "Controls what happens when a value exceeds a given range.", "[\"loop\",\"overflow\",\"saturate\",\"stay\"]", "[\"ZelList_ZelWrapMode\"]")
