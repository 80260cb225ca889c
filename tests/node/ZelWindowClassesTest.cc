// The render-window, keyboard, mouse and file-drag classes on an X display,
// called as the generated code calls them: the runtime's calls from a worker
// thread while the test's thread runs the main loop. Windows come from
// render-window nodes; input arrives as synthetic events, through XTest and
// as a file manager's drop. Last, every class once in a generated composition.

#include "window.h"
#include "ZelTestRuntime.h"

#include "ZelUiEntries.h"
#include "ZelGraphicsWindow.h"
#include "ZelKeyboardEntries.h"
#include "ZelLayer.h"
#include "ZelList_ZelInteraction.h"
#include "ZelList_ZelWindowProperty.h"
#include "ZelMouseEntries.h"
#include "ZelNodeTestKit.h"
#include "ZelLayerEntries.h"

#include "WindowSystemFixture.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <json-c/json.h>

#include <optional>
#include <string>
#include <vector>

namespace
{
using namespace zel::nodetest;

/// Virtual key codes of A, S, D and Space.
constexpr uint16_t keyA = 0, keyS = 1, keyD = 2, keySpace = 49;

/// A render-window node: its slot and its trigger's reports. Each Tag is one node.
template <class Tag>
struct RenderNode
{
	using Reports = Recorder<Tag, ZelRenderedLayers, ZelRenderedLayers_retain, ZelRenderedLayers_release>;
	std::optional<HeapSlot> slot;
	ZelWindowReference window = nullptr;
	/// False: each report is handed on at once, and what is recorded is what a listener takes of
	/// it (a copy). True: the reports themselves are kept, as events that wait keep them.
	static inline bool waiting = false;

	/// The node's trigger function.
	static void fire(ZelRenderedLayers report)
	{
		if (waiting)
			return Reports::fire(report);
		ZelRenderedLayers taken = ZelRenderedLayers_makeEmpty();
		bool sizeChanged = false;
		ZelRenderedLayers_update(taken, report, &sizeChanged);
		Reports::fire(taken);
	}

	static std::vector<ZelRenderedLayers> reports() { return Reports::values(); }
	static ZelRenderedLayers lastReport() { return Reports::values().back(); }
	ZelGraphicsWindow *graphicsWindow() const { return static_cast<ZelGraphicsWindow *>(window); }
	ZelPlatformWindow platform() const { return graphicsWindow()->getPlatformWindow(); }
	/// Reports that hold a root and the window: one per event.
	size_t renders() const
	{
		size_t count = 0;
		for (ZelRenderedLayers r : reports())
			count += ZelRenderedLayers_getRootSceneObject(r) && r->hasWindow;
		return count;
	}
	/// Reports of the default interaction: no window, one interaction.
	std::vector<ZelRenderedLayers> pointerReports() const
	{
		std::vector<ZelRenderedLayers> found;
		for (ZelRenderedLayers r : reports())
			if (!r->hasWindow && ZelRenderedLayers_getInteractions(r))
				found.push_back(r);
		return found;
	}
};
struct ViewerTag;
struct ControlTag;

/// A layer list that the test owns.
ZelList_ZelLayer layersOf(std::initializer_list<ZelLayer> layers)
{
	ZelList_ZelLayer list = ZelListCreate_ZelLayer();
	for (ZelLayer layer : layers)
		ZelListAppendValue_ZelLayer(list, layer);
	ZelList_ZelLayer_retain(list);
	return list;
}

ZelLayer colour(double r, double g, double b, float centerX, float width)
{
	return ZelLayer_makeColor(nullptr, ZelColor_makeWithRGBA(r, g, b, 1), ZelPoint2d_make(centerX, 0), 0, width, 2);
}

/// A description the test owns, from its JSON form, with `interactions` appended.
ZelWindowDescription description(const char *json, const std::vector<ZelInteraction> &interactions = {})
{
	json_object *parsed = json_tokener_parse(json);
	ZelWindowDescription made = ZelWindowDescription_makeFromJson(parsed);
	json_object_put(parsed);
	for (const ZelInteraction &interaction : interactions)
	{
		ZelWindowProperty property = {};
		property.type = ZelWindowPropertyType_Interaction;
		property.interaction = interaction;
		ZelWindowDescription_setProperty(made, property);
	}
	ZelWindowDescription_retain(made);
	return made;
}

/// Rendered layers the test owns, naming `window` (or none) and carrying one pointer interaction.
ZelRenderedLayers renderedLayers(ZelWindowReference window)
{
	ZelRenderedLayers rendered = ZelRenderedLayers_makeEmpty();
	if (window)
		ZelRenderedLayers_setWindow(rendered, window);
	ZelList_ZelInteraction interactions = ZelListCreate_ZelInteraction();
	ZelListAppendValue_ZelInteraction(interactions, ZelInteraction_make());
	ZelRenderedLayers_setInteractions(rendered, interactions);
	ZelRenderedLayers_retain(rendered);
	return rendered;
}

ZelPlatformEvent inputEvent(ZelPlatformEventType type, ZelPlatformWindow window, double x, double y, uint16_t keyCode = 0, uint64_t flags = 0)
{
	ZelPlatformEvent event;
	event.type = type;
	event.window = window;
	event.locationX = x;
	event.locationY = y;
	event.keyCode = keyCode;
	event.modifierFlags = flags;
	event.clickCount = 1;
	return event;
}

class WindowClasses : public WindowSystemFixture
{
protected:
	void TearDown() override
	{
		if (viewer.slot)
			close(viewer);
		if (control.slot)
			close(control);
		WindowSystemFixture::TearDown();
	}

