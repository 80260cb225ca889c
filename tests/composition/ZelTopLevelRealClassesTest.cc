// The application's top level on its real node classes, on an X display:
// registration from its tables, contexts with their initial values, set-up,
// instance init of its 118 stateful nodes, trigger start (its windows open
// and its start events run), trigger stop, finalisation, and afterwards no
// value it registered left behind. Then playlists of broken files, with and
// without a movie that opens, stepped by the display refresh; and the pixels
// that both windows draw from their layer lists, the sound's fade bar lit by
// the "Audio" toggle.

#include "ZelRealTopLevelFixture.h"

#include "ZelHeap.h"
#include "TestMovies.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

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

	void fire(const std::string &port)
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
			fire(step.trigger);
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
