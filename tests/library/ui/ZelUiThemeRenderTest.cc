// Theme renders as layer trees: sizes, roundness, anchors, colours by state
// and children of the button, toggle and slider themes, and the slider's
// handle hit test.

#include "UiTestSupport.h"

#include "../text/TextTestSupport.h"
#include "ZelSceneText.h"
#include "ZelUiThemeButtonRounded.h"
#include "ZelUiThemeSliderRounded.h"
#include "ZelUiThemeToggleRounded.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
const float infinity = std::numeric_limits<float>::infinity();

/// Rendered layers of a 1024 × 768 window at scale 1 (or of no known window).
struct Window
{
	// One reference is held from constructor to destructor, so the layers stay valid for every
	// render call made while the struct is in scope.
	ZelRenderedLayers layers;
	// Passing false stands for a widget drawn before its window's size is known. The toggle and
	// slider tests use it to expect a null layer.
	explicit Window(bool known = true)
		: layers(known ? ZelRenderedLayers_make(nullptr, 1024, 768, 1, nullptr) : ZelRenderedLayers_makeEmpty())
	{
		ZelRenderedLayers_retain(layers);
	}
	~Window() { ZelRenderedLayers_release(layers); }
	// Lets a Window be passed straight to render. No reference is added here, so the result must
	// not be used after the Window is gone.
	operator ZelRenderedLayers() const { return layers; }
};

// The cast is unchecked: the theme must really be a rounded button theme, otherwise using the
// result is undefined behaviour.
ZelUiThemeButtonRounded *button(ZelUiTheme theme)
{
	return static_cast<ZelUiThemeButtonRounded *>(theme);
}

// Both axes are checked with EXPECT, so one failure still reports the other axis. The default
// tolerance leaves room for float rounding in sizes and positions that are sums of several terms.
void expectNear(ZelPoint2d actual, float x, float y, const std::string &what, double tolerance = 1e-5)
{
	EXPECT_NEAR(actual.x, x, tolerance) << what;
	EXPECT_NEAR(actual.y, y, tolerance) << what;
}
}

TEST(ButtonTheme, DefaultEmptyButtonIsBorderAndBackground)
{
	HeldTheme theme("{\"type\":\"ZelUiThemeButtonRounded\"}");
	Window window;
	// Three labels that must all count as no text: empty, null, and a lone 0xC3, which is a UTF-8
	// lead byte without its continuation byte and so encodes no character.
	for (const char *label : {"", (const char *)nullptr, "\xC3"})
	{
		HeldText text(label ? label : "");
		// The null case has to be passed as a real null here; the HeldText above holds an empty
		// string for it, which would only repeat the first case.
		Held layer(button(theme)->render(window, label ? text.text : nullptr, ZelPoint2d{0.2f, -0.1f}, ZelAnchor_makeCentered(), false, false));
		ZelLayer group = (ZelLayer)layer.value;
		expectNear(centreOf(group), 0.2f, -0.1f, "group position");
		std::vector<ZelLayer> children = childrenOf(group);
		ASSERT_EQ(namesOf(children), (std::vector<std::string>{"Button Border", "Button Background"}));
		// The border shape is the larger one and lies under the background: 0.25 + 2 × 0.005 by
		// 0.08 + 2 × 0.005. What shows of it around the background is the visible frame.
		expectNear(shapeSize(children[0]), 0.26f, 0.09f, "border");
		expectNear(shapeSize(children[1]), 0.25f, 0.08f, "background");
		EXPECT_NEAR(uniformReal(children[0], "roundness"), 0.5, 1e-6);
		// The background's corners run parallel to the border's. The outer radius is 0.5 × 0.09 /
		// 2 = 0.0225, the inner one is 0.005 less, 0.0175, and as a share of half the background's
		// height that is 0.0175 / 0.04 = 0.4375.
		EXPECT_NEAR(uniformReal(children[1], "roundness"), 0.4375, 1e-6);
		expectColor(uniformColor(children[0], "color"), premultiplied(ZelColor{0.46f, 0.46f, 0.46f, 1}), "idle border");
	}
}

