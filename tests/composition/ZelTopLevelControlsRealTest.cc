// The application's top level on its real node classes, on an X display,
// with its widgets' triggers fired by identifier: what the pause, speed,
// volume and timeline controls, the toggles, the arrows and the fields set.

#include "ZelRealTopLevelFixture.h"

#include "ZelHeap.h"
#include "ZelXDrive.h"
#include "TestMovies.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

namespace {

class RealControls : public RealTopLevelFixture
{
protected:
	/// How long an event may take to show, in seconds: long enough for a loaded machine.
	static constexpr double patience = 15;

	/// Set-up, instance init and trigger start; the start events, the windows' first reports
	/// and frames then run while the main loop turns for a second. With `record`, the
	/// runtime keeps the telemetry.
	void start(bool record = false)
	{
		prepare();
		ASSERT_FALSE(HasFatalFailure());
		registered = ZelHeap_getRegisteredCount();
		RealTopLevelFixture::start(record);
		pumpFor(1.0);
	}
	/// Trigger stop, finalisation and the windows closed; afterwards nothing the classes made is left.
	void stop()
	{
		RealTopLevelFixture::stop();
		EXPECT_TRUE(pumpUntil([&] { return ZelHeap_getRegisteredCount() == registered; }, 10))
			<< ZelHeap_getRegisteredCount() - registered << " values left";
	}
	/// A port's value as JSON, read under its node's lock on another thread: an event holding the
	/// node may be waiting for the main thread (a window's work), which keeps turning meanwhile.
	std::string json(const char *port)
	{
		std::string out;
		onWorker([&] {
			char *text = QOBADt6FfGx86_64__compositionGetPortValue(state, port, 1, 1);
			out = text ? text : "(NULL)";
			free(text);
		});
		return out;
	}

	/// How often `node` has finished running (a start with telemetry only).
	long runs(const std::string &node)
	{
		std::vector<std::string> records = runtime->sink->records();
		return std::count(records.begin(), records.end(), "finished Top " + node);
	}
	/// Waits until the runs of `node` stop changing (the launch's own runs of it have ended).
	void quiet(const std::string &node)
	{
		for (long seen = runs(node) - 1; seen != runs(node); pumpFor(0.5))
			seen = runs(node);
	}
	/// Waits until the launch (its start event, then the widgets' first reports) has run each of
	/// `nodes` and its runs of them have ended.
	void setByLaunch(const std::vector<std::string> &nodes)
	{
		for (const std::string &node : nodes)
		{
			ASSERT_TRUE(pumpUntil([&] { return runs(node) > 0; }, patience)) << node << " set at launch";
			quiet(node);
		}
	}
	/// Fires a trigger port by its identifier (a data trigger with `value` set first, as JSON) and
	/// runs the main loop until each of `last` has run once more: the ends of the event's paths.
	bool fire(const char *port, const std::vector<std::string> &last, const char *value = nullptr)
	{
		std::vector<long> before;
		for (const std::string &node : last)
			before.push_back(runs(node));
		onWorker([&] {  // the value is set under the node's lock: see json
			if (value)
				QOBADt6FfGx86_64__compositionSetPortValue(state, port, value, 1, 0, 0, 1, 1);
			QOBADt6FfGx86_64__compositionFireTriggerPortEvent(state, port);
		});
		return pumpUntil(
			[&] {
				for (size_t i = 0; i < last.size(); ++i)
					if (runs(last[i]) <= before[i])
						return false;
				return true;
			},
			patience);
	}

