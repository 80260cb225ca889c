/*
 * Draws a slider and turns pointer interactions into a value within a range. Each event stores the
 * inputs, applies a set value, walks through the new interactions and renders if something
 * changed. A new value is stored and fired at once, whereas hover, dragging and the first-event
 * mark are stored only after a layer was made. Presses on the track and drags use the same scale,
 * the size of the range divided by the handle's travel. Without a slider theme the event ends
 * before it touches the value or the interactions.
 */
#include "ZelNodeClass.h"
#include "ZelUiEntries.h"
#include "ZelWidgetPointer.h"

#include <cmath>

ZEL_CLASS_DETAILS(zel_ui_make_slider, "Make Slider", "1.0.1", ",\"node\":{\"exampleCompositions\":[]}")

namespace
{
struct Slider
{
	// Stays true until a layer has been made, not just until an event has come.
	bool firstEvent;
	ZelRenderedLayers rendered;  ///< retained
	// Drawn layers carry this id, and the pointer tests look the slider up by it in the rendered
	// window.
	uint64_t layerId;
	ZelInteraction lastInteraction; ///< the first interaction of the last event that had any
	ZelText label;               ///< retained
	double value;
	ZelRange range;              ///< ascending
	ZelOrientation orientation;
	ZelAnchor anchor;
	ZelPoint2d position;
	double trackLength;          ///< as last drawn
	ZelUiTheme theme;            ///< retained
	bool hovered;
	bool dragging;               ///< the handle is held
	double dragStartValue;
	double dragStartCoordinate;  ///< along the slider's axis
};

double fractionOf(ZelRange range, double value)
{
	return ZelRange_scale(range, ZelRange_make(0, 1), value);
}

double along(ZelOrientation orientation, ZelPoint2d point)
{
	return orientation == ZelOrientation_Horizontal ? point.x : point.y;
}

/// Stores `value` and fires it when it differs from the stored one; true when it did.
bool moveTo(Slider *block, double value, ZelRealTrigger changed)
{
	if (ZelReal_areEqual(value, block->value))
		return false;
	block->value = value;
	if (changed)
		changed(value);
	return true;
}
}

extern "C" void *zel_ui_make_slider__nodeInstanceInit(ZelReal setValue, ZelRange range)
{
	Slider *block = zel::node::newInstanceBlock<Slider>("zel.ui.make.slider", 60, "instance");
	block->firstEvent = true;
	block->rendered = ZelRenderedLayers_makeEmpty();
	ZelRenderedLayers_retain(block->rendered);
	block->layerId = ZelSceneObject_getNextId();
	// The range is put in ascending order before clamping, as in each event. Nothing fires here,
	// since init has no triggers; the first event announces the value.
	block->value = ZelRange_clamp(ZelRange_getOrderedRange(range), setValue);
	return block;
}