TEST(ButtonTheme, ColoursByState)
{
	HeldTheme theme("{\"type\":\"ZelUiThemeButtonRounded\"}");
	const auto &f = button(theme)->fields;
	HeldText label("Go");
	Window window;
	struct Case
	{
		// Pressed takes precedence over hovered: the last two rows differ in hovered and expect
		// the same three colours.
		bool hovered, pressed;
		ZelColor labelTint, background, border;
	} cases[] = {
		{false, false, f.labelColor, f.backgroundColor, f.borderColor},
		{true, false, f.labelColorHovered, f.backgroundColorHovered, f.borderColorHovered},
		{false, true, f.labelColorPressed, f.backgroundColorPressed, f.borderColorPressed},
		{true, true, f.labelColorPressed, f.backgroundColorPressed, f.borderColorPressed},
	};
	for (const Case &c : cases)
	{
		std::string what = std::string(c.hovered ? "hovered" : "") + (c.pressed ? " pressed" : "");
		Held layer(button(theme)->render(window, label, ZelPoint2d{0, 0}, ZelAnchor_makeCentered(), c.hovered, c.pressed));
		std::vector<ZelLayer> children = childrenOf((ZelLayer)layer.value);
		// ASSERT rather than EXPECT, because the indexes below would run past the end of a shorter
		// list. The order is border, background, label.
		ASSERT_EQ(children.size(), 3u);
		expectColor(uniformColor(children[0], "color"), premultiplied(c.border), what + " border");
		expectColor(uniformColor(children[1], "color"), premultiplied(c.background), what + " background");
		// The label's colour is read from the text's font instead of a shader uniform, and is
		// compared without premultiplying, unlike the two shapes.
		expectColor(ZelSceneObject_getTextFont(children[2]).color, c.labelTint, what + " label");
	}
}

TEST(ButtonTheme, LabelsWidenTheButtonAndAnchorsPlaceIt)
{
	ZelFont font = pinnedFont(48);
	// A red font makes the mixing of font colour and state colour visible: white at alpha 0.7
	// times opaque red gives (1, 0, 0, 0.7), checked at the end of the test.
	font.color = ZelColor{1, 0, 0, 1};
	HeldTheme theme(ZelUiTheme_makeButtonRounded(0.25, 0.08, font, ZelAnchor_make(ZelHorizontalAlignment_Left, ZelVerticalAlignment_Center),
												 ZelPoint2d{0.03f, 0}, ZelColor{1, 1, 1, 0.7f}, ZelColor{1, 1, 1, 1}, ZelColor{1, 1, 1, 1},
												 ZelColor{0.4f, 0.4f, 0.4f, 1}, ZelColor{0.4f, 0.4f, 0.4f, 1}, ZelColor{0.4f, 0.4f, 0.4f, 1},
												 ZelColor{0.5f, 0.5f, 0.5f, 1}, ZelColor{0.5f, 0.5f, 0.5f, 1}, ZelColor{0.5f, 0.5f, 0.5f, 1}, 0.005, 0.5));
	Window window;
	HeldText label("A rather long label");
	ZelPoint2d text = ZelRenderedLayers_getTextSize(window, label, font, true, 1, 0, infinity, true);
	// Both text dimensions must exceed the theme's 0.25 × 0.08 minimum. Otherwise the button would
	// keep its minimum size and the sums below would not apply.
	ASSERT_GT(text.x, 0.25f);
	ASSERT_GT(text.y, 0.08f);

	Held layer(button(theme)->render(window, label, ZelPoint2d{-0.5f, 0.4f}, ZelAnchor_make(ZelHorizontalAlignment_Left, ZelVerticalAlignment_Top),
									 false, false));
	std::vector<ZelLayer> children = childrenOf((ZelLayer)layer.value);
	ASSERT_EQ(children.size(), 3u);
	// Horizontal padding of 0.03 and a border of 0.005 count on both sides, giving 0.06 + 0.01.
	// Vertical padding is 0, so only the border adds to the height. A text 0.4 wide would need a
	// border shape 0.47 wide.
	float width = text.x + 0.06f + 0.01f, height = text.y + 0.01f;
	expectNear(shapeSize(children[0]), width, height, "border: text plus padding plus border");
	// Left-top: the outer left edge at x, the outer top edge at y.
	ZelPoint2d group = centreOf((ZelLayer)layer.value);
	// The corner is computed from the group's position plus the border's position inside it, so
	// the check holds however the theme splits the anchor offset between the two. Y grows upwards,
	// hence the plus for the top edge.
	expectNear(ZelPoint2d{group.x + centreOf(children[0]).x - width / 2, group.y + centreOf(children[0]).y + height / 2}, -0.5f, 0.4f,
			   "left-top corner");
	// A left-centre label: its left edge half a padding inside the outer left edge.
	EXPECT_EQ(ZelSceneText_getAnchor(children[2]), ZelAnchor_make(ZelHorizontalAlignment_Left, ZelVerticalAlignment_Center));
	// With a left-centre anchor the text layer's position is its left edge, not its middle. It is
	// measured from the outer edge of the border: 0.03 / 2 = 0.015.
	EXPECT_NEAR(centreOf(children[2]).x - (centreOf(children[0]).x - width / 2), 0.015, 1e-5);
	// The font's own colour darkens the state colour.
	expectColor(ZelSceneObject_getTextFont(children[2]).color, ZelColor{1, 0, 0, 0.7f}, "tinted label");
}

