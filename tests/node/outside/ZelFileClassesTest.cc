// The file, URL, image-fetch and stop classes called as the generated code
// calls them, on a folder tree and a PNG made at test time.

#include "ZelAppEntries.h"
#include "ZelFileEntries.h"
#include "ZelImageEntries.h"
#include "ZelUrlEntries.h"

#include "ImagePixels.h"
#include "LogCapture.h"
#include "ZelApp.h"
#include "ZelNodeTestKit.h"
#include "ZelUrl.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "StbImageWrite.h"

namespace fs = std::filesystem;
using namespace zel::nodetest;

namespace
{

using Urls = std::vector<std::string>;

/// A name with every character that a URL escapes and one it keeps as UTF-8.
const std::string oddName = "a b#1%2:3.mov";
const std::string oddNameEscaped = "a%20b%231%252%3A3.mov";
const std::string accentedName = "caf\xC3\xA9.mov";

/// The texts of a list.
Urls textsOf(ZelList_ZelText list)
{
	Urls texts;
	for (uint64_t i = 1; i <= ZelListGetCount_ZelText(list); ++i)
		texts.emplace_back(ZelListGetValue_ZelText(list, i));
	return texts;
}

/// What one event writes to the files port, or nullopt when it leaves the port as it was.
std::optional<Urls> listed(ZelText folder, bool includeSubfolders, ZelFileType type)
{
	Output<ZelList_ZelText> files(nullptr, ZelList_ZelText_retain, ZelList_ZelText_release);
	ZelList_ZelText before = ZelListCreate_ZelText();
	ZelList_ZelText_retain(before);
	files.run([&](ZelList_ZelText *out, bool *) {
		*out = before;
		zel_file_list__nodeEvent(folder, includeSubfolders, type, out);
	});
	std::optional<Urls> result;
	if (files.value != before)
		result = textsOf(files.value);
	ZelList_ZelText_release(before);
	return result;
}

void write(const fs::path &file, const std::string &bytes)
{
	std::ofstream(file, std::ios::binary) << bytes;
}

/// A folder made for one test (world-readable, so a process without privileges can walk it), removed after.
class TempTree : public testing::Test
{
protected:
	void SetUp() override
	{
		root = fs::temp_directory_path() / ("qoba-files-" + std::to_string(getpid()) + "-" +
											testing::UnitTest::GetInstance()->current_test_info()->name());
		fs::remove_all(root);
		fs::create_directories(root);
		fs::permissions(root, fs::perms::all & ~(fs::perms::group_write | fs::perms::others_write));
		root = fs::canonical(root);
	}
	void TearDown() override
	{
		ZelApp_setRuntimeHooks({});
		std::error_code ignored;
		for (auto &entry : fs::recursive_directory_iterator(root, ignored))
			if (entry.is_directory(ignored) && !entry.is_symlink(ignored))
				fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
		fs::remove_all(root, ignored);
	}
	/// The URL the listing gives for `relative` (already escaped).
	std::string url(const std::string &relative) const
	{
		return "file://" + root.string() + "/" + relative;
	}
	/// Relative paths resolve in `folder` while the test runs.
	static void resolveRelativePathsIn(const fs::path &folder)
	{
		ZelAppRuntimeHooks hooks;
		hooks.workingDirectory = [folder] { return folder.string(); };
		ZelApp_setRuntimeHooks(hooks);
	}

	fs::path root;
};

class ListFiles : public TempTree
{
protected:
	void SetUp() override
	{
		TempTree::SetUp();
		for (const std::string name : {"b.mov", "A.mov", ".hidden.mov", "c.txt", "X.MOV"})
			write(root / name, name);
		write(root / oddName, "odd");
		write(root / accentedName, "accented");
		fs::create_directories(root / "sub" / "deeper");
		write(root / "sub" / "d.mp4", "d");
		write(root / "sub" / "deeper" / "e.m4v", "e");
		fs::create_directories(root / "App.app" / "Contents");
		write(root / "App.app" / "Contents" / "inside.mov", "inside");
		fs::create_directory_symlink(root / "sub", root / "link");
		fs::create_directory_symlink(".", root / "loop");
	}
};

}

