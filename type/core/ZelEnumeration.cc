/*
 * Looks values up in a fixed table by linear scan: JSON text to value on input, value to key or
 * label on output. Both output directions go through find, which alone applies the out-of-range
 * rule. The table is read in place, so it must outlive the object.
 */
#include "ZelEnumeration.h"

#include <algorithm>
#include <cstring>

namespace zel::type
{

Enumeration::Enumeration(const EnumerationValue *values, size_t valueCount, uint32_t defaultValue, OutOfRange outOfRange,
						 const uint32_t *allowedOrder, size_t allowedCount)
	: values(values), valueCount(valueCount), defaultValue(defaultValue), outOfRange(outOfRange)
{
	if (allowedOrder)
		allowed.assign(allowedOrder, allowedOrder + allowedCount);
	else
	{
		for (size_t i = 0; i < valueCount; ++i)
			allowed.push_back(values[i].value);
		std::sort(allowed.begin(), allowed.end());
		// std::unique drops only neighbouring repeats, so the sort has to come first: rows with 2,
		// 0, 2 become 0, 2.
		allowed.erase(std::unique(allowed.begin(), allowed.end()), allowed.end());
	}
}

uint32_t Enumeration::makeFromJson(json_object *json) const
{
	const char *text = json_object_is_type(json, json_type_string) ? json_object_get_string(json) : "";
	for (size_t i = 0; i < valueCount; ++i)
		if (strcmp(values[i].key, text) == 0)
			return values[i].value;
	return defaultValue;
}

const EnumerationValue *Enumeration::find(uint32_t value, bool forLabel) const
{
	for (size_t i = 0; i < valueCount; ++i)
		if (values[i].value == value)
			return &values[i];
	// Reached only when no row matches. DefaultKeyEmptyText gives no row for a label but still the
	// default's row for a key.
	if (outOfRange == OutOfRange::EmptyText || (forLabel && outOfRange == OutOfRange::DefaultKeyEmptyText))
		return nullptr;
	for (size_t i = 0; i < valueCount; ++i)
		if (values[i].value == defaultValue)
			return &values[i];
	return nullptr;
}

const char *Enumeration::getKey(uint32_t value) const
{
	const EnumerationValue *row = find(value, false);
	return row ? row->key : "";
}

const char *Enumeration::getLabel(uint32_t value) const
{
	const EnumerationValue *row = find(value, true);
	return row ? row->label : "";
}

json_object *Enumeration::getJson(uint32_t value) const
{
	return json_object_new_string(getKey(value));
}

char *Enumeration::getSummary(uint32_t value) const
{
	return copyText(getLabel(value));
}

}
