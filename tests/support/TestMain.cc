// The test programs' main: GoogleTest's, and after each test a wait until
// the dispatch pool runs nothing more (no block running, none queued).
//
// A test ends when its body and its fixture's clean-up have returned, but
// work it started on the pool (a trigger's worker, a movie being opened)
// may still run, and would then run into the next test or into the
// process's exit. So the next test starts, and the program ends, only once
// that work is over. Work still running 30 s after its test (a block that
// waits for something that never comes) fails the program: the test is
// named, and the exit status is 1. QOBA_TEST_LEFTOVER_SECONDS sets another
// length for that wait (for the tests of this main).
//
// Runs on the main thread only. Blocks posted to the main queue are not run
// here: the test that posted them has ended, and what they capture may be
// gone with it.

#include "ZelDispatch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace
{

double secondsForLeftoverWork()
{
	const char *given = std::getenv("QOBA_TEST_LEFTOVER_SECONDS");
	char *end = nullptr;
	double seconds = given ? std::strtod(given, &end) : 0;
	return given && end != given && *end == 0 && seconds > 0 ? seconds : 30;
}

class WaitForPoolWork : public testing::EmptyTestEventListener
{
public:
	void OnTestEnd(const testing::TestInfo &test) override
	{
		double seconds = secondsForLeftoverWork();
		if (zel::dispatch::waitForRunningBlocks(ZelDispatch_timeAfterSeconds(seconds)))
			return;
		std::fprintf(stderr, "[  FAILED  ] %s.%s: work it started on the dispatch pool still runs %g s after it ended\n",
					 test.test_suite_name(), test.name(), seconds);
		leftover = true;
	}
	bool leftover = false;
};

}

int main(int argc, char **argv)
{
	testing::InitGoogleMock(&argc, argv);
	auto *wait = new WaitForPoolWork;  // owned by GoogleTest's listener list
	testing::UnitTest::GetInstance()->listeners().Append(wait);
	int status = RUN_ALL_TESTS();
	return status != 0 || wait->leftover ? 1 : 0;
}
