// Folders dropped on the application's top level over its real node classes,
// on an X display: through a window, as a file manager drops (XDND), and
// through the drop node's port, set and fired by identifier. The movies are
// made at test time, in folders whose names hold blanks, "é", ":" and, above
// them, a ".".

#include "ZelRealTopLevelFixture.h"

#include "SoundServer.h"
#include "TestMovies.h"
#include "ZelAudioPlatform.h"
#include "ZelHeap.h"
#include "ZelUrl.h"
#include "ZelVideoPlayer.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

const char *viewerTitle = "QOBA 0.2 VIEWER";
const char *controlTitle = "QOBA CTRL";
const std::string notAFolder = "🙁 NOT A FOLDER!";
const std::string noVideos = "🙁 FOLDER HAS NO VIDEOS";

/// A file URL of `path`, escaped as a drop gives it.
std::string urlOf(const fs::path &path)
{
	ZelText escaped = ZelUrl_escapePosixPath(path.c_str());
	ZelRetain(escaped);
	std::string url = std::string("file://") + escaped;
	ZelRelease(escaped);
	return url;
}

class RealDrops : public RealTopLevelFixture
{
protected:
	void SetUp() override
	{
		RealTopLevelFixture::SetUp();
		if (IsSkipped() || HasFatalFailure())
			return;
		root = fs::temp_directory_path() / ("qoba-drops-" + std::to_string(getpid())) / "first.last";
		fs::remove_all(root.parent_path());
		movies = root / "my movies: caf\xC3\xA9";
		second = root / "second";
		empty = root / "no movies";
		for (const fs::path &folder : {movies, second, empty})
			fs::create_directories(folder);
		copyMovie("red", 0.6, movies / "a clip.mov");
		copyMovie("green", 1.3, movies / "b.mov");
		std::ofstream(movies / "broken.mov") << "not a movie";
		copyMovie("blue", 0.9, second / "c.mov");
		std::ofstream(empty / "notes.txt") << "no movie here";
		prepare();
		ASSERT_FALSE(HasFatalFailure());
		registered = ZelHeap_getRegisteredCount();
		start(true);
		if (HasFatalFailure())
			return;
		for (const char *port : {"SelectLatest17:latest", "SelectLatest2:latest", "Add2:sum", "AppendTexts:compositeText", "QODateTimeConverter:dhms"})
			runtime->sink->watchPort(port);
		// A drop is received once the window has rendered; the windows are found by their titles.
		ASSERT_TRUE(pumpUntil([&] { return hasWindowTitled(viewerTitle) && hasWindowTitled(controlTitle); }, 10));
		pumpFor(0.5);
	}
	void TearDown() override
	{
		if (state)
		{
			stop();
			// The players and everything the drops made are gone (and their threads with them).
			EXPECT_TRUE(pumpUntil([&] { return ZelHeap_getRegisteredCount() == registered; }, 10))
				<< ZelHeap_getRegisteredCount() - registered << " values left";
		}
		std::error_code ignored;
		fs::remove_all(root.parent_path(), ignored);
		RealTopLevelFixture::TearDown();
	}

	void copyMovie(const std::string &colour, double seconds, const fs::path &to)
	{
		std::string made = TestMovies::make(colour + "-" + std::to_string(seconds) + ".mov", "-f lavfi -i \"color=c=" + colour + ":s=64x48:r=10:d=" +
															   std::to_string(seconds) + "\" -c:v mpeg4 -pix_fmt yuv420p");
		ASSERT_FALSE(made.empty());
		fs::copy_file(made, to);
	}

	/// The duration the movie library reads for each movie, added up.
	double durationsOf(const std::vector<fs::path> &files)
	{
		double sum = 0;
		onWorker([&] {
			for (const fs::path &file : files)
			{
				ZelVideo player = ZelVideo_make(urlOf(file).c_str(), ZelVideoOptimization_Auto);
				ASSERT_TRUE(player) << file;
				ZelRetain(player);
				sum += ZelVideo_getDuration(player);
				ZelRelease(player);
			}
		});
		return sum;
	}

	/// The summaries a watched output port sent, in order.
	std::vector<std::string> sent(const std::string &port)
	{
		std::vector<std::string> values;
		const std::string prefix = "output Top " + port + " ";
		for (const std::string &line : runtime->sink->records())
			if (line.rfind(prefix, 0) == 0)
				values.push_back(line.substr(line.find("summary=") + 8));
		return values;
	}