	size_t registered = 0;
};

// Every press that plays or pauses, in turn: the pause state and the PLAY/PAUSE button's label
// agree after each ("PLAY" while paused). The reshuffle button, Space in either window, the
// playlist's steps, the right arrow's release and the toggles that resume all end a pause; a
// speed leaves it. Each press is read once the last node it runs has run for it (the label; the
// pause state for a Space that finds no pause, where neither edge detector fires; the player for
// a speed); a run left over from the launch may be counted first, so the state is then awaited
// too.
TEST_F(RealControls, EveryPressKeepsThePauseStateAndTheButtonsLabelInAgreement)
{
	start(true);
	const char *label = "SelectInput14";
	const struct
	{
		const char *press;
		bool paused;
		const char *last;
	} presses[] = {
		{"MakeActionButton3:pressed", true, label},       {"ReceiveKeyboardButtons3:pressed", false, label},
		{"MakeActionButton3:pressed", true, label},       {"MakeActionButton2:pressed", false, label},
		{"MakeActionButton3:pressed", true, label},       {"ReceiveKeyboardButtons2:pressed", false, label},
		{"ReceiveKeyboardButtons2:pressed", false, "Switch8"}, {"MakeActionButton3:pressed", true, label},
		{"MakeActionButton3:pressed", false, label},      {"MakeActionButton3:pressed", true, label},
		{"MakeActionButton4:pressed", false, label},      {"MakeActionButton3:pressed", true, label},
		{"MakeActionButton5:pressed", false, label},      {"MakeActionButton3:pressed", true, label},
		{"MakeToggleButton:turnedOn", false, label},      {"MakeActionButton3:pressed", true, label},
		{"MakeToggleButton5:turnedOn", false, label},     {"MakeActionButton3:pressed", true, label},
		{"MakeActionButton7:pressed", true, "PlayMovie2"}, {"MakeActionButton2:pressed", false, label},
		{"MakeActionButton3:pressed", true, label},       {"ReceiveKeyboardButtons6:released", false, label},
	};
	auto agree = [&](bool paused) {
		return json("Switch8:value") == (paused ? "true" : "false") &&
			   json("SelectInput14:out") == (paused ? "\"PLAY\"" : "\"PAUSE\"");
	};
	// The launch sets the label once its widgets report: on a loaded machine that can come
	// after the first half-second of quiet, so it is awaited, then let settle.
	setByLaunch({label});
	EXPECT_TRUE(pumpUntil([&] { return agree(false); }, patience)) << "launch";
	for (const auto &p : presses)
	{
		EXPECT_TRUE(fire(p.press, {p.last})) << p.press << " ran no " << p.last;
		EXPECT_TRUE(pumpUntil([&] { return agree(p.paused); }, patience)) << p.press << ": paused " << json("Switch8:value") << ", label "
									 << json("SelectInput14:out");
	}
	// The right arrow's release also fades the clip in: the fade's target is full level.
	EXPECT_EQ(json("Switch2:value"), "false");
	EXPECT_EQ(std::stod(json("SelectInput:out")), 1.0);
	stop();
}

// The speed buttons: each press sets the player's rate and gives its own button the highlighted
// theme and the other three the plain one, also when pressed again.
TEST_F(RealControls, ASpeedButtonSetsTheRateAndIsTheOneHighlighted)
{
	start(true);
	const char *buttons[] = {"MakeActionButton6", "MakeActionButton7", "MakeActionButton8", "MakeActionButton9"};
	std::vector<std::string> ends = {"PlayMovie2", "MakeActionButton6", "MakeActionButton7", "MakeActionButton8",
									 "MakeActionButton9"};
	for (const std::string &node : ends)
		quiet(node);
	const std::string highlighted = json("SPEEDButtonTheme2:theme"), plain = json("MakeActionButtonTheme6:theme");
	ASSERT_NE(highlighted, plain);
	EXPECT_EQ(json("MakeActionButton7:theme"), highlighted) << "1x at launch";
	const struct
	{
		int button;
		double rate;
	} presses[] = {{0, 0.5}, {3, 4.0}, {3, 4.0}, {2, 2.0}, {1, 1.0}, {0, 0.5}};
	for (const auto &p : presses)
	{
		std::string press = std::string(buttons[p.button]) + ":pressed";
		ASSERT_TRUE(fire(press.c_str(), ends)) << press;
		EXPECT_EQ(std::stod(json("SelectLatest3:latest")), p.rate) << press;
		EXPECT_EQ(std::stod(json("PlayMovie2:playbackRate")), p.rate) << press;
		for (int b = 0; b < 4; ++b)
			EXPECT_EQ(json((std::string(buttons[b]) + ":theme").c_str()), b == p.button ? highlighted : plain)
				<< press << ": " << buttons[b];
	}
	stop();
}

// The volume slider: the percentage beside "VOLUME" (rounded, halves away from zero) and the
// loudness for the next sound. The timeline slider: its value waits in a wall and goes no further,
// so the movie's start stays where the clip put it.
TEST_F(RealControls, TheVolumeSetsItsLabelAndLoudnessAndTheTimelineChangesNothing)
{
	start(true);
	EXPECT_TRUE(pumpUntil([&] { return json("FADE3:text") == "\"40%\""; }, patience)) << "launch";
	const struct
	{
		const char *value, *label;
	} volumes[] = {{"0.0", "0%"}, {"1.0", "100%"}, {"2.0", "200%"}, {"0.125", "13%"}, {"0.4", "40%"}};
	for (const auto &v : volumes)
	{
		ASSERT_TRUE(fire("MakeSlider2:changed", {"FADE3", "AdjustLoudness3"}, v.value)) << v.value;
		EXPECT_TRUE(pumpUntil([&] { return json("FADE3:text") == std::string("\"") + v.label + "\""; }, patience))
			<< v.value << ": " << json("FADE3:text");
		EXPECT_EQ(std::stod(json("AdjustLoudness3:loudness")), std::stod(v.value));
	}
	const std::string held = json("HoldValue8:heldValue"), start = json("SelectLatest7:latest");
	for (const char *t : {"42.0", "0.0", "-3.0"})
	{
		ASSERT_TRUE(fire("MakeLONGTIMELINESlider2:changed", {"HoldValue8"}, t)) << t;
		EXPECT_EQ(std::stod(json("HoldValue8:value")), std::stod(t));
		EXPECT_EQ(json("HoldValue8:heldValue"), held) << t;
		EXPECT_EQ(json("SelectLatest7:latest"), start) << t;
	}
	stop();
}

// Each toggle's turnedOn and turnedOff set the switches behind it, and the selectors that the
// switches drive follow: "Video", "Audio", "Show info", "Shuffle playlist", "Trim to" (its
// time-left mode too) and "at random".
TEST_F(RealControls, EachToggleSetsTheSwitchesBehindIt)
{
	start(true);
	struct Case
	{
		const char *toggle;
		std::vector<std::string> switches, followers;
	};
	const Case cases[] = {
		{"MakeSlider", {"Switch6", "Switch13"}, {"SelectInput7:which", "SelectInput3:which"}},
		{"MakeToggleButton3", {"Switch7", "Switch10"}, {"SelectInput8:which", "SelectInput13:which"}},
		{"MakeToggleButton2", {"Switch5"}, {"SelectInput6:which"}},
		{"MakeToggleButton4", {"Switch11"}, {"SelectInputList2:which"}},
		{"MakeToggleButton5", {"Switch3", "Switch12"}, {"SelectInput4:which", "SelectInput12:which"}},
		{"MakeToggleButton", {"Switch4"}, {"SelectInput5:which"}},
	};
	// The launch sets these switches: each is set before a toggle is fired, or it would be set back.
	setByLaunch({"Switch3", "Switch4", "Switch5", "Switch6", "Switch10", "Switch11", "Switch12", "Switch13"});
	for (const Case &c : cases)
		for (const char *edge : {"turnedOn", "turnedOff", "turnedOn"})
		{
			std::string port = std::string(c.toggle) + ":" + edge;
			const char *on = std::string(edge) == "turnedOn" ? "true" : "false";
			ASSERT_TRUE(fire(port.c_str(), c.switches)) << port;
			// (A run left over from the launch may be counted first: each edge sets the other state.)
			std::vector<std::string> ports = c.followers;
			for (const std::string &node : c.switches)
				ports.push_back(node + ":value");
			for (const std::string &p : ports)
				EXPECT_TRUE(pumpUntil([&] { return json(p.c_str()) == on; }, patience)) << port << ": " << p;
		}
	// Trimming shows the clip's time left (mode 1), the movie's when it is off (2).
	for (const auto &[edge, mode] : {std::pair{"MakeToggleButton5:turnedOff", "2"}, std::pair{"MakeToggleButton5:turnedOn", "1"}})
	{
		ASSERT_TRUE(fire(edge, {"Round"}));
		EXPECT_TRUE(pumpUntil([&] { return json("SelectInput16:which") == mode; }, patience)) << edge;
	}
	stop();
}

// The playlist's next and previous buttons over three movies made for the test (21, 22 and 23 s):
// each press steps the cursor, wrapping at both ends, and the clip change shows the new movie's
// duration.
TEST_F(RealControls, TheNextAndPreviousButtonsStepThePlaylistAndShowEachMoviesDuration)
{
	std::string list = "[";
	for (int seconds : {21, 22, 23})
	{
		std::string name = "clip" + std::to_string(seconds) + ".mp4";
		std::string path = TestMovies::make(name, TestMovies::picture("32x18", seconds) + " -c:v mpeg4");
		ASSERT_FALSE(path.empty());
		list += std::string(list.size() > 1 ? "," : "") + "\"file://" + path + "\"";
	}
	list += "]";
	start(true);
	onWorker([&] { QOBADt6FfGx86_64__compositionSetPortValue(state, "CycleThroughList2:list", list.c_str(), 1, 0, 0, 1, 1); });
	const struct
	{
		const char *press;
		int position;
		const char *duration;
	} presses[] = {
		{"MakeActionButton4:pressed", 1, "21s"}, {"MakeActionButton4:pressed", 2, "22s"},
		{"MakeActionButton4:pressed", 3, "23s"}, {"MakeActionButton4:pressed", 1, "21s"},
		{"MakeActionButton5:pressed", 3, "23s"}, {"MakeActionButton5:pressed", 2, "22s"},
	};
	for (const auto &p : presses)
	{
		ASSERT_TRUE(fire(p.press, {"CycleThroughList2", "RANDOM3"})) << p.press;
		// Each press changes both (a run left over from the launch may have been counted first).
		EXPECT_TRUE(pumpUntil([&] { return json("CycleThroughList2:position") == std::to_string(p.position); }, patience))
			<< p.press << ": " << json("CycleThroughList2:position");
		EXPECT_TRUE(pumpUntil([&] { return json("SelectLatest16:latest") == std::string("\"") + p.duration + "\""; }, patience))
			<< p.press << ": " << json("SelectLatest16:latest");
	}
	stop();
}

// The clip-length and fade fields, with "Trim to" on: the held clip length L stays within 3 to
// 999 (the corrected value also written back into the field), the held fade time F is taken as
// it is, and the end-of-clip schedule becomes [L - F, L]; with F at 0 or less the fader's
// duration is that F, so a fade is a switch.
TEST_F(RealControls, TheFieldsSetTheClipLengthFadeTimeAndSchedule)
{
	start(true);
	setByLaunch({"Switch3", "HoldValue", "HoldValue3"});
	ASSERT_TRUE(fire("MakeToggleButton5:turnedOn", {"Switch3"}));
	auto real = [&](const char *port) { return std::stod(json(port)); };
	auto reads = [&](const char *port, double value) {
		return pumpUntil([&] { return real(port) == value; }, patience);
	};
	const struct
	{
		const char *field, *value;
		double length, fade;
	} entries[] = {
		{"MakeNumberField:updatedValue", "20.0", 20, 2},   {"MakeNumberField:updatedValue", "0.0", 3, 2},
		{"MakeNumberField:updatedValue", "42.0", 42, 2},   {"MakeNumberField:updatedValue", "-4.0", 3, 2},
		{"MakeNumberField:updatedValue", "5000.0", 999, 2}, {"MakeNumberField2:updatedValue", "0.0", 999, 0},
		{"MakeNumberField:updatedValue", "15.0", 15, 0},   {"MakeNumberField2:updatedValue", "-1.0", 15, -1},
		{"MakeNumberField2:updatedValue", "2.5", 15, 2.5},
	};
	for (const auto &e : entries)
	{
		bool length = std::string(e.field).rfind("MakeNumberField:", 0) == 0;
		ASSERT_TRUE(fire(e.field, {length ? "HoldValue" : "HoldValue3"}, e.value)) << e.field << " " << e.value;
		EXPECT_TRUE(reads("HoldValue:heldValue", e.length)) << e.value << ": L " << json("HoldValue:heldValue");
		EXPECT_TRUE(reads("HoldValue3:heldValue", e.fade)) << e.value << ": F " << json("HoldValue3:heldValue");
		EXPECT_TRUE(reads("SelectInput4:out", e.length - e.fade)) << e.value << ": fade-out " << json("SelectInput4:out");
		EXPECT_TRUE(reads("SelectInput12:out", e.length)) << e.value << ": end " << json("SelectInput12:out");
		EXPECT_TRUE(reads("SmoothWithDuration2:duration", e.fade)) << e.value;
		if (length && e.length != std::stod(e.value))
			EXPECT_TRUE(reads("MakeNumberField:setValue", e.length)) << e.value << ": written back "
																	 << json("MakeNumberField:setValue");
	}
	stop();
}

// The control window's widgets driven through the X server as a person drives them: the
// pointer moved onto a widget and off it, pressed and let go, keys typed into a field.
class RealPointer : public RealControls
{
protected:
	void start()
	{
		RealControls::start(true);
		if (HasFatalFailure())
			return;
		int event, error, major, minor;
		ASSERT_TRUE(XTestQueryExtension(x, &event, &error, &major, &minor)) << "the X server has no XTest";
		control = ZelXDrive_waitForWindow(x, "QOBA CTRL", patience, [&] { pumpFor(0.01); });
		ASSERT_NE(control, 0UL) << "the control window";
		// The pointer starts in a corner that holds no widget.
		ASSERT_TRUE(ZelXDrive_geometry(x, control, &area));
		moveAway();
		pumpFor(0.5);
	}

