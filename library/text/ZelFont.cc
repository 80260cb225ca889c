#include "ZelFont.h"

#include "ZelHeap.h"

#include <cstdlib>

extern "C" {

ZelFont ZelFont_make(ZelText fontName, ZelReal pointSize, ZelBoolean underline, ZelColor color, ZelHorizontalAlignment alignment,
					 ZelReal characterSpacing, ZelReal lineSpacing)
{
	ZelFont font;
	font.fontName = fontName;
	font.pointSize = pointSize;
	font.underline = underline;
	font.color = color;
	font.alignment = alignment;
	font.characterSpacing = characterSpacing;
	font.lineSpacing = lineSpacing;
	return font;
}

ZelFont ZelFont_makeDefault(void)
{
	return ZelFont_make(nullptr, 18, false, ZelColor_makeWithRGBA(1, 1, 1, 1), ZelHorizontalAlignment_Center, 1, 1);
}

ZelFont ZelFont_makeFromJson(json_object *json)
{
	ZelFont font = ZelFont_make(nullptr, 0, false, ZelColor_makeWithRGBA(1, 1, 1, 1), ZelHorizontalAlignment_Left, 1, 1);
	if (!json_object_is_type(json, json_type_object))
		return font;
	json_object *member;
	if (json_object_object_get_ex(json, "fontName", &member))
		font.fontName = ZelText_makeFromJson(member);
	if (json_object_object_get_ex(json, "pointSize", &member))
		font.pointSize = ZelReal_makeFromJson(member);
	if (json_object_object_get_ex(json, "underline", &member))
		font.underline = ZelBoolean_makeFromJson(member);
	if (json_object_object_get_ex(json, "color", &member))
		font.color = ZelColor_makeFromJson(member);
	if (json_object_object_get_ex(json, "alignment", &member))
		font.alignment = ZelHorizontalAlignment_makeFromJson(member);
	if (json_object_object_get_ex(json, "characterSpacing", &member))
		font.characterSpacing = ZelReal_makeFromJson(member);
	if (json_object_object_get_ex(json, "lineSpacing", &member))
		font.lineSpacing = ZelReal_makeFromJson(member);
	return font;
}

json_object *ZelFont_getJson(ZelFont font)
{
	json_object *json = json_object_new_object();
	json_object_object_add(json, "fontName", ZelText_getJson(font.fontName));
	json_object_object_add(json, "pointSize", ZelReal_getJson(font.pointSize));
	json_object_object_add(json, "underline", ZelBoolean_getJson(font.underline));
	json_object_object_add(json, "color", ZelColor_getJson(font.color));
	json_object_object_add(json, "alignment", ZelHorizontalAlignment_getJson(font.alignment));
	json_object_object_add(json, "characterSpacing", ZelReal_getJson(font.characterSpacing));
	json_object_object_add(json, "lineSpacing", ZelReal_getJson(font.lineSpacing));
	return json;
}

ZEL_TYPE_DEFINE_GET_STRING(ZelFont)

char *ZelFont_getSummary(ZelFont font)
{
	char *color = ZelColor_getShortSummary(font.color);
	char *alignment = ZelHorizontalAlignment_getSummary(font.alignment);
	char *summary = zel::type::formatText(
		"%s %gpt<ul><li>color %s</li>%s<li>%s-aligned</li><li>character spacing: %g</li><li>line spacing: %g</li></ul>",
		font.fontName ? font.fontName : "No font", font.pointSize, color, font.underline ? "<li>underlined</li>" : "", alignment,
		font.characterSpacing, font.lineSpacing);
	free(color);
	free(alignment);
	return summary;
}

bool ZelFont_areEqual(ZelFont a, ZelFont b)
{
	return ZelText_areEqual(a.fontName, b.fontName) && ZelReal_areEqual(a.pointSize, b.pointSize) && a.underline == b.underline &&
		   ZelColor_areEqual(a.color, b.color) && a.alignment == b.alignment && ZelReal_areEqual(a.characterSpacing, b.characterSpacing) &&
		   ZelReal_areEqual(a.lineSpacing, b.lineSpacing);
}

bool ZelFont_isLessThan(ZelFont a, ZelFont b)
{
#define ZEL_FONT_ORDER(isLess, field) \
	if (isLess(a.field, b.field))     \
		return true;                  \
	if (isLess(b.field, a.field))     \
		return false;
	ZEL_FONT_ORDER(ZelText_isLessThan, fontName)
	ZEL_FONT_ORDER(ZelReal_isLessThan, pointSize)
	ZEL_FONT_ORDER(ZelBoolean_isLessThan, underline)
	ZEL_FONT_ORDER(ZelColor_isLessThan, color)
	ZEL_FONT_ORDER(ZelHorizontalAlignment_isLessThan, alignment)
	ZEL_FONT_ORDER(ZelReal_isLessThan, characterSpacing)
	ZEL_FONT_ORDER(ZelReal_isLessThan, lineSpacing)
#undef ZEL_FONT_ORDER
	return false;
}

void ZelFont_retain(ZelFont font)
{
	ZelRetain(font.fontName);
}

void ZelFont_release(ZelFont font)
{
	ZelRelease(font.fontName);
}

}

ZEL_TYPE_MODULE_DETAILS(ZelFont, "Font", "A font name, size, colour, alignment and spacing.", "[\"text\"]", "[\"ZelText\",\"ZelColor\"]")
