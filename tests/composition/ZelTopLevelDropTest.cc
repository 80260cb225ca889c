// Folders dropped on the application's top level over its real node classes,
// on an X display: through a window, as a file manager drops (XDND), and
// through the drop node's port, set and fired by identifier. The movies are
// made at test time, in folders whose names hold blanks, "é", ":" and, above
// them, a ".". Then keys and clicks given through the X server (XTest): Space,
// E and the arrows in each window, the viewer full screen, the mouse node.

#include "ZelRealTopLevelFixture.h"

#include "SoundServer.h"
#include "TestMovies.h"
#include "ZelAudioPlatform.h"
#include "ZelHeap.h"
#include "ZelUrl.h"
#include "ZelVideoPlayer.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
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
		if (launchedBySetUp)
			launch();
	}
	/// Starts the top level (`beforeTriggers` as RealTopLevelFixture::start has it) and waits for its windows.
	void launch(const std::function<void()> &beforeTriggers = {})
	{
		prepare();
		ASSERT_FALSE(HasFatalFailure());
		registered = ZelHeap_getRegisteredCount();
		start(true, beforeTriggers);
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

	/// How many records so far start with `prefix`.
	int recorded(std::string_view prefix) const { return static_cast<int>(runtime->sink->countPrefix(prefix)); }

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

	/// The texts of a list's JSON value, in order.
	static std::vector<std::string> itemsOf(const std::string &json)
	{
		std::vector<std::string> items;
		for (size_t at = json.find('"'); at != std::string::npos; at = json.find('"', json.find('"', at + 1) + 1))
		{
			std::string item = json.substr(at + 1, json.find('"', at + 1) - at - 1);
			for (size_t slash; (slash = item.find("\\/")) != std::string::npos;)
				item.erase(slash, 1);
			items.push_back(item);
		}
		return items;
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
	bool launchedBySetUp = true;
};

// Each drop: what the status line shows, whether the folder total is made (a
// drop without movies leaves the playing folder's total), and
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
			// The folder that plays on keeps its total: only a drop with movies clears it for its own.
			ASSERT_FALSE(sent("SelectLatest2:latest").empty());
			EXPECT_EQ(sent("SelectLatest2:latest").back().find("-------"), std::string::npos) << sent("SelectLatest2:latest").back();
		}
	}
	screenshot();
}

// A second folder dropped while the first one's durations are being read gets a
// total of its own movies only.
// A drag across the viewer and away again, as a file manager makes it: the
// viewer's drag node fires entered, moved at each further position, and
// exited, in that order; nothing is dropped, so no playlist comes of it.
TEST_F(RealDrops, ADragAcrossTheViewerFiresEnteredMovedAndExitedInOrder)
{
	ASSERT_FALSE(HasFatalFailure());
	Window target = windowTitled(viewerTitle);
	ASSERT_NE(target, None);
	ZelXDriveGeometry geometry;
	ASSERT_TRUE(ZelXDrive_geometry(x, target, &geometry));
	std::vector<ZelXDrivePoint> path;
	for (int step = 1; step <= 3; ++step)
		path.push_back({geometry.left + geometry.width * step / 4, geometry.top + geometry.height / 2});
	const std::string prefix = "output Top ReceiveFileDrags2:drag";
	std::vector<bool> answers;
	ASSERT_TRUE(ZelXDrive_drag(x, target, path, urlOf(movies) + "\r\n", &answers, [] { ZelEventLoop_processEvent(0); }));
	EXPECT_EQ(answers, std::vector<bool>(3, true)) << "the viewer takes the drag";
	ASSERT_TRUE(pumpUntil([&] { return recorded(prefix + "Exited") == 1; }, 5));
	std::vector<std::string> phases;
	for (const std::string &line : runtime->sink->records())
		if (line.rfind(prefix, 0) == 0)
			phases.push_back(line.substr(prefix.size() - 4, line.find(' ', prefix.size()) - prefix.size() + 4));
	EXPECT_EQ(phases, (std::vector<std::string>{"dragEntered", "dragMovedTo", "dragMovedTo", "dragExited"}));
	EXPECT_EQ(recorded("output Top ReceiveFileDrags:drag"), 0) << "the control window saw no drag";
	pumpFor(0.5);
	EXPECT_EQ(valueOf("CycleThroughList2:list"), "null") << "a drag without a drop makes no playlist";
}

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

