// The built qoba on a display, started as a desktop starts it: both windows
// open with their titles and sizes, the control window shows its widgets (its
// pixels read back from the window and compared with a reviewed reference
// frame), and SIGTERM then ends it with status 0 and no leak report.
//
// The reference is tests/app/reference/control-window.png, taken on a
// 1920x1080 screen. When the frame differs, the frame read back and an image
// of the differences are written next to the test's build output and named in
// the failure; to renew the reference after a deliberate change, look at the
// frame read back and copy it over the reference.

#include "ZelChildProcess.h"
#include "WindowSystemFixture.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

using zel::test::Child;
using zel::test::Outcome;

/// A frame of 8-bit RGB pixels, row by row from the top.
struct Frame
{
	int width = 0;
	int height = 0;
	std::vector<uint8_t> rgb;
};

/// How far two frames of the same size are apart: the pixels with some channel
/// further than the tolerance from the other frame's, and the largest channel difference.
struct Difference
{
	size_t pixels = 0;
	int largest = 0;
};

// Widgets are drawn with their edges on whole pixels, so an edge may lie up to
// half a pixel from where the reference (drawn multisampled, edges where the
// layout put them) has it: a pixel is compared with the range of the other
// frame's pixels around it. A channel may lie this far outside that range (the
// edges of antialiased glyphs and rounded corners), and this share of the
// pixels (52 of the 960x540) further (a glyph edge placed a pixel apart). The
// palette is dark and close-toned, yet without its "Shuffle playlist" toggle
// and label the frame still differs from the reference by more than 16 in some
// 700 pixels. Runs on one machine give the same frame to the bit.
constexpr int channelTolerance = 16;
constexpr double differingShare = 0.0001;

int shiftOf(unsigned long mask)
{
	int shift = 0;
	while (mask && !(mask & 1))
	{
		mask >>= 1;
		++shift;
	}
	return shift;
}

/// The window's content as it is on the screen (XGetImage of the window itself).
Frame readWindow(Display *x, Window window)
{
	Frame frame;
	XWindowAttributes attributes;
	XSync(x, False);
	if (!XGetWindowAttributes(x, window, &attributes))
		return frame;
	XImage *image = XGetImage(x, window, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes, ZPixmap);
	if (!image)
		return frame;
	frame.width = attributes.width;
	frame.height = attributes.height;
	frame.rgb.resize(size_t(frame.width) * frame.height * 3);
	const unsigned long masks[3] = {image->red_mask, image->green_mask, image->blue_mask};
	for (int row = 0; row < frame.height; ++row)
		for (int column = 0; column < frame.width; ++column)
		{
			unsigned long pixel = XGetPixel(image, column, row);
			for (int c = 0; c < 3; ++c)
				frame.rgb[(size_t(row) * frame.width + column) * 3 + c] =
					uint8_t((pixel & masks[c]) >> shiftOf(masks[c]) << (8 - __builtin_popcountl(masks[c])));
		}
	XDestroyImage(image);
	return frame;
}

Frame readPng(const std::string &path)
{
	Frame frame;
	int channels = 0;
	unsigned char *pixels = stbi_load(path.c_str(), &frame.width, &frame.height, &channels, 3);
	if (!pixels)
		return Frame{};
	frame.rgb.assign(pixels, pixels + size_t(frame.width) * frame.height * 3);
	stbi_image_free(pixels);
	return frame;
}

bool writePng(const std::string &path, const Frame &frame)
{
	return stbi_write_png(path.c_str(), frame.width, frame.height, 3, frame.rgb.data(), frame.width * 3) != 0;
}

/// Whether the pixel starting at byte `p` of a frame `width` wide lies on the
/// timeline's row. The timeline shows the clip's start position, which with
/// "at random" on is drawn at random already at launch: the row is left out of
/// the comparison.
bool onTimeline(size_t p, int width)
{
	const int pixel = int(p / 3), x = pixel % width, y = pixel / width;
	return x >= 38 && x < 562 && y >= 186 && y < 210;
}

/// How far channel `c` of the pixel at byte `p` of `frame` lies outside the
/// range of `other`'s pixels around the same place (it and its neighbours).
int outsideNeighbours(const Frame &frame, const Frame &other, size_t p, int c)
{
	const int pixel = int(p / 3), x = pixel % frame.width, y = pixel / frame.width;
	int low = 255, high = 0;
	for (int ny = std::max(0, y - 1); ny <= std::min(frame.height - 1, y + 1); ++ny)
		for (int nx = std::max(0, x - 1); nx <= std::min(frame.width - 1, x + 1); ++nx)
		{
			int value = other.rgb[(size_t(ny) * frame.width + nx) * 3 + c];
			low = std::min(low, value), high = std::max(high, value);
		}
	int value = frame.rgb[p + c];
	return value < low ? low - value : value > high ? value - high : 0;
}

/// How far two frames differ at the pixel at byte `p`, allowing for edges
/// that moved by less than a pixel: each channel of either frame lies within
/// the range the other frame has around that place, or is this far out.
int pixelDistance(const Frame &actual, const Frame &reference, size_t p)
{
	int most = 0;
	for (int c = 0; c < 3; ++c)
		most = std::max({most, outsideNeighbours(actual, reference, p, c), outsideNeighbours(reference, actual, p, c)});
	return most;
}

