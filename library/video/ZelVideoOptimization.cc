/*
 * One table ties each value to its JSON key and display text. Reading, writing, summaries and the
 * list of allowed values all go through it, so they agree as long as each enumerator has its row.
 */
#include "ZelVideoOptimization.h"

#include "ZelList_ZelVideoOptimization.h"

#include <cstring>

ZEL_TYPE_MODULE_DETAILS(ZelVideoOptimization, "Video Optimization", "Which movie decoder to try first.", "[]",
						"[\"ZelList_ZelVideoOptimization\"]")

namespace
{
struct OptimizationName
{
	ZelVideoOptimization value;
	const char *key;
	const char *summary;
};
const OptimizationName optimizationNames[] = {
	{ZelVideoOptimization_Auto, "auto", "Auto"},
	{ZelVideoOptimization_Forward, "forward", "Forward"},
	{ZelVideoOptimization_Random, "random", "Random"},
};

/// The row of `value`; auto for values outside the table.
const OptimizationName &nameOf(ZelVideoOptimization value)
{
	for (const OptimizationName &name : optimizationNames)
		if (name.value == value)
			return name;
	// Row 0 must stay auto, as it is the fallback: a value of 7 writes as "auto" and reads back as
	// 0.
	return optimizationNames[0];
}
}

extern "C" ZelVideoOptimization ZelVideoOptimization_makeFromJson(json_object *json)
{
	// Only strings are matched, and case counts: the number 2 and the text "Random" both end up as
	// forward.
	if (json_object_is_type(json, json_type_string))
		for (const OptimizationName &name : optimizationNames)
			if (strcmp(json_object_get_string(json), name.key) == 0)
				return name.value;
	return ZelVideoOptimization_Forward;
}

extern "C" json_object *ZelVideoOptimization_getJson(ZelVideoOptimization value)
{
	return json_object_new_string(nameOf(value).key);
}

ZEL_TYPE_DEFINE_GET_STRING(ZelVideoOptimization)

extern "C" char *ZelVideoOptimization_getSummary(ZelVideoOptimization value)
{
	// The table's text is a literal that must not be freed, so callers get a copy.
	return zel::type::copyText(nameOf(value).summary);
}

extern "C" ZelList_ZelVideoOptimization ZelVideoOptimization_getAllowedValues(void)
{
	ZelList_ZelVideoOptimization list = ZelListCreate_ZelVideoOptimization();
	for (const OptimizationName &name : optimizationNames)
		ZelListAppendValue_ZelVideoOptimization(list, name.value);
	return list;
}

extern "C" void ZelVideoOptimization_retain(ZelVideoOptimization)
{
}

extern "C" void ZelVideoOptimization_release(ZelVideoOptimization)
{
}
