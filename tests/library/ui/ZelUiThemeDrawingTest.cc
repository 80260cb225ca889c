// The four rounded themes drawn by the scene renderer and read back from the
// GPU: each widget's label (or text) is drawn inside its frame. With
// QOBA_SCREENSHOT_DIR set the frame is also written there as a PPM image.

#include "UiTestSupport.h"

#include "SceneFrame.h"
#include "ZelShaderBuiltins.h"
#include "ZelTextField.h"
#include "ZelUiThemeButtonRounded.h"
#include "ZelUiThemeSliderRounded.h"
#include "ZelUiThemeToggleRounded.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
const uint32_t width = 640, height = 480;

bool bright(int b)
{
	return b > 190;
}
bool lit(int b)
{
	return b > 100;
}
bool dark(int b)
{
	return b < 80;
}
}

TEST(ThemeDrawing, EveryWidgetDrawsItsLabel)
{
	ZelRenderedLayers window = ZelRenderedLayers_make(nullptr, width, height, 1, nullptr);
	Held holdWindow(window);
	HeldTheme button("{\"type\":\"ZelUiThemeButtonRounded\"}");
	HeldTheme toggle("{\"type\":\"ZelUiThemeToggleRounded\"}");
	HeldTheme slider("{\"type\":\"ZelUiThemeSliderRounded\"}");
	ZelText play = ZelText_make("Play"), loop = ZelText_make("Loop"), speed = ZelText_make("Speed");
	for (ZelText t : {play, loop, speed})
		ZelText_retain(t);

	ZelTextField field = ZelTextField_make(1, nullptr);
	ZelRetain(field);
	ZelTextField_setText(field, ZelText_make("12.5"));
	ZelTextField_setLayerWidth(field, 0.4);
	ZelTextField_setLayerPosition(field, ZelPoint2d{0.4f, -0.3f});
	ZelTextField_setLayerAnchor(field, ZelAnchor_makeCentered());
	ZelTextField_onRenderedLayers(field, &window);

	ZelList_ZelSceneObject layers = ZelListCreate_ZelSceneObject();
	ZelList_ZelSceneObject_retain(layers);
	ZelListAppendValue_ZelSceneObject(layers, ZelLayer_makeColor(ZelText_make("Back"), ZelColor{0.1f, 0.1f, 0.12f, 1}, ZelPoint2d{0, 0}, 0, 2, 2));
	ZelListAppendValue_ZelSceneObject(layers, static_cast<ZelUiThemeButtonRounded *>(button.theme)->render(window, play, ZelPoint2d{-0.5f, 0.3f},
																										   ZelAnchor_makeCentered(), false, false));
	ZelListAppendValue_ZelSceneObject(layers, static_cast<ZelUiThemeToggleRounded *>(toggle.theme)->render(window, loop, ZelPoint2d{0.4f, 0.3f},
																										   ZelAnchor_makeCentered(), false, false, true));
	ZelListAppendValue_ZelSceneObject(layers, static_cast<ZelUiThemeSliderRounded *>(slider.theme)->render(
												  window, speed, 0.6, 0.3, ZelPoint2d{-0.5f, -0.2f}, ZelAnchor_makeCentered(),
												  ZelOrientation_Horizontal, false, false));
	ZelListAppendValue_ZelSceneObject(layers, ZelTextField_createTextLayer(field));
	ZelLayer root = ZelLayer_makeGroup(layers, ZelTransform2d_makeIdentity());
	Held holdRoot(root);

	SceneFrame frame = SceneFrame::render(root, width, height);
	ASSERT_EQ(frame.rgba.size(), (size_t)width * height * 4);
	frame.save("themes.ppm");

	// Button: a grey body (0.4) with white label pixels inside it; nothing bright beside it.
	EXPECT_GT(frame.count(-0.6f, 0.27f, -0.4f, 0.33f, bright), 40) << "button label";
	EXPECT_EQ(frame.count(-0.95f, 0.27f, -0.8f, 0.33f, bright), 0);
	// Toggle: a light check mark in its box, and the grey label to the box's right.
	EXPECT_GT(frame.count(0.3f, 0.28f, 0.36f, 0.34f, bright), 10) << "check mark";
	EXPECT_GT(frame.count(0.38f, 0.28f, 0.5f, 0.34f, lit), 20) << "toggle label";
	EXPECT_EQ(frame.count(0.52f, 0.28f, 0.7f, 0.34f, lit), 0) << "nothing past the label";
	// Slider: its grey label below the track.
	EXPECT_GT(frame.count(-0.57f, -0.29f, -0.43f, -0.23f, lit), 20) << "slider label";
	// Text field: dark text at its left in a light field, nothing dark at its right.
	EXPECT_GT(frame.count(0.19f, -0.33f, 0.32f, -0.27f, dark), 20) << "text field text";
	EXPECT_EQ(frame.count(0.45f, -0.33f, 0.58f, -0.27f, dark), 0) << "empty part of the field";

	ZelList_ZelSceneObject_release(layers);
	ZelRelease(field);
	for (ZelText t : {play, loop, speed})
		ZelText_release(t);
}
