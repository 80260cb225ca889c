/*
 * Packs a horizontal and a vertical alignment into one integer and converts it to and from JSON,
 * text and a placement offset. Values are put together in ZelAnchor_make and taken apart by the
 * two getters, which the other functions go through instead of touching bits. Alignment names are
 * left to the alignment types' own JSON functions, so the accepted spellings are theirs.
 */
#include "ZelAnchor.h"

#include "ZelList_ZelAnchor.h"

#include <cstring>
#include <string>

namespace
{
/// The length of the run of letters a-z at `text`, counting at most `limit + 1`.
size_t lowerCaseRun(const char *text, size_t limit)
{
	size_t n = 0;
	// Counting one past the limit lets the caller tell a run that is too long from one that just
	// fits: with limit 6, "center" gives 6 and "centered" gives 7. The terminating NUL isn't a
	// letter, so the scan ends there at the latest.
	while (n <= limit && text[n] >= 'a' && text[n] <= 'z')
		++n;
	return n;
}

template <typename Alignment>
Alignment alignmentNamed(const std::string &name, Alignment (*makeFromJson)(json_object *))
{
	// The name is wrapped in a temporary JSON string because the alignment readers take JSON. It
	// is owned here and released once the alignment has been read.
	json_object *json = json_object_new_string(name.c_str());
	Alignment alignment = makeFromJson(json);
	json_object_put(json);
	return alignment;
}

/// The anchor of a "horizontal-vertical" text; false when the text doesn't match.
bool anchorFromName(const char *text, ZelAnchor *anchor)
{
	const size_t maximumRun = 6;
	size_t first = lowerCaseRun(text, maximumRun);
	if (first == 0 || first > maximumRun || text[first] != '-')
		return false;
	const char *second = text + first + 1;
	size_t secondLength = lowerCaseRun(second, maximumRun);
	if (secondLength == 0)
		return false;
	// Only the second run is cut to six letters; a first run that long was refused above. So
	// "left-centered" reads as left and "center".
	if (secondLength > maximumRun)
		secondLength = maximumRun;
	*anchor = ZelAnchor_make(alignmentNamed(std::string(text, first), ZelHorizontalAlignment_makeFromJson),
							 alignmentNamed(std::string(second, secondLength), ZelVerticalAlignment_makeFromJson));
	return true;
}
}