	/// Instance init and trigger start, as the runtime's thread runs them.
	template <class Tag>
	void open(RenderNode<Tag> &node)
	{
		RenderNode<Tag>::Reports::reset();
		onWorker([&] {
			node.slot.emplace(zel_layer_render_window2__nodeInstanceInit);
			node.slot->call([](void **s) { zel_layer_render_window2__nodeInstanceTriggerStart(s, RenderNode<Tag>::fire); });
		});
		ASSERT_GE(node.reports().size(), 1u);
		ASSERT_TRUE(ZelRenderedLayers_getWindow(node.reports()[0], &node.window));
	}
	/// One event of the node, from a chain worker.
	template <class Tag>
	void render(RenderNode<Tag> &node, ZelList_ZelLayer layers, ZelWindowDescription windowDescription, bool descriptionEvent)
	{
		onWorker([&] {
			node.slot->call([&](void **s) {
				zel_layer_render_window2__nodeInstanceEvent(s, layers, ZelMultisample_4, windowDescription, descriptionEvent, RenderNode<Tag>::fire);
			});
		});
	}
	/// Trigger stop and fini; returns once the window has closed and the record is gone.
	template <class Tag>
	void close(RenderNode<Tag> &node)
	{
		void *record = node.slot->get();
		onWorker([&] {
			node.slot->call(zel_layer_render_window2__nodeInstanceTriggerStop);
			node.slot->finish(zel_layer_render_window2__nodeInstanceFini);
		});
		EXPECT_TRUE(pumpUntil([&] { return references(record) == -1; }, 5)) << "the record goes once the window has closed";
		node.slot.reset();
		RenderNode<Tag>::Reports::reset();
		RenderNode<Tag>::waiting = false;
		node.window = nullptr;
	}
	/// A window of the node at (left, top) of the screen, `width` x `height`, titled.
	template <class Tag>
	void place(RenderNode<Tag> &node, int left, int top, int width, int height, const char *title, ZelList_ZelLayer layers)
	{
		std::string json = "[{\"title\":\"" + std::string(title) + "\"},{\"width\":" + std::to_string(width) + ",\"height\":" +
			std::to_string(height) + "},{\"left\":" + std::to_string(left) + ",\"top\":" + std::to_string(top) + "}]";
		ZelWindowDescription properties = description(json.c_str());
		render(node, layers, properties, true);
		ZelWindowDescription_release(properties);
	}
	/// Whether every pixel of the window's content shows `rgb`, left of `split` and `rgbRight` right of it.
	bool shows(int left, int top, int width, int height, uint32_t rgb, uint32_t rgbRight, int split)
	{
		auto matches = [&](const std::vector<uint32_t> &pixels) {
			for (int row = 0; row < height; ++row)
				for (int column = 0; column < width; ++column)
					if (pixels[size_t(row) * width + column] != (column < split ? rgb : rgbRight))
						return false;
			return true;
		};
		return matches(screen(left, top, width, height, matches));
	}

	RenderNode<ViewerTag> viewer;
	RenderNode<ControlTag> control;
};
}

TEST_F(WindowClasses, RenderWindowOpensDrawsEachEventReportsAndCloses)
{
	open(viewer);
	ASSERT_TRUE(viewer.window);
	EXPECT_TRUE(ZelWindowPlatform_getState(viewer.platform()).visible);
	std::vector<ZelRenderedLayers> started = viewer.reports();
	size_t windowReports = 0;
	for (ZelRenderedLayers r : started)
		if (r->hasWindow)
		{
			++windowReports;
			EXPECT_FALSE(ZelRenderedLayers_getRootSceneObject(r)) << "the first report holds the window alone";
		}
	EXPECT_EQ(windowReports, 1u) << "trigger start reports the window once";

	// A red layer over the whole window; the description places it.
	const int left = 40, top = 50, width = 240, height = 160;
	ZelList_ZelLayer red = layersOf({colour(1, 0, 0, 0, 2)});
	place(viewer, left, top, width, height, "Render node", red);
	EXPECT_EQ(viewer.renders(), 1u);
	EXPECT_TRUE(ZelRenderedLayers_getRootSceneObject(viewer.lastReport()));
	EXPECT_TRUE(hasWindowTitled("Render node"));
	EXPECT_TRUE(shows(left, top, width, height, 0xFF0000, 0xFF0000, width));

	// Blue left, green right, in list order; only multisampling and layers came with this event.
	ZelList_ZelLayer halves = layersOf({colour(0, 0, 1, -0.5f, 1), colour(0, 1, 0, 0.5f, 1)});
	render(viewer, halves, nullptr, false);
	EXPECT_EQ(viewer.renders(), 2u) << "every event reports once, whatever input carried it";
	EXPECT_TRUE(shows(left, top, width, height, 0x0000FF, 0x00FF00, width / 2));
	screenshot();

	// A change of backing scale gives the window a new renderer, which starts
	// with the root last drawn: the next drawing shows the same layers without an event.
	ZelApp_executeOnMainThread([&] {
		viewer.graphicsWindow()->setBackingScaleFactorCached(2);
		viewer.graphicsWindow()->getLayer()->viewDidChangeBackingProperties();
	});
	uint64_t framesBefore = viewer.graphicsWindow()->getLayer()->getFramesDrawn();
	viewer.graphicsWindow()->getLayer()->display();
	EXPECT_GT(viewer.graphicsWindow()->getLayer()->getFramesDrawn(), framesBefore);
	EXPECT_TRUE(shows(left, top, width, height, 0x0000FF, 0x00FF00, width / 2));
	EXPECT_EQ(viewer.renders(), 2u);

	// No list at all: an empty group, an empty window.
	render(viewer, nullptr, nullptr, false);
	EXPECT_EQ(viewer.renders(), 3u);
	EXPECT_TRUE(shows(left, top, width, height, 0x000000, 0x000000, width));

	ZelList_ZelLayer_release(red);
	ZelList_ZelLayer_release(halves);
	close(viewer);
	EXPECT_FALSE(hasWindowTitled("Render node")) << "fini closes the window";
}

