// Four threads fire file names, limits and refreshes into both title nodes
// at once; every title that comes back is one its instance can make, nothing
// stays held and the references balance.

#include "ZelTitleTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace
{

TEST(ZelTitleConcurrencyTest, FourThreadsIntoTwoInstances)
{
	size_t baseline = ZelHeap_getRegisteredCount();
	{
		TitleParent p;
		// A limit before any file name would give a title without value: Title1 starts with both.
		TitleParent::limit(75);
		TitleParent::name("clip.MOV");
		ASSERT_TRUE(p.settle());
		test_title_classes::clearShown();
		const int rounds = 150;
		std::vector<std::thread> threads;
		threads.emplace_back([] {
			for (int i = 0; i < rounds; ++i)
				TitleParent::name(i % 2 ? "A-Team.mov" : "clip.MOV");
		});
		threads.emplace_back([] {
			for (int i = 0; i < rounds; ++i)
				TitleParent::name(i % 2 ? "BERLIN_2019 SND-mix.mov" : "_intro%20clip.mov", true);
		});
		threads.emplace_back([] {
			for (int i = 0; i < rounds; ++i)
				TitleParent::limit(i % 2 ? 75 : 4);
		});
		threads.emplace_back([] {
			for (int i = 0; i < rounds; ++i)
			{
				if (i % 3 == 0)
					TitleParent::poke();
				else
					TitleParent::pair("Hello World", i % 2 ? 5 : 75);
			}
		});
		for (std::thread &t : threads)
			t.join();
		ASSERT_TRUE(p.settle(120));
		EXPECT_TRUE(TitleParent::eventually([&] { return p.heldNodes().empty(); }));

		// Every title shown is a cut of one of its instance's texts under a limit of 4, 5 or 75;
		// Title2 never had a limit event, so it shows the first unit of its text.
		const std::set<std::string> possible = {"ATea", "ATeam", "clip", "clipM", "clipMOV", "Hell", "Hello", "Hello World",
												"2", "i"};
		std::vector<std::string> shown = test_title_classes::shown();
		EXPECT_GE(shown.size(), static_cast<size_t>(rounds * 3));
		for (const std::string &title : shown)
			EXPECT_TRUE(possible.count(title)) << title;
		// Title2 never had a limit event: the first unit of its last name.
		std::string last2 = p.title(2);
		EXPECT_TRUE(last2 == "2" || last2 == "i") << last2;

		// Both still answer with their own state.
		TitleParent::limit(75);
		TitleParent::name("Hello");
		TitleParent::name("A-Team.mov", true);
		ASSERT_TRUE(p.settle());
		EXPECT_EQ(p.title(1), "Hello");
		EXPECT_EQ(p.title(2), "A");
	}
	EXPECT_TRUE(TitleParent::eventually([&] { return ZelHeap_getRegisteredCount() == baseline; }));
}

}
