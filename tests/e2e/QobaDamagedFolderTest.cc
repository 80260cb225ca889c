// The real qoba handed a folder of damaged movies, made here from a good one:
// bytes flipped in its header and in its body, garbage spliced in, a copy cut
// in half, an empty file, a frame size of 65535 x 65535 declared, an absurd
// duration, an index that points past the end, a FIFO and a symbolic-link
// loop named .mp4, a file it may not read, and a folder of 2,000 names, with
// two good movies among them. The good ones play, the bad ones are skipped
// with a log line each (or play as far as they can), nothing blocks, and Quit
// ends the program with status 0 and no sanitizer report.
//
// Each run gives the names another order (the good movies' places among the
// bad ones) and the damage other places; QOBA_E2E_SEED=<n> repeats a run.

#include "QobaEndToEnd.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace
{

using namespace zel::test;
using namespace zel::test::e2e;

std::string readFile(const fs::path &path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path &path, const std::string &bytes)
{
	std::ofstream(path, std::ios::binary) << bytes;
}

void putBig32(std::string &bytes, size_t at, uint32_t value)
{
	for (int i = 0; i < 4; ++i)
		bytes[at + i] = char(value >> (24 - 8 * i));
}

/// Where the box `type` of an MP4 or QuickTime file begins (its size field), or npos.
size_t box(const std::string &bytes, const char *type)
{
	size_t at = bytes.find(type);
	return at == std::string::npos || at < 4 ? std::string::npos : at - 4;
}

/// One damaged file of the folder: its name (a rank letter first, for the order) and whether
/// it surely cannot play, so that its skipping must be logged.
struct Damaged
{
	std::string name;
	bool unplayable;
};

struct DamagedFolder
{
	Folder folder;
	std::vector<Damaged> damaged;
};

DamagedFolder makeDamagedFolder(unsigned seed)
{
	std::mt19937 random(seed);
	DamagedFolder made;
	Folder &folder = made.folder;
	char pattern[] = "/tmp/qoba-e2e-XXXXXX";
	folder.path = fs::path(mkdtemp(pattern)) / "Damaged films";
	fs::create_directories(folder.path);

	// Ranks: each name begins with a letter of a shuffled alphabet, so that the good movies take
	// other places among the bad ones from run to run.
	std::string letters = "abcdefghijklmnopqrstuvwxy";
	std::shuffle(letters.begin(), letters.end(), random);
	size_t nextRank = 0;
	auto ranked = [&](const std::string &name) { return std::string(1, letters[nextRank++]) + "-" + name; };

	std::vector<Colour> colours = {{"red", 0xFF0000}, {"lime", 0x00FF00}, {"blue", 0x0000FF}, {"yellow", 0xFFFF00}, {"magenta", 0xFF00FF}};
	std::shuffle(colours.begin(), colours.end(), random);
	Movie good1{ranked("good-" + std::string(colours[0].name) + ".mp4"), "-c:v libx264 -pix_fmt yuv420p", "-c:a aac"};
	Movie good2{ranked("good-" + std::string(colours[1].name) + ".mov"), "-c:v mpeg4 -q:v 5", "-c:a pcm_s16le"};
	good1.colour = colours[0];
	good2.colour = colours[1];
	// The source of the damaged ones: grey, which no good movie shows.
	Movie source{"source.mp4", "-c:v libx264 -pix_fmt yuv420p -movflags +faststart", "-c:a aac"};
	source.colour = {"gray", 0x808080};
	Movie hap{"source-hap.mov", "-c:v hap", ""};
	hap.colour = source.colour;
	fs::path scratch = folder.path.parent_path();
	makeMovies(folder.path, {good1, good2}, 4);
	makeMovies(scratch, {source, hap}, 4);
	folder.movies = {good1, good2};
	std::string bytes = readFile(scratch / source.name), hapBytes = readFile(scratch / hap.name);
	EXPECT_GT(bytes.size(), 4096u);
	EXPECT_GT(hapBytes.size(), 4096u);
	if (bytes.size() <= 4096 || hapBytes.size() <= 4096)
		return made;

	auto add = [&](const std::string &name, const std::string &content, bool unplayable) {
		std::string file = ranked(name);
		writeFile(folder.path / file, content);
		made.damaged.push_back({file, unplayable});
	};
	auto flipped = [&](size_t from, size_t to) {
		std::string copy = bytes;
		std::uniform_int_distribution<size_t> place(from, to - 1);
		for (int i = 0; i < 48; ++i)
			copy[place(random)] ^= char(1 << (i % 8));
		return copy;
	};
	add("header-flips.mp4", flipped(0, 1024), false);
	add("body-flips.mp4", flipped(bytes.size() / 3, bytes.size()), false);
	std::string spliced = bytes;
	std::string garbage(8192, '\0');
	for (char &c : garbage)
		c = char(random());
	spliced.insert(bytes.size() / 2, garbage);
	add("spliced.mp4", spliced, false);
	add("cut-in-half.mp4", bytes.substr(0, bytes.size() / 2), false);
	add("empty.mp4", "", true);
	add("notes.mp4", "these are notes, not a movie\n", true);
	// A duration of 2^32 - 1 seconds: the movie header's time scale 1 and its duration all ones.
	std::string endless = bytes;
	if (size_t mvhd = box(endless, "mvhd"); mvhd != std::string::npos)
	{
		putBig32(endless, mvhd + 20, 1);
		putBig32(endless, mvhd + 24, 0xFFFFFFFF);
	}
	add("absurd-duration.mp4", endless, false);
	// Every chunk of the index at 2 GB, past the end of the file.
	std::string pastEnd = bytes;
	for (size_t at = pastEnd.find("stco"); at != std::string::npos && at >= 4 && at + 12 <= pastEnd.size(); at = pastEnd.find("stco", at + 4))
	{
		size_t stco = at - 4;
		uint32_t count = uint32_t(uint8_t(pastEnd[stco + 12])) << 24 | uint32_t(uint8_t(pastEnd[stco + 13])) << 16 |
						 uint32_t(uint8_t(pastEnd[stco + 14])) << 8 | uint32_t(uint8_t(pastEnd[stco + 15]));
		for (uint32_t i = 0; i < count && stco + 20 + 4 * i <= pastEnd.size(); ++i)
			putBig32(pastEnd, stco + 16 + 4 * i, 0x7FFFFF00u + i);
	}
	add("index-past-end.mp4", pastEnd, false);
	// A Hap movie whose track declares 65535 x 65535 pixels (its sample description's width and height).
	std::string huge = hapBytes;
	if (size_t stsd = box(huge, "stsd"); stsd != std::string::npos && stsd + 52 <= huge.size())
	{
		size_t entry = stsd + 16;
		huge[entry + 32] = huge[entry + 33] = huge[entry + 34] = huge[entry + 35] = char(0xFF);
	}
	add("huge-frames.mov", huge, false);

	// A FIFO (whose opening would wait for a writer forever) and a link to itself, named as movies.
	std::string fifo = ranked("fifo.mp4"), loop = ranked("loop.mp4");
	EXPECT_EQ(mkfifo((folder.path / fifo).c_str(), 0644), 0);
	made.damaged.push_back({fifo, true});
	EXPECT_EQ(symlink(loop.c_str(), (folder.path / loop).c_str()), 0);
	made.damaged.push_back({loop, true});
	// A movie it may not read. Permission bits don't stop root: there it is left out, and said so.
	if (geteuid() != 0)
	{
		std::string locked = ranked("locked.mp4");
		writeFile(folder.path / locked, bytes);
		chmod((folder.path / locked).c_str(), 0);
		made.damaged.push_back({locked, true});
	}
	else
		printf("running as root, which reads a file without read permission: that case is left out\n");
	// A folder named as a movie, of 2,000 names (the listing doesn't look inside).
	fs::path many = folder.path / ranked("archive.mp4");
	fs::create_directories(many);
	for (int i = 0; i < 2000; ++i)
		writeFile(many / ("clip " + std::to_string(i) + ".mp4"), "x");
	return made;
}

/// How many lines of the log name `name` (as its URL spells it; these names have nothing to
/// escape), and say `what` when given.
int linesNaming(const std::string &log, const std::string &name, const std::string &what = "")
{
	int count = 0;
	size_t start = 0;
	for (size_t end; (end = log.find('\n', start)) != std::string::npos; start = end + 1)
	{
		std::string line = log.substr(start, end - start);
		count += line.find(name) != std::string::npos && line.find(what) != std::string::npos;
	}
	return count;
}

TEST_F(QobaEndToEnd, AFolderOfDamagedMoviesPlaysItsGoodOnesAndSkipsTheRest)
{
	DamagedFolder made = makeDamagedFolder(seed);
	folder = made.folder;
	ASSERT_EQ(folder.listed().size(), 2u);
	ASSERT_EQ(made.damaged.size(), geteuid() == 0 ? 11u : 12u);
	std::vector<std::string> names;
	for (const fs::directory_entry &entry : fs::directory_iterator(folder.path))
		names.push_back(entry.path().filename().string());
	std::sort(names.begin(), names.end());
	for (const std::string &name : names)
		printf("  %s\n", name.c_str());

	Program qoba(QOBA_EXECUTABLE, sanitizerEnvironment());
	auto log = [&] { return "qoba's log:\n" + qoba.errors(); };
	viewer = ZelXDrive_waitForWindow(x, viewerTitle, 60);
	control = ZelXDrive_waitForWindow(x, controlTitle, 60);
	ASSERT_TRUE(viewer && control) << "the windows did not open\n" << log();
	EXPECT_TRUE(waitUntil(15, [&] { return look().light > 100; })) << "the viewer does not show its start picture";

	ZelXDriveGeometry geometry;
	ASSERT_TRUE(ZelXDrive_geometry(x, viewer, &geometry));
	ASSERT_TRUE(ZelXDrive_drop(x, viewer, geometry.left + geometry.width / 2, geometry.top + geometry.height / 2,
							   ZelXDrive_fileUri(folder.path.string()) + "\r\n"))
		<< "the viewer did not take the drop";

	// Both good movies play (each shows its colour, and its bar moves), whatever comes before them.
	bool seen[2] = {false, false};
	double end = now() + 150;
	while (!(seen[0] && seen[1]) && now() < end && qoba.running())
	{
		Frame a = look();
		int c = clip(a);
		if (c >= 0 && !seen[c])
		{
			sleepFor(0.5);
			Frame b = look();
			seen[c] = clip(b) == c && b.bar > a.bar;
		}
		sleepFor(0.2);
	}
	ASSERT_TRUE(qoba.running()) << "qoba ended while playing the folder\n" << log();
	EXPECT_TRUE(seen[0]) << folder.listed()[0].name << " does not play\n" << log();
	EXPECT_TRUE(seen[1]) << folder.listed()[1].name << " does not play\n" << log();

	quit(qoba);
	std::string errors = qoba.errors();
	// Each file that cannot play is skipped with one line that says so (besides the decoders'
	// own reasons for refusing it); none fills the log.
	for (const Damaged &d : made.damaged)
	{
		int lines = linesNaming(errors, d.name), skipped = linesNaming(errors, d.name, "Couldn't open the movie");
		printf("  %s: %d log lines naming it\n", d.name.c_str(), lines);
		if (d.unplayable)
			EXPECT_EQ(skipped, 1) << d.name << " is not skipped with one line that says so\n" << errors;
		EXPECT_LE(lines, 20) << d.name << " fills the log\n" << errors;
	}
	EXPECT_EQ(linesNaming(errors, "clip 1999.mp4"), 0) << "the folder named as a movie was looked into";
}

}  // namespace
