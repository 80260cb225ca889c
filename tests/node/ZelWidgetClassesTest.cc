// The theme classes, and the action button, toggle and slider driven by
// scripted interactions against stand-in themes: a button or toggle theme
// that draws a plain quad, and a slider theme with a fixed track, handle
// movement and handle hit test, so the widgets' state machines and the
// slider's arithmetic are tested apart from drawing.

#include "WidgetTestSupport.h"
#include "ZelNodeTestKit.h"
#include "ZelUiEntries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

using zel::nodetest::HeapSlot;
using zel::nodetest::Held;
using zel::widgettest::Entries;
using zel::widgettest::Log;
using zel::widgettest::Step;
using zel::widgettest::windowReport;

namespace
{
const float quadWidth = 0.4f, quadHeight = 0.2f;

// Builds a white layer at the position. The button and toggle themes use the default size, and the
// slider theme passes its own so that the quad follows the track.
ZelLayer quadAt(ZelPoint2d position, float width = quadWidth, float height = quadHeight)
{
	return ZelLayer_makeColor(ZelText_make("stand-in"), ZelColor{1, 1, 1, 1}, position, 0, width, height);
}

/// What a stand-in theme was last asked to draw.
struct Drawn
{
	// Counts calls to render, including refused ones: each theme raises it and stores its flags
	// before it looks at refuse. A test can therefore tell "asked but drew nothing" from "not
	// asked".
	int renders = 0;
	bool hovered = false, pressed = false, toggled = false;
	// NaN equals nothing, so a check of the fraction or the track length fails if the slider theme
	// was never rendered, where a 0 could pass by chance.
	double fraction = NAN;
	double trackLength = NAN;
	bool refuse = false; ///< draw nothing
};

// Base of the three themes below: it adds the drawing record and the overrides they share, and
// leaves render to each of them.
template <class Base>
class StandIn : public Base
{
public:
	Drawn drawn;
	char *getSummary() override
	{
		// A fresh heap copy on each call, because the result is a plain char * that can be freed,
		// which a string literal cannot.
		return strdup("stand-in theme");
	}
	bool operator==(const ZelSerializable &other) override
	{
		return this == &other;
	}
	bool operator<(const ZelSerializable &other) override
	{
		return this < &other;
	}
};
}

// Draws the same quad for every state and ignores the window, label and anchor. A layer fired
// after a change of hover, press or label is thus the widget's decision and owes nothing to the
// theme.
class ZelUiThemeButtonStandIn : public StandIn<ZelUiThemeButton>
{
public:
	ZelLayer render(ZelRenderedLayers, ZelText, ZelPoint2d position, ZelAnchor, bool isHovered, bool isPressed) override
	{
		++drawn.renders;
		drawn.hovered = isHovered;
		drawn.pressed = isPressed;
		return drawn.refuse ? nullptr : quadAt(position);
	}
};

class ZelUiThemeToggleStandIn : public StandIn<ZelUiThemeToggle>
{
public:
	ZelLayer render(ZelRenderedLayers, ZelText, ZelPoint2d position, ZelAnchor, bool isHovered, bool isPressed, bool isToggled) override
	{
		++drawn.renders;
		drawn.hovered = isHovered;
		drawn.pressed = isPressed;
		drawn.toggled = isToggled;
		return drawn.refuse ? nullptr : quadAt(position);
	}
};

