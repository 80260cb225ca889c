// QOBA as installed: this build tree installed into a temporary prefix, as
// `cmake --install` puts it under /usr/local. The tree holds the program, its
// resources, and the desktop entry, icons, AppStream metainfo and manual page
// made from the application's metadata, which the desktop's own validators
// pass; and the installed program, started from a folder of the user's as a
// terminal or a menu starts it, finds its images, shows the drop hint, plays
// a folder dropped on it and quits.

#include "QobaUserSession.h"
#include "ZelChildProcess.h"
#include "ZelXDrive.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

using zel::test::Outcome;
using zel::test::run;

std::string readFile(const fs::path &path)
{
	std::ifstream in(path, std::ios::binary);
	std::stringstream text;
	text << in.rdbuf();
	return text.str();
}

/// The program of this name on PATH, or "" when there is none.
std::string onPath(const std::string &name)
{
	const char *path = getenv("PATH");
	std::stringstream folders(path ? path : "");
	std::string folder;
	while (std::getline(folders, folder, ':'))
	{
		std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + name;
		if (access(candidate.c_str(), X_OK) == 0)
			return candidate;
	}
	return "";
}

/// The keys of a desktop entry's "[Desktop Entry]" group.
std::map<std::string, std::string> desktopEntry(const fs::path &path)
{
	std::map<std::string, std::string> keys;
	std::stringstream lines(readFile(path));
	std::string line;
	bool inGroup = false;
	while (std::getline(lines, line))
	{
		if (!line.empty() && line[0] == '[')
			inGroup = line == "[Desktop Entry]";
		else if (inGroup && line.find('=') != std::string::npos)
			keys[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
	}
	return keys;
}

/// A PNG file's width and height from its header; 0 x 0 when it is no PNG.
std::pair<uint32_t, uint32_t> pngSize(const fs::path &path)
{
	std::string head = readFile(path).substr(0, 24);
	if (head.size() < 24 || head.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || head.compare(12, 4, "IHDR") != 0)
		return {0, 0};
	auto bigEndian = [&](size_t at) {
		return uint32_t(uint8_t(head[at])) << 24 | uint32_t(uint8_t(head[at + 1])) << 16 | uint32_t(uint8_t(head[at + 2])) << 8 |
			   uint32_t(uint8_t(head[at + 3]));
	};
	return {bigEndian(16), bigEndian(20)};
}

class QobaInstall : public ::testing::Test
{
protected:
	void SetUp() override
	{
		char pattern[] = "/tmp/qoba-install-XXXXXX";
		ASSERT_TRUE(mkdtemp(pattern));
		prefix = pattern;
		Outcome install = run(QOBA_CMAKE_COMMAND, {"--install", QOBA_BUILD_TREE, "--prefix", prefix.string()});
		ASSERT_EQ(install.status, 0) << install.out << install.err;
	}
	void TearDown() override
	{
		std::error_code ignored;
		if (!prefix.empty())
			fs::remove_all(prefix, ignored);
	}

	fs::path desktopFile() const { return prefix / "share/applications" / (std::string(QOBA_APP_ID) + ".desktop"); }
	fs::path metainfoFile() const { return prefix / "share/metainfo" / (std::string(QOBA_APP_ID) + ".metainfo.xml"); }
	fs::path manualPage() const { return prefix / "share/man/man1/qoba.1"; }

	fs::path prefix;
};

TEST_F(QobaInstall, TheTreeHoldsTheProgramItsResourcesAndTheDesktopFilesOfItsMetadata)
{
	fs::path program = prefix / "bin/qoba";
	ASSERT_EQ(access(program.c_str(), X_OK), 0) << program;

	// Every resource, byte for byte, in share/qoba.
	size_t resources = 0;
	for (const fs::directory_entry &entry : fs::recursive_directory_iterator(QOBA_SOURCE_RESOURCES))
	{
		if (!entry.is_regular_file())
			continue;
		fs::path installed = prefix / "share/qoba" / fs::relative(entry.path(), QOBA_SOURCE_RESOURCES);
		EXPECT_EQ(readFile(installed), readFile(entry.path())) << installed;
		++resources;
	}
	EXPECT_GE(resources, 4u) << "the three images and the font configuration at least";

	// The desktop entry starts the installed program by name and shows its icon;
	// its windows are of the class it names (the program's test on the display checks them).
	std::map<std::string, std::string> entry = desktopEntry(desktopFile());
	EXPECT_EQ(entry["Type"], "Application");
	EXPECT_EQ(entry["Name"], QOBA_APP_TITLE);
	EXPECT_EQ(entry["Comment"], QOBA_APP_SUMMARY);
	EXPECT_EQ(entry["Exec"], "qoba");
	EXPECT_EQ(entry["Icon"], QOBA_APP_ID);
	EXPECT_EQ(entry["StartupWMClass"], QOBA_APP_TITLE);

	// The icon in the hicolor theme: a PNG of each size, rendered from the SVG beside them.
	std::stringstream sizes(QOBA_ICON_SIZES);
	int size = 0, sizeCount = 0;
	while (sizes >> size)
	{
		std::string name = std::to_string(size) + "x" + std::to_string(size);
		fs::path png = prefix / "share/icons/hicolor" / name / "apps" / (entry["Icon"] + ".png");
		EXPECT_EQ(pngSize(png), std::make_pair(uint32_t(size), uint32_t(size))) << png;
		++sizeCount;
	}
	EXPECT_GE(sizeCount, 4);
	EXPECT_NE(readFile(prefix / "share/icons/hicolor/scalable/apps" / (entry["Icon"] + ".svg")).find("<svg"), std::string::npos);

	// The metainfo describes the same application and names its desktop entry and program.
	std::string metainfo = readFile(metainfoFile());
	for (const std::string &element : std::vector<std::string>{"<id>" QOBA_APP_ID "</id>", "<name>" QOBA_APP_TITLE "</name>", "<summary>" QOBA_APP_SUMMARY "</summary>",
									   "<launchable type=\"desktop-id\">" + desktopFile().filename().string() + "</launchable>",
									   "<binary>qoba</binary>"})
		EXPECT_NE(metainfo.find(element), std::string::npos) << element << " in\n" << metainfo;

	// The manual page carries the version, and every option that --help lists.
	std::string manual = readFile(manualPage());
	EXPECT_EQ(manual.rfind(".TH QOBA 1 ", 0), 0u) << manual.substr(0, 80);
	EXPECT_NE(manual.find("\"" QOBA_APP_TITLE " " QOBA_APP_VERSION "\""), std::string::npos);
	Outcome help = run(program.string(), {"--help"});
	ASSERT_EQ(help.status, 0) << help.err;
	std::stringstream lines(help.out);
	std::string line;
	int options = 0;
	while (std::getline(lines, line))
	{
		if (line.rfind("  --", 0) != 0)
			continue;
		std::string option = line.substr(2, line.find(' ', 2) - 2), escaped;
		for (char c : option)
			escaped += c == '-' ? std::string("\\-") : std::string(1, c);
		EXPECT_NE(manual.find(".B " + escaped + "\n"), std::string::npos) << option << " is not in the manual page";
		++options;
	}
	EXPECT_GE(options, 2) << help.out;
}

TEST_F(QobaInstall, TheDesktopsOwnValidatorsPassWhatIsInstalled)
{
	struct Check
	{
		const char *program;
		std::vector<std::string> arguments;
	};
	const std::vector<Check> checks = {
		{"desktop-file-validate", {desktopFile().string()}},
		// Offline: no check that needs the network (screenshots, addresses).
		{"appstreamcli", {"validate", "--no-net", metainfoFile().string()}},
		// The metainfo as installed beside its desktop entry and icons.
		{"appstreamcli", {"validate-tree", "--no-net", prefix.string()}},
		// The manual page formats without a warning.
		{"groff", {"-man", "-Tutf8", "-ww", "-z", manualPage().string()}},
	};
	for (const Check &check : checks)
	{
		SCOPED_TRACE(check.program + (" " + check.arguments[0]));
		std::string path = onPath(check.program);
		if (path.empty())
		{
			ADD_FAILURE() << check.program << " is not installed (tools/install-deps.sh installs it)";
			continue;
		}
		Outcome outcome = run(path, check.arguments);
		EXPECT_EQ(outcome.status, 0) << outcome.out << outcome.err;
		if (std::string(check.program) != "appstreamcli")  // which says that it passed
			EXPECT_EQ(outcome.out + outcome.err, "");
	}
}

// Started from a folder of the user's (as a terminal in that folder starts it;
// a menu starts it in the home folder), the installed program runs in "/", as
// a desktop starts an application: its images come from share/qoba.
TEST_F(QobaInstall, StartedFromAnotherFolderTheInstalledProgramShowsTheDropHintAndPlaysADroppedFolder)
{
	const char *display = getenv("DISPLAY");
	if (!display || !*display)
		GTEST_SKIP() << "needs an X display";
	if (onPath("ffmpeg").empty())
		GTEST_SKIP() << "needs the ffmpeg command to make its movies";

	// The user's folder, and a folder of two movies elsewhere.
	fs::path user = prefix / "home/Documents";
	fs::path films = prefix / "home/Films";
	fs::create_directories(user);
	fs::create_directories(films);
	const double seconds = 10;
	const std::vector<zel::test::Movie> movies = {
		{"a red.mp4", "-c:v libx264 -pix_fmt yuv420p", "-c:a aac", 320, 180, true, {"red", 0xFF0000}},
		{"b blue.mp4", "-c:v libx264 -pix_fmt yuv420p", "-c:a aac", 320, 180, true, {"blue", 0x0000FF}},
	};
	zel::test::makeMovies(films, movies, seconds);
	auto clipOf = [&](const zel::test::ViewerFrame &frame) {
		for (size_t i = 0; i < movies.size(); ++i)
			if (zel::test::near(movies[i].colour.rgb, frame.colour))
				return int(i);
		return -1;
	};

	zel::test::Program qoba((prefix / "bin/qoba").string(),
							{"ASAN_OPTIONS=detect_leaks=1", std::string("LSAN_OPTIONS=suppressions=") + QOBA_LSAN_SUPPRESSIONS + ":print_suppressions=0"},
							user.string());
	auto log = [&] { return "qoba's log:\n" + qoba.errors(); };
	Display *x = XOpenDisplay(nullptr);
	ASSERT_TRUE(x);
	struct Closer
	{
		Display *x;
		~Closer() { XCloseDisplay(x); }
	} closer{x};
	Window viewer = ZelXDrive_waitForWindow(x, zel::test::viewerTitle, 60);
	Window control = ZelXDrive_waitForWindow(x, zel::test::controlTitle, 60);
	ASSERT_TRUE(viewer && control) << "the windows did not open\n" << log();
	auto look = [&] { return zel::test::lookAtViewer(x, viewer); };

	// The process left the user's folder for "/".
	std::error_code error;
	EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(qoba.pid) + "/cwd", error), fs::path("/"));

	// The drop hint: its light text on its slate panel (the start image), which
	// a viewer without its images would not show.
	zel::test::ViewerFrame hint;
	EXPECT_TRUE(zel::test::waitUntil(20, [&] {
		hint = look();
		return hint.light > 100 && zel::test::near(hint.colour, 0x2B3541, 16);
	})) << "the viewer does not show the drop hint (colour " << std::hex << hint.colour << std::dec << ", " << hint.light
		<< " light pixels)\n" << log();
	zel::test::picture(x, viewer, control, "installed-1-start");
	EXPECT_EQ(qoba.errors().find("Could not read file"), std::string::npos) << log();

	// Both windows are of the class the desktop entry names, by which a desktop
	// finds their launcher and icon.
	for (Window window : {viewer, control})
	{
		XClassHint hintOfClass{};
		ASSERT_TRUE(XGetClassHint(x, window, &hintOfClass));
		EXPECT_STREQ(hintOfClass.res_class, desktopEntry(desktopFile())["StartupWMClass"].c_str());
		EXPECT_STREQ(hintOfClass.res_name, "qoba");
		XFree(hintOfClass.res_name);
		XFree(hintOfClass.res_class);
	}

	// The folder dropped on the viewer: one of its movies shows, and plays (the
	// bar moves on within one clip).
	ZelXDriveGeometry geometry;
	ASSERT_TRUE(ZelXDrive_geometry(x, viewer, &geometry));
	ASSERT_TRUE(ZelXDrive_drop(x, viewer, geometry.left + geometry.width / 2, geometry.top + geometry.height / 2,
							   ZelXDrive_fileUri(films.string()) + "\r\n"))
		<< "the viewer did not take the drop";
	EXPECT_TRUE(zel::test::waitUntil(30, [&] { return clipOf(look()) >= 0; })) << "no movie of the folder shows\n" << log();
	bool plays = zel::test::waitUntil(20, [&] {
		zel::test::ViewerFrame a = look();
		zel::test::sleepFor(0.5);
		zel::test::ViewerFrame b = look();
		return clipOf(a) >= 0 && clipOf(a) == clipOf(b) && a.bar >= 0 && b.bar > a.bar;
	});
	EXPECT_TRUE(plays) << "the movie shown does not play\n" << log();
	zel::test::picture(x, viewer, control, "installed-2-playing");

	// Quit ends it cleanly.
	int px = 0, py = 0;
	ASSERT_TRUE(zel::test::controlPixel(x, control, zel::test::quitButton, &px, &py));
	ASSERT_TRUE(ZelXDrive_click(x, control, px, py));
	ASSERT_TRUE(qoba.waitForExit(40)) << "Quit does not end the program\n" << log();
	EXPECT_EQ(qoba.exitStatus, 0) << log();
	std::string errors = qoba.errors();
	for (const char *report : {"LeakSanitizer", "AddressSanitizer", "runtime error:", "Could not read file"})
		EXPECT_EQ(errors.find(report), std::string::npos) << report << "\n" << errors;
}

}  // namespace