TEST_F(ListFiles, ListsEachLevelSortedDepthFirstByType)
{
	struct Case
	{
		const char *what;
		bool includeSubfolders;
		ZelFileType type;
		Urls expected;
	};
	const Case cases[] = {
		{"movies, case-blind extensions, hidden and other files left out, bundles and links not entered", true,
		 ZelFileType_Movie,
		 {url("A.mov"), url("X.MOV"), url(oddNameEscaped), url("b.mov"), url(accentedName), url("sub/d.mp4"),
		  url("sub/deeper/e.m4v")}},
		{"without subfolders", false, ZelFileType_Movie,
		 {url("A.mov"), url("X.MOV"), url(oddNameEscaped), url("b.mov"), url(accentedName)}},
		{"anything: a bundle and a link count as files, folders never match", false, ZelFileType_Any,
		 {url("A.mov"), url("App.app"), url("X.MOV"), url(oddNameEscaped), url("b.mov"), url("c.txt"),
		  url(accentedName), url("link"), url("loop")}},
		{"folders before their own subfolders", true, ZelFileType_Folder, {url("sub"), url("sub/deeper")}},
		{"folders without descending", false, ZelFileType_Folder, {url("sub")}},
		{"an application bundle is a file of type app", true, ZelFileType_App, {url("App.app")}},
	};
	LogCapture log;
	for (const Case &c : cases)
		EXPECT_EQ(listed(root.c_str(), c.includeSubfolders, c.type), c.expected) << c.what;
	// The same folder named by a URL, with a trailing slash.
	EXPECT_EQ(listed(("file://" + root.string() + "/").c_str(), false, ZelFileType_Folder), Urls{url("sub")});
	EXPECT_TRUE(log.lines().empty()) << log.lines().front().message;
}

TEST_F(ListFiles, EveryListedUrlOpensTheFileItNames)
{
	// Linux names are bytes: one that is not UTF-8 lists and opens too, under
	// a folder whose name is not UTF-8 either, and its URL is a text like any
	// other (the player takes a URL of length 0 for none, and one that is not
	// equal to itself for a new movie each time).
	write(root / "sub" / "raw\xFF.mov", "raw");
	fs::create_directories(root / "sub" / "\xE9t\xE9");
	write(root / "sub" / "\xE9t\xE9" / "caf\xE9.mov", "latin-1");
	fs::create_directories(root / "sub" / "cut\xC3");
	write(root / "sub" / "cut\xC3" / "x.mov", "cut short");
	std::optional<Urls> all = listed(root.c_str(), true, ZelFileType_Any);
	ASSERT_TRUE(all);
	EXPECT_EQ(all->size(), 14u);
	EXPECT_EQ(std::count(all->begin(), all->end(), url("sub/raw%FF.mov")), 1);
	EXPECT_EQ(std::count(all->begin(), all->end(), url("sub/%E9t%E9/caf%E9.mov")), 1);
	EXPECT_EQ(std::count(all->begin(), all->end(), url("sub/cut%C3/x.mov")), 1);
	for (const std::string &u : *all)
	{
		EXPECT_GT(ZelText_length(u.c_str()), 0u) << u;
		EXPECT_TRUE(ZelText_areEqual(u.c_str(), std::string(u).c_str())) << u;
		Held<ZelText> path(ZelUrl_getPosixPath(u.c_str()), ZelText_retain, ZelText_release);
		ASSERT_NE(path.get(), nullptr) << u;
		struct stat info;
		EXPECT_EQ(lstat(path, &info), 0) << u;
	}
	Held<ZelText> odd(ZelUrl_getPosixPath(url(oddNameEscaped).c_str()), ZelText_retain, ZelText_release);
	std::ifstream in(odd.get());
	EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "odd");
	Held<ZelText> accented(ZelUrl_getPosixPath(url(accentedName).c_str()), ZelText_retain, ZelText_release);
	EXPECT_EQ(std::string(accented.get()), (root / accentedName).string());
}