/// A track of at least 0.2 whose handle (0.1 wide) travels 0.8, whatever the track's length.
class ZelUiThemeSliderStandIn : public StandIn<ZelUiThemeSlider>
{
public:
	// Travel of the handle's centre from fraction 0 to fraction 1, which puts it 0.4 either side
	// of the slider's position. A drag of 0.2 is therefore a quarter of the range.
	static constexpr double movement = 0.8;
	double minimumTrackLength() override
	{
		return 0.2;
	}
	double handleMovementLength(double) override
	{
		// The track length is ignored on purpose, so the numbers in the slider tests hold for any
		// track length.
		return movement;
	}
	// The handle's centre lies (fraction - 0.5) * 0.8 from the position along the axis: fraction
	// 0.2 puts it at -0.24. A point hits within 0.05 along the axis and 0.03 across it.
	bool isPointInsideSliderHandle(ZelRenderedLayers, double, double fraction, ZelPoint2d position, ZelAnchor, ZelOrientation orientation,
								   ZelPoint2d point) override
	{
		bool horizontal = orientation == ZelOrientation_Horizontal;
		double centre = (horizontal ? position.x : position.y) + (fraction - 0.5) * movement;
		// The reach across the axis, 0.03, is less than half the drawn thickness of 0.1. That
		// leaves a strip of track beside the handle, and a press at 0.04 across lands in it.
		return std::fabs((horizontal ? point.x : point.y) - centre) <= 0.05 &&
			   std::fabs((horizontal ? point.y - position.y : point.x - position.x)) <= 0.03;
	}
	ZelLayer render(ZelRenderedLayers, ZelText, double trackLength, double fraction, ZelPoint2d position, ZelAnchor, ZelOrientation orientation,
					bool isHovered, bool isPressed) override
	{
		++drawn.renders;
		drawn.hovered = isHovered;
		drawn.pressed = isPressed;
		drawn.fraction = fraction;
		drawn.trackLength = trackLength;
		if (drawn.refuse)
			return nullptr;
		bool horizontal = orientation == ZelOrientation_Horizontal;
		// The track length runs along the axis and 0.1 across it, so a vertical slider gets a tall
		// quad and the same offsets hit in both orientations.
		return quadAt(position, horizontal ? (float)trackLength : 0.1f, horizontal ? 0.1f : (float)trackLength);
	}
};

namespace
{
/// A stand-in theme held by the test.
template <class Theme>
struct HeldStandIn
{
	// Created here and retained in the constructor, so the test has a reference of its own. The
	// theme then outlives whatever a widget does with its references, and drawn() stays readable
	// until the destructor releases it.
	Theme *theme = new Theme;
	HeldStandIn()
	{
		ZelUiTheme_retain(theme);
	}
	~HeldStandIn()
	{
		ZelUiTheme_release(theme);
	}
	Drawn &drawn()
	{
		return theme->drawn;
	}
};

/// One widget node and the inputs it is run with.
template <class Theme>
class WidgetNode
{
public:
	/// Takes the datum the class's own init made.
	explicit WidgetNode(void *datum) : slot(zel::widgettest::adopting(datum))
	{
	}
	// Holds the widget's datum from one call to the next, which is what carries an armed button or
	// a slider drag across events.
	HeapSlot slot;
	// Theme and label live as long as the node. The derived destructors call slot.finish in their
	// bodies, before these members are destroyed, so fini still finds both alive.
	HeldStandIn<Theme> theme;
	Held<ZelText> label{ZelText_make("Label"), ZelText_retain, ZelText_release};
	ZelPoint2d position{0.2f, 0.1f};

