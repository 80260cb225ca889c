#pragma once
/**
 * ZelFont: how a text is drawn (typeface, size, colour, underline, line
 * alignment and spacing). A plain record passed by value whose only heap
 * member is the font name (a ZelText). A font value holds no reference to its
 * name by itself: ZelFont_retain and ZelFont_release take and drop one
 * reference on the name for whoever stores the value.
 *
 * A value type of the convention (ZelTypeConvention.h); nothing fails or
 * logs; any thread.
 */

#include "ZelBoolean.h"
#include "ZelColor.h"
#include "ZelHorizontalAlignment.h"
#include "ZelReal.h"
#include "ZelText.h"
#include "ZelTypeConvention.h"

typedef struct ZelFont
{
	ZelText fontName;   ///< a family or PostScript name; NULL or "" for the fallback typeface
	ZelReal pointSize;  ///< points; text images multiply it by the backing scale factor
	ZelBoolean underline;
	ZelColor color;     ///< straight alpha
	ZelHorizontalAlignment alignment; ///< of the lines against each other
	ZelReal characterSpacing; ///< 1: the typeface's own; adds (characterSpacing - 1) x pointSize points after each character
	ZelReal lineSpacing;      ///< 1: the typeface's own line height; later lines advance by lineSpacing x line height
} ZelFont;

ZEL_MODULE_DETAILS_DECLARE(ZelFont)

extern "C" {

/// The seven values as given; nothing is retained.
ZelFont ZelFont_make(ZelText fontName, ZelReal pointSize, ZelBoolean underline, ZelColor color, ZelHorizontalAlignment alignment,
					 ZelReal characterSpacing, ZelReal lineSpacing);
/// No name, 18 points, not underlined, opaque white, centred, spacings 1.
ZelFont ZelFont_makeDefault(void);
/// Each key on its own; an absent key (or JSON that is no object) gives that
/// field's JSON default: no name, 0 points, not underlined, opaque white,
/// left, spacings 1. The name comes back as a new text at count 0.
ZelFont ZelFont_makeFromJson(json_object *json);
/// {"fontName", "pointSize", "underline", "color", "alignment", "characterSpacing", "lineSpacing"}.
json_object *ZelFont_getJson(ZelFont font);
char *ZelFont_getString(ZelFont font);
/// "<name> <size>pt<ul>…</ul>" (HTML); "No font" for no name. Malloc'ed.
char *ZelFont_getSummary(ZelFont font);
/// Field by field in record order: names by ZelText_areEqual, reals within the reals' tolerance.
bool ZelFont_areEqual(ZelFont a, ZelFont b);
/// Lexicographic over the fields in record order, reals without tolerance.
bool ZelFont_isLessThan(ZelFont a, ZelFont b);
void ZelFont_retain(ZelFont font);
void ZelFont_release(ZelFont font);

}
