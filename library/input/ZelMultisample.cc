#include "ZelMultisample.h"

#include "ZelList_ZelMultisample.h"

namespace
{
const zel::type::EnumerationValue multisamples[] = {
	{ZelMultisample_Off, "off", "Off"},
	{ZelMultisample_2, "2", "2x"},
	{ZelMultisample_4, "4", "4x"},
	{ZelMultisample_8, "8", "8x"},
};
}

ZEL_ENUMERATION_DEFINE(ZelMultisample, zel::type::Enumeration(multisamples, ZelMultisample_Off))
ZEL_ENUMERATION_DEFINE_COMPARISONS(ZelMultisample)
ZEL_TYPE_MODULE_DETAILS(ZelMultisample, "Multisampling", "Number of samples per pixel.", "[]", "[\"ZelList_ZelMultisample\"]")
