#pragma once
// A number-field node run the way the generated code runs it: trigger start
// with the log's triggers, events with a window report over the layer it
// fired last, key presses injected into the window platform, and trigger
// stop and fini at the end.

#include "WidgetTestSupport.h"
#include "ZelNodeTestKit.h"
#include "ZelUiEntries.h"
#include "ZelWindowPlatform.h"

#include <string>
#include <vector>

namespace zel::widgettest
{
class NumberFieldNode
{
public:
	explicit NumberFieldNode(int64_t decimals) : decimals(decimals)
	{
		Log::reset();
		slot.call([&](void **s) { zel_ui_make_number__nodeInstanceTriggerStart(s, nullptr, decimals, Log::layer, Log::changedReal); });
	}
	~NumberFieldNode()
	{
		slot.call([](void **s) { zel_ui_make_number__nodeInstanceTriggerStop(s, Log::layer); });
		slot.finish(zel_ui_make_number__nodeInstanceFini);
		Log::reset();
	}
	NumberFieldNode(const NumberFieldNode &) = delete;
	NumberFieldNode &operator=(const NumberFieldNode &) = delete;

	/// Runs an event and gives what it fired.
	Entries event(bool setValueEvent, double setValue)
	{
		run(setValueEvent, setValue, {}, false);
		return Log::take();
	}
	/// A press and a click in the middle of the field, as the window reports them.
	void click()
	{
		run(false, 0, {{ZelInteractionType_Press, position}, {ZelInteractionType_Click, position}}, true);
	}
	/// Runs an event carrying the window's interactions and, when `setValueEvent`, a value.
	void run(bool setValueEvent, double setValue, const std::vector<Step> &steps, bool windowEvent)
	{
		// Typing on the main thread may fire a new layer (and let the last one go) meanwhile.
		ZelLayer root = Log::retainedLastLayer();
		zel::nodetest::Held<ZelRenderedLayers> window(windowReport(root, steps), ZelRenderedLayers_retain, ZelRenderedLayers_release);
		ZelLayer_release(root);
		zel::nodetest::Held<ZelText> shown(ZelText_make(placeholder.c_str()), ZelText_retain, ZelText_release);
		slot.call([&](void **s) {
			zel_ui_make_number__nodeInstanceEvent(s, window, windowEvent, setValue, setValueEvent, shown, decimals, ZelAnchor_makeCentered(),
												  position, 0.5, nullptr, Log::layer, Log::changedReal);
		});
	}
	/// Each character as one key press in the application (main thread).
	static void type(const std::u32string &characters)
	{
		for (char32_t c : characters)
		{
			ZelPlatformEvent key;
			key.type = ZelPlatformEvent_KeyDown;
			key.characters = std::u32string(1, c);
			ZelWindowPlatform_dispatchEvent(key);
		}
	}
	std::string text()
	{
		zel::nodetest::Held<ZelText> text(zel::node::number::text(slot.slot()), ZelText_retain, ZelText_release);
		return text.get() ? text.get() : "(none)";
	}

	zel::nodetest::HeapSlot slot{zel_ui_make_number__nodeInstanceInit};
	int64_t decimals;
	std::string placeholder = "15";
	ZelPoint2d position{0.1f, 0.2f};
};
}
