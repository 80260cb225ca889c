#pragma once
// Small helpers for the type tests.

#include "ZelHeap.h"

#include <json-c/json.h>

#include <cstdlib>
#include <string>

/// The malloc'ed text as a string; frees it. NULL gives "<NULL>".
inline std::string takeText(char *text)
{
	if (!text)
		return "<NULL>";
	std::string s = text;
	free(text);
	return s;
}

/// The bytes of a registered text (or "<NULL>"), then drops it the way a
/// caller drops a new text at count 0: retain, release.
inline std::string takeNewText(const char *text)
{
	if (!text)
		return "<NULL>";
	std::string s = text;
	ZelRetain(text);
	ZelRelease(text);
	return s;
}

/// Parses JSON text, hands it to `read` and puts it again.
template <typename Reader>
auto readJson(const char *text, Reader read)
{
	json_object *json = json_tokener_parse(text);
	auto value = read(json);
	json_object_put(json);
	return value;
}

/// The plain JSON text of a new JSON object; puts it.
inline std::string jsonText(json_object *json)
{
	std::string s = json_object_to_json_string_ext(json, JSON_C_TO_STRING_PLAIN);
	json_object_put(json);
	return s;
}
