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
 *
 * The entry points are declared from the classes' signatures in the generated
 * ZelUiEntries.h, which includes this header: their code and their callers include that.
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
