#pragma once
// What the widget-class tests share: a stand-in window of fixed size that
// rendered layers can name, scripted interaction lists, and one log of the
// triggers the widgets fire, in firing order.

#include "ZelApp.h"
#include "ZelDispatch.h"
#include "ZelLayer.h"
#include "ZelList_ZelInteraction.h"
#include "ZelRenderedLayers.h"
#include "ZelWindowPlatform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace zel::widgettest
{
const unsigned long windowWidth = 640, windowHeight = 480;

inline void fakeRetain(ZelWindowReference) {}
inline void fakeRelease(ZelWindowReference) {}
inline void fakeSize(ZelWindowReference, ZelInteger *width, ZelInteger *height, float *scale)
{
	*width = (ZelInteger)windowWidth;
	*height = (ZelInteger)windowHeight;
	*scale = 1;
}
inline json_object *fakeJson(ZelWindowReference)
{
	return json_object_new_object();
}
inline ZelWindowReference fakeFromJson(json_object *)
{
	return nullptr;
}
inline char *fakeSummary(ZelWindowReference)
{
	return strdup("stand-in window");
}
inline const zel::scene::RenderedLayersWindowAccess fakeAccess = {fakeRetain, fakeRelease, fakeSize, fakeJson, fakeFromJson, fakeSummary};
inline int fakeWindowObject;
inline ZelWindowReference fakeWindow()
{
	return (ZelWindowReference)&fakeWindowObject;
}

/// Installs the stand-in window for the test. The test's thread is the main
/// thread, and the application shell runs without a display (the keyboard
/// listeners need it; key presses are injected).
class WidgetTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ZelDispatch_setMainThread();
		ZelWindowPlatform_install(false);
		ZelApp_init(true);
		previous = zel::scene::setRenderedLayersWindowAccess(&fakeAccess);
	}
	void TearDown() override
	{
		zel::scene::setRenderedLayersWindowAccess(previous);
	}

private:
	const zel::scene::RenderedLayersWindowAccess *previous = nullptr;
};

struct Step
{
	ZelInteractionType type;
	ZelPoint2d position;
};

/// A window report (new, count 0) over `root` carrying `steps` as its interactions;
/// each interaction gets its own time, so no two reports carry equal ones.
inline ZelRenderedLayers windowReport(ZelSceneObject root, const std::vector<Step> &steps)
{
	static double clock = 100;
	ZelList_ZelInteraction interactions = ZelListCreate_ZelInteraction();
	for (const Step &step : steps)
	{
		ZelInteraction interaction = ZelInteraction_make();
		interaction.position = step.position;
		interaction.origin = step.position;
		interaction.type = step.type;
		interaction.isPressed = step.type == ZelInteractionType_Press || step.type == ZelInteractionType_DragStart ||
								step.type == ZelInteractionType_Drag;
		interaction.timestamp = clock += 1;
		ZelListAppendValue_ZelInteraction(interactions, interaction);
	}
	return ZelRenderedLayers_makeWithWindow(root, windowWidth, windowHeight, 1, fakeWindow(), interactions);
}

/// The triggers' log: entries in firing order and the last layer fired (held).
class Log
{
public:
	static void add(std::string entry)
	{
		std::lock_guard lock(mutex());
		entries().push_back(std::move(entry));
	}
	static std::vector<std::string> take()
	{
		std::lock_guard lock(mutex());
		std::vector<std::string> taken;
		taken.swap(entries());
		return taken;
	}
	static void layer(ZelLayer layer)
	{
		ZelLayer_retain(layer);
		ZelLayer before;
		{
			std::lock_guard lock(mutex());
			entries().push_back("layer");
			before = last();
			last() = layer;
		}
		ZelLayer_release(before);
	}
	static void pressed()
	{
		add("pressed");
	}
	static void changedBoolean(ZelBoolean value)
	{
		add(value ? "changed on" : "changed off");
	}
	static void turnedOn()
	{
		add("on");
	}
	static void turnedOff()
	{
		add("off");
	}
	static void changedReal(ZelReal value)
	{
		// Positions are single precision: values are compared to a millionth.
		char text[64];
		snprintf(text, sizeof text, "%g", std::round(value * 1e6) / 1e6 + 0.0);
		add(text);
	}
	/// The last layer fired (lent: only for a test whose triggers fire on its own thread).
	static ZelLayer lastLayer()
	{
		std::lock_guard lock(mutex());
		return last();
	}
	/// The last layer fired, retained for the caller (another thread may fire the next one meanwhile).
	static ZelLayer retainedLastLayer()
	{
		std::lock_guard lock(mutex());
		ZelLayer_retain(last());
		return last();
	}
	static void reset()
	{
		take();
		ZelLayer before;
		{
			std::lock_guard lock(mutex());
			before = last();
			last() = nullptr;
		}
		ZelLayer_release(before);
	}

private:
	static std::mutex &mutex()
	{
		static std::mutex m;
		return m;
	}
	static std::vector<std::string> &entries()
	{
		static std::vector<std::string> e;
		return e;
	}
	static ZelLayer &last()
	{
		static ZelLayer l = nullptr;
		return l;
	}
};

using Entries = std::vector<std::string>;

/// For a class whose init takes inputs, as HeapSlot wants an init without:
/// `HeapSlot slot(adopting(zel_ui_make_toggle__nodeInstanceInit(1)));`
inline void *adopted = nullptr;
inline void *takeAdopted()
{
	return adopted;
}
inline auto adopting(void *datum) -> void *(*)(void)
{
	adopted = datum;
	return takeAdopted;
}
}