	/// How often a port has sent an event so far.
	int fired(const std::string &port)
	{
		return TestRuntime::countPrefix(runtime->sink->records(), "output Top " + port + " ");
	}

	/// Runs the main loop until the sends of `port` stop changing; how many there were.
	int settled(const std::string &port)
	{
		for (int seen = fired(port) - 1; seen != fired(port); pumpFor(0.5))
			seen = fired(port);
		return fired(port);
	}

	/// The control window's pixels in a rectangle (left, top, right, bottom), as the screen shows them.
	std::vector<uint32_t> look(const std::array<int, 4> &box)
	{
		ZelXDriveImage image;
		EXPECT_TRUE(ZelXDrive_pixels(x, control, &image));
		std::vector<uint32_t> out;
		for (int y = box[1]; y < box[3] && y < image.height; ++y)
			for (int across = box[0]; across < box[2] && across < image.width; ++across)
				out.push_back(image.at(across, y));
		return out;
	}

	/// The pointer moved to a point of the control window (pixels from its top-left corner).
	void moveTo(int across, int down)
	{
		ASSERT_TRUE(ZelXDrive_move(x, control, across, down));
	}
	/// The left button pressed or let go where the pointer is.
	void button(bool down)
	{
		XTestFakeButtonEvent(x, 1, down ? True : False, CurrentTime);
		XSync(x, False);
		pumpFor(0.1);
	}
	/// A point of the window that no widget covers.
	void moveAway() { moveTo(2, area.height - 2); }

