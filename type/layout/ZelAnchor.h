#pragma once
/**
 * ZelAnchor: the point of a thing by which it is placed, as one horizontal
 * and one vertical alignment packed into an integer: horizontal + 4 x
 * vertical (bits 0-1 and 2-3, the other bits zero). The nine anchors are 0
 * (left, top), 1 (center, top), 2 (right, top), 4, 5, 6 (the centre row) and
 * 8, 9, 10 (the bottom row). The centred anchor 5 means no anchoring: a
 * thing's position is its centre.
 *
 * A value type of the convention (ZelTypeConvention.h): nothing is allocated
 * for a value, retain and release do nothing, nothing fails or logs, any
 * thread. JSON: "horizontal-vertical" names ("left-top", "center-center");
 * on reading also {"horizontalAlignment", "verticalAlignment"}.
 */

#include "ZelGenericList.h"
#include "ZelHorizontalAlignment.h"
#include "ZelPoint2d.h"
#include "ZelTypeConvention.h"
#include "ZelVerticalAlignment.h"

#include <cstdint>

typedef int64_t ZelAnchor;

ZEL_LIST_HANDLE(ZelAnchor)
ZEL_MODULE_DETAILS_DECLARE(ZelAnchor)

extern "C" {

ZelAnchor ZelAnchor_make(ZelHorizontalAlignment horizontal, ZelVerticalAlignment vertical);
/// (center, center).
ZelAnchor ZelAnchor_makeCentered(void);
ZelHorizontalAlignment ZelAnchor_getHorizontal(ZelAnchor anchor);
ZelVerticalAlignment ZelAnchor_getVertical(ZelAnchor anchor);

/// A string of one to six letters a-z, "-" and one to six letters (anything
/// after the sixth letter of the second run is ignored) reads its two runs as
/// alignment names (unknown names give left or top). Anything else, a string
/// that doesn't match included, reads the keys "horizontalAlignment" and
/// "verticalAlignment", an absent key giving center: {} and NULL give 5.
ZelAnchor ZelAnchor_makeFromJson(json_object *json);
/// "left-top" ... "right-bottom".
json_object *ZelAnchor_getJson(ZelAnchor anchor);
char *ZelAnchor_getString(ZelAnchor anchor);
/// "Center" for the centred anchor, else the vertical summary, a blank and
/// the horizontal summary ("Top Left", "Center Right"). Malloc'ed.
char *ZelAnchor_getSummary(ZelAnchor anchor);
bool ZelAnchor_areEqual(ZelAnchor a, ZelAnchor b);
/// True only when both components of `a` are less than those of `b`: not a
/// strict weak order (anchors differing in one component are unordered).
bool ZelAnchor_isLessThan(ZelAnchor a, ZelAnchor b);
/// The nine anchors, row by row from the top, each row left to right.
ZelList_ZelAnchor ZelAnchor_getAllowedValues(void);
/// The vector from the anchor point to the thing's centre, in its widths and
/// heights, y up: x +0.5 left, 0 center, -0.5 right; y -0.5 top, 0 center, +0.5 bottom.
ZelPoint2d ZelAnchor_getOffset(ZelAnchor anchor);
void ZelAnchor_retain(ZelAnchor anchor);
void ZelAnchor_release(ZelAnchor anchor);

}
