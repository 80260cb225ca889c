#include "ZelInteraction.h"

#include "ZelList_ZelInteraction.h"
#include "ZelLog.h"

#include <mutex>

namespace
{

/// Movement thresholds of the drag test, in framework units.
constexpr float dragDistanceAfterHold = 0.001f;
constexpr float dragDistance = 0.08f;
/// Seconds after a press: the click limit, and when the small drag distance starts to apply.
constexpr double holdSeconds = 0.2;

std::mutex clockMutex;
std::function<double()> &installedClock()
{
	static std::function<double()> clock;
	return clock;
}

double now()
{
	std::function<double()> clock;
	{
		std::lock_guard<std::mutex> lock(clockMutex);
		clock = installedClock();
	}
	return clock ? clock() : ZelLogGetTime();
}

bool isDragType(ZelInteractionType type)
{
	return type == ZelInteractionType_Drag || type == ZelInteractionType_DragStart;
}

float distance(ZelPoint2d a, ZelPoint2d b)
{
	return ZelPoint2d_distance(a, b);
}

/// The member of an object, or NULL when it is absent or null.
json_object *member(json_object *json, const char *key)
{
	json_object *value = nullptr;
	return json_object_object_get_ex(json, key, &value) ? value : nullptr;
}

}

ZEL_TYPE_MODULE_DETAILS(ZelInteraction, "UI Interaction", "Stores information about a UI device's input.", "[\"gui\"]",
						"[\"ZelUuid\",\"ZelPoint2d\",\"ZelBoolean\",\"ZelInteractionType\",\"ZelReal\",\"ZelInteger\"]")

extern "C" ZelInteraction ZelInteraction_make(void)
{
	ZelInteraction interaction{};
	interaction.uuid = ZelUuid_make();
	interaction.position = ZelPoint2d_make(0, 0);
	interaction.isPressed = false;
	interaction.type = ZelInteractionType_None;
	interaction.origin = ZelPoint2d_make(0, 0);
	interaction.timestamp = -1;
	interaction.clickCount = 0;
	return interaction;
}

extern "C" ZelInteraction ZelInteraction_makeFromJson(json_object *json)
{
	ZelInteraction interaction = ZelInteraction_make();
	if (!json_object_is_type(json, json_type_object))
		return interaction;
	if (json_object *value = member(json, "uuid"))
		interaction.uuid = ZelUuid_makeFromJson(value);
	if (json_object *value = member(json, "position"))
		interaction.position = ZelPoint2d_makeFromJson(value);
	if (json_object *value = member(json, "isPressed"))
		interaction.isPressed = json_object_get_boolean(value);
	if (json_object *value = member(json, "type"))
		interaction.type = ZelInteractionType_makeFromJson(value);
	if (json_object *value = member(json, "origin"))
		interaction.origin = ZelPoint2d_makeFromJson(value);
	if (json_object *value = member(json, "timestamp"))
		interaction.timestamp = json_object_get_double(value);
	if (json_object *value = member(json, "clickCount"))
		interaction.clickCount = ZelInteger_makeFromJson(value);
	return interaction;
}

extern "C" json_object *ZelInteraction_getJson(ZelInteraction interaction)
{
	json_object *json = json_object_new_object();
	json_object_object_add(json, "uuid", ZelUuid_getJson(interaction.uuid));
	json_object_object_add(json, "position", ZelPoint2d_getJson(interaction.position));
	json_object_object_add(json, "isPressed", json_object_new_boolean(interaction.isPressed));
	json_object_object_add(json, "type", ZelInteractionType_getJson(interaction.type));
	json_object_object_add(json, "origin", ZelPoint2d_getJson(interaction.origin));
	json_object_object_add(json, "timestamp", json_object_new_double(interaction.timestamp));
	json_object_object_add(json, "clickCount", ZelInteger_getJson(interaction.clickCount));
	return json;
}

ZEL_TYPE_DEFINE_GET_STRING(ZelInteraction)

