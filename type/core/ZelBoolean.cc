/*
 * Implements the flag's conversions, comparisons and list of allowed values as C-linkage functions
 * that work on the plain word and keep no state.
 */
#include "ZelBoolean.h"

#include "ZelList_ZelBoolean.h"

ZEL_TYPE_MODULE_DETAILS(ZelBoolean, "Boolean", "A boolean (true/false) value.", "[\"true\",\"false\"]", "[\"ZelList_ZelBoolean\"]")

extern "C" ZelBoolean ZelBoolean_makeFromJson(json_object *json)
{
	if (json_object_is_type(json, json_type_string))
	{
		// Checked before json-c's own rule, which would take the non-empty string "false" as true.
		// An empty string yields the terminator here and falls through to give 0.
		char first = json_object_get_string(json)[0];
		if (first == 'n' || first == 'N' || first == 'f' || first == 'F')
			return 0;
	}
	return json_object_get_boolean(json) ? 1 : 0;
}

extern "C" json_object *ZelBoolean_getJson(ZelBoolean value)
{
	return json_object_new_boolean(value != 0);
}

ZEL_TYPE_DEFINE_GET_STRING(ZelBoolean)

extern "C" char *ZelBoolean_getSummary(ZelBoolean value)
{
	return zel::type::copyText(value ? "True" : "False");
}

extern "C" bool ZelBoolean_areEqual(ZelBoolean a, ZelBoolean b)
{
	return a == b;
}

extern "C" bool ZelBoolean_isLessThan(ZelBoolean a, ZelBoolean b)
{
	return a == 0 && b != 0;
}

extern "C" ZelList_ZelBoolean ZelBoolean_getAllowedValues(void)
{
	ZelList_ZelBoolean list = ZelListCreate_ZelBoolean();
	ZelListAppendValue_ZelBoolean(list, 0);
	ZelListAppendValue_ZelBoolean(list, 1);
	return list;
}

// Retain and release do nothing because the value is a plain integer that owns no memory.
extern "C" void ZelBoolean_retain(ZelBoolean)
{
}

extern "C" void ZelBoolean_release(ZelBoolean)
{
}
