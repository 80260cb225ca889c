// The two date-time converters, generated from their descriptions, running as
// instance nodes of a generated parent in a pinned en_US locale: their
// example tables (Formats 1 to 5, ties to even, negatives), Formats beyond 5
// with and without an event on Format, events on Format alone, the state that
// set-up leaves, and the generator's checks of the converters' figures.

#include "dateparent.h"
#include "qODateTimeConverter.h"
#include "qODateTimeConverterColon2.h"
#include "ZelAnnotationTexts.h"
#include "ZelGeneratorRun.h"
#include "ZelTestRuntime.h"

#include "ZelHeap.h"
#include "ZelLocale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace
{

/// The parent with its instances "Top/Worded" and "Top/Clock", set up.
class DateParent : public TestRuntime
{
public:
	/// `record`: with a recording telemetry sink (without one, telemetry is quiet).
	explicit DateParent(bool record = true) : TestRuntime(record), locale("en_US")
	{
		TestDateParent__bindRuntimeState(&runtime);
		dateTime_qODateTimeConverter__bindRuntimeState(&runtime);
		dateTime_qODateTimeConverterColon2__bindRuntimeState(&runtime);
		state = zelCreateCompositionState(&runtime, "Top");
		worded = zelCreateCompositionState(&runtime, "Top/Worded");
		clock = zelCreateCompositionState(&runtime, "Top/Clock");
		TestDateParent__compositionAddNodeMetadata(state);
		zelInitContextForTopLevelComposition(state, true, 0);
		TestDateParent__compositionPerformDataOnlyTransmissions(state);
		TestDateParent__installTriggerFunctions(state);
	}
	~DateParent()
	{
		settle();
		zelFiniContextForTopLevelComposition(state);
		zelFreeCompositionState(clock);
		zelFreeCompositionState(worded);
		zelFreeCompositionState(state);
		dateTime_qODateTimeConverterColon2__bindRuntimeState(nullptr);
		dateTime_qODateTimeConverter__bindRuntimeState(nullptr);
		TestDateParent__bindRuntimeState(nullptr);
	}

	/// A text port's text; a port that never received one holds no text, which reads as the empty text.
	static std::string text(CompositionState *s, const char *port)
	{
		const char *t = *static_cast<const char **>(zelGetDataForPort(s, port));
		return t ? t : "";
	}
	static double real(CompositionState *s, const char *port) { return *static_cast<double *>(zelGetDataForPort(s, port)); }
	static long long integer(CompositionState *s, const char *port) { return *static_cast<int64_t *>(zelGetDataForPort(s, port)); }
	static bool outputEvent(CompositionState *instance) { return zelGetNodeContextOutputEvent(zelGetCompositionContext(instance), 0); }

	bool nothingHeld()
	{
		return eventually([&] {
			return heldNodesOf(state, test_dateparent::composition.nodeCount).empty() &&
				   heldNodesOf(worded, dateTime_qODateTimeConverter::composition.nodeCount).empty() &&
				   heldNodesOf(clock, dateTime_qODateTimeConverterColon2::composition.nodeCount).empty();
		});
	}

	/// One event on Seconds, then one on Format alone for each of Formats 1 to 5:
	/// each instance's five texts, as its published output received them.
	struct Texts
	{
		std::array<std::string, 5> worded, clock;
	};
	Texts run(double seconds)
	{
		Texts texts;
		Top__TestDateParent__Seconds__fired(seconds);
		EXPECT_TRUE(settle());
		for (int format = 1; format <= 5; ++format)
		{
			Top__TestDateParent__Format__fired(format);
			EXPECT_TRUE(settle());
			EXPECT_TRUE(outputEvent(worded) && outputEvent(clock)) << "Format " << format;
			texts.worded[format - 1] = text(state, "Worded:dhms");
			texts.clock[format - 1] = text(state, "Clock:dhms");
			EXPECT_EQ(texts.worded[format - 1], text(worded, "PublishedOutputs:dhms"));
		}
		return texts;
	}

	zel::locale::ScopedUserLocale locale;
	CompositionState *state = nullptr;
	CompositionState *worded = nullptr;
	CompositionState *clock = nullptr;
};

void expectTexts(const std::array<std::string, 5> &actual, const std::array<const char *, 5> &expected, double seconds,
				 const char *converter)
{
	for (int f = 0; f < 5; ++f)
		if (expected[f])
			EXPECT_EQ(actual[f], expected[f]) << converter << " Seconds " << seconds << " Format " << f + 1;
}

struct Row
{
	double seconds;
	std::array<const char *, 5> texts;  // Formats 1 to 5; nullptr: not checked
};

TEST(ZelDateTimeConverterTest, EachInstanceRegistersItsNodesAndPortsByTheTablesIndices)
{
	DateParent c;
	struct Port
	{
		CompositionState *DateParent::*instance;
		const char *identifier;
		uint64_t node, type;
	};
	const Port ports[] = {
		{&DateParent::worded, "PublishedInputs:Seconds", 1, 0},
		{&DateParent::worded, "FormatNumberS2:format", 9, 6},
		{&DateParent::worded, "GetRelativeDateTimeValues:totalHours", 6, 2},
		{&DateParent::worded, "SelectInput3:option8", 54, 1},
		{&DateParent::worded, "PublishedOutputs:dhms", 55, 1},
		{&DateParent::clock, "GetRelativeDateTimeValues:totalHours", 3, 3},
		{&DateParent::clock, "SelectInput2:out", 48, 0},
		{&DateParent::clock, "FormatNumber5:format", 57, 5},
		{&DateParent::clock, "PublishedOutputs:dhms", 58, 0},
	};
	for (const Port &p : ports)
	{
		EXPECT_EQ(zelGetNodeIndexForPort(c.*p.instance, p.identifier), p.node) << p.identifier;
		EXPECT_EQ(zelGetTypeIndexForPort(c.*p.instance, p.identifier), p.type) << p.identifier;
	}
	auto port = [](CompositionState *instance, uint64_t node, uint64_t index) {
		return zelGetNodeContextPortContext(zelGetNodeContext(instance, node), index);
	};
	EXPECT_EQ(zelGetNodeContextPortCount(zelGetNodeContext(c.worded, 54)), 11u) << "SelectInput3";
	EXPECT_EQ(zelGetNodeContextPortCount(zelGetNodeContext(c.worded, 32)), 10u) << "MakeList7";
	EXPECT_EQ(zelGetNodeContextPortCount(zelGetNodeContext(c.clock, 58)), 3u) << "PublishedOutputs";
	// Only the two spunOff ports are triggers, each instance with its own queues.
	for (CompositionState *instance : {c.worded, c.clock})
	{
		uint64_t manual = instance == c.worded ? 49 : 46;
		EXPECT_NE(zelGetPortContextTriggerQueue(port(instance, 0, 2)), nullptr);
		EXPECT_NE(zelGetPortContextTriggerQueue(port(instance, manual, 2)), nullptr);
		EXPECT_EQ(zelGetPortContextTriggerQueue(port(instance, 0, 1)), nullptr) << "fire";
		EXPECT_EQ(zelGetPortContextTriggerQueue(port(instance, 1, 1)), nullptr) << "Seconds";
	}
	EXPECT_NE(zelGetNodeContext(c.worded, 2), zelGetNodeContext(c.clock, 2));
	// Text inputs that neither a constant nor a cable feeds hold the empty text.
	EXPECT_EQ(DateParent::text(c.worded, "AppendTexts:separator"), "");
	EXPECT_EQ(DateParent::text(c.clock, "SelectInput3:option6"), "");
	EXPECT_EQ(DateParent::text(c.clock, "AppendTexts:separator"), ":");
}

TEST(ZelDateTimeConverterTest, WordedExamples)
{
	// Seconds are rounded half away from zero to w; days, hours, minutes and
	// seconds are split from w; Formats 4 and 5 round ties to even. Mended
	// rows: days run on past 29 and Format 3 counts all the hours; a Seconds
	// without a whole number of seconds reads as 0; a negative time reads
	// whole, its sign on the first number that is not zero (in Formats 1 and
	// 2, which always show the hours, that may stand after "0h ").
	const Row rows[] = {
		{0, {"0h 0m 0s", "0h 0m ", "0s", "0m", "00s"}},
		{7.4, {"0h 0m 7s", "0h 0m ", "7s", "0m", "07s"}},
		{45, {"0h 0m 45s", "0h 0m ", "45s", "1m", "45s"}},
		{59.5, {"0h 1m 0s", "0h 1m ", "1m 0s", "1m", "60s"}},
		{90, {"0h 1m 30s", "0h 1m ", "1m 30s", "2m", "90s"}},
		{150, {"0h 2m 30s", "0h 2m ", "2m 30s", "2m", "150s"}},
		{210, {"0h 3m 30s", "0h 3m ", "3m 30s", "4m", "210s"}},
		{3599, {"0h 59m 59s", "0h 59m ", "59m 59s", "60m", "3,599s"}},
		{3599.4, {"0h 59m 59s", "0h 59m ", "59m 59s", "60m", "3,599s"}},
		{3600, {"1h 0m 0s", "1h 0m ", "1h 0m ", "60m", "3,600s"}},
		{86399, {"23h 59m 59s", "23h 59m ", "23h 59m ", "1,440m", "86,399s"}},
		{86400, {"1d 0h 0m 0s", "1d 0h", "24h 0m ", "1,440m", "86,400s"}},
		{86430, {"1d 0h 0m 30s", "1d 0h", "24h 0m ", "1,440m", "86,430s"}},
		{90061, {"1d 1h 1m 1s", "1d 1h", "25h 1m ", "1,501m", "90,061s"}},
		{380707, {"4d 9h 45m 7s", "4d 9h", "105h 45m ", "6,345m", "380,707s"}},
		{2591999, {"29d 23h 59m 59s", "29d 23h", "719h 59m ", "43,200m", "2,591,999s"}},
		{2592000, {"30d 0h 0m 0s", "30d 0h", "720h 0m ", "43,200m", "2,592,000s"}},
		{3456000, {"40d 0h 0m 0s", "40d 0h", "960h 0m ", "57,600m", "3,456,000s"}},
		{31626061, {"366d 1h 1m 1s", "366d 1h", "8785h 1m ", "527,101m", "31,626,061s"}},
		{-0.4, {"0h 0m 0s", "0h 0m ", "0s", "0m", "00s"}},
		{-0.6, {"0h 0m -1s", "0h 0m ", "-1s", nullptr, "-01s"}},
		{-3, {"0h 0m -3s", "0h 0m ", "-3s", nullptr, "-03s"}},
		{-75, {"0h -1m 15s", "0h -1m ", "-1m 15s", "-1m", "-75s"}},
		{-90, {"0h -1m 30s", "0h -1m ", "-1m 30s", "-2m", "-90s"}},
		{-3600, {"-1h 0m 0s", "-1h 0m ", "-1h 0m ", "-60m", "-3,600s"}},
		{-3725, {"-1h 2m 5s", "-1h 2m ", "-1h 2m ", "-62m", "-3,725s"}},
		{-90061, {"-1d 1h 1m 1s", "-1d 1h", "-25h 1m ", "-1,501m", "-90,061s"}},
		{NAN, {"0h 0m 0s", "0h 0m ", "0s", "0m", "00s"}},
		{INFINITY, {"0h 0m 0s", "0h 0m ", "0s", "0m", "00s"}},
		{-INFINITY, {"0h 0m 0s", "0h 0m ", "0s", "0m", "00s"}},
		{1e19, {"0h 0m 0s", "0h 0m ", "0s", "0m", "00s"}},
		{-1e300, {"0h 0m 0s", "0h 0m ", "0s", "0m", "00s"}},
	};
	DateParent c;
	for (const Row &row : rows)
		expectTexts(c.run(row.seconds).worded, row.texts, row.seconds, "worded");
	EXPECT_TRUE(c.nothingHeld());
}

TEST(ZelDateTimeConverterTest, ClockExamples)
{
	// Seconds are rounded once, halves to even, and then split; Formats 4 and 5
	// format Seconds / 60 and Seconds themselves, ties to even. Mended rows:
	// a rounded half carries into the minutes, days run on past 29 and
	// Format 3 counts all the hours; a Seconds without a whole number of
	// seconds reads as 0.
	const Row rows[] = {
		{0, {"00:00:00", "00:00", "00", "00", "00"}},
		{5, {"00:00:05", "00:05", "05", "00", "05"}},
		{7, {"00:00:07", "00:07", "07", "00", "07"}},
		{30, {"00:00:30", "00:30", "30", "00", "30"}},
		{45, {"00:00:45", "00:45", "45", "01", "45"}},
		{58.5, {"00:00:58", "00:58", "58", "01", "58"}},
		{59.4, {"00:00:59", "00:59", "59", "01", "59"}},
		{0.5, {"00:00:00", "00:00", "00", "00", "00"}},
		{59.5, {"00:01:00", "01:00", "01:00", "01", "60"}},
		{75, {"00:01:15", "01:15", "01:15", "01", "75"}},
		{90, {"00:01:30", "01:30", "01:30", "02", "90"}},
		{119.6, {"00:02:00", "02:00", "02:00", "02", "120"}},
		{150, {"00:02:30", "02:30", "02:30", "02", "150"}},
		{999.5, {"00:16:40", "16:40", "16:40", "17", "1,000"}},
		{3599, {"00:59:59", "59:59", "59:59", "60", "3,599"}},
		{3599.5, {"01:00:00", "1:00:00", "01:00:00", "60", "3,600"}},
		{3600, {"01:00:00", "1:00:00", "01:00:00", "60", "3,600"}},
		{3725, {"01:02:05", "1:02:05", "01:02:05", "62", "3,725"}},
		{3725.6, {"01:02:06", "1:02:06", "01:02:06", "62", "3,726"}},
		{86399, {"23:59:59", "23:59:59", "23:59:59", "1,440", "86,399"}},
		{86399.5, {"01:00:00:00", "01:0:00:00", "24:00:00", "1,440", "86,400"}},
		{86400, {"01:00:00:00", "01:0:00:00", "24:00:00", "1,440", "86,400"}},
		{93784, {"01:02:03:04", "01:2:03:04", "26:03:04", "1,563", "93,784"}},
		{380707, {"04:09:45:07", "04:9:45:07", "105:45:07", "6,345", "380,707"}},
		{2591999, {"29:23:59:59", "29:23:59:59", "719:59:59", "43,200", "2,591,999"}},
		{2592000, {"30:00:00:00", "30:0:00:00", "720:00:00", "43,200", "2,592,000"}},
		{3456000, {"40:00:00:00", "40:0:00:00", "960:00:00", "57,600", "3,456,000"}},
		{31626061, {"366:01:01:01", "366:1:01:01", "8785:01:01", "527,101", "31,626,061"}},
		{NAN, {"00:00:00", "00:00", "00", "00", "00"}},
		{INFINITY, {"00:00:00", "00:00", "00", "00", "00"}},
		{-1e19, {"00:00:00", "00:00", "00", "00", "00"}},
		{-75, {"00:-01:-15", "-01:-15", "-15", "-01", "-75"}},
		{-3725, {"-01:-02:-05", "-02:-05", "-05", "-62", "-3,725"}},
	};
	DateParent c;
	for (const Row &row : rows)
		expectTexts(c.run(row.seconds).clock, row.texts, row.seconds, "clock");
	// The branch whose output reaches no port ran too: mm:ss as minutes > 0.
	EXPECT_EQ(DateParent::text(c.clock, "SelectInput2:out"), "-05");
	EXPECT_TRUE(c.nothingHeld());
}

TEST(ZelDateTimeConverterTest, FormatsBeyondFiveAndFormatOnlyEvents)
{
	DateParent c;
	// Set-up pushed the published inputs as data and made no text.
	EXPECT_EQ(DateParent::real(c.worded, "Round:real"), 380707.0);
	EXPECT_EQ(DateParent::integer(c.worded, "SelectInput3:which"), 3);
	EXPECT_EQ(DateParent::real(c.clock, "Divide:a"), 380707.0);
	EXPECT_EQ(DateParent::integer(c.clock, "SelectInput3:which"), 2);
	EXPECT_EQ(DateParent::text(c.worded, "PublishedOutputs:dhms"), "");
	EXPECT_EQ(DateParent::text(c.clock, "SelectInput3:option1"), "");

	// An event on Seconds alone with the instances' own Formats (3 and 2).
	Top__TestDateParent__Seconds__fired(3725);
	ASSERT_TRUE(c.settle());
	EXPECT_EQ(DateParent::text(c.state, "Worded:dhms"), "1h 2m ");
	EXPECT_EQ(DateParent::text(c.state, "Clock:dhms"), "1:02:05");
	std::vector<std::string> records = c.sink->records();
	EXPECT_NE(std::find(records.begin(), records.end(), "started Top/Worded Round"), records.end());

	// An event on neither input: the run goes through, no node inside runs, no output event.
	c.sink->clear();
	Top__TestDateParent__Poke__pulsed();
	ASSERT_TRUE(c.settle());
	EXPECT_FALSE(DateParent::outputEvent(c.worded));
	EXPECT_FALSE(DateParent::outputEvent(c.clock));
	EXPECT_EQ(DateParent::text(c.worded, "PublishedOutputs:dhms"), "1h 2m ");
	for (const std::string &record : c.sink->records())
		EXPECT_EQ(record.find("started Top/"), std::string::npos) << record;

	struct Step
	{
		const char *what;
		bool formatEvent;
		long long value;  // Format, or Seconds when not formatEvent
		const char *worded, *clock;
		bool outputEvent;
	};
	const Step steps[] = {
		{"Format 7 alone picks an option no cable feeds", true, 7, "", "", true},
		{"Seconds with Format 7: no output event, the text stays", false, 75, "", "", false},
		{"Format 1 alone: the text the last Seconds run left", true, 1, "0h 1m 15s", "00:01:15", true},
		{"Format 0 reads as 1", true, 0, "0h 1m 15s", "00:01:15", true},
		{"Format -5 reads as 1", true, -5, "0h 1m 15s", "00:01:15", true},
		{"Format 9 reads as 8", true, 9, "", "", true},
		{"Seconds with Format 9", false, 86400, "", "", false},
		{"Format 5 alone after it", true, 5, "86,400s", "86,400", true},
		{"Format 6 alone", true, 6, "", "", true},
	};
	for (const Step &s : steps)
	{
		SCOPED_TRACE(s.what);
		if (s.formatEvent)
			Top__TestDateParent__Format__fired(s.value);
		else
			Top__TestDateParent__Seconds__fired(static_cast<double>(s.value));
		ASSERT_TRUE(c.settle());
		EXPECT_EQ(DateParent::text(c.worded, "PublishedOutputs:dhms"), s.worded);
		EXPECT_EQ(DateParent::text(c.clock, "PublishedOutputs:dhms"), s.clock);
		EXPECT_EQ(DateParent::outputEvent(c.worded), s.outputEvent);
		EXPECT_EQ(DateParent::outputEvent(c.clock), s.outputEvent);
	}
	EXPECT_TRUE(c.nothingHeld());
}

TEST(ZelDateTimeConverterTest, RunsLeaveNoReferenceBehind)
{
	DateParent c;
	c.run(380707);
	size_t afterOne = ZelHeap_getRegisteredCount();
	for (double seconds : {1.0, 86400.0, -75.0, 3725.6})
		c.run(seconds);
	c.run(380707);
	EXPECT_TRUE(DateParent::eventually([&] { return ZelHeap_getRegisteredCount() == afterOne; }))
		<< ZelHeap_getRegisteredCount() << " registered, " << afterOne << " after the first runs";
}

TEST(ZelDateTimeConverterTest, ARunThatRepeatsTheLastGivesItsOutputsUntilAPortIsSet)
{
	DateParent c(false);
	auto worded = [&] { return DateParent::text(c.worded, "PublishedOutputs:dhms"); };
	auto fire = [&](double seconds) {
		Top__TestDateParent__Seconds__fired(seconds);
		EXPECT_TRUE(c.settle());
		EXPECT_EQ(DateParent::text(c.state, "Worded:dhms"), worded()) << seconds;
	};
	// Format 3 shows hours when there are more than IsGreaterThan3:b of them.
	// That constant, changed behind the engine's back, is seen only by a run
	// that goes through the graph.
	auto hoursShownAbove = [&](int64_t hours) { *static_cast<int64_t *>(zelGetDataForPort(c.worded, "IsGreaterThan3:b")) = hours; };

	fire(3725);
	EXPECT_EQ(worded(), "1h 2m ");
	hoursShownAbove(5);
	fire(3725);
	EXPECT_EQ(worded(), "1h 2m ") << "the same seconds again: the last run's text";
	EXPECT_TRUE(DateParent::outputEvent(c.worded)) << "and its event";
	fire(3726);
	const std::string withoutHours = worded();
	EXPECT_NE(withoutHours, "1h 2m ") << "other seconds: the graph runs";
	EXPECT_EQ(DateParent::text(c.state, "Clock:dhms"), "1:02:06");

	// Setting a port forgets the run kept from before.
	hoursShownAbove(0);
	fire(3726);
	EXPECT_EQ(worded(), withoutHours) << "kept";
	dateTime_qODateTimeConverter__compositionSetPortValue(c.worded, "IsGreaterThan3:b", "0", 1, 1, 0, 1, 1);
	fire(3726);
	EXPECT_EQ(worded(), "1h 2m ");
	// An event on Format alone is another run than one on Seconds alone.
	Top__TestDateParent__Format__fired(1);
	ASSERT_TRUE(c.settle());
	EXPECT_EQ(worded(), "1h 2m 6s");
	EXPECT_TRUE(c.nothingHeld());
}

TEST(ZelDateTimeConverterTest, WhileTelemetryListensEveryRunGoesThroughTheGraph)
{
	DateParent c;
	for (int i = 0; i < 2; ++i)
	{
		Top__TestDateParent__Seconds__fired(3725);
		ASSERT_TRUE(c.settle());
	}
	EXPECT_EQ(DateParent::countPrefix(c.sink->records(), "started Top/Worded Round"), 2);
	EXPECT_EQ(DateParent::text(c.state, "Worded:dhms"), "1h 2m ");
}

// The generator's checks of the converters' descriptions ----------------------

std::string description(const char *name)
{
	return std::string(QOBA_COMPOSITION_FIXTURES) + "/../../../composition/" + name;
}

TEST(ZelDateTimeConverterGeneratorTest, StatedFiguresWaitsAndLocksAreChecked)
{
	struct Mutation
	{
		const char *file;
		const char *from;
		const char *to;
		const char *message;
	};
	const Mutation mutations[] = {
		{"qODateTimeConverter.composition", "ports=255", "ports=256", "ports=256 but the graph gives 255"},
		{"qODateTimeConverter.composition", "parallel=19", "parallel=17", "at most 19 chains"},
		{"qODateTimeConverter.composition", "by=4 waits=4,5,6", "by=4 waits=4,5", "but the graph gives 4,5,6"},
		{"qODateTimeConverter.composition", "at=ShareValue nodes=ConvertIntegerToRealNumber,", "at=ShareValue nodes=",
		 "misses node \"ConvertIntegerToRealNumber\""},
		{"qODateTimeConverterColon2.composition", "by=35 waits=34,35", "by=34 waits=34", "but the graph gives 34,35"},
		{"qODateTimeConverterColon2.composition", "at=SelectInput2 nodes=PublishedOutputs", "at=SelectInput2 nodes=SelectInput3",
		 "does not reach from there"},
		{"qODateTimeConverterColon2.composition", "values=92", "values=85", "values=85 but the graph gives 92"},
	};
	for (const Mutation &m : mutations)
	{
		SCOPED_TRACE(m.message);
		zel::test::GeneratorWorkspace workspace({description(m.file)});
		zel::test::GeneratorRun good = workspace.run();
		ASSERT_EQ(good.status, 0) << good.output;
		ASSERT_TRUE(workspace.change(m.file, m.from, m.to));
		zel::test::GeneratorRun bad = workspace.run();
		EXPECT_NE(bad.status, 0);
		EXPECT_NE(bad.output.find(m.message), std::string::npos) << bad.output;
		// Errors name the description's line.
		EXPECT_NE(bad.output.find(m.file + std::string(":")), std::string::npos) << bad.output;
	}
}

TEST(ZelDateTimeConverterGeneratorTest, TheClocksDeadEndIsReportedAndJoined)
{
	zel::test::GeneratorWorkspace workspace({description("qODateTimeConverterColon2.composition")});
	zel::test::GeneratorRun printed = workspace.run("--print-model");
	ASSERT_EQ(printed.status, 0) << printed.output;
	EXPECT_NE(printed.output.find("dead-end SelectInput2:out reaches no port"), std::string::npos) << printed.output;
	EXPECT_NE(printed.output.find("    SelectInput2 lock=PublishedOutputs unlock=SelectInput2"), std::string::npos);
	EXPECT_NE(printed.output.find("  chain 36 waits=34,35 schedules=-"), std::string::npos);
	// Without stated sets a node locks exactly the nodes its cables lead to.
	EXPECT_NE(printed.output.find("    SummarizeValue12 lock=MakeList2 unlock=SummarizeValue12"), std::string::npos);
}

}