// A drop made while the windows are there but before their first report (between
// instance init and trigger start) reaches no drop node: the windows refuse it,
// and there is no drop event, no drop's status and no playlist. Once the windows
// have reported, a drop is taken.
class RealDropsBeforeStart : public RealDrops
{
protected:
	RealDropsBeforeStart() { launchedBySetUp = false; }

	/// The top-level windows of the display that take drops (the test's own take none).
	std::vector<Window> dropTargets()
	{
		XSync(x, False);
		std::vector<Window> found;
		Window root, parent, *children = nullptr;
		unsigned count = 0;
		XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count);
		const Atom aware = XInternAtom(x, "XdndAware", False);
		for (unsigned i = 0; i < count; ++i)
		{
			XWindowAttributes attributes;
			Atom type;
			int format;
			unsigned long items, after;
			unsigned char *data = nullptr;
			if (XGetWindowAttributes(x, children[i], &attributes) && attributes.map_state == IsViewable &&
				XGetWindowProperty(x, children[i], aware, 0, 1, False, AnyPropertyType, &type, &format, &items, &after, &data) == Success && data)
				found.push_back(children[i]);
			if (data)
				XFree(data);
		}
		if (children)
			XFree(children);
		return found;
	}
};

TEST_F(RealDropsBeforeStart, ADropBeforeTheWindowsFirstReportIsIgnored)
{
	ASSERT_FALSE(HasFatalFailure());
	int dropped = 0;
	launch([&] {
		std::vector<Window> targets;
		pumpUntil([&] { return (targets = dropTargets()).size() == 2; }, 5);
		ASSERT_EQ(targets.size(), 2u) << "the viewer and the control window, made by instance init";
		for (Window target : targets)
		{
			int left = 0, top = 0;
			Window child;
			XTranslateCoordinates(x, target, DefaultRootWindow(x), 20, 20, &left, &top, &child);
			dropped += dragAndDrop(target, left, top, urlOf(movies) + "\r\n");
		}
	});
	ASSERT_FALSE(HasFatalFailure());
	EXPECT_EQ(dropped, 0) << "nobody listens yet: each window refuses the drop, and the drag source hears so";
	pumpFor(1.0);
	auto completed = [&] {
		return recorded("output Top ReceiveFileDrags:dragCompleted") +
			   recorded("output Top ReceiveFileDrags2:dragCompleted");
	};
	EXPECT_EQ(completed(), 0) << "no drop node fired";
	EXPECT_EQ(valueOf("CycleThroughList2:list"), "null") << "no playlist";
	for (const std::string &status : sent("SelectLatest17:latest"))
		EXPECT_EQ(status.find("FOLDER"), std::string::npos) << status;

	// Now the windows have reported: the same drop is taken.
	dropOnWindow(viewerTitle, {urlOf(movies)});
	EXPECT_TRUE(pumpUntil([&] { return completed() == 1; }, 10));
	EXPECT_TRUE(pumpUntil([&] { return itemsOf(valueOf("CycleThroughList2:list")).size() == 3; }, 10))
		<< valueOf("CycleThroughList2:list");
}

// Keys and the mouse through the X server (XTest), into the window that has the
// keyboard focus or under the pointer, as a person gives them.
class RealInput : public RealDrops
{
protected:
	void SetUp() override
	{
		RealDrops::SetUp();
		if (IsSkipped() || HasFatalFailure())
			return;
		int event, error, major, minor;
		ASSERT_TRUE(XTestQueryExtension(x, &event, &error, &major, &minor)) << "the X server has no XTest";
		runtime->sink->watchPort("ReceiveMouseButtons:pressed");
	}

	/// How often a trigger port (or any port) has sent so far.
	int fired(const std::string &port)
	{
		return recorded("output Top " + port + " ");
	}
	int runs(const std::string &node)
	{
		return recorded("started Top " + node);
	}

