#pragma once
/**
 * ZelInteraction: the state of one pointing device over a window, as a plain
 * value (no heap members; retain and release do nothing), and the update
 * that turns moves, presses and releases into moves, presses, releases,
 * clicks and drags.
 *
 * Positions are framework coordinates (the view's width spans -1 to 1, y up).
 * Times are seconds on the interaction clock: ZelLogGetTime unless a test
 * installs its own (setInteractionClock). ZelInteraction_update changes the
 * interaction it is given in place; callers serialise updates of one
 * interaction. Everything else may run on any thread. Nothing fails.
 */

#include "ZelInteractionType.h"
#include "ZelPoint2d.h"
#include "ZelTypeConvention.h"
#include "ZelUuid.h"

#include "ZelBoolean.h"
#include "ZelInteger.h"
#include "ZelReal.h"

#include <functional>

typedef struct ZelInteraction
{
	ZelUuid uuid;            ///< identity; a new random value for each made interaction
	ZelPoint2d position;     ///< the pointer now
	bool isPressed;          ///< the button is held
	ZelInteractionType type; ///< the kind of the latest change
	ZelPoint2d origin;       ///< where the latest press happened
	ZelReal timestamp;       ///< when the latest press happened, seconds; -1 before any
	ZelInteger clickCount;   ///< presses in the current multi-click series; 0 after a move or drag
} ZelInteraction;

ZEL_LIST_HANDLE(ZelInteraction)
ZEL_MODULE_DETAILS_DECLARE(ZelInteraction)

extern "C" {

/// A new interaction: fresh uuid, at (0, 0), not pressed, type none, origin (0, 0), timestamp -1, count 0.
ZelInteraction ZelInteraction_make(void);
/// From a JSON object: each of "uuid", "position", "isPressed", "type",
/// "origin", "timestamp", "clickCount" that is present (and not null)
/// replaces the field of a new interaction.
ZelInteraction ZelInteraction_makeFromJson(json_object *json);
/// {"uuid", "position", "isPressed", "type", "origin", "timestamp", "clickCount"}, in this order.
json_object *ZelInteraction_getJson(ZelInteraction interaction);
char *ZelInteraction_getString(ZelInteraction interaction);
char *ZelInteraction_getSummary(ZelInteraction interaction);
/// Position, isPressed, type, origin and timestamp equal (points and times within 0.00001); uuid and clickCount ignored.
bool ZelInteraction_areEqual(ZelInteraction a, ZelInteraction b);
/// Ordered by position, isPressed, type, origin, timestamp: the first that differs decides.
bool ZelInteraction_isLessThan(ZelInteraction a, ZelInteraction b);
void ZelInteraction_retain(ZelInteraction interaction);
void ZelInteraction_release(ZelInteraction interaction);

/// Applies a pointer position and button state to `interaction`; true when anything changed.
bool ZelInteraction_update(ZelPoint2d position, ZelBoolean isPressed, ZelInteraction *interaction);
/// Whether moving to `position` with the button `isPressed` continues or starts a drag of `interaction`.
bool ZelInteraction_isDrag(ZelBoolean isPressed, ZelPoint2d position, ZelInteraction interaction);
/// The multi-click interval of the update: 0.5 seconds.
double ZelMouseUtility_getDoubleClickInterval(void);

}

namespace zel::input
{
/// Installs the clock the update reads (seconds); an empty function restores
/// ZelLogGetTime. Returns the clock installed before. For tests.
std::function<double()> setInteractionClock(std::function<double()> clock);
}
