/*
 * Checks how paths and URLs are brought to one canonical form, taken apart, escaped, decoded and
 * shown. The helpers turn the resulting texts into std::string, with "<NULL>" for a null text, so
 * tables can tell a missing part from an empty one. Tests built on the scratch folder create files
 * under its root and change the working directory, HOME or the resources folder, which belong to
 * the whole process. In those tests the set-up calls must come before the conversions that depend
 * on them.
 */
#include "UrlTestSupport.h"

#include "LogCapture.h"
#include "TypeTestSupport.h"
#include "ZelUrl.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{

std::string normalize(const char *text, uint32_t flags = 0)
{
	return takeNewText(ZelUrl_normalize(text, flags));
}

struct Parts
{
	bool ok;
	std::string scheme, user, host, path, query, fragment;
	uint64_t port;
};

Parts partsOf(const char *url)
{
	ZelText scheme = nullptr, user = nullptr, host = nullptr, path = nullptr, query = nullptr, fragment = nullptr;
	// A start value that no test expects, so a port of 0 in the results proves that the function
	// wrote it. The texts start as null, and a part the URL lacks is read as "<NULL>".
	uint64_t port = 12345;
	Parts p;
	p.ok = ZelUrl_getParts(url, &scheme, &user, &host, &port, &path, &query, &fragment);
	p.scheme = takeNewText(scheme);
	p.user = takeNewText(user);
	p.host = takeNewText(host);
	p.path = takeNewText(path);
	p.query = takeNewText(query);
	p.fragment = takeNewText(fragment);
	p.port = port;
	return p;
}

using ZelUrlNormalizeTest = ScratchFolderTest;

TEST_F(ZelUrlNormalizeTest, PathsAndUrlsBecomeCanonical)
{
	// This folder doesn't exist, so a path under it is only joined to HOME and not resolved
	// through links.
	setenv("HOME", "/nonexistent-home/me", 1);
	ASSERT_EQ(chdir(root.c_str()), 0);
	struct Case
	{
		const char *input;
		uint32_t flags;
		std::string expected;
	} cases[] = {
		{"/nonexistent/My Clip.mov", 0, "file:/nonexistent/My%20Clip.mov"},
		{"file:///nonexistent/a%20b/", 0, "file:/nonexistent/a%20b"},
		{"http://h/a b/\xC3\xA9", 0, "http://h/a%20b/%C3%A9"},
		{"http://h/", 0, "http://h"},
		{"/", 0, "file:"},
		{"file:", 0, "file:"},
		{"file://", 0, "file:"},
		{"//nonexistent//x", 0, "file:/nonexistent//x"},
		{"///", 0, "file:"},
		{"~/x", 0, "file:/nonexistent-home/me/x"},
		{"~", 0, "file:/nonexistent-home/me"},
		{"a/b", 0, "file:" + root + "/a/b"},
		{"file://server/x", 0, "file:" + root + "/server/x"},
		{"h/x", ZelUrlNormalize_assumeWeb, "http://h/x"},
		{"/tmp/qoba-surely-missing/x", 0, "file:/tmp/qoba-surely-missing/x"},
		{"/n/Ep 1: Pilot \xC3\xA9.mov", 0, "file:/n/Ep%201%3A%20Pilot%20%C3%A9.mov"},
		{"/n/50%&more?#", 0, "file:/n/50%25%26more%3F%23"},
		{"x-y.z+w:q r", 0, "x-y.z+w:q%20r"},
		{"file:/n/a%3Ab", 0, "file:/n/a%3Ab"},
	};
	for (const Case &c : cases)
		EXPECT_EQ(normalize(c.input, c.flags), c.expected) << c.input;
	EXPECT_EQ(ZelUrl_normalize(nullptr, 0), nullptr);
}