TEST_F(WindowClasses, RenderWindowDrawsAgainOnlyWhenWhatItShowsChanges)
{
	open(control);
	ASSERT_TRUE(control.window);
	// Blue left of `split` pixels, green right of it, in a window 240 wide (2 units).
	const int left = 60, top = 70, width = 240, height = 120;
	auto halves = [&](int split) {
		float edge = -1 + 2.f * split / width;
		return layersOf({colour(0, 0, 1, (edge - 1) / 2, edge + 1), colour(0, 1, 0, (edge + 1) / 2, 1 - edge)});
	};
	ZelList_ZelLayer first = halves(width / 2);
	place(control, left, top, width, height, "Redraws", first);
	ASSERT_TRUE(shows(left, top, width, height, 0x0000FF, 0x00FF00, width / 2));
	pumpFor(0.3);
	ZelGraphicsLayer *layer = control.graphicsWindow()->getLayer().get();
	const uint64_t framesBefore = layer->getFramesDrawn();
	const size_t rendersBefore = control.renders();
	// A frame is counted once it is on the screen, just after its pixels can be read back.
	auto drawnSince = [&](uint64_t before) {
		for (int i = 0; i < 200 && layer->getFramesDrawn() <= before; ++i)
			pumpFor(0.01);
		return layer->getFramesDrawn() > before;
	};

	// The same list again and lists remade with the same values: reported, not drawn.
	render(control, first, nullptr, false);
	std::vector<ZelList_ZelLayer> remade;
	for (int i = 0; i < 3; ++i)
	{
		remade.push_back(halves(width / 2));
		render(control, remade.back(), nullptr, false);
	}
	pumpFor(0.5);
	EXPECT_EQ(layer->getFramesDrawn(), framesBefore) << "nothing visible changed";
	EXPECT_EQ(control.renders(), rendersBefore + 4) << "every event still reports";

	// The edge a pixel further right: drawn, and shown.
	ZelList_ZelLayer moved = halves(width / 2 + 1);
	render(control, moved, nullptr, false);
	EXPECT_TRUE(shows(left, top, width, height, 0x0000FF, 0x00FF00, width / 2 + 1));
	EXPECT_TRUE(drawnSince(framesBefore));

	// Back to the first list: it differs from the drawing asked for last, so it is drawn.
	const uint64_t framesMoved = layer->getFramesDrawn();
	render(control, first, nullptr, false);
	EXPECT_TRUE(shows(left, top, width, height, 0x0000FF, 0x00FF00, width / 2));
	EXPECT_TRUE(drawnSince(framesMoved));

	for (ZelList_ZelLayer list : remade)
		ZelList_ZelLayer_release(list);
	ZelList_ZelLayer_release(first);
	ZelList_ZelLayer_release(moved);
}

