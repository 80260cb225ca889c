#include "ZelRenderWindowClass.h"

#include "ZelDispatch.h"
#include "ZelGraphicsWindow.h"
#include "ZelHeap.h"
#include "ZelLayer.h"
#include "ZelList_ZelInteraction.h"
#include "ZelList_ZelSceneObject.h"
#include "ZelList_ZelWindowProperty.h"
#include "ZelMouse.h"
#include "ZelNodeClass.h"
#include "ZelNodeWindow.h"
#include "ZelPlaybackStatistics.h"
#include "ZelRuntimeEventLoop.h"
#include "ZelSceneRenderer.h"
#include "ZelShader.h"
#include "ZelTransform.h"
#include "ZelWindowOpenGl.h"
#include "ZelWindowReference.h"

#include <algorithm>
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
	ZelWindowOpenGl window;                   ///< retained; NULL when the window system made none
	ZelSceneRenderer sceneRenderer;           ///< retained; renderer queue only (and the init callback)
	std::atomic<int32_t> multisampling;       ///< written by events, read by drawings
	ZelList_ZelInteraction rememberedInteractions;  ///< retained; events only
	ZelDispatchQueue rendererQueue;
	ZelInteraction defaultInteraction;        ///< renderer queue only
	std::atomic<bool> descriptionInteractions;  ///< set once a description brought interactions
	ZelMouse moves;                           ///< the three listeners, retained
	ZelMouse presses;
	ZelMouse releases;
	std::atomic<uint64_t> layersFrame;        ///< the newest movie frame the root holds (playback statistics); 0 none
	ZelSceneObject shownRoot;                 ///< retained; the root of the last drawing asked for; events only
	int32_t shownMultisampling;               ///< the multisampling it was asked with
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

// ---------------------------------------------------------------- the window's callbacks

RenderWindow *recordOf(void *userData)
{
	return static_cast<RenderWindow *>(userData);
}

void zel_layer_render_window_init(void *userData, float backingScaleFactor)
{
	RenderWindow *record = recordOf(userData);
	record->sceneRenderer = ZelSceneRenderer_make(backingScaleFactor);
	ZelSceneRenderer_setAlignsToPixels(record->sceneRenderer, true);
	ZelRetain(record->sceneRenderer);
}

void zel_layer_render_window_updateBacking(void *userData, float backingScaleFactor)
{
	RenderWindow *record = recordOf(userData);
	// The root is read and kept inside the queue, where no event can replace
	// (and release) it meanwhile; the new renderer starts with it.
	ZelDispatch_sync(record->rendererQueue, [&] {
		bool present = false;
		ZelSceneObject root = ZelSceneRenderer_getRootSceneObject(record->sceneRenderer, &present);
		ZelRelease(record->sceneRenderer);
		record->sceneRenderer = ZelSceneRenderer_make(backingScaleFactor);
		ZelSceneRenderer_setAlignsToPixels(record->sceneRenderer, true);
		ZelRetain(record->sceneRenderer);
		if (present)
			ZelSceneRenderer_setRootSceneObject(record->sceneRenderer, root);
		ZelSceneObject_release(root);
	});
}

void zel_layer_render_window_resize(void *userData, uint32_t width, uint32_t height)
{
	RenderWindow *record = recordOf(userData);
	ZelDispatch_sync(record->rendererQueue,
		[&] { ZelSceneRenderer_regenerateProjectionMatrix(record->sceneRenderer, width, height); });
}

ZelIoSurfacePoolHandle zel_layer_render_window_draw(void *userData)
{
	RenderWindow *record = recordOf(userData);
	ZelIoSurfacePoolHandle surface = nullptr;
	uint64_t movieFrame = 0;  // read with the root it belongs to
	ZelDispatch_sync(record->rendererQueue, [&] {
		surface = ZelSceneRenderer_renderToIOSurface(record->sceneRenderer, ZelImageColorDepth_8, record->multisampling.load(), false);
		movieFrame = record->layersFrame.load();
	});
	if (surface)
		ZelPlaybackStatistics_frameDrawn(movieFrame);
	return surface;
}

bool zel_layer_render_window_drawPixels(void *userData, uint8_t *pixels, size_t bytesPerRow, uint32_t width, uint32_t height)
{
	RenderWindow *record = recordOf(userData);
	bool drawn = false;
	uint64_t movieFrame = 0;
	ZelDispatch_sync(record->rendererQueue, [&] {
		drawn = ZelSceneRenderer_drawAsPixels(record->sceneRenderer, pixels, bytesPerRow, width, height);
		movieFrame = record->layersFrame.load();
	});
	if (drawn)
		ZelPlaybackStatistics_frameDrawn(movieFrame);
	return drawn;
}

// ---------------------------------------------------------------- playback statistics

/// The newest movie frame among the images of `object` and its descendants; 0 when none.
uint64_t newestMovieFrame(ZelSceneObject object)
{
	if (!object)
		return 0;
	uint64_t newest = ZelPlaybackStatistics_frameOfImage(ZelShader_getFirstImage(ZelSceneObject_getShader(object)));
	if (ZelList_ZelSceneObject children = ZelSceneObject_getChildObjects(object))
	{
		uint64_t count = ZelListGetCount_ZelSceneObject(children);
		for (uint64_t i = 1; i <= count; ++i)
			newest = std::max(newest, newestMovieFrame(ZelListGetValue_ZelSceneObject(children, i)));
	}
	return newest;
}

