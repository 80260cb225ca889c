// Time and smoothing classes called as the generated code calls them: scripts
// of events against the values and events they output.

#include "ZelMotionEntries.h"
#include "ZelNodeTestKit.h"
#include "ZelTimeEntries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

namespace
{
using namespace zel::nodetest;

TEST(MeasureTime, RunsPausesResumesAndResets)
{
	struct Step
	{
		double time;
		bool timeEvent, start, pause, reset;
		bool fires;
		double elapsed;  // when it fires
	};
	const Step script[] = {
		{5, true, false, false, false, false, 0},      // before any start: nothing
		{10, false, true, false, false, false, 0},     // start alone: no output
		{11, true, false, false, false, true, 1},
		{12, true, false, false, false, true, 2},
		{12.5, false, false, true, false, false, 0},   // pause
		{14, true, false, false, false, false, 0},     // paused: stands still
		{14.5, false, false, true, false, false, 0},   // a pause while paused keeps the pause start
		{15, false, true, false, false, false, 0},     // resume
		{16, true, false, false, false, true, 3.5},
		{16.5, false, true, false, false, false, 0},   // a second start while running changes nothing
		{17, true, false, false, false, true, 4.5},
		{20, false, false, false, true, false, 0},     // reset
		{21, true, false, false, false, true, 0},      // shows 0 once
		{22, true, false, false, false, false, 0},     // then stands still
		{25, false, true, false, false, false, 0},     // the time since the reset counts as a pause
		{26, true, false, false, false, true, 1},
		{30, false, true, false, true, false, 0},      // reset and start together: from 0, running
		{31, true, false, false, false, true, 1},
		{32, true, true, true, false, false, 0},       // start then pause in one event: paused, nothing
	};
	HeapSlot slot(zel_time_measureTime__nodeInstanceInit);
	ZelReal elapsed = -1;
	for (size_t i = 0; i < std::size(script); ++i)
	{
		const Step &s = script[i];
		bool fired = false;
		slot.call([&](void **d) {
			zel_time_measureTime__nodeInstanceEvent(d, s.time, s.timeEvent, s.start, s.pause, s.reset, &elapsed, &fired);
		});
		EXPECT_EQ(fired, s.fires) << "step " << i << " at " << s.time;
		if (s.fires)
			EXPECT_DOUBLE_EQ(elapsed, s.elapsed) << "step " << i << " at " << s.time;
	}
	slot.finish(zel_time_measureTime__nodeInstanceFini);
}

using Fired = std::map<int, double>;  // output number -> elapsed time written

Fired scheduleStep(HeapSlot &slot, ZelList_ZelReal cues, ZelDurationType type, ZelLoopType loop, double time,
				   bool timeEvent = true)
{
	ZelReal values[9] = {};
	bool events[9] = {};
	slot.call([&](void **d) {
		zel_time_schedule__nodeInstanceEvent(d, time, timeEvent, cues, true, type, true, loop, true, &values[1], &events[1],
											 &values[2], &events[2], &values[3], &events[3], &values[4], &events[4],
											 &values[5], &events[5], &values[6], &events[6], &values[7], &events[7],
											 &values[8], &events[8]);
	});
	Fired fired;
	for (int i = 1; i <= 8; ++i)
		if (events[i])
			fired[i] = values[i];
	return fired;
}

TEST(Schedule, CuesUnderEachDurationTypeAndLoop)
{
	struct Case
	{
		ZelDurationType type;
		ZelLoopType loop;
		std::vector<Fired> expected;  // one per time below
	};
	const double times[] = {0.5, 1.2, 2.1, 2.2, 3.5, 1.5};
	const Case cases[] = {
		// No loop: a backwards step clears the single flags, so cue 1 fires again at 1.5.
		{ZelDurationType_Single, ZelLoopType_None, {{}, {{1, 0.2}}, {{2, 0.1}}, {}, {}, {{1, 0.5}}}},
		// Until next: output 1 stops after cue 2 is reached; output 2 fires once more when it stops being reached.
		{ZelDurationType_UntilNext, ZelLoopType_None,
		 {{}, {{1, 0.2}}, {{1, 1.1}, {2, 0.1}}, {{2, 0.2}}, {{2, 1.5}}, {{2, -0.5}}}},
		{ZelDurationType_UntilReset, ZelLoopType_None,
		 {{}, {{1, 0.2}}, {{1, 1.1}, {2, 0.1}}, {{1, 1.2}, {2, 0.2}}, {{1, 2.5}, {2, 1.5}}, {{1, 0.5}, {2, -0.5}}}},
		// Loop over 2 s: 2.1 folds to 0.1, 3.5 to 1.5 (elapsed wrap(2.5) = 0.5); the last cue is never inside.
		{ZelDurationType_Single, ZelLoopType_Loop, {{}, {{1, 0.2}}, {}, {}, {{1, 0.5}}, {}}},
		{ZelDurationType_UntilNext, ZelLoopType_Loop, {{}, {{1, 0.2}}, {{1, 1.1}}, {}, {{1, 0.5}}, {{1, 0.5}}}},
		{ZelDurationType_UntilReset, ZelLoopType_Loop, {{}, {{1, 0.2}}, {{1, 1.1}}, {}, {{1, 0.5}}, {{1, 0.5}}}},
		// Mirror: 2.1 folds to 1.9, 2.2 to 1.8 (turning back clears single), 3.5 to 0.5.
		{ZelDurationType_Single, ZelLoopType_Mirror, {{}, {{1, 0.2}}, {}, {{1, 1.2}}, {}, {{1, 0.5}}}},
		{ZelDurationType_UntilNext, ZelLoopType_Mirror,
		 {{}, {{1, 0.2}}, {{1, 1.1}}, {{1, 1.2}}, {{1, 1.5}}, {{1, 0.5}}}},
		{ZelDurationType_UntilReset, ZelLoopType_Mirror,
		 {{}, {{1, 0.2}}, {{1, 1.1}}, {{1, 1.2}}, {{1, 1.5}}, {{1, 0.5}}}},
	};
	const ZelReal cueTimes[] = {1, 2};
	Held<ZelList_ZelReal> cues(ZelListCreateWithValueArray_ZelReal(cueTimes, 2), ZelList_ZelReal_retain,
							   ZelList_ZelReal_release);
	for (const Case &c : cases)
	{
		HeapSlot slot(zel_time_schedule__nodeInstanceInit);
		for (size_t i = 0; i < std::size(times); ++i)
		{
			Fired fired = scheduleStep(slot, cues, c.type, c.loop, times[i]);
			ASSERT_EQ(fired.size(), c.expected[i].size()) << "type " << c.type << " loop " << c.loop << " time " << times[i];
			for (const auto &[output, value] : c.expected[i])
			{
				ASSERT_TRUE(fired.count(output)) << "output " << output << " at " << times[i];
				EXPECT_NEAR(fired[output], value, 1e-12) << "type " << c.type << " loop " << c.loop << " time " << times[i];
			}
		}
		slot.finish(zel_time_schedule__nodeInstanceFini);
	}
}

TEST(Schedule, NothingWithoutCuesOrATimeEvent)
{
	Held<ZelList_ZelReal> empty(ZelListCreate_ZelReal(), ZelList_ZelReal_retain, ZelList_ZelReal_release);
	const ZelReal zero = 0;
	Held<ZelList_ZelReal> atZero(ZelListCreateWithValueArray_ZelReal(&zero, 1), ZelList_ZelReal_retain,
								 ZelList_ZelReal_release);
	for (ZelLoopType loop : {ZelLoopType_None, ZelLoopType_Loop, ZelLoopType_Mirror})
	{
		HeapSlot slot(zel_time_schedule__nodeInstanceInit);
		for (double time : {0.0, 1.0, 5.0})
		{
			EXPECT_TRUE(scheduleStep(slot, empty, ZelDurationType_UntilReset, loop, time).empty()) << loop;
			EXPECT_TRUE(scheduleStep(slot, nullptr, ZelDurationType_UntilReset, loop, time).empty()) << loop;
		}
		// A last cue of 0 leaves a loop or mirror no length: no folded time, nothing fires.
		if (loop != ZelLoopType_None)
			EXPECT_TRUE(scheduleStep(slot, atZero, ZelDurationType_UntilReset, loop, 1).empty()) << loop;
		slot.finish(zel_time_schedule__nodeInstanceFini);
	}
	// Without the time event nothing fires and nothing is stored: the next time event still sees cue 1 crossed.
	const ZelReal cueTimes[] = {1, 2};
	Held<ZelList_ZelReal> cues(ZelListCreateWithValueArray_ZelReal(cueTimes, 2), ZelList_ZelReal_retain,
							   ZelList_ZelReal_release);
	HeapSlot slot(zel_time_schedule__nodeInstanceInit);
	EXPECT_TRUE(scheduleStep(slot, cues, ZelDurationType_Single, ZelLoopType_None, 1.5, false).empty());
	EXPECT_EQ(scheduleStep(slot, cues, ZelDurationType_Single, ZelLoopType_None, 1.5), (Fired{{1, 0.5}}));
	slot.finish(zel_time_schedule__nodeInstanceFini);
}

TEST(RelativeTime, SplitsAndJoins)
{
	ZelInteger years = -9, months = -9, days = -9, hours = -9, minutes = -9;
	ZelReal seconds = -9;
	zel_time_relative_get__nodeEvent(86400 + 3600 + 60 + 1.5, &years, &months, &days, &hours, &minutes, &seconds);
	EXPECT_EQ(std::vector<ZelInteger>({years, months, days, hours, minutes}), std::vector<ZelInteger>({0, 0, 1, 1, 1}));
	EXPECT_EQ(seconds, 1.5);
	zel_time_relative_get__nodeEvent(-90, &years, &months, &days, &hours, &minutes, &seconds);
	EXPECT_EQ(std::vector<ZelInteger>({years, months, days, hours, minutes}), std::vector<ZelInteger>({0, 0, 0, 0, -1}));
	EXPECT_EQ(seconds, -30);
	ZelRelativeTime made = 0;
	zel_time_relative_make__nodeEvent(0, 1, 0, 0, 0, 0.5, &made);
	EXPECT_EQ(made, 30 * 86400 + 0.5);
	zel_time_relative_make__nodeEvent(1, 0, 1, 1, 1, 1, &made);
	EXPECT_EQ(made, 365 * 86400 + 86400 + 3600 + 60 + 1);
}

namespace
{

/// One offset and the parts a split gives for it.
struct SplitCase
{
	ZelRelativeTime offset;
	ZelInteger days, hours, minutes;
	ZelReal seconds;
	ZelInteger totalHours;
};

using Split = void (*)(ZelRelativeTime, ZelInteger *, ZelInteger *, ZelInteger *, ZelReal *, ZelInteger *);

void expectSplits(Split split, const std::vector<SplitCase> &cases)
{
	for (const SplitCase &c : cases)
	{
		ZelInteger days = 7, hours = 7, minutes = 7, totalHours = 7;
		ZelReal seconds = 7;
		split(c.offset, &days, &hours, &minutes, &seconds, &totalHours);
		EXPECT_EQ(std::vector<ZelInteger>({days, hours, minutes, totalHours}),
				  std::vector<ZelInteger>({c.days, c.hours, c.minutes, c.totalHours}))
			<< c.offset;
		EXPECT_EQ(seconds, c.seconds) << c.offset;
	}
}

}

TEST(RelativeTime, DaysAndHoursWithoutMonths)
{
	expectSplits(zel_time_relative_get_dhms__nodeEvent,
				 {
					 {59.5, 0, 0, 1, 0, 0},           // rounded before the split: the half carries into the minutes
					 {58.5, 0, 0, 0, 58, 0},          // halves go to the even neighbour
					 {86399.5, 1, 0, 0, 0, 24},
					 {93784, 1, 2, 3, 4, 26},
					 {2592000, 30, 0, 0, 0, 720},     // no 30-day months
					 {3456000, 40, 0, 0, 0, 960},
					 {31626061, 366, 1, 1, 1, 8785},  // no 365-day years
					 {-3725, 0, -1, -2, -5, -1},
					 {NAN, 0, 0, 0, 0, 0},
					 {INFINITY, 0, 0, 0, 0, 0},
					 {-1e300, 0, 0, 0, 0, 0},
					 {9223372036854775808.0, 0, 0, 0, 0, 0},  // 2^63: beyond the range
					 {-9223372036854775808.0, -106751991167300, -15, -30, -8, -2562047788015215},
				 });
	ZelInteger days, hours, minutes, totalHours;
	ZelReal seconds;
	zel_time_relative_get_dhms__nodeEvent(-3600, &days, &hours, &minutes, &seconds, &totalHours);
	EXPECT_TRUE(std::signbit(seconds)) << "a negative whole number of minutes leaves -0 seconds";
}

// The sign goes to the largest part that is not zero (and to the whole hours); the
// smaller parts are sizes, so a negative offset reads whole.
TEST(RelativeTime, NegativeOffsetsCarryTheirSignOnTheLeadingPart)
{
	expectSplits(zel_time_relative_get_dhms_leadingSign__nodeEvent,
				 {
					 {-3, 0, 0, 0, -3, 0},
					 {-75, 0, 0, -1, 15, 0},
					 {-3600, 0, -1, 0, 0, -1},
					 {-3725, 0, -1, 2, 5, -1},
					 {-90061, -1, 1, 1, 1, -25},
					 {-58.5, 0, 0, 0, -58, 0},  // halves to even, as for the size
					 {3725, 0, 1, 2, 5, 1},
					 {NAN, 0, 0, 0, 0, 0},
					 {-INFINITY, 0, 0, 0, 0, 0},
				 });
	ZelInteger days, hours, minutes, totalHours;
	ZelReal seconds;
	for (double offset : {-0.4, -3600.0})
	{
		zel_time_relative_get_dhms_leadingSign__nodeEvent(offset, &days, &hours, &minutes, &seconds, &totalHours);
		EXPECT_FALSE(std::signbit(seconds)) << offset << ": no -0 seconds";
	}
}

TEST(SmoothWithDuration, MovesAlongTheCurveAndReachesItsTarget)
{
	struct Step
	{
		double time;
		bool timeEvent;
		double setPosition;
		bool setPositionEvent;
		bool setTargetEvent;
		double position;
		bool positionEvent, reached;
	};
	struct Script
	{
		const char *name;
		double target, duration;
		ZelCurve curve;
		ZelCurveEasing easing;
		std::vector<Step> steps;
	};
	const double tiny = std::exp2(-10);
	const Script scripts[] = {
		{"linear in",
		 1, 2, ZelCurve_Linear, ZelCurveEasing_In,
		 {
			 {5, true, 0.25, false, false, 0.25, false, false},  // the first event of any kind takes setPosition
			 {6, true, 0.75, false, false, 0.25, false, false},  // resting: nothing fires
			 {7, false, 0, true, false, 0, false, false},        // a jump, without a time event
			 {8, true, 0, false, false, 0, true, false},         // the next time event fires it once
			 {9, true, 0, false, false, 0, false, false},
			 {10, false, 0, false, true, 0, false, false},       // a target without time: elapsed 0, no event
			 {11, true, 0, false, false, 0.5, true, false},
			 {12, true, 0, false, false, 1, true, false},        // 2 is not more than the duration
			 {12.1, true, 0, false, false, 1, true, true},
			 {12.2, true, 0, false, false, 1, false, false},
		 }},
		{"exponential out ends short of the target",
		 1, 1, ZelCurve_Exponential, ZelCurveEasing_Out,
		 {{0, false, 0, true, true, 0, false, false}, {2, true, 0, false, false, 1 - tiny, true, true}}},
		{"exponential in starts off the start",
		 1, 1, ZelCurve_Exponential, ZelCurveEasing_In,
		 {{0, true, 0, true, true, tiny, true, false}}},
		{"duration 0 is at the target at once",
		 1, 0, ZelCurve_Linear, ZelCurveEasing_In,
		 {{0, true, 0, true, true, 1, true, false}, {0.1, true, 0, false, false, 1, true, true}}},
		{"a negative duration ends at the target at once",
		 1, -1, ZelCurve_Linear, ZelCurveEasing_In,
		 {{0, false, 0, true, true, 1, false, true}, {1, true, 0, false, false, 1, true, false}}},
		{"a negative duration from rest fires its target at the next time event",
		 1, -1, ZelCurve_Linear, ZelCurveEasing_In,
		 {{0, true, 0, false, false, 0, false, false},
		  {1, false, 0, false, true, 1, false, true},
		  {1.1, true, 0, false, false, 1, true, false},
		  {1.2, true, 0, false, false, 1, false, false}}},
		{"a fade back with duration 0 after a move",
		 0, 0, ZelCurve_Linear, ZelCurveEasing_Out,
		 {{0, true, 1, true, false, 1, true, false}, {1, true, 0, false, true, 0, true, false}}},
		{"a jump stops a move",
		 1, 2, ZelCurve_Linear, ZelCurveEasing_In,
		 {{0, false, 0, true, true, 0, false, false},
		  {1, true, 0, false, false, 0.5, true, false},
		  {1.2, false, 5, true, false, 5, false, false},
		  {1.5, true, 5, false, false, 5, true, false},
		  {3, true, 5, false, false, 5, false, false}}},
	};
	for (const Script &script : scripts)
	{
		HeapSlot slot(zel_motion_smooth_duration_ZelReal__nodeInstanceInit);
		ZelReal position = -100;
		for (size_t i = 0; i < script.steps.size(); ++i)
		{
			const Step &s = script.steps[i];
			bool positionEvent = false, reached = false;
			slot.call([&](void **d) {
				zel_motion_smooth_duration_ZelReal__nodeInstanceEvent(
					d, s.time, s.timeEvent, s.setPosition, s.setPositionEvent, script.target, s.setTargetEvent,
					script.duration, false, script.curve, false, script.easing, false, &position, &positionEvent,
					&reached);
			});
			EXPECT_NEAR(position, s.position, 1e-12) << script.name << ", step " << i;
			EXPECT_EQ(positionEvent, s.positionEvent) << script.name << ", step " << i;
			EXPECT_EQ(reached, s.reached) << script.name << ", step " << i;
		}
		slot.finish(zel_motion_smooth_duration_ZelReal__nodeInstanceFini);
	}
}

}
