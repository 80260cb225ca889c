// The four widget classes with their default rounded themes, drawn by the
// scene renderer and read back from the GPU: each widget's label (the number
// field's number) is drawn where the widget stands, and is gone when the
// label is empty. With QOBA_SCREENSHOT_DIR set the frame is also written there
// as a PPM image.

#include "NumberFieldTestSupport.h"

#include "ZelLocale.h"
#include "SceneFrame.h"

#include <gtest/gtest.h>

#include <cmath>

using zel::nodetest::HeapSlot;
using zel::nodetest::Held;
using zel::widgettest::Log;
using zel::widgettest::NumberFieldNode;
using zel::widgettest::windowHeight;
using zel::widgettest::windowWidth;

namespace
{
// Callback for SceneFrame::count, like the two below. The cut-offs leave a gap, so values from 80
// to 100 pass none of the three tests.
bool bright(int b)
{
	return b > 190;
}
bool lit(int b)
{
	return b > 100;
}
// The backdrop is dark too, so a rectangle counted with this test has to lie wholly on a light
// widget body.
bool dark(int b)
{
	return b < 80;
}

/// The layer each widget node fires on its first event, with `label` on it, gathered over a dark background.
SceneFrame drawWidgets(const char *label, double number)
{
	Held<ZelRenderedLayers> window(zel::widgettest::windowReport(nullptr, {}), ZelRenderedLayers_retain, ZelRenderedLayers_release);
	Held<ZelText> text(ZelText_make(label), ZelText_retain, ZelText_release);
	ZelList_ZelSceneObject layers = ZelListCreate_ZelSceneObject();
	// This reference is the function's own and is given back once the group is held.
	ZelList_ZelSceneObject_retain(layers);
	// Appended first so that the widgets come over it; 2 units span the full width of the scene.
	ZelListAppendValue_ZelSceneObject(layers, ZelLayer_makeColor(ZelText_make("Back"), ZelColor{0.1f, 0.1f, 0.12f, 1}, ZelPoint2d{0, 0}, 0, 2, 2));
	// Call it right after a widget's event, because the next widget reports to the same Log.
	auto keep = [&] { ZelListAppendValue_ZelSceneObject(layers, Log::lastLayer()); };

	HeapSlot button(zel_ui_make_button__nodeInstanceInit);
	button.call([&](void **s) {
		zel_ui_make_button__nodeInstanceEvent(s, window, text, ZelAnchor_makeCentered(), ZelPoint2d{-0.5f, 0.3f}, nullptr, Log::layer,
											  Log::pressed);
	});
	keep();
	button.finish(zel_ui_make_button__nodeInstanceFini);

	// This init takes a start value, so it is called here and its result adopted, while the
	// button's init is passed as a function.
	HeapSlot toggle(zel::widgettest::adopting(zel_ui_make_toggle__nodeInstanceInit(1)));
	toggle.call([&](void **s) {
		zel_ui_make_toggle__nodeInstanceEvent(s, window, text, 0, false, ZelAnchor_makeCentered(), ZelPoint2d{0.4f, 0.3f}, nullptr, Log::layer,
											  Log::changedBoolean, Log::turnedOn, Log::turnedOff);
	});
	keep();
	toggle.finish(zel_ui_make_toggle__nodeInstanceFini);

	HeapSlot slider(zel::widgettest::adopting(zel_ui_make_slider__nodeInstanceInit(0.3, ZelRange_make(0, 1))));
	slider.call([&](void **s) {
		zel_ui_make_slider__nodeInstanceEvent(s, window, true, text, false, 0, false, ZelRange_make(0, 1), ZelOrientation_Horizontal,
											  ZelPoint2d{-0.5f, -0.2f}, 0.6, nullptr, Log::layer, Log::changedReal);
	});
	keep();
	slider.finish(zel_ui_make_slider__nodeInstanceFini);

	{
		NumberFieldNode field(2);
		// A placeholder would put text in the field when there is no number to show, and the bare
		// frame would fail.
		field.placeholder = "";
		field.position = ZelPoint2d{0.4f, -0.3f};
		field.run(true, number, {}, false);
		keep();
	}

	ZelLayer root = ZelLayer_makeGroup(layers, ZelTransform2d_makeIdentity());
	// Hold the group before releasing the list, as the layers are reached only through it from
	// then on.
	Held<ZelLayer> holdRoot(root, ZelLayer_retain, ZelLayer_release);
	ZelList_ZelSceneObject_release(layers);
	Log::reset();
	return SceneFrame::render(root, windowWidth, windowHeight);
}
}

class WidgetDrawing : public zel::widgettest::WidgetTest
{
};

TEST_F(WidgetDrawing, EveryWidgetDrawsItsLabel)
{
	// Fixes the decimal separator, so 12.5 is drawn alike under any user locale.
	zel::locale::ScopedUserLocale pinned("en_US");
	SceneFrame labelled = drawWidgets("Play", 12.5);
	// INFINITY is the number field's counterpart of an empty label: no digits are expected.
	SceneFrame bare = drawWidgets("", INFINITY);
	ASSERT_EQ(labelled.rgba.size(), (size_t)windowWidth * windowHeight * 4);
	ASSERT_EQ(bare.rgba.size(), labelled.rgba.size());
	labelled.save("widgets.ppm");
	bare.save("widgets-bare.ppm");

	struct Probe
	{
		const char *widget;
		float x0, y0, x1, y1;
		bool (*test)(int);
		// Works both ways: with 40, the labelled frame needs at least 41 matching pixels and the
		// bare one at most 9.
		int least;
	};
	// These rectangles follow the positions set in drawWidgets, such as the button's around (-0.5,
	// 0.3), so move both together.
	const Probe probes[] = {
		{"button: a white label on its grey body", -0.6f, 0.27f, -0.4f, 0.33f, bright, 40},
		{"toggle: a grey label right of its box", 0.42f, 0.28f, 0.5f, 0.34f, lit, 20},
		{"slider: a grey label below its track", -0.57f, -0.29f, -0.43f, -0.23f, lit, 20},
		{"number field: dark digits at its left", 0.19f, -0.33f, 0.32f, -0.27f, dark, 20},
	};
	for (const Probe &p : probes)
	{
		EXPECT_GT(labelled.count(p.x0, p.y0, p.x1, p.y1, p.test), p.least) << p.widget;
		EXPECT_LT(bare.count(p.x0, p.y0, p.x1, p.y1, p.test), p.least / 4) << p.widget << ", without its label";
	}
}