TEST_F(TempTree, NamesThatAreNotUtf8SortAsTheyShowAndLeaveTheOthersSorted)
{
	// A name that is not UTF-8 orders before and after nothing: among the
	// others it could leave any order. It sorts as it shows, with U+FFFD.
	const fs::path folder = root / "mixed";
	fs::create_directories(folder);
	for (const char *name : {"d.mov", "\xE9t\xE9.mov", "b.mov", "e.mov", "a.mov", "\xFF.mov", "c.mov", "\xE9" "a.mov", "\xC3\xA9.mov"})
		write(folder / name, name);
	std::optional<Urls> all = listed(folder.c_str(), false, ZelFileType_Movie);
	ASSERT_TRUE(all);
	const std::string at = "mixed/";
	EXPECT_EQ(*all, (Urls{url(at + "a.mov"), url(at + "b.mov"), url(at + "c.mov"), url(at + "d.mov"), url(at + "e.mov"),
						 url(at + "\xC3\xA9.mov"), url(at + "%FF.mov"), url(at + "%E9a.mov"), url(at + "%E9t%E9.mov")}))
		<< "as shown: \"\xC3\xA9.mov\", \"\uFFFD.mov\", \"\uFFFDa.mov\", \"\uFFFDt\uFFFD.mov\"";
}

TEST_F(ListFiles, RelativeAndEmptyFolderTextsResolveInTheWorkingFolder)
{
	resolveRelativePathsIn(root);
	EXPECT_EQ(listed("", false, ZelFileType_Folder), Urls{url("sub")});
	EXPECT_EQ(listed("sub", true, ZelFileType_Movie), (Urls{url("sub/d.mp4"), url("sub/deeper/e.m4v")}));
}

TEST_F(TempTree, FoldersThatCannotBeListedGiveEmptyListsAndTheirLines)
{
	write(root / "plain.mov", "not a folder");
	LogCapture log;
	EXPECT_EQ(listed(nullptr, true, ZelFileType_Any), std::nullopt) << "no folder text: the port keeps its value";
	EXPECT_EQ(listed((root / "missing").c_str(), true, ZelFileType_Any), Urls{});
	EXPECT_TRUE(log.lines().empty()) << "a missing folder is not an error";

	EXPECT_EQ(listed((root / "plain.mov").c_str(), true, ZelFileType_Any), Urls{});
	EXPECT_EQ(listed("http://me:secret@example.com/movies", true, ZelFileType_Movie), Urls{});
	std::vector<ZelLogRecord> lines = log.lines();
	ASSERT_EQ(lines.size(), 2u);
	EXPECT_EQ(lines[0].message, "Error: Couldn't open folder '" + (root / "plain.mov").string() + "'.");
	EXPECT_EQ(lines[0].file, "zel.file.list");
	EXPECT_EQ(lines[1].message, "Error: Couldn't list files in 'http://me:***@example.com/movies' because remote "
								"URLs are not supported.");
}

