// qoba-drive: acts as a user on a window of a running program, found by its
// title, on the display of $DISPLAY. Exit status 0 on success; 1 with a line
// on standard error when the action failed; 2 for a wrong command line.
//
//   qoba-drive drop  "<title>" <path>...      drops the files (XDND) at the window's centre
//   qoba-drive drag  "<title>" <path>...      drags the files (XDND) in across the window's middle and out
//                                             again without dropping; fails unless the window took the drag
//   qoba-drive click "<title>" <x> <y>        left click, pixels from the window's top-left corner
//   qoba-drive key   "<title>" <keysym name>  focuses the window and presses the key ("space", "e", "Right")
//   qoba-drive shot  "<title>" <out.png>      writes the window's pixels as a PNG file
//   qoba-drive wait  "<title>" <seconds>      waits until such a window is mapped

#include "ZelXDrive.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

int usage()
{
	fprintf(stderr,
			"usage: qoba-drive drop  \"<title>\" <path>...\n"
			"       qoba-drive drag  \"<title>\" <path>...\n"
			"       qoba-drive click \"<title>\" <x> <y>\n"
			"       qoba-drive key   \"<title>\" <keysym name>\n"
			"       qoba-drive shot  \"<title>\" <out.png>\n"
			"       qoba-drive wait  \"<title>\" <seconds>\n");
	return 2;
}

int fail(const std::string &message)
{
	fprintf(stderr, "qoba-drive: %s\n", message.c_str());
	return 1;
}

bool number(const char *text, double *value)
{
	char *end = nullptr;
	*value = strtod(text, &end);
	return end != text && *end == 0;
}

int run(Display *x, const std::string &command, const std::string &title, const std::vector<std::string> &rest)
{
	if (command == "wait")
	{
		double seconds;
		if (rest.size() != 1 || !number(rest[0].c_str(), &seconds) || seconds < 0)
			return usage();
		if (!ZelXDrive_waitForWindow(x, title, seconds))
			return fail("no window titled \"" + title + "\" was mapped within " + rest[0] + " s");
		return 0;
	}

	bool dragging = command == "drop" || command == "drag";
	if ((dragging && rest.empty()) || (command == "click" && rest.size() != 2) || (command == "key" && rest.size() != 1) ||
		(command == "shot" && rest.size() != 1))
		return usage();
	if (!dragging && command != "click" && command != "key" && command != "shot")
		return usage();
	unsigned long window = ZelXDrive_findWindow(x, title);
	if (!window)
		return fail("no window is titled \"" + title + "\"");

	std::string uriList;
	for (size_t i = 0; dragging && i < rest.size(); ++i)
		uriList += ZelXDrive_fileUri(rest[i]) + "\r\n";
	ZelXDriveGeometry geometry;
	if ((dragging || command == "click") && !ZelXDrive_geometry(x, window, &geometry))
		return fail("can't read the geometry of \"" + title + "\"");
	if (command == "drop")
	{
		if (!ZelXDrive_drop(x, window, geometry.left + geometry.width / 2, geometry.top + geometry.height / 2, uriList))
			return fail("\"" + title + "\" did not take the drop (not a drop target, refused, or no answer within 3 s)");
		return 0;
	}
	if (command == "drag")
	{
		// In at the left quarter, across the middle, out by the right quarter.
		std::vector<ZelXDrivePoint> path;
		for (int step = 1; step <= 3; ++step)
			path.push_back({geometry.left + geometry.width * step / 4, geometry.top + geometry.height / 2});
		std::vector<bool> answers;
		if (!ZelXDrive_drag(x, window, path, uriList, &answers))
			return fail("\"" + title + "\" did not answer the drag (not a drop target, or no answer within 3 s)");
		for (bool accepted : answers)
			if (!accepted)
				return fail("\"" + title + "\" refused the drag");
		return 0;
	}
	if (command == "click")
	{
		double cx, cy;
		if (!number(rest[0].c_str(), &cx) || !number(rest[1].c_str(), &cy))
			return usage();
		if (cx < 0 || cy < 0 || cx >= geometry.width || cy >= geometry.height)
			return fail("(" + rest[0] + ", " + rest[1] + ") is outside \"" + title + "\" (" + std::to_string(geometry.width) + " x " +
						std::to_string(geometry.height) + ")");
		if (!ZelXDrive_click(x, window, int(cx), int(cy)))
			return fail("couldn't click in \"" + title + "\"");
		return 0;
	}
	if (command == "key")
	{
		std::string error;
		if (!ZelXDrive_key(x, window, rest[0], &error))
			return fail(error);
		return 0;
	}
	ZelXDriveImage image;
	if (!ZelXDrive_pixels(x, window, &image))
		return fail("can't read the pixels of \"" + title + "\" (is it mapped?)");
	if (!ZelXDrive_writePng(image, rest[0]))
		return fail("can't write " + rest[0]);
	return 0;
}

}  // namespace

int main(int argc, char **argv)
{
	if (argc < 3)
		return usage();
	Display *x = XOpenDisplay(nullptr);
	if (!x)
	{
		const char *name = getenv("DISPLAY");
		return fail(std::string("can't open the X display \"") + (name ? name : "") + "\"");
	}
	int status = run(x, argv[1], argv[2], std::vector<std::string>(argv + 3, argv + argc));
	XCloseDisplay(x);
	return status;
}