	/// Runs `entry` with a window report carrying `steps` over the last layer the node fired.
	template <class Entry>
	void run(const std::vector<Step> &steps, Entry entry)
	{
		// Each call gets a new report built over the layer fired last, so the steps are tested
		// against what the widget last drew. The report is held until the entry has returned.
		Held<ZelRenderedLayers> window(windowReport(Log::lastLayer(), steps), ZelRenderedLayers_retain, ZelRenderedLayers_release);
		slot.call([&](void **s) { entry(s, window.get()); });
	}
	ZelPoint2d inside() const
	{
		return position;
	}
	// Beyond the quad's edge but at the same height, so only the horizontal distance makes it a
	// miss.
	ZelPoint2d outside() const
	{
		return ZelPoint2d{position.x + quadWidth, position.y};
	}
};


class ButtonNode : public WidgetNode<ZelUiThemeButtonStandIn>
{
public:
	ButtonNode() : WidgetNode(zel_ui_make_button__nodeInstanceInit())
	{
		// Log is static and shared by all nodes, so each node starts it afresh; otherwise entries
		// of an earlier node would show up in this node's first result.
		Log::reset();
	}
	~ButtonNode()
	{
		// The node is finished before the log is cleared, so anything logged during fini is
		// dropped as well and cannot reach the next node.
		slot.finish(zel_ui_make_button__nodeInstanceFini);
		Log::reset();
	}
	// Runs one event and returns what it fired, in order. A null labelInput means the node's own
	// label, and passing another one is how a test changes the label alone.
	Entries event(const std::vector<Step> &steps, ZelText labelInput = nullptr)
	{
		run(steps, [&](void **s, ZelRenderedLayers window) {
			zel_ui_make_button__nodeInstanceEvent(s, window, labelInput ? labelInput : label.get(), ZelAnchor_makeCentered(), position,
												  theme.theme, Log::layer, Log::pressed);
		});
		// Taking the entries also empties the log, so each result covers a single event and tests
		// can compare it whole.
		return Log::take();
	}
};

class ToggleNode : public WidgetNode<ZelUiThemeToggleStandIn>
{
public:
	explicit ToggleNode(ZelBoolean initial) : WidgetNode(zel_ui_make_toggle__nodeInstanceInit(initial))
	{
		Log::reset();
	}
	~ToggleNode()
	{
		slot.finish(zel_ui_make_toggle__nodeInstanceFini);
		Log::reset();
	}
	// setValue counts only when setValueEvent is true. The default 0 in a plain event does not
	// turn the toggle off.
	Entries event(const std::vector<Step> &steps, bool setValueEvent = false, ZelBoolean setValue = 0)
	{
		run(steps, [&](void **s, ZelRenderedLayers window) {
			zel_ui_make_toggle__nodeInstanceEvent(s, window, label, setValue, setValueEvent, ZelAnchor_makeCentered(), position, theme.theme,
												  Log::layer, Log::changedBoolean, Log::turnedOn, Log::turnedOff);
		});
		return Log::take();
	}
};

class SliderNode : public WidgetNode<ZelUiThemeSliderStandIn>
{
public:
	// The base is initialised before the members, so the range handed to init has to be the
	// parameter, which hides the member of the same name.
	SliderNode(double initial, ZelRange range, ZelOrientation orientation = ZelOrientation_Horizontal)
		: WidgetNode(zel_ui_make_slider__nodeInstanceInit(initial, range)), range(range), orientation(orientation)
	{
		Log::reset();
	}
	~SliderNode()
	{
		slot.finish(zel_ui_make_slider__nodeInstanceFini);
		Log::reset();
	}
	ZelRange range;
	ZelOrientation orientation;
	// Longer than the handle's travel of 0.8, so both ends of the travel, at -0.4 and 0.4, lie on
	// the drawn track and can be pressed.
	double trackLength = 1;

	Entries event(const std::vector<Step> &steps, bool setValueEvent = false, double setValue = 0)
	{
		run(steps, [&](void **s, ZelRenderedLayers window) {
			zel_ui_make_slider__nodeInstanceEvent(s, window, true, label, false, setValue, setValueEvent, range, orientation, position,
												  trackLength, theme.theme, Log::layer, Log::changedReal);
		});
		return Log::take();
	}
	/// The point `offset` along the slider's axis from its centre (and `across` it).
	ZelPoint2d along(double offset, double across = 0) const
	{
		// With the default position (0.2, 0.1), an offset of -0.4 gives (-0.2, 0.1) on a
		// horizontal slider and (0.2, -0.3) on a vertical one.
		return orientation == ZelOrientation_Horizontal ? ZelPoint2d{position.x + (float)offset, position.y + (float)across}
														: ZelPoint2d{position.x + (float)across, position.y + (float)offset};
	}
};
}

class WidgetClasses : public zel::widgettest::WidgetTest
{
};

// ---------------------------------------------------------------- themes