TEST_F(WindowClasses, RenderWindowReportsThePointerUntilADescriptionBringsInteractions)
{
	open(viewer);
	ZelList_ZelLayer red = layersOf({colour(1, 0, 0, 0, 2)});
	place(viewer, 40, 50, 240, 160, "Pointer", red);
	// The window's first frame may have begun before the layers came, and drawn
	// none: a frame begun after them draws them, and from then on the pointer's
	// reports carry them as the root last drawn.
	viewer.graphicsWindow()->getLayer()->display();
	ASSERT_GT(viewer.graphicsWindow()->getLayer()->getFramesDrawn(), 0u);
	ZelPlatformWindow platform = viewer.platform();

	// The default interaction: a move, a press in the window and a release outside it.
	size_t before = viewer.pointerReports().size();
	ZelWindowPlatform_dispatchEvent(inputEvent(ZelPlatformEvent_MouseMoved, platform, 60, 80));
	ZelWindowPlatform_dispatchEvent(inputEvent(ZelPlatformEvent_MouseMoved, platform, 60, 80));  // the same place: nothing
	ZelWindowPlatform_dispatchEvent(inputEvent(ZelPlatformEvent_LeftMouseDown, platform, 120, 80));
	ZelWindowPlatform_dispatchEvent(inputEvent(ZelPlatformEvent_LeftMouseUp, platform, -300, 900));
	std::vector<ZelRenderedLayers> pointer = viewer.pointerReports();
	ASSERT_EQ(pointer.size(), before + 3);
	struct Expected
	{
		bool pressed;
		std::optional<ZelInteractionType> type;
	};
	// The release ends the press whatever kind of release it counts as.
	const Expected expected[] = {{false, ZelInteractionType_Move}, {true, ZelInteractionType_Press}, {false, std::nullopt}};
	for (size_t i = 0; i < 3; ++i)
	{
		ZelRenderedLayers r = pointer[before + i];
		ZelList_ZelInteraction interactions = ZelRenderedLayers_getInteractions(r);
		ASSERT_EQ(ZelListGetCount_ZelInteraction(interactions), 1u);
		ZelInteraction interaction = ZelListGetValue_ZelInteraction(interactions, 1);
		EXPECT_EQ(interaction.isPressed, expected[i].pressed) << i;
		if (expected[i].type)
			EXPECT_EQ(interaction.type, *expected[i].type) << i;
		EXPECT_TRUE(ZelRenderedLayers_getRootSceneObject(r)) << "with the root last drawn";
	}
	EXPECT_NEAR(ZelListGetValue_ZelInteraction(ZelRenderedLayers_getInteractions(pointer[before + 1]), 1).position.x, 0, 0.01)
		<< "pressed at the middle of the width";

	// Interactions inside descriptions: new or changed ones are reported once,
	// examined also when the description came without the event.
	ZelInteraction first = ZelInteraction_make();
	first.position = ZelPoint2d_make(0.25f, 0.1f);
	ZelInteraction moved = first;
	moved.position = ZelPoint2d_make(0.5f, 0.1f);
	ZelInteraction other = ZelInteraction_make();
	struct Step
	{
		std::vector<ZelInteraction> interactions;
		bool descriptionEvent;
		std::vector<float> reportedX;  ///< the x of each reported interaction
	};
	const Step steps[] = {
		{{first}, false, {0.25f}},
		{{first}, true, {}},              // known and unchanged: an empty list
		{{moved, other}, false, {0.5f, 0}},  // known with a new position, and a new one
		{{moved, other}, false, {}},
	};
	for (const Step &step : steps)
	{
		ZelWindowDescription withInteractions = description("[]", step.interactions);
		render(viewer, red, withInteractions, step.descriptionEvent);
		ZelWindowDescription_release(withInteractions);
		ZelList_ZelInteraction reported = ZelRenderedLayers_getInteractions(viewer.lastReport());
		ASSERT_TRUE(reported);
		ASSERT_EQ(ZelListGetCount_ZelInteraction(reported), step.reportedX.size());
		for (size_t i = 0; i < step.reportedX.size(); ++i)
			EXPECT_FLOAT_EQ(ZelListGetValue_ZelInteraction(reported, i + 1).position.x, step.reportedX[i]);
	}

	// From now on the pointer is no longer reported.
	before = viewer.pointerReports().size();
	ZelWindowPlatform_dispatchEvent(inputEvent(ZelPlatformEvent_MouseMoved, platform, 30, 30));
	ZelWindowPlatform_dispatchEvent(inputEvent(ZelPlatformEvent_LeftMouseDown, platform, 30, 30));
	ZelWindowPlatform_dispatchEvent(inputEvent(ZelPlatformEvent_LeftMouseUp, platform, 30, 30));
	EXPECT_EQ(viewer.pointerReports().size(), before);
	ZelList_ZelLayer_release(red);
}

// Reports kept as fired events keep them while they wait: a render whose report would queue
// behind a waiting render puts its layers into that report instead; a report that has been
// handed on (a listener holds it too), or that an interaction report followed, is left as it
// is; reports with interactions are always new.
TEST_F(WindowClasses, ARenderGoesIntoTheRenderReportStillWaitingAndNeverIntoAnInteraction)
{
	RenderNode<ControlTag>::waiting = true;
	open(control);
	ZelList_ZelLayer red = layersOf({colour(1, 0, 0, 0, 2)});
	ZelList_ZelLayer halves = layersOf({colour(0, 0, 1, -0.5f, 1), colour(0, 1, 0, 0.5f, 1)});
	place(control, 40, 50, 240, 160, "Waiting", red);
	ASSERT_TRUE(pumpUntil([&] { return control.graphicsWindow()->getLayer()->getFramesDrawn() > 0; }));
	auto children = [](ZelRenderedLayers r) { return ZelListGetCount_ZelSceneObject(ZelSceneObject_getChildObjects(ZelRenderedLayers_getRootSceneObject(r))); };
	auto renderReports = [&] {
		std::vector<ZelRenderedLayers> found;
		for (ZelRenderedLayers r : control.reports())
			if (ZelRenderedLayers_getRootSceneObject(r) && r->hasWindow)
				found.push_back(r);
		return found;
	};
	ASSERT_EQ(renderReports().size(), 1u);
	const ZelRenderedLayers first = renderReports()[0];

	// Two more renders while the first report waits: still one report, with the newest layers.
	render(control, halves, nullptr, false);
	EXPECT_EQ(renderReports().size(), 1u);
	EXPECT_EQ(children(first), 2u);
	render(control, nullptr, nullptr, false);
	EXPECT_EQ(renderReports().size(), 1u);
	EXPECT_EQ(children(first), 0u) << "the newest layers win";

	// The pointer moves: its report comes after the waiting one, and the next render is a new
	// report, so it does not overtake the pointer's.
	size_t pointer = control.pointerReports().size();
	ZelWindowPlatform_dispatchEvent(inputEvent(ZelPlatformEvent_MouseMoved, control.platform(), 60, 80));
	ASSERT_EQ(control.pointerReports().size(), pointer + 1);
	render(control, red, nullptr, false);
	ASSERT_EQ(renderReports().size(), 2u);
	EXPECT_EQ(children(first), 0u);
	const ZelRenderedLayers second = renderReports()[1];
	EXPECT_EQ(children(second), 1u);

	// Handed on (a listener's input holds it as well): the next render is a new report.
	ZelRenderedLayers_retain(second);
	render(control, halves, nullptr, false);
	ASSERT_EQ(renderReports().size(), 3u);
	EXPECT_EQ(children(second), 1u);
	EXPECT_EQ(children(renderReports()[2]), 2u);
	ZelRenderedLayers_release(second);

	// Interactions from a description: a report of their own, never folded into, not even by the
	// render after them; and a render after that waits for the next again.
	ZelWindowDescription withInteraction = description("[]", {ZelInteraction_make()});
	render(control, red, withInteraction, true);
	ZelWindowDescription_release(withInteraction);
	ASSERT_EQ(renderReports().size(), 4u);
	const ZelRenderedLayers interactions = renderReports()[3];
	ASSERT_EQ(ZelListGetCount_ZelInteraction(ZelRenderedLayers_getInteractions(interactions)), 1u);
	render(control, halves, nullptr, false);
	render(control, nullptr, nullptr, false);
	ASSERT_EQ(renderReports().size(), 5u);
	EXPECT_EQ(children(interactions), 1u);
	EXPECT_EQ(children(renderReports()[4]), 0u);
	EXPECT_FALSE(ZelRenderedLayers_getInteractions(renderReports()[4]));

	ZelList_ZelLayer_release(red);
	ZelList_ZelLayer_release(halves);
}