// The converters' published-port classes annotate each parameter: its role,
// its type, and the port whose event a flag carries ("gather" has no data).
TEST(ZelDateTimeConverterTest, PublishedPortClassesAnnotateTheirParameters)
{
	namespace a = zel::node::parameterAnnotations;
	EXPECT_EQ(zel::test::annotationTexts(a::zel_in_2_Seconds_Format_ZelReal_ZelInteger),
			  (std::vector<std::string>{"zelInputData zelType:ZelReal zelDetails:{}",
										"zelInputEvent zelDetails:{\"data\":\"Seconds\"}",
										"zelInputData zelType:ZelInteger zelDetails:{}",
										"zelInputEvent zelDetails:{\"data\":\"Format\"}",
										"zelOutputData zelType:ZelReal zelDetails:{}",
										"zelOutputEvent zelDetails:{\"data\":\"SecondsOut\"}",
										"zelOutputData zelType:ZelInteger zelDetails:{}",
										"zelOutputEvent zelDetails:{\"data\":\"FormatOut\"}"}));
	EXPECT_EQ(zel::test::annotationTexts(a::zel_out_1_dhms_ZelText),
			  (std::vector<std::string>{"zelInputData zelType:ZelText zelDetails:{}", "zelInputEvent zelDetails:{\"data\":\"dhms\"}",
										"zelInputEvent zelDetails:{}"}));
}