extern "C" char *ZelInteraction_getSummary(ZelInteraction interaction)
{
	char *type = ZelInteractionType_getSummary(interaction.type);
	char *summary = zel::type::formatText(
		"<div>Type: %s</div><div>Position: %.2f, %.2f</div><div>Is Pressed: %s</div><div>Click Count: %lli</div>", type,
		interaction.position.x, interaction.position.y, interaction.isPressed ? "Yes" : "No",
		static_cast<long long>(interaction.clickCount));
	free(type);
	return summary;
}

extern "C" bool ZelInteraction_areEqual(ZelInteraction a, ZelInteraction b)
{
	return ZelPoint2d_areEqual(a.position, b.position) && a.isPressed == b.isPressed && a.type == b.type &&
		   ZelPoint2d_areEqual(a.origin, b.origin) && ZelReal_areEqual(a.timestamp, b.timestamp);
}

extern "C" bool ZelInteraction_isLessThan(ZelInteraction a, ZelInteraction b)
{
	if (ZelPoint2d_isLessThan(a.position, b.position))
		return true;
	if (ZelPoint2d_isLessThan(b.position, a.position))
		return false;
	if (a.isPressed != b.isPressed)
		return !a.isPressed;
	if (a.type != b.type)
		return a.type < b.type;
	if (ZelPoint2d_isLessThan(a.origin, b.origin))
		return true;
	if (ZelPoint2d_isLessThan(b.origin, a.origin))
		return false;
	return ZelReal_isLessThan(a.timestamp, b.timestamp);
}

extern "C" void ZelInteraction_retain(ZelInteraction)
{
}

extern "C" void ZelInteraction_release(ZelInteraction)
{
}

extern "C" double ZelMouseUtility_getDoubleClickInterval(void)
{
	return 0.5;
}

extern "C" bool ZelInteraction_isDrag(ZelBoolean isPressed, ZelPoint2d position, ZelInteraction interaction)
{
	if (!isPressed || !interaction.isPressed)
		return false;
	if (isDragType(interaction.type))
		return true;
	if (now() - interaction.timestamp > holdSeconds && distance(interaction.origin, position) > dragDistanceAfterHold)
		return true;
	return distance(position, interaction.origin) > dragDistance;
}

extern "C" bool ZelInteraction_update(ZelPoint2d position, ZelBoolean isPressed, ZelInteraction *interaction)
{
	if (!interaction)
		return false;
	const ZelInteraction old = *interaction;
	const bool pressed = isPressed != 0;
	interaction->type = ZelInteractionType_None;

	bool changed = false;
	bool drag = ZelInteraction_isDrag(pressed, position, old);
	if (drag || !ZelPoint2d_areEqual(position, interaction->position))
	{
		changed = true;
		if (drag)
			interaction->type = isDragType(old.type) ? ZelInteractionType_Drag : ZelInteractionType_DragStart;
		else
			interaction->type = ZelInteractionType_Move;
		interaction->position = position;
		interaction->clickCount = 0;
	}

	if (interaction->isPressed == pressed)
		return changed;

	if (pressed)
	{
		interaction->type = ZelInteractionType_Press;
		interaction->origin = position;
		interaction->timestamp = now();
		bool continuesSeries = old.clickCount < 1 ||
							   interaction->timestamp - old.timestamp < ZelMouseUtility_getDoubleClickInterval();
		interaction->clickCount = continuesSeries ? old.clickCount + 1 : 1;
	}
	else if (isDragType(old.type))
	{
		interaction->clickCount = 0;
		interaction->type = ZelInteractionType_DragFinish;
	}
	else
	{
		interaction->clickCount = old.clickCount;
		interaction->type = now() - interaction->timestamp < holdSeconds ? ZelInteractionType_Click : ZelInteractionType_Release;
	}
	interaction->isPressed = pressed;
	return true;
}

namespace zel::input
{

std::function<double()> setInteractionClock(std::function<double()> clock)
{
	std::lock_guard<std::mutex> lock(clockMutex);
	std::swap(installedClock(), clock);
	return clock;
}

}
