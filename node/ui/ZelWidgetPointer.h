#pragma once
/**
 * What the widget classes share: storing changed inputs, refreshing their
 * window, firing layers, and, for the action button and the toggle, the first
 * part of their instance blocks (their window as last rendered, their layer
 * id, the inputs they drew with, hover and press) with the press tracking over
 * the interactions of their window. Private to node/ui; called only with the
 * node's lock held.
 */

#include "ZelWidgetClasses.h"

#include "ZelList_ZelInteraction.h"
#include "ZelSceneObject.h"

namespace zel::node::widget
{

/// The leading fields of a button's or a toggle's instance block, in their order.
struct PointerState
{
	bool firstEvent;
	ZelRenderedLayers rendered; ///< retained
	uint64_t layerId;
	ZelText label;              ///< retained
	ZelAnchor anchor;
	ZelPoint2d position;
	ZelUiTheme theme;           ///< retained
	bool hovered;               ///< as drawn in the last fired layer
	bool pressed;               ///< armed, as drawn in the last fired layer
};

inline void initialise(PointerState &state)
{
	state.firstEvent = true;
	state.rendered = ZelRenderedLayers_makeEmpty();
	ZelRenderedLayers_retain(state.rendered);
	state.layerId = ZelSceneObject_getNextId();
}

/// Releases what a widget's block holds in common, leaving NULLs.
inline void releaseHeld(ZelRenderedLayers &rendered, ZelText &label, ZelUiTheme &theme)
{
	ZelRenderedLayers_release(rendered);
	ZelText_release(label);
	ZelUiTheme_release(theme);
	rendered = nullptr;
	label = nullptr;
	theme = nullptr;
}

inline void finish(PointerState &state)
{
	releaseHeld(state.rendered, state.label, state.theme);
}

/// Takes the window's latest rendering (its size change is not used).
inline void refresh(ZelRenderedLayers stored, ZelRenderedLayers window)
{
	bool sizeChanged = false;
	ZelRenderedLayers_update(stored, window, &sizeChanged);
}

/// Stores `value` when it differs from `stored`; true when it did.
template <class T>
bool store(T &stored, T value, bool (*equal)(T, T))
{
	if (equal(stored, value))
		return false;
	stored = value;
	return true;
}

/// Replaces `stored` by `value` (retaining the new one first) when they differ; true when it did.
template <class T>
bool storeCounted(T &stored, T value, bool (*equal)(T, T), void (*retain)(T), void (*release)(T))
{
	if (equal(stored, value))
		return false;
	retain(value);
	release(stored);
	stored = value;
	return true;
}

/// Refreshes the window from `window` and stores the inputs that changed; true when any did.
inline bool storeInputs(PointerState &state, ZelRenderedLayers window, ZelText label, ZelAnchor anchor, ZelPoint2d position, ZelUiTheme theme)
{
	refresh(state.rendered, window);
	bool changed = storeCounted(state.label, label, ZelText_areEqual, ZelText_retain, ZelText_release);
	changed |= store(state.anchor, anchor, ZelAnchor_areEqual);
	changed |= store(state.position, position, ZelPoint2d_areEqual);
	changed |= storeCounted(state.theme, theme, ZelUiTheme_areEqual, ZelUiTheme_retain, ZelUiTheme_release);
	return changed;
}

/// The theme of `kind` the widget draws with, retained for the event.
class EventTheme
{
public:
	EventTheme(ZelUiTheme theme, const char *kind) : theme(ZelUiTheme_getSpecificTheme(theme, kind))
	{
		ZelUiTheme_retain(this->theme);
	}
	~EventTheme()
	{
		ZelUiTheme_release(theme);
	}
	EventTheme(const EventTheme &) = delete;
	EventTheme &operator=(const EventTheme &) = delete;
	template <class Kind>
	Kind *as() const
	{
		return dynamic_cast<Kind *>(theme);
	}

private:
	ZelUiTheme theme;
};

/// Fires `layer` (new, count 0); a layer nobody keeps is freed here.
inline void fire(ZelLayer layer, ZelLayerTrigger updatedLayer)
{
	ZelLayer_retain(layer);
	if (updatedLayer)
		updatedLayer(layer);
	ZelLayer_release(layer);
}

/// Gives `layer` the widget's id and fires it.
inline void fireLayer(uint64_t layerId, ZelLayer layer, ZelLayerTrigger updatedLayer)
{
	ZelLayer_setId(layer, layerId);
	fire(layer, updatedLayer);
}

/// Walks the window's interactions from the first to the last: hover follows
/// each; a press over the widget, or a dragStart whose press was over it, arms it; a release, click or
/// dragFinish disarms it, calling `completed` first when it was armed and
/// the pointer is over the widget; canceled disarms it.
template <class Completed>
void trackPresses(const PointerState &state, bool &hovered, bool &pressed, Completed completed)
{
	ZelList_ZelInteraction interactions = ZelRenderedLayers_getInteractions(state.rendered);
	uint64_t count = ZelListGetCount_ZelInteraction(interactions);
	for (uint64_t i = 1; i <= count; ++i)
	{
		ZelInteraction interaction = ZelListGetValue_ZelInteraction(interactions, i);
		bool inside = ZelRenderedLayers_isPointInLayerId(state.rendered, state.layerId, interaction.position);
		hovered = inside;
		switch (interaction.type)
		{
		case ZelInteractionType_Press:
			if (inside)
				pressed = true;
			break;
		case ZelInteractionType_DragStart:
			// Where the drag began counts, not where it is now: a press that started off the
			// widget and was dragged onto it does not arm it.
			if (ZelRenderedLayers_isPointInLayerId(state.rendered, state.layerId, interaction.origin))
				pressed = true;
			break;
		case ZelInteractionType_Release:
		case ZelInteractionType_Click:
		case ZelInteractionType_DragFinish:
			if (pressed && inside)
				completed();
			pressed = false;
			break;
		case ZelInteractionType_Canceled:
			pressed = false;
			break;
		default:
			break;
		}
	}
}

}
