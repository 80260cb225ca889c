// The application's top level on its real node classes, on an X display:
// registration from its tables, contexts with their initial values, set-up,
// instance init of its 118 stateful nodes, trigger start (its windows open
// and its start events run), trigger stop, finalisation, and afterwards no
// value it registered left behind. And what it shows and does once launched:
// the windows' geometry and launch layers, the drop hint kept until a drop,
// the speed buttons, and the fields' first reports in any order. Then
// playlists of broken files, with and without a movie that opens, stepped by
// the display refresh; and the pixels that both windows draw from their layer
// lists, the sound's fade bar lit by the "Audio" toggle.

#include "ZelRealTopLevelFixture.h"

#include "ZelHeap.h"
#include "TestMovies.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <sys/stat.h>

namespace {

class RealTopLevel : public RealTopLevelFixture
{
protected:
	/// How often `node` has run so far.
	int runs(const std::string &node) const
	{
		return TestRuntime::startedNodes(runtime->sink->records())[node];
	}

	/// Drops the folder `name` (made below the test movies' folder, holding
	/// `files`) onto the control window, as a file manager does.
	void drop(const std::string &name, const std::vector<std::string> &files)
	{
		const std::string folder = TestMovies::folder() + "/" + name;
		ASSERT_EQ(std::system(("rm -rf '" + folder + "' && mkdir '" + folder + "'").c_str()), 0);
		for (const std::string &file : files)
			ASSERT_EQ(std::system(("cp '" + file + "' '" + folder + "/'").c_str()), 0);
		ASSERT_TRUE(pumpUntil([&] { return hasWindowTitled("QOBA CTRL"); }, 10));
		Window control = windowTitled("QOBA CTRL");
		ASSERT_NE(control, None);
		int rootX = 0, rootY = 0;
		Window child;
		XTranslateCoordinates(x, control, DefaultRootWindow(x), 40, 40, &rootX, &rootY, &child);
		ASSERT_TRUE(dragAndDrop(control, rootX, rootY, "file://" + folder + "\r\n"));
	}

	std::string text(const char *port) const
	{
		const ZelText *value = static_cast<const ZelText *>(zelGetDataForPort(state, port));
		return value && *value ? *value : "";
	}
	ZelReal real(const char *port) const
	{
		const ZelReal *value = static_cast<const ZelReal *>(zelGetDataForPort(state, port));
		return value ? *value : NAN;
	}

	/// A port's value as JSON, read under its node's lock (off the main thread, which must keep turning).
	std::string read(const std::string &port)
	{
		char *text = QOBADt6FfGx86_64__compositionGetPortValue(state, port.c_str(), 1, 1);
		std::string out = text ? text : "(NULL)";
		free(text);
		return out;
	}
	std::string json(const std::string &port)
	{
		std::string out;
		onWorker([&] { out = read(port); });
		return out;
	}
	/// Waits (the main loop turning) until `port` reads `value`.
	bool until(const std::string &port, const std::string &value)
	{
		bool reached = false;
		onWorker([&] { reached = TestRuntime::eventually([&] { return read(port) == value; }, 9); });
		return reached;
	}
	/// Fires a trigger by identifier, after giving a data trigger `value`; with `settle`, waits until
	/// its event and what it fired in turn have ended (while no movie plays, whose frames never end).
	void fire(const char *trigger, const char *value = nullptr, bool settle = true)
	{
		onWorker([&] {
			if (value)
				QOBADt6FfGx86_64__compositionSetPortValue(state, trigger, value, 1, 0, 0, 1, 1);
			QOBADt6FfGx86_64__compositionFireTriggerPortEvent(state, trigger);
			if (settle)
				EXPECT_TRUE(runtime->settle(8)) << trigger;
		});
	}

	/// The content area of the top-level window titled `title` (left, top, width, height; all -1 when none is).
	std::array<int, 4> windowArea(const char *title)
	{
		std::array<int, 4> area = {-1, -1, -1, -1};
		Window root = DefaultRootWindow(x), parent = None, *children = nullptr;
		unsigned count = 0;
		if (!XQueryTree(x, root, &root, &parent, &children, &count))
			return area;
		for (unsigned i = 0; i < count; ++i)
		{
			char *name = nullptr;
			XWindowAttributes attributes;
			Window child = None;
			if (XFetchName(x, children[i], &name) && std::string(name) == title &&
				XGetWindowAttributes(x, children[i], &attributes) &&
				XTranslateCoordinates(x, children[i], root, 0, 0, &area[0], &area[1], &child))
				area[2] = attributes.width, area[3] = attributes.height;
			if (name)
				XFree(name);
		}
		if (children)
			XFree(children);
		return area;
	}