TEST(ButtonTheme, NoAreaGivesNoLayer)
{
	ZelFont font = ZelFont_makeDefault();
	// Size, padding and border are all zero, and the label is null, so nothing contributes any
	// area.
	HeldTheme theme(ZelUiTheme_makeButtonRounded(0, 0, font, ZelAnchor_makeCentered(), ZelPoint2d{0, 0}, {}, {}, {}, {}, {}, {}, {}, {}, {}, 0, 0.5));
	Window window;
	EXPECT_EQ(button(theme)->render(window, nullptr, ZelPoint2d{0, 0}, ZelAnchor_makeCentered(), false, false), nullptr);
}

TEST(ToggleTheme, ChildrenAndColoursByState)
{
	HeldTheme theme("{\"type\":\"ZelUiThemeToggleRounded\"}");
	auto *toggle = static_cast<ZelUiThemeToggleRounded *>(theme.theme);
	const auto &f = toggle->fields;
	HeldText label("Loop");
	Window window;
	struct Case
	{
		// The last row sets all three flags and expects the pressed colours, so pressed outranks
		// both hovered and toggled. The untoggled rows leave the checkmark colours empty, since no
		// checkmark exists to compare them with.
		bool hovered, pressed, toggled;
		ZelColor background, border, labelTint, checkFill, checkLine;
		// The label layer has an empty name, so the trailing "" in each list is the label and not
		// a gap.
		std::vector<std::string> names;
	} cases[] = {
		{false, false, false, f.checkboxBackgroundColor, f.checkboxBorderColor, f.labelColor, {}, {},
		 {"Spacer", "Checkbox Border", "Checkbox Background", ""}},
		{true, false, false, f.checkboxBackgroundColorHovered, f.checkboxBorderColorHovered, f.labelColorHovered, {}, {},
		 {"Spacer", "Checkbox Border", "Checkbox Background", ""}},
		{false, false, true, f.checkboxBackgroundColorToggled, f.checkboxBorderColorToggled, f.labelColorToggled, f.checkmarkColor,
		 f.checkmarkBorderColor, {"Spacer", "Checkbox Border", "Checkbox Background", "Checkmark", ""}},
		{true, false, true, f.checkboxBackgroundColorToggledAndHovered, f.checkboxBorderColorToggledAndHovered, f.labelColorToggledAndHovered,
		 f.checkmarkColorHovered, f.checkmarkBorderColorHovered, {"Spacer", "Checkbox Border", "Checkbox Background", "Checkmark", ""}},
		{true, true, true, f.checkboxBackgroundColorPressed, f.checkboxBorderColorPressed, f.labelColorPressed, f.checkmarkColorPressed,
		 f.checkmarkBorderColorPressed, {"Spacer", "Checkbox Border", "Checkbox Background", "Checkmark", ""}},
	};
	for (const Case &c : cases)
	{
		std::string what = std::string(c.hovered ? "hovered " : "") + (c.pressed ? "pressed " : "") + (c.toggled ? "toggled" : "");
		Held layer(toggle->render(window, label, ZelPoint2d{0, 0}, ZelAnchor_makeCentered(), c.hovered, c.pressed, c.toggled));
		std::vector<ZelLayer> outer = childrenOf((ZelLayer)layer.value);
		// The toggle nests its parts one level deeper than the button: the returned group has a
		// single inner group, and that one holds the shapes.
		ASSERT_EQ(outer.size(), 1u) << what;
		std::vector<ZelLayer> children = childrenOf(outer[0]);
		ASSERT_EQ(namesOf(children), c.names) << what;
		expectColor(uniformColor(children[1], "color"), premultiplied(c.border), what + " border");
		expectColor(uniformColor(children[2], "color"), premultiplied(c.background), what + " background");
		// The label is taken from the back because its index moves from 3 to 4 when the checkmark
		// is present.
		expectColor(ZelSceneObject_getTextFont(children.back()).color, c.labelTint, what + " label");
		if (c.toggled)
		{
			expectColor(uniformColor(children[3], "color"), premultiplied(c.checkFill), what + " checkmark");
			expectColor(uniformColor(children[3], "lineColor"), premultiplied(c.checkLine), what + " checkmark outline");
		}
	}
}