TEST_F(WindowClasses, KeyboardAndMouseRestartOnlyOnARealChangeAndNeverAfterStop)
{
	open(viewer);
	open(control);
	ZelRenderedLayers inViewer = renderedLayers(viewer.window), inControl = renderedLayers(control.window), pointerOnly = renderedLayers(nullptr);
	ZelPlatformWindow viewerWindow = viewer.platform(), controlWindow = control.platform();

	// A restart installs the listener's monitor anew, behind every monitor
	// installed before it: with a monitor that swallows the probe installed
	// before the call, a restarted listener hears nothing, one left untouched still does.
	auto probe = [&](uint64_t mask, const std::function<void()> &call, const std::function<void()> &send, const std::function<size_t()> &fired,
					 bool &heardBehind, bool &heard) {
		uint64_t swallow = ZelWindowPlatform_addLocalMonitor(mask, [](ZelPlatformEvent *) -> ZelPlatformEvent * { return nullptr; });
		call();
		size_t start = fired();
		send();
		heardBehind = fired() > start;
		ZelWindowPlatform_removeMonitor(swallow);
		start = fired();
		send();
		heard = fired() > start;
	};

	enum Call { Start, Event, Update, Stop };
	struct KeyStep
	{
		const char *what;
		Call call;
		ZelRenderedLayers window;
		uint16_t key;
		ZelModifierKey modifier;
		ZelBoolean repeat;
		ZelPlatformWindow probeWindow;
		uint64_t probeFlags;
		bool restarted, heard;  ///< the listener was started anew; the probe reaches the trigger
	};
	const KeyStep keySteps[] = {
		{"start without a window: every window counts", Start, pointerOnly, keyA, ZelModifierKey_Any, 0, controlWindow, 0, true, true},
		{"the same inputs", Event, pointerOnly, keyA, ZelModifierKey_Any, 0, controlWindow, 0, false, true},
		{"a window arrives", Event, inViewer, keyA, ZelModifierKey_Any, 0, viewerWindow, 0, true, true},
		{"the other window is no longer heard", Event, inViewer, keyA, ZelModifierKey_Any, 0, controlWindow, 0, false, false},
		{"rendered layers without a window keep it", Event, pointerOnly, keyA, ZelModifierKey_Any, 0, viewerWindow, 0, false, true},
		{"a new key, set from outside", Update, inViewer, keyS, ZelModifierKey_Any, 0, viewerWindow, 0, true, true},
		{"the same key again", Update, inViewer, keyS, ZelModifierKey_Any, 0, viewerWindow, 0, false, true},
		{"a new modifier", Event, inViewer, keyS, ZelModifierKey_Shift, 0, viewerWindow, ZelPlatformModifier_Shift, true, true},
		{"the modifier filters", Event, inViewer, keyS, ZelModifierKey_Shift, 0, viewerWindow, 0, false, false},
		{"repeat when held", Event, inViewer, keyS, ZelModifierKey_Shift, 1, viewerWindow, ZelPlatformModifier_Shift, true, true},
		{"another window", Event, inControl, keyS, ZelModifierKey_Shift, 1, controlWindow, ZelPlatformModifier_Shift, true, true},
		{"stopped", Stop, nullptr, 0, ZelModifierKey_Any, 0, controlWindow, ZelPlatformModifier_Shift, false, false},
		{"an event after stop starts nothing", Event, inViewer, keyD, ZelModifierKey_Any, 0, viewerWindow, 0, false, false},
		{"nor does an update", Update, inViewer, keyA, ZelModifierKey_Any, 0, viewerWindow, 0, false, false},
	};
	struct PressedTag;
	struct ReleasedTag;
	using Pressed = EventRecorder<PressedTag>;
	using Released = EventRecorder<ReleasedTag>;
	HeapSlot keyboard(zel_keyboard_button2__nodeInstanceInit);
	uint16_t key = keyA;
	for (const KeyStep &step : keySteps)
	{
		SCOPED_TRACE(step.what);
		auto call = [&] { keyboard.call([&](void **s) {
			switch (step.call)
			{
			case Start:
				zel_keyboard_button2__nodeInstanceTriggerStart(s, step.window, ZelKey_makeFromMacVirtualKeyCode(step.key), step.modifier, step.repeat, Pressed::fire, Released::fire);
				break;
			case Event:
				zel_keyboard_button2__nodeInstanceEvent(s, step.window, ZelKey_makeFromMacVirtualKeyCode(step.key), step.modifier, step.repeat, Pressed::fire, Released::fire);
				break;
			case Update:
				zel_keyboard_button2__nodeInstanceTriggerUpdate(s, step.window, ZelKey_makeFromMacVirtualKeyCode(step.key), step.modifier, step.repeat, Pressed::fire, Released::fire);
				break;
			case Stop:
				zel_keyboard_button2__nodeInstanceTriggerStop(s);
				break;
			}
		}); };
		if (step.call != Stop)
			key = step.key;
		bool heardBehind = false, heard = false;
		probe(ZelPlatformEventMask(ZelPlatformEvent_KeyDown), call,
			[&] { ZelWindowPlatform_dispatchEvent(inputEvent(ZelPlatformEvent_KeyDown, step.probeWindow, 0, 0, key, step.probeFlags)); },
			[] { return Pressed::count(); }, heardBehind, heard);
		EXPECT_EQ(heardBehind, step.heard && !step.restarted);
		EXPECT_EQ(heard, step.heard);
	}
	keyboard.finish(zel_keyboard_button2__nodeInstanceFini);

	// Mouse: presses of the chosen button in the stored window.
	struct MouseStep
	{
		const char *what;
		Call call;
		ZelRenderedLayers window;
		ZelMouseButton button;
		ZelModifierKey modifier;
		ZelPlatformWindow probeWindow;
		ZelPlatformEventType probe;
		bool restarted, heard;
	};
	const MouseStep mouseSteps[] = {
		{"start in the viewer", Start, inViewer, ZelMouseButton_Left, ZelModifierKey_Any, viewerWindow, ZelPlatformEvent_LeftMouseDown, true, true},
		{"rendered layers without a window", Event, pointerOnly, ZelMouseButton_Left, ZelModifierKey_Any, viewerWindow, ZelPlatformEvent_LeftMouseDown, false, true},
		{"the same window", Update, inViewer, ZelMouseButton_Left, ZelModifierKey_Any, viewerWindow, ZelPlatformEvent_LeftMouseDown, false, true},
		{"a press in the other window", Event, inViewer, ZelMouseButton_Left, ZelModifierKey_Any, controlWindow, ZelPlatformEvent_LeftMouseDown, false, false},
		{"another button", Event, inViewer, ZelMouseButton_Right, ZelModifierKey_Any, viewerWindow, ZelPlatformEvent_RightMouseDown, true, true},
		{"the left button no longer counts", Event, inViewer, ZelMouseButton_Right, ZelModifierKey_Any, viewerWindow, ZelPlatformEvent_LeftMouseDown, false, false},
		{"another window", Update, inControl, ZelMouseButton_Right, ZelModifierKey_Any, controlWindow, ZelPlatformEvent_RightMouseDown, true, true},
		{"a new modifier", Event, inControl, ZelMouseButton_Right, ZelModifierKey_None, controlWindow, ZelPlatformEvent_RightMouseDown, true, true},
		{"stopped", Stop, nullptr, ZelMouseButton_Any, ZelModifierKey_Any, controlWindow, ZelPlatformEvent_RightMouseDown, false, false},
		{"an event after stop starts nothing", Event, inViewer, ZelMouseButton_Left, ZelModifierKey_Any, viewerWindow, ZelPlatformEvent_LeftMouseDown, false, false},
	};
	struct MousePressedTag;
	struct MouseReleasedTag;
	using MousePressed = Recorder<MousePressedTag, ZelPoint2d>;
	using MouseReleased = Recorder<MouseReleasedTag, ZelPoint2d>;
	MousePressed::reset();
	MouseReleased::reset();
	HeapSlot mouse(zel_mouse_button2__nodeInstanceInit);
	for (const MouseStep &step : mouseSteps)
	{
		SCOPED_TRACE(step.what);
		auto call = [&] { mouse.call([&](void **s) {
			switch (step.call)
			{
			case Start:
				zel_mouse_button2__nodeInstanceTriggerStart(s, step.window, step.button, step.modifier, MousePressed::fire, nullptr, nullptr, MouseReleased::fire);
				break;
			case Event:
				zel_mouse_button2__nodeInstanceEvent(s, step.window, step.button, step.modifier, MousePressed::fire, nullptr, nullptr, MouseReleased::fire);
				break;
			case Update:
				zel_mouse_button2__nodeInstanceTriggerUpdate(s, step.window, step.button, step.modifier, MousePressed::fire, nullptr, nullptr, MouseReleased::fire);
				break;
			case Stop:
				zel_mouse_button2__nodeInstanceTriggerStop(s);
				break;
			}
		}); };
		bool heardBehind = false, heard = false;
		probe(ZelPlatformEventMask(step.probe), call,
			[&] { ZelWindowPlatform_dispatchEvent(inputEvent(step.probe, step.probeWindow, 320, 240)); },
			[] { return MousePressed::count(); }, heardBehind, heard);
		EXPECT_EQ(heardBehind, step.heard && !step.restarted);
		EXPECT_EQ(heard, step.heard);
	}
	EXPECT_EQ(MouseReleased::count(), 0u) << "no release was sent";
	mouse.finish(zel_mouse_button2__nodeInstanceFini);

	ZelRenderedLayers_release(inViewer);
	ZelRenderedLayers_release(inControl);
	ZelRenderedLayers_release(pointerOnly);
}

