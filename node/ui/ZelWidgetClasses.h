#pragma once
/**
 * The widget classes and the theme classes.
 *
 * The action button, the toggle and the slider draw themselves with their
 * theme as a layer, learn the pointer only from the rendered layers of their
 * window (found again by the layer id each takes once at init) and fire their
 * triggers synchronously from their event function, which runs on a chain
 * thread holding the node's lock. The number field wraps a one-line text
 * field: typing reaches it on the main thread through a keyboard listener
 * (trigger start to trigger stop), clicks through its rendered layers; one
 * lock per node keeps the two threads apart on the field and its last value.
 *
 * The five theme classes are stateless: each event writes a new theme (count
 * zero) to its output.
 *
 * Entry points follow the node-class contract (ZelNodeClass.h): the slot holds
 * a counted block; inputs are lent for the call.
 */

#include "ZelAnchor.h"
#include "ZelBoolean.h"
#include "ZelColor.h"
#include "ZelFont.h"
#include "ZelInteger.h"
#include "ZelLayer.h"
#include "ZelList_ZelUiTheme.h"
#include "ZelOrientation.h"
#include "ZelPoint2d.h"
#include "ZelRange.h"
#include "ZelReal.h"
#include "ZelRenderedLayers.h"
#include "ZelText.h"
#include "ZelUiTheme.h"

#include <cstdint>