// Each converter exports its module details: its title, its dependencies (the
// three types, then its classes by name), and its two trigger ports with their
// thread budgets and chain counts; every node mapped to its class.
TEST(ZelDateTimeConverterTest, EachConverterExportsItsModuleDetails)
{
	struct Case
	{
		const char *text, *title;
		size_t nodes;
		const char *runs;  // the trigger object of PublishedInputsTrigger:spunOff, from its thread budget on
	} cases[] = {
		{dateTime_qODateTimeConverter__moduleDetails, "QO Date-Time-Converter", 56,
		 "\"minWorkerThreadsNeeded\":1,\"maxWorkerThreadsNeeded\":19,\"chainCount\":35}"},
		{dateTime_qODateTimeConverterColon2__moduleDetails, "QO Date-Time-Converter Colon", 59,
		 "\"minWorkerThreadsNeeded\":1,\"maxWorkerThreadsNeeded\":28,\"chainCount\":37}"},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.title);
		std::string text = c.text;
		EXPECT_EQ(text.rfind(std::string("{\"title\":\"") + c.title + "\",\"description\":\"\",\"keywords\":[],\"dependencies\":[\"ZelInteger\",\"ZelReal\",\"ZelText\",", 0), 0u);
		EXPECT_NE(text.find("\"compatibility\":null"), std::string::npos);
		EXPECT_NE(text.find(c.runs), std::string::npos);
		EXPECT_NE(text.find("\"nodeIdentifier\":\"ManuallyFirableTrigger\""), std::string::npos);
		size_t mapped = 0;
		for (size_t at = text.find("\"nodes\":{"); at != std::string::npos && (at = text.find("\":\"zel.", at + 1)) != std::string::npos;)
			++mapped;
		EXPECT_EQ(mapped, c.nodes) << "every node mapped to its class";
	}
}
