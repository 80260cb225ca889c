#pragma once
/**
 * ZelUiThemeTextFieldRounded: the text-field theme — a rounded frame and
 * background around the text (or its placeholder, drawn at a quarter of the
 * text colour's alpha), selection highlights and a caret while focused. Its
 * render hands back the laid-out shown text, which the field uses for
 * clicking, dragging and moving between rows.
 *
 * A focused field shows its caret even when it is empty and has no
 * placeholder.
 *
 * Ownership, threads and JSON rules: ZelUiTheme.h. The theme holds one
 * reference to its font's name.
 */

#include "ZelUiTheme.h"
#include "ZelUiThemeFields.h"

namespace zel::ui
{
/// The fields in field order (JSON keys, maker parameters, comparison).
struct TextFieldRoundedFields
{
	ZelFont font;
	ZelAnchor textAnchor;
	ZelPoint2d textPadding;
	ZelColor textColor;
	ZelColor textColorHovered;
	ZelColor textColorActive;
	ZelColor backgroundColor;
	ZelColor backgroundColorHovered;
	ZelColor backgroundColorActive;
	ZelColor borderColor;
	ZelColor borderColorHovered;
	ZelColor borderColorActive;
	ZelReal borderThickness;
	ZelColor cursorColor;
	ZelColor selectionColor;
	ZelReal cornerRoundness;

	template <typename Visit>
	static void forEachField(Visit &&visit)
	{
		using R = TextFieldRoundedFields;
		visit("font", &R::font, ZelFont{"Avenir-Medium", 24, false, {1, 1, 1, 1}, ZelHorizontalAlignment_Left, 1, 1});
		visit("textAnchor", &R::textAnchor, ZelAnchor_make(ZelHorizontalAlignment_Left, ZelVerticalAlignment_Top));
		visit("textPadding", &R::textPadding, ZelPoint2d{0.02f, 0.01f});
		visit("textColor", &R::textColor, ZelColor{0, 0, 0, 0.7f});
		visit("textColorHovered", &R::textColorHovered, ZelColor{0, 0, 0, 0.8f});
		visit("textColorActive", &R::textColorActive, ZelColor{0, 0, 0, 1});
		visit("backgroundColor", &R::backgroundColor, ZelColor{1, 1, 1, 0.5f});
		visit("backgroundColorHovered", &R::backgroundColorHovered, ZelColor{1, 1, 1, 0.6f});
		visit("backgroundColorActive", &R::backgroundColorActive, ZelColor{1, 1, 1, 1});
		visit("borderColor", &R::borderColor, ZelColor{0.46f, 0.46f, 0.46f, 1});
		visit("borderColorHovered", &R::borderColorHovered, ZelColor{0.46f, 0.48f, 0.49f, 1});
		visit("borderColorActive", &R::borderColorActive, ZelColor{0.46f, 0.48f, 1, 1});
		visit("borderThickness", &R::borderThickness, 0.005);
		visit("cursorColor", &R::cursorColor, ZelColor{0, 0, 0, 1});
		visit("selectionColor", &R::selectionColor, ZelColor{0.7f, 0.84f, 1, 1});
		visit("cornerRoundness", &R::cornerRoundness, 0.5);
	}
};
/// Whether the class registered at load (always true once loaded).
bool textFieldRoundedRegistered();
}

class ZelUiThemeTextFieldRounded
	: public zel::ui::RoundedTheme<ZelUiThemeTextFieldRounded, ZelUiThemeTextField, zel::ui::TextFieldRoundedFields>
{
public:
	static const std::string type;
	static constexpr const char *summary = "Text Field Theme (Rounded)";
	using RoundedTheme::RoundedTheme;

	/// Cursor and selection in UTF-16 units of `text`.
	ZelLayer render(ZelPoint2d renderSize, double backingScaleFactor, ZelText text, ZelText placeholderText, int32_t lineCount, int32_t cursor,
					int32_t selectionStart, int32_t selectionEnd, ZelPoint2d position, double width, ZelAnchor anchor, bool isHovered,
					bool isFocused, ZelImageTextData *outTextData) override;
};