extern "C" {

typedef void (*ZelLayerTrigger)(ZelLayer);
typedef void (*ZelEventTrigger)(void);
typedef void (*ZelBooleanTrigger)(ZelBoolean);
typedef void (*ZelRealTrigger)(ZelReal);

void zel_ui_make_theme_button_rounded2__nodeEvent(ZelReal minimumWidth, ZelReal minimumHeight, ZelFont labelFont, ZelAnchor labelAnchor,
	ZelPoint2d labelPadding, ZelColor labelColor, ZelColor labelColorHovered, ZelColor labelColorPressed, ZelColor backgroundColor,
	ZelColor backgroundColorHovered, ZelColor backgroundColorPressed, ZelColor borderColor, ZelColor borderColorHovered,
	ZelColor borderColorPressed, ZelReal borderThickness, ZelReal cornerRoundness, ZelUiTheme *theme);
void zel_ui_make_theme_slider_rounded__nodeEvent(ZelFont labelFont, ZelColor labelColor, ZelColor labelColorHovered, ZelReal handleWidth,
	ZelReal handleHeight, ZelReal handleBorderThickness, ZelReal handleCornerRoundness, ZelColor handleColor, ZelColor handleColorHovered,
	ZelColor handleColorPressed, ZelColor handleBorderColor, ZelColor handleBorderColorHovered, ZelColor handleBorderColorPressed,
	ZelReal trackDepth, ZelReal trackBorderThickness, ZelReal trackCornerRoundness, ZelColor activeTrackColor, ZelColor activeTrackColorHovered,
	ZelColor activeTrackBorderColor, ZelColor activeTrackBorderColorHovered, ZelColor inactiveTrackColor, ZelColor inactiveTrackColorHovered,
	ZelColor inactiveTrackBorderColor, ZelColor inactiveTrackBorderColorHovered, ZelReal marginBetweenTrackAndLabel, ZelUiTheme *theme);
void zel_ui_make_theme_text_rounded__nodeEvent(ZelFont font, ZelAnchor textAnchor, ZelPoint2d textPadding, ZelColor textColor,
	ZelColor textColorHovered, ZelColor textColorActive, ZelColor backgroundColor, ZelColor backgroundColorHovered,
	ZelColor backgroundColorActive, ZelColor borderColor, ZelColor borderColorHovered, ZelColor borderColorActive, ZelReal borderThickness,
	ZelColor cursorColor, ZelColor selectionColor, ZelReal cornerRoundness, ZelUiTheme *theme);
void zel_ui_make_theme_toggle_rounded__nodeEvent(ZelFont labelFont, ZelColor labelColor, ZelColor labelColorHovered, ZelColor labelColorPressed,
	ZelColor labelColorToggled, ZelColor labelColorToggledAndHovered, ZelColor checkmarkColor, ZelColor checkmarkColorHovered,
	ZelColor checkmarkColorPressed, ZelColor checkmarkBorderColor, ZelColor checkmarkBorderColorHovered, ZelColor checkmarkBorderColorPressed,
	ZelColor checkboxBackgroundColor, ZelColor checkboxBackgroundColorHovered, ZelColor checkboxBackgroundColorPressed,
	ZelColor checkboxBackgroundColorToggled, ZelColor checkboxBackgroundColorToggledAndHovered, ZelColor checkboxBorderColor,
	ZelColor checkboxBorderColorHovered, ZelColor checkboxBorderColorPressed, ZelColor checkboxBorderColorToggled,
	ZelColor checkboxBorderColorToggledAndHovered, ZelReal checkboxBorderThickness, ZelReal checkboxCornerRoundness,
	ZelReal marginBetweenCheckboxAndLabel, ZelUiTheme *theme);
void zel_ui_theme_combine__nodeEvent(ZelList_ZelUiTheme elements, ZelUiTheme *theme);

void *zel_ui_make_button__nodeInstanceInit(void);
void zel_ui_make_button__nodeInstanceEvent(void **slot, ZelRenderedLayers window, ZelText label, ZelAnchor anchor, ZelPoint2d position,
	ZelUiTheme theme, ZelLayerTrigger updatedLayer, ZelEventTrigger pressed);
void zel_ui_make_button__nodeInstanceFini(void **slot);

void *zel_ui_make_toggle__nodeInstanceInit(ZelBoolean setValue);
void zel_ui_make_toggle__nodeInstanceEvent(void **slot, ZelRenderedLayers window, ZelText label, ZelBoolean setValue, bool setValueEvent,
	ZelAnchor anchor, ZelPoint2d position, ZelUiTheme theme, ZelLayerTrigger updatedLayer, ZelBooleanTrigger changed, ZelEventTrigger turnedOn,
	ZelEventTrigger turnedOff);
void zel_ui_make_toggle__nodeInstanceFini(void **slot);

void *zel_ui_make_slider__nodeInstanceInit(ZelReal setValue, ZelRange range);
void zel_ui_make_slider__nodeInstanceEvent(void **slot, ZelRenderedLayers window, bool windowEvent, ZelText label, bool labelEvent,
	ZelReal setValue, bool setValueEvent, ZelRange range, ZelOrientation orientation, ZelPoint2d position, ZelReal trackLength,
	ZelUiTheme theme, ZelLayerTrigger updatedLayer, ZelRealTrigger changed);
void zel_ui_make_slider__nodeInstanceFini(void **slot);

void *zel_ui_make_number__nodeInstanceInit(void);
void zel_ui_make_number__nodeInstanceTriggerStart(void **slot, ZelRenderedLayers renderedLayers, ZelInteger maximumDecimalPlaces,
	ZelLayerTrigger updatedLayer, ZelRealTrigger updatedValue);
void zel_ui_make_number__nodeInstanceEvent(void **slot, ZelRenderedLayers renderedLayers, bool renderedLayersEvent, ZelReal setValue,
	bool setValueEvent, ZelText placeholderText, ZelInteger maximumDecimalPlaces, ZelAnchor anchor, ZelPoint2d position, ZelReal width,
	ZelUiTheme theme, ZelLayerTrigger updatedLayer, ZelRealTrigger updatedValue);
/// The generated code hands over the updatedLayer trigger too; it is not used.
void zel_ui_make_number__nodeInstanceTriggerStop(void **slot, ZelLayerTrigger updatedLayer);
void zel_ui_make_number__nodeInstanceFini(void **slot);

/// Positive infinity for an empty or NULL text or one that reads as no number; else the number in the user's locale.
double zel_ui_make_number_parseNumber(ZelText text);
}

namespace zel::node::number
{
/// Whether the number field lets `character` be typed at `position` of `text`.
bool validateCharInput(ZelText text, uint32_t character, uint16_t position, bool allowDecimal);
/// The field's current text (new, count 0).
ZelText text(void **slot);
}