	/// Where a window titled `title` lies on the root window, raised above the others.
	struct Placed
	{
		int left = 0, top = 0, width = 0, height = 0;
		/// The pixel of layer point (x, y): x runs from -1 to 1 across the width, y up from the middle in the same unit.
		int column(double x) const { return int(std::lround((x + 1) / 2 * width)); }
		int row(double y) const { return int(std::lround(height / 2.0 - y * width / 2.0)); }
	};
	Placed raised(const char *title)
	{
		Placed placed;
		Window window = windowTitled(title);
		EXPECT_NE(window, None) << title;
		if (window == None)
			return placed;
		XRaiseWindow(x, window);
		XWindowAttributes attributes;
		XGetWindowAttributes(x, window, &attributes);
		Window child;
		XTranslateCoordinates(x, window, DefaultRootWindow(x), 0, 0, &placed.left, &placed.top, &child);
		placed.width = attributes.width;
		placed.height = attributes.height;
		return placed;
	}

	/// Fires a trigger by identifier without waiting for its event.
	void fireNow(const std::string &port)
	{
		onWorker([&] { QOBADt6FfGx86_64__compositionFireTriggerPortEvent(state, port.c_str()); });
	}
};

bool near(uint32_t pixel, uint32_t colour, int tolerance)
{
	for (int shift : {0, 8, 16})
		if (std::abs(int((pixel >> shift) & 0xFF) - int((colour >> shift) & 0xFF)) > tolerance)
			return false;
	return true;
}

TEST_F(RealTopLevel, StartsAndStopsEveryStatefulNodeAndLeavesNothingBehind)
{
	prepare();
	ASSERT_FALSE(HasFatalFailure());
	size_t registered = ZelHeap_getRegisteredCount();
	start(false);
	ASSERT_FALSE(HasFatalFailure());
	// The start events, the windows' first reports and frames run while the main loop turns.
	pumpFor(1.0);
	screenshot();
	stop();
	// Then everything the classes made is gone.
	EXPECT_TRUE(pumpUntil([&] { return ZelHeap_getRegisteredCount() == registered; }, 10))
		<< ZelHeap_getRegisteredCount() - registered << " values left";
}

// Before a folder is dropped nothing has been loaded: the launch's toggles
// report their first states (ending a pause that never was) and the display
// refreshes run on; the clip clock stays unstarted and the control window
// keeps the drop hint, the bare path mark and the position's placeholder. A
// pause and a resume, "➞", "←" and "⚡️" (which starts the clock, whose launch
// schedule then ends a clip at once) step the empty playlist and load nothing:
// the hint stays.
TEST_F(RealTopLevel, BeforeADropTheControlWindowKeepsTheDropHint)
{
	start(false);
	ASSERT_TRUE(until("Subtract:difference", "13.0")) << "the launch's field reports";
	pumpFor(0.5);
	const std::string hint = json("SelectLatest17:option1");
	EXPECT_NE(hint.find("Drag video folder here"), std::string::npos) << hint;
	auto expectNothingLoaded = [&] {
		EXPECT_EQ(json("MakeTextLayer2:text"), hint);
		EXPECT_EQ(json("PLAYLIST2:text"), json("SelectLatest11:option1"));
		EXPECT_EQ(json("NOWPLAYING2:text"), "\"-------\"");
		EXPECT_EQ(json("GetFileURLValues3:path"), json("GetFileURLValues3:url")) << "no item reached the file parts";
	};
	expectNothingLoaded();
	EXPECT_EQ(json("CycleThroughList2:position"), "0");
	EXPECT_EQ(json("Schedule:time"), "0.0") << "the clip clock never ran";

	for (const char *press : {"MakeActionButton3:pressed", "MakeActionButton3:pressed", "MakeActionButton4:pressed",
							  "MakeActionButton5:pressed"})
	{
		SCOPED_TRACE(press);
		fire(press);
		pumpFor(0.3);
		expectNothingLoaded();
	}
	// "⚡️" also turns "Shuffle playlist" on, through events of the toggle's own.
	fire("MakeActionButton2:pressed", nullptr, false);
	EXPECT_TRUE(until("Switch11:value", "true"));
	pumpFor(0.3);
	expectNothingLoaded();
	stop();
}

// The speed buttons: whichever is pressed, once or again, the player takes its
// rate and only that button shows the selected look; before any press "1x" does.
TEST_F(RealTopLevel, ASpeedPressSetsTheRateAndMarksOnlyItsButton)
{
	start(false);
	ASSERT_TRUE(until("Subtract:difference", "13.0")) << "the launch's field reports";
	const char *const buttons[] = {"MakeActionButton6", "MakeActionButton7", "MakeActionButton8", "MakeActionButton9"};
	const char *const rates[] = {"0.5", "1.0", "2.0", "4.0"};
	auto expectSelected = [&](size_t selected) {
		const std::string speed = json("SPEEDButtonTheme2:theme");
		EXPECT_EQ(json("PlayMovie2:playbackRate"), rates[selected]);
		for (size_t b = 0; b < 4; ++b)
			EXPECT_EQ(json(std::string(buttons[b]) + ":theme") == speed, b == selected) << buttons[b];
	};
	{
		SCOPED_TRACE("before any press");
		expectSelected(1);
	}
	for (size_t pressed : {0, 2, 3, 1, 3})
		for (int again = 0; again < 2; ++again)
		{
			SCOPED_TRACE(std::string(buttons[pressed]) + (again ? " again" : ""));
			fire((std::string(buttons[pressed]) + ":pressed").c_str());
			expectSelected(pressed);
		}
	stop();
}

// The clip-length field, the fade field and the "at random" toggle report in
// whatever order: once all three have passed, the held values and what carries
// them to the end-of-clip schedule hold the fields' values and their difference.
TEST_F(RealTopLevel, TheThreeFieldEventsEndTheSameInEveryOrder)
{
	start(false);
	ASSERT_TRUE(until("Subtract:difference", "13.0")) << "the launch's field reports";
	auto expectHeld = [&](double length, double fade) {
		for (const char *port : {"HoldValue:heldValue", "FadeDuration2:sameValue", "ShareValue21:sameValue"})
			EXPECT_DOUBLE_EQ(std::stod(json(port)), length) << port;
		for (const char *port : {"HoldValue3:heldValue", "ShareValue14:sameValue"})
			EXPECT_DOUBLE_EQ(std::stod(json(port)), fade) << port;
		for (const char *port : {"Subtract:difference", "ShareValue17:sameValue"})
			EXPECT_DOUBLE_EQ(std::stod(json(port)), length - fade) << port;
	};
	{
		SCOPED_TRACE("the launch's own reports");
		expectHeld(15.0, 2.0);
	}
	std::vector<int> order = {0, 1, 2};
	int orders = 0;
	do
	{
		// Each order writes other values, so that none can pass with what the one before left.
		const double length = 20.0 + orders, fade = 1.0 + 2 * orders;
		const std::string lengthText = std::to_string(length), fadeText = std::to_string(fade);
		SCOPED_TRACE("order " + std::to_string(order[0]) + std::to_string(order[1]) + std::to_string(order[2]));
		for (int event : order)
		{
			if (event == 0)
				fire("MakeNumberField:updatedValue", lengthText.c_str());
			else if (event == 1)
				fire("MakeNumberField2:updatedValue", fadeText.c_str());
			else
				fire("MakeToggleButton:changed", "true");
		}
		expectHeld(length, fade);
		++orders;
	} while (std::next_permutation(order.begin(), order.end()));
	EXPECT_EQ(orders, 6);
	stop();
}

// What the launch shows on a 1920x1080 screen: both windows half its width at
// 16:9, the viewer at the left edge one pixel down, the control window beside
// it; the control window's "PLAYLIST" row with the folder total's placeholder;
// the viewer with the start image, a blank layer in the overlay's place and no
// logo.
TEST_F(RealTopLevel, TheLaunchShowsThePlaylistRowTheStartImageAndNoOverlayInHalfScreenWindows)
{
	Screen *screen = DefaultScreenOfDisplay(x);
	if (WidthOfScreen(screen) != 1920 || HeightOfScreen(screen) != 1080)
		GTEST_SKIP() << "the window geometry is that of a 1920x1080 screen";
	start(false);
	ASSERT_TRUE(until("Subtract:difference", "13.0")) << "the launch's field reports";
	pumpUntil([&] { return windowArea("QOBA CTRL")[2] == 960 && windowArea("QOBA 0.2 VIEWER")[2] == 960; }, 5);
	EXPECT_EQ(windowArea("QOBA CTRL"), (std::array<int, 4>{960, 0, 960, 540}));
	EXPECT_EQ(windowArea("QOBA 0.2 VIEWER"), (std::array<int, 4>{0, 1, 960, 540}));

	EXPECT_EQ(json("NowPlaying2:text"), "\"PLAYLIST\"");
	EXPECT_EQ(json("FOLDER2:text"), "\"-------\"");
	EXPECT_EQ(json("MakeList4:1"), json("NowPlaying2:layer"));
	EXPECT_EQ(json("MakeList4:2"), json("FOLDER2:layer"));
	EXPECT_EQ(json("MakeList2:1"), json("ArrangeLayersInRow2:griddedLayer"));

	const std::string startImage = json("MakeImageLayer4:layer");
	EXPECT_NE(startImage.find("\"type\":\"mesh\""), std::string::npos) << startImage;
	EXPECT_EQ(json("MakeList:1"), startImage);
	EXPECT_EQ(json("MakeList:9"), "null") << "the logo is hidden";
	EXPECT_EQ(json("MakeList:8"), json("EMPTY2:layer"));
	EXPECT_NE(json("MakeList:8"), json("SelectInput6:trueOption")) << "the overlay is hidden";
	EXPECT_EQ(json("EMPTY2:text"), "\" \"");
	stop();
}

// How a dropped folder reaches the playlist cursor: its movies in name order
// from the first; a folder without movies leaves the playlist and the cursor as
// they were and says so; the same folder dropped again starts over at item 1,
// and so does the shuffled order that "Shuffle playlist" makes of it.
// The movies last a minute, so that no clip ends while the test looks.
TEST_F(RealTopLevel, ADroppedFoldersMoviesPlayInNameOrderFromTheFirst)
{
	const std::string folder = TestMovies::folder() + "/QOBA-Test_ SOURCE Harbour Films";
	const std::string empty = TestMovies::folder() + "/Nothing Here";
	ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
	ASSERT_EQ(mkdir(empty.c_str(), 0700), 0);
	for (const char *name : {"b.mov", "a.mov", "c.mov"})
		ASSERT_FALSE(TestMovies::make(std::string("QOBA-Test_ SOURCE Harbour Films/") + name,
									  TestMovies::picture("32x24", 60.0) + " -c:v mpeg4").empty());
	auto drop = [&](const std::string &path) {
		std::string url = "file://";
		for (char c : path)
			url += c == ' ' ? std::string("%20") : std::string(1, c);
		fire("ReceiveFileDrags:dragCompleted", ("{\"urls\":[\"" + url + "/\"]}").c_str(), false);
	};
	auto itemIs = [&](const char *name) {
		const std::string item = json("CycleThroughList2:item");
		return item.size() > strlen(name) + 1 && item.compare(item.size() - strlen(name) - 1, strlen(name), name) == 0;
	};
	start(false);
	ASSERT_TRUE(until("Subtract:difference", "13.0")) << "the launch's field reports";

	const std::string startImage = json("MakeImageLayer4:layer");
	ASSERT_EQ(json("MakeList:1"), startImage);

	drop(folder);
	EXPECT_TRUE(until("CycleThroughList2:position", "1"));
	EXPECT_TRUE(itemIs("a.mov")) << json("CycleThroughList2:item");
	EXPECT_EQ(json("Switch11:value"), "false") << "shuffling is off";
	EXPECT_TRUE(until("Switch14:value", "false")) << "the start image goes with the first movies";
	EXPECT_NE(json("MakeList:1"), startImage);
	EXPECT_TRUE(until("MakeTextLayer2:text", "\"Harbour Films\""));
	const std::string second = TestMovies::folder().substr(5, 14);  // "/tmp/" off, then cut to 14 characters
	EXPECT_EQ(json("PLAYLIST2:text"), "\"❏  " + second + "\\/...\\/QOBA-Test_ SOURCE Harbour Films\"");

	fire("MakeActionButton4:pressed", nullptr, false);
	EXPECT_TRUE(until("CycleThroughList2:position", "2"));
	EXPECT_TRUE(itemIs("b.mov")) << json("CycleThroughList2:item");

	drop(empty);
	EXPECT_TRUE(until("MakeTextLayer2:text", "\"🙁 FOLDER HAS NO VIDEOS\""));
	EXPECT_EQ(json("CycleThroughList2:position"), "2");
	EXPECT_TRUE(itemIs("b.mov")) << json("CycleThroughList2:item");
	EXPECT_NE(json("MakeList:1"), startImage) << "the start image does not come back";

	drop(folder);
	EXPECT_TRUE(until("CycleThroughList2:position", "1"));
	EXPECT_TRUE(itemIs("a.mov")) << json("CycleThroughList2:item");
	EXPECT_TRUE(until("MakeTextLayer2:text", "\"Harbour Films\""));

	// "Shuffle playlist" on: the folder's movies again, in a shuffled order, from its first.
	fire("MakeActionButton4:pressed", nullptr, false);
	EXPECT_TRUE(until("CycleThroughList2:position", "2"));
	fire("MakeToggleButton4:turnedOn", nullptr, false);
	EXPECT_TRUE(until("Switch11:value", "true"));
	EXPECT_TRUE(until("CycleThroughList2:position", "1"));
	const std::string shuffled = json("CycleThroughList2:list");
	for (const char *name : {"a.mov", "b.mov", "c.mov"})
	{
		EXPECT_NE(shuffled.find(name), std::string::npos) << name << " in " << shuffled;
		EXPECT_EQ(shuffled.find(name), shuffled.rfind(name)) << name << " once in " << shuffled;
	}
	EXPECT_TRUE(itemIs("a.mov") || itemIs("b.mov") || itemIs("c.mov")) << json("CycleThroughList2:item");
	stop();
}

// E flips the viewer's logo: hidden at launch, shown after one press, hidden
// again after a second.
TEST_F(RealTopLevel, EShowsAndHidesTheLogo)
{
	start(false);
	ASSERT_TRUE(until("Subtract:difference", "13.0")) << "the launch's field reports";
	EXPECT_EQ(json("MakeList:9"), "null");
	fire("ReceiveKeyboardButtons4:pressed");
	EXPECT_EQ(json("Switch15:value"), "true");
	const std::string logo = json("MakeList:9");
	EXPECT_NE(logo.find("\"type\":\"mesh\""), std::string::npos) << logo;
	EXPECT_EQ(logo, json("SelectInput19:trueOption"));
	fire("ReceiveKeyboardButtons4:pressed");
	EXPECT_EQ(json("Switch15:value"), "false");
	EXPECT_EQ(json("MakeList:9"), "null");
	stop();
}


// Broken files (no bytes, a cut-off movie, words in a file named as a movie)
// in dropped folders, stepped by the display refresh. Beside a movie that
// opens, the playlist goes round and round and the movie plays each time.
// Without one, the second lap stops: the clip's end becomes one that never
// comes, the status says so, and the refreshes that follow step nothing.
TEST_F(RealTopLevel, UnopenableMoviesAreSkippedAndALapOfThemStopsThePlaylist)
{
	const std::string good = TestMovies::make("real-top.mov", TestMovies::picture("64x48", 2) + " -c:v ffv1 -pix_fmt yuv420p");
	ASSERT_FALSE(good.empty());
	const std::vector<std::string> broken = {
		TestMovies::written("real-top-empty.mp4", ""),
		TestMovies::truncated("real-top-truncated.mov", good, 500),
		TestMovies::written("real-top-words.mp4", "A list of groceries.\n"),
	};
	start(true);
	pumpFor(1.0);

	std::vector<std::string> mixed = broken;
	mixed.push_back(good);
	drop("mixedfolder", mixed);
	EXPECT_TRUE(pumpUntil([&] { return runs("CycleThroughList2") > 4 && runs("GetFrameValues") > 0; }, 60))
		<< "past the first lap, the movie playing: " << runs("CycleThroughList2") << " steps, " << runs("GetFrameValues") << " frames";
	EXPECT_TRUE(std::isfinite(real("MakeList19:2")));

	drop("brokenfolder", broken);
	EXPECT_TRUE(pumpUntil([&] { return real("MakeList19:2") == INFINITY; }, 60)) << "a lap of broken files stops";
	pumpFor(0.3);
	int steps = runs("CycleThroughList2"), refreshes = runs("MeasureTime");
	pumpFor(1.0);
	EXPECT_GE(runs("MeasureTime") - refreshes, 10) << "the display refreshes on";
	EXPECT_EQ(runs("CycleThroughList2"), steps) << "and steps nothing";
	EXPECT_EQ(text("SelectLatest17:latest"), "🙁 FOLDER HAS NO VIDEOS");
	screenshot();
	stop();
}

// Both windows draw their layer lists: the viewer the playing clip, the
// control window, over the dark track of the sound's fade,
// the fade bar in the accent colour while "Audio" is on (the clip having
// faded in, at full strength), and nothing over the track while it is off.
TEST_F(RealTopLevel, BothWindowsDrawAndTheSoundFadeBarIsLitOnlyWhileAudioIsOn)
{
	const std::string movie = TestMovies::make("real-top-red.mov", "-f lavfi -i \"color=c=red:s=64x48:r=10:d=60\" -c:v mpeg4 -pix_fmt yuv420p");
	ASSERT_FALSE(movie.empty());
	start(true);
	pumpFor(1.0);
	drop("fadefolder", {movie});
	ASSERT_TRUE(pumpUntil([&] { return runs("MakeImageLayer3") > 0 && runs("GetFrameValues") > 0; }, 30)) << "the clip plays";
	// The fade in takes the fade seconds (2).
	pumpFor(3.0);

	// The viewer shows the red clip across its middle.
	Placed viewer = raised("QOBA 0.2 VIEWER");
	ASSERT_GT(viewer.width, 0);
	auto red = [](uint32_t pixel) { return near(pixel, 0xFE0000, 40); };
	std::vector<uint32_t> middle = screen(viewer.left + viewer.width / 4, viewer.top + viewer.height / 2, viewer.width / 2, 1,
		[&](const std::vector<uint32_t> &pixels) { return std::all_of(pixels.begin(), pixels.end(), red); });
	EXPECT_TRUE(std::all_of(middle.begin(), middle.end(), red)) << std::hex << "the viewer's middle: " << middle[0];

	// The sound's fade bar: 0.17 wide from x = -0.14, 0.005 high at y = -0.065;
	// probed inside its ends, over the rows around its middle.
	Placed control = raised("QOBA CTRL");
	ASSERT_GT(control.width, 0);
	const uint32_t accent = 0x00C4A8, track = 0x0F2E29;
	const int first = control.column(-0.13), last = control.column(0.02), middleRow = control.row(-0.065);
	const int width = last - first, height = 5;
	// For each column of the bar, whether one of its rows shows `colour`.
	auto columnsShowing = [&](const std::vector<uint32_t> &pixels, uint32_t colour) {
		int count = 0;
		for (int column = 0; column < width; ++column)
			for (int row = 0; row < height; ++row)
				if (near(pixels[size_t(row) * width + column], colour, 12))
				{
					++count;
					break;
				}
		return count;
	};
	auto bar = [&](bool lit) {
		return screen(control.left + first, control.top + middleRow - height / 2, width, height, [&](const std::vector<uint32_t> &pixels) {
			return lit ? columnsShowing(pixels, accent) == width : columnsShowing(pixels, accent) == 0 && columnsShowing(pixels, track) == width;
		});
	};
	struct Step
	{
		const char *trigger;  // fired on the "Audio" toggle; nullptr for the state at launch
		bool lit;
	};
	for (const Step &step : {Step{nullptr, false}, Step{"MakeToggleButton3:turnedOn", true}, Step{"MakeToggleButton3:turnedOff", false},
			 Step{"MakeToggleButton3:turnedOn", true}})
	{
		SCOPED_TRACE(step.trigger ? step.trigger : "at launch");
		if (step.trigger)
			fireNow(step.trigger);
		std::vector<uint32_t> pixels = bar(step.lit);
		if (step.lit)
		{
			EXPECT_EQ(columnsShowing(pixels, accent), width) << "the bar lit along its length";
			screenshot();
		}
		else
		{
			EXPECT_EQ(columnsShowing(pixels, accent), 0) << "no accent over the track";
			EXPECT_EQ(columnsShowing(pixels, track), width) << "the dark track shows along its length";
		}
	}
	stop();
}

}  // namespace
