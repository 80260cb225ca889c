// The application's top level on its real node classes, on an X display:
// registration from its tables, contexts with their initial values, set-up,
// instance init of its 118 stateful nodes, trigger start (its windows open
// and its start events run), trigger stop, finalisation, and afterwards no
// value it registered left behind. Then playlists of broken files, with and
// without a movie that opens, stepped by the display refresh.

#include "ZelRealTopLevelFixture.h"

#include "ZelHeap.h"
#include "TestMovies.h"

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
};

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

}  // namespace