extern "C" {

ZelAnchor ZelAnchor_make(ZelHorizontalAlignment horizontal, ZelVerticalAlignment vertical)
{
	// The masks keep each part in its two bits, so one can't spill into the other: right (2) and
	// center (1) give 2 + 4 = 6. An alignment of 3 is kept as 3.
	return (ZelAnchor)(horizontal & 3) + 4 * (ZelAnchor)(vertical & 3);
}

ZelAnchor ZelAnchor_makeCentered(void)
{
	return ZelAnchor_make(ZelHorizontalAlignment_Center, ZelVerticalAlignment_Center);
}

ZelHorizontalAlignment ZelAnchor_getHorizontal(ZelAnchor anchor)
{
	return (ZelHorizontalAlignment)(anchor & 3);
}

ZelVerticalAlignment ZelAnchor_getVertical(ZelAnchor anchor)
{
	// The mask after the shift drops higher bits. Anchor 9 gives 9 >> 2 = 2, bottom, while its low
	// bits give 1, center.
	return (ZelVerticalAlignment)((anchor >> 2) & 3);
}

ZelAnchor ZelAnchor_makeFromJson(json_object *json)
{
	ZelAnchor anchor;
	// The anchor is set only when the name matches, and it is read only then. NULL is not a string
	// to json-c, so it falls through to the centred defaults.
	if (json_object_is_type(json, json_type_string) && anchorFromName(json_object_get_string(json), &anchor))
		return anchor;

	ZelHorizontalAlignment horizontal = ZelHorizontalAlignment_Center;
	ZelVerticalAlignment vertical = ZelVerticalAlignment_Center;
	json_object *member;
	if (json_object_is_type(json, json_type_object))
	{
		// The member found is borrowed from the object, so it isn't released here.
		if (json_object_object_get_ex(json, "horizontalAlignment", &member))
			horizontal = ZelHorizontalAlignment_makeFromJson(member);
		if (json_object_object_get_ex(json, "verticalAlignment", &member))
			vertical = ZelVerticalAlignment_makeFromJson(member);
	}
	return ZelAnchor_make(horizontal, vertical);
}

json_object *ZelAnchor_getJson(ZelAnchor anchor)
{
	json_object *horizontal = ZelHorizontalAlignment_getJson(ZelAnchor_getHorizontal(anchor));
	json_object *vertical = ZelVerticalAlignment_getJson(ZelAnchor_getVertical(anchor));
	// The names are copied before the two JSON strings are released, since json-c's text pointers
	// live only as long as their objects.
	std::string name = std::string(json_object_get_string(horizontal)) + "-" + json_object_get_string(vertical);
	json_object_put(horizontal);
	json_object_put(vertical);
	return json_object_new_string(name.c_str());
}

ZEL_TYPE_DEFINE_GET_STRING(ZelAnchor)

char *ZelAnchor_getSummary(ZelAnchor anchor)
{
	if (ZelAnchor_areEqual(anchor, ZelAnchor_makeCentered()))
		return zel::type::copyText("Center");
	char *vertical = ZelVerticalAlignment_getSummary(ZelAnchor_getVertical(anchor));
	char *horizontal = ZelHorizontalAlignment_getSummary(ZelAnchor_getHorizontal(anchor));
	char *summary = zel::type::formatText("%s %s", vertical, horizontal);
	free(vertical);
	free(horizontal);
	return summary;
}

bool ZelAnchor_areEqual(ZelAnchor a, ZelAnchor b)
{
	// Comparing the parts ignores bits above the lowest four: 21 (16 + 5) equals the centred
	// anchor 5.
	return ZelAnchor_getHorizontal(a) == ZelAnchor_getHorizontal(b) && ZelAnchor_getVertical(a) == ZelAnchor_getVertical(b);
}

bool ZelAnchor_isLessThan(ZelAnchor a, ZelAnchor b)
{
	return ZelAnchor_getHorizontal(a) < ZelAnchor_getHorizontal(b) && ZelAnchor_getVertical(a) < ZelAnchor_getVertical(b);
}

ZelList_ZelAnchor ZelAnchor_getAllowedValues(void)
{
	ZelList_ZelAnchor list = ZelListCreate_ZelAnchor();
	// Both loops stop before 3, the bit pattern that names no alignment, giving 0, 1, 2, 4, 5, 6,
	// 8, 9, 10.
	for (uint32_t vertical = 0; vertical < 3; ++vertical)
		for (uint32_t horizontal = 0; horizontal < 3; ++horizontal)
			ZelListAppendValue_ZelAnchor(list, ZelAnchor_make((ZelHorizontalAlignment)horizontal, (ZelVerticalAlignment)vertical));
	return list;
}

ZelPoint2d ZelAnchor_getOffset(ZelAnchor anchor)
{
	// One table serves both axes, indexed by left/top, center, right/bottom. The vertical entry is
	// negated because y points up: anchor 2 (right, top) gives (-0.5, -0.5). A part of 3 has no
	// entry and gives 0.
	static const float offsets[3] = {0.5f, 0.f, -0.5f};
	ZelPoint2d offset;
	uint32_t horizontal = ZelAnchor_getHorizontal(anchor), vertical = ZelAnchor_getVertical(anchor);
	offset.x = horizontal < 3 ? offsets[horizontal] : 0.f;
	offset.y = vertical < 3 ? -offsets[vertical] : 0.f;
	return offset;
}

void ZelAnchor_retain(ZelAnchor)
{
}

void ZelAnchor_release(ZelAnchor)
{
}

}

ZEL_TYPE_MODULE_DETAILS(ZelAnchor, "Anchor", "The point of a thing by which it is placed.", "[]", "[\"ZelList_ZelAnchor\"]")
