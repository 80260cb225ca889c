// The application's top level on its real node classes, on an X display:
// registration from its tables, contexts with their initial values, set-up,
// instance init of its 118 stateful nodes, trigger start (its windows open
// and its start events run), trigger stop, finalisation, and afterwards no
// value it registered left behind.

#include "ZelRealTopLevelFixture.h"

#include "ZelHeap.h"

namespace {

class RealTopLevel : public RealTopLevelFixture
{
};

TEST_F(RealTopLevel, StartsAndStopsEveryStatefulNodeAndLeavesNothingBehind)
{
	prepare();
	ASSERT_FALSE(HasFatalFailure());
	size_t registered = ZelHeap_getRegisteredCount();
	start(false);
	ASSERT_FALSE(HasFatalFailure());
	// The start events, the windows' first reports and frames run while the main loop turns.
	pumpFor(1.0);
	screenshot();
	stop();
	// Everything the classes made is gone.
	EXPECT_TRUE(pumpUntil([&] { return ZelHeap_getRegisteredCount() == registered; }, 10))
		<< ZelHeap_getRegisteredCount() - registered << " values left";
}

}  // namespace