// An unreadable subfolder is skipped and the listing goes on. Permissions do
// not bind a privileged process, so the listing runs in a child that has none.
TEST_F(TempTree, AFolderThatCannotBeOpenedIsSkippedAndTheRestListed)
{
	for (const std::string name : {"a.mov", "c.mov"})
		write(root / name, name);
	fs::create_directories(root / "b" / "inner");
	write(root / "b" / "inner" / "x.mov", "x");
	write(root / "b" / "y.mov", "y");
	fs::permissions(root / "b" / "inner", fs::perms::none);

	int pipeEnds[2];
	ASSERT_EQ(pipe(pipeEnds), 0);
	const pid_t child = fork();
	ASSERT_GE(child, 0);
	if (child == 0)
	{
		close(pipeEnds[0]);
		if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
			_exit(2);
		std::string report;
		{
			LogCapture log;
			std::optional<Urls> files = listed(root.c_str(), true, ZelFileType_Movie);
			for (const std::string &u : files.value_or(Urls{"<not written>"}))
				report += u + "\n";
			for (const ZelLogRecord &line : log.lines())
				report += "log: " + line.message + "\n";
		}
		const bool written = ::write(pipeEnds[1], report.data(), report.size()) == ssize_t(report.size());
		_exit(written ? 0 : 3);
	}
	close(pipeEnds[1]);
	std::string report;
	char buffer[4096];
	for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
		report.append(buffer, size_t(n));
	close(pipeEnds[0]);
	int status = 0;
	ASSERT_EQ(waitpid(child, &status, 0), child);
	ASSERT_TRUE(WIFEXITED(status));
	if (WEXITSTATUS(status) == 2)
		GTEST_SKIP() << "cannot give up privileges here";
	ASSERT_EQ(WEXITSTATUS(status), 0);
	EXPECT_EQ(report, url("a.mov") + "\n" + url("b/y.mov") + "\n" + url("c.mov") + "\n" +
						  "log: Error: Couldn't open folder '" + (root / "b" / "inner").string() + "'.\n");
}

// Whether a dropped URL is a folder is the file system's answer, not its
// name's: a "." in a folder's own name or above it does not matter.
TEST_F(TempTree, IsFolderAsksTheFileSystem)
{
	const fs::path dotted = root / "first.last" / "my movies: caf\xC3\xA9";
	fs::create_directories(dotted);
	write(root / "first.last" / "clip", "a file without an extension");
	fs::create_directory_symlink(dotted, root / "to movies");
	struct Case
	{
		std::string url;
		bool isFolder;
	};
	const Case cases[] = {
		{url("first.last"), true},
		{url("first.last/my%20movies%3A%20caf%C3%A9"), true},
		{url("first.last/my%20movies%3A%20caf%C3%A9/"), true},
		{dotted.string(), true},
		{url("to%20movies"), true},
		{url("first.last/clip"), false},
		{url("first.last/missing"), false},
		{"", false},
		{"http://example.com/movies", false},
	};
	for (const Case &c : cases)
	{
		ZelBoolean isFolder = !c.isFolder;
		zel_file_isFolder__nodeEvent(c.url.c_str(), &isFolder);
		EXPECT_EQ(isFolder != 0, c.isFolder) << c.url;
	}
	ZelBoolean isFolder = true;
	zel_file_isFolder__nodeEvent(nullptr, &isFolder);
	EXPECT_FALSE(isFolder) << "no text";
}