TEST_F(WidgetClasses, ButtonThemeDoublesTheLabelPaddingAndHandsOnEveryOtherField)
{
	ZelUiTheme theme = nullptr;
	zel_ui_make_theme_button_rounded2__nodeEvent(0.3, 0.1, ZelFont_makeDefault(), ZelAnchor_makeCentered(), ZelPoint2d{0.01f, 0.03f},
												 ZelColor{1, 0, 0, 1}, {}, {}, {}, {}, {}, {}, {}, {}, 0.004, 0.5, &theme);
	ASSERT_NE(theme, nullptr);
	ZelUiTheme_retain(theme);
	// The expected theme is made directly with padding (0.02, 0.06), twice what the node was
	// given; every other argument is the same on both sides.
	ZelUiTheme expected = ZelUiTheme_makeButtonRounded(0.3, 0.1, ZelFont_makeDefault(), ZelAnchor_makeCentered(), ZelPoint2d{0.02f, 0.06f},
													   ZelColor{1, 0, 0, 1}, {}, {}, {}, {}, {}, {}, {}, {}, 0.004, 0.5);
	ZelUiTheme_retain(expected);
	EXPECT_TRUE(ZelUiTheme_areEqual(theme, expected));
	// The padding is also read back from the JSON, so the doubling is checked as a number and not
	// just through areEqual.
	json_object *json = ZelUiTheme_getJson(theme);
	json_object *padding = nullptr;
	ASSERT_TRUE(json_object_object_get_ex(json, "labelPadding", &padding));
	ZelPoint2d read = ZelPoint2d_makeFromJson(padding);
	EXPECT_FLOAT_EQ(read.x, 0.02f);
	EXPECT_FLOAT_EQ(read.y, 0.06f);
	// The padding object belongs to this tree and was borrowed by the lookup, so the tree may be
	// let go only after the point has been read out of it.
	json_object_put(json);
	ZelUiTheme_release(expected);
	ZelUiTheme_release(theme);
}

TEST_F(WidgetClasses, OtherThemeMakersHandOnTheirFieldsInPortOrder)
{
	// Neighbouring colour ports get different colours, so exchanging two neighbours, or shifting
	// the row by one, shows in the comparison.
	ZelColor red{1, 0, 0, 1}, green{0, 1, 0, 1};
	ZelFont font = ZelFont_makeDefault();
	ZelUiTheme slider = nullptr, text = nullptr, toggle = nullptr;
	zel_ui_make_theme_slider_rounded__nodeEvent(font, red, green, 0.02, 0.03, 0.001, 0.5, red, green, red, green, red, green, 0.01, 0.002, 0.3,
												red, green, red, green, red, green, red, green, 0.04, &slider);
	zel_ui_make_theme_text_rounded__nodeEvent(font, ZelAnchor_makeCentered(), ZelPoint2d{0.01f, 0.02f}, red, green, red, green, red, green, red,
											  green, red, 0.003, green, red, 0.4, &text);
	zel_ui_make_theme_toggle_rounded__nodeEvent(font, red, green, red, green, red, green, red, green, red, green, red, green, red, green, red,
												green, red, green, red, green, red, 0.002, 0.3, 0.05, &toggle);
	for (ZelUiTheme t : {slider, text, toggle})
		ZelUiTheme_retain(t);
	EXPECT_TRUE(ZelUiTheme_areEqual(slider, ZelUiTheme_makeSliderRounded(font, red, green, 0.02, 0.03, 0.001, 0.5, red, green, red, green, red,
																		  green, 0.01, 0.002, 0.3, red, green, red, green, red, green, red, green,
																		  0.04)));
	EXPECT_TRUE(ZelUiTheme_areEqual(text, ZelUiTheme_makeTextFieldRounded(font, ZelAnchor_makeCentered(), ZelPoint2d{0.01f, 0.02f}, red, green,
																		   red, green, red, green, red, green, red, 0.003, green, red, 0.4)));
	EXPECT_TRUE(ZelUiTheme_areEqual(toggle, ZelUiTheme_makeToggleRounded(font, red, green, red, green, red, green, red, green, red, green, red,
																		  green, red, green, red, green, red, green, red, green, red, 0.002, 0.3,
																		  0.05)));
	// A field swapped between two ports shows: the slider's margin is its last field.
	EXPECT_FALSE(ZelUiTheme_areEqual(slider, ZelUiTheme_makeSliderRounded(font, red, green, 0.02, 0.03, 0.001, 0.5, red, green, red, green, red,
																		   green, 0.01, 0.002, 0.3, red, green, red, green, red, green, red, green,
																		   0.05)));
	for (ZelUiTheme t : {slider, text, toggle})
		ZelUiTheme_release(t);
}

