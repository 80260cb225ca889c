/*
 * Ties each duration value to its key and label in a constant table that backs the enumeration.
 */
#include "ZelDurationType.h"

#include "ZelList_ZelDurationType.h"

namespace
{
// A value added to the enum needs a row here, or it counts as outside the table.
const zel::type::EnumerationValue durationTypeValues[] = {
	{ZelDurationType_Single, "single", "Single"},
	{ZelDurationType_UntilNext, "until next", "Until Next"},
	{ZelDurationType_UntilReset, "until reset", "Until Reset"},
};
}

ZEL_ENUMERATION_DEFINE(ZelDurationType, zel::type::Enumeration(durationTypeValues, ZelDurationType_Single, zel::type::OutOfRange::EmptyText))
ZEL_TYPE_MODULE_DETAILS(ZelDurationType, "Duration Type", "Duration Enum.", "[]", "[\"ZelList_ZelDurationType\"]")