	unsigned long control = 0;
	ZelXDriveGeometry area;
};

/// The widgets the pointer tests use, at their places in the control window as it opens (960 by
/// 540): a point inside each and the rectangle its look is read from.
struct PlacedWidget
{
	const char *node;
	int across, down;
	std::array<int, 4> box;
};
const PlacedWidget pauseButton = {"MakeActionButton3", 849, 334, {766, 311, 934, 358}};
const PlacedWidget infoToggle = {"MakeToggleButton2", 51, 430, {40, 418, 150, 442}};
const PlacedWidget volumeSlider = {"MakeSlider2", 530, 428, {438, 418, 562, 438}};
const PlacedWidget lengthField = {"MakeNumberField", 180, 315, {141, 300, 221, 332}};

// One widget of each kind, driven through X: moving onto it and off it gives one updated layer
// each, and a click (for the field: a click, the "15" in it erased, "20" and Return) does what the widget does and
// changes how the widget looks, read back from the screen.
TEST_F(RealPointer, EachWidgetKindHoversAndActsOnAClickThroughX)
{
	start();
	ASSERT_FALSE(HasFatalFailure());
	struct Case
	{
		PlacedWidget widget;
		std::vector<const char *> keys;
		std::function<bool()> acted;
		const char *reading;  // a port the click sets, for the failure message
	};
	const Case cases[] = {
		{pauseButton, {}, [&] { return json("Switch8:value") == "true" && json("SelectInput14:out") == "\"PLAY\""; }, "Switch8:value"},
		{infoToggle, {}, [&] { return json("Switch5:value") == "true" && json("SelectInput6:which") == "true"; }, "Switch5:value"},
		{volumeSlider, {}, [&] { return std::stod(json("AdjustLoudness3:loudness")) > 1.2 && json("FADE3:text") != "\"40%\""; }, "AdjustLoudness3:loudness"},
		{lengthField, {"BackSpace", "BackSpace", "2", "0", "Return"}, [&] { return std::stod(json("HoldValue:heldValue")) == 20; }, "HoldValue:heldValue"},
	};
	for (const Case &c : cases)
	{
		const PlacedWidget &w = c.widget;
		SCOPED_TRACE(w.node);
		const std::string layers = std::string(w.node) + ":updatedLayer";
		const int launched = settled(layers);
		ASSERT_FALSE(c.acted()) << "before the click";

		moveTo(w.across, w.down);
		EXPECT_TRUE(pumpUntil([&] { return fired(layers) > launched; }, patience)) << "entering";
		EXPECT_EQ(settled(layers), launched + 1) << "entering";
		moveAway();
		EXPECT_TRUE(pumpUntil([&] { return fired(layers) > launched + 1; }, patience)) << "leaving";
		EXPECT_EQ(settled(layers), launched + 2) << "leaving";

		// The look is compared with the pointer over the widget both times.
		const long renders = runs("RenderLayersToWindow2");
		moveTo(w.across, w.down);
		ASSERT_TRUE(pumpUntil([&] { return fired(layers) > launched + 2 && runs("RenderLayersToWindow2") > renders; }, patience));
		pumpFor(0.3);
		const std::vector<uint32_t> before = look(w.box);
		const int hovered = fired(layers);
		ASSERT_TRUE(ZelXDrive_click(x, control, w.across, w.down));
		// A field takes keys once it has taken the click (its layer shows it editing).
		if (!c.keys.empty())
			EXPECT_TRUE(pumpUntil([&] { return fired(layers) > hovered; }, patience)) << "the field took no focus";
		for (const char *key : c.keys)
		{
			std::string error;
			ASSERT_TRUE(ZelXDrive_key(x, control, key, &error)) << error;
			pumpFor(0.1);
		}
		EXPECT_TRUE(pumpUntil(c.acted, patience)) << "the click did nothing: " << c.reading << " " << json(c.reading);
		std::vector<uint32_t> after;
		EXPECT_TRUE(pumpUntil([&] { return (after = look(w.box)) != before; }, patience)) << "the widget looks the same";
		moveAway();
		settled(layers);
	}
	screenshot();
	stop();
}

// Every toggle clicked once through X, at its box: the switches behind it flip from their launch
// state ("at random" starts on, the others off).
TEST_F(RealPointer, EveryToggleFlipsItsSwitchesOnAClick)
{
	start();
	ASSERT_FALSE(HasFatalFailure());
	setByLaunch({"Switch3", "Switch4", "Switch5", "Switch6", "Switch10", "Switch11", "Switch12", "Switch13"});
	const struct
	{
		const char *label;
		int across, down;
		std::vector<std::string> switches;
		const char *after;
	} toggles[] = {
		{"Trim to", 50, 317, {"Switch3", "Switch12"}, "true"},     {"at random", 253, 316, {"Switch4"}, "false"},
		{"Audio", 420, 317, {"Switch7", "Switch10"}, "true"},      {"Video", 518, 317, {"Switch6", "Switch13"}, "true"},
		{"Shuffle playlist", 605, 218, {"Switch11"}, "true"},      {"Show info", infoToggle.across, infoToggle.down, {"Switch5"}, "true"},
	};
	for (const auto &t : toggles)
	{
		SCOPED_TRACE(t.label);
		for (const std::string &node : t.switches)
			ASSERT_NE(json((node + ":value").c_str()), t.after) << node << " at launch";
		ASSERT_TRUE(ZelXDrive_click(x, control, t.across, t.down));
		for (const std::string &node : t.switches)
			EXPECT_TRUE(pumpUntil([&] { return json((node + ":value").c_str()) == t.after; }, patience)) << node;
		moveAway();
	}
	stop();
}

// A press counts only when it starts on the widget: pressed off it and let go on it, the button
// and the toggle do nothing; the click after it, on the widget, acts once.
TEST_F(RealPointer, APressThatStartsOffTheWidgetDoesNothing)
{
	start();
	ASSERT_FALSE(HasFatalFailure());
	const struct
	{
		PlacedWidget widget;
		const char *port;  // fires once per click that acts
		const char *state; // the state one click sets
		const char *after;
	} cases[] = {
		{pauseButton, "MakeActionButton3:pressed", "Switch8:value", "true"},
		{infoToggle, "MakeToggleButton2:turnedOn", "Switch5:value", "true"},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.widget.node);
		const int presses = settled(c.port);
		moveAway();
		button(true);
		moveTo(c.widget.across, c.widget.down);
		pumpFor(0.2);
		button(false);
		moveAway();
		ASSERT_TRUE(ZelXDrive_click(x, control, c.widget.across, c.widget.down));
		EXPECT_TRUE(pumpUntil([&] { return json(c.state) == c.after; }, patience)) << json(c.state);
		EXPECT_EQ(settled(c.port), presses + 1) << "only the press that started on the widget";
		EXPECT_EQ(json(c.state), c.after);
		moveAway();
	}
	stop();
}

