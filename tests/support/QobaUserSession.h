#pragma once
// The real qoba as a user meets it, for the tests that run the whole program
// (the end-to-end session, the installed program): movies made with the
// ffmpeg command, each one colour with a white bar that crosses the frame as
// the movie plays (the colour tells which clip shows, the bar's position the
// movie time); the program started from a working directory of the test's
// choice with its standard error kept in a file; and what the viewer window
// shows, read back from its pixels through X.

#include "ZelXDrive.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace zel::test
{

const char *const viewerTitle = "QOBA 0.2 VIEWER";
const char *const controlTitle = "QOBA CTRL";

inline double now()
{
	return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
inline void sleepFor(double seconds)
{
	std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

/// Waits up to `seconds` for `done`, checking every 100 ms.
inline bool waitUntil(double seconds, const std::function<bool()> &done)
{
	double end = now() + seconds;
	while (!done())
	{
		if (now() > end)
			return false;
		sleepFor(0.1);
	}
	return true;
}

struct Colour
{
	const char *name;  ///< ffmpeg's name
	uint32_t rgb;
};

/// Whether two colours (0xRRGGBB) are within `tolerance` in every channel.
inline bool near(uint32_t a, uint32_t b, int tolerance = 48)
{
	for (int shift = 0; shift <= 16; shift += 8)
		if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance)
			return false;
	return true;
}

/// One movie of a folder: how ffmpeg makes it and the colour it shows.
struct Movie
{
	std::string name;
	std::string video;  ///< ffmpeg's video options
	std::string audio;  ///< ffmpeg's audio options, empty for none
	int width = 320, height = 180;
	bool listed = true;  ///< of a type the application lists
	Colour colour{};
};

/// Makes every movie in `folder` with the ffmpeg command, all at once, each
/// `seconds` long, at 30 frames a second (with a 330 Hz tone where it has sound).
/// A movie that is missing or nearly empty afterwards fails the test.
inline void makeMovies(const std::filesystem::path &folder, const std::vector<Movie> &movies, double seconds)
{
	std::string script;
	for (const Movie &m : movies)
	{
		std::ostringstream command;
		command << "ffmpeg -nostdin -loglevel error -y -filter_complex \"color=c=" << m.colour.name << ":s=" << m.width << "x" << m.height
				<< ":r=30:d=" << seconds << "[bg];color=c=white:s=10x" << m.height / 3 << ":r=30:d=" << seconds
				<< "[bar];[bg][bar]overlay=x='t*" << m.width << "/" << seconds << "':y=H-h:shortest=1\"";
		if (!m.audio.empty())
			command << " -f lavfi -i sine=f=330:d=" << seconds << ":sample_rate=48000 " << m.audio << " -shortest";
		else
			command << " -an";
		command << " " << m.video << " '" << (folder / m.name).string() << "' &\n";
		script += command.str();
	}
	script += "wait\n";
	EXPECT_EQ(system(script.c_str()), 0) << script;
	for (const Movie &m : movies)
	{
		std::error_code error;
		auto size = std::filesystem::file_size(folder / m.name, error);
		EXPECT_GT(error ? 0u : size, 1000u) << m.name;
	}
}

/// The program, started from `workingDirectory` with the environment of this
/// process and `environment` added, its standard input and output on
/// /dev/null and its standard error in a file. Killed when it goes.
class Program
{
public:
	Program(const std::string &executable, const std::vector<std::string> &environment, const std::string &workingDirectory = "/")
	{
		char pattern[] = "/tmp/qoba-session-stderr-XXXXXX";
		int err = mkstemp(pattern);
		errPath = pattern;
		// Everything the child needs is made before the fork: only exec follows it.
		std::vector<std::string> env;
		for (char **e = environ; *e; ++e)
			env.push_back(*e);
		env.insert(env.end(), environment.begin(), environment.end());
		std::vector<char *> envp;
		for (std::string &s : env)
			envp.push_back(s.data());
		envp.push_back(nullptr);
		std::string path = executable;
		std::string directory = workingDirectory;
		char *argv[] = {path.data(), nullptr};
		pid = fork();
		if (pid == 0)
		{
			int null = open("/dev/null", O_RDWR);
			dup2(null, 0);
			dup2(null, 1);
			dup2(err, 2);
			if (chdir(directory.c_str()) != 0)
				_exit(126);
			execve(argv[0], argv, envp.data());
			_exit(127);
		}
		close(err);
	}
	~Program()
	{
		if (pid > 0)
		{
			kill(pid, SIGKILL);
			waitpid(pid, nullptr, 0);
		}
		unlink(errPath.c_str());
	}
	Program(const Program &) = delete;
	Program &operator=(const Program &) = delete;

	bool running()
	{
		int status;
		if (pid > 0 && waitpid(pid, &status, WNOHANG) == pid)
		{
			pid = -1;
			exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
		}
		return pid > 0;
	}
	/// Waits for the end; false when it did not come in time (the program is killed when this goes).
	bool waitForExit(double seconds)
	{
		double end = now() + seconds;
		while (running())
		{
			if (now() > end)
				return false;
			sleepFor(0.05);
		}
		return true;
	}
	/// Everything it has written on its standard error so far.
	std::string errors() const
	{
		std::ifstream in(errPath);
		std::stringstream text;
		text << in.rdbuf();
		return text.str();
	}

	pid_t pid = -1;
	int exitStatus = -1;

private:
	std::string errPath;
};

/// A point of the control window's layout for its size of 960 x 540 points,
/// as the start-up graph arranges it.
struct Spot
{
	const char *what;
	int x, y;
};
const Spot quitButton{"the \"Quit\" button", 903, 43};

/// Where `spot` is, in pixels from the control window's top-left corner, at
/// the window's size now; false when the window's geometry can't be read.
inline bool controlPixel(Display *x, Window control, const Spot &spot, int *px, int *py)
{
	ZelXDriveGeometry geometry;
	if (!ZelXDrive_geometry(x, control, &geometry))
		return false;
	*px = spot.x * geometry.width / 960;
	*py = spot.y * geometry.height / 540;
	return true;
}

/// For a person to look at: both windows as the screen shows them, written to
/// "qoba-<step>.png" in the folder QOBA_SCREENSHOT_DIR names (nothing without it).
inline void picture(Display *x, Window viewer, Window control, const char *step)
{
	const char *folderName = getenv("QOBA_SCREENSHOT_DIR");
	if (!folderName || !*folderName)
		return;
	ZelXDriveGeometry v, c;
	if (!ZelXDrive_geometry(x, viewer, &v) || !ZelXDrive_geometry(x, control, &c))
		return;
	ZelXDriveGeometry both;
	both.left = std::min(v.left, c.left);
	both.top = std::min(v.top, c.top);
	both.width = std::max(v.left + v.width, c.left + c.width) - both.left;
	both.height = std::max(v.top + v.height, c.top + c.height) - both.top;
	ZelXDriveImage image;
	std::string path = std::string(folderName) + "/qoba-" + step + ".png";
	EXPECT_TRUE(ZelXDrive_screenPixels(x, both, &image) && ZelXDrive_writePng(image, path)) << path;
}

/// What the viewer shows: the colour in its upper part, the bar's position
/// (the left edge of the first white pixel on a row near the bottom, -1 for
/// none), how many light pixels cover its upper part (the drop hint's text,
/// the logo), and when it was read.
struct ViewerFrame
{
	uint32_t colour = 0;
	int bar = -1;
	int light = 0;
	double time = 0;
};

inline ViewerFrame lookAtViewer(Display *x, Window viewer)
{
	ViewerFrame frame;
	ZelXDriveImage image;
	frame.time = now();
	if (!ZelXDrive_pixels(x, viewer, &image) || image.width < 100 || image.height < 100)
		return frame;
	// The colour: the average of a small patch at the middle of the upper part.
	int r = 0, g = 0, b = 0, n = 0;
	for (int dy = -2; dy <= 2; ++dy)
		for (int dx = -2; dx <= 2; ++dx, ++n)
		{
			uint32_t p = image.at(image.width / 2 + dx, image.height * 3 / 10 + dy);
			r += (p >> 16) & 0xFF;
			g += (p >> 8) & 0xFF;
			b += p & 0xFF;
		}
	frame.colour = uint32_t(r / n) << 16 | uint32_t(g / n) << 8 | uint32_t(b / n);
	auto light = [](uint32_t p) { return ((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) > 200 && (p & 0xFF) > 200; };
	int row = image.height * 93 / 100;
	for (int column = 0; column < image.width && frame.bar < 0; ++column)
		if (light(image.at(column, row)))
			frame.bar = column;
	for (int y = 0; y < image.height * 6 / 10; y += 2)
		for (int column = 0; column < image.width; column += 2)
			frame.light += light(image.at(column, y));
	return frame;
}

}  // namespace zel::test