TEST(ToggleTheme, GeometryFromTheLineHeight)
{
	// The colours are left at their defaults because only geometry is tested. The three trailing
	// numbers are the border 0.005, the roundness 0.5 and the margin 0.025.
	HeldTheme theme(ZelUiTheme_makeToggleRounded(pinnedFont(24), {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {},
												 0.005, 0.5, 0.025));
	auto *toggle = static_cast<ZelUiThemeToggleRounded *>(theme.theme);
	Window window;
	double lineHeight = ZelImageText_getLineHeight(ZelGraphicsWindowDefaultWidth, 1, pinnedFont(24));
	// The checkbox is 0.6 of a line high plus the border on both sides: a line height of 0.05
	// would give 0.03 + 0.01 = 0.04.
	float side = (float)(0.6 * lineHeight) + 0.01f;

	// An empty label: no label layer, checkmark last, shifted by half the margin only.
	Held layer(toggle->render(window, nullptr, ZelPoint2d{0.3f, 0.1f}, ZelAnchor_makeCentered(), false, false, true));
	ZelLayer inner = childrenOf((ZelLayer)layer.value)[0];
	std::vector<ZelLayer> children = childrenOf(inner);
	ASSERT_EQ(namesOf(children), (std::vector<std::string>{"Spacer", "Checkbox Border", "Checkbox Background", "Checkmark"}));
	expectNear(centreOf(inner), 0.3f - 0.0125f, 0.1f, "inner group");
	expectNear(shapeSize(children[1]), side, side, "border");
	expectNear(shapeSize(children[2]), side - 0.01f, side - 0.01f, "background");
	// Same rule as for the button, written in diameters: twice the border comes off the corner.
	// For a side of 0.04 that is (0.02 - 0.01) / 0.03, about 0.33.
	EXPECT_NEAR(uniformReal(children[2], "roundness"), (side * 0.5 - 0.01) / (side - 0.01), 1e-5);
	ZelTransform spacer = ZelSceneObject_getTransform(children[0]);
	// Scale is the spacer's full width. With its centre at 0.15 × side + 0.0125 it reaches from
	// -0.425 × side to 0.725 × side + 0.025, so the whole margin falls on the right.
	EXPECT_NEAR(spacer.scale.x, 1.15 * side + 0.025, 1e-5);
	EXPECT_NEAR(spacer.translation.x, 0.15 * side + 0.0125, 1e-5);

	// No window size yet: nothing.
	Window unknown(false);
	EXPECT_EQ(toggle->render(unknown, nullptr, ZelPoint2d{0, 0}, ZelAnchor_makeCentered(), false, false, false), nullptr);
}

TEST(SliderTheme, WorkedExampleAndHandleHits)
{
	HeldTheme theme("{\"type\":\"ZelUiThemeSliderRounded\"}");
	auto *slider = static_cast<ZelUiThemeSliderRounded *>(theme.theme);
	Window window;
	EXPECT_NEAR(slider->minimumTrackLength(), 0.015, 1e-12);
	// The handle's centre stops half a track thickness short of both ends, so its travel is 0.5 -
	// 0.015 = 0.485.
	EXPECT_NEAR(slider->handleMovementLength(0.5), 0.485, 1e-12);

	HeldText label("Speed");
	Held layer(slider->render(window, label, 0.5, 0.5, ZelPoint2d{0, 0}, ZelAnchor_makeCentered(), ZelOrientation_Horizontal, false, false));
	std::vector<ZelLayer> children = childrenOf((ZelLayer)layer.value);
	ASSERT_EQ(namesOf(children),
			  (std::vector<std::string>{"Slider Track Border", "Slider Track", "Spacer", "Slider Handle Border", "Slider Handle", ""}));
	expectNear(shapeSize(children[0]), 0.51f, 0.025f, "track border");
	expectNear(shapeSize(children[1]), 0.5f, 0.015f, "track");
	EXPECT_NEAR(uniformReal(children[0], "roundness"), 1, 1e-6);
	EXPECT_NEAR(uniformReal(children[1], "roundness"), 1, 1e-6);
	EXPECT_NEAR(uniformReal(children[0], "progress"), 0.5, 1e-6);
	EXPECT_NEAR(uniformReal(children[1], "progress"), 0.5, 1e-6);
	ZelTransform spacer = ZelSceneObject_getTransform(children[2]);
	// The spacer spans everything the handle can cover: travel 0.485 plus the bordered handle's
	// 0.07 is 0.555. Its height is 0.07 plus 0.01, and that extra lies below, which moves the
	// centre down by 0.005.
	expectNear(ZelPoint2d{spacer.scale.x, spacer.scale.y}, 0.555f, 0.08f, "spacer");
	expectNear(centreOf(children[2]), 0, -0.005f, "spacer centre");
	expectNear(shapeSize(children[3]), 0.07f, 0.07f, "handle border");
	expectNear(shapeSize(children[4]), 0.06f, 0.06f, "handle");
	expectNear(centreOf(children[4]), 0, 0, "handle centre");
	// The label's y is -0.01 - 0.065 / 2 = -0.0425, where 0.065 is the handle's 0.06 plus one
	// border width.
	EXPECT_NEAR(centreOf(children[5]).y, -0.0425, 1e-6);

	// The hit area is the bordered handle's square, half a side being 0.035. This corner point is
	// about 0.048 from the centre, so a circular test would reject it. The next two points miss by
	// 0.001 on one axis.
	EXPECT_TRUE(slider->isPointInsideSliderHandle(window, 0.5, 0.5, ZelPoint2d{0, 0}, 0, ZelOrientation_Horizontal, ZelPoint2d{0.034f, 0.034f}));
	EXPECT_FALSE(slider->isPointInsideSliderHandle(window, 0.5, 0.5, ZelPoint2d{0, 0}, 0, ZelOrientation_Horizontal, ZelPoint2d{0.036f, 0}));
	EXPECT_FALSE(slider->isPointInsideSliderHandle(window, 0.5, 0.5, ZelPoint2d{0, 0}, 0, ZelOrientation_Horizontal, ZelPoint2d{0, 0.036f}));
	// Relative to the slider's centre; the anchor takes no part.
	EXPECT_TRUE(slider->isPointInsideSliderHandle(window, 0.5, 1, ZelPoint2d{1, 1}, 10, ZelOrientation_Horizontal, ZelPoint2d{1.2425f, 1}));
}

TEST(SliderTheme, ProgressOrientationAndState)
{
	HeldTheme theme("{\"type\":\"ZelUiThemeSliderRounded\"}");
	auto *slider = static_cast<ZelUiThemeSliderRounded *>(theme.theme);
	const auto &f = slider->fields;
	Window window;
	struct Case
	{
		// Progress is not clamped by the theme: the row with 2 expects the handle beyond the
		// track's end.
		double progress;
		ZelOrientation orientation;
		// The handle is at (progress - 0.5) × 0.485 from the centre. The fraction is the filled
		// part of the track up to the handle's centre, (0.0075 + progress × 0.485) / 0.5: 0.015 at
		// 0, 0.985 at 1 and 1.955 at 2.
		float handleAlong, fraction;
	} cases[] = {
		{0, ZelOrientation_Horizontal, -0.2425f, 0.015f},
		{1, ZelOrientation_Horizontal, 0.2425f, 0.985f},
		{0, ZelOrientation_Vertical, -0.2425f, 0.015f},
		{2, ZelOrientation_Horizontal, 0.7275f, 1.955f},
	};
	for (const Case &c : cases)
	{
		// A vertical slider swaps the axes. Progress 0 is then at negative y, the bottom, so the
		// handle rises as progress grows.
		bool vertical = c.orientation == ZelOrientation_Vertical;
		Held layer(slider->render(window, nullptr, 0.5, c.progress, ZelPoint2d{0, 0}, ZelAnchor_makeCentered(), c.orientation, false, true));
		std::vector<ZelLayer> children = childrenOf((ZelLayer)layer.value);
		// Without a label there is no sixth child; the handle keeps index 4 either way.
		ASSERT_EQ(children.size(), 5u);
		ZelPoint2d handle = centreOf(children[4]);
		EXPECT_NEAR(vertical ? handle.y : handle.x, c.handleAlong, 1e-5);
		EXPECT_NEAR(vertical ? handle.x : handle.y, 0, 1e-6);
		EXPECT_NEAR(uniformReal(children[1], "progress"), c.fraction, 1e-5);
		ZelPoint2d track = shapeSize(children[1]);
		expectNear(track, vertical ? 0.015f : 0.5f, vertical ? 0.5f : 0.015f, "track");
		// Pressed and not hovered: only the handle changes.
		expectColor(uniformColor(children[4], "color"), premultiplied(f.handleColorPressed), "pressed handle");
		expectColor(uniformColor(children[1], "activeColor"), premultiplied(f.activeTrackColor), "track keeps its colour");
	}
	// Vertical with a label: the label's top below the handle's whole travel.
	HeldText label("Volume");
	Held vertical(slider->render(window, label, 0.5, 0.5, ZelPoint2d{0, 0}, ZelAnchor_makeCentered(), ZelOrientation_Vertical, false, false));
	std::vector<ZelLayer> children = childrenOf((ZelLayer)vertical.value);
	ASSERT_EQ(children.size(), 6u);
	// The horizontal rule with the travel added, as the handle now moves along y: 0.485 + 0.065 =
	// 0.55, which gives -0.285.
	EXPECT_NEAR(centreOf(children[5]).y, -0.01 - 0.55 / 2, 1e-6);
	ZelTransform spacer = ZelSceneObject_getTransform(children[2]);
	EXPECT_NEAR(spacer.scale.x, 0.07, 1e-6);
	EXPECT_NEAR(spacer.scale.y, 0.07 + 0.485 + 0.01, 1e-6);

	Window unknown(false);
	EXPECT_EQ(slider->render(unknown, nullptr, 0.5, 0.5, ZelPoint2d{0, 0}, ZelAnchor_makeCentered(), ZelOrientation_Horizontal, false, false),
			  nullptr);
}

namespace
{
// Renders a text field once at the fixed position (0.1, 0.2) and keeps the layer group together
// with the text layout it was built from. It owns both, so it must not be copied: a copy would
// release and delete them a second time.
struct TextFieldRender
{
	// Filled in by render through its last argument. It stays null when no text is laid out, as in
	// a focused empty field.
	ZelImageTextData layout = nullptr;
	Held *group = nullptr;
	TextFieldRender(ZelUiTheme theme, const char *text, int32_t lineCount, int32_t selectionStart, int32_t selectionEnd, double width,
					ZelAnchor anchor, bool focused, const char *placeholder = "")
	{
		HeldText shown(text), hint(placeholder);
		auto *field = static_cast<ZelUiThemeTextField *>(theme);
		// selectionEnd is passed twice, so the position given ahead of the selection pair
		// coincides with the selection's end in these tests.
		group = new Held(field->render(ZelPoint2d{1024, 768}, 1, shown, hint, lineCount, selectionEnd, selectionStart, selectionEnd,
									   ZelPoint2d{0.1f, 0.2f}, width, anchor, false, focused, &layout));
		// Retained so that the tests can read line height and width from the layout after the
		// render has returned.
		ZelRetain(layout);
	}
	~TextFieldRender()
	{
		ZelRelease(layout);
		delete group;
	}
	std::vector<ZelLayer> children() const { return childrenOf((ZelLayer)group->value); }
};

ZelUiTheme pinnedTextFieldTheme()
{
	return ZelUiTheme_makeTextFieldRounded(pinnedFont(24), ZelAnchor_make(ZelHorizontalAlignment_Left, ZelVerticalAlignment_Top),
										   ZelPoint2d{0.02f, 0.01f}, ZelColor{0, 0, 0, 0.7f}, ZelColor{0, 0, 0, 0.8f}, ZelColor{0, 0, 0, 1},
										   ZelColor{1, 1, 1, 0.5f}, ZelColor{1, 1, 1, 0.6f}, ZelColor{1, 1, 1, 1}, ZelColor{0.46f, 0.46f, 0.46f, 1},
										   ZelColor{0.46f, 0.48f, 0.49f, 1}, ZelColor{0.46f, 0.48f, 1, 1}, 0.005, ZelColor{0, 0, 0, 1},
										   ZelColor{0.7f, 0.84f, 1, 1}, 0.5);
}
}

TEST(TextFieldTheme, SizeFromWidthTextAndLineCount)
{
	HeldTheme theme(pinnedTextFieldTheme());
	const ZelAnchor centred = ZelAnchor_makeCentered();
	// One line, wide enough: the width given plus padding and border; a line high.
	TextFieldRender wide(theme, "12.5", 1, 0, 0, 0.5, centred, false);
	ASSERT_NE(wide.layout, nullptr);
	std::vector<ZelLayer> children = wide.children();
	ASSERT_EQ(namesOf(children), (std::vector<std::string>{"Text Field Border", "Text Field Background", "Text"}));
	// Taken from the first render's layout and reused for the later fields, which share the theme
	// and therefore the line height.
	double line = wide.layout->lineHeight;
	expectNear(shapeSize(children[0]), 0.5f + 0.04f + 0.01f, (float)line + 0.02f + 0.01f, "border");
	EXPECT_NEAR(uniformReal(children[0], "roundness"), 0.5, 1e-6);

	// Narrower than its text, or no width at all: the text's width.
	for (double width : {0.01, (double)NAN})
	{
		// NaN stands for no width. It fails every ordered comparison, so it needs the same
		// fallback to the text's width that 0.01 gets.
		TextFieldRender narrow(theme, "a longer text than that", 1, 0, 0, width, centred, false);
		expectNear(shapeSize(narrow.children()[0]), (float)narrow.layout->width + 0.05f, (float)line + 0.03f, "narrow border");
	}

	// Two lines: twice as high, half as round.
	TextFieldRender two(theme, "ab\ncd", 2, 0, 0, 0.5, centred, false);
	expectNear(shapeSize(two.children()[0]), 0.55f, (float)(2 * line) + 0.03f, "two-line border");
	// Roundness is relative to the height, so it is divided by the line count, 0.5 / 2, and a
	// taller field keeps corners of about the same radius.
	EXPECT_NEAR(uniformReal(two.children()[0], "roundness"), 0.25, 1e-6);

	// A left-top anchor puts the border's top-left corner at the position.
	TextFieldRender corner(theme, "12.5", 1, 0, 0, 0.5, ZelAnchor_make(ZelHorizontalAlignment_Left, ZelVerticalAlignment_Top), false);
	ZelLayer border = corner.children()[0];
	ZelPoint2d at = centreOf((ZelLayer)corner.group->value);
	ZelPoint2d size = shapeSize(border);
	expectNear(ZelPoint2d{at.x + centreOf(border).x - size.x / 2, at.y + centreOf(border).y + size.y / 2}, 0.1f, 0.2f, "top-left corner");
}

TEST(TextFieldTheme, PlaceholderCaretAndHighlights)
{
	HeldTheme theme(pinnedTextFieldTheme());
	const ZelAnchor centred = ZelAnchor_makeCentered();
	// Unfocused and empty: the placeholder, faint, and nothing else.
	TextFieldRender hint(theme, "", 1, 0, 0, 0.5, centred, false, "Seconds");
	ASSERT_EQ(namesOf(hint.children()), (std::vector<std::string>{"Text Field Border", "Text Field Background", "Text"}));
	EXPECT_STREQ(ZelSceneObject_getText(hint.children()[2]), "Seconds");
	// The placeholder has no colour of its own: it uses the idle text colour with a quarter of its
	// alpha, 0.7 × 0.25 = 0.175.
	EXPECT_NEAR(ZelSceneObject_getTextFont(hint.children()[2]).color.a, 0.7f * 0.25f, 1e-6);
	// Focused and empty: the placeholder goes, the caret shows, with or without a placeholder.
	for (const char *placeholder : {"Seconds", ""})
	{
		TextFieldRender empty(theme, "", 1, 0, 0, 0.5, centred, true, placeholder);
		// Nothing is laid out here, so the caret expected below has to be placed without a layout.
		EXPECT_EQ(empty.layout, nullptr);
		EXPECT_EQ(namesOf(empty.children()), (std::vector<std::string>{"Text Field Border", "Text Field Background", "Text Cursor"}))
			<< "placeholder '" << placeholder << "'";
	}
	// A selection over two lines: one highlight per line, then the text and the caret.
	TextFieldRender selected(theme, "ab\ncd", 2, 1, 4, 0.5, centred, true);
	EXPECT_EQ(namesOf(selected.children()), (std::vector<std::string>{"Text Field Border", "Text Field Background", "Text Highlight 0",
																	   "Text Highlight 1", "Text", "Text Cursor"}));
	// Selection ends past the text are cut to it; an empty range highlights nothing.
	TextFieldRender beyond(theme, "ab", 1, 5, 9, 0.5, centred, true);
	EXPECT_EQ(namesOf(beyond.children()), (std::vector<std::string>{"Text Field Border", "Text Field Background", "Text", "Text Cursor"}));
}