TEST_F(WindowClasses, APressAndAKeyThroughTheXServerReachTheTriggers)
{
	int xtestEvent, xtestError, major, minor;
	ASSERT_TRUE(XTestQueryExtension(x, &xtestEvent, &xtestError, &major, &minor));
	open(viewer);
	const int left = 60, top = 70, width = 400, height = 300;
	ZelList_ZelLayer red = layersOf({colour(1, 0, 0, 0, 2)});
	place(viewer, left, top, width, height, "Keys and buttons", red);
	// The click goes where the window is placed, so it waits for the window
	// to be there at its size (on a busy machine that can take a while).
	ASSERT_TRUE(pumpUntil([&] {
		ZelPlatformWindowState state = ZelWindowPlatform_getState(viewer.platform());
		return state.frame.width == width && state.frame.height == height;
	})) << "the window takes its size";
	ASSERT_TRUE(shows(left, top, width, height, 0xFF0000, 0xFF0000, width)) << "and its place";
	ZelWindowPlatform_focus(viewer.platform());
	pumpFor(0.2);
	ZelRenderedLayers inViewer = renderedLayers(viewer.window);

	struct SpaceTag;
	struct SpaceUpTag;
	struct PressTag;
	struct ReleaseTag;
	using SpacePressed = EventRecorder<SpaceTag>;
	using SpaceReleased = EventRecorder<SpaceUpTag>;
	using Pressed = Recorder<PressTag, ZelPoint2d>;
	using Released = Recorder<ReleaseTag, ZelPoint2d>;
	SpacePressed::reset();
	SpaceReleased::reset();
	Pressed::reset();
	Released::reset();
	HeapSlot keyboard(zel_keyboard_button2__nodeInstanceInit);
	HeapSlot mouse(zel_mouse_button2__nodeInstanceInit);
	onWorker([&] {
		keyboard.call([&](void **s) {
			zel_keyboard_button2__nodeInstanceTriggerStart(s, inViewer, ZelKey_makeFromMacVirtualKeyCode(keySpace), ZelModifierKey_Any, 0,
				SpacePressed::fire, SpaceReleased::fire);
		});
		mouse.call([&](void **s) {
			zel_mouse_button2__nodeInstanceTriggerStart(s, inViewer, ZelMouseButton_Any, ZelModifierKey_Any, Pressed::fire, nullptr, nullptr, Released::fire);
		});
	});

	// A click at the middle of the content, then Space.
	XTestFakeMotionEvent(x, -1, left + width / 2, top + height / 2, 0);
	XTestFakeButtonEvent(x, 1, True, 0);
	XTestFakeButtonEvent(x, 1, False, 0);
	KeyCode space = XKeysymToKeycode(x, XK_space);
	XTestFakeKeyEvent(x, space, True, 0);
	XTestFakeKeyEvent(x, space, False, 0);
	XFlush(x);
	EXPECT_TRUE(pumpUntil([&] { return Released::count() >= 1 && SpaceReleased::count() >= 1; }));
	EXPECT_EQ(SpacePressed::count(), 1u);
	EXPECT_EQ(SpaceReleased::count(), 1u);
	ASSERT_EQ(Pressed::count(), 1u);
	EXPECT_NEAR(Pressed::values()[0].x, 0, 0.01);
	EXPECT_NEAR(Pressed::values()[0].y, 0, 0.01);
	EXPECT_EQ(Released::count(), 1u);

	onWorker([&] {
		keyboard.call(zel_keyboard_button2__nodeInstanceTriggerStop);
		mouse.call(zel_mouse_button2__nodeInstanceTriggerStop);
	});
	keyboard.finish(zel_keyboard_button2__nodeInstanceFini);
	mouse.finish(zel_mouse_button2__nodeInstanceFini);
	ZelRenderedLayers_release(inViewer);
	ZelList_ZelLayer_release(red);
}

