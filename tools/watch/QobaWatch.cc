// qoba-watch: reads what a player shows and plays from outside it, on one
// clock (CLOCK_MONOTONIC): the window's pixels polled on the display of
// $DISPLAY, the default sink's monitor recorded on the sound server of
// $PULSE_SERVER. Exit status 0 on success; 1 with a line on standard error
// when the measurement failed; 2 for a wrong command line.
//
// Both commands that watch a player's window take the movie's picture to be the
// whole window, or W x H pixels at its top-left corner with --width and
// --height (a player whose window is larger than its picture).
//
//   qoba-watch frames "<title>" [--every MS] [--timeout S] [--width W --height H]
//       Reads the frame code of the benchmark movies (ZelWatchAnalysis.h) in
//       the window every MS milliseconds (default 2) and prints
//       "frame <time> <number>" each time the number shown changes, until the
//       window goes or the process is ended; "window <width> <height>" first
//       and whenever the window's size changes.
//   qoba-watch sync "<title>" [--pairs N] [--skip N] [--period S] [--timeout S] [--every MS] [--width W --height H]
//       For a movie with a white flash and a click each period (default 1 s):
//       records the sink and polls the middle of the picture from the start,
//       waits up to S seconds (default 60) for the first flash, goes on for
//       N + skip + 1 periods (defaults 20 and 2), then pairs each flash with
//       its click and prints one line "sync pairs=... median_ms=... offsets_ms=..."
//       (positive: the sound is late). The first `skip` flashes are left out.
//   qoba-watch check [--delay MS] [--pairs N] [--period S]
//       The same measurement on a known case: a window of its own flashed and
//       its own click played MS milliseconds after each flash (default 0);
//       prints the "sync" line with expected_ms=MS.
//   qoba-watch onsets <rate>
//       Prints the onsets (seconds from the first sample) of the clicks in
//       32-bit float mono samples read from standard input, as found in a
//       recording (for checking a movie's sound, decoded by ffmpeg).

#include "ZelWatchAnalysis.h"
#include "ZelWatchSound.h"
#include "ZelXDrive.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <time.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace
{

constexpr int SoundRate = 48000;

int usage()
{
	fprintf(stderr,
			"usage: qoba-watch frames \"<title>\" [--every MS] [--timeout S] [--width W --height H]\n"
			"       qoba-watch sync \"<title>\" [--pairs N] [--skip N] [--period S] [--timeout S] [--every MS] [--width W --height H]\n"
			"       qoba-watch check [--delay MS] [--pairs N] [--period S]\n"
			"       qoba-watch onsets <rate>\n");
	return 2;
}

int fail(const std::string &message)
{
	fprintf(stderr, "qoba-watch: %s\n", message.c_str());
	return 1;
}

/// --name value pairs, each name one of `allowed`, each value a number.
bool parseOptions(const std::vector<std::string> &arguments, const std::vector<std::string> &allowed, std::map<std::string, double> *options)
{
	for (size_t i = 0; i < arguments.size(); i += 2)
	{
		const std::string &name = arguments[i];
		if (name.rfind("--", 0) != 0 || i + 1 >= arguments.size())
			return false;
		bool known = false;
		for (const std::string &a : allowed)
			known = known || a == name.substr(2);
		char *end = nullptr;
		double value = strtod(arguments[i + 1].c_str(), &end);
		if (!known || end == arguments[i + 1].c_str() || *end != 0 || !std::isfinite(value) || value < 0)
			return false;
		(*options)[name.substr(2)] = value;
	}
	return true;
}

void sleepUntil(double time)
{
	timespec until;
	until.tv_sec = time_t(time);
	until.tv_nsec = long((time - double(until.tv_sec)) * 1e9);
	while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR)
	{
	}
}

/// Reads rectangles of what the screen shows (the root window: whatever window is on top there).
class ScreenReader
{
public:
	explicit ScreenReader(Display *x) : x_(x) {}