TEST_F(WidgetClasses, CombinedThemesGiveEachWidgetTheFirstOfItsKind)
{
	// Two themes of the same kind, told apart by their render counts: the test wants 1 for the
	// first and 0 for the second.
	HeldStandIn<ZelUiThemeButtonStandIn> first, second;
	ZelUiTheme elements[] = {first.theme, second.theme};
	ZelList_ZelUiTheme list = ZelListCreateWithValueArray_ZelUiTheme(elements, 2);
	ZelList_ZelUiTheme_retain(list);
	ZelUiTheme group = nullptr;
	zel_ui_theme_combine__nodeEvent(list, &group);
	ZelUiTheme_retain(group);

	// A button drawing with the group draws with the first button theme.
	{
		ButtonNode button;
		// The first event draws with the node's own theme. That uses up the first draw, so the
		// layer drawn next is due to the group replacing that theme.
		button.event({});
		EXPECT_EQ(button.theme.drawn().renders, 1);
		// The entry is called directly because event() always passes the node's own theme. The
		// window is null, so no interaction plays a part.
		button.slot.call([&](void **s) {
			zel_ui_make_button__nodeInstanceEvent(s, nullptr, button.label, ZelAnchor_makeCentered(), button.position, group, Log::layer,
												  Log::pressed);
		});
		EXPECT_EQ(first.drawn().renders, 1);
		EXPECT_EQ(second.drawn().renders, 0);
	}
	// A group without a toggle theme (here: an empty one) makes the toggle draw its default rounded theme.
	ZelList_ZelUiTheme empty = ZelListCreate_ZelUiTheme();
	ZelList_ZelUiTheme_retain(empty);
	ZelUiTheme emptyGroup = nullptr;
	zel_ui_theme_combine__nodeEvent(empty, &emptyGroup);
	ZelUiTheme_retain(emptyGroup);
	{
		ToggleNode toggle(0);
		Held<ZelRenderedLayers> window(windowReport(nullptr, {}), ZelRenderedLayers_retain, ZelRenderedLayers_release);
		toggle.slot.call([&](void **s) {
			zel_ui_make_toggle__nodeInstanceEvent(s, window, toggle.label, 0, false, ZelAnchor_makeCentered(), toggle.position, emptyGroup,
												  Log::layer, Log::changedBoolean, Log::turnedOn, Log::turnedOff);
		});
		EXPECT_EQ(Log::take(), (Entries{"changed off", "off", "layer"}));
		EXPECT_NE(Log::lastLayer(), nullptr);
	}
	ZelUiTheme_release(emptyGroup);
	ZelList_ZelUiTheme_release(empty);
	ZelUiTheme_release(group);
	ZelList_ZelUiTheme_release(list);
}

// ---------------------------------------------------------------- action button

TEST_F(WidgetClasses, ButtonClickFiresPressedOnceBeforeItsLayer)
{
	ButtonNode button;
	EXPECT_EQ(button.event({}), (Entries{"layer"})) << "the first event draws";
	EXPECT_EQ(button.event({}), Entries{}) << "nothing changed: nothing drawn";

	// The press changes both hover and press, yet gives one layer: an event draws at most once for
	// all its changes.
	EXPECT_EQ(button.event({{ZelInteractionType_Press, button.inside()}}), (Entries{"layer"}));
	EXPECT_TRUE(button.theme.drawn().pressed);
	EXPECT_TRUE(button.theme.drawn().hovered);
	// The "pressed" entry comes with the release that completes a click, not with the press, and
	// it comes before the layer that shows the button up again.
	EXPECT_EQ(button.event({{ZelInteractionType_Release, button.inside()}}), (Entries{"pressed", "layer"}));
	EXPECT_FALSE(button.theme.drawn().pressed);
	EXPECT_TRUE(button.theme.drawn().hovered);

	// The same release again (another input's event) fires nothing more; a new label redraws without a click.
	EXPECT_EQ(button.event({{ZelInteractionType_Release, button.inside()}}), Entries{});
	Held<ZelText> other(ZelText_make("Other"), ZelText_retain, ZelText_release);
	// The release has been dealt with and the button is no longer armed, so the new label is the
	// sole reason to draw.
	EXPECT_EQ(button.event({{ZelInteractionType_Release, button.inside()}}, other), (Entries{"layer"}));
	EXPECT_FALSE(button.theme.drawn().pressed);

	// Moving away only changes the hover.
	EXPECT_EQ(button.event({{ZelInteractionType_Move, button.outside()}}, other), (Entries{"layer"}));
	EXPECT_FALSE(button.theme.drawn().hovered);
}

