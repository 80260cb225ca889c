#include "ZelLayerEntries.h"

#include "ZelGraphicsWindow.h"
#include "ZelHeap.h"
#include "ZelLayer.h"
#include "ZelList_ZelInteraction.h"
#include "ZelList_ZelSceneObject.h"
#include "ZelList_ZelWindowProperty.h"
#include "ZelMouse.h"
#include "ZelNodeClass.h"
#include "ZelNodeWindow.h"
#include "ZelSceneWindow.h"
#include "ZelTransform.h"
#include "ZelWindowOpenGl.h"
#include "ZelWindowReference.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <optional>
#include <unordered_map>

ZEL_MODULE_DETAILS(zel_layer_render_window2,
	"{\"title\":\"Render Layers to Window\",\"keywords\":[\"draw\",\"graphics\",\"2D\",\"display\",\"view\",\"screen\","
	"\"full screen\",\"fullscreen\"],\"version\":\"3.0.0\",\"dependencies\":[\"ZelSceneRenderer\",\"ZelWindow\",\"ZelMouse\"],"
	"\"node\":{\"exampleCompositions\":[]}}")

namespace
{
typedef void (*UpdatedWindowTrigger)(ZelRenderedLayers);

struct RenderWindow
{
	zel::scene::SceneWindow *scene;           ///< the window and its drawing; owned until the window has closed
	ZelWindowOpenGl window;                   ///< retained; NULL when the window system made none
	ZelList_ZelInteraction rememberedInteractions;  ///< retained; events only
	std::mutex interactionMutex;              ///< held while the default interaction is updated and reported
	ZelInteraction defaultInteraction;        ///< under interactionMutex
	std::atomic<bool> descriptionInteractions;  ///< set once a description brought interactions
	ZelMouse moves;                           ///< the three listeners, retained
	ZelMouse presses;
	ZelMouse releases;
	std::mutex reportsMutex;                  ///< held while a render or an interaction is reported
	ZelRenderedLayers openReport;             ///< retained; the last report fired, while it holds a render alone (reportsMutex)
};

// ---------------------------------------------------------------- the window's own reports

/// The window fires its trigger with itself; the node's trigger takes rendered
/// layers. Trigger functions carry no context, so the node's trigger is found
/// by window, from trigger start to trigger stop.
std::mutex windowTriggersMutex;
std::unordered_map<void *, UpdatedWindowTrigger> &windowTriggers()
{
	static auto *triggers = new std::unordered_map<void *, UpdatedWindowTrigger>;
	return *triggers;
}

/// Fires `trigger` with `rendered` (new, count 0) and gives it back.
void fire(UpdatedWindowTrigger trigger, ZelRenderedLayers rendered)
{
	ZelRenderedLayers_retain(rendered);
	if (trigger)
		trigger(rendered);
	ZelRenderedLayers_release(rendered);
}

// ---------------------------------------------------------------- renders and interactions

// Every render is reported, and the timeline alone renders the control window at
// the frame rate. The events fired at a node take their locks in the order they
// were fired, so while the listeners are held (a clip change holds the buttons)
// a queue of render reports would form, and a press would wait behind all of it.
// So a render that finds the last report still waiting to be handed on, and that
// report a render alone, puts its root into it instead of firing another: the
// listeners get the newest layers once. A report carrying interactions is never
// folded into and always fired; it closes the open report, so no later render
// overtakes it and interactions keep their order.

/// Whether `report` is still on its way: held by this node and by its fired
/// event alone. The event's trigger takes one reference when fired; handing
/// the report on stores it in the trigger port and in each listener's input,
/// all with the node's lock held. So asked with the node's lock held (as an
/// event function is), the answer holds until the lock is let go. (A trigger
/// function that keeps the report and hands it on nowhere looks the same: the
/// renders then go into the report it keeps.)
bool stillWaiting(ZelRenderedLayers report)
{
	return ZelHeap_getReferenceCount(report) == 2;
}

/// Fires a report that carries interactions: it is never folded into. Gives
/// back the open report it closed (retained) for the caller to release once it
/// holds no lock: a release may free layers, and freeing never waits here.
ZelRenderedLayers fireInteractions(RenderWindow *record, UpdatedWindowTrigger trigger, ZelRenderedLayers rendered)
{
	std::lock_guard<std::mutex> lock(record->reportsMutex);
	ZelRenderedLayers closed = record->openReport;
	record->openReport = nullptr;
	fire(trigger, rendered);
	return closed;
}

/// Reports a render (`rendered` new, count 0, holding a root and the window
/// alone): folded into the open report while that one waits, else fired and
/// kept open. Called with the node's lock held.
void fireRender(RenderWindow *record, UpdatedWindowTrigger trigger, ZelRenderedLayers rendered)
{
	ZelRenderedLayers_retain(rendered);
	ZelSceneObject replaced = nullptr;  // released, as the report closed, with no lock held
	ZelRenderedLayers closed = nullptr;
	{
		std::lock_guard<std::mutex> lock(record->reportsMutex);
		ZelRenderedLayers open = record->openReport;
		if (open && stillWaiting(open))
		{
			replaced = ZelRenderedLayers_getRootSceneObject(open);
			ZelSceneObject_retain(replaced);
			ZelRenderedLayers_setRootSceneObject(open, ZelRenderedLayers_getRootSceneObject(rendered));
		}
		else
		{
			closed = open;
			record->openReport = rendered;
			ZelRenderedLayers_retain(rendered);
			fire(trigger, rendered);
		}
	}
	ZelSceneObject_release(replaced);
	ZelRenderedLayers_release(closed);
	ZelRenderedLayers_release(rendered);
}

/// The window reported itself: rendered layers that hold only the window.
void windowUpdated(void *window)
{
	UpdatedWindowTrigger trigger = nullptr;
	{
		std::lock_guard<std::mutex> lock(windowTriggersMutex);
		auto found = windowTriggers().find(window);
		if (found != windowTriggers().end())
			trigger = found->second;
	}
	if (!trigger)
		return;
	ZelRenderedLayers rendered = ZelRenderedLayers_makeEmpty();
	ZelRenderedLayers_setWindow(rendered, ZelWindowReference_make(static_cast<ZelGraphicsWindow *>(window)));
	fire(trigger, rendered);
}

// ---------------------------------------------------------------- the default interaction

/// Applies a pointer sample to the default interaction and, when it changed
/// and no description has brought interactions, reports it with the root last
/// drawn. The whole step holds the interaction's lock: the three listeners'
/// samples are applied and reported one at a time, in order.
void updateDefaultInteraction(RenderWindow *record, UpdatedWindowTrigger updatedWindow, ZelPoint2d position, std::optional<bool> pressed)
{
	ZelRenderedLayers closed = nullptr;
	{
		std::lock_guard<std::mutex> lock(record->interactionMutex);
		ZelInteraction &interaction = record->defaultInteraction;
		if (!ZelInteraction_update(position, pressed.value_or(interaction.isPressed), &interaction))
			return;
		if (record->descriptionInteractions.load())
			return;
		ZelList_ZelInteraction list = ZelListCreate_ZelInteraction();
		ZelListAppendValue_ZelInteraction(list, interaction);
		ZelRenderedLayers rendered = ZelRenderedLayers_makeEmpty();
		ZelRenderedLayers_setInteractions(rendered, list);
		if (ZelSceneObject root = record->scene->copyDrawnRoot())
		{
			ZelRenderedLayers_setRootSceneObject(rendered, root);
			ZelSceneObject_release(root);
		}
		closed = fireInteractions(record, updatedWindow, rendered);
	}
	ZelRenderedLayers_release(closed);
}

/// The position (1-based) of the first interaction with this identifier, or -1.
int64_t indexOfUuid(ZelList_ZelInteraction interactions, const ZelUuid &identifier)
{
	uint64_t count = ZelListGetCount_ZelInteraction(interactions);
	for (uint64_t i = 1; i <= count; ++i)
	{
		ZelInteraction remembered = ZelListGetValue_ZelInteraction(interactions, i);
		if (memcmp(&remembered.uuid, &identifier, sizeof identifier) == 0)
			return int64_t(i);
	}
	return -1;
}

/// Whether the description holds interaction properties (asked at every
/// event: answered without making the list of them).
bool hasInteractions(ZelList_ZelWindowProperty properties)
{
	uint64_t count = ZelListGetCount_ZelWindowProperty(properties);
	for (uint64_t i = 1; i <= count; ++i)
		if (ZelListGetValue_ZelWindowProperty(properties, i).type == ZelWindowPropertyType_Interaction)
			return true;
	return false;
}

/// The interactions of the description that are new or changed since they
/// were last seen (a new list, count 0); remembers them.
ZelList_ZelInteraction getModifiedInteractions(RenderWindow *record, ZelList_ZelWindowProperty properties)
{
	ZelList_ZelInteraction modified = ZelListCreate_ZelInteraction();
	uint64_t count = ZelListGetCount_ZelWindowProperty(properties);
	for (uint64_t i = 1; i <= count; ++i)
	{
		ZelWindowProperty property = ZelListGetValue_ZelWindowProperty(properties, i);
		if (property.type != ZelWindowPropertyType_Interaction)
			continue;
		int64_t index = indexOfUuid(record->rememberedInteractions, property.interaction.uuid);
		if (index > 0)
		{
			if (ZelInteraction_areEqual(ZelListGetValue_ZelInteraction(record->rememberedInteractions, uint64_t(index)), property.interaction))
				continue;
			ZelListSetValue_ZelInteraction(record->rememberedInteractions, property.interaction, uint64_t(index), false);
		}
		else
			ZelListAppendValue_ZelInteraction(record->rememberedInteractions, property.interaction);
		ZelListAppendValue_ZelInteraction(modified, property.interaction);
	}
	return modified;
}

/// The layers as the children a group takes (a new list, count 0, that the group keeps).
ZelList_ZelSceneObject childrenOf(ZelList_ZelLayer layers)
{
	uint64_t count = ZelListGetCount_ZelLayer(layers);
	ZelList_ZelSceneObject children = ZelListCreate_ZelSceneObject();
	for (uint64_t i = 1; i <= count; ++i)
		ZelListAppendValue_ZelSceneObject(children, ZelListGetValue_ZelLayer(layers, i));
	return children;
}

/// Releases what the record holds besides the window and the listeners.
void releaseInteractionState(RenderWindow *record)
{
	ZelRelease(record->rememberedInteractions);
	ZelRenderedLayers_release(record->openReport);
	record->rememberedInteractions = nullptr;
	record->openReport = nullptr;
}
}