	/// The JSON text of a port's value.
	std::string valueOf(const std::string &port)
	{
		std::string json;
		onWorker([&] {
			char *text = QOBADt6FfGx86_64__compositionGetPortValue(state, port.c_str(), 1, 1);
			json = text ? text : "";
			free(text);
		});
		return json;
	}

	/// A drop of `urls` given to a drop node's trigger port and fired by identifier.
	void dropThroughPort(const std::string &node, const std::vector<std::string> &urls)
	{
		std::string json = R"({"position":{"x":0,"y":0},"urls":[)";
		for (size_t i = 0; i < urls.size(); ++i)
			json += (i ? ",\"" : "\"") + urls[i] + "\"";
		json += "]}";
		const std::string port = node + ":dragCompleted";
		onWorker([&] {
			QOBADt6FfGx86_64__compositionSetPortValue(state, port.c_str(), json.c_str(), 1, 0, 0, 1, 1);
			QOBADt6FfGx86_64__compositionFireTriggerPortEvent(state, port.c_str());
		});
	}

	/// A drop of `urls` on the middle of the window titled `title`, as a file manager makes it.
	void dropOnWindow(const char *title, const std::vector<std::string> &urls)
	{
		Window target = windowTitled(title);
		ASSERT_NE(target, None) << title;
		XWindowAttributes attributes;
		ASSERT_TRUE(XGetWindowAttributes(x, target, &attributes));
		int left = 0, top = 0;
		Window child;
		XTranslateCoordinates(x, target, DefaultRootWindow(x), 0, 0, &left, &top, &child);
		std::string list;
		for (const std::string &url : urls)
			list += url + "\r\n";
		ASSERT_TRUE(dragAndDrop(target, left + attributes.width / 2, top + attributes.height / 2, list)) << title;
	}

	fs::path root, movies, second, empty;
	size_t registered = 0;
};

// Each drop: what the status line shows, whether the folder total is made, and
// how many movies become the playlist.
TEST_F(RealDrops, TheFileSystemSaysWhatAFolderIs)
{
	ASSERT_FALSE(HasFatalFailure());
	struct Case
	{
		const char *what;
		bool throughWindow;
		const char *target;  // the drop node or the window's title
		std::vector<std::string> urls;
		std::string status;  // what the drop's event leaves on the status line; "" for a folder with movies
		bool total;          // a folder total follows
	};
	const std::vector<Case> cases = {
		{"a folder below a dotted folder, through the viewer's port", false, "ReceiveFileDrags2", {urlOf(movies)}, "", true},
		{"the same folder through the control window", true, controlTitle, {urlOf(movies)}, "", true},
		{"a movie file", true, viewerTitle, {urlOf(movies / "a clip.mov")}, notAFolder, false},
		{"a folder without movies", false, "ReceiveFileDrags", {urlOf(empty)}, noVideos, false},
		{"a path that is not there", false, "ReceiveFileDrags2", {urlOf(root / "gone")}, notAFolder, false},
		{"several items: the first one counts", true, viewerTitle, {urlOf(empty), urlOf(movies)}, noVideos, false},
	};
	const double total = durationsOf({movies / "a clip.mov", movies / "b.mov"});
	ASSERT_GT(total, 1.8);
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		const size_t statuses = sent("SelectLatest17:latest").size();
		const size_t sums = sent("Add2:sum").size();
		if (c.throughWindow)
			dropOnWindow(c.target, c.urls);
		else
			dropThroughPort(c.target, c.urls);
		if (c.total)
		{
			// The status shows the first clip's source once it loads; the total follows the walk.
			ASSERT_TRUE(pumpUntil([&] { return sent("Add2:sum").size() > sums; }, 20));
			EXPECT_NEAR(std::stod(valueOf("Add2:sum")), total, 1e-6) << "each movie once; the unreadable one adds nothing";
			EXPECT_EQ(sent("Add2:sum").size(), sums + 1);
			EXPECT_EQ(valueOf("CountItemsInList:itemCount"), "3") << "the unreadable movie is in the playlist";
			for (size_t i = statuses; i < sent("SelectLatest17:latest").size(); ++i)
				EXPECT_EQ(sent("SelectLatest17:latest")[i].find("FOLDER"), std::string::npos) << sent("SelectLatest17:latest")[i];
		}
		else
		{
			// The playlist of an earlier drop plays on and sets the status at each clip: the drop's own is among them.
			auto shown = [&] {
				std::vector<std::string> all = sent("SelectLatest17:latest");
				for (size_t i = statuses; i < all.size(); ++i)
					if (all[i].find(c.status) != std::string::npos)
						return true;
				return false;
			};
			EXPECT_TRUE(pumpUntil(shown, 20));
			pumpFor(0.3);
			EXPECT_EQ(sent("Add2:sum").size(), sums) << "no total";
		}
	}
	screenshot();
}