TEST_F(WindowClasses, FileDragsFollowTheWindowAndStopForGood)
{
	open(viewer);
	open(control);
	const int left = 100, top = 100, width = 400, height = 300;
	ZelList_ZelLayer red = layersOf({colour(1, 0, 0, 0, 2)});
	place(viewer, left, top, width, height, "Drop target", red);
	Window target = windowTitled("Drop target");
	ASSERT_NE(target, None);
	ZelRenderedLayers inViewer = renderedLayers(viewer.window), inControl = renderedLayers(control.window), pointerOnly = renderedLayers(nullptr);

	struct CompletedTag;
	struct OtherTag;
	using Completed = Recorder<CompletedTag, ZelDragEvent, ZelDragEvent_retain, ZelDragEvent_release>;
	using Other = Recorder<OtherTag, ZelDragEvent, ZelDragEvent_retain, ZelDragEvent_release>;
	Completed::reset();
	HeapSlot drags(zel_ui_drag_file2__nodeInstanceInit);
	auto start = [&](ZelRenderedLayers window) {
		drags.call([&](void **s) { zel_ui_drag_file2__nodeInstanceTriggerStart(s, window, Other::fire, Other::fire, Completed::fire, Other::fire); });
	};
	auto event = [&](ZelRenderedLayers window) {
		drags.call([&](void **s) { zel_ui_drag_file2__nodeInstanceEvent(s, window, Other::fire, Other::fire, Completed::fire, Other::fire); });
	};
	const char *uriList = "file:///tmp/b%20movie.mov\r\nfile:///tmp/A.mp4\r\n";

	// Started before any window reached the node: nobody listens, so the window refuses the drop.
	start(pointerOnly);
	EXPECT_FALSE(dragAndDrop(target, left + 300, top + 150, uriList));
	pumpFor(0.1);
	EXPECT_EQ(Completed::count(), 0u);

	// The window arrives: a drop made as a file manager makes it is reported with its URLs, in order.
	event(inViewer);
	ASSERT_TRUE(dragAndDrop(target, left + 300, top + 150, uriList));
	ASSERT_TRUE(Completed::waitFor(1));
	// At (300, 150) of the 400 x 300 viewport, y up from the bottom: through the
	// viewport's snapped centre, x 201/399 and y -1/399 scaled by (399 x 300) / (400 x 299).
	ZelDragEvent dropped = Completed::values()[0];
	EXPECT_FLOAT_EQ(dropped.position.x, 201.f / 399);
	EXPECT_NEAR(dropped.position.y, -1.0 / 399 * (399.0 * 300) / (400.0 * 299), 1e-6);
	ZelPoint2d position;
	Output<ZelList_ZelText> urls(nullptr, ZelList_ZelText_retain, ZelList_ZelText_release);
	urls.run([&](ZelList_ZelText *out, bool *) { zel_ui_get_drag__nodeEvent(dropped, &position, out); });
	EXPECT_FLOAT_EQ(position.x, 201.f / 399);
	ASSERT_EQ(ZelListGetCount_ZelText(urls.value), 2u);
	EXPECT_STREQ(ZelListGetValue_ZelText(urls.value, 1), "file:/tmp/b%20movie.mov");
	EXPECT_STREQ(ZelListGetValue_ZelText(urls.value, 2), "file:/tmp/A.mp4");

	// Then through the window's own drop entry: the same window again registers nothing twice;
	// another window takes the registration along; stopping ends it for good.
	struct Step
	{
		const char *what;
		std::function<void()> call;
		bool viewerHeard, controlHeard;
	};
	const Step steps[] = {
		{"the same window again", [&] { event(inViewer); }, true, false},
		{"rendered layers without a window", [&] { event(pointerOnly); }, true, false},
		{"the other window", [&] { event(inControl); }, false, true},
		{"stopped", [&] { drags.call(zel_ui_drag_file2__nodeInstanceTriggerStop); }, false, false},
		{"an event after stop", [&] { event(inViewer); }, false, false},
	};
	for (const Step &step : steps)
	{
		SCOPED_TRACE(step.what);
		step.call();
		size_t before = Completed::count();
		viewer.graphicsWindow()->performDrop({"/tmp/v.mov"});
		EXPECT_EQ(Completed::count() - before, step.viewerHeard ? 1u : 0u);
		before = Completed::count();
		control.graphicsWindow()->performDrop({"/tmp/c.mov"});
		EXPECT_EQ(Completed::count() - before, step.controlHeard ? 1u : 0u);
	}
	drags.finish(zel_ui_drag_file2__nodeInstanceFini);
	EXPECT_EQ(Other::count(), 1u) << "the drag of the one drop taken entered the window first (the window's own drop entry is a drop alone)";
	Completed::reset();

	// Get Drag Values on a drag without URLs gives none.
	Output<ZelList_ZelText> none(nullptr, ZelList_ZelText_retain, ZelList_ZelText_release);
	none.run([&](ZelList_ZelText *out, bool *) { zel_ui_get_drag__nodeEvent(ZelDragEvent_make(ZelPoint2d_make(-1, 0.5f), nullptr), &position, out); });
	EXPECT_EQ(none.value, nullptr);
	EXPECT_FLOAT_EQ(position.y, 0.5f);

	ZelRenderedLayers_release(inViewer);
	ZelRenderedLayers_release(inControl);
	ZelRenderedLayers_release(pointerOnly);
	ZelList_ZelLayer_release(red);
}