	/// The window's content area on the root window: left, top, width, height.
	std::array<int, 4> areaOf(const char *title)
	{
		Window target = windowTitled(title);
		EXPECT_NE(target, None) << title;
		XWindowAttributes attributes = {};
		XGetWindowAttributes(x, target, &attributes);
		int left = 0, top = 0;
		Window child;
		XTranslateCoordinates(x, target, DefaultRootWindow(x), 0, 0, &left, &top, &child);
		return {left, top, attributes.width, attributes.height};
	}

	/// `key` pressed and let go in the window titled `title`, which takes the keyboard focus first.
	void type(const char *title, KeySym key)
	{
		Window target = windowTitled(title);
		ASSERT_NE(target, None) << title;
		XSetInputFocus(x, target, RevertToParent, CurrentTime);
		XSync(x, False);
		pumpFor(0.1);
		const KeyCode code = XKeysymToKeycode(x, key);
		XTestFakeKeyEvent(x, code, True, 0);
		XTestFakeKeyEvent(x, code, False, 0);
		XFlush(x);
	}

	/// A click (button 1) at the point (across, down) of the window titled `title`.
	void click(const char *title, int across, int down)
	{
		const std::array<int, 4> area = areaOf(title);
		XTestFakeMotionEvent(x, -1, area[0] + across, area[1] + down, 0);
		XTestFakeButtonEvent(x, 1, True, 0);
		XTestFakeButtonEvent(x, 1, False, 0);
		XFlush(x);
	}

	/// The viewer window's pixels as the screen shows them.
	std::vector<uint32_t> viewerPixels()
	{
		const std::array<int, 4> area = areaOf(viewerTitle);
		return screen(area[0], area[1], area[2], area[3], [](const std::vector<uint32_t> &) { return true; });
	}
};

// Each key in each window: which key nodes' pressed and released fire. The control
// window's keys reach only its own Space node; the viewer's nodes hear the viewer only,
// and every window while the viewer is full screen.
TEST_F(RealInput, KeysReachOnlyTheNodesOfTheWindowTheyAreTypedIn)
{
	ASSERT_FALSE(HasFatalFailure());
	const std::vector<std::string> nodes = {"ReceiveKeyboardButtons2", "ReceiveKeyboardButtons3", "ReceiveKeyboardButtons4",
		"ReceiveKeyboardButtons5", "ReceiveKeyboardButtons6"};
	struct Case
	{
		const char *window;
		KeySym key;
		std::set<std::string> heard;  // the key nodes that fire
	};
	auto check = [&](const Case &c) {
		SCOPED_TRACE(std::string(c.window) + " " + XKeysymToString(c.key));
		std::map<std::string, int> pressed, released;
		for (const std::string &node : nodes)
		{
			pressed[node] = fired(node + ":pressed");
			released[node] = fired(node + ":released");
		}
		type(c.window, c.key);
		EXPECT_TRUE(pumpUntil([&] {
			return std::all_of(c.heard.begin(), c.heard.end(), [&](const std::string &node) { return fired(node + ":released") > released[node]; });
		}, 5));
		pumpFor(0.5);
		for (const std::string &node : nodes)
		{
			const int expected = c.heard.count(node);
			EXPECT_EQ(fired(node + ":pressed") - pressed[node], expected) << node;
			EXPECT_EQ(fired(node + ":released") - released[node], expected) << node;
		}
	};
	const Case windowed[] = {
		{controlTitle, XK_space, {"ReceiveKeyboardButtons3"}},
		{controlTitle, XK_e, {}},
		{controlTitle, XK_Left, {}},
		{controlTitle, XK_Right, {}},
		{viewerTitle, XK_space, {"ReceiveKeyboardButtons2"}},
		{viewerTitle, XK_e, {"ReceiveKeyboardButtons4"}},
		{viewerTitle, XK_e, {"ReceiveKeyboardButtons4"}},
		{viewerTitle, XK_Left, {"ReceiveKeyboardButtons5"}},
		{viewerTitle, XK_Right, {"ReceiveKeyboardButtons6"}},
		{controlTitle, XK_space, {"ReceiveKeyboardButtons3"}},
	};
	for (const Case &c : windowed)
		check(c);

	// The viewer full screen (Control-F in it): the control window's keys reach the viewer's nodes too.
	Window viewer = windowTitled(viewerTitle);
	ASSERT_NE(viewer, None);
	XSetInputFocus(x, viewer, RevertToParent, CurrentTime);
	XSync(x, False);
	pumpFor(0.2);
	const KeyCode control = XKeysymToKeycode(x, XK_Control_L), f = XKeysymToKeycode(x, XK_f);
	XTestFakeKeyEvent(x, control, True, 0);
	XTestFakeKeyEvent(x, f, True, 0);
	XTestFakeKeyEvent(x, f, False, 0);
	XTestFakeKeyEvent(x, control, False, 0);
	XFlush(x);
	const int screenWidth = DisplayWidth(x, DefaultScreen(x));
	ASSERT_TRUE(pumpUntil([&] { return areaOf(viewerTitle)[2] == screenWidth; }, 5)) << "the viewer went full screen";
	pumpFor(0.3);
	const Case fullScreen[] = {
		{controlTitle, XK_space, {"ReceiveKeyboardButtons2", "ReceiveKeyboardButtons3"}},
		{controlTitle, XK_e, {"ReceiveKeyboardButtons4"}},
		{controlTitle, XK_e, {"ReceiveKeyboardButtons4"}},
	};
	for (const Case &c : fullScreen)
		check(c);
	type(viewerTitle, XK_Escape);
	EXPECT_TRUE(pumpUntil([&] { return areaOf(viewerTitle)[2] < screenWidth; }, 5)) << "Escape ends full screen";
}

