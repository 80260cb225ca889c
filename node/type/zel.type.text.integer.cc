#include "ZelNodeClass.h"
#include "ZelTypeEntries.h"

#include <json-c/json.h>

ZEL_CLASS_DETAILS(zel_type_text_integer, "Convert Text to Integer", "1.0.1", ",\"node\":{\"exampleCompositions\":[]}")

// The leading number of the text, truncated toward zero (ZelInteger_makeFromJson
// of the text as a JSON string); an absent text leaves the output as it was.
extern "C" void zel_type_text_integer__nodeEvent(ZelText text, ZelInteger *integer)
{
	if (!text)
		return;
	json_object *json = json_object_new_string(text);
	*integer = ZelInteger_makeFromJson(json);
	json_object_put(json);
}