TEST_F(WidgetClasses, ButtonFiresPressedOnlyForAPressAndReleaseBothOverIt)
{
	struct Script
	{
		const char *what;
		// Each pair is sent as an event of its own, so the button has to remember between calls
		// whether it is armed.
		std::vector<std::pair<ZelInteractionType, bool>> events; // one interaction per event: type, over the button
		size_t presses;
	};
	const ZelInteractionType press = ZelInteractionType_Press, release = ZelInteractionType_Release;
	const Script scripts[] = {
		{"press and release over it", {{press, true}, {release, true}}, 1},
		{"press over it, click over it", {{press, true}, {ZelInteractionType_Click, true}}, 1},
		{"press over it, release outside", {{press, true}, {release, false}}, 0},
		{"no longer armed after a release outside", {{press, true}, {release, false}, {release, true}}, 0},
		{"press outside, release over it", {{press, false}, {release, true}}, 0},
		{"canceled disarms", {{press, true}, {ZelInteractionType_Canceled, true}, {release, true}}, 0},
		{"a drag over it", {{ZelInteractionType_DragStart, true}, {ZelInteractionType_Drag, true}, {ZelInteractionType_DragFinish, true}}, 1},
		{"two clicks", {{press, true}, {release, true}, {press, true}, {release, true}}, 2},
	};
	for (const Script &script : scripts)
	{
		// A new node for each script, so a button left armed by one script cannot add a press to
		// the next.
		ButtonNode button;
		// Draws the button once, so that the interactions that follow have a layer to hit.
		button.event({});
		size_t presses = 0;
		for (const auto &[type, over] : script.events)
			for (const std::string &entry : button.event({{type, over ? button.inside() : button.outside()}}))
				presses += entry == "pressed";
		EXPECT_EQ(presses, script.presses) << script.what;
	}
}

TEST_F(WidgetClasses, ButtonWhoseThemeDrawsNothingTriesAgainNextEvent)
{
	ButtonNode button;
	// The theme now returns a null layer. Had the node taken that as drawn, the next event would
	// find nothing changed and fire nothing.
	button.theme.drawn().refuse = true;
	EXPECT_EQ(button.event({}), Entries{});
	button.theme.drawn().refuse = false;
	EXPECT_EQ(button.event({}), (Entries{"layer"})) << "still the first event";
	// One refused call and one that drew.
	EXPECT_EQ(button.theme.drawn().renders, 2);
}

// ---------------------------------------------------------------- toggle

TEST_F(WidgetClasses, ToggleAnnouncesItsStateOnStartSetValueAndClicks)
{
	{
		ToggleNode toggle(1);
		EXPECT_EQ(toggle.event({}), (Entries{"changed on", "on", "layer"})) << "the first event announces the initial state";
		EXPECT_EQ(toggle.event({}, true, 1), Entries{}) << "the same state: nothing";
		EXPECT_EQ(toggle.event({}, true, 0), (Entries{"changed off", "off", "layer"}));
		EXPECT_FALSE(toggle.theme.drawn().toggled);

		// This press fires a layer of its own; event() has already taken it from the log, so the
		// next result holds the release alone.
		toggle.event({{ZelInteractionType_Press, toggle.inside()}});
		EXPECT_EQ(toggle.event({{ZelInteractionType_Release, toggle.inside()}}), (Entries{"changed on", "on", "layer"}));
		EXPECT_TRUE(toggle.theme.drawn().toggled);
		// Press and click arrive in one event, and both are worked through in order; a click
		// completes the press just as a release does.
		EXPECT_EQ(toggle.event({{ZelInteractionType_Press, toggle.inside()}, {ZelInteractionType_Click, toggle.inside()}}),
				  (Entries{"changed off", "off", "layer"}))
			<< "a second click goes back";
		toggle.event({{ZelInteractionType_Press, toggle.inside()}});
		EXPECT_EQ(toggle.event({{ZelInteractionType_Release, toggle.outside()}}), (Entries{"layer"})) << "released outside: no change";
		EXPECT_FALSE(toggle.theme.drawn().toggled);
	}
	{
		ToggleNode toggle(0);
		// The set value announces "on", and so does the first event, hence two pairs; the drawing
		// happens once, after both.
		EXPECT_EQ(toggle.event({}, true, 7), (Entries{"changed on", "on", "changed on", "on", "layer"}))
			<< "any non-zero value is on; the first event announces again";
	}
}

