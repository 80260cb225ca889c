// A user's session with the real qoba, driven from outside through X as a
// person would: start it, drop a folder of movies made here, watch the first
// clip play, step forward and back, pause and play, change the speed, trim
// the clips, reshuffle, use Space and E, and quit. The movies are solid
// colours (the viewer's colour tells which clip shows) with a white bar that
// crosses the frame as the movie plays (its position tells the movie time).
//
// Each run shuffles which container, codec and colour each name gets, so that
// the first clip and the order differ from run to run; QOBA_E2E_SEED=<n>
// repeats a run. With QOBA_SCREENSHOT_DIR set, each step leaves a picture of
// both windows there.

#include "QobaEndToEnd.h"
#include "SoundServer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace
{

using namespace zel::test;
using namespace zel::test::e2e;

const double clipSeconds = 16;  // every movie's length

Folder makeFolder(unsigned seed)
{
	std::mt19937 random(seed);
	std::vector<Movie> kinds = {
		{"h264", "-c:v libx264 -pix_fmt yuv420p", "-c:a aac"},
		{"prores.mov", "-c:v prores_ks -profile:v 0", "-c:a pcm_s16le"},
		{"mpeg4.avi", "-c:v mpeg4 -q:v 5", "-c:a pcm_s16le"},
		{"vp9 silent", "-c:v libvpx-vp9 -deadline realtime -cpu-used 8 -b:v 300k", ""},
		{"mjpeg odd 5.1.avi", "-c:v mjpeg -q:v 8 -pix_fmt yuvj420p", "-c:a pcm_s16le -ac 6", 321, 181},
		{"scene: part 2", "-c:v libx264 -pix_fmt yuv420p", "-c:a aac"},
		{"café.mov", "-c:v libx264 -pix_fmt yuv420p", "-c:a aac"},
		{"hap.mov", "-c:v hap", ""},
		{"vp9.webm", "-c:v libvpx-vp9 -deadline realtime -cpu-used 8 -b:v 300k", "", 320, 180, false},
		{"mjpeg.mkv", "-c:v mjpeg -q:v 8 -pix_fmt yuvj420p", "-c:a pcm_s16le", 320, 180, false},
	};
	std::vector<Colour> colours = {{"red", 0xFF0000},    {"lime", 0x00FF00},   {"blue", 0x0000FF}, {"yellow", 0xFFFF00},
								   {"magenta", 0xFF00FF}, {"cyan", 0x00FFFF},  {"orange", 0xFFA500}, {"purple", 0x800080},
								   {"teal", 0x008080},    {"olive", 0x808000}};
	std::shuffle(colours.begin(), colours.end(), random);
	std::vector<int> ranks(kinds.size());
	for (size_t i = 0; i < ranks.size(); ++i)
		ranks[i] = int(i);
	std::shuffle(ranks.begin(), ranks.end(), random);

	Folder folder;
	char pattern[] = "/tmp/qoba-e2e-XXXXXX";
	folder.path = fs::path(mkdtemp(pattern)) / "Holiday films";
	fs::create_directories(folder.path);
	for (size_t i = 0; i < kinds.size(); ++i)
	{
		Movie m = kinds[i];
		m.colour = colours[i];
		std::string stem = m.name, extension = ".mp4";
		if (size_t dot = stem.rfind('.'); dot != std::string::npos)
		{
			extension = stem.substr(dot);
			stem = stem.substr(0, dot);
		}
		m.name = std::string(1, char('a' + ranks[i])) + " " + stem + " " + m.colour.name + extension;
		folder.movies.push_back(m);
	}
	zel::test::makeMovies(folder.path, folder.movies, clipSeconds);

	// Broken files, named to come after every movie.
	std::ofstream(folder.path / "zz empty.mp4");
	std::ofstream(folder.path / "zz notes.mp4") << "these are notes, not a movie\n";
	std::ifstream whole(folder.path / folder.listed()[0].name, std::ios::binary);
	std::string head(4096, '\0');
	whole.read(head.data(), std::streamsize(head.size()));
	std::ofstream(folder.path / "zz truncated.mp4", std::ios::binary) << head;
	return folder;
}
TEST_F(QobaEndToEnd, AUsersSessionFromDropToQuit)
{
	folder = makeFolder(seed);
	std::vector<Movie> order = folder.listed();
	ASSERT_GE(order.size(), 8u);
	for (const Movie &m : order)
		printf("  %s\n", m.name.c_str());

	// A sound server with a null sink, where one can be run, so that the sound can be heard.
	std::unique_ptr<SoundServer> sound;
	std::vector<std::string> environment = {"ASAN_OPTIONS=detect_leaks=1",
		std::string("LSAN_OPTIONS=suppressions=") + QOBA_LSAN_SUPPRESSIONS + ":print_suppressions=0"};
	if (SoundServer::installed())
	{
		sound = std::make_unique<SoundServer>();
		if (sound->ready())
			environment.push_back("PULSE_SERVER=" + sound->server());
		else
			sound.reset();
	}

	Program qoba(QOBA_EXECUTABLE, environment);
	auto log = [&] { return "qoba's log:\n" + qoba.errors(); };

	// Start: both windows open; the viewer shows the start picture, no clip.
	viewer = ZelXDrive_waitForWindow(x, viewerTitle, 60);
	control = ZelXDrive_waitForWindow(x, controlTitle, 60);
	ASSERT_TRUE(viewer && control) << "the windows did not open\n" << log();
	// Its light text ("Drop a folder of movies") over a dark ground.
	EXPECT_TRUE(waitUntil(15, [&] { return look().light > 100; })) << "the viewer does not show its start picture";
	EXPECT_EQ(clip(look()), -1) << "before any drop the viewer shows a clip's colour";
	picture("1-start");

	// Clips start at their beginning, so that the bar tells the time in the clip.
	int restX = 0, restY = 0;
	scaled(restingPlace, &restX, &restY);
	ZelXDrive_move(x, control, restX, restY);
	ASSERT_TRUE(waitUntil(20, [&] { return isOn(atRandomToggle); })) << "\"at random\" does not start on";
	click(atRandomToggle);

	// The folder dragged across the viewer and away, by the command-line driver
	// (another X client, as a file manager is): the viewer takes the drag at
	// each position, and without a drop nothing plays.
	std::string drag = std::string("'") + QOBA_DRIVE + "' drag '" + viewerTitle + "' '" + folder.path.string() + "'";
	EXPECT_EQ(system(drag.c_str()), 0) << drag;
	sleepFor(0.5);
	EXPECT_EQ(clip(look()), -1) << "a drag without a drop plays a clip";

	// Drop the folder on the viewer: the first movie by name plays.
	ZelXDriveGeometry geometry;
	ASSERT_TRUE(ZelXDrive_geometry(x, viewer, &geometry));
	ASSERT_TRUE(ZelXDrive_drop(x, viewer, geometry.left + geometry.width / 2, geometry.top + geometry.height / 2,
							   ZelXDrive_fileUri(folder.path.string()) + "\r\n"))
		<< "the viewer did not take the drop";
	Frame first;
	ASSERT_TRUE(waitUntil(20, [&] { return clip(first = look()) == 0; })) << "the first movie, " << order[0].name << ", does not show\n" << log();
	// "at random" is off: it starts at its beginning.
	EXPECT_LT(first.bar, geometry.width / 5) << "the first movie does not start at its beginning";
	double speed1 = waitForSpeed(10, [&](double s) { return s > geometry.width / clipSeconds * 0.6; });
	ASSERT_GT(speed1, 5) << "the first movie does not play";
	// Its bar crosses the viewer in the movie's length.
	EXPECT_NEAR(speed1, geometry.width / clipSeconds, geometry.width / clipSeconds * 0.35);
	if (sound)
	{
		std::vector<float> samples = sound->recordMonitor(2, [] {});
		double level = SoundServer::loudestRms(samples);
		if (order[0].audio.empty())
			EXPECT_LT(level, 0.0003) << order[0].name << " has no sound";
		else  // the 5.1 movie's tone is in its centre channel
			EXPECT_GT(level, 0.001) << order[0].name << " plays its sound";
		// The 5.1 movie's sound is all in its centre channel, which is not mixed into a
		// stereo output (see the README): its level is printed, not checked.
		printf("sound level of %s: %g\n", order[0].name.c_str(), level);
	}
	picture("2-first-clip");

	// ➞ shows the second movie from its start, well before the first one ends; ← the first again.
	Frame before = look();
	ASSERT_EQ(clip(before), 0);
	click(nextButton);
	Frame after;
	ASSERT_TRUE(waitUntil(15, [&] { return clip(after = look()) == 1; })) << "\"➞\" does not show " << order[1].name << "\n" << log();
	EXPECT_LT(after.time - before.time, clipSeconds - 2) << "the second movie came only when the first ended";
	EXPECT_LT(after.bar, geometry.width / 3) << "the second movie starts at its beginning";
	click(previousButton);
	ASSERT_TRUE(waitUntil(15, [&] { return clip(look()) == 0; })) << "\"←\" does not show " << order[0].name << " again\n" << log();
	picture("3-previous");

	// PLAY/PAUSE: the picture stops and the button reads PLAY; again, it plays on and reads PAUSE.
	ASSERT_TRUE(waitUntil(4, [&] { return !standsStill(); }));
	EXPECT_FALSE(readsPlay());
	click(playPauseButton);
	EXPECT_TRUE(waitUntil(15, [&] { return standsStill(); })) << "PAUSE does not stop the picture";
	EXPECT_TRUE(waitUntil(10, [&] { return readsPlay(); })) << "the paused button does not read PLAY";
	picture("4-paused");
	click(playPauseButton);
	EXPECT_TRUE(waitUntil(15, [&] { return !standsStill(); })) << "PLAY does not start the picture again";
	EXPECT_TRUE(waitUntil(10, [&] { return !readsPlay(); })) << "the playing button does not read PAUSE";

	// Speeds: the bar moves twice, then four times as fast.
	double base = geometry.width / clipSeconds;
	click(speed2x);
	double speed2 = waitForSpeed(15, [&](double s) { return s > base * 1.6; });
	EXPECT_NEAR(speed2, base * 2, base * 0.6) << "at 2x";
	click(speed4x);
	double speed4 = waitForSpeed(15, [&](double s) { return s > base * 3.2; });
	EXPECT_NEAR(speed4, base * 4, base * 1.2) << "at 4x";
	picture("5-speed-4x");
	click(speed1x);
	double speedBack = waitForSpeed(15, [&](double s) { return s < base * 1.4; });
	EXPECT_NEAR(speedBack, base, base * 0.4) << "back at 1x";

	// "Trim to" 3 s: each clip plays 3 s and the next follows.
	// The control window answers a click only after the events before it (seconds while
	// clips change): the field is given time to start editing before the typing.
	// The field shows that it edits (or the typing would go nowhere), and then the new length.
	std::vector<int> unedited = looksOf(lengthField);
	click(lengthField);
	waitUntil(10, [&] { return differ(looksOf(lengthField), unedited); });
	for (int i = 0; i < 4; ++i)
		key(control, "BackSpace");
	key(control, "3");
	key(control, "Return");
	EXPECT_TRUE(waitUntil(10, [&] { return differ(looksOf(lengthField), unedited); })) << "the length field does not change to 3";
	click(trimToggle);
	EXPECT_TRUE(waitUntil(15, [&] { return isOn(trimToggle); })) << "\"Trim to\" does not turn on";
	// Whether three clips follow each other within `seconds`, none playing past 3 s of movie.
	auto trimmedClipsFollow = [&](double seconds) {
		std::vector<int> seen;
		double end = now() + seconds;
		int lastBar = -1, startBar = -1, starts = 0;
		bool tooLong = false;
		while (now() < end && starts < 3)
		{
			Frame f = look();
			int c = clip(f);
			if (c >= 0 && (seen.empty() || seen.back() != c || (lastBar >= 0 && f.bar >= 0 && std::abs(f.bar - lastBar) > 50)))
			{
				seen.push_back(c);
				++starts;
				startBar = f.bar;
			}
			else if (starts >= 2 && startBar >= 0 && f.bar - startBar > base * 3.5 + 40)
				tooLong = true;  // a clip seen from its start plays on past 3 s of movie
			lastBar = f.bar;
			sleepFor(0.15);
		}
		return starts >= 3 && !tooLong;
	};
	EXPECT_TRUE(trimmedClipsFollow(20)) << "with \"Trim to\" 3 s, three clips do not follow each other within 20 s\n" << log();
	picture("6-trimmed");

	// "Trim to" off: clips play on past 3 s.
	click(trimToggle);
	EXPECT_TRUE(waitUntil(15, [&] { return !isOn(trimToggle); })) << "\"Trim to\" does not turn off";
	EXPECT_TRUE(waitUntil(25, [&] { return look().bar > geometry.width * 4 / 10; })) << "with \"Trim to\" off, clips stay trimmed";

	// "⚡️" and Space reshuffle: the clip playing is replaced by the first of a new order (a
	// new clip, or a broken file of the folder, on which the picture holds). Both also
	// turn "Trim to", "at random" and "Shuffle playlist" on.
	auto replacesTheClip = [&](const char *what, const std::function<void()> &act) {
		// The control window's clicks can land seconds late while the machine is busy, and
		// the new order's first clip then has to open. So the act comes early in a clip
		// (at most 4 s into it), and the wait lasts until just before that clip would
		// end by itself, which would look like a replacement. A reshuffle may start the
		// very clip that plays, from a random point: that shows as a jump of the bar. Only a
		// start within a few pixels of where the bar would be cannot be told apart; then the
		// act is repeated once.
		auto replaced = [&] {
			Frame last;
			bool playingEarly = waitUntil(clipSeconds * 2 + 8, [&] {
				last = look();
				return clip(last) >= 0 && last.bar > geometry.width / 20 && last.bar < geometry.width / 4 && !standsStill(0.4);
			});
			EXPECT_TRUE(playingEarly) << "no clip plays before " << what << "\n" << log();
			if (!playingEarly)
				return false;
			last = look();
			int playing = clip(last);
			double left = clipSeconds - std::max(0, last.bar) / base - (now() - last.time) - 1;
			act();
			return waitUntil(std::min(20., left), [&] {
				Frame f = look();
				// Another clip, a jump in the movie's time, or a picture that holds.
				double expected = last.bar + base * (f.time - last.time);
				bool done = clip(f) != playing || (f.bar >= 0 && last.bar >= 0 && std::abs(f.bar - expected) > 60) || standsStill(0.6);
				last = f;
				return done;
			});
		};
		EXPECT_TRUE(replaced() || replaced()) << what << " does not replace the clip playing\n" << log();
	};
	replacesTheClip("\"⚡️\"", [&] { click(lightningButton); });
	picture("7-lightning");
	EXPECT_TRUE(trimmedClipsFollow(20)) << "after \"⚡️\", clips are not trimmed to 3 s\n" << log();
	picture("7-lightning-later");
	// Both turned on by "⚡️": off again, so that Space comes after them.
	click(trimToggle);
	click(atRandomToggle);
	EXPECT_TRUE(waitUntil(15, [&] { return !isOn(trimToggle) && !isOn(atRandomToggle); })) << "\"Trim to\" and \"at random\" do not turn off";
	replacesTheClip("Space", [&] { key(viewer, "space"); });

	// The folder dropped again, on the control window this time: it starts afresh. The
	// clips play untrimmed from their start again first, so that the drop can be told
	// from a clip ending.
	EXPECT_TRUE(waitUntil(15, [&] { return isOn(trimToggle) && isOn(atRandomToggle); })) << "Space does not turn \"Trim to\" and \"at random\" on";
	click(trimToggle);
	click(atRandomToggle);
	EXPECT_TRUE(waitUntil(15, [&] { return !isOn(trimToggle) && !isOn(atRandomToggle); })) << "\"Trim to\" and \"at random\" do not turn off";
	replacesTheClip("a drop on the control window", [&] {
		ZelXDriveGeometry c;
		ASSERT_TRUE(ZelXDrive_geometry(x, control, &c));
		EXPECT_TRUE(ZelXDrive_drop(x, control, c.left + c.width / 2, c.top + c.height / 2, ZelXDrive_fileUri(folder.path.string()) + "\r\n"))
			<< "the control window did not take the drop";
	});

	// E shows the logo over the picture; E again hides it.
	int plain = look().light;
	key(viewer, "e");
	EXPECT_TRUE(waitUntil(5, [&] { return look().light > plain + 2000; })) << "E does not show the logo";
	picture("7-logo");
	key(viewer, "e");
	EXPECT_TRUE(waitUntil(5, [&] { return look().light < plain + 500; })) << "a second E does not hide the logo";
	picture("8-playing");

	// Quit ends the program cleanly: exit status 0, nothing leaked, no sanitizer report.
	click(quitButton);
	ASSERT_TRUE(qoba.waitForExit(40)) << "Quit does not end the program\n" << log();
	EXPECT_EQ(qoba.exitStatus, 0) << log();
	std::string errors = qoba.errors();
	EXPECT_EQ(errors.find("LeakSanitizer"), std::string::npos) << errors;
	EXPECT_EQ(errors.find("AddressSanitizer"), std::string::npos) << errors;
	EXPECT_EQ(errors.find("runtime error:"), std::string::npos) << errors;
	// The broken files were met with a log line, not a crash.
	EXPECT_NE(errors.find("zz%20notes.mp4"), std::string::npos) << "the text file named .mp4 is never reported";
}

}  // namespace
