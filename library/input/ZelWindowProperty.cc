#include "ZelWindowProperty.h"

#include "ZelHeap.h"
#include "ZelList_ZelWindowProperty.h"

#include <cstring>

namespace
{

ZelWindowProperty unknownProperty()
{
	ZelWindowProperty property;
	memset(&property, 0, sizeof property);
	property.type = ZelWindowPropertyType_Unknown;
	return property;
}

/// The member of an object, or NULL when it is absent.
bool member(json_object *json, const char *key, json_object **value)
{
	return json_object_object_get_ex(json, key, value);
}

/// The integer under `key`, 0 when it is absent.
ZelInteger integerMember(json_object *json, const char *key)
{
	json_object *value = nullptr;
	return member(json, key, &value) ? ZelInteger_makeFromJson(value) : 0;
}

/// Formats with the summary of a nested value and frees that summary.
template <typename... Arguments>
char *formatWithSummary(const char *format, char *summary, Arguments... arguments)
{
	char *text = zel::type::formatText(format, arguments..., summary ? summary : "");
	free(summary);
	return text;
}

}

ZEL_TYPE_MODULE_DETAILS(ZelWindowProperty, "Window Property", "A window setting, such as its title, or whether it is full-screen.",
						"[]",
						"[\"ZelBoolean\",\"ZelCoordinateUnit\",\"ZelCursor\",\"ZelInteger\",\"ZelReal\",\"ZelScreen\",\"ZelText\","
						"\"ZelInteraction\",\"ZelList_ZelWindowProperty\"]")
ZEL_TYPE_MODULE_DETAILS(ZelWindowDescription, "Window Description",
						"The settings for a window, such as its title and whether it is full-screen.", "[]",
						"[\"ZelList_ZelWindowProperty\"]")

extern "C" ZelWindowProperty ZelWindowProperty_makeFromJson(json_object *json)
{
	ZelWindowProperty property = unknownProperty();
	if (!json_object_is_type(json, json_type_object))
		return property;
	json_object *value = nullptr;
	if (member(json, "unit", &value))
		property.unit = ZelCoordinateUnit_makeFromJson(value);

	if (member(json, "title", &value))
	{
		property.type = ZelWindowPropertyType_Title;
		property.title = ZelText_makeFromJson(value);
	}
	else if (member(json, "fullScreen", &value))
	{
		property.type = ZelWindowPropertyType_FullScreen;
		property.fullScreen = ZelBoolean_makeFromJson(value);
		if (member(json, "screen", &value))
			property.screen = ZelScreen_makeFromJson(value);
	}
	else if (member(json, "left", &value))
	{
		property.type = ZelWindowPropertyType_Position;
		property.left = ZelInteger_makeFromJson(value);
		property.top = integerMember(json, "top");
	}
	else if (member(json, "width", &value))
	{
		property.type = ZelWindowPropertyType_Size;
		property.width = ZelInteger_makeFromJson(value);
		property.height = integerMember(json, "height");
	}
	else if (member(json, "aspectRatio", &value))
	{
		property.type = ZelWindowPropertyType_AspectRatio;
		property.aspectRatio = ZelReal_makeFromJson(value);
	}
	else if (member(json, "aspectRatioReset", &value))
		property.type = ZelWindowPropertyType_AspectRatioReset;
	else if (member(json, "resizable", &value))
	{
		property.type = ZelWindowPropertyType_Resizable;
		property.resizable = ZelBoolean_makeFromJson(value);
	}
	else if (member(json, "cursor", &value))
	{
		property.type = ZelWindowPropertyType_Cursor;
		property.cursor = ZelCursor_makeFromJson(value);
	}
	else if (member(json, "interaction", &value))
	{
		property.type = ZelWindowPropertyType_Interaction;
		property.interaction = ZelInteraction_makeFromJson(value);
	}
	else if (member(json, "level", &value))
	{
		property.type = ZelWindowPropertyType_Level;
		property.level = static_cast<ZelWindowLevel>(static_cast<uint32_t>(ZelInteger_makeFromJson(value)));
	}
	return property;
}

extern "C" json_object *ZelWindowProperty_getJson(ZelWindowProperty property)
{
	json_object *json = json_object_new_object();
	switch (property.type)
	{
	case ZelWindowPropertyType_Title:
		json_object_object_add(json, "title", ZelText_getJson(property.title));
		break;
	case ZelWindowPropertyType_FullScreen:
		json_object_object_add(json, "fullScreen", ZelBoolean_getJson(property.fullScreen));
		json_object_object_add(json, "screen", ZelScreen_getJson(property.screen));
		break;
	case ZelWindowPropertyType_Position:
		json_object_object_add(json, "left", ZelInteger_getJson(property.left));
		json_object_object_add(json, "top", ZelInteger_getJson(property.top));
		json_object_object_add(json, "unit", ZelCoordinateUnit_getJson(property.unit));
		break;
	case ZelWindowPropertyType_Size:
		json_object_object_add(json, "width", ZelInteger_getJson(property.width));
		json_object_object_add(json, "height", ZelInteger_getJson(property.height));
		json_object_object_add(json, "unit", ZelCoordinateUnit_getJson(property.unit));
		break;
	case ZelWindowPropertyType_AspectRatio:
		json_object_object_add(json, "aspectRatio", ZelReal_getJson(property.aspectRatio));
		break;
	case ZelWindowPropertyType_AspectRatioReset:
		json_object_object_add(json, "aspectRatioReset", json_object_new_boolean(true));
		break;
	case ZelWindowPropertyType_Resizable:
		json_object_object_add(json, "resizable", ZelBoolean_getJson(property.resizable));
		break;
	case ZelWindowPropertyType_Cursor:
		json_object_object_add(json, "cursor", ZelCursor_getJson(property.cursor));
		break;
	case ZelWindowPropertyType_Interaction:
		json_object_object_add(json, "interaction", ZelInteraction_getJson(property.interaction));
		break;
	case ZelWindowPropertyType_Level:
		json_object_object_add(json, "level", ZelInteger_getJson(static_cast<int32_t>(property.level)));
		break;
	}
	return json;
}