TEST_F(WidgetClasses, ToggleRemembersAClickItsThemeDidNotDraw)
{
	ToggleNode toggle(0);
	toggle.event({});
	toggle.event({{ZelInteractionType_Press, toggle.inside()}});
	toggle.theme.drawn().refuse = true;
	// The new state is stored and announced although no layer comes out, so announcing does not
	// depend on drawing.
	EXPECT_EQ(toggle.event({{ZelInteractionType_Release, toggle.inside()}}), (Entries{"changed on", "on"}));
	toggle.theme.drawn().refuse = false;
	// The next click turns it off again rather than announcing "on" twice, and the state is drawn.
	EXPECT_EQ(toggle.event({{ZelInteractionType_Press, toggle.inside()}, {ZelInteractionType_Release, toggle.inside()}}),
			  (Entries{"changed off", "off", "layer"}));
	EXPECT_FALSE(toggle.theme.drawn().toggled);
	// An undrawn state still gets drawn at the next event.
	toggle.theme.drawn().refuse = true;
	// The announcement of "on" falls into this result, which is dropped; the theme drew nothing,
	// so the layer is still owed.
	toggle.event({}, true, 1);
	toggle.theme.drawn().refuse = false;
	// Just the owed layer: drawing late does not announce the state a second time.
	EXPECT_EQ(toggle.event({}), (Entries{"layer"}));
	EXPECT_TRUE(toggle.theme.drawn().toggled);
}

// ---------------------------------------------------------------- slider

TEST_F(WidgetClasses, SliderTrackPressJumpsAndHandleDragMovesByTheRange)
{
	SliderNode slider(0.4, ZelRange_make(0, 2));
	EXPECT_EQ(slider.event({}), (Entries{"0.4", "layer"})) << "the first event announces the value";
	// 0.4 in a range of 0 to 2 is a fraction of 0.2, which puts the handle at -0.24. The press at
	// the centre that follows is well clear of it and so lands on the track.
	EXPECT_DOUBLE_EQ(slider.theme.drawn().fraction, 0.2);

	// A press on the track at the centre: the middle of the range, announced even when it was there already.
	EXPECT_EQ(slider.event({{ZelInteractionType_Press, slider.along(0)}}), (Entries{"1", "layer"}));
	EXPECT_TRUE(slider.theme.drawn().pressed);
	// Lets go before the next press, which would otherwise come while the slider is still held.
	slider.event({{ZelInteractionType_Release, slider.along(0)}});
	// Beside the handle (on the track, off the handle's height) it is the track again.
	EXPECT_EQ(slider.event({{ZelInteractionType_Press, slider.along(0, 0.04)}}), (Entries{"1", "layer"}));
	slider.event({{ZelInteractionType_Release, slider.along(0)}});

	// The handle is now at the centre: pressing it holds it without moving the value.
	EXPECT_EQ(slider.event({{ZelInteractionType_Press, slider.along(0.02)}}), (Entries{"layer"}));
	// A quarter of the movement is a quarter of the range.
	EXPECT_EQ(slider.event({{ZelInteractionType_Drag, slider.along(0.22)}}), (Entries{"1.5", "layer"}));
	// Far outside the slider the drag goes on, clamped at the upper end.
	EXPECT_EQ(slider.event({{ZelInteractionType_Drag, slider.along(1.5)}}), (Entries{"2", "layer"}));
	// The pointer is at 1.5, far beyond the track's end at 0.5, so this hover comes from the hold
	// and not from the pointer.
	EXPECT_TRUE(slider.theme.drawn().hovered) << "drawn hovered while held";
	// Drags are measured from the press, at 0.02 with value 1, and not from the clamped 2. The
	// pointer is now 0.4 below that, half the movement, so the value is 1 - 0.5 * 2 = 0.
	EXPECT_EQ(slider.event({{ZelInteractionType_Release, slider.along(-0.38)}}), (Entries{"0", "layer"}))
		<< "back by half the movement: half the range below where the drag began";
	EXPECT_FALSE(slider.theme.drawn().pressed);
	EXPECT_EQ(slider.event({{ZelInteractionType_Drag, slider.along(0.3)}}), Entries{}) << "released: drags do nothing";
}

