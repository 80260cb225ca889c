// The playlist advance under load: presses, key releases and ends of movies
// fired from several threads at once over the generated workers (the node
// classes are the recording doubles, which pass every event on).

#include "ZelTopLevelTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Every event is one of its own (none of these triggers drops): each moves
// the cursor once, the pause chains run once per hand-worked event and once
// per release, the fade once per clip change and once per release; every
// event ends and no lock is left held, though the release's 12 nodes and the
// advances' 131 or 138 overlap.
TEST(ZelTopLevelPlaylistConcurrencyTest, AdvancesAndReleasesFromSeveralThreadsRunEachOncePerEvent)
{
	TopLevelComposition c;
	const int n = 12;
	std::vector<std::thread> threads;
	threads.emplace_back([] { for (int i = 0; i < n; ++i) Top__QOBADt6FfGx86_64__MakeActionButton4__pressed(); });
	threads.emplace_back([] {
		for (int i = 0; i < n; ++i)
		{
			Top__QOBADt6FfGx86_64__ReceiveKeyboardButtons6__pressed();
			Top__QOBADt6FfGx86_64__ReceiveKeyboardButtons6__released();
		}
	});
	threads.emplace_back([] { for (int i = 0; i < n; ++i) Top__QOBADt6FfGx86_64__PlayMovie2__finishedPlayback(); });
	for (std::thread &t : threads)
		t.join();
	ASSERT_TRUE(c.settle());

	std::map<std::string, int> runs;
	int finished = 0;
	for (const std::string &line : c.sink->records())
	{
		if (line.rfind("started Top ", 0) == 0)
			++runs[line.substr(12)];
		finished += line.rfind("eventFinished Top ", 0) == 0;
	}
	EXPECT_EQ(runs["CycleThroughList2"], 3 * n);
	EXPECT_EQ(runs["RenderLayersToWindow2"], 3 * n);
	EXPECT_EQ(runs["PlayMovie2"], 4 * n);
	EXPECT_EQ(runs["Switch8"], 3 * n);
	EXPECT_EQ(runs["MakeActionButton3"], 3 * n);
	EXPECT_EQ(runs["SmoothWithDuration2"], 4 * n);
	EXPECT_EQ(finished, 4 * n);
	EXPECT_TRUE(c.heldNodes().empty());
}

}
