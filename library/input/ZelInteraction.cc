/*
 * Turns successive pointer positions and button states into interaction types such as move, press,
 * click and drag. ZelInteraction_update compares each new input with a copy of the previous state,
 * handles movement first and then a button change, whose type replaces the movement's.
 * ZelInteraction_isDrag decides from the press origin and press time. Both read time through
 * now(), whose clock can be replaced under a mutex.
 */
#include "ZelInteraction.h"

#include "ZelList_ZelInteraction.h"
#include "ZelLog.h"
#include "ZelStructure.h"

#include <mutex>

namespace
{

/// Movement thresholds of the drag test, in framework units.
constexpr float dragDistanceAfterHold = 0.001f;
// Applies at any time after a press: moving 0.05 within 0.1 seconds is not a drag yet, but the
// same 0.05 after 0.3 seconds is.
constexpr float dragDistance = 0.08f;
/// Seconds after a press: the click limit, and when the small drag distance starts to apply.
constexpr double holdSeconds = 0.2;

std::mutex clockMutex;
std::function<double()> &installedClock()
{
	// Empty until a clock is installed, in which case now() uses ZelLogGetTime. Access it only
	// with clockMutex held.
	static std::function<double()> clock;
	return clock;
}

double now()
{
	std::function<double()> clock;
	{
		// The clock is copied under the lock and called after it is released, so a clock that
		// itself installs another one does not deadlock.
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

using Uuid = ZEL_UNCOMPARED_KIND(ZelUuid);
using Point = ZEL_VALUE_KIND(ZelPoint2d);
using Pressed = zel::type::kind::PlainBoolean<bool>;
using Type = ZEL_ENUMERATION_KIND(ZelInteractionType);
using Seconds = zel::type::kind::PlainDouble;
using Count = zel::type::kind::Integer;
// Every member that is present and not null replaces the field of a new interaction.
constexpr unsigned present = zel::type::NullIsAbsent;
// Rank 0 keeps uuid and clickCount out of comparisons; the other ranks give the order in which
// members are compared. The uuid default is a function, so each new interaction gets its own
// value.
constexpr zel::type::Structure interactionStructure{
	// member, JSON key, default, comparison rank, options
	zel::type::field<Uuid>(&ZelInteraction::uuid, "uuid", zel::type::madeBy(ZelUuid_make), 0, present),
	zel::type::field<Point>(&ZelInteraction::position, "position", ZelPoint2d{0, 0}, 1, present),
	zel::type::field<Pressed>(&ZelInteraction::isPressed, "isPressed", false, 2, present),
	zel::type::field<Type>(&ZelInteraction::type, "type", ZelInteractionType_None, 3, present),
	zel::type::field<Point>(&ZelInteraction::origin, "origin", ZelPoint2d{0, 0}, 4, present),
	zel::type::field<Seconds>(&ZelInteraction::timestamp, "timestamp", -1, 5, present),
	zel::type::field<Count>(&ZelInteraction::clickCount, "clickCount", 0, 0, present),
};

}

ZEL_TYPE_MODULE_DETAILS(ZelInteraction, "UI Interaction", "Stores information about a UI device's input.", "[\"gui\"]",
						"[\"ZelUuid\",\"ZelPoint2d\",\"ZelBoolean\",\"ZelInteractionType\",\"ZelReal\",\"ZelInteger\"]")

extern "C" ZelInteraction ZelInteraction_make(void)
{
	return zel::type::makeDefault<interactionStructure>();
}

ZEL_STRUCTURE_DEFINE(ZelInteraction, interactionStructure)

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

extern "C" double ZelMouseUtility_getDoubleClickInterval(void)
{
	return 0.5;
}

extern "C" bool ZelInteraction_isDrag(ZelBoolean isPressed, ZelPoint2d position, ZelInteraction interaction)
{
	if (!isPressed || !interaction.isPressed)
		return false;
	// Once a drag has begun it lasts until the button is up, even if the pointer returns to its
	// origin.
	if (isDragType(interaction.type))
		return true;
	// Distance is measured from the press origin, not from the last position, so slow movement in
	// tiny steps still adds up to a drag.
	if (now() - interaction.timestamp > holdSeconds && distance(interaction.origin, position) > dragDistanceAfterHold)
		return true;
	return distance(position, interaction.origin) > dragDistance;
}

extern "C" bool ZelInteraction_update(ZelPoint2d position, ZelBoolean isPressed, ZelInteraction *interaction)
{
	if (!interaction)
		return false;
	// The type is reset just below, yet the drag tests and the click count need the previous
	// values, so they read this copy.
	const ZelInteraction old = *interaction;
	const bool pressed = isPressed != 0;
	interaction->type = ZelInteractionType_None;

	bool changed = false;
	bool drag = ZelInteraction_isDrag(pressed, position, old);
	// A running drag enters here even when the pointer rests, which keeps the type at Drag.
	// Otherwise a later release would not be seen as the end of a drag.
	if (drag || !ZelPoint2d_areEqual(position, interaction->position))
	{
		changed = true;
		// The first update that passes a threshold reports DragStart, the following ones Drag.
		if (drag)
			interaction->type = isDragType(old.type) ? ZelInteractionType_Drag : ZelInteractionType_DragStart;
		else
			interaction->type = ZelInteractionType_Move;
		interaction->position = position;
		interaction->clickCount = 0;
	}

	// Without a button change the movement result stands; everything below handles a press or a
	// release.
	if (interaction->isPressed == pressed)
		return changed;

	if (pressed)
	{
		interaction->type = ZelInteractionType_Press;
		// Origin and timestamp are set only on a press, since later drag and click tests measure
		// from them.
		interaction->origin = position;
		interaction->timestamp = now();
		// With a count of 1, a press 0.3 seconds after the previous press gives 2, and one after
		// 0.6 seconds starts again at 1. A count of 0 also leads to 1.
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
		// Restores the count that the movement step may have cleared, so a release at a slightly
		// different position keeps its place in the series.
		interaction->clickCount = old.clickCount;
		// The timestamp is still that of the press: a release after 0.1 seconds is a click, one
		// after 0.2 or more a plain release.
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
	// After the swap the parameter holds the earlier clock, which the caller can put back later.
	std::swap(installedClock(), clock);
	return clock;
}

}
