/*
 * Supplies the generic list's module details and entry points: the JSON and summary functions
 * ignore their argument and return null, while retain and release forward to ZelRetain and
 * ZelRelease.
 */
#include "ZelList.h"

#include "ZelHeap.h"

ZEL_MODULE_DETAILS(ZelList, "{ \"title\" : \"ZelGenericType1 List\", \"keywords\" : [ ], \"version\" : \"1.0.0\", "
							"\"dependencies\" : [ \"ZelInteger\" ], \"genericTypes\" : { \"ZelGenericType1\" : {} } }")

extern "C" ZelList ZelList_makeFromJson(json_object *)
{
	return nullptr;
}

extern "C" json_object *ZelList_getJson(ZelList)
{
	return nullptr;
}

extern "C" char *ZelList_getSummary(ZelList)
{
	return nullptr;
}

extern "C" char *ZelList_getString(ZelList value)
{
	// ZelList_getJson returns null for every list, so the text never depends on the contents.
	return zel::type::makeJsonText(ZelList_getJson(value));
}

extern "C" void ZelList_retain(ZelList value)
{
	ZelRetain(value);
}

extern "C" void ZelList_release(ZelList value)
{
	ZelRelease(value);
}