// A second folder dropped while the first one's durations are being read gets a
// total of its own movies only.
TEST_F(RealDrops, ASecondDropDuringAWalkGetsItsOwnTotal)
{
	ASSERT_FALSE(HasFatalFailure());
	for (int i = 0; i < 8; ++i)
		copyMovie("green", 1.3, movies / ("more " + std::to_string(i) + ".mov"));
	const double secondTotal = durationsOf({second / "c.mov"});
	const std::string started = "started Top GetMovieInfo3";
	auto walked = [&] {
		std::vector<std::string> records = runtime->sink->records();
		return std::count(records.begin(), records.end(), started);
	};
	auto placeholders = [&] {
		std::vector<std::string> shown = sent("SelectLatest2:latest");
		return std::count_if(shown.begin(), shown.end(), [](const std::string &s) { return s.find("-------") != std::string::npos; });
	};
	const auto before = placeholders();
	dropThroughPort("ReceiveFileDrags2", {urlOf(movies)});
	// The second drop once the first walk has begun.
	ASSERT_TRUE(pumpUntil([&] { return walked() > 0; }, 20));
	dropThroughPort("ReceiveFileDrags", {urlOf(second)});
	// Each drop shows "-------", each walk's end a total: the last drop's walk ends with a total.
	ASSERT_TRUE(pumpUntil(
		[&] { return placeholders() == before + 2 && sent("SelectLatest2:latest").back().find("-------") == std::string::npos; }, 30));
	pumpFor(1.0);
	EXPECT_NEAR(std::stod(valueOf("Add2:sum")), secondTotal, 1e-6) << "the last total is the second folder's";
	EXPECT_EQ(sent("SelectLatest2:latest").back().find("-------"), std::string::npos) << "its total is shown";
	EXPECT_GE(walked(), 2);
}

// A folder of one coloured movie dropped: the viewer shows the movie's colour,
// read back from the screen in the middle of the viewer window, the overlay's
// elapsed-and-total line follows the frames, and so does the control window's
// time left, which at launch reads the video's.
TEST_F(RealDrops, TheViewerShowsTheDroppedMoviesColour)
{
	ASSERT_FALSE(HasFatalFailure());
	struct Case
	{
		const char *colour;
		uint32_t rgb;
	};
	for (const Case &c : {Case{"red", 0xFF0000}, Case{"blue", 0x0000FF}})
	{
		SCOPED_TRACE(c.colour);
		const fs::path folder = root / (std::string("only ") + c.colour);
		fs::create_directories(folder);
		copyMovie(c.colour, 20, folder / "clip.mov");
		const size_t lines = sent("AppendTexts:compositeText").size();
		const size_t timesLeft = sent("QODateTimeConverter:dhms").size();
		dropThroughPort("ReceiveFileDrags2", {urlOf(folder)});

		Window viewer = windowTitled(viewerTitle);
		ASSERT_NE(viewer, None);
		XWindowAttributes attributes;
		ASSERT_TRUE(XGetWindowAttributes(x, viewer, &attributes));
		int left = 0, top = 0;
		Window child;
		XTranslateCoordinates(x, viewer, DefaultRootWindow(x), 0, 0, &left, &top, &child);
		auto near = [&](uint32_t pixel) {
			for (int shift : {0, 8, 16})
				if (std::abs(int((pixel >> shift) & 0xFF) - int((c.rgb >> shift) & 0xFF)) > 40)
					return false;
			return true;
		};
		// Five points around the middle, all of the movie's colour once its frames arrive.
		const int size = 5;
		std::vector<uint32_t> pixels;
		ASSERT_TRUE(pumpUntil(
			[&] {
				pixels = screen(left + attributes.width / 2 - size / 2, top + attributes.height / 2 - size / 2, size, size,
								[](const std::vector<uint32_t> &) { return true; });
				return std::all_of(pixels.begin(), pixels.end(), near);
			},
			20))
			<< std::hex << "the middle of the viewer shows 0x" << pixels[pixels.size() / 2];

		// Minutes and seconds elapsed, then the movie's 20 s. The clip change sends the new duration beside the
		// elapsed time the old clip's last frame left (and a frame of the old player may still come); from the new
		// clip's first frame on, the frames make the elapsed part grow.
		auto elapsed = [&] {
			std::vector<std::string> texts;
			std::vector<std::string> all = sent("AppendTexts:compositeText");
			for (size_t i = lines; i < all.size(); ++i)
				if (all[i].find(" / 00:20</code>") != std::string::npos && (texts.empty() || texts.back() != all[i]))
					texts.push_back(all[i]);
			return texts;
		};
		std::vector<std::string> texts;
		auto grows = [&] {
			texts = elapsed();
			size_t from = 0;  // after the last step back: the new clip's frames
			for (size_t i = 1; i < texts.size(); ++i)
				if (texts[i] < texts[i - 1])
					from = i;
			return texts.size() - from >= 3;
		};
		EXPECT_TRUE(pumpUntil(grows, 10)) << ::testing::PrintToString(texts);
		EXPECT_EQ(texts.back().size(), std::string("<code>00:00 / 00:20</code>").size()) << texts.back();

		// Whole seconds secondsLeft ("19s" and down); the clip change sets the new movie's whole 20 s first.
		std::vector<int> secondsLeft;
		auto counts = [&] {
			secondsLeft.clear();
			std::vector<std::string> all = sent("QODateTimeConverter:dhms");
			for (size_t i = timesLeft; i < all.size(); ++i)
			{
				int seconds = -1;
				if (sscanf(all[i].c_str(), "<code>%ds</code>", &seconds) == 1 && (secondsLeft.empty() || secondsLeft.back() != seconds))
					secondsLeft.push_back(seconds);
			}
			size_t from = 0;  // from the last step up on: the new movie's frames
			for (size_t i = 1; i < secondsLeft.size(); ++i)
				if (secondsLeft[i] > secondsLeft[i - 1])
					from = i;
			secondsLeft.erase(secondsLeft.begin(), secondsLeft.begin() + long(from));
			return secondsLeft.size() >= 3;
		};
		EXPECT_TRUE(pumpUntil(counts, 10)) << ::testing::PrintToString(sent("QODateTimeConverter:dhms"));
		EXPECT_TRUE(std::is_sorted(secondsLeft.rbegin(), secondsLeft.rend())) << ::testing::PrintToString(secondsLeft);
		EXPECT_LE(secondsLeft.front(), 20);
		EXPECT_GE(secondsLeft.back(), 0);
	}
	screenshot();
}

