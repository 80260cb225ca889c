// Base64, UUIDs, HTML stripping, status texts and the serialisable registry.
#include "LogCapture.h"
#include "TypeTestSupport.h"
#include "UrlTestSupport.h"

#include "ZelBase64.h"
#include "ZelList_ZelUuid.h"
#include "ZelOsStatus.h"
#include "ZelSerializable.h"
#include "ZelTextHtml.h"
#include "ZelUuid.h"

#include <libxml/parser.h>

#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace
{

// Builds the string from the length the decoder reports, not from a terminating zero, so decoded
// zero bytes count in the comparisons. The buffer comes from malloc's family and is given back
// with free.
std::string decode(const char *text)
{
	// Starts at a value no case expects, so a decoder that left the length unset would show up
	// even where the result should be empty.
	uint64_t length = 99;
	char *bytes = ZelBase64_decode(text, &length);
	std::string s(bytes, length);
	free(bytes);
	return s;
}

TEST(ZelBase64Test, EncodeAndDecode)
{
	EXPECT_EQ(takeText(ZelBase64_encode(3, "ABC")), "QUJD");
	EXPECT_EQ(takeText(ZelBase64_encode(2, "AB")), "QUI=");
	EXPECT_EQ(takeText(ZelBase64_encode(1, "A")), "QQ==");
	EXPECT_EQ(takeText(ZelBase64_encode(0, "")), "");

	// Decoding stops at the first character it can't use and keeps the whole bytes gathered so
	// far. "QUJ!" has three usable characters, 18 bits, which give the two bytes "AB"; "Q" has 6
	// bits, too few for a byte. A line feed is skipped, but a carriage return or a space ends the
	// text, and so does padding, even with more text after it.
	struct Case
	{
		const char *text;
		std::string bytes;
	} cases[] = {
		{"QUJD", "ABC"}, {"QUI=", "AB"}, {"QQ", "A"}, {"Q", ""}, {"QU\nJD", "ABC"}, {"QU\r\nJD", "A"},
		{"QQ==QUJD", "A"}, {"QUJ!", "AB"}, {"", ""}, {"QU JD", "A"},
	};
	for (const Case &c : cases)
		EXPECT_EQ(decode(c.text), c.bytes) << c.text;
	// JSON's escaped slash decodes like the plain slash.
	EXPECT_EQ(decode("QU\\/J\\/"), decode("QU/J/"));
	// Five characters carry 30 bits, so three bytes come out and 6 bits are dropped. Without this
	// check the comparison above would also hold if both texts stopped at their slash, after one
	// byte.
	EXPECT_EQ(decode("QU/J/").size(), 3u);

	// Every byte value survives a round trip, at every length modulo 3.
	std::string all;
	for (int i = 0; i < 256; ++i)
		all += static_cast<char>(i);
	// The remainders modulo 3 are 2, 0 and 1, so the encoder has to end with one, no and two
	// padding characters. Only the length 256 includes the byte 255.
	for (size_t length : {size_t(254), size_t(255), size_t(256)})
	{
		char *text = ZelBase64_encode(length, all.data());
		EXPECT_EQ(decode(text), all.substr(0, length));
		free(text);
	}
}

// Bytes that aren't given stay zero, which lets the tests write short lists. Values are cut to 8
// bits, and the list must not be longer than the array in ZelUuid, since nothing here checks it.
ZelUuid bytesUuid(std::initializer_list<int> bytes)
{
	ZelUuid uuid{};
	int i = 0;
	for (int b : bytes)
		uuid.bytes[i++] = static_cast<uint8_t>(b);
	return uuid;
}

TEST(ZelUuidTest, JsonAndSummary)
{
	ZelUuid counting{};
	for (int i = 0; i < 16; ++i)
		counting.bytes[i] = static_cast<uint8_t>(i);
	EXPECT_EQ(takeText(ZelUuid_getSummary(counting)), "00010203-0405-0607-0809-0a0b0c0d0e0f");
	EXPECT_TRUE(ZelUuid_areEqual(readJson("[1,2,3]", ZelUuid_makeFromJson), bytesUuid({1, 2, 3})));
	// Numbers outside a byte wrap modulo 256: 256 becomes 0 and -1 becomes 255.
	EXPECT_TRUE(ZelUuid_areEqual(readJson("[256,-1]", ZelUuid_makeFromJson), bytesUuid({0, 255})));
	// Elements that aren't integers are converted one by one instead of failing the whole array:
	// 2.9 is cut to 2, the string gives 7, true gives 1, and null and NaN give 0.
	EXPECT_TRUE(ZelUuid_areEqual(readJson("[2.9,\"7\",true,null,NaN]", ZelUuid_makeFromJson), bytesUuid({2, 7, 1, 0, 0})));
	EXPECT_TRUE(ZelUuid_areEqual(readJson("{\"a\":1}", ZelUuid_makeFromJson), ZelUuid{}));
	EXPECT_TRUE(ZelUuid_areEqual(ZelUuid_makeFromJson(nullptr), ZelUuid{}));
	EXPECT_EQ(takeText(ZelUuid_getString(ZelUuid{})), "[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]");

	// A set keeps equal texts once, so its final size is 100 only if no two of the generated UUIDs
	// are the same.
	std::set<std::string> seen;
	for (int i = 0; i < 100; ++i)
	{
		ZelUuid made = ZelUuid_make();
		seen.insert(takeText(ZelUuid_getSummary(made)));
		json_object *json = ZelUuid_getJson(made);
		EXPECT_TRUE(ZelUuid_areEqual(ZelUuid_makeFromJson(json), made));
		json_object_put(json);
	}
	EXPECT_EQ(seen.size(), 100u);
	// The two differ in the last of the sixteen bytes alone, so a comparison that stopped early
	// would call them equal.
	EXPECT_FALSE(ZelUuid_areEqual(bytesUuid({1}), bytesUuid({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1})));
}

TEST(ZelUuidTest, List)
{
	// An element that isn't an array still takes its place in the list, as the all-zero UUID, so
	// the positions of the later elements don't shift. Positions count from 1.
	ZelList_ZelUuid list = readJson("[[1,2,3],5,[256,-1]]", ZelList_ZelUuid_makeFromJson);
	ZelList_ZelUuid_retain(list);
	ASSERT_EQ(ZelListGetCount_ZelUuid(list), 3u);
	EXPECT_TRUE(ZelUuid_areEqual(ZelListGetValue_ZelUuid(list, 1), bytesUuid({1, 2, 3})));
	EXPECT_TRUE(ZelUuid_areEqual(ZelListGetValue_ZelUuid(list, 2), ZelUuid{}));
	EXPECT_TRUE(ZelUuid_areEqual(ZelListGetValue_ZelUuid(list, 3), bytesUuid({0, 255})));
	EXPECT_NE(takeText(ZelList_ZelUuid_getSummary(list)).find("01020300-0000-0000-0000-000000000000"), std::string::npos);
	ZelList_ZelUuid_release(list);

	// Thirteen entries are one more than the summary lists in full, so it ends with an item
	// holding an ellipsis (U+2026 in UTF-8). Removing one entry leaves twelve, and that item must
	// go.
	ZelList_ZelUuid thirteen = ZelListCreateWithCount_ZelUuid(13, ZelUuid_make());
	ZelList_ZelUuid_retain(thirteen);
	std::string summary = takeText(ZelList_ZelUuid_getSummary(thirteen));
	EXPECT_NE(summary.find("\n<li>\xE2\x80\xA6</li>"), std::string::npos);
	ZelListRemoveLastValue_ZelUuid(thirteen);
	EXPECT_EQ(takeText(ZelList_ZelUuid_getSummary(thirteen)).find("\n<li>\xE2\x80\xA6</li>"), std::string::npos);
	ZelList_ZelUuid_release(thirteen);
}

TEST(ZelTextHtmlTest, PlainTextOfSummaries)
{
	// Style and script elements vanish with their content, while other tags vanish alone and put
	// no space between their texts, so two table cells run together as "key1.5". Entities become
	// UTF-8: the no-break space is the two bytes C2 A0. In the last case the style tags are part
	// of the script's content and go with it.
	struct Case
	{
		const char *html;
		const char *text;
	} cases[] = {
		{"a > b", "a > b"},
		{"<code>hello</code>", "hello"},
		{"<code>a &lt; b &amp; c</code>", "a < b & c"},
		{"x<style>p {}</style>y<script>z</script>", "xy"},
		{"<ul><li>1</li><li>2</li></ul>", "12"},
		{"<table><tr><td>key</td><td>1.5</td></tr></table>", "key1.5"},
		{"<span style=\"color:red\">caf\xC3\xA9</span>&nbsp;&#x2026;", "caf\xC3\xA9\xC2\xA0\xE2\x80\xA6"},
		{"<script><style>a</style>b</script>c", "c"},
	};
	// Fragments that come again are answered from those stripped last: every
	// answer stays its own fragment's, among more fragments than are kept.
	for (int round = 0; round < 3; ++round)
	{
		for (const Case &c : cases)
			EXPECT_EQ(takeNewText(ZelText_removeHtml(c.html)), c.text) << c.html << ", round " << round;
		for (int n = 0; n < 40; ++n)
		{
			// Steps of 7 plus the round give numbers that don't recur in later rounds: 0, 7, 14,
			// then 1, 8, 15. The table's fragments do come back each round, after forty others.
			std::string html = "<code>" + std::to_string(n * 7 + round) + "</code>";
			EXPECT_EQ(takeNewText(ZelText_removeHtml(html.c_str())), std::to_string(n * 7 + round));
		}
	}
	EXPECT_EQ(ZelText_removeHtml(nullptr), nullptr);
}

TEST(ZelTextHtmlTest, StrippingLeaksNothing)
{
	// Counted before the first conversion, so an object that stays registered after even one of
	// the fifty calls makes the counts differ.
	size_t before = ZelHeap_getRegisteredCount();
	for (int i = 0; i < 50; ++i)
		takeNewText(ZelText_removeHtml("<p>x<style>a{}</style><script>b()</script></p>"));
	EXPECT_EQ(ZelHeap_getRegisteredCount(), before);
}

TEST(ZelTextHtmlTest, ParserErrorsOnAnyThreadReachTheLog)
{
	// The stripping code runs once on this thread before the capture starts; the worker below
	// calls nothing but libxml2. The logged line therefore shows that error reporting covers
	// threads that never stripped any text.
	takeNewText(ZelText_removeHtml("<p>x</p>"));
	LogCapture log;
	std::thread worker([]
	{
		const char bad[] = "<a><b></a>";
		// The size leaves out the literal's terminating zero. The mismatched tags make the parse
		// fail with a null document, which xmlFreeDoc accepts.
		xmlDocPtr document = xmlReadMemory(bad, sizeof bad - 1, "", nullptr, 0);
		xmlFreeDoc(document);
	});
	// The lines are read after the join, when the parser has reported all it will.
	worker.join();
	std::vector<ZelLogRecord> lines = log.lines();
	ASSERT_FALSE(lines.empty());
	// Searching backwards from position 0 can match at the start only, so this tests for a prefix.
	EXPECT_EQ(lines[0].message.rfind("Error: ", 0), 0u);
	EXPECT_NE(lines[0].message.find("(line 1)"), std::string::npos) << lines[0].message;
	EXPECT_EQ(lines[0].message.find('\n'), std::string::npos);
}

TEST(ZelOsStatusTest, Texts)
{
	// A code with a known text gives that text. Otherwise, four printable bytes are shown as
	// characters in quotes, so 0x666D743F (66 6D 74 3F) reads 'fmt?', and other codes are written
	// in decimal. Spaces count as printable. INT32_MIN is included because its negation doesn't
	// fit in 32 bits.
	struct Case
	{
		int32_t code;
		const char *text;
	} cases[] = {
		{0, "(no error)"},
		{-43, "File not found"},
		{0x73746F70, "The function call requires that the hardware be running but it isn't."},
		{0x72756E20, "The function call requires that the hardware be stopped but it isn't."},
		{0x666D743F, "'fmt?'"},
		{-50, "-50"},
		{1, "1"},
		{INT32_MIN, "-2147483648"},
		{0x20202020, "'    '"},
		{-67038, "-67038"},
		{1005, "1005"},
		{-67012, ".DS_Store files cannot be a symlink "},
		{-6692, "A scan hasn't completely traversed the CVBufferPool due to a concurrent operation. The client can retry the scan."},
	};
	for (const Case &c : cases)
		EXPECT_EQ(takeText(ZelOsStatus_getText(c.code)), c.text) << c.code;
}

// A class registered with the registry, as the widget themes are.
class ZelTestShape : public ZelSerializable
{
public:
	static const std::string type;
	explicit ZelTestShape(int corners) : corners(corners) {}
	// Without a "corners" entry the value stays null, which json-c reads as 0, so the result is a
	// shape with no corners rather than a null pointer.
	static ZelSerializable *makeFromJson(json_object *json)
	{
		json_object *value = nullptr;
		json_object_object_get_ex(json, "corners", &value);
		return new ZelTestShape(json_object_get_int(value));
	}
	json_object *getJson() override
	{
		// The base class starts the object with its "type" entry, which the registry needs to find
		// the maker again. Adding the corners afterwards gives the key order the round-trip test
		// compares literally.
		json_object *json = ZelSerializable::getJson();
		json_object_object_add(json, "corners", json_object_new_int(corners));
		return json;
	}
	char *getSummary() override { return zel::type::formatText("%d corners", corners); }
	bool operator==(const ZelSerializable &other) override
	{
		// The cast gives null for an object of another class, which then counts as unequal.
		const ZelTestShape *shape = dynamic_cast<const ZelTestShape *>(&other);
		return shape && shape->corners == corners;
	}
	bool operator<(const ZelSerializable &other) override
	{
		const ZelTestShape *shape = dynamic_cast<const ZelTestShape *>(&other);
		// Shapes are ordered by their corners; against another class the type names decide.
		return shape ? corners < shape->corners : getType() < other.getType();
	}
	int corners;
};
const std::string ZelTestShape::type = "ZelTestShape";
// Registers during static initialisation, before any test runs. It has to stand below the
// definition of the name, since statics of one file are initialised in the order they are written.
bool ZelTestShapeRegistered = ZelSerializable::registerSubclass(ZelTestShape::type, ZelTestShape::makeFromJson);

namespace inner
{
// Inherits the static name of its base, yet must report its own class name without the namespace,
// so the reported type can't come from that static member.
class ZelTestNested : public ZelTestShape
{
public:
	ZelTestNested() : ZelTestShape(0) {}
};
}

ZelSerializable *makeNothing(json_object *)
{
	return nullptr;
}

TEST(ZelSerializableTest, RoundTripThroughTheRegistry)
{
	ASSERT_TRUE(ZelTestShapeRegistered);
	ZelTestShape *shape = new ZelTestShape(5);
	ZelRetain(shape);
	EXPECT_EQ(shape->getType(), "ZelTestShape");
	json_object *json = shape->getJson();
	EXPECT_EQ(std::string(json_object_to_json_string_ext(json, 0)), "{\"type\":\"ZelTestShape\",\"corners\":5}");
	ZelSerializable *back = ZelSerializable::makeFromJson(json);
	json_object_put(json);
	ASSERT_NE(back, nullptr);
	ZelRetain(back);
	EXPECT_EQ(back->getType(), "ZelTestShape");
	EXPECT_TRUE(*back == *shape);
	// The test's own ZelRetain accounts for this single reference, so the object arrives without a
	// counted one and the caller must retain it.
	EXPECT_EQ(ZelHeap_getReferenceCount(back), 1);
	ZelRelease(back);
	ZelRelease(shape);

	inner::ZelTestNested *nested = new inner::ZelTestNested();
	ZelRetain(nested);
	EXPECT_EQ(nested->getType(), "ZelTestNested");
	ZelRelease(nested);
}

TEST(ZelSerializableTest, UnknownTypesGiveNothing)
{
	// Names are matched with their case, the base class can't be made by name, and a type that is
	// missing, null or not a string, or JSON that isn't an object, gives null.
	for (const char *text : {"{\"type\":\"zeltestshape\"}", "{\"type\":\"ZelSerializable\"}", "{}", "{\"type\":null}",
							 "{\"type\":5}", "[\"ZelTestShape\"]"})
		EXPECT_EQ(readJson(text, ZelSerializable::makeFromJson), nullptr) << text;
	EXPECT_EQ(ZelSerializable::makeFromJson(nullptr), nullptr);

	// A later registration under the same name replaces the earlier maker.
	ZelSerializable::registerSubclass("ZelTestReplaced", ZelTestShape::makeFromJson);
	// If the first maker were still in place, the JSON below would give a shape with 0 corners
	// instead of null.
	ZelSerializable::registerSubclass("ZelTestReplaced", makeNothing);
	EXPECT_EQ(readJson("{\"type\":\"ZelTestReplaced\"}", ZelSerializable::makeFromJson), nullptr);
}

}