// Space in either window restarts the show as the reshuffle button does: a new
// playlist of the dropped folder's movies, the three toggles on, the time left
// read from the clip. The second Space finds the toggles on: they fire nothing,
// and the playlist is remade all the same.
TEST_F(RealInput, SpaceRemakesThePlaylistAndSwitchesTheShowOn)
{
	ASSERT_FALSE(HasFatalFailure());
	dropThroughPort("ReceiveFileDrags", {urlOf(movies)});
	const std::vector<std::string> listed = {urlOf(movies / "a clip.mov"), urlOf(movies / "b.mov"), urlOf(movies / "broken.mov")};
	ASSERT_TRUE(pumpUntil([&] { return itemsOf(valueOf("CycleThroughList2:list")) == listed; }, 10))
		<< "the launch plays the folder in listing order: " << valueOf("CycleThroughList2:list");
	const char *switches[] = {"Switch4:value", "Switch11:value", "Switch3:value", "Switch12:value"};  // at random, shuffle, trim, clip time left
	EXPECT_EQ(valueOf("Switch4:value"), "true") << "at random is on at launch";
	for (const char *port : {"Switch11:value", "Switch3:value", "Switch12:value"})
		EXPECT_EQ(valueOf(port), "false") << port << " at launch";
	EXPECT_EQ(valueOf("SelectInput16:which"), "2") << "the time left is the video's";

	for (const char *window : {viewerTitle, controlTitle})
	{
		SCOPED_TRACE(window);
		const int shuffles = runs("ShuffleList"), spunOff = fired("SpinOffEvent:spunOff"), shuffleOn = fired("MakeToggleButton4:turnedOn");
		type(window, XK_space);
		ASSERT_TRUE(pumpUntil([&] { return fired("SpinOffEvent:spunOff") > spunOff && valueOf("SelectInput16:which") == "1"; }, 10));
		EXPECT_GT(runs("ShuffleList"), shuffles);
		for (const char *port : switches)
			EXPECT_TRUE(pumpUntil([&] { return valueOf(port) == "true"; }, 5)) << port;
		if (window == controlTitle)
			EXPECT_EQ(fired("MakeToggleButton4:turnedOn"), shuffleOn) << "a toggle already on fires nothing";
		// The new playlist: the same three movies.
		std::vector<std::string> items = itemsOf(valueOf("CycleThroughList2:list"));
		std::sort(items.begin(), items.end());
		EXPECT_EQ(items, listed);
		// The pause state and the PLAY/PAUSE label agree.
		EXPECT_EQ(valueOf("Switch8:value") == "true", valueOf("SelectInput14:out") == "\"PLAY\"");
	}
	screenshot();
}

