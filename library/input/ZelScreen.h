#pragma once
/**
 * ZelScreen: a display, either as a selector (the active, primary or
 * secondary screen, the screen with an id, the first screen whose name
 * contains a text) or realized (one display's id, name, position, size,
 * resolution and mirroring); and the screen module, which lists the online
 * displays, realizes selectors and hands the new list of screens to
 * registered triggers once per burst of display changes.
 *
 * Values: a plain structure passed by value whose one heap member is `name`
 * (retain and release act on it). Screens returned by the functions here
 * carry a new name (count 0): a caller that keeps the screen retains it.
 *
 * Geometry: points in the global display space, origin at the top-left of the
 * primary display, y down. DPI is 72 × the display's whole-number backing
 * scale (0 for a display of zero width).
 *
 * Displays come from the process's screen source (ZelScreenPlatform.h). The
 * active screen is the one the active-display provider names (the window
 * library installs one that follows the focused window); without one it is
 * the primary screen.
 *
 * Threads: every function may be called from any thread. Devices-changed
 * triggers run on a global queue, one at a time under the trigger set's queue,
 * except the first call at registration, which runs on the registering thread.
 *
 * Failure: a display list that cannot be read is logged and gives an empty
 * list (ZelScreen_getList) or the primary screen (ZelScreen_getSecondary).
 */

#include "ZelBoolean.h"
#include "ZelInteger.h"
#include "ZelPoint2d.h"
#include "ZelText.h"
#include "ZelTypeConvention.h"

#include <cstdint>
#include <functional>
#include <string>

enum ZelScreenType : uint32_t
{
	ZelScreenType_Active = 0,    ///< "active": the screen holding the focused window
	ZelScreenType_Primary = 1,   ///< "primary"
	ZelScreenType_Secondary = 2, ///< "secondary": the second display in the online list
	ZelScreenType_MatchId = 3,   ///< "match-id"; every realized screen has this type
	ZelScreenType_MatchName = 4, ///< "match-name": the first display whose name contains `name`
};

typedef struct ZelScreen
{
	ZelScreenType type;
	ZelInteger id;       ///< the display's id; -1 in a selector that names none
	int64_t displayMask; ///< the display's bit among the online displays; -1 unless realized
	ZelText name;        ///< match-name: the text to look for; realized: the display's name
	bool isRealized;
	ZelPoint2d topLeft;  ///< points, global display space
	ZelInteger width;    ///< points
	ZelInteger height;   ///< points
	ZelInteger dpiHorizontal;
	ZelInteger dpiVertical;
	ZelBoolean isMirrored;
} ZelScreen;

ZEL_LIST_HANDLE(ZelScreen)
ZEL_MODULE_DETAILS_DECLARE(ZelScreen)

/// A devices-changed trigger: receives each new list of screens.
typedef void (*ZelScreen_DevicesChangedTrigger)(ZelList_ZelScreen screens);

extern "C" {

/// "active", "primary", "secondary", "match-id", "match-name" (an unknown type gives "active").
const char *ZelScreen_cStringForType(ZelScreenType type);
/// The type of one of the five names, compared exactly; anything else (NULL too) gives active.
ZelScreenType ZelScreen_typeFromCString(const char *text);

/// Reads "type", "id", "name" (the empty text when absent) and "isMirrored"; other keys are ignored.
ZelScreen ZelScreen_makeFromJson(json_object *json);
/// {"type", then "name" (match-name) or "id" (match-id), then "isMirrored"}.
json_object *ZelScreen_getJson(ZelScreen screen);
char *ZelScreen_getString(ZelScreen screen);
char *ZelScreen_getSummary(ZelScreen screen);
/// id, name, isRealized, topLeft, width, height, both DPI and isMirrored equal; type and displayMask ignored.
bool ZelScreen_areEqual(ZelScreen a, ZelScreen b);
/// Ordered by id only.
bool ZelScreen_isLessThan(ZelScreen a, ZelScreen b);
void ZelScreen_retain(ZelScreen screen);
void ZelScreen_release(ZelScreen screen);

/// A new list with one realized screen per online display, primary first.
ZelList_ZelScreen ZelScreen_getList(void);
ZelScreen ZelScreen_getActive(void);
ZelScreen ZelScreen_getPrimary(void);
/// The second online display; with fewer than two, an unrealized match-name screen without a name.
ZelScreen ZelScreen_getSecondary(void);
/// Turns `screen` into a realized screen in `realized` (untouched on failure).
/// A match-name selector without a name matches nothing.
bool ZelScreen_realize(ZelScreen screen, ZelScreen *realized);
/// The platform screen `screen` names: realizes it, then finds the online
/// display with the realized id, as a realized screen in `platformScreen`.
/// False (untouched) when realizing fails or no online display has that id:
/// so the "secondary" screen of a single display names none.
bool ZelScreen_getNSScreen(ZelScreen screen, ZelScreen *platformScreen);

/// Watching display changes, counted: the first use starts it, the last disuse stops it.
void ZelScreen_use(void);
void ZelScreen_disuse(void);
/// Registers `trigger` and calls it at once, on this thread, with a new list.
void ZelScreen_addDevicesChangedTriggers(ZelScreen_DevicesChangedTrigger trigger);
void ZelScreen_removeDevicesChangedTriggers(ZelScreen_DevicesChangedTrigger trigger);

}

namespace zel::input
{
/// Installs the function that names the display holding the focused window
/// (a display id, or a negative value for none); empty restores the default
/// (the primary display). Returns the provider installed before.
std::function<int64_t()> setActiveDisplayProvider(std::function<int64_t()> provider);
/// The realized screen of the online display holding the point (x, y) of the
/// global display space (points, origin at the primary display's top-left, y
/// down), in `screen`; false, leaving it untouched, when no display holds it.
bool getScreenAt(double x, double y, ZelScreen *screen);
/// The names of the flags of a reconfiguration notice, joined with ", ".
std::string describeReconfigurationFlags(uint32_t flags);
}
