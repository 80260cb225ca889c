#pragma once
// What the end-to-end tests share: the folder of movies a test drops, the
// control window's layout, and the fixture that finds both windows of the real
// qoba and looks at them, clicks and types as a person would. The movies are
// solid colours (the viewer's colour tells which clip shows) with a white bar
// that crosses the frame as the movie plays (its position tells the movie time).
// Every call is made from the test's thread.

#include "QobaUserSession.h"
#include "ZelXDrive.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace zel::test::e2e
{

namespace fs = std::filesystem;

using Frame = ViewerFrame;

/// The folder: movies of several containers and codecs, with their names
/// ranked in a shuffled order, two types the application does not list, and
/// three broken files that sort last.
struct Folder
{
	fs::path path;
	std::vector<Movie> movies;  ///< listed ones in name order first

	/// The listed movies in name order.
	std::vector<Movie> listed() const
	{
		std::vector<Movie> out;
		for (const Movie &m : movies)
			if (m.listed)
				out.push_back(m);
		std::sort(out.begin(), out.end(), [](const Movie &a, const Movie &b) { return a.name < b.name; });
		return out;
	}
	int indexOf(uint32_t rgb) const
	{
		std::vector<Movie> order = listed();
		for (size_t i = 0; i < order.size(); ++i)
			if (near(order[i].colour.rgb, rgb))
				return int(i);
		return -1;
	}
};


// The control window's layout for its size of 960 x 540 points, as the
// start-up graph arranges it: the rows of toggles, fields and speed buttons,
// the transport buttons on the right; Quit, at the top right, is in QobaUserSession.h.
const Spot atRandomToggle{"the \"at random\" toggle", 253, 317};
const Spot trimToggle{"the \"Trim to\" toggle", 50, 317};
const Spot lengthField{"the clip length field", 180, 315};
const Spot playPauseButton{"the PLAY/PAUSE button", 849, 333};
const Spot previousButton{"the \"←\" button", 624, 401};
const Spot nextButton{"the \"➞\" button", 713, 401};
const Spot lightningButton{"the \"⚡️\" button", 847, 401};
const Spot speed1x{"the \"1x\" button", 257, 428};
const Spot speed2x{"the \"2x\" button", 302, 428};
const Spot speed4x{"the \"4x\" button", 346, 428};
const Spot restingPlace{"an empty place", 480, 515};

class QobaEndToEnd : public ::testing::Test
{
protected:
	void SetUp() override
	{
		const char *display = getenv("DISPLAY");
		if (!display || !*display)
			GTEST_SKIP() << "needs an X display";
		if (system("command -v ffmpeg >/dev/null 2>&1") != 0)
			GTEST_SKIP() << "needs the ffmpeg command to make its movies";
		x = XOpenDisplay(nullptr);
		ASSERT_TRUE(x);
		const char *seedText = getenv("QOBA_E2E_SEED");
		seed = seedText && *seedText ? unsigned(strtoul(seedText, nullptr, 10)) : std::random_device{}();
		RecordProperty("seed", std::to_string(seed));
		printf("QOBA_E2E_SEED=%u\n", seed);
	}
	void TearDown() override
	{
		if (!folder.path.empty())
			fs::remove_all(folder.path.parent_path());
		if (x)
			XCloseDisplay(x);
	}

	static bool waitUntil(double seconds, const std::function<bool()> &done) { return zel::test::waitUntil(seconds, done); }

	Frame look() { return zel::test::lookAtViewer(x, viewer); }
	/// The clip (index in name order) the viewer shows, or -1.
	int clip(const Frame &frame) const { return folder.indexOf(frame.colour); }

	/// A point of the control window's layout, scaled to the window's size.
	void scaled(const Spot &spot, int *px, int *py) { ASSERT_TRUE(zel::test::controlPixel(x, control, spot, px, py)); }
	void click(const Spot &spot)
	{
		int px = 0, py = 0;
		scaled(spot, &px, &py);
		ASSERT_TRUE(ZelXDrive_click(x, control, px, py)) << spot.what;
		sleepFor(0.1);
		// The pointer leaves, so that the widget is drawn as it is, not as hovered.
		scaled(restingPlace, &px, &py);
		ZelXDrive_move(x, control, px, py);
	}
	void key(Window window, const char *name)
	{
		std::string error;
		ASSERT_TRUE(ZelXDrive_key(x, window, name, &error)) << error;
	}
	/// The brightest green of a spot of the control window: a toggle that is
	/// on, and the PLAY/PAUSE button while it reads PLAY, are drawn bright.
	int brightness(const Spot &spot, int halfWidth = 2, int halfHeight = 2)
	{
		ZelXDriveImage image;
		if (!ZelXDrive_pixels(x, control, &image))
			return -1;
		int px = spot.x * image.width / 960, py = spot.y * image.height / 540, best = 0;
		for (int dy = -halfHeight; dy <= halfHeight; ++dy)
			for (int dx = -halfWidth; dx <= halfWidth; ++dx)
				best = std::max(best, int((image.at(std::clamp(px + dx, 0, image.width - 1), std::clamp(py + dy, 0, image.height - 1)) >> 8) & 0xFF));
		return best;
	}
	bool isOn(const Spot &toggle) { return brightness(toggle) > 150; }
	/// The green of the control window's pixels around `spot` (60 × 24 of 960 × 540), row by row.
	std::vector<int> looksOf(const Spot &spot)
	{
		std::vector<int> greens;
		ZelXDriveImage image;
		if (!ZelXDrive_pixels(x, control, &image))
			return greens;
		int px = spot.x * image.width / 960, py = spot.y * image.height / 540;
		int halfWidth = 30 * image.width / 960, halfHeight = 12 * image.height / 540;
		for (int dy = -halfHeight; dy <= halfHeight; ++dy)
			for (int dx = -halfWidth; dx <= halfWidth; ++dx)
				greens.push_back(int((image.at(std::clamp(px + dx, 0, image.width - 1), std::clamp(py + dy, 0, image.height - 1)) >> 8) & 0xFF));
		return greens;
	}
	/// Whether two looks differ in more than a few pixels.
	static bool differ(const std::vector<int> &a, const std::vector<int> &b)
	{
		if (a.empty() || a.size() != b.size())
			return false;
		int changed = 0;
		for (size_t i = 0; i < a.size(); ++i)
			changed += std::abs(a[i] - b[i]) > 24;
		return changed > 8;
	}
	/// Whether the PLAY/PAUSE button reads PLAY (paused): its label covers
	/// about 160 pixels, where PAUSE covers about 220.
	bool readsPlay()
	{
		ZelXDriveImage image;
		if (!ZelXDrive_pixels(x, control, &image))
			return false;
		int px = playPauseButton.x * image.width / 960, py = playPauseButton.y * image.height / 540, covered = 0;
		for (int dy = -15; dy < 15; ++dy)
			for (int dx = -70; dx < 70; ++dx)
				covered += ((image.at(std::clamp(px + dx, 0, image.width - 1), std::clamp(py + dy, 0, image.height - 1)) >> 8) & 0xFF) > 40;
		return covered > 100 && covered < 190;
	}

	/// The bar's speed in viewer pixels per second, over `seconds` of one clip (NAN across a clip change).
	double barSpeed(double seconds = 0.8)
	{
		Frame a = look();
		sleepFor(seconds);
		Frame b = look();
		if (clip(a) < 0 || clip(a) != clip(b) || a.bar < 0 || b.bar < 0 || b.bar < a.bar)
			return NAN;
		return (b.bar - a.bar) / (b.time - a.time);
	}
	/// Waits until the bar's speed satisfies `wanted`; the last speed measured.
	double waitForSpeed(double seconds, const std::function<bool(double)> &wanted)
	{
		double speed = NAN, end = now() + seconds;
		do
		{
			double measured = barSpeed();
			if (!std::isnan(measured))
				speed = measured;
			if (!std::isnan(speed) && wanted(speed))
				break;
		} while (now() < end);
		return speed;
	}
	/// Whether the picture stands still: the same clip and bar over `seconds`.
	bool standsStill(double seconds = 0.8)
	{
		Frame a = look();
		sleepFor(seconds);
		Frame b = look();
		return clip(a) >= 0 && clip(a) == clip(b) && std::abs(a.bar - b.bar) <= 2;
	}

	/// For a person to look at (with QOBA_SCREENSHOT_DIR set): both windows.
	void picture(const char *step) { zel::test::picture(x, viewer, control, step); }

	/// The environment of the program: leak checks on, the known leaks of libraries suppressed.
	static std::vector<std::string> sanitizerEnvironment()
	{
		return {"ASAN_OPTIONS=detect_leaks=1", std::string("LSAN_OPTIONS=suppressions=") + QOBA_LSAN_SUPPRESSIONS + ":print_suppressions=0"};
	}
	/// Quit ends the program cleanly: exit status 0, nothing leaked, no sanitizer report.
	void quit(Program &qoba)
	{
		click(quitButton);
		ASSERT_TRUE(qoba.waitForExit(40)) << "Quit does not end the program\nqoba's log:\n" << qoba.errors();
		EXPECT_EQ(qoba.exitStatus, 0) << qoba.errors();
		std::string errors = qoba.errors();
		EXPECT_EQ(errors.find("LeakSanitizer"), std::string::npos) << errors;
		EXPECT_EQ(errors.find("AddressSanitizer"), std::string::npos) << errors;
		EXPECT_EQ(errors.find("runtime error:"), std::string::npos) << errors;
	}

	Display *x = nullptr;
	unsigned seed = 0;
	Folder folder;
	Window viewer = None, control = None;
};

}  // namespace zel::test::e2e