ZEL_TYPE_DEFINE_GET_STRING(ZelWindowProperty)

extern "C" char *ZelWindowProperty_getSummary(ZelWindowProperty property)
{
	switch (property.type)
	{
	case ZelWindowPropertyType_Title:
		return zel::type::formatText("Change Window Title: \"%s\"", property.title ? property.title : "");
	case ZelWindowPropertyType_FullScreen:
		return formatWithSummary("<div>Change to %s</div>\n<div>%s</div>", ZelScreen_getSummary(property.screen),
								 property.fullScreen ? "Fullscreen" : "Windowed");
	case ZelWindowPropertyType_Position:
		return formatWithSummary("Change Window Position: (%lld, %lld) %s", ZelCoordinateUnit_getSummary(property.unit),
								 static_cast<long long>(property.left), static_cast<long long>(property.top));
	case ZelWindowPropertyType_Size:
		return formatWithSummary("Change Window Size: %lldx%lld %s", ZelCoordinateUnit_getSummary(property.unit),
								 static_cast<long long>(property.width), static_cast<long long>(property.height));
	case ZelWindowPropertyType_AspectRatio:
		return zel::type::formatText("Change Window Aspect Ratio: %g", property.aspectRatio);
	case ZelWindowPropertyType_AspectRatioReset:
		return zel::type::copyText("Reset Window Aspect Ratio");
	case ZelWindowPropertyType_Resizable:
		return zel::type::copyText(property.resizable ? "Enable Window Resizing" : "Disable Window Resizing");
	case ZelWindowPropertyType_Cursor:
		return formatWithSummary("Change mouse cursor to %s", ZelCursor_getSummary(property.cursor));
	case ZelWindowPropertyType_Interaction:
		return ZelInteraction_getSummary(property.interaction);
	case ZelWindowPropertyType_Level:
		return zel::type::formatText("Change Window Level: %s", ZelWindowLevel_getLabel(property.level));
	}
	return zel::type::copyText("Unknown window property");
}

extern "C" void ZelWindowProperty_retain(ZelWindowProperty property)
{
	if (property.type == ZelWindowPropertyType_Title)
		ZelRetain(property.title);
	else if (property.type == ZelWindowPropertyType_FullScreen)
		ZelScreen_retain(property.screen);
}

extern "C" void ZelWindowProperty_release(ZelWindowProperty property)
{
	if (property.type == ZelWindowPropertyType_Title)
		ZelRelease(property.title);
	else if (property.type == ZelWindowPropertyType_FullScreen)
		ZelScreen_release(property.screen);
}

extern "C" ZelList_ZelWindowProperty ZelWindowProperty_getPropertiesWithType(ZelList_ZelWindowProperty list, int32_t type)
{
	ZelList_ZelWindowProperty matching = ZelListCreate_ZelWindowProperty();
	ZelListForeach_ZelWindowProperty(list, [&](ZelWindowProperty property) {
		if (property.type == type)
			ZelListAppendValue_ZelWindowProperty(matching, property);
		return true;
	});
	return matching;
}

extern "C" ZelWindowDescription ZelWindowDescription_makeFromJson(json_object *json)
{
	return ZelList_ZelWindowProperty_makeFromJson(json);
}

extern "C" json_object *ZelWindowDescription_getJson(ZelWindowDescription description)
{
	return ZelList_ZelWindowProperty_getJson(description);
}

extern "C" char *ZelWindowDescription_getSummary(ZelWindowDescription description)
{
	return ZelList_ZelWindowProperty_getSummary(description);
}

extern "C" char *ZelWindowDescription_getString(ZelWindowDescription description)
{
	return ZelList_ZelWindowProperty_getString(description);
}

extern "C" ZelWindowDescription ZelWindowDescription_copy(ZelWindowDescription description)
{
	return description ? ZelListCopy_ZelWindowProperty(description) : ZelListCreate_ZelWindowProperty();
}

extern "C" void ZelWindowDescription_setProperty(ZelWindowDescription description, ZelWindowProperty property)
{
	ZelListAppendValue_ZelWindowProperty(description, property);
}

extern "C" ZelList_ZelWindowProperty ZelWindowDescription_getWindowProperties(ZelWindowDescription description)
{
	return description;
}

extern "C" void ZelWindowDescription_retain(ZelWindowDescription description)
{
	ZelRetain(description);
}

extern "C" void ZelWindowDescription_release(ZelWindowDescription description)
{
	ZelRelease(description);
}
