#include "ZelVideoFrame.h"

#include "ZelHeap.h"
#include "ZelImageJson.h"

#include <cstdlib>

ZEL_TYPE_MODULE_DETAILS(ZelVideoFrame, "Video Frame", "A decoded movie picture with its time.", "[]",
						"[\"ZelImage\",\"ZelReal\"]")

namespace
{
json_object *frameJson(ZelVideoFrame value, json_object *image)
{
	json_object *json = json_object_new_object();
	json_object_object_add(json, "image", image);
	json_object_object_add(json, "timestamp", ZelReal_getJson(value.timestamp));
	json_object_object_add(json, "duration", ZelReal_getJson(value.duration));
	return json;
}
}

extern "C" ZelVideoFrame ZelVideoFrame_make(ZelImage image, ZelReal timestamp, ZelReal duration)
{
	return ZelVideoFrame{image, timestamp, duration};
}

extern "C" ZelVideoFrame ZelVideoFrame_makeFromJson(json_object *json)
{
	ZelVideoFrame frame{nullptr, 0, 0};
	json_object *member = nullptr;
	if (json_object_object_get_ex(json, "image", &member))
		frame.image = ZelImage_makeFromJson(member);
	if (json_object_object_get_ex(json, "timestamp", &member))
		frame.timestamp = ZelReal_makeFromJson(member);
	if (json_object_object_get_ex(json, "duration", &member))
		frame.duration = ZelReal_makeFromJson(member);
	return frame;
}

extern "C" json_object *ZelVideoFrame_getJson(ZelVideoFrame value)
{
	return frameJson(value, ZelImage_getJson(value.image));
}

extern "C" json_object *ZelVideoFrame_getInterprocessJson(ZelVideoFrame value)
{
	return frameJson(value, ZelImage_getInterprocessJson(value.image));
}

ZEL_TYPE_DEFINE_GET_STRING(ZelVideoFrame)

extern "C" char *ZelVideoFrame_getInterprocessString(ZelVideoFrame value)
{
	return zel::type::makeJsonText(ZelVideoFrame_getInterprocessJson(value));
}

extern "C" char *ZelVideoFrame_getSummary(ZelVideoFrame value)
{
	char *imageSummary = ZelImage_getSummary(value.image);
	char *summary = zel::type::formatText("%s<br />Timestamp: <tt>%.3f</tt> seconds<br />Frame duration: <tt>%.3f</tt> seconds",
										  imageSummary, value.timestamp, value.duration);
	free(imageSummary);
	return summary;
}

extern "C" bool ZelVideoFrame_areEqual(ZelVideoFrame a, ZelVideoFrame b)
{
	return ZelReal_areEqual(a.timestamp, b.timestamp) && ZelReal_areEqual(a.duration, b.duration)
		&& ZelImage_areEqual(a.image, b.image);
}

extern "C" bool ZelVideoFrame_isLessThan(ZelVideoFrame a, ZelVideoFrame b)
{
	if (ZelReal_isLessThan(a.timestamp, b.timestamp))
		return true;
	if (ZelReal_isLessThan(b.timestamp, a.timestamp))
		return false;
	if (ZelReal_isLessThan(a.duration, b.duration))
		return true;
	if (ZelReal_isLessThan(b.duration, a.duration))
		return false;
	return ZelImage_isLessThan(a.image, b.image);
}

extern "C" void ZelVideoFrame_retain(ZelVideoFrame value)
{
	ZelRetain(value.image);
}

extern "C" void ZelVideoFrame_release(ZelVideoFrame value)
{
	ZelRelease(value.image);
}
