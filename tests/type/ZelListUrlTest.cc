/*
 * Checks a list of URL texts through its C functions: JSON in and out, growth, removal, sorting,
 * the summary, and what a null list hands back. A list comes back from its maker without an owner,
 * so a test retains it first and releases it last, which also frees the texts that nobody else
 * holds. Positions count from 1. Where ownership matters, the tests read reference counts and the
 * number of registered heap objects instead of trusting the values alone.
 */
#include "UrlTestSupport.h"

#include "TypeTestSupport.h"
#include "ZelList_ZelUrl.h"

#include <gtest/gtest.h>

namespace
{

TEST(ZelListUrlTest, JsonKeepsEveryEntryAsText)
{
	// The number 5 and the null both turn into empty texts, not null elements, so the count stays
	// 3 and the writer gives "" twice.
	ZelList_ZelUrl list = readJson("[\"file:\\/a\",5,null]", ZelList_ZelUrl_makeFromJson);
	ZelList_ZelUrl_retain(list);
	ASSERT_EQ(ZelListGetCount_ZelUrl(list), 3u);
	for (uint64_t i = 1; i <= 3; ++i)
		EXPECT_NE(ZelListGetValue_ZelUrl(list, i), nullptr);
	EXPECT_EQ(takeText(ZelList_ZelUrl_getString(list)), "[\"file:\\/a\",\"\",\"\"]");
	ZelList_ZelUrl_release(list);
}

TEST(ZelListUrlTest, GrowthLeavesNullElements)
{
	ZelList_ZelUrl list = ZelListCreate_ZelUrl();
	ZelList_ZelUrl_retain(list);
	ZelUrl value = ZelText_make("file:/v");
	// Position 3 lies past the end of the empty list. With true as the last argument the list
	// grows to reach it and leaves 1 and 2 null. The test never retains the text, so the count of
	// 1 below is the list's own reference.
	ZelListSetValue_ZelUrl(list, value, 3, true);
	EXPECT_EQ(ZelListGetValue_ZelUrl(list, 1), nullptr);
	EXPECT_EQ(ZelHeap_getReferenceCount(value), 1);
	EXPECT_EQ(takeText(ZelList_ZelUrl_getString(list)), "[\"\",\"\",\"file:\\/v\"]");
	std::string summary = takeText(ZelList_ZelUrl_getSummary(list));
	EXPECT_NE(summary.find("\n<li>&nbsp;</li>\n<li>&nbsp;</li>"), std::string::npos) << summary;
	ZelList_ZelUrl_release(list);
}

TEST(ZelListUrlTest, RemovingGivesUpOnlyThatReference)
{
	ZelUrl urls[] = {ZelText_make("file:/1"), ZelText_make("file:/2"), ZelText_make("file:/3")};
	// The test's own references keep the texts alive once the list lets go. A text then counts 2
	// while listed (test and list) and 1 after removal; without them, reading the count of the
	// removed text would touch freed memory.
	for (ZelUrl url : urls)
		ZelRetain(url);
	ZelList_ZelUrl list = ZelListCreateWithValueArray_ZelUrl(urls, 3);
	ZelList_ZelUrl_retain(list);
	ZelListRemoveValue_ZelUrl(list, 2);
	EXPECT_EQ(ZelHeap_getReferenceCount(urls[0]), 2);
	EXPECT_EQ(ZelHeap_getReferenceCount(urls[1]), 1);
	EXPECT_EQ(ZelHeap_getReferenceCount(urls[2]), 2);
	ZelList_ZelUrl_release(list);
	for (ZelUrl url : urls)
	{
		EXPECT_EQ(ZelHeap_getReferenceCount(url), 1);
		ZelRelease(url);
	}
}

TEST(ZelListUrlTest, EmptyListGivesOneSharedEmptyText)
{
	size_t before = ZelHeap_getRegisteredCount();
	ZelUrl first = ZelListGetValue_ZelUrl(nullptr, 1);
	for (int i = 0; i < 100; ++i)
		EXPECT_EQ(ZelListGetValue_ZelUrl(nullptr, 1), first);
	EXPECT_STREQ(first, "");
	// The first call may have to register the shared text, so one more object is allowed, but not
	// one per call.
	EXPECT_LE(ZelHeap_getRegisteredCount(), before + 1);
	// A caller that does release it does no harm.
	ZelRetain(first);
	ZelRelease(first);
	EXPECT_STREQ(ZelListGetValue_ZelUrl(nullptr, 1), "");
}

TEST(ZelListUrlTest, SummaryOfALongFirstUrl)
{
	// 9 + 491 gives a URL of 500 characters. The summary shows it in full and then puts an
	// ellipsis item where the second URL would stand.
	std::string longUrl = "http://h/" + std::string(491, 'x');
	ZelUrl urls[] = {ZelText_make(longUrl.c_str()), ZelText_make("file:/b")};
	ZelList_ZelUrl list = ZelListCreateWithValueArray_ZelUrl(urls, 2);
	ZelList_ZelUrl_retain(list);
	std::string summary = takeText(ZelList_ZelUrl_getSummary(list));
	EXPECT_NE(summary.find(longUrl), std::string::npos);
	EXPECT_EQ(summary.find("file:/b"), std::string::npos);
	EXPECT_NE(summary.find("\n<li>\xE2\x80\xA6</li>"), std::string::npos);
	ZelList_ZelUrl_release(list);
}

TEST(ZelListUrlTest, SortPutsNullLast)
{
	ZelList_ZelUrl list = readJson("[\"file:\\/c\",\"file:\\/a\"]", ZelList_ZelUrl_makeFromJson);
	ZelList_ZelUrl_retain(list);
	// One null goes to each end, so the sort has to carry the front one past both texts.
	ZelListAppendValue_ZelUrl(list, nullptr);
	ZelListPrependValue_ZelUrl(list, nullptr);
	ZelListSort_ZelUrl(list);
	EXPECT_STREQ(ZelListGetValue_ZelUrl(list, 1), "file:/a");
	EXPECT_STREQ(ZelListGetValue_ZelUrl(list, 2), "file:/c");
	EXPECT_EQ(ZelListGetValue_ZelUrl(list, 3), nullptr);
	EXPECT_EQ(ZelListGetValue_ZelUrl(list, 4), nullptr);
	ZelList_ZelUrl_release(list);
}

}
