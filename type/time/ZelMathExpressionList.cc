/*
 * Pairs a list of expression texts with the parser compiled from it and carries the pair to and
 * from JSON. Values built from code and from JSON both pass through ZelMathExpressionList_make, so
 * the parser is derived from the list in one place. Calculation is handed on to the parser.
 */
#include "ZelMathExpressionList.h"

#include "ZelHeap.h"

ZEL_TYPE_MODULE_DETAILS(ZelMathExpressionList, "Math Expression List",
						"A list of mathematical expressions that can be used for calculations.", "[]",
						"[\"ZelDictionary_ZelText_ZelReal\",\"ZelMathExpressionParser\"]")

extern "C" ZelMathExpressionList ZelMathExpressionList_make(ZelList_ZelText expressions)
{
	if (!expressions || ZelListGetCount_ZelText(expressions) == 0)
		return {ZelListCreate_ZelText(), nullptr};
	ZelMathExpressionError error = nullptr;
	ZelMathExpressionParser parser = ZelMathExpressionParser_makeFromMultipleExpressions(expressions, &error);
	// The reason for a failed compile is dropped here: callers see it only as a null parser. The
	// texts are still returned, so expressions that don't compile survive a round trip through
	// JSON.
	ZelMathExpressionError_free(error);
	return {expressions, parser};
}

extern "C" ZelMathExpressionList ZelMathExpressionList_makeFromJson(json_object *json)
{
	json_object *expressions = nullptr;
	if (json && json_object_is_type(json, json_type_object) && json_object_object_get_ex(json, "expressions", &expressions))
	{
		ZelList_ZelText list = ZelList_ZelText_makeFromJson(expressions);
		if (list && ZelListGetCount_ZelText(list) == 0)
		{
			// An empty list read here is nobody else's: drop it rather than leak it.
			ZelRetain(list);
			ZelRelease(list);
			list = nullptr;
		}
		// The list may be null at this point, and make then supplies a new empty one.
		return ZelMathExpressionList_make(list);
	}
	return ZelMathExpressionList_make(nullptr);
}

extern "C" json_object *ZelMathExpressionList_getJson(ZelMathExpressionList value)
{
	json_object *json = json_object_new_object();
	json_object_object_add(json, "expressions", ZelList_ZelText_getJson(value.expressions));
	if (value.parser)
	{
		ZelList_ZelText inputs = ZelMathExpressionParser_getInputVariables(value.parser);
		ZelList_ZelText outputs = ZelMathExpressionParser_getOutputVariables(value.parser);
		// Each getter builds a new list per call, so this function has to dispose of both. The
		// retain gives it a hold that the release below ends, once the JSON has been made.
		ZelList_ZelText_retain(inputs);
		ZelList_ZelText_retain(outputs);
		json_object_object_add(json, "inputVariables", ZelList_ZelText_getJson(inputs));
		json_object_object_add(json, "outputVariables", ZelList_ZelText_getJson(outputs));
		ZelList_ZelText_release(inputs);
		ZelList_ZelText_release(outputs);
	}
	return json;
}

ZEL_TYPE_DEFINE_GET_STRING(ZelMathExpressionList)

extern "C" char *ZelMathExpressionList_getSummary(ZelMathExpressionList value)
{
	return ZelList_ZelText_getSummary(value.expressions);
}

extern "C" void ZelMathExpressionList_retain(ZelMathExpressionList value)
{
	ZelRetain(value.expressions);
	ZelRetain(value.parser);
}

extern "C" void ZelMathExpressionList_release(ZelMathExpressionList value)
{
	ZelRelease(value.expressions);
	ZelRelease(value.parser);
}

extern "C" ZelDictionary_ZelText_ZelReal ZelMathExpressionList_calculate(ZelMathExpressionList value,
																		  ZelDictionary_ZelText_ZelReal values)
{
	if (!value.parser)
		return ZelDictionaryCreate_ZelText_ZelReal();
	return ZelMathExpressionParser_calculate(value.parser, values);
}
