#include "LoopbackHttpServer.h"
#include "LogCapture.h"
#include "UrlTestSupport.h"

#include "ZelUrlFetch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sys/stat.h>

namespace
{

struct Fetched
{
	bool ok = false;
	std::string bytes;
	/// The byte after the counted ones (0 when the buffer ends with a zero byte).
	int terminator = -1;
};

/// Fetches `url`; `terminated` says whether to read the zero byte after the data.
Fetched fetch(const std::string &url, bool terminated = true)
{
	void *data = nullptr;
	unsigned int length = 0;
	Fetched f;
	f.ok = ZelUrl_fetch(url.c_str(), &data, &length);
	if (f.ok)
	{
		f.bytes.assign(static_cast<char *>(data), length);
		if (terminated)
			f.terminator = static_cast<char *>(data)[length];
		free(data);
	}
	return f;
}

TEST(ZelUrlFetchTest, DataUrls)
{
	LogCapture log;
	Fetched text = fetch("data:,hello%20world");
	EXPECT_TRUE(text.ok);
	EXPECT_EQ(text.bytes, "hello world");
	EXPECT_EQ(text.terminator, 0);

	struct Case
	{
		const char *url;
		std::string bytes;
		bool base64;
	} cases[] = {
		{"data:image/png;base64,QUJD", "ABC", true},
		{"data:;base64,QUJD", "ABC", true},
		{"data:;BASE64,QUJD", "QUJD", false},
		{"data:;base64,", "", true},
		{"data:,a%00b", "a", false},
		{"data:;base64,QU%00JD", "A", true},
	};
	for (const Case &c : cases)
	{
		Fetched f = fetch(c.url, !c.base64);
		EXPECT_TRUE(f.ok) << c.url;
		EXPECT_EQ(f.bytes, c.bytes) << c.url;
	}
	EXPECT_FALSE(fetch("data:abc").ok);
	EXPECT_FALSE(fetch("").ok);
	void *data = nullptr;
	unsigned int length = 0;
	EXPECT_FALSE(ZelUrl_fetch(nullptr, &data, &length));
	EXPECT_TRUE(log.lines().empty());
}

using ZelUrlFetchFileTest = ScratchFolderTest;

TEST_F(ZelUrlFetchFileTest, Files)
{
	makeFile("images/a b.png", std::string("PNG\0data", 8));
	makeFile("empty.txt", "");
	ASSERT_EQ(chdir(root.c_str()), 0);

	Fetched relative = fetch("images/a b.png");
	EXPECT_TRUE(relative.ok);
	EXPECT_EQ(relative.bytes, std::string("PNG\0data", 8));
	EXPECT_EQ(relative.terminator, 0);

	Fetched viaUrl = fetch("file://" + root + "/images/a%20b.png");
	EXPECT_TRUE(viaUrl.ok);
	EXPECT_EQ(viaUrl.bytes.size(), 8u);

	Fetched empty = fetch("empty.txt");
	EXPECT_TRUE(empty.ok);
	EXPECT_EQ(empty.bytes, "");
	EXPECT_EQ(empty.terminator, 0);

	LogCapture log;
	EXPECT_FALSE(fetch("missing.png").ok);
	EXPECT_TRUE(log.contains("Error: Could not read file \"" + root + "/missing.png\""));
	EXPECT_FALSE(fetch(root + "/images").ok);
	EXPECT_TRUE(log.contains("not a regular file"));
	ASSERT_EQ(mkfifo((root + "/fifo").c_str(), 0600), 0);
	EXPECT_FALSE(fetch(root + "/fifo").ok);
	EXPECT_FALSE(fetch("/dev/null").ok);
	EXPECT_EQ(log.lines().size(), 4u);

	EXPECT_FALSE(fetch("gopher://127.0.0.1/x").ok);
	EXPECT_TRUE(log.contains("only http and https"));
}

TEST(ZelUrlFetchWebTest, Responses)
{
	std::string latin1Body = "caf\xE9 \xA9";
	LoopbackHttpServer server({
		{"/ok", LoopbackHttpServer::answer("200 OK", "application/octet-stream", std::string("AB\0C", 4))},
		{"/missing", LoopbackHttpServer::answer("404 Not Found", "text/html", "<p>gone</p>")},
		{"/empty", LoopbackHttpServer::answer("200 OK", "text/plain", "")},
		{"/latin1", LoopbackHttpServer::answer("200 OK", "TEXT/HTML", latin1Body)},
		{"/latin1-charset", LoopbackHttpServer::answer("200 OK", "text/html; charset=ISO-8859-1", latin1Body)},
		{"/utf8", LoopbackHttpServer::answer("200 OK", "text/html;charset=UTF-8", latin1Body)},
		{"/hop", LoopbackHttpServer::redirect("/ok")},
		{"/loop", LoopbackHttpServer::redirect("/loop")},
		{"/to-file", LoopbackHttpServer::redirect("file:///etc/hostname")},
	});
	ASSERT_NE(server.port(), 0);

	Fetched ok = fetch(server.url("/ok"));
	EXPECT_TRUE(ok.ok);
	EXPECT_EQ(ok.bytes, std::string("AB\0C", 4));
	EXPECT_EQ(ok.terminator, 0);
	EXPECT_EQ(fetch(server.url("/hop")).bytes, std::string("AB\0C", 4));

	Fetched converted = fetch(server.url("/latin1"));
	EXPECT_EQ(converted.bytes, "caf\xC3\xA9 \xC2\xA9");
	EXPECT_EQ(fetch(server.url("/latin1-charset")).bytes, "caf\xC3\xA9 \xC2\xA9");
	EXPECT_EQ(fetch(server.url("/utf8")).bytes, latin1Body);

	LogCapture log;
	EXPECT_FALSE(fetch(server.url("/empty")).ok);
	EXPECT_TRUE(log.lines().empty());

	EXPECT_FALSE(fetch(server.url("/missing")).ok);
	EXPECT_TRUE(log.contains("Error: HTTP request failed with status 404"));

	int before = server.requestCount();
	EXPECT_FALSE(fetch(server.url("/loop")).ok);
	EXPECT_TRUE(log.contains("Error: cURL request failed"));
	EXPECT_EQ(server.requestCount() - before, 31);

	EXPECT_FALSE(fetch(server.url("/to-file")).ok);
}

TEST(ZelUrlFetchWebTest, StalledServerTimesOut)
{
	LoopbackHttpServer server(std::map<std::string, LoopbackHttpServer::Response>{{"/stall", LoopbackHttpServer::Response{""}}});
	ASSERT_NE(server.port(), 0);
	zel::url::setFetchTimeoutsForTesting(1, 1);
	LogCapture log;
	auto start = std::chrono::steady_clock::now();
	EXPECT_FALSE(fetch(server.url("/stall")).ok);
	EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
	EXPECT_TRUE(log.contains("Error: cURL request failed"));
	zel::url::setFetchTimeoutsForTesting(0, 0);
}

TEST(ZelUrlFetchWebTest, PasswordStaysOutOfTheLog)
{
	LoopbackHttpServer server({{"/ok", LoopbackHttpServer::answer("200 OK", "text/plain", "x")}});
	ASSERT_NE(server.port(), 0);
	bool debug = ZelIsDebugEnabled();
	ZelSetDebugEnabled(true);
	LogCapture log;
	EXPECT_TRUE(fetch("http://me:secret@127.0.0.1:" + std::to_string(server.port()) + "/ok").ok);
	ZelSetDebugEnabled(debug);
	EXPECT_TRUE(log.contains("GET http://me:***@127.0.0.1"));
	EXPECT_FALSE(log.contains("secret"));
}

TEST(ZelUrlFetchTest, ConvertToUtf8)
{
	LogCapture log;
	ZelUrlFetchBuffer buffer{strdup("\xE9t\xE9"), 3};
	ZelUrlFetch_convertToUTF8(&buffer, 0x0201);
	EXPECT_EQ(std::string(buffer.data, buffer.length), "\xC3\xA9t\xC3\xA9");
	EXPECT_TRUE(log.contains("Converted response from"));

	ZelUrlFetch_convertToUTF8(&buffer, 0x0600);
	EXPECT_TRUE(log.contains("Error: Couldn't convert response from"));
	EXPECT_EQ(std::string(buffer.data, buffer.length), "\xC3\xA9t\xC3\xA9");
	free(buffer.data);
}

}
