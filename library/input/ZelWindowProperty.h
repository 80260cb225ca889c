#pragma once
/**
 * Window properties and descriptions: the values the composition hands a
 * graphics window to change it.
 *
 * ZelWindowProperty is one setting, copied whole: a type tag, a coordinate
 * unit (meaningful for position and size) and a payload that depends on the
 * tag. Its heap members are the title (a title property) and the screen's
 * name (a full-screen property); retain and release act on them.
 *
 * ZelWindowDescription is a ZelList_ZelWindowProperty (the same object): the
 * properties in the order the window applies them, so a later property of a
 * type overrides an earlier one; NULL is the empty description.
 *
 * Both follow the value-type convention (ZelTypeConvention.h). JSON that
 * names no known setting gives the unrecognised property (type -1), whose
 * JSON is {} and which the window ignores. Everything may run on any thread;
 * a description is a list and has no lock of its own.
 */

#include "ZelCoordinateUnit.h"
#include "ZelCursor.h"
#include "ZelInteraction.h"
#include "ZelScreen.h"

#include "ZelBoolean.h"
#include "ZelInteger.h"
#include "ZelReal.h"
#include "ZelText.h"

#include <cstdint>

enum ZelWindowPropertyType : int32_t
{
	ZelWindowPropertyType_Unknown = -1,
	ZelWindowPropertyType_Title = 0,            ///< "title"
	ZelWindowPropertyType_FullScreen = 1,       ///< "fullScreen", with "screen"
	ZelWindowPropertyType_Position = 2,         ///< "left", "top"
	ZelWindowPropertyType_Size = 3,             ///< "width", "height"
	ZelWindowPropertyType_AspectRatio = 4,      ///< "aspectRatio" (width ÷ height)
	ZelWindowPropertyType_AspectRatioReset = 5, ///< "aspectRatioReset"
	ZelWindowPropertyType_Resizable = 6,        ///< "resizable"
	ZelWindowPropertyType_Cursor = 7,           ///< "cursor"
	ZelWindowPropertyType_Interaction = 8,      ///< "interaction" (ignored by the window)
	ZelWindowPropertyType_Level = 9,            ///< "level" (a JSON integer)
};

typedef struct ZelWindowProperty
{
	int32_t type; ///< a ZelWindowPropertyType
	ZelCoordinateUnit unit;
	union
	{
		ZelText title;
		struct
		{
			ZelBoolean fullScreen;
			ZelScreen screen; ///< all zero selects the active screen
		};
		struct
		{
			ZelInteger left;
			ZelInteger top;
		};
		struct
		{
			ZelInteger width;
			ZelInteger height;
		};
		ZelReal aspectRatio;
		ZelBoolean resizable;
		ZelCursor cursor;
		ZelInteraction interaction;
		ZelWindowLevel level;
	};
} ZelWindowProperty;

ZEL_LIST_HANDLE(ZelWindowProperty)
ZEL_MODULE_DETAILS_DECLARE(ZelWindowProperty)
ZEL_MODULE_DETAILS_DECLARE(ZelWindowDescription)

typedef ZelList_ZelWindowProperty ZelWindowDescription;

extern "C" {

/// The first of "title", "fullScreen", "left", "width", "aspectRatio",
/// "aspectRatioReset", "resizable", "cursor", "interaction", "level" that
/// the object has decides the type; "unit" is read whatever the type; missing
/// companions ("top", "height", "screen") are zero. A new title comes back at count 0.
ZelWindowProperty ZelWindowProperty_makeFromJson(json_object *json);
json_object *ZelWindowProperty_getJson(ZelWindowProperty property);
char *ZelWindowProperty_getSummary(ZelWindowProperty property);
char *ZelWindowProperty_getString(ZelWindowProperty property);
void ZelWindowProperty_retain(ZelWindowProperty property);
void ZelWindowProperty_release(ZelWindowProperty property);
/// A new list (count 0) of the properties of `list` whose type is `type`, in order.
ZelList_ZelWindowProperty ZelWindowProperty_getPropertiesWithType(ZelList_ZelWindowProperty list, int32_t type);

ZelWindowDescription ZelWindowDescription_makeFromJson(json_object *json);
json_object *ZelWindowDescription_getJson(ZelWindowDescription description);
char *ZelWindowDescription_getSummary(ZelWindowDescription description);
char *ZelWindowDescription_getString(ZelWindowDescription description);
/// A new list with the same properties (each retained); NULL gives a new empty list.
ZelWindowDescription ZelWindowDescription_copy(ZelWindowDescription description);
/// Appends `property` (retaining its heap members); earlier ones of its type stay.
void ZelWindowDescription_setProperty(ZelWindowDescription description, ZelWindowProperty property);
/// The description's own list (not copied, not retained).
ZelList_ZelWindowProperty ZelWindowDescription_getWindowProperties(ZelWindowDescription description);
void ZelWindowDescription_retain(ZelWindowDescription description);
void ZelWindowDescription_release(ZelWindowDescription description);

}