TEST_F(ZelUrlNormalizeTest, ExistingPathsResolveToTheirRealPath)
{
	std::string file = makeFile("dir/My Clip.mov");
	// With the link in place, one file has two paths. Both must give the URL of the real one, or
	// the same file would compare as two.
	ASSERT_EQ(symlink((root + "/dir").c_str(), (root + "/link").c_str()), 0);
	EXPECT_EQ(normalize((root + "/link/./My Clip.mov").c_str()), "file:" + root + "/dir/My%20Clip.mov");
	EXPECT_EQ(normalize((root + "//dir/../dir/").c_str()), "file:" + root + "/dir");
	// A file named with a "/" after it: its URL, which drops the "/", is the file's, and stays so.
	std::string url = normalize((root + "/link/../dir/My Clip.mov/").c_str());
	EXPECT_EQ(url, "file:" + root + "/dir/My%20Clip.mov");
	// Normalising a normalised URL must change nothing.
	EXPECT_EQ(normalize(url.c_str()), url);

	setenv("HOME", root.c_str(), 1);
	EXPECT_EQ(normalize("~/link/My Clip.mov"), "file:" + root + "/dir/My%20Clip.mov");
	// Without HOME the tilde stands for nothing, so "~/x" becomes "/x".
	unsetenv("HOME");
	EXPECT_EQ(normalize("~/x"), "file:/x");
}

TEST_F(ZelUrlNormalizeTest, RelativePathsUseTheResourcesFolderWhenRunFromTheRoot)
{
	makeFile("Resources/Assets/Picture One.png");
	zel::url::setResourcesFolderForTesting((root + "/Resources").c_str());
	// The working directory must be the root folder for the resources folder to be considered;
	// from elsewhere, relative paths are joined to the working directory.
	ASSERT_EQ(chdir("/"), 0);
	setenv("HOME", "/nonexistent-home/me", 1);
	EXPECT_EQ(normalize("Assets/Picture One.png"), "file:" + root + "/Resources/Assets/Picture%20One.png");
	// A path meant for writing goes to the Desktop folder under HOME instead of the resources
	// folder, even though that folder doesn't exist here.
	EXPECT_EQ(normalize("a/b", ZelUrlNormalize_forWriting), "file:/nonexistent-home/me/Desktop/a/b");

	// With no such resources folder the path is joined to the working directory, which here is the
	// root.
	zel::url::setResourcesFolderForTesting((root + "/Missing").c_str());
	EXPECT_EQ(normalize("a/b"), "file:/a/b");
	// The setting outlives the test, so it is taken back before the scratch folder it names is of
	// no more use.
	zel::url::setResourcesFolderForTesting(nullptr);
}

// A folder counts as a bundle by its extension, in either case, or by having a regular file
// Contents/Info.plist. The files made here cover each way and its near misses: a plain file with a
// bundle's extension, a Contents folder without the list, and a folder in the list's place.
TEST_F(ZelUrlNormalizeTest, BundlesAreFoldersNamedOrLaidOutAsPackages)
{
	makeFile("Tool.app/Contents/MacOS/tool");
	makeFile("Upper.PLUGIN/x");
	makeFile("Kit.framework/x");
	makeFile("Some Thing.bundle/x");
	makeFile("Laid Out/Contents/Info.plist");
	makeFile("Plain/Contents/x");
	makeFile("Info.plist as folder/Contents/Info.plist/x");
	makeFile("file.app");
	// The link's own name has no extension and the folder behind it has no Info.plist, so the
	// answer is no: the name of the link's target doesn't count.
	std::filesystem::create_directory_symlink(root + "/Tool.app", root + "/link to tool");
	LogCapture log;
	struct Case
	{
		std::string url;
		bool bundle;
	};
	const Case cases[] = {
		{"file:" + root + "/Tool.app", true},
		{"file://" + root + "/Tool.app/", true},
		{"file:" + root + "/Upper.PLUGIN", true},
		{"file:" + root + "/Kit.framework", true},
		{"file:" + root + "/Some%20Thing.bundle", true},
		{"file:" + root + "/Laid%20Out", true},
		{"file:" + root + "/link%20to%20tool", false},
		{"file:" + root + "/Plain", false},
		{"file:" + root + "/Info.plist%20as%20folder", false},
		{"file:" + root + "/file.app", false},
		{"file:" + root + "/Tool.app/Contents", false},
		{"http://example.com/Tool.app", false},
		{"", false},
	};
	for (const Case &c : cases)
		EXPECT_EQ(ZelUrl_isBundle(c.url.c_str()), c.bundle) << c.url;
	EXPECT_FALSE(ZelUrl_isBundle(nullptr));
	// A plain "no" is silent, also for null, an empty text and a web address. Only a path that
	// can't be examined is logged, as the missing one below is.
	EXPECT_TRUE(log.lines().empty());

	const std::string missing = "file:" + root + "/Missing.app";
	EXPECT_FALSE(ZelUrl_isBundle(missing.c_str()));
	ASSERT_EQ(log.lines().size(), 1u);
	EXPECT_EQ(log.lines()[0].message, "Error: Couldn't check '" + missing + "': No such file or directory");
}

