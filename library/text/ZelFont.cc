/*
 * Builds font values and describes them as HTML text, with one field table giving each member its
 * JSON key, default and comparison rank. ZelFont_makeDefault goes through ZelFont_make, while the
 * table's defaults stand apart: an absent pointSize reads as 0 and an absent alignment as left,
 * against 18 and centred there.
 */
#include "ZelFont.h"

#include "ZelStructure.h"

#include <cstdlib>

namespace
{
using Name = ZEL_HANDLE_KIND(ZelText);
using Real = zel::type::kind::Real;
using Boolean = zel::type::kind::Boolean;
using Color = ZEL_VALUE_KIND(ZelColor);
using Alignment = ZEL_VALUE_KIND(ZelHorizontalAlignment);
// Fonts are ordered field by field, in the order of the JSON form. The
// defaults are those of an absent key (not ZelFont_makeDefault's).
constexpr zel::type::Structure fontStructure{
	// member, JSON key, default, comparison rank
	zel::type::field<Name>(&ZelFont::fontName, "fontName", nullptr, 1),
	zel::type::field<Real>(&ZelFont::pointSize, "pointSize", 0, 2),
	zel::type::field<Boolean>(&ZelFont::underline, "underline", 0, 3),
	zel::type::field<Color>(&ZelFont::color, "color", ZelColor{1, 1, 1, 1}, 4),
	zel::type::field<Alignment>(&ZelFont::alignment, "alignment", ZelHorizontalAlignment_Left, 5),
	zel::type::field<Real>(&ZelFont::characterSpacing, "characterSpacing", 1, 6),
	zel::type::field<Real>(&ZelFont::lineSpacing, "lineSpacing", 1, 7),
};
}

ZEL_STRUCTURE_DEFINE(ZelFont, fontStructure)

extern "C" {

ZelFont ZelFont_make(ZelText fontName, ZelReal pointSize, ZelBoolean underline, ZelColor color, ZelHorizontalAlignment alignment,
					 ZelReal characterSpacing, ZelReal lineSpacing)
{
	// Filled by position, so this order must match the struct's members; swapping the two spacings
	// would still compile. The name handle is stored as passed, with no retain here.
	return ZelFont{fontName, pointSize, underline, color, alignment, characterSpacing, lineSpacing};
}

ZelFont ZelFont_makeDefault(void)
{
	return ZelFont_make(nullptr, 18, false, ZelColor_makeWithRGBA(1, 1, 1, 1), ZelHorizontalAlignment_Center, 1, 1);
}

// The default font's summary starts "No font 18pt", since %g drops trailing zeros; the underline
// item appears only when set.
char *ZelFont_getSummary(ZelFont font)
{
	char *color = ZelColor_getShortSummary(font.color);
	char *alignment = ZelHorizontalAlignment_getSummary(font.alignment);
	char *summary = zel::type::formatText(
		"%s %gpt<ul><li>color %s</li>%s<li>%s-aligned</li><li>character spacing: %g</li><li>line spacing: %g</li></ul>",
		font.fontName ? font.fontName : "No font", font.pointSize, color, font.underline ? "<li>underlined</li>" : "", alignment,
		font.characterSpacing, font.lineSpacing);
	// Freed only now because formatText reads both strings through %s.
	free(color);
	free(alignment);
	return summary;
}

}

ZEL_TYPE_MODULE_DETAILS(ZelFont, "Font", "A font name, size, colour, alignment and spacing.", "[\"text\"]", "[\"ZelText\",\"ZelColor\"]")