// Space before any folder was dropped: the toggles and the clip time left switch on,
// and no playlist is made.
TEST_F(RealInput, SpaceBeforeAnyDropMakesNoPlaylist)
{
	ASSERT_FALSE(HasFatalFailure());
	const int spunOff = fired("SpinOffEvent:spunOff");
	type(viewerTitle, XK_space);
	for (const char *port : {"Switch4:value", "Switch11:value", "Switch3:value", "Switch12:value"})
		EXPECT_TRUE(pumpUntil([&] { return valueOf(port) == "true"; }, 5)) << port;
	EXPECT_EQ(valueOf("SelectInput16:which"), "1");
	pumpFor(0.5);
	EXPECT_EQ(fired("SpinOffEvent:spunOff"), spunOff);
	EXPECT_EQ(valueOf("CycleThroughList2:list"), "null");
}

// A key held down: Space counts once, E (which repeats while held) on every repeat of
// the X server's autorepeat.
TEST_F(RealInput, AHeldSpaceCountsOnceAHeldERepeats)
{
	ASSERT_FALSE(HasFatalFailure());
	auto hold = [&](KeySym key, double seconds) {
		Window viewer = windowTitled(viewerTitle);
		ASSERT_NE(viewer, None);
		XSetInputFocus(x, viewer, RevertToParent, CurrentTime);
		XSync(x, False);
		pumpFor(0.1);
		const KeyCode code = XKeysymToKeycode(x, key);
		XTestFakeKeyEvent(x, code, True, 0);
		XFlush(x);
		pumpFor(seconds);
		XTestFakeKeyEvent(x, code, False, 0);
		XFlush(x);
		pumpFor(0.5);
	};
	int space = fired("ReceiveKeyboardButtons2:pressed"), e = fired("ReceiveKeyboardButtons4:pressed"), toggles = runs("Switch15");
	hold(XK_space, 1.5);
	EXPECT_EQ(fired("ReceiveKeyboardButtons2:pressed") - space, 1);
	EXPECT_EQ(fired("ReceiveKeyboardButtons2:released"), 1);
	hold(XK_e, 1.5);
	const int repeats = fired("ReceiveKeyboardButtons4:pressed") - e;
	EXPECT_GE(repeats, 3) << "the key repeats while held";
	EXPECT_EQ(runs("Switch15") - toggles, repeats) << "the logo's switch flips on each";
	EXPECT_EQ(fired("ReceiveKeyboardButtons4:released"), 1);
}

// E in the viewer shows the logo over the picture and E again hides it: read back
// from the screen. In the control window E does nothing.
TEST_F(RealInput, EShowsAndHidesTheLogoInTheViewer)
{
	ASSERT_FALSE(HasFatalFailure());
	ASSERT_EQ(valueOf("Switch15:value"), "false") << "the logo is hidden at launch";
	pumpFor(0.5);
	const std::vector<uint32_t> before = viewerPixels();
	auto differing = [&](const std::vector<uint32_t> &pixels) {
		size_t count = 0;
		for (size_t i = 0; i < pixels.size() && i < before.size(); ++i)
			count += pixels[i] != before[i];
		return count;
	};
	type(controlTitle, XK_e);
	pumpFor(0.5);
	EXPECT_EQ(valueOf("Switch15:value"), "false");

	const int renders = runs("RenderLayersToWindow");
	type(viewerTitle, XK_e);
	ASSERT_TRUE(pumpUntil([&] { return valueOf("Switch15:value") == "true" && runs("RenderLayersToWindow") > renders; }, 5));
	std::vector<uint32_t> shown;
	EXPECT_TRUE(pumpUntil([&] { return differing(shown = viewerPixels()) > before.size() / 100; }, 5))
		<< differing(shown) << " of " << before.size() << " pixels changed";
	screenshot();

	type(viewerTitle, XK_e);
	ASSERT_TRUE(pumpUntil([&] { return valueOf("Switch15:value") == "false"; }, 5));
	std::vector<uint32_t> hidden;
	EXPECT_TRUE(pumpUntil([&] { return differing(hidden = viewerPixels()) == 0; }, 5))
		<< differing(hidden) << " pixels differ from the viewer before the logo";
}