	/// The brightness ((r + g + b) / 3) of each pixel of the rectangle, rows from the top, and the
	/// interval in which the server read them; false when the rectangle is off the screen.
	bool read(int left, int top, int width, int height, std::vector<uint8_t> *levels, double *start, double *end)
	{
		*start = ZelWatch_now();
		XImage *image = XGetImage(x_, DefaultRootWindow(x_), left, top, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
		*end = ZelWatch_now();
		if (!image)
			return false;
		levels->resize(size_t(width) * height);
		for (int row = 0; row < height; ++row)
			for (int column = 0; column < width; ++column)
			{
				unsigned long pixel = XGetPixel(image, column, row);
				(*levels)[size_t(row) * width + column] = uint8_t((((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF)) / 3);
			}
		XDestroyImage(image);
		return true;
	}

private:
	Display *x_;
};

/// Errors of requests about a window that went away are not fatal: the reads say so.
int ignoreErrors(Display *, XErrorEvent *)
{
	return 0;
}

/// A window found by title, and where it is now (read again every half second); the movie's picture in it.
class WatchedWindow
{
public:
	/// The picture is `pictureWidth` x `pictureHeight` at the window's top-left corner (0: as wide or as tall as the window).
	WatchedWindow(Display *x, unsigned long window, int pictureWidth, int pictureHeight)
		: x_(x), window_(window), pictureWidth_(pictureWidth), pictureHeight_(pictureHeight)
	{
	}

	/// The window's place on the screen, and the picture's; false once the window is gone or unmapped.
	bool geometry(ZelXDriveGeometry *window, ZelXDriveGeometry *picture)
	{
		double now = ZelWatch_now();
		if (now - checked_ > 0.5 || !valid_)
		{
			XWindowAttributes attributes;
			valid_ = XGetWindowAttributes(x_, window_, &attributes) && attributes.map_state == IsViewable &&
					 ZelXDrive_geometry(x_, window_, &geometry_);
			checked_ = now;
		}
		*window = geometry_;
		*picture = geometry_;
		if (pictureWidth_ > 0)
			picture->width = pictureWidth_;
		if (pictureHeight_ > 0)
			picture->height = pictureHeight_;
		return valid_;
	}

private:
	Display *x_;
	unsigned long window_;
	int pictureWidth_, pictureHeight_;
	ZelXDriveGeometry geometry_;
	bool valid_ = false;
	double checked_ = 0;
};

/// Polls at a fixed period; a poll that comes late moves the next ones on rather than catching up.
class Ticker
{
public:
	explicit Ticker(double period) : period_(period), next_(ZelWatch_now()) {}
	void wait()
	{
		next_ += period_;
		double now = ZelWatch_now();
		if (next_ < now)
			next_ = now;
		else
			sleepUntil(next_);
	}

private:
	double period_;
	double next_;
};

int frames(Display *x, const std::string &title, const std::map<std::string, double> &options)
{
	double every = options.count("every") ? options.at("every") / 1000 : 0.002;
	double timeout = options.count("timeout") ? options.at("timeout") : 30;
	unsigned long window = ZelXDrive_waitForWindow(x, title, timeout);
	if (!window)
		return fail("no window titled \"" + title + "\" was mapped within " + std::to_string(int(timeout)) + " s");
	WatchedWindow watched(x, window, int(options.count("width") ? options.at("width") : 0), int(options.count("height") ? options.at("height") : 0));
	ScreenReader reader(x);
	std::vector<uint8_t> top, bottom;
	int shown = -1, width = 0, height = 0;
	Ticker ticker(every);
	ZelXDriveGeometry geometry, picture;
	while (watched.geometry(&geometry, &picture))
	{
		if (geometry.width != width || geometry.height != height)
		{
			width = geometry.width;
			height = geometry.height;
			printf("window %d %d\n", width, height);
			fflush(stdout);
		}
		int topRow, bottomRow;
		ZelWatch_codeRows(picture.height, &topRow, &bottomRow);
		int codeWidth = ZelWatch_codeWidth(picture.width);
		double start, end, ignored;
		if (!reader.read(picture.left, picture.top + topRow, codeWidth, 1, &top, &start, &ignored) ||
			!reader.read(picture.left, picture.top + bottomRow, codeWidth, 1, &bottom, &ignored, &end))
			break;
		int frame = ZelWatch_decodeFrame(top.data(), bottom.data(), picture.width);
		if (frame >= 0 && frame != shown)
		{
			shown = frame;
			printf("frame %.6f %d\n", (start + end) / 2, frame);
			fflush(stdout);
		}
		ticker.wait();
	}
	return 0;
}

struct SyncOptions
{
	int pairs = 20;
	int skip = 2;
	double period = 1;
	double timeout = 60;
	double every = 0.002;
	int pictureWidth = 0, pictureHeight = 0;  // 0: the window's
	double expected = NAN;					  // the known offset of a check, in seconds
};

/// Polls the window's middle and records the sink until enough flashes have passed; pairs and prints.
int measureSync(Display *x, const std::string &title, const SyncOptions &options, ZelWatchRecorder &recorder)
{
	double deadline = ZelWatch_now() + options.timeout;
	unsigned long window = ZelXDrive_waitForWindow(x, title, options.timeout);
	if (!window)
		return fail("no window titled \"" + title + "\" was mapped within " + std::to_string(int(options.timeout)) + " s");
	WatchedWindow watched(x, window, options.pictureWidth, options.pictureHeight);
	ScreenReader reader(x);
	std::vector<ZelWatchPoll> polls;
	std::vector<uint8_t> levels;
	const int box = 16;
	double firstFlash = NAN, end = INFINITY;
	Ticker ticker(options.every);
	ZelXDriveGeometry geometry, picture;
	while (ZelWatch_now() < end)
	{
		if (!watched.geometry(&geometry, &picture))
			return fail("the window \"" + title + "\" went away during the measurement");
		ZelWatchPoll poll;
		if (!reader.read(picture.left + picture.width / 2 - box / 2, picture.top + picture.height / 2 - box / 2, box, box, &levels, &poll.start,
						 &poll.end))
			return fail("can't read the pixels of \"" + title + "\"");
		double sum = 0;
		for (uint8_t level : levels)
			sum += level;
		poll.level = sum / double(levels.size());
		if (std::isnan(firstFlash) && poll.level > 128 && !polls.empty() && polls.back().level <= 128)
		{
			firstFlash = poll.end;
			// A click may come up to half a period after its flash.
			end = firstFlash + (options.skip + options.pairs + 1) * options.period;
		}
		polls.push_back(poll);
		if (std::isnan(firstFlash) && ZelWatch_now() > deadline)
			return fail("no flash was seen in \"" + title + "\" within " + std::to_string(int(options.timeout)) + " s");
		ticker.wait();
	}
	// The recorder receives its samples in fragments: wait until they reach the end of the polls.
	ZelWatchRecorder::Recording recording;
	for (int i = 0; i < 40; ++i)
	{
		recording = recorder.recording();
		if (recording.placements > 0 && recording.firstSampleTime + double(recording.samples.size()) / SoundRate > end)
			break;
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
	}
	recorder.stop();
	if (recording.placements == 0)
		return fail("the sound server gave no timing for the recording");
	if (recording.overflowed)
		return fail("the sound server dropped part of the recording: its times would be wrong");

	std::vector<double> sounds = ZelWatch_soundOnsets(recording.samples, SoundRate, recording.firstSampleTime, 0.3 * options.period);
	std::vector<ZelWatchEdge> flashes = ZelWatch_flashOnsets(polls, 0.3 * options.period);
	ZelWatchPairs pairs = ZelWatch_pair(flashes, sounds, options.period / 2);
	std::vector<double> kept;
	for (size_t i = 0; i < pairs.offsets.size() && int(kept.size()) < options.pairs; ++i)
		if (pairs.flashTimes[i] > firstFlash + (options.skip - 0.5) * options.period)
			kept.push_back(pairs.offsets[i]);
	double uncertainty = 0;
	for (const ZelWatchEdge &flash : flashes)
		uncertainty = std::max(uncertainty, flash.uncertainty);
	ZelWatchSummary summary = ZelWatch_summarize(kept);
	std::string offsets;
	for (double offset : kept)
	{
		char text[32];
		snprintf(text, sizeof text, "%s%.1f", offsets.empty() ? "" : ",", offset * 1e3);
		offsets += text;
	}
	printf("sync pairs=%zu median_ms=%.1f q1_ms=%.1f q3_ms=%.1f min_ms=%.1f max_ms=%.1f flashes=%zu sounds=%zu unpaired_flashes=%zu "
		   "unpaired_sounds=%zu flash_uncertainty_ms=%.1f placement_spread_ms=%.2f sink_latency_ms=%.1f",
		   summary.count, summary.median * 1e3, summary.lowerQuartile * 1e3, summary.upperQuartile * 1e3, summary.minimum * 1e3, summary.maximum * 1e3,
		   flashes.size(), sounds.size(), pairs.unpairedFlashes, pairs.unpairedSounds, uncertainty * 1e3, recording.placementSpread * 1e3,
		   recording.sinkLatency * 1e3);
	if (!std::isnan(options.expected))
		printf(" expected_ms=%.1f", options.expected * 1e3);
	printf(" offsets_ms=%s\n", offsets.c_str());
	fflush(stdout);
	if (kept.empty())
		return fail(sounds.empty() ? "no click was heard on the sink" : "no flash could be paired with a click");
	return 0;
}

SyncOptions syncOptions(const std::map<std::string, double> &options)
{
	SyncOptions sync;
	if (options.count("pairs"))
		sync.pairs = std::max(1, int(options.at("pairs")));
	if (options.count("skip"))
		sync.skip = int(options.at("skip"));
	if (options.count("period") && options.at("period") > 0.1)
		sync.period = options.at("period");
	if (options.count("timeout"))
		sync.timeout = options.at("timeout");
	if (options.count("every") && options.at("every") > 0)
		sync.every = options.at("every") / 1000;
	sync.pictureWidth = int(options.count("width") ? options.at("width") : 0);
	sync.pictureHeight = int(options.count("height") ? options.at("height") : 0);
	return sync;
}

int sync(Display *x, const std::string &title, const std::map<std::string, double> &options)
{
	ZelWatchRecorder recorder;
	std::string error;
	if (!recorder.start(SoundRate, &error))
		return fail(error);
	return measureSync(x, title, syncOptions(options), recorder);
}

/// The known case: a window of this program flashed each period, and a click played `delay` after each flash.
int check(Display *x, const std::map<std::string, double> &options)
{
	SyncOptions sync = syncOptions(options);
	sync.period = options.count("period") ? sync.period : 0.5;
	sync.skip = 4;  // the click stream's timing settles over its first second or two
	sync.timeout = 10;
	sync.expected = options.count("delay") ? options.at("delay") / 1000 : 0;
	if (sync.expected >= sync.period / 2)
		return fail("the delay must be under half the period");
	const std::string title = "qoba-watch check";

	Display *own = XOpenDisplay(nullptr);
	if (!own)
		return fail("can't open the X display a second time");
	XSetWindowAttributes attributes = {};
	attributes.override_redirect = True;
	attributes.background_pixel = BlackPixel(own, DefaultScreen(own));
	Window window = XCreateWindow(own, DefaultRootWindow(own), 0, 0, 320, 180, 0, CopyFromParent, InputOutput, CopyFromParent,
								  CWOverrideRedirect | CWBackPixel, &attributes);
	XStoreName(own, window, title.c_str());
	XMapRaised(own, window);
	GC gc = XCreateGC(own, window, 0, nullptr);
	XSync(own, False);

	ZelWatchRecorder recorder;
	ZelWatchClickPlayer player;
	std::string error;
	if (!recorder.start(SoundRate, &error) || !player.start(SoundRate, &error))
	{
		XCloseDisplay(own);
		return fail(error);
	}
	const int flashCount = sync.skip + sync.pairs + 2;
	double first = ZelWatch_now() + 1.0;
	for (int k = 0; k < flashCount; ++k)
		player.clickAt(first + k * sync.period + sync.expected);
	std::thread flasher([&] {
		for (int k = 0; k < flashCount; ++k)
		{
			double at = first + k * sync.period;
			sleepUntil(at);
			XSetForeground(own, gc, WhitePixel(own, DefaultScreen(own)));
			XFillRectangle(own, window, gc, 0, 0, 320, 180);
			XSync(own, False);
			sleepUntil(at + 2.0 / 30);
			XSetForeground(own, gc, BlackPixel(own, DefaultScreen(own)));
			XFillRectangle(own, window, gc, 0, 0, 320, 180);
			XSync(own, False);
		}
	});
	int status = measureSync(x, title, sync, recorder);
	flasher.join();
	player.stop();
	XFreeGC(own, gc);
	XDestroyWindow(own, window);
	XCloseDisplay(own);
	return status;
}

int onsets(const std::string &rateText)
{
	char *end = nullptr;
	double rate = strtod(rateText.c_str(), &end);
	if (end == rateText.c_str() || *end != 0 || !(rate > 0))
		return usage();
	std::vector<float> samples;
	float buffer[4096];
	size_t got;
	while ((got = fread(buffer, sizeof(float), 4096, stdin)) > 0)
		samples.insert(samples.end(), buffer, buffer + got);
	for (double onset : ZelWatch_soundOnsets(samples, rate, 0, 0.3))
		printf("%.6f\n", onset);
	return 0;
}

}  // namespace

int main(int argc, char **argv)
{
	if (argc < 2)
		return usage();
	std::string command = argv[1];
	std::vector<std::string> rest(argv + 2, argv + argc);
	if (command == "onsets")
		return rest.size() == 1 ? onsets(rest[0]) : usage();

	std::map<std::string, double> options;
	std::string title;
	if (command == "frames" || command == "sync")
	{
		if (rest.empty())
			return usage();
		title = rest[0];
		rest.erase(rest.begin());
	}
	else if (command != "check")
		return usage();
	std::vector<std::string> allowed = command == "frames" ? std::vector<std::string>{"every", "timeout", "width", "height"}
									   : command == "sync" ? std::vector<std::string>{"pairs", "skip", "period", "timeout", "every", "width", "height"}
														   : std::vector<std::string>{"delay", "pairs", "period"};
	if (!parseOptions(rest, allowed, &options))
		return usage();

	XInitThreads();
	Display *x = XOpenDisplay(nullptr);
	if (!x)
	{
		const char *name = getenv("DISPLAY");
		return fail(std::string("can't open the X display \"") + (name ? name : "") + "\"");
	}
	XSetErrorHandler(ignoreErrors);
	int status = command == "frames" ? frames(x, title, options) : command == "sync" ? sync(x, title, options) : check(x, options);
	XCloseDisplay(x);
	return status;
}