TEST(ZelUrlTest, SchemeDetection)
{
	// A scheme needs at least two characters, starts with a letter and ends at a colon before any
	// slash. So "c:/x" and "1a:b" are relative paths, and "x-y.z+w:q" isn't. Empty text and
	// invalid UTF-8 count as not relative.
	struct Case
	{
		const char *text;
		bool relative;
	} cases[] = {
		{"ab/cd:e", true}, {"c:/x", true}, {"C:\\dir", true}, {"x-y.z+w:q", false}, {"http://h", false},
		{"/a", false}, {"~/a", false}, {"", false}, {"a", true}, {"1a:b", true}, {"\xC3\x28", false},
	};
	for (const Case &c : cases)
		EXPECT_EQ(ZelUrl_isRelativePath(c.text), c.relative) << c.text;
	EXPECT_FALSE(ZelUrl_isRelativePath(nullptr));
	// The same rule holds when normalising: a single letter before the colon is part of a path, so
	// the result is a file URL.
	EXPECT_EQ(normalize("c:/x").substr(0, 5), "file:");
}

TEST(ZelUrlTest, PartsOfUrls)
{
	Parts file = partsOf("file:/a/b.png");
	EXPECT_TRUE(file.ok);
	EXPECT_EQ(file.scheme, "file");
	EXPECT_EQ(file.host, "<NULL>");
	EXPECT_EQ(file.path, "/a/b.png");
	EXPECT_EQ(file.port, 0u);

	// The empty host between the second and third slash is reported as missing, just as for
	// "file:/a/b.png".
	Parts tripleSlash = partsOf("file:///a/b.png");
	EXPECT_TRUE(tripleSlash.ok);
	EXPECT_EQ(tripleSlash.scheme, "file");
	EXPECT_EQ(tripleSlash.host, "<NULL>");
	EXPECT_EQ(tripleSlash.path, "/a/b.png");

	Parts web = partsOf("http://me:secret@h:8080/p?q=1#f");
	EXPECT_TRUE(web.ok);
	EXPECT_EQ(web.scheme, "http");
	// User name and password come back as one text, with the password readable.
	EXPECT_EQ(web.user, "me:secret");
	EXPECT_EQ(web.host, "h");
	EXPECT_EQ(web.port, 8080u);
	EXPECT_EQ(web.path, "/p");
	EXPECT_EQ(web.query, "q=1");
	EXPECT_EQ(web.fragment, "f");

	// Without a port in the URL, the scheme supplies it: 443 for https and 80 for http. The scheme
	// is compared in lower case only, so "HTTP" gives 0, as do schemes without a known port.
	EXPECT_EQ(partsOf("https://h/").port, 443u);
	EXPECT_EQ(partsOf("http://h").port, 80u);
	EXPECT_EQ(partsOf("HTTP://h/").port, 0u);
	EXPECT_EQ(partsOf("ftp://h/").port, 0u);
	EXPECT_EQ(partsOf("file://server/x").host, "server");
	// 99999 is above 65535, the highest port there is, and makes the whole URL invalid.
	EXPECT_FALSE(partsOf("http://h:99999/").ok);
	EXPECT_FALSE(partsOf("http://bad host/").ok);

	Parts data = partsOf("data:text/plain,hi");
	EXPECT_TRUE(data.ok);
	EXPECT_EQ(data.scheme, "data");
	// No slash follows the scheme, so the rest isn't reported as a path, though the URL is valid.
	EXPECT_EQ(data.path, "<NULL>");
	EXPECT_EQ(data.port, 0u);

	EXPECT_FALSE(partsOf("a b").ok);
	EXPECT_FALSE(partsOf("").ok);
	EXPECT_FALSE(ZelUrl_getParts(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));

	// Out-parameters are optional; the scheme still decides the port.
	uint64_t port = 0;
	EXPECT_TRUE(ZelUrl_getParts("https://h/x", nullptr, nullptr, nullptr, &port, nullptr, nullptr, nullptr));
	EXPECT_EQ(port, 443u);
	EXPECT_FALSE(ZelUrl_getParts(std::string(70000, 'a').c_str(), nullptr, nullptr, nullptr, &port, nullptr, nullptr, nullptr));
}

