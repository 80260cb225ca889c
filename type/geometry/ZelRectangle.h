#pragma once
/**
 * ZelRectangle: an axis-aligned box given by its center and size (width x,
 * height y). Left edge = center.x − width/2, top edge = center.y + height/2
 * (y points up). A value type of the value-type convention
 * (ZelTypeConvention.h); the default is the zero rectangle.
 *
 * Pure functions, any thread; only the JSON and text functions allocate.
 */

#include "ZelPoint2d.h"
#include "ZelTypeConvention.h"

typedef struct ZelRectangle
{
	ZelPoint2d center;
	ZelPoint2d size;
} ZelRectangle;

ZEL_MODULE_DETAILS_DECLARE(ZelRectangle)

extern "C" {
ZelRectangle ZelRectangle_make(float centerX, float centerY, float width, float height);
/// "center" and "size" read with ZelPoint2d_makeFromJson (absent: (0, 0)).
ZelRectangle ZelRectangle_makeFromJson(json_object *json);
/// {"center":{…},"size":{…}}.
json_object *ZelRectangle_getJson(ZelRectangle rectangle);
char *ZelRectangle_getString(ZelRectangle rectangle);
/// "W×H @ X,Y" (malloc'ed).
char *ZelRectangle_getSummary(ZelRectangle rectangle);
/// ZelPoint2d_areEqual of centers and of sizes.
bool ZelRectangle_areEqual(ZelRectangle a, ZelRectangle b);
/// Lexicographic: centers, then sizes, with ZelPoint2d_isLessThan.
bool ZelRectangle_isLessThan(ZelRectangle a, ZelRectangle b);
/// Edges count as inside; NaN gives false.
bool ZelRectangle_isPointInside(ZelRectangle rectangle, ZelPoint2d point);
/// The overlap; boxes that only touch or overlap by less than 0.00001 give the zero rectangle.
ZelRectangle ZelRectangle_intersection(ZelRectangle a, ZelRectangle b);
/// The smallest box holding both (a zero rectangle counts as the point (0, 0)).
ZelRectangle ZelRectangle_union(ZelRectangle a, ZelRectangle b);
void ZelRectangle_retain(ZelRectangle rectangle);
void ZelRectangle_release(ZelRectangle rectangle);
}
