#include "ZelMouseButton.h"

#include "ZelList_ZelMouseButton.h"

namespace
{
const zel::type::EnumerationValue mouseButtons[] = {
	{ZelMouseButton_Left, "left", "Left"},
	{ZelMouseButton_Middle, "middle", "Middle"},
	{ZelMouseButton_Right, "right", "Right"},
	{ZelMouseButton_Any, "any", "Any"},
};
}

ZEL_ENUMERATION_DEFINE(ZelMouseButton, zel::type::Enumeration(mouseButtons, ZelMouseButton_Left, zel::type::OutOfRange::EmptyText))
ZEL_TYPE_MODULE_DETAILS(ZelMouseButton, "Mouse Button", "A button of a mouse.", "[]", "[\"ZelList_ZelMouseButton\"]")
