/*
 * Instantiates the generic list for images and turns such a list into a JSON array, visiting
 * positions from 1 to the count.
 */
#include "ZelList_ZelImage.h"

#include "ZelGenericListDefinition.h"

#include <json-c/json.h>

#include <cstdlib>
#include <cstring>

ZEL_LIST_DEFINE_FULL(ZelImage, "Image")

extern "C" json_object *ZelList_ZelImage_getInterprocessJson(ZelList_ZelImage list)
{
	json_object *array = json_object_new_array();
	uint64_t count = ZelListGetCount_ZelImage(list);
	for (uint64_t position = 1; position <= count; ++position)
		json_object_array_add(array, ZelImage_getInterprocessJson(ZelListGetValue_ZelImage(list, position)));
	return array;
}

extern "C" char *ZelList_ZelImage_getInterprocessString(ZelList_ZelImage list)
{
	json_object *array = ZelList_ZelImage_getInterprocessJson(list);
	// The printed text belongs to the array, so it is copied before json_object_put frees both.
	char *text = strdup(json_object_to_json_string_ext(array, JSON_C_TO_STRING_PLAIN));
	json_object_put(array);
	return text;
}
