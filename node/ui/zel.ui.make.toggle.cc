/*
 * Draws a toggle button and announces its on/off state. Each event stores the inputs, applies a
 * set value, lets presses invert the state and redraws if the result differs from the last
 * drawing. The announced and the drawn state are kept apart, because a state can be announced
 * without a layer being made for it.
 */
#include "ZelNodeClass.h"
#include "ZelUiEntries.h"
#include "ZelWidgetPointer.h"

ZEL_CLASS_DETAILS(zel_ui_make_toggle, "Make Toggle Button", "1.0.0", ",\"dependencies\":[\"ZelSceneText\"],\"node\":{\"exampleCompositions\":[]}")

namespace
{
struct Toggle
{
	zel::node::widget::PointerState state;
	/// The on/off state as last announced. It is kept even when the theme then
	/// draws nothing, so that the next click inverts what was announced.
	bool toggled;
	bool drawnToggled; ///< the state drawn in the last fired layer
};

// The boolean trigger fires before the one for the direction, and either may be null.
void announce(bool toggled, ZelBooleanTrigger changed, ZelEventTrigger turnedOn, ZelEventTrigger turnedOff)
{
	if (changed)
		changed(toggled);
	ZelEventTrigger turned = toggled ? turnedOn : turnedOff;
	if (turned)
		turned();
}
}

extern "C" void *zel_ui_make_toggle__nodeInstanceInit(ZelBoolean setValue)
{
	Toggle *block = zel::node::newInstanceBlock<Toggle>("zel.ui.make.toggle", 50, "instance");
	zel::node::widget::initialise(block->state);
	block->toggled = block->drawnToggled = setValue != 0;
	return block;
}

extern "C" void zel_ui_make_toggle__nodeInstanceEvent(void **slot, ZelRenderedLayers window, ZelText label, ZelBoolean setValue,
	bool setValueEvent, ZelAnchor anchor, ZelPoint2d position, ZelUiTheme theme, ZelLayerTrigger updatedLayer, ZelBooleanTrigger changed,
	ZelEventTrigger turnedOn, ZelEventTrigger turnedOff)
{
	Toggle *block = zel::node::blockIn<Toggle>(slot);
	if (!block)
		return;
	zel::node::widget::PointerState &state = block->state;
	bool inputsChanged = zel::node::widget::storeInputs(state, window, label, anchor, position, theme);
	zel::node::widget::EventTheme drawing(theme, "ZelUiThemeToggle");

	bool isHovered = state.hovered;
	bool isPressed = state.pressed;
	bool isToggled = block->toggled;
	// A set value is applied before the presses, so a click in the same event inverts the new
	// value.
	if (setValueEvent)
	{
		isToggled = setValue != 0;
		if (isToggled != block->toggled)
			announce(isToggled, changed, turnedOn, turnedOff);
	}
	if (state.firstEvent)
		announce(isToggled, changed, turnedOn, turnedOff);
	// The callback inverts a local copy, so if it runs twice in one event, both changes are
	// announced and the state ends where it began.
	zel::node::widget::trackPresses(state, isHovered, isPressed, [&] {
		isToggled = !isToggled;
		announce(isToggled, changed, turnedOn, turnedOff);
	});
	block->toggled = isToggled;

	// The comparison needs drawnToggled, since toggled was just made equal to isToggled and can no
	// longer show that the drawing is out of date.
	if (!state.firstEvent && !inputsChanged && isHovered == state.hovered && isPressed == state.pressed && isToggled == block->drawnToggled)
		return;
	ZelUiThemeToggle *toggleTheme = drawing.as<ZelUiThemeToggle>();
	ZelLayer layer = toggleTheme ? toggleTheme->render(state.rendered, label, position, anchor, isHovered, isPressed, isToggled) : nullptr;
	if (!layer)
		return;
	state.firstEvent = false;
	state.hovered = isHovered;
	state.pressed = isPressed;
	block->drawnToggled = isToggled;
	zel::node::widget::fireLayer(state.layerId, layer, updatedLayer);
}

extern "C" void zel_ui_make_toggle__nodeInstanceFini(void **slot)
{
	if (Toggle *block = zel::node::blockIn<Toggle>(slot))
		zel::node::widget::finish(block->state);
}