TEST(ZelUrlTest, FileParts)
{
	// The last dot of the last path component separates the extension: "b.c.d" splits into "b.c"
	// and "d", and ".hidden" is all extension. A trailing dot gives an empty extension, no dot a
	// null one. The folder keeps its final slash and is null when the path has none.
	struct Case
	{
		const char *url;
		const char *path, *folder, *fileName, *extension;
	} cases[] = {
		{"file:/a/b.c.d", "/a/b.c.d", "/a/", "b.c", "d"},
		{"file:/a/.hidden", "/a/.hidden", "/a/", "", "hidden"},
		{"file:/a/b.", "/a/b.", "/a/", "b", ""},
		{"file:/a/", "/a/", "/a/", "", "<NULL>"},
		{"file:name.txt", "name.txt", "<NULL>", "name", "txt"},
		{"file:/a%20b/\xC3\xA9t\xC3\xA9.mov", "/a b/\xC3\xA9t\xC3\xA9.mov", "/a b/", "\xC3\xA9t\xC3\xA9", "mov"},
	};
	for (const Case &c : cases)
	{
		ZelText path, folder, fileName, extension;
		ASSERT_TRUE(ZelUrl_getFileParts(c.url, &path, &folder, &fileName, &extension)) << c.url;
		EXPECT_EQ(takeNewText(path), c.path) << c.url;
		EXPECT_EQ(takeNewText(folder), c.folder) << c.url;
		EXPECT_EQ(takeNewText(fileName), c.fileName) << c.url;
		EXPECT_EQ(takeNewText(extension), c.extension) << c.url;
	}
	ZelText path = "untouched", folder = "untouched";
	EXPECT_FALSE(ZelUrl_getFileParts("http://h/x", &path, &folder, &folder, &folder));
	// On failure the path is set to null and the other results are left as they were, so a caller
	// must not use or release them unless it set them itself.
	EXPECT_EQ(path, nullptr);
	EXPECT_STREQ(folder, "untouched");
	EXPECT_FALSE(ZelUrl_getFileParts("", &path, &folder, &folder, &folder));
}

TEST(ZelUrlTest, PosixPathsAndEscapes)
{
	// A colon stays a colon, written plainly or escaped, and escapes back to %3A.
	EXPECT_EQ(takeNewText(ZelUrl_getPosixPath("file:///a%3Ab")), "/a:b");
	EXPECT_EQ(takeNewText(ZelUrl_getPosixPath("file:/a:b")), "/a:b");
	EXPECT_EQ(takeNewText(ZelUrl_escapePosixPath("/a:b")), "/a%3Ab");
	// A missing second digit counts as zero: %4 is read as %40, which is "@".
	EXPECT_EQ(takeNewText(ZelUrl_getPosixPath("file:/a%4")), "/a@");
	EXPECT_EQ(takeNewText(ZelUrl_getPosixPath("file:/a%")), "/a");
	EXPECT_EQ(takeNewText(ZelUrl_getPosixPath("file:/a%00b")), "/a");
	// A host is put in front of the path without a slash, which makes the result a relative path.
	EXPECT_EQ(takeNewText(ZelUrl_getPosixPath("file://host/a")), "host/a");
	EXPECT_EQ(takeNewText(ZelUrl_getPosixPath("http://h/a")), "<NULL>");
	EXPECT_EQ(takeNewText(ZelUrl_getPosixPath(nullptr)), "<NULL>");

	// Unlike ZelUrl_getPosixPath, this function drops an escape that is cut short.
	EXPECT_EQ(takeNewText(ZelUrl_decodeRFC3986("a%4")), "a");
	EXPECT_EQ(takeNewText(ZelUrl_decodeRFC3986("a%20b%c3%A9")), "a b\xC3\xA9");
	EXPECT_EQ(takeNewText(ZelUrl_decodeRFC3986("%zz!")), std::string("\0!", 2).substr(0, 0));
	// This escapes just the bytes outside ASCII; ZelUrl_escapePosixPath does the opposite,
	// escaping reserved and control characters and leaving UTF-8 bytes and slashes alone.
	EXPECT_EQ(takeNewText(ZelUrl_escapeUTF8("a \xC3\xA9/")), "a %C3%A9/");
	EXPECT_EQ(takeNewText(ZelUrl_escapePosixPath("\x01 \"$&+,:;=?@#%/\xEA\x9E\x89")),
			  "%01%20%22%24%26%2B%2C%3A%3B%3D%3F%40%23%25/\xEA\x9E\x89");
	EXPECT_EQ(strlen(ZelUrl_reservedCharacters), 44u);

	// Any path survives path → URL → path, byte for byte.
	std::string awkward = "/m/Ep 1: Pilot%41 #?\xC3\xA9\x7F\x01\xFF.mov";
	// The "%41" in the name would come back as "A" if its percent sign weren't escaped, and the
	// byte FF shows that text that isn't valid UTF-8 gets through too.
	ZelUrl url = ZelUrl_normalize(awkward.c_str(), 0);
	EXPECT_EQ(takeNewText(ZelUrl_getPosixPath(url)), awkward);
	// Called just to give up the text; its value isn't needed.
	takeNewText(url);
}