extern "C" void *zel_layer_render_window2__nodeInstanceInit(void)
{
	RenderWindow *record = zel::node::newInstanceBlock<RenderWindow>("zel.layer.render.window2", 97, "context");
	record->rememberedInteractions = ZelListCreate_ZelInteraction();
	ZelRetain(record->rememberedInteractions);
	// Waits for the main thread: the window and its renderer exist by the time it returns.
	record->scene = zel::scene::SceneWindow::open();
	record->window = record->scene->getWindow();
	ZelRetain(record->window);
	record->moves = ZelMouse_make();
	record->presses = ZelMouse_make();
	record->releases = ZelMouse_make();
	ZelRetain(record->moves);
	ZelRetain(record->presses);
	ZelRetain(record->releases);
	record->defaultInteraction = ZelInteraction_make();
	record->descriptionInteractions = false;
	return record;
}

extern "C" void zel_layer_render_window2__nodeInstanceTriggerStart(void **slot, UpdatedWindowTrigger updatedWindow)
{
	RenderWindow *record = zel::node::blockIn<RenderWindow>(slot);
	if (!record || !record->window)
		return;
	{
		std::lock_guard<std::mutex> lock(windowTriggersMutex);
		windowTriggers()[record->window] = updatedWindow;
	}
	ZelWindowOpenGl_enableTriggers(record->window, windowUpdated);

	ZelGraphicsView *view = zel::node::viewOf(record->window);
	ZelMouse_startListeningForMovesWithCallback(
		record->moves, [record, updatedWindow](ZelPoint2d position) { updateDefaultInteraction(record, updatedWindow, position, std::nullopt); },
		view, ZelModifierKey_Any);
	ZelMouse_startListeningForPressesWithCallback(
		record->presses, [record, updatedWindow](ZelPoint2d position) { updateDefaultInteraction(record, updatedWindow, position, true); },
		nullptr, ZelMouseButton_Any, view, ZelModifierKey_Any);
	// Reported wherever the pointer is, so that a press never stays open.
	ZelMouse_startListeningForReleasesWithCallback(
		record->releases, [record, updatedWindow](ZelPoint2d position) { updateDefaultInteraction(record, updatedWindow, position, false); },
		ZelMouseButton_Any, view, ZelModifierKey_Any, true);
}