// Clicks in the control window fire the mouse node's pressed and released, with the
// point, and change nothing else; clicks in the viewer don't reach it. Releases that
// come while one waits for the node are dropped: one waiting release at most.
TEST_F(RealInput, TheMouseNodeHearsTheControlWindowAndChangesNothing)
{
	ASSERT_FALSE(HasFatalFailure());
	const char *states[] = {"Switch8:value", "Switch15:value", "Switch11:value", "Switch3:value", "Switch4:value", "Switch12:value",
		"CycleThroughList2:list", "SelectLatest17:latest"};
	std::map<std::string, std::string> launch;
	for (const char *port : states)
		launch[port] = valueOf(port);
	// A corner of the control window holds no widget.
	const std::array<int, 4> control = areaOf(controlTitle);
	int pressed = fired("ReceiveMouseButtons:pressed"), released = fired("ReceiveMouseButtons:released");
	click(controlTitle, 4, control[3] - 4);
	ASSERT_TRUE(pumpUntil([&] { return fired("ReceiveMouseButtons:released") > released; }, 5));
	EXPECT_EQ(fired("ReceiveMouseButtons:pressed"), pressed + 1);
	EXPECT_EQ(fired("ReceiveMouseButtons:released"), released + 1);
	ZelPoint2d point = {NAN, NAN};
	std::vector<std::string> points;
	for (const std::string &line : runtime->sink->records())
		if (line.rfind("output Top ReceiveMouseButtons:pressed ", 0) == 0)
			points.push_back(line);
	ASSERT_FALSE(points.empty());
	EXPECT_EQ(sscanf(points.back().c_str() + points.back().find("summary=") + 8, "%f, %f", &point.x, &point.y), 2) << points.back();
	EXPECT_NEAR(point.x, -1, 0.05) << "the left edge";
	EXPECT_LT(point.y, 0) << "the lower half";

	pressed = fired("ReceiveMouseButtons:pressed");
	released = fired("ReceiveMouseButtons:released");
	const std::array<int, 4> viewer = areaOf(viewerTitle);
	click(viewerTitle, viewer[2] / 2, viewer[3] / 2);
	pumpFor(0.5);
	EXPECT_EQ(fired("ReceiveMouseButtons:pressed"), pressed) << "the viewer's clicks are not the mouse node's";
	EXPECT_EQ(fired("ReceiveMouseButtons:released"), released);
	for (const char *port : states)
		EXPECT_EQ(valueOf(port), launch[port]) << port;

	// While an event of the test's own holds the node, four clicks: the four presses wait their turn,
	// the first release waits and the three after it are dropped.
	const uint64_t mouseNode = 76;
	const int droppedBefore = recorded("eventDropped Top ReceiveMouseButtons:released");
	pressed = fired("ReceiveMouseButtons:pressed");
	released = fired("ReceiveMouseButtons:released");
	zelLockNode(state, mouseNode, zelGetNextEventId(state));
	for (int i = 0; i < 4; ++i)
	{
		click(controlTitle, 4, control[3] - 4);
		pumpFor(0.1);
	}
	const bool dropped = pumpUntil(
		[&] { return recorded("eventDropped Top ReceiveMouseButtons:released") - droppedBefore == 3; }, 5);
	EXPECT_EQ(fired("ReceiveMouseButtons:pressed"), pressed) << "nothing passes while the node is held";
	zelUnlockNode(state, mouseNode);
	EXPECT_TRUE(dropped);
	EXPECT_TRUE(pumpUntil([&] { return fired("ReceiveMouseButtons:pressed") == pressed + 4; }, 5));
	pumpFor(0.5);
	EXPECT_EQ(fired("ReceiveMouseButtons:released"), released + 1);
	for (const char *port : states)
		EXPECT_EQ(valueOf(port), launch[port]) << port;
}

}  // namespace
