#pragma once
/**
 * Widget themes: the abstract theme classes of the four widget kinds (action
 * button, toggle button, slider, text field), the value type ZelUiTheme that
 * carries a theme through ports, lists and JSON, theme groups, and the lookup
 * that gives a widget the theme of its kind.
 *
 * A theme is an immutable object of the serialisable tree (ZelSerializable.h):
 * its JSON names its class in "type" followed by one key per field. The five
 * concrete classes register with the serialisable registry at load:
 * ZelUiThemeButtonRounded, ZelUiThemeToggleRounded, ZelUiThemeSliderRounded,
 * ZelUiThemeTextFieldRounded and ZelUiThemeGroup.
 *
 * Ownership: a ZelUiTheme is the address of the theme object, reference
 * counted (ZelHeap.h); NULL is no theme. Makers return new themes at count 0;
 * whoever keeps one retains it. Render operations return new layers at count
 * 0. ZelUiTheme_getSpecificTheme lends its result: the caller retains it for
 * as long as it uses it (which keeps a freshly made default alive) and
 * releases it afterwards.
 *
 * Threads: themes never change after construction, so any thread may read or
 * render with a theme it holds. The registry is filled before main.
 *
 * Failure: JSON without a registered "type" gives NULL; a missing or malformed
 * field takes its default; render gives NULL where each class says.
 */

#include "ZelAnchor.h"
#include "ZelImageText.h"
#include "ZelLayer.h"
#include "ZelPoint2d.h"
#include "ZelRenderedLayers.h"
#include "ZelSerializable.h"
#include "ZelText.h"

#include <json-c/json.h>

#include <cstdint>

/// The root of the theme classes; adds nothing.
class ZelUiThemeBase : public ZelSerializable
{
};

/// Draws an action button.
class ZelUiThemeButton : public ZelUiThemeBase
{
public:
	/// A new group layer for the button whose `anchor` point lies at `position`; NULL when it has no area.
	virtual ZelLayer render(ZelRenderedLayers renderedLayers, ZelText label, ZelPoint2d position, ZelAnchor anchor, bool isHovered,
							bool isPressed) = 0;
};

/// Draws a toggle button (a check box with its label).
class ZelUiThemeToggle : public ZelUiThemeBase
{
public:
	/// A new layer, or NULL while the rendered layers know no window size.
	virtual ZelLayer render(ZelRenderedLayers renderedLayers, ZelText label, ZelPoint2d position, ZelAnchor anchor, bool isHovered,
							bool isPressed, bool isToggled) = 0;
};

/// Draws a slider and answers where its handle can be grabbed.
class ZelUiThemeSlider : public ZelUiThemeBase
{
public:
	/// The shortest track a widget asks for.
	virtual double minimumTrackLength() = 0;
	/// A new layer, or NULL while the rendered layers know no window size.
	virtual ZelLayer render(ZelRenderedLayers renderedLayers, ZelText label, double trackLength, double progress, ZelPoint2d position,
							ZelAnchor anchor, ZelOrientation orientation, bool isHovered, bool isPressed) = 0;
	/// How far the handle's centre travels from progress 0 to progress 1.
	virtual double handleMovementLength(double trackLength) = 0;
	/// Whether `point` lies on the handle, border included.
	virtual bool isPointInsideSliderHandle(ZelRenderedLayers renderedLayers, double trackLength, double progress, ZelPoint2d position,
										   ZelAnchor anchor, ZelOrientation orientation, ZelPoint2d point) = 0;
};

/// Draws a text field.
class ZelUiThemeTextField : public ZelUiThemeBase
{
public:
	/// A new group layer; `outTextData` receives the laid-out shown text (new, count 0) or NULL.
	virtual ZelLayer render(ZelPoint2d renderSize, double backingScaleFactor, ZelText text, ZelText placeholderText, int32_t lineCount,
							int32_t cursor, int32_t selectionStart, int32_t selectionEnd, ZelPoint2d position, double width, ZelAnchor anchor,
							bool isHovered, bool isFocused, ZelImageTextData *outTextData) = 0;
};

typedef ZelSerializable *ZelUiTheme;

ZEL_LIST_HANDLE(ZelUiTheme)