// Two quick clicks on a toggle while another event holds a node their events need: the switch
// both of its edges run into (the turned-on and turned-off events wait on their own queues), or
// the toggle itself (the window's clicks wait to reach it). Once the node is let go the clicks
// apply in click order, so the switch ends where the toggle shows.
TEST_F(RealPointer, TwoClicksOnAToggleApplyInClickOrderWhileANodeIsHeld)
{
	start();
	ASSERT_FALSE(HasFatalFailure());
	runtime->sink->watchPort("Switch5:value");
	settled("MakeToggleButton2:changed");
	settled("Switch5:value");
	for (const auto &[name, held] : {std::pair{"Switch5", qoba_top::Switch5__node}, std::pair{"MakeToggleButton2", qoba_top::MakeToggleButton2__node}})
	{
		SCOPED_TRACE(std::string("held: ") + name);
		ASSERT_EQ(json("Switch5:value"), "false");
		const int changes = fired("MakeToggleButton2:changed"), sets = fired("Switch5:value");
		const int clicks = fired("ReceiveMouseButtons:released");
		onWorker([&] { zelLockNode(state, held, zelGetNextEventId(state)); });
		for (int i = 0; i < 2; ++i)
		{
			ASSERT_TRUE(ZelXDrive_click(x, control, infoToggle.across, infoToggle.down));
			// The window's mouse node hears each click (it waits for neither node).
			EXPECT_TRUE(pumpUntil([&] { return fired("ReceiveMouseButtons:released") == clicks + i + 1; }, patience)) << "click " << i + 1;
		}
		pumpFor(0.5);
		const int whileHeld = fired("Switch5:value");
		onWorker([&] { zelUnlockNode(state, held); });
		EXPECT_EQ(whileHeld, sets) << "nothing reached the switch while the node was held";
		EXPECT_TRUE(pumpUntil([&] { return fired("Switch5:value") == sets + 2; }, patience));
		EXPECT_EQ(settled("MakeToggleButton2:changed"), changes + 2) << "the toggle flipped at each click";
		std::vector<std::string> values;
		for (const std::string &line : runtime->sink->records())
			if (line.rfind("output Top Switch5:value ", 0) == 0)
				values.push_back(line.substr(line.find("summary=") + 8));
		ASSERT_GE(values.size(), 2u);
		EXPECT_EQ(std::vector<std::string>(values.end() - 2, values.end()), (std::vector<std::string>{"True", "False"}))
			<< "on, then off";
		EXPECT_EQ(json("Switch5:value"), "false");
		moveAway();
	}
	stop();
}