TEST_F(WindowClasses, GeneratedCompositionRunsEveryClassAndEndsBalanced)
{
	size_t registered = ZelHeap_getRegisteredCount();
	std::optional<TestRuntime> runtime;
	CompositionState *state = nullptr;
	// The runtime's thread: set-up, instance init and trigger start.
	onWorker([&] {
		runtime.emplace(false);
		NodeWindowClasses__bindRuntimeState(&runtime->runtime);
		state = zelCreateCompositionState(&runtime->runtime, "Top");
		NodeWindowClasses__compositionAddNodeMetadata(state);
		zelInitContextForTopLevelComposition(state, true, 0);
		NodeWindowClasses__compositionPerformDataOnlyTransmissions(state);
		NodeWindowClasses__installTriggerFunctions(state);
		NodeWindowClasses__nodeInstanceInit(state);
		NodeWindowClasses__nodeInstanceTriggerStart(state);
	});
	// Reports and frames flow while the main loop runs; once trigger stop has
	// returned and the events have settled, the trigger ports hold the last of each.
	pumpFor(0.3);
	onWorker([&] {
		NodeWindowClasses__nodeInstanceTriggerStop(state);
		EXPECT_TRUE(runtime->settle());
	});
	EXPECT_TRUE(*static_cast<ZelRenderedLayers *>(zelGetDataForPort(state, "N1:updatedWindow")));
	EXPECT_GT(*static_cast<ZelReal *>(zelGetDataForPort(state, "N0:requestedFrame")), 0);
	onWorker([&] { NodeWindowClasses__nodeInstanceFini(state); });
	// The window closes on the main thread; then everything the classes made is gone.
	onWorker([&] {
		zelFiniContextForTopLevelComposition(state);
		zelFreeCompositionState(state);
		NodeWindowClasses__bindRuntimeState(nullptr);
		runtime.reset();
	});
	EXPECT_TRUE(pumpUntil([&] { return ZelHeap_getRegisteredCount() == registered; }, 5))
		<< ZelHeap_getRegisteredCount() - registered << " values left";
}