// With a sound server of the test's own: a dropped movie's tone is heard at the
// level that the fade and the volume give it.
class RealDropsHeard : public RealDrops
{
protected:
	void SetUp() override
	{
		if (!SoundServer::installed())
			GTEST_SKIP() << "no sound server installed (tools/install-deps.sh installs one)";
		server.emplace();
		ASSERT_TRUE(server->ready()) << "the sound server did not start";
		setenv("PULSE_SERVER", server->server().c_str(), 1);
		zel::audio::setBackend(zel::audio::makeLinuxBackend());
		RealDrops::SetUp();
	}
	void TearDown() override
	{
		RealDrops::TearDown();
		unsetenv("PULSE_SERVER");
		server.reset();
	}
	std::optional<SoundServer> server;
};

TEST_F(RealDropsHeard, TheMoviesToneAtTheVolumesGain)
{
	ASSERT_FALSE(HasFatalFailure());
	const fs::path folder = root / "tone";
	fs::create_directories(folder);
	std::string made = TestMovies::make("tone.mov", "-f lavfi -i \"color=c=gray:s=64x48:r=10:d=20\" " + TestMovies::tone(20) +
														" -c:v mpeg4 -pix_fmt yuv420p -c:a pcm_s16le -shortest");
	ASSERT_FALSE(made.empty());
	fs::copy_file(made, folder / "clip.mov");
	dropThroughPort("ReceiveFileDrags2", {urlOf(folder)});
	std::vector<float> samples = server->recordMonitor(4, [&] { pumpFor(4.0); });

	// The fade's and the volume's loudness each scale the sound by their fourth power (at 0.1 and above). The
	// tone is a full-scale sine on the left and a constant 0.5 on the right: an RMS of sqrt(3/8) over both.
	const double fade = std::stod(valueOf("AdjustLoudness2:loudness"));
	const double volume = std::stod(valueOf("AdjustLoudness3:loudness"));
	ASSERT_GE(std::min(fade, volume), 0.1);
	const double expected = std::pow(fade, 4) * std::pow(volume, 4) * std::sqrt(3. / 8.);
	EXPECT_NEAR(SoundServer::loudestRms(samples), expected, 0.1 * expected)
		<< "fade " << fade << ", volume " << volume << ", " << samples.size() << " samples recorded";
}

}  // namespace