// A click while another event holds a node that the control window's reports need (a clip change
// holds the buttons): renders keep coming meanwhile, each with a report for the same listeners.
// They go into the report still waiting, so once the node is let go the click's press reaches its
// button behind a few window reports, not behind one report per render.
TEST_F(RealPointer, AClickWaitsBehindNoQueueOfRendersWhileTheWindowsListenersAreHeld)
{
	start();
	ASSERT_FALSE(HasFatalFailure());
	const std::string reports = "output Top RenderLayersToWindow2:updatedWindow ";
	const std::string pressed = "output Top MakeActionButton3:pressed ";
	const int presses = settled("MakeActionButton3:pressed");
	ASSERT_EQ(json("Switch8:value"), "false");
	onWorker([&] { zelLockNode(state, qoba_top::MakeActionButton4__node, zelGetNextEventId(state)); });
	const size_t held = runtime->sink->records().size();
	// Renders of the control window: its timeline's layer, again and again.
	const int renders = 40;
	for (int i = 0; i < renders; ++i)
		ASSERT_TRUE(fire("MakeLONGTIMELINESlider2:updatedLayer", {"RenderLayersToWindow2"})) << "render " << i;
	ASSERT_TRUE(ZelXDrive_click(x, control, pauseButton.across, pauseButton.down));
	pumpFor(0.5);
	EXPECT_EQ(fired("MakeActionButton3:pressed"), presses) << "the press waits for the held node";
	onWorker([&] { zelUnlockNode(state, qoba_top::MakeActionButton4__node); });
	ASSERT_TRUE(pumpUntil([&] { return fired("MakeActionButton3:pressed") > presses; }, patience)) << "the click never acted";

	// The window's reports handed on from the hold to the press: the one that waited, the
	// pointer's move, press and release, the renders of the looks they give the button, and
	// perhaps a render from elsewhere; not one per render made while the node was held.
	const std::vector<std::string> records = runtime->sink->records();
	int before = 0;
	for (size_t i = held; i < records.size() && records[i].rfind(pressed, 0) != 0; ++i)
		before += records[i].rfind(reports, 0) == 0;
	EXPECT_LE(before, 12) << "window reports before the press, after " << renders << " renders";
	EXPECT_GE(before, 2) << "the waiting report and the press";
	EXPECT_TRUE(pumpUntil([&] { return json("Switch8:value") == "true"; }, patience)) << "the click paused";
	EXPECT_EQ(settled("MakeActionButton3:pressed"), presses + 1);
	moveAway();
	stop();
}

}  // namespace