extern "C" {
extern const char *const ZelUiTheme__moduleDetails;

/// The registered class named by "type", made from the whole object; NULL otherwise.
ZelUiTheme ZelUiTheme_makeFromJson(json_object *json);
/// NULL for NULL; else the theme's JSON object.
json_object *ZelUiTheme_getJson(ZelUiTheme theme);
/// "No theme" for NULL; malloc'ed.
char *ZelUiTheme_getSummary(ZelUiTheme theme);
/// The compact JSON text; "null" for NULL; malloc'ed.
char *ZelUiTheme_getString(ZelUiTheme theme);
bool ZelUiTheme_areEqual(ZelUiTheme a, ZelUiTheme b);
/// A theme sorts before no theme; NULL is never less.
bool ZelUiTheme_isLessThan(ZelUiTheme a, ZelUiTheme b);
void ZelUiTheme_retain(ZelUiTheme theme);
void ZelUiTheme_release(ZelUiTheme theme);

/// A new group over `elements` (retained, not copied).
ZelUiTheme ZelUiTheme_makeGroup(ZelList_ZelUiTheme elements);
/// The theme whose class name begins with `baseClassName` ("ZelUiThemeButton",
/// "ZelUiThemeToggle", "ZelUiThemeSlider", "ZelUiThemeTextField"): the theme
/// itself, else the first such element of a group, else a new default
/// "<base>Rounded" theme. Lent, not retained.
ZelUiTheme ZelUiTheme_getSpecificTheme(ZelUiTheme theme, const char *baseClassName);

/// Action button theme, fields in order.
ZelUiTheme ZelUiTheme_makeButtonRounded(ZelReal minimumWidth, ZelReal minimumHeight, ZelFont labelFont, ZelAnchor labelPosition,
										ZelPoint2d labelPadding, ZelColor labelColor, ZelColor labelColorHovered, ZelColor labelColorPressed,
										ZelColor backgroundColor, ZelColor backgroundColorHovered, ZelColor backgroundColorPressed,
										ZelColor borderColor, ZelColor borderColorHovered, ZelColor borderColorPressed, ZelReal borderThickness,
										ZelReal cornerRoundness);
/// Toggle button theme, fields in order.
ZelUiTheme ZelUiTheme_makeToggleRounded(ZelFont labelFont, ZelColor labelColor, ZelColor labelColorHovered, ZelColor labelColorPressed,
										ZelColor labelColorToggled, ZelColor labelColorToggledAndHovered, ZelColor checkmarkColor,
										ZelColor checkmarkColorHovered, ZelColor checkmarkColorPressed, ZelColor checkmarkBorderColor,
										ZelColor checkmarkBorderColorHovered, ZelColor checkmarkBorderColorPressed, ZelColor checkboxBackgroundColor,
										ZelColor checkboxBackgroundColorHovered, ZelColor checkboxBackgroundColorPressed,
										ZelColor checkboxBackgroundColorToggled, ZelColor checkboxBackgroundColorToggledAndHovered,
										ZelColor checkboxBorderColor, ZelColor checkboxBorderColorHovered, ZelColor checkboxBorderColorPressed,
										ZelColor checkboxBorderColorToggled, ZelColor checkboxBorderColorToggledAndHovered,
										ZelReal checkboxBorderThickness, ZelReal checkboxCornerRoundness, ZelReal marginBetweenCheckboxAndLabel);
/// Slider theme, fields in order.
ZelUiTheme ZelUiTheme_makeSliderRounded(ZelFont labelFont, ZelColor labelColor, ZelColor labelColorHovered, ZelReal handleWidth,
										ZelReal handleHeight, ZelReal handleBorderThickness, ZelReal handleCornerRoundness, ZelColor handleColor,
										ZelColor handleColorHovered, ZelColor handleColorPressed, ZelColor handleBorderColor,
										ZelColor handleBorderColorHovered, ZelColor handleBorderColorPressed, ZelReal trackDepth,
										ZelReal trackBorderThickness, ZelReal trackCornerRoundness, ZelColor activeTrackColor,
										ZelColor activeTrackColorHovered, ZelColor activeTrackBorderColor, ZelColor activeTrackBorderColorHovered,
										ZelColor inactiveTrackColor, ZelColor inactiveTrackColorHovered, ZelColor inactiveTrackBorderColor,
										ZelColor inactiveTrackBorderColorHovered, ZelReal marginBetweenTrackAndLabel);
/// Text field theme, fields in order.
ZelUiTheme ZelUiTheme_makeTextFieldRounded(ZelFont font, ZelAnchor textAnchor, ZelPoint2d textPadding, ZelColor textColor,
										   ZelColor textColorHovered, ZelColor textColorActive, ZelColor backgroundColor,
										   ZelColor backgroundColorHovered, ZelColor backgroundColorActive, ZelColor borderColor,
										   ZelColor borderColorHovered, ZelColor borderColorActive, ZelReal borderThickness, ZelColor cursorColor,
										   ZelColor selectionColor, ZelReal cornerRoundness);
}
