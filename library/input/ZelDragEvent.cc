#include "ZelDragEvent.h"

#include "ZelHeap.h"
#include "ZelText.h"

ZEL_TYPE_MODULE_DETAILS(ZelDragEvent, "Drag Event", "Information about an in-progress or completed file drag.", "[]",
						"[\"ZelPoint2d\",\"ZelUrl\",\"ZelList_ZelUrl\"]")

extern "C" ZelDragEvent ZelDragEvent_make(ZelPoint2d position, ZelList_ZelUrl urls)
{
	return ZelDragEvent{position, urls};
}

extern "C" ZelDragEvent ZelDragEvent_makeFromJson(json_object *json)
{
	ZelDragEvent event{ZelPoint2d_make(0, 0), nullptr};
	json_object *value = nullptr;
	if (json_object_object_get_ex(json, "position", &value))
		event.position = ZelPoint2d_makeFromJson(value);
	if (json_object_object_get_ex(json, "urls", &value))
		event.urls = ZelList_ZelUrl_makeFromJson(value);
	return event;
}

extern "C" json_object *ZelDragEvent_getJson(ZelDragEvent event)
{
	json_object *json = json_object_new_object();
	json_object_object_add(json, "position", ZelPoint2d_getJson(event.position));
	if (event.urls)
		json_object_object_add(json, "urls", ZelList_ZelUrl_getJson(event.urls));
	return json;
}

ZEL_TYPE_DEFINE_GET_STRING(ZelDragEvent)

extern "C" char *ZelDragEvent_getSummary(ZelDragEvent event)
{
	char *urls = ZelList_ZelUrl_getSummary(event.urls);
	char *summary = zel::type::formatText("%g,%g<br>%s", event.position.x, event.position.y, urls);
	free(urls);
	return summary;
}

extern "C" bool ZelDragEvent_areEqual(ZelDragEvent a, ZelDragEvent b)
{
	return ZelPoint2d_areEqual(a.position, b.position) && ZelList_ZelUrl_areEqual(a.urls, b.urls);
}

extern "C" bool ZelDragEvent_isLessThan(ZelDragEvent a, ZelDragEvent b)
{
	if (ZelPoint2d_isLessThan(a.position, b.position))
		return true;
	if (ZelPoint2d_isLessThan(b.position, a.position))
		return false;
	return ZelList_ZelUrl_isLessThan(a.urls, b.urls);
}

extern "C" void ZelDragEvent_retain(ZelDragEvent event)
{
	ZelRetain(event.urls);
}

extern "C" void ZelDragEvent_release(ZelDragEvent event)
{
	ZelRelease(event.urls);
}

namespace zel::input
{

ZelDragEvent makeDragEvent(ZelPoint2d position, const std::vector<std::string> &paths)
{
	ZelList_ZelUrl urls = ZelListCreate_ZelUrl();
	for (const std::string &path : paths)
	{
		ZelText text = ZelText_make(path.c_str());
		ZelRetain(text);
		ZelUrl url = ZelUrl_normalize(text, 0);
		ZelListAppendValue_ZelUrl(urls, url);
		ZelRelease(text);
	}
	return ZelDragEvent_make(position, urls);
}

}