TEST(GetFileUrlValues, SplitsFileUrlsAndGivesNoTextsForOthers)
{
	using Parts = std::vector<std::optional<std::string>>;
	const auto none = std::nullopt;
	struct Case
	{
		const char *url;
		Parts expected;  // path, folder, file name, extension
	};
	const Case cases[] = {
		{"file:///movies/Clip.final.MOV", {"/movies/Clip.final.MOV", "/movies/", "Clip.final", "MOV"}},
		{"file:/a%20b/c%3Ad%23.mp4", {"/a b/c:d#.mp4", "/a b/", "c:d#", "mp4"}},
		{"file:/movies/caf%C3%A9", {"/movies/caf\xC3\xA9", "/movies/", "caf\xC3\xA9", none}},
		// Names that are not UTF-8: the path opens the file, the parts show.
		{"file:/f%E9t%E9/caf%E9.m%FFv", {"/f\xE9t\xE9/caf\xE9.m\xFFv", "/f\uFFFDt\uFFFD/", "caf\uFFFD", "m\uFFFDv"}},
		{"file:/cut%C3/end%E2%82", {"/cut\xC3/end\xE2\x82", "/cut\uFFFD/", "end\uFFFD", none}},
		{"file:/movies/", {"/movies/", "/movies/", "", none}},
		{"file:/movies/trailing.", {"/movies/trailing.", "/movies/", "trailing", ""}},
		{"file:clip.mov", {"clip.mov", none, "clip", "mov"}},
		{"http://example.com/clip.mov", {none, none, none, none}},
		{"clip.mov", {none, none, none, none}},
		{"", {none, none, none, none}},
		{nullptr, {none, none, none, none}},
	};
	for (const Case &c : cases)
	{
		// Each port starts with an old text, which every event replaces.
		std::vector<std::unique_ptr<Output<ZelText>>> ports;
		for (int i = 0; i < 4; ++i)
			ports.push_back(std::make_unique<Output<ZelText>>(ZelText_make("old"), ZelText_retain, ZelText_release));
		ports[0]->run([&](ZelText *path, bool *) {
			ports[1]->run([&](ZelText *folder, bool *) {
				ports[2]->run([&](ZelText *name, bool *) {
					ports[3]->run([&](ZelText *extension, bool *) {
						zel_url_get_file__nodeEvent(c.url, path, folder, name, extension);
					});
				});
			});
		});
		Parts got;
		for (auto &port : ports)
			got.push_back(port->value ? std::optional<std::string>(port->value) : none);
		EXPECT_EQ(got, c.expected) << (c.url ? c.url : "<no url>");
	}
}

TEST(StopComposition, AsksTheRuntimeOncePerStopEvent)
{
	int stops = 0;
	ZelAppRuntimeHooks hooks;
	hooks.stopComposition = [&] { ++stops; };
	ZelApp_setRuntimeHooks(hooks);
	zel_app_stopComposition__nodeEvent(false);
	EXPECT_EQ(stops, 0) << "a refresh event alone";
	zel_app_stopComposition__nodeEvent(true);
	EXPECT_EQ(stops, 1);
	zel_app_stopComposition__nodeEvent(true);
	EXPECT_EQ(stops, 2);
	ZelApp_setRuntimeHooks({});
}

TEST_F(TempTree, FetchImageLoadsAPngByPathUrlOrRelativePath)
{
	// 2 × 1 pixels, left to right: opaque green, opaque blue.
	const unsigned char rgba[] = {0, 255, 0, 255, 0, 0, 255, 255};
	ASSERT_NE(stbi_write_png((root / "two@2x.png").c_str(), 2, 1, 4, rgba, 8), 0);
	write(root / "broken.png", "not a picture");
	resolveRelativePathsIn(root);

	Output<ZelImage> image(nullptr, ZelImage_retain, ZelImage_release);
	for (const std::string &source : {(root / "two@2x.png").string(), url("two%402x.png"), std::string("two@2x.png")})
	{
		image.run([&](ZelImage *out, bool *) { zel_image_fetch__nodeEvent(source.c_str(), out); });
		ASSERT_NE(image.value, nullptr) << source;
		EXPECT_EQ(image.value->pixelsWide, 2u);
		EXPECT_EQ(image.value->pixelsHigh, 1u);
		EXPECT_EQ(image.value->scaleFactor, 2.f);
		std::vector<imagetest::Bgra> pixels = imagetest::pixelsOf(image.value);
		ASSERT_EQ(pixels.size(), 2u);
		EXPECT_TRUE(imagetest::near(pixels[0], {0, 255, 0, 255}, 0)) << pixels[0];
		EXPECT_TRUE(imagetest::near(pixels[1], {255, 0, 0, 255}, 0)) << pixels[1];
	}

	LogCapture log;
	for (const char *source : {"broken.png", "missing.png", "", static_cast<const char *>(nullptr)})
	{
		image.run([&](ZelImage *out, bool *) { zel_image_fetch__nodeEvent(source, out); });
		EXPECT_EQ(image.value, nullptr) << (source ? source : "<no url>");
	}
	EXPECT_TRUE(log.contains("broken.png"));
}