TEST(ZelUrlTest, ValueOperations)
{
	EXPECT_EQ(takeNewText(readJson("\"file:\\/a\"", ZelUrl_makeFromJson)), "file:/a");
	// JSON that isn't a string, or is null, gives an empty URL and not a null one.
	EXPECT_EQ(takeNewText(readJson("5", ZelUrl_makeFromJson)), "");
	EXPECT_EQ(takeNewText(ZelUrl_makeFromJson(nullptr)), "");
	EXPECT_EQ(takeText(ZelUrl_getString("file:/a b")), "\"file:\\/a b\"");
	EXPECT_EQ(takeText(ZelUrl_getString(nullptr)), "\"\"");
	EXPECT_EQ(takeText(ZelUrl_getSummary(nullptr)), "");
	EXPECT_EQ(takeText(ZelUrl_getSummary("http://h/<a>&")), "http://h/<a>&");

	// The prefix has 9 characters, so the whole is 1025, one more than a summary shows. It is cut
	// to 1024 and gets an ellipsis, while exactly 1024 characters stay whole.
	std::string longUrl = "http://h/" + std::string(1016, 'x');
	ASSERT_EQ(longUrl.size(), 1025u);
	EXPECT_EQ(takeText(ZelUrl_getSummary(longUrl.c_str())), longUrl.substr(0, 1024) + "\xE2\x80\xA6");
	EXPECT_EQ(takeText(ZelUrl_getSummary(longUrl.substr(0, 1024).c_str())), longUrl.substr(0, 1024));

	EXPECT_TRUE(ZelUrl_areEqual("file:/a", "file:/a"));
	EXPECT_TRUE(ZelUrl_isLessThan("file:/a", "file:/b"));
}

TEST(ZelUrlTest, PasswordsNeverShow)
{
	EXPECT_EQ(takeText(ZelUrl_getSummary("http://me:secret@h/p")), "http://me:***@h/p");
	// The password runs from the first colon to the last "@" before the path, so colons and "@"
	// within it are hidden too, and the "@" in the path doesn't count.
	EXPECT_EQ(zel::url::redactPassword("ftp://me:s:e@cret@h:21/x@y"), "ftp://me:***@h:21/x@y");
	EXPECT_EQ(zel::url::redactPassword("http://me@h/p:q@r"), "http://me@h/p:q@r");
	// A colon without an "@" after it in the host part introduces a port, not a password.
	EXPECT_EQ(zel::url::redactPassword("http://h:80/a"), "http://h:80/a");
	EXPECT_EQ(zel::url::redactPassword("file:/a:b@c"), "file:/a:b@c");
}

TEST(ZelUrlTest, AppendFileExtension)
{
	// The first extension is added unless the name already ends in one of the list, compared
	// without regard to case. The dot in the folder name "a.b" doesn't make an extension.
	json_object *movies = json_tokener_parse("[\"mov\",\"mp4\"]");
	EXPECT_EQ(takeNewText(ZelUrl_appendFileExtension("clip", movies)), "clip.mov");
	EXPECT_EQ(takeNewText(ZelUrl_appendFileExtension("clip.MOV", movies)), "clip.MOV");
	EXPECT_EQ(takeNewText(ZelUrl_appendFileExtension("clip.mp4", movies)), "clip.mp4");
	EXPECT_EQ(takeNewText(ZelUrl_appendFileExtension("a.b/clip", movies)), "a.b/clip.mov");
	json_object_put(movies);
}

}