TEST_F(WidgetClasses, SliderTakesAnInvertedRangeInAscendingOrder)
{
	for (ZelOrientation orientation : {ZelOrientation_Horizontal, ZelOrientation_Vertical})
	{
		// The range runs from 1 down to 0 and the initial 5 lies outside it. Taken as 0 to 1, it
		// clamps the value to 1 and puts the handle at the upper end.
		SliderNode slider(5, ZelRange_make(1, 0), orientation);
		EXPECT_EQ(slider.event({}), (Entries{"1", "layer"})) << "the initial value is clamped";
		// The handle is at 0.4, so this press meets the track: (-0.4 + 0.4) / 0.8 gives fraction
		// 0.
		EXPECT_EQ(slider.event({{ZelInteractionType_Press, slider.along(-0.4)}}), (Entries{"0", "layer"})) << "the lower end of the movement";
		// A press on the track holds the slider as well. Moving on by 0.2 of the 0.8 adds 0.25.
		EXPECT_EQ(slider.event({{ZelInteractionType_Drag, slider.along(-0.2)}}), (Entries{"0.25", "layer"}));
		// The points are floats while the fraction is a double, so the result is compared with a
		// small tolerance.
		EXPECT_NEAR(slider.theme.drawn().fraction, 0.25, 1e-6);
		// The layer shows the slider no longer pressed. No value is announced, so the point of the
		// cancel, 0.3, is not taken as a last drag position.
		EXPECT_EQ(slider.event({{ZelInteractionType_Canceled, slider.along(0.3)}}), (Entries{"layer"})) << "canceled ends the drag";
		EXPECT_EQ(slider.event({{ZelInteractionType_Drag, slider.along(0.3)}}), Entries{});
	}
}

TEST_F(WidgetClasses, SliderSetValueIsClampedAndARepeatedInteractionIgnored)
{
	SliderNode slider(0.5, ZelRange_make(0, 1));
	EXPECT_EQ(slider.event({}, true, 3), (Entries{"1", "1", "layer"})) << "set and first event both announce";
	EXPECT_EQ(slider.event({}, true, 1.000001), Entries{}) << "within the tolerance: nothing";
	// -2 is clamped to 0, which moves the handle to -0.4 for the press below.
	EXPECT_EQ(slider.event({}, true, -2), (Entries{"0", "layer"}));

	std::vector<Step> press = {{ZelInteractionType_Press, slider.along(0.2)}};
	// Built once and passed twice. event() would make a new report each time, and the test needs
	// the very same interactions to arrive again.
	Held<ZelRenderedLayers> window(windowReport(Log::lastLayer(), press), ZelRenderedLayers_retain, ZelRenderedLayers_release);
	auto runWith = [&](ZelRenderedLayers report) {
		slider.slot.call([&](void **s) {
			zel_ui_make_slider__nodeInstanceEvent(s, report, true, slider.label, false, 0, false, slider.range, slider.orientation,
												  slider.position, slider.trackLength, slider.theme.theme, Log::layer, Log::changedReal);
		});
		return Log::take();
	};
	// The press at 0.2 is on the track: (0.2 + 0.4) / 0.8 = 0.75.
	EXPECT_EQ(runWith(window), (Entries{"0.75", "layer"}));
	EXPECT_EQ(runWith(window), Entries{}) << "the same interactions again: ignored";
}

TEST_F(WidgetClasses, SliderShorterThanTheThemesTrackUsesTheThemesMinimum)
{
	SliderNode slider(0.5, ZelRange_make(0, 1));
	slider.trackLength = 0.05;
	slider.event({});
	EXPECT_DOUBLE_EQ(slider.theme.drawn().trackLength, 0.2);
	// Comparisons with NaN are false, so a bare "shorter than the minimum" test would let it
	// through to the theme; the expectation below fails if it gets there.
	slider.trackLength = NAN;
	slider.event({});
	EXPECT_DOUBLE_EQ(slider.theme.drawn().trackLength, 0.2) << "no number: the minimum";
	slider.trackLength = 0.6;
	// A length above the minimum is used as it is, and a change of length redraws the slider
	// without announcing the value.
	EXPECT_EQ(slider.event({}), (Entries{"layer"}));
	EXPECT_DOUBLE_EQ(slider.theme.drawn().trackLength, 0.6);
}
