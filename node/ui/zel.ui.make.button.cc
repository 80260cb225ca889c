/*
 * Draws a button through its theme and fires a trigger when it is pressed. Init makes the block
 * and each event stores the inputs, follows the pointer and redraws only if an input, the hover or
 * the press differs from the last drawing. Fini lets go of what the pointer state holds.
 */
#include "ZelNodeClass.h"
#include "ZelUiEntries.h"
#include "ZelWidgetPointer.h"

ZEL_CLASS_DETAILS(zel_ui_make_button, "Make Action Button", "1.0.0", ",\"node\":{\"exampleCompositions\":[]}")

namespace
{
struct Button
{
	zel::node::widget::PointerState state;
};
}

extern "C" void *zel_ui_make_button__nodeInstanceInit(void)
{
	Button *block = zel::node::newInstanceBlock<Button>("zel.ui.make.button", 45, "instance");
	zel::node::widget::initialise(block->state);
	return block;
}

extern "C" void zel_ui_make_button__nodeInstanceEvent(void **slot, ZelRenderedLayers window, ZelText label, ZelAnchor anchor,
	ZelPoint2d position, ZelUiTheme theme, ZelLayerTrigger updatedLayer, ZelEventTrigger pressed)
{
	Button *block = zel::node::blockIn<Button>(slot);
	if (!block)
		return;
	zel::node::widget::PointerState &state = block->state;
	bool inputsChanged = zel::node::widget::storeInputs(state, window, label, anchor, position, theme);
	zel::node::widget::EventTheme drawing(theme, "ZelUiThemeButton");

	bool isHovered = state.hovered;
	bool isPressed = state.pressed;
	zel::node::widget::trackPresses(state, isHovered, isPressed, [&] {
		if (pressed)
			pressed();
	});

	if (!state.firstEvent && !inputsChanged && isHovered == state.hovered && isPressed == state.pressed)
		return;
	ZelUiThemeButton *buttonTheme = drawing.as<ZelUiThemeButton>();
	ZelLayer layer = buttonTheme ? buttonTheme->render(state.rendered, label, position, anchor, isHovered, isPressed) : nullptr;
	// With no button theme or no layer, the state below stays as it was. The first-event mark then
	// survives, so a later event tries to draw again even if its inputs are the same.
	if (!layer)
		return;
	state.firstEvent = false;
	state.hovered = isHovered;
	state.pressed = isPressed;
	zel::node::widget::fireLayer(state.layerId, layer, updatedLayer);
}

extern "C" void zel_ui_make_button__nodeInstanceFini(void **slot)
{
	if (Button *block = zel::node::blockIn<Button>(slot))
		zel::node::widget::finish(block->state);
}