// ---------------------------------------------------------------- the default interaction

/// Applies a pointer sample to the default interaction and, when it changed
/// and no description has brought interactions, reports it with the root last
/// drawn. Runs the whole step on the renderer queue: the interaction and the
/// renderer are touched nowhere else.
void updateDefaultInteraction(RenderWindow *record, UpdatedWindowTrigger updatedWindow, ZelPoint2d position, std::optional<bool> pressed)
{
	ZelRenderedLayers closed = nullptr;
	ZelDispatch_sync(record->rendererQueue, [&] {
		ZelInteraction &interaction = record->defaultInteraction;
		if (!ZelInteraction_update(position, pressed.value_or(interaction.isPressed), &interaction))
			return;
		if (record->descriptionInteractions.load())
			return;
		ZelList_ZelInteraction list = ZelListCreate_ZelInteraction();
		ZelListAppendValue_ZelInteraction(list, interaction);
		ZelRenderedLayers rendered = ZelRenderedLayers_makeEmpty();
		ZelRenderedLayers_setInteractions(rendered, list);
		bool present = false;
		ZelSceneObject root = ZelSceneRenderer_getRootSceneObject(record->sceneRenderer, &present);
		if (present)
			ZelRenderedLayers_setRootSceneObject(rendered, root);
		ZelSceneObject_release(root);
		closed = fireInteractions(record, updatedWindow, rendered);
	});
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
void releaseDrawingState(RenderWindow *record)
{
	ZelRelease(record->rememberedInteractions);
	ZelSceneObject_release(record->shownRoot);
	record->shownRoot = nullptr;
	ZelRenderedLayers_release(record->openReport);
	ZelRelease(record->sceneRenderer);
	ZelDispatch_release(record->rendererQueue);
	record->rememberedInteractions = nullptr;
	record->openReport = nullptr;
	record->sceneRenderer = nullptr;
	record->rendererQueue = nullptr;
}
}

extern "C" void *zel_layer_render_window2__nodeInstanceInit(void)
{
	RenderWindow *record = zel::node::newInstanceBlock<RenderWindow>("zel.layer.render.window2", 97, "context");
	record->rendererQueue = ZelDispatch_createSerialQueue("org.qoba.scene.render.window.sceneRenderer", ZelEventLoop_getDispatchInteractiveAttribute());
	record->rememberedInteractions = ZelListCreate_ZelInteraction();
	ZelRetain(record->rememberedInteractions);
	// Waits for the main thread; the init callback has made the renderer by the time it returns.
	record->window = ZelWindowOpenGl_make(zel_layer_render_window_init, zel_layer_render_window_updateBacking,
		zel_layer_render_window_resize, zel_layer_render_window_draw, record);
	ZelRetain(record->window);
	if (record->window)
		ZelWindowOpenGl_setDrawPixelsCallback(record->window, zel_layer_render_window_drawPixels);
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
	record->multisampling = int32_t(multisampling);

	ZelList_ZelWindowProperty properties = ZelWindowDescription_getWindowProperties(setWindowDescription);
	if (setWindowDescriptionEvent && record->window)
		ZelWindowOpenGl_setProperties(record->window, properties);

	// The group a layer maker would make of the list, with the identity transform.
	ZelLayer group = ZelSceneObject_makeGroup(childrenOf(layers), ZelTransform_makeIdentity());
	ZelSceneObject_retain(group);
	uint64_t movieFrame = ZelPlaybackStatistics_isEnabled() ? newestMovieFrame(group) : 0;
	ZelDispatch_sync(record->rendererQueue, [&] {
		if (record->sceneRenderer)
			ZelSceneRenderer_setRootSceneObject(record->sceneRenderer, group);
		record->layersFrame = movieFrame;
	});
	// A drawing like the one last asked for (the same layers again, or layers
	// remade with the same values) is not asked for again: the window shows it.
	// The renderer still takes the new root, which its next drawing adopts.
	if (!record->shownRoot || record->shownMultisampling != record->multisampling.load() ||
		!ZelSceneObject_drawsSameAs(record->shownRoot, group))
	{
		ZelSceneObject_retain(group);
		ZelSceneObject_release(record->shownRoot);
		record->shownRoot = group;
		record->shownMultisampling = record->multisampling.load();
		if (record->window)
			ZelWindowOpenGl_redraw(record->window);
	}

	// Examined whether or not the description came with this event.
	ZelList_ZelWindowProperty interactionProperties = ZelWindowProperty_getPropertiesWithType(properties, ZelWindowPropertyType_Interaction);
	ZelRetain(interactionProperties);
	ZelList_ZelInteraction interactions = nullptr;
	if (ZelListGetCount_ZelWindowProperty(interactionProperties) > 0)
	{
		interactions = getModifiedInteractions(record, properties);
		record->descriptionInteractions = true;
	}
	ZelRelease(interactionProperties);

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
	// Kept until the window has closed: its callbacks use the record until then.
	ZelRetain(record);
	ZelRelease(record->presses);
	ZelRelease(record->releases);
	ZelRelease(record->moves);
	record->presses = record->releases = record->moves = nullptr;
	ZelWindowOpenGl window = record->window;
	if (!window)
	{
		releaseDrawingState(record);
		ZelRelease(record);
		return;
	}
	ZelWindowOpenGl_close(window, [record] {
		releaseDrawingState(record);
		ZelRelease(record);
	});
	ZelRelease(window);
}