extern "C" void zel_ui_make_slider__nodeInstanceEvent(void **slot, ZelRenderedLayers window, bool, ZelText label, bool, ZelReal setValue,
	bool setValueEvent, ZelRange rangeInput, ZelOrientation orientation, ZelPoint2d position, ZelReal trackLengthInput, ZelUiTheme theme,
	ZelLayerTrigger updatedLayer, ZelRealTrigger changed)
{
	Slider *block = zel::node::blockIn<Slider>(slot);
	if (!block)
		return;
	zel::node::widget::refresh(block->rendered, window);

	// There is no anchor input. The position is the slider's centre, and the track arithmetic
	// below depends on that.
	ZelAnchor anchor = ZelAnchor_makeCentered();
	zel::node::widget::EventTheme drawing(theme, "ZelUiThemeSlider");
	ZelUiThemeSlider *sliderTheme = drawing.as<ZelUiThemeSlider>();
	if (!sliderTheme)
		return;
	ZelRange range = ZelRange_getOrderedRange(rangeInput);
	double lower = range.minimum, upper = range.maximum;
	// fmax gives the other operand for a NaN.
	double trackLength = std::fmax(sliderTheme->minimumTrackLength(), trackLengthInput);

	// The results are joined with |= because || would skip the remaining stores once one input had
	// changed, leaving old values in the block.
	bool redraw = zel::node::widget::storeCounted(block->label, label, ZelText_areEqual, ZelText_retain, ZelText_release);
	redraw |= zel::node::widget::store(block->range, range, ZelRange_areEqual);
	redraw |= zel::node::widget::store(block->orientation, orientation, ZelOrientation_areEqual);
	redraw |= zel::node::widget::store(block->anchor, anchor, ZelAnchor_areEqual);
	redraw |= zel::node::widget::store(block->position, position, ZelPoint2d_areEqual);
	redraw |= zel::node::widget::store(block->trackLength, trackLength, ZelReal_areEqual);
	redraw |= zel::node::widget::storeCounted(block->theme, theme, ZelUiTheme_areEqual, ZelUiTheme_retain, ZelUiTheme_release);

	bool isHovered = block->hovered;
	bool isDragging = block->dragging;
	if (setValueEvent)
		redraw |= moveTo(block, ZelRange_clamp(range, setValue), changed);
	if (block->firstEvent)
	{
		redraw = true;
		if (changed)
			changed(block->value);
	}
	// The distance the handle's centre covers from the lower to the upper end of the range. It is
	// the divisor that turns pointer movement into value.
	float movement = (float)sliderTheme->handleMovementLength(trackLength);

	// An event that brings the interactions already handled (another input
	// changed while the window input still holds them) does no pointer work.
	ZelList_ZelInteraction interactions = ZelRenderedLayers_getInteractions(block->rendered);
	uint64_t count = ZelListGetCount_ZelInteraction(interactions);
	if (count > 0)
	{
		ZelInteraction first = ZelListGetValue_ZelInteraction(interactions, 1);
		if (ZelInteraction_areEqual(first, block->lastInteraction))
			count = 0;
		block->lastInteraction = first;
	}
	for (uint64_t i = 1; i <= count; ++i)
	{
		ZelInteraction interaction = ZelListGetValue_ZelInteraction(interactions, i);
		bool inside = ZelRenderedLayers_isPointInLayerId(block->rendered, block->layerId, interaction.position);
		isHovered = inside;
		if (inside != block->hovered)
			redraw = true;
		ZelPoint2d point;
		// Without a point in the layer's own coordinates neither a press nor a drag can be worked
		// out. This break leaves the loop, not the switch below.
		if (!ZelRenderedLayers_getInverseTransformedPointLayer(block->rendered, block->layerId, &point, interaction.position))
			break;
		double coordinate = along(orientation, point);
		switch (interaction.type)
		{
		case ZelInteractionType_Press:
			if (!inside)
				break;
			redraw = true;
			if (!sliderTheme->isPointInsideSliderHandle(block->rendered, trackLength, fractionOf(range, block->value), position, anchor,
					orientation, point))
			{
				// On the track: the value jumps under the pointer, then the drag holds it from there.
				double centre = along(orientation, position);
				// The centre of the track is the middle of the range, so half the travel is added
				// to measure from the lower end. With range 0 to 100, centre 0 and movement 200, a
				// press at 50 gives (50 + 100) * 100 / 200 = 75.
				double value = lower + (coordinate - centre + movement / 2.) * (upper - lower) / movement;
				block->value = ZelRange_clamp(range, value);
				if (changed)
					changed(block->value);
			}
			// Recorded after a possible jump, so the drag continues from the new value.
			block->dragStartValue = block->value;
			block->dragStartCoordinate = coordinate;
			isDragging = true;
			break;
		// The ending interactions share the drag's arithmetic, so the pointer's last position
		// still counts before the handle is let go.
		case ZelInteractionType_Release:
		case ZelInteractionType_Click:
		case ZelInteractionType_DragStart:
		case ZelInteractionType_Drag:
		case ZelInteractionType_DragFinish:
			if (isDragging)
			{
				// Measured from the press and not from the previous step, so clamping does not add
				// up: a pointer that overshoots the end and returns meets the handle at the same
				// place. With range 0 to 100, movement 200 and a start value of 40, moving from 10
				// to 30 gives 40 + 20 * 100 / 200 = 50.
				double value = block->dragStartValue + (coordinate - block->dragStartCoordinate) * (upper - lower) / movement;
				redraw |= moveTo(block, ZelRange_clamp(range, value), changed);
			}
			if (interaction.type == ZelInteractionType_Release || interaction.type == ZelInteractionType_Click ||
				interaction.type == ZelInteractionType_DragFinish)
			{
				redraw = true;
				isDragging = false;
			}
			break;
		// Ends the drag but keeps the value reached so far; dragStartValue is not restored.
		case ZelInteractionType_Canceled:
			redraw = true;
			isDragging = false;
			break;
		default:
			break;
		}
	}
	if (!redraw)
		return;
	// A held handle is drawn as hovered even when the pointer has left the slider.
	ZelLayer layer = sliderTheme->render(block->rendered, label, trackLength, fractionOf(range, block->value), position, anchor, orientation,
		isHovered || isDragging, isDragging);
	if (!layer)
		return;
	block->firstEvent = false;
	block->hovered = isHovered;
	block->dragging = isDragging;
	zel::node::widget::fireLayer(block->layerId, layer, updatedLayer);
}

extern "C" void zel_ui_make_slider__nodeInstanceFini(void **slot)
{
	Slider *block = zel::node::blockIn<Slider>(slot);
	if (!block)
		return;
	zel::node::widget::releaseHeld(block->rendered, block->label, block->theme);
}
