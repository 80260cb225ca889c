// The test programs' main (tests/support/TestMain.cc): the next test starts,
// and the program ends, only once the pool runs nothing the last test
// started; work that goes on too long fails the program, naming its test.
// Each case runs this program again as a child, on tests of its own that
// only a child runs (disabled in a plain run).

#include "ZelChildProcess.h"
#include "ZelDispatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace
{

std::atomic<bool> slowWorkDone{false};

/// Leaves a block on the pool that is still running when the test ends.
void leaveWork(double seconds)
{
	slowWorkDone = false;
	ZelDispatchQueue pool = ZelDispatch_getGlobalQueue(ZelDispatchPriority_Default);
	ZelDispatch_async(pool, [seconds] {
		std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
		slowWorkDone = true;
	});
}

TEST(ZelTestMainChild, DISABLED_LeavesWorkRunning)
{
	leaveWork(0.3);
}

TEST(ZelTestMainChild, DISABLED_SeesTheWorkEnded)
{
	EXPECT_TRUE(slowWorkDone.load()) << "started before the last test's work ended";
}

TEST(ZelTestMainChild, DISABLED_LeavesWorkBeyondTheWait)
{
	leaveWork(3);
}

zel::test::Outcome runChild(const std::string &filter, const std::vector<std::string> &environment = {})
{
	zel::test::Child child(zel::test::selfPath(), {"--gtest_also_run_disabled_tests", "--gtest_filter=" + filter}, environment);
	return child.finish(60);
}

TEST(ZelTestMain, NextTestStartsOnceTheLastOnesPoolWorkHasEnded)
{
	zel::test::Outcome outcome = runChild("ZelTestMainChild.DISABLED_LeavesWorkRunning:ZelTestMainChild.DISABLED_SeesTheWorkEnded");
	EXPECT_EQ(0, outcome.status) << outcome.out << outcome.err;
	EXPECT_NE(std::string::npos, outcome.out.find("[  PASSED  ] 2 tests")) << outcome.out;
}

TEST(ZelTestMain, WorkStillRunningAfterTheWaitFailsTheProgramAndNamesItsTest)
{
	zel::test::Outcome outcome = runChild("ZelTestMainChild.DISABLED_LeavesWorkBeyondTheWait", {"QOBA_TEST_LEFTOVER_SECONDS=0.5"});
	EXPECT_EQ(1, outcome.status) << outcome.out << outcome.err;
	EXPECT_NE(std::string::npos,
			  outcome.err.find("ZelTestMainChild.DISABLED_LeavesWorkBeyondTheWait: work it started on the dispatch pool still runs"))
		<< outcome.err;
}

}