extern "C" void zel_layer_render_window2__nodeInstanceEvent(void **slot, ZelList_ZelLayer layers, ZelMultisample multisampling,
	ZelWindowDescription setWindowDescription, bool setWindowDescriptionEvent, UpdatedWindowTrigger updatedWindow)
{
	RenderWindow *record = zel::node::blockIn<RenderWindow>(slot);
	if (!record)
		return;
	ZelList_ZelWindowProperty properties = ZelWindowDescription_getWindowProperties(setWindowDescription);
	if (setWindowDescriptionEvent && record->window)
		ZelWindowOpenGl_setProperties(record->window, properties);

	// The group a layer maker would make of the list, with the identity
	// transform, handed to the window's next frame without waiting for it.
	ZelLayer group = ZelSceneObject_makeGroup(childrenOf(layers), ZelTransform_makeIdentity());
	ZelSceneObject_retain(group);
	record->scene->setRoot(group, int32_t(multisampling));

	// Examined whether or not the description came with this event.
	ZelList_ZelInteraction interactions = nullptr;
	if (hasInteractions(properties))
	{
		interactions = getModifiedInteractions(record, properties);
		record->descriptionInteractions = true;
	}

	ZelRenderedLayers rendered = ZelRenderedLayers_makeEmpty();
	ZelRenderedLayers_setRootSceneObject(rendered, group);
	if (record->window)
		ZelRenderedLayers_setWindow(rendered, ZelWindowReference_make(static_cast<ZelGraphicsWindow *>(record->window)));
	if (interactions)
		ZelRenderedLayers_setInteractions(rendered, interactions);
	ZelSceneObject_release(group);
	if (interactions)
		ZelRenderedLayers_release(fireInteractions(record, updatedWindow, rendered));
	else
		fireRender(record, updatedWindow, rendered);
}

extern "C" void zel_layer_render_window2__nodeInstanceTriggerStop(void **slot)
{
	RenderWindow *record = zel::node::blockIn<RenderWindow>(slot);
	if (!record || !record->window)
		return;
	ZelMouse_stopListening(record->presses);
	ZelMouse_stopListening(record->releases);
	ZelMouse_stopListening(record->moves);
	ZelWindowOpenGl_disableTriggers(record->window);
	std::lock_guard<std::mutex> lock(windowTriggersMutex);
	windowTriggers().erase(record->window);
}

extern "C" void zel_layer_render_window2__nodeInstanceFini(void **slot)
{
	RenderWindow *record = zel::node::blockIn<RenderWindow>(slot);
	if (!record)
		return;
	// Kept until the window has closed: a mouse callback still running on the
	// main thread reads the record and its window's drawing until then.
	ZelRetain(record);
	ZelRelease(record->presses);
	ZelRelease(record->releases);
	ZelRelease(record->moves);
	record->presses = record->releases = record->moves = nullptr;
	ZelWindowOpenGl window = record->window;
	record->scene->close([record] {
		releaseInteractionState(record);
		ZelRelease(record);
	});
	ZelRelease(window);
}
