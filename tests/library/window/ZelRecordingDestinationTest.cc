// Where finished recordings go: the folder's precedence, dated names that
// never overwrite, and a save that can't move the movie leaves it in place.

#include "ZelRecordingDestination.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace
{
class RecordingDestination : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// mkdtemp writes the name it chose over the six X's, so this has to be a writable array.
		char pattern[] = "/tmp/qoba-recordings-XXXXXX";
		ASSERT_TRUE(mkdtemp(pattern));
		root = pattern;
		const char *home = getenv("HOME");
		savedHome = home ? home : "";
		// Dated names are in local time; fixing the zone gives the same names on any machine, and
		// tzset makes the C library read the change.
		setenv("TZ", "UTC", 1);
		tzset();
	}
	void TearDown() override
	{
		// The folder set by a call and the environment belong to the whole process, so they are
		// cleared for the next test; the set folder would otherwise outrank the variables.
		ZelRecordingDestination_setFolder("");
		unsetenv("QOBA_RECORDINGS_FOLDER");
		unsetenv("XDG_VIDEOS_DIR");
		setenv("HOME", savedHome.c_str(), 1);
		std::filesystem::remove_all(root);
	}
	void write(const std::string &path, const std::string &contents)
	{
		std::ofstream(path) << contents;
	}
	// A file that can't be opened reads as an empty string.
	static std::string read(const std::string &path)
	{
		std::ifstream in(path);
		std::stringstream s;
		s << in.rdbuf();
		return s.str();
	}
	std::string root;
	std::string savedHome;
};
}

// Sources are added from weakest to strongest while the weaker ones stay set, so each result
// proves which one wins.
TEST_F(RecordingDestination, TheFolderComesFromTheCommandLineThenTheEnvironmentThenTheVideosFolder)
{
	setenv("HOME", root.c_str(), 1);
	unsetenv("QOBA_RECORDINGS_FOLDER");
	unsetenv("XDG_VIDEOS_DIR");
	EXPECT_EQ(ZelRecordingDestination_getFolder(), root + "/Videos");
	setenv("XDG_VIDEOS_DIR", "/videos", 1);
	EXPECT_EQ(ZelRecordingDestination_getFolder(), "/videos");
	setenv("QOBA_RECORDINGS_FOLDER", "/from-environment", 1);
	EXPECT_EQ(ZelRecordingDestination_getFolder(), "/from-environment");
	ZelRecordingDestination_setFolder("/from-command-line");
	EXPECT_EQ(ZelRecordingDestination_getFolder(), "/from-command-line");
	setenv("QOBA_RECORDINGS_FOLDER", "", 1);
	ZelRecordingDestination_setFolder("");
	EXPECT_EQ(ZelRecordingDestination_getFolder(), "/videos") << "an empty setting counts as none";
}

// The program runs in "/": a relative folder in the environment means one in
// the folder the program was started from (here, this test's own).
TEST_F(RecordingDestination, ARelativeFolderFromTheEnvironmentIsReadFromWhereTheProgramWasStarted)
{
	char *current = getcwd(nullptr, 0);
	ASSERT_TRUE(current);
	std::string here = current;
	free(current);
	setenv("QOBA_RECORDINGS_FOLDER", "My clips", 1);
	EXPECT_EQ(ZelRecordingDestination_getFolder(), here + "/My clips");
	// This variable outranks XDG_VIDEOS_DIR, so it has to go before the second one can show.
	unsetenv("QOBA_RECORDINGS_FOLDER");
	setenv("XDG_VIDEOS_DIR", "Videos/QOBA", 1);
	EXPECT_EQ(ZelRecordingDestination_getFolder(), here + "/Videos/QOBA");
}

TEST_F(RecordingDestination, DatedNamesNeverOverwrite)
{
	const time_t when = 1797550200;  // 2026-12-17 23:30:00 UTC
	std::string first = ZelRecordingDestination_makePath(root, "QOBA", when);
	EXPECT_EQ(first, root + "/QOBA 2026-12-17 at 23.30.00.mov");
	// Asking for a path creates no file: the name counts as taken once a file exists, so each path
	// is written before the next is asked for, giving no number, then 2, then 3.
	write(first, "taken");
	std::string second = ZelRecordingDestination_makePath(root, "QOBA", when);
	EXPECT_EQ(second, root + "/QOBA 2026-12-17 at 23.30.00 2.mov");
	write(second, "taken");
	EXPECT_EQ(ZelRecordingDestination_makePath(root, "QOBA", when), root + "/QOBA 2026-12-17 at 23.30.00 3.mov");
}

TEST_F(RecordingDestination, SavingMovesTheMovieOrLeavesItWhereItIs)
{
	std::string movie = root + "/temporary.mov";
	write(movie, "movie bytes");
	ZelRecordingDestination_setFolder(root + "/saved/recordings");
	std::string saved = ZelRecordingDestination_save(movie);
	ASSERT_FALSE(saved.empty());
	EXPECT_EQ(std::filesystem::path(saved).parent_path(), root + "/saved/recordings") << "the folder is made when missing";
	EXPECT_EQ(read(saved), "movie bytes");
	EXPECT_FALSE(std::filesystem::exists(movie));

	// A destination that can't be a folder (a file is in the way): the movie stays, and the log says where.
	write(movie, "second movie");
	write(root + "/blocked", "a file");
	ZelRecordingDestination_setFolder(root + "/blocked");
	// Capturing starts after the first save, so the log line found belongs to the failed one.
	LogCapture log;
	// The empty path is how a caller learns of the failure; the movie's contents are checked next
	// because it must survive untouched.
	EXPECT_EQ(ZelRecordingDestination_save(movie), "");
	EXPECT_EQ(read(movie), "second movie");
	EXPECT_TRUE(log.contains("It stays at \"" + movie + "\""));
}