Difference compare(const Frame &actual, const Frame &reference)
{
	Difference d;
	for (size_t p = 0; p + 2 < actual.rgb.size(); p += 3)
	{
		if (onTimeline(p, actual.width))
			continue;
		int most = pixelDistance(actual, reference, p);
		d.largest = std::max(d.largest, most);
		d.pixels += most > channelTolerance ? 1 : 0;
	}
	return d;
}

bool close(const Frame &actual, const Frame &reference)
{
	return actual.width == reference.width && actual.height == reference.height && !actual.rgb.empty() &&
		   compare(actual, reference).pixels <= size_t(differingShare * actual.width * actual.height);
}

/// The frame dimmed, with the pixels that differ beyond the tolerance in red.
Frame differenceImage(const Frame &actual, const Frame &reference)
{
	Frame out = actual;
	for (size_t p = 0; p + 2 < out.rgb.size(); p += 3)
	{
		int most = pixelDistance(actual, reference, p);
		uint8_t grey = uint8_t((actual.rgb[p] + actual.rgb[p + 1] + actual.rgb[p + 2]) / 12);
		if (onTimeline(p, actual.width))
			most = 0;
		out.rgb[p] = most > channelTolerance ? 255 : grey;
		out.rgb[p + 1] = most > channelTolerance ? 0 : grey;
		out.rgb[p + 2] = most > channelTolerance ? 0 : grey;
	}
	return out;
}

class ProgramWindows : public WindowSystemFixture
{
};

TEST_F(ProgramWindows, BothWindowsOpenAndTheControlWindowShowsItsWidgets)
{
	Screen *screen = DefaultScreenOfDisplay(x);
	if (WidthOfScreen(screen) != 1920 || HeightOfScreen(screen) != 1080)
		GTEST_SKIP() << "the reference frame is of a 1920x1080 screen";
	const std::string referencePath = std::string(QOBA_RUNTIME_REFERENCES) + "/control-window.png";
	const Frame reference = readPng(referencePath);
	// The pointer rests outside both windows, so that no widget is shown hovered.
	XWarpPointer(x, None, RootWindowOfScreen(screen), 0, 0, 0, 0, 0, HeightOfScreen(screen) - 1);
	XSync(x, False);

	// Started from "/", as a desktop launches it: its images are found in its resources folder.
	Child child(QOBA_EXECUTABLE, {}, {}, "/");
	Window control = None, viewer = None;
	Frame frame;
	// The start events run on the runtime's threads and draw the widgets over a few frames.
	bool drawn = pumpUntil([&] {
		control = windowTitled("QOBA CTRL");
		viewer = windowTitled("QOBA 0.2 VIEWER");
		if (control != None)
			frame = readWindow(x, control);
		if (close(frame, reference))
			return true;
		usleep(100000);
		return false;
	}, 60);
	ASSERT_NE(control, None) << "no window is titled \"QOBA CTRL\"";
	ASSERT_NE(viewer, None) << "no window is titled \"QOBA 0.2 VIEWER\"";
	for (Window window : {control, viewer})
	{
		XWindowAttributes attributes;
		ASSERT_TRUE(XGetWindowAttributes(x, window, &attributes));
		EXPECT_EQ(attributes.width, 960);
		EXPECT_EQ(attributes.height, 540);
		EXPECT_EQ(attributes.map_state, IsViewable);
	}
	if (!drawn)
	{
		const std::string actualPath = std::string(QOBA_RUNTIME_TEST_OUTPUT) + "/control-window-actual.png";
		const std::string differencePath = std::string(QOBA_RUNTIME_TEST_OUTPUT) + "/control-window-difference.png";
		ASSERT_TRUE(writePng(actualPath, frame)) << actualPath;
		if (reference.rgb.empty())
			ADD_FAILURE() << "no reference frame at " << referencePath << "; the frame read back is " << actualPath;
		else if (frame.width != reference.width || frame.height != reference.height)
			ADD_FAILURE() << "the control window is " << frame.width << "x" << frame.height << ", the reference "
						  << reference.width << "x" << reference.height << "; the frame read back is " << actualPath;
		else
		{
			Difference d = compare(frame, reference);
			ASSERT_TRUE(writePng(differencePath, differenceImage(frame, reference))) << differencePath;
			ADD_FAILURE() << d.pixels << " pixels differ from the reference by more than " << channelTolerance
						  << " (largest difference " << d.largest << "); the frame read back is " << actualPath
						  << ", the differences (red) are " << differencePath;
		}
	}

	child.signal(SIGTERM);
	Outcome outcome = child.finish();
	EXPECT_EQ(outcome.status, 0) << outcome.err;
	EXPECT_EQ(outcome.err.find("LeakSanitizer"), std::string::npos) << outcome.err;
	EXPECT_EQ(outcome.err.find("Error: The composition couldn't be started."), std::string::npos) << outcome.err;
	EXPECT_EQ(outcome.err.find("Could not read file"), std::string::npos) << outcome.err;
}

}  // namespace
