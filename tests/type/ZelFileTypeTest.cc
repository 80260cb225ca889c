/*
 * Checks how a file's kind is decided from the extension in its path or URL, with a table of
 * extensions that is shared by all callers. The first tests cover the matching rules, the table
 * and the JSON keys of the kinds on fixed texts. The last one creates real files with awkward
 * names, turns each path into a URL, classifies that URL and opens the file again through the path
 * made from it. It therefore depends on the URL code keeping the extension readable while it
 * escapes the rest of the name.
 */
#include "UrlTestSupport.h"

#include "TypeTestSupport.h"
#include "ZelFileType.h"
#include "ZelList_ZelFileType.h"
#include "ZelUrl.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <set>
#include <thread>
#include <vector>

namespace
{

TEST(ZelFileTypeTest, MatchesByExtension)
{
	// Only the part behind the last dot of the last path component counts, in any letter case. So
	// "a.b/clip" has no extension, "clip.mov." has an empty one, and a trailing slash as in
	// "Tool.app/" is ignored. Escapes are not decoded: "m%6Fv" is not "mov". One extension may
	// belong to several kinds, as "gif" does to image and movie.
	struct Case
	{
		const char *text;
		ZelFileType type;
		bool matches;
	} cases[] = {
		{"file:/m/Clip.MOV", ZelFileType_Movie, true},
		{"file:/m/clip", ZelFileType_Movie, false},
		{"anything", ZelFileType_Any, true},
		{"", ZelFileType_Any, true},
		{"file:/m/a.b/clip", ZelFileType_Movie, false},
		{"file:/m/x.mov", ZelFileType_Folder, false},
		{"x.gif", ZelFileType_Image, true},
		{"x.gif", ZelFileType_Movie, true},
		{"x.mp2", ZelFileType_Audio, true},
		{"clip.m%6Fv", ZelFileType_Movie, false},
		{"file:/Tools/Tool.app/", ZelFileType_App, true},
		{"table.TSV", ZelFileType_Table, true},
		{"mesh.data", ZelFileType_Mesh, true},
		{"notes.txt", ZelFileType_Data, true},
		{"clip.mov.", ZelFileType_Movie, false},
	};
	for (const Case &c : cases)
		EXPECT_EQ(ZelFileType_isFileOfType(c.text, c.type), c.matches) << c.text << " " << c.type;
	// A null path matches just the kind that accepts anything. A kind outside the enumeration
	// matches nothing here, although its key is written as "any".
	EXPECT_TRUE(ZelFileType_isFileOfType(nullptr, ZelFileType_Any));
	EXPECT_FALSE(ZelFileType_isFileOfType(nullptr, ZelFileType_Movie));
	EXPECT_FALSE(ZelFileType_isFileOfType("x.mov", static_cast<ZelFileType>(13)));
}

TEST(ZelFileTypeTest, ExtensionTable)
{
	// These two kinds have no extension list, so callers must expect null. For a folder this means
	// that no path matches by its extension.
	EXPECT_EQ(ZelFileType_getExtensions(ZelFileType_Any), nullptr);
	EXPECT_EQ(ZelFileType_getExtensions(ZelFileType_Folder), nullptr);
	// Every kind with extensions has its own array (the table parsed as a whole).
	for (ZelFileType type : {ZelFileType_Audio, ZelFileType_Image, ZelFileType_Mesh, ZelFileType_Movie, ZelFileType_Scene,
							 ZelFileType_Feed, ZelFileType_App, ZelFileType_Data, ZelFileType_Json, ZelFileType_Table, ZelFileType_Xml})
	{
		// The array belongs to the shared table, so the test does not release it.
		json_object *extensions = ZelFileType_getExtensions(type);
		ASSERT_TRUE(json_object_is_type(extensions, json_type_array)) << type;
		EXPECT_GT(json_object_array_length(extensions), 0u);
	}
	EXPECT_EQ(json_object_array_length(ZelFileType_getExtensions(ZelFileType_Movie)), 11u);
	EXPECT_EQ(json_object_array_length(ZelFileType_getExtensions(ZelFileType_Scene)), 34u);

	// Several threads asking at once get the one table.
	std::vector<std::thread> threads;
	// Sized before the threads start, so each thread writes its own element and no lock is needed.
	// The index is captured by value because the loop goes on changing it.
	std::vector<json_object *> seen(8);
	for (size_t i = 0; i < seen.size(); ++i)
		threads.emplace_back([&seen, i] { seen[i] = ZelFileType_getExtensions(ZelFileType_Image); });
	// All threads must be joined before the results are read.
	for (std::thread &t : threads)
		t.join();
	EXPECT_EQ(std::set<json_object *>(seen.begin(), seen.end()).size(), 1u);
}

TEST(ZelFileTypeTest, Enumeration)
{
	// Keys are case-sensitive, unlike extensions, and numbers are not accepted; both give the
	// fallback "any".
	EXPECT_EQ(readJson("\"MOVIE\"", ZelFileType_makeFromJson), ZelFileType_Any);
	EXPECT_EQ(readJson("4", ZelFileType_makeFromJson), ZelFileType_Any);
	EXPECT_EQ(readJson("\"movie\"", ZelFileType_makeFromJson), ZelFileType_Movie);
	EXPECT_EQ(readJson("\"xml\"", ZelFileType_makeFromJson), ZelFileType_Xml);
	EXPECT_EQ(takeText(ZelFileType_getString(static_cast<ZelFileType>(13))), "\"any\"");
	EXPECT_EQ(takeText(ZelFileType_getSummary(static_cast<ZelFileType>(13))), "Any File");
	EXPECT_EQ(takeText(ZelFileType_getSummary(ZelFileType_Mesh)), "Projection Mesh");

	ZelList_ZelFileType allowed = ZelFileType_getAllowedValues();
	ZelList_ZelFileType_retain(allowed);
	// The data kind is not among the allowed values, although it has extensions and can be
	// matched.
	EXPECT_EQ(takeText(ZelList_ZelFileType_getString(allowed)),
			  "[\"any\",\"folder\",\"app\",\"audio\",\"feed\",\"image\",\"json\",\"mesh\",\"movie\",\"scene\",\"table\",\"xml\"]");
	ZelList_ZelFileType_release(allowed);
}

// A folder of movies and other files with awkward names: every path becomes a
// file URL, the movies are picked, and every URL leads back to a file that opens.
using ZelFileTypeFolderTest = ScratchFolderTest;

TEST_F(ZelFileTypeFolderTest, FolderRoundTrip)
{
	// The names hold characters with a meaning in URLs: space, colon, percent, hash, question
	// mark, ampersand and semicolon. An unescaped "#" or "?" would cut the name off before its
	// extension.
	const std::vector<std::string> movies = {"Ep 1: Pilot.mov", "caf\xC3\xA9 au lait.MP4", "100% real #1?.avi", "a&b=c;d.m4v"};
	const std::vector<std::string> others = {"notes: draft.txt", "cover \xC3\xA9.png", "no extension", ".hidden"};
	for (const std::string &name : movies)
		makeFile("in/" + name);
	for (const std::string &name : others)
		makeFile("in/" + name);
	// The link has a target with an absolute path, so it can be opened from any working directory.
	ASSERT_EQ(symlink((root + "/in/Ep 1: Pilot.mov").c_str(), (root + "/in/link: to pilot.mov").c_str()), 0);
	std::filesystem::create_directory(root + "/in/folder.mov.d");

	// A set, because the order in which a directory is listed is not defined.
	std::set<std::string> picked;
	for (const auto &entry : std::filesystem::directory_iterator(root + "/in"))
	{
		std::string path = entry.path().string();
		ZelUrl url = ZelUrl_normalize(path.c_str(), 0);
		std::string urlText = url;
		EXPECT_EQ(urlText.rfind("file:/", 0), 0u) << path;
		// The bytes are read as unsigned char; as signed char, bytes from 0x80 up would be
		// negative and pass the check.
		for (unsigned char c : urlText)
			EXPECT_LT(c, 0x80) << urlText;

		ZelText back = ZelUrl_getPosixPath(url);
		ASSERT_NE(back, nullptr);
		// Opening read-only also works for the folder entry.
		int fd = open(back, O_RDONLY);
		EXPECT_GE(fd, 0) << back;
		if (fd >= 0)
			close(fd);
		// Normalizing follows the link, so its path comes back as that of the target and differs
		// from the entry's own.
		if (!entry.is_symlink())
		{
			EXPECT_EQ(std::string(back), path);
		}

		if (ZelFileType_isFileOfType(url, ZelFileType_Movie))
			picked.insert(entry.path().filename().string());
		// Both texts are given up here, after their last use; urlText is a separate copy.
		takeNewText(back);
		takeNewText(url);
	}
	// The link's URL names the movie it points at, so it is picked too; the folder "folder.mov.d" is not.
	std::set<std::string> expected(movies.begin(), movies.end());
	expected.insert("link: to pilot.mov");
	EXPECT_EQ(picked, expected);
}

}
