// The title subcomposition over the real node classes, as two nodes of a
// generated parent: the worked titles, one-input and refresh-only events,
// limits set without an event, characters beyond the BMP at a cut, two
// instances at once, no node left held and balanced references; and the
// generator's checks of the title's description.

#include "ZelTitleTestSupport.h"
#include "ZelGeneratorRun.h"
#include "ZelAnnotationTexts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <atomic>
#include <chrono>
#include <thread>
#include <optional>

namespace
{

using P = TitleParent;

int countPrefix(const std::vector<std::string> &lines, const std::string &prefix)
{
	return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string &l) { return l.rfind(prefix, 0) == 0; }));
}

struct Worked
{
	const char *filename;
	long long maxChars;  // 75 goes first as its own event, any other limit with the file name in one event
	const char *title;
};

TEST(ZelTitleTest, WorkedTitles)
{
	const Worked rows[] = {
		{"Old_Street-Scene_(720p).mp4", 75, "Old Street Scene "},
		{"_intro%20clip.mov", 75, "introclip"},
		{"A-Team.mov", 75, "ATeam"},
		{"clip.MOV", 75, "clipMOV"},
		{"BERLIN_2019 SND-mix.mov", 75, "2019 mix"},
		{"2021-05-01_Interview_(1080p).mov", 10, "2021 05 01"},
		{"a     b", 75, "a b"},
		{"a_____b", 75, "a    b"},
		{"Hello World", 5, "Hello"},
		{"Hello", 5, "Hello"},
		{"Hi", 5, "Hi"},
		// Blank runs after the two folding passes: five and seven blanks keep two.
		{"xyz     w", 75, "xyz  w"},
		{"xyz       w", 75, "xyz  w"},
		// A limit at or below 0 gives the empty title, whatever the file name.
		{"Hello World", 0, ""},
		{"Hello World", -3, ""},
		// A cut never keeps half of a character beyond the BMP: the clapper board at units 2 and 3
		// falls apart between head and tail; at the limit the half is left out.
		{"a\xF0\x9F\x8E\xAC" "b", 75, "ab"},
		{"xy\xF0\x9F\x8E\xAC" "z", 3, "xy"},
		{"xy\xF0\x9F\x8E\xAC" "z", 4, "xy\xF0\x9F\x8E\xAC"},
	};
	P p;
	P::limit(75);
	ASSERT_TRUE(p.settle());
	for (const Worked &row : rows)
	{
		SCOPED_TRACE(row.filename);
		test_title_classes::clearShown();
		if (row.maxChars == 75)
			P::name(row.filename);
		else
			P::pair(row.filename, row.maxChars);
		ASSERT_TRUE(p.settle());
		EXPECT_EQ(p.title(), row.title);
		EXPECT_TRUE(ZelText_isValidUtf8(reinterpret_cast<const unsigned char *>(p.title().c_str()), p.title().size()));
		EXPECT_EQ(test_title_classes::shown(), std::vector<std::string>{row.title}) << "one title, with its event";
		EXPECT_TRUE(p.titleEvent(p.title1));
		if (row.maxChars != 75)
		{
			P::limit(75);
			ASSERT_TRUE(p.settle());
		}
	}
	EXPECT_TRUE(P::eventually([&] { return p.heldNodes().empty(); }));
}

struct Script
{
	const char *name;
	std::vector<std::function<void()>> events;  // fired in order on a fresh parent, each settled
	std::string title;
	bool titleEvent;
	std::vector<std::string> shown;  // titles the parent received, in order
};

TEST(ZelTitleTest, EventsThroughEachInput)
{
	// A limit event before any file name picks SelectInput4's trueOption, which no cable has
	// written yet: a title without value ("(null)" here), which reads as empty.
	const std::vector<Script> scripts = {
		{"empty file name", {[] { P::limit(75); }, [] { P::name(""); }}, "", true, {"(null)", ""}},
		{"file name without value", {[] { P::limit(75); }, [] { P::name(std::nullopt); }}, "", true, {"(null)", ""}},
		{"file name before any limit: the first unit", {[] { P::name("Hello World"); }}, "H", true, {"H"}},
		{"limit before any file name: a title without value, with an event", {[] { P::limit(5); }}, "(null)", true,
		 {"(null)"}},
		{"limit alone cuts the remembered composite text",
		 {[] { P::name("Hello World"); }, [] { P::limit(5); }, [] { P::limit(75); }}, "Hello World", true,
		 {"H", "Hello", "Hello World"}},
		// The parent passes its refresh event on (refresh blocks no event), with the kept title.
		{"refresh alone: no node inside runs, the title stays and its flag is false",
		 {[] { P::limit(75); }, [] { P::name("A-Team.mov"); }, [] { P::poke(); }}, "ATeam", false,
		 {"(null)", "ATeam", "ATeam"}},
	};
	for (const Script &s : scripts)
	{
		SCOPED_TRACE(s.name);
		P p;
		for (const auto &fire : s.events)
		{
			fire();
			ASSERT_TRUE(p.settle());
		}
		EXPECT_EQ(p.title(), s.title);
		EXPECT_EQ(P::text(p.title1, "PublishedOutputs:Title"), s.title);
		EXPECT_EQ(p.titleEvent(p.title1), s.titleEvent);
		EXPECT_EQ(test_title_classes::shown(), s.shown);
		EXPECT_TRUE(P::eventually([&] { return p.heldNodes().empty(); }));
	}
}

TEST(ZelTitleTest, NodesThatRunForEachInput)
{
	const std::vector<std::string> filenamePath = {"ReplaceText3", "ReplaceText4", "ReplaceText5", "ReplaceText7",
		"ReplaceText8", "ReplaceText26", "ReplaceText10", "ReplaceText2", "ReplaceText22", "ReplaceText9", "ReplaceText15",
		"ReplaceText21", "ReplaceText6", "ShareValue14", "CountCharacters2", "Subtract5", "CutText5", "ReplaceText25",
		"CutText6", "MakeList19", "AppendTexts3", "CountCharacters3", "CutText7", "IsLessThan2", "SelectInput4"};
	std::vector<std::string> both = filenamePath;
	both.push_back("ShareValue17");
	struct Case
	{
		const char *name;
		std::function<void()> fire;
		std::vector<std::string> started;  // node-execution telemetry inside Title1, in any order
	};
	// The published-port nodes report no execution of their own.
	const std::vector<Case> cases = {
		{"file name", [] { P::name("A-Team.mov"); }, filenamePath},
		{"limit", [] { P::limit(5); }, {"ShareValue17", "CutText7", "IsLessThan2", "SelectInput4"}},
		{"both", [] { P::pair("A-Team.mov", 5); }, both},
		{"refresh", [] { P::poke(); }, {}},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		P p;
		P::limit(75);
		P::name("clip.MOV");
		ASSERT_TRUE(p.settle());
		size_t before = p.sink->records().size();
		c.fire();
		ASSERT_TRUE(p.settle());
		std::vector<std::string> records = p.sink->records();
		records.erase(records.begin(), records.begin() + static_cast<long>(before));
		std::vector<std::string> started;
		const std::string prefix = "started Top/Title1 ";
		for (const std::string &r : records)
			if (r.rfind(prefix, 0) == 0)
				started.push_back(r.substr(prefix.size()));
		std::vector<std::string> expected = c.started;
		std::sort(started.begin(), started.end());
		std::sort(expected.begin(), expected.end());
		EXPECT_EQ(started, expected);
		EXPECT_EQ(countPrefix(records, "started Top Title1"), 1);
		EXPECT_EQ(countPrefix(records, "eventFinished Top/Title1 "), 1) << "every run ends inside the instance";
		EXPECT_EQ(countPrefix(records, "input Top/Title1 ReplaceText3:text event=0"), 1) << "the data-only push";
		EXPECT_EQ(countPrefix(records, "input Top/Title1 ShareValue17:value event=0"), 1);
	}
}

TEST(ZelTitleTest, LimitChangedWithoutAnEventWaitsForTheNextLimitEvent)
{
	P p;
	P::limit(75);
	P::name("Hello World");
	ASSERT_TRUE(p.settle());
	// The parent's input changes without an event: the instance stores it in
	// ShareValue17:value, but the limit in force is still 75.
	TestTitleParent__compositionSetPortValue(p.state, "Title1:MaxChars", "5", 1, 0, 0, 1, 1);
	P::name("Goodbye World");
	ASSERT_TRUE(p.settle());
	EXPECT_EQ(p.title(), "Goodbye World");
	EXPECT_EQ(*static_cast<int64_t *>(zelGetDataForPort(p.title1, "ShareValue17:value")), 5);
	EXPECT_EQ(*static_cast<int64_t *>(zelGetDataForPort(p.title1, "CutText7:characterCount")), 75);
	// The next limit event applies it.
	P::limit(7);
	ASSERT_TRUE(p.settle());
	EXPECT_EQ(p.title(), "Goodbye");
}

TEST(ZelTitleTest, TwoInstancesRunAtOnceAndKeepTheirOwnState)
{
	P p;
	P::limit(4);
	ASSERT_TRUE(p.settle());
	// Hold Title1's SelectInput4 (node 28) under an outside event: its run stops there,
	// inside the instance, while a run of Title2 goes through.
	uint64_t holder = zelGetNextEventId(p.title1);
	zelLockNode(p.title1, 28, holder);
	P::name("Harbour_Lights.mov");
	ASSERT_TRUE(P::eventually([&] { return zelGetNodeLockWaitingCount(p.title1, 28) == 1; }));
	P::name("Night-Train.mp4", true);
	// The recorder's lock orders Show2's run before the reads below.
	ASSERT_TRUE(P::eventually([] { return test_title_classes::shown() == std::vector<std::string>{"(null)", "N"}; }))
		<< "Title2 finished while Title1 was inside";
	EXPECT_EQ(p.title(2), "N");
	EXPECT_EQ(p.title(1), "(null)") << "Title1 has not returned yet";
	zelUnlockNode(p.title1, 28);
	ASSERT_TRUE(p.settle());
	EXPECT_EQ(p.title(1), "Harb") << "Title1 keeps its own limit";
	EXPECT_EQ(p.title(2), "N") << "Title2 never had a limit event: its first unit";
	EXPECT_EQ(P::text(p.title1, "CutText7:text"), "Harbour Lights");
	EXPECT_EQ(P::text(p.title2, "CutText7:text"), "Night Train");
	EXPECT_TRUE(P::eventually([&] { return p.heldNodes().empty(); }));
}

TEST(ZelTitleTest, TriggerStopWaitsUntilNoEventHoldsANode)
{
	P p;
	P::limit(75);
	ASSERT_TRUE(p.settle());
	uint64_t holder = zelGetNextEventId(p.title1);
	zelLockNode(p.title1, 28, holder);
	P::name("A-Team.mov");
	ASSERT_TRUE(P::eventually([&] { return zelGetNodeLockWaitingCount(p.title1, 28) == 1; }));
	std::atomic<bool> stopped{false};
	std::thread stop([&] {
		text_qOCreateTitleFromFile__nodeInstanceTriggerStop(p.title1);
		stopped = true;
	});
	std::this_thread::sleep_for(std::chrono::milliseconds(50));
	EXPECT_FALSE(stopped) << "a run is still inside the instance";
	zelUnlockNode(p.title1, 28);
	stop.join();
	ASSERT_TRUE(p.settle());
	EXPECT_EQ(p.title(), "ATeam");
	EXPECT_TRUE(p.heldNodes().empty());
}

TEST(ZelTitleTest, ReferencesBalance)
{
	size_t baseline = ZelHeap_getRegisteredCount();
	{
		P p;
		const auto round = [] {
			P::name("Old_Street-Scene_(720p).mp4");
			P::pair("Hello World", 5);
			P::limit(75);
			P::poke();
			P::name("A-Team.mov", true);
		};
		round();
		ASSERT_TRUE(p.settle());
		size_t afterOne = 0;
		ASSERT_TRUE(P::eventually([&] {
			afterOne = ZelHeap_getRegisteredCount();
			return p.heldNodes().empty();
		}));
		// Each run replaces the texts and lists it made: more rounds leave nothing more behind.
		for (int i = 0; i < 20; ++i)
			round();
		ASSERT_TRUE(p.settle());
		EXPECT_TRUE(P::eventually([&] { return ZelHeap_getRegisteredCount() == afterOne; }))
			<< ZelHeap_getRegisteredCount() << " registered, " << afterOne << " after one round";
	}
	EXPECT_TRUE(P::eventually([&] { return ZelHeap_getRegisteredCount() == baseline; }))
		<< ZelHeap_getRegisteredCount() << " registered, " << baseline << " before";
}

TEST(ZelTitleTest, SetUpAndPortsByIdentifier)
{
	P p;
	const auto integer = [](CompositionState *s, const char *port) { return *static_cast<int64_t *>(zelGetDataForPort(s, port)); };
	const auto list = [](CompositionState *s, const char *port) { return *static_cast<ZelList_ZelText *>(zelGetDataForPort(s, port)); };
	EXPECT_EQ(std::string(text_qOCreateTitleFromFile__moduleDetails).rfind("{\"title\":\"QO Create Title from File\",", 0), 0u);
	// Its published-port classes annotate each parameter with its role, type and port.
	EXPECT_EQ(zel::test::annotationTexts(zel::node::parameterAnnotations::zel_in_2_Filename_MaxChars_ZelText_ZelInteger),
			  (std::vector<std::string>{"zelInputData zelType:ZelText zelDetails:{}", "zelInputEvent zelDetails:{\"data\":\"Filename\"}",
										"zelInputData zelType:ZelInteger zelDetails:{}", "zelInputEvent zelDetails:{\"data\":\"MaxChars\"}",
										"zelOutputData zelType:ZelText zelDetails:{}", "zelOutputEvent zelDetails:{\"data\":\"FilenameOut\"}",
										"zelOutputData zelType:ZelInteger zelDetails:{}",
										"zelOutputEvent zelDetails:{\"data\":\"MaxCharsOut\"}"}));
	EXPECT_EQ(zel::test::annotationTexts(zel::node::parameterAnnotations::zel_out_1_Title_ZelText),
			  (std::vector<std::string>{"zelInputData zelType:ZelText zelDetails:{}", "zelInputEvent zelDetails:{\"data\":\"Title\"}",
										"zelInputEvent zelDetails:{}"}));
	// Set-up: the published inputs reach their receivers, and the list maker ran once.
	EXPECT_EQ(P::text(p.title1, "ReplaceText3:text"), "----");
	EXPECT_EQ(integer(p.title1, "ShareValue17:value"), 75);
	ASSERT_NE(list(p.title1, "AppendTexts3:texts"), nullptr);
	EXPECT_EQ(ZelListGetCount_ZelText(list(p.title1, "AppendTexts3:texts")), 2u);

	// A published input set with shouldUpdateTriggers goes on to its receiver at once, as data.
	text_qOCreateTitleFromFile__compositionSetPortValue(p.title1, "PublishedInputs:MaxChars", "9", 1, 1, 1, 1, 1);
	EXPECT_EQ(integer(p.title1, "ShareValue17:value"), 9);
	EXPECT_EQ(integer(p.title1, "CutText7:characterCount"), 1) << "no event entered";

	// A list item: with shouldUpdateTriggers the maker runs again and its list reaches AppendTexts3.
	ZelList_ZelText before = list(p.title1, "AppendTexts3:texts");
	text_qOCreateTitleFromFile__compositionSetPortValue(p.title1, "MakeList19:1", "\"ab\"", 1, 0, 1, 1, 1);
	EXPECT_EQ(list(p.title1, "AppendTexts3:texts"), before) << "without the flag only the item changes";
	text_qOCreateTitleFromFile__compositionSetPortValue(p.title1, "MakeList19:2", "\"cd\"", 1, 1, 1, 1, 1);
	char *texts = text_qOCreateTitleFromFile__compositionGetPortValue(p.title1, "AppendTexts3:texts", 1, 1);
	ASSERT_NE(texts, nullptr);
	EXPECT_STREQ(texts, "[\"ab\",\"cd\"]");
	free(texts);
	std::vector<std::string> records = p.sink->records();
	EXPECT_EQ(countPrefix(records, "input Top/Title1 AppendTexts3:texts event=0"), 1);
	EXPECT_EQ(countPrefix(records, "started Top/Title1 AppendTexts3"), 0) << "the receiver does not run";

	// A port of a node that re-runs nothing: stored under the node's lock, with its telemetry.
	text_qOCreateTitleFromFile__compositionSetPortValue(p.title1, "AppendTexts3:includeEmptyParts", "false", 1, 1, 1, 1, 1);
	EXPECT_EQ(integer(p.title1, "AppendTexts3:includeEmptyParts"), 0);
	EXPECT_EQ(countPrefix(p.sink->records(), "input Top/Title1 AppendTexts3:includeEmptyParts event=0 data=1"), 1);
	EXPECT_TRUE(p.heldNodes().empty());

	// Reading: an event-only port gives nothing; the title as JSON text.
	P::limit(75);
	P::name("A-Team.mov");
	ASSERT_TRUE(p.settle());
	EXPECT_EQ(text_qOCreateTitleFromFile__compositionGetPortValue(p.title1, "PublishedInputsTrigger:spunOff", 0, 1), nullptr);
	char *title = text_qOCreateTitleFromFile__compositionGetPortValue(p.title1, "PublishedOutputs:Title", 1, 1);
	ASSERT_NE(title, nullptr);
	EXPECT_STREQ(title, "\"ATeam\"");
	free(title);
	EXPECT_TRUE(P::eventually([&] { return p.heldNodes().empty(); }));
}

// The generator's checks of the title's description --------------------------

TEST(ZelTitleGeneratorTest, FiguresLockSetsAndWaitsAreChecked)
{
	const std::string description = QOBA_TITLE_DESCRIPTION;
	const std::string file = "title.composition";
	struct Mutation
	{
		const char *from;
		const char *to;
		const char *message;
	};
	const std::vector<Mutation> mutations = {
		{"ports=188", "ports=187", "ports=187 but the graph gives 188"},
		{"nodes=41", "nodes=40", "nodes=40 but the graph gives 41"},
		{"cables=33", "cables=34", "cables=34 but the graph gives 33"},
		{"chains=12\n", "chains=11\n", "chains=11 but the graph gives 12"},
		{"at=ShareValue14 nodes=CountCharacters2,CutText5,CutText6", "at=ShareValue14 nodes=CountCharacters2,CutText5",
		 "misses node \"CutText6\""},
		{"at=CutText7 nodes=SelectInput4 count=1", "at=CutText7 nodes=CutText6,SelectInput4 count=2",
		 "holds node \"CutText6\", which the event does not reach from there"},
		{"at=AppendTexts3 nodes=CountCharacters3,CutText7,SelectInput4 count=3",
		 "at=AppendTexts3 nodes=CountCharacters3,CutText7,SelectInput4 count=2", "count=2 but the lock set"},
		{"nodes=SelectInput4 by=5 waits=5,8,9", "nodes=SelectInput4 by=5 waits=5,8", "waits for 5,8, but the graph gives 5,8,9"},
		// The module's details describe this graph.
		{"\"chainCount\":12}", "\"chainCount\":11}", "needs \"chainCount\": 12, not 11"},
		{"\"ReplaceText24\":\"zel.text.replace\"", "\"ReplaceText24\":\"zel.text.cut\"",
		 "entry 40 should be \"ReplaceText24\": \"zel.text.replace\""},
		{"\"zel.text.cut\",", "", "\"dependencies\" must list"},
		// A cable the documents do not have changes what a chain must wait for.
		{"cable CutText7:partialText SelectInput4:falseOption data\n",
		 "cable CutText7:partialText SelectInput4:falseOption data\ncable CountCharacters3:characterCount CutText7:startPosition data\n",
		 "chain 8 waits for 5,6, but the graph gives 5,6,7"},
	};
	zel::test::GeneratorRun good = zel::test::runGenerator(description + zel::test::projectFolders() + " --check");
	ASSERT_EQ(good.status, 0) << good.output;
	for (const Mutation &m : mutations)
	{
		SCOPED_TRACE(m.message);
		zel::test::GeneratorWorkspace workspace({description});
		ASSERT_TRUE(workspace.change(file, m.from, m.to));
		std::string changed = zel::test::readFile(workspace.path(file));
		zel::test::GeneratorRun result = workspace.run();
		EXPECT_NE(result.status, 0);
		size_t at = result.output.find(m.message);
		ASSERT_NE(at, std::string::npos) << result.output;
		// Reported as file:line: error: at the record that states it.
		size_t lineStart = result.output.rfind('\n', at);
		std::string report = result.output.substr(lineStart == std::string::npos ? 0 : lineStart + 1);
		std::string prefix = workspace.path(file) + ":";
		ASSERT_EQ(report.rfind(prefix, 0), 0u) << report;
		int line = std::stoi(report.substr(prefix.size()));
		EXPECT_GT(line, 1);
		EXPECT_NE(report.find(": error: "), std::string::npos) << report;
	}
}

TEST(ZelTitleGeneratorTest, TheClassParentsRunMustMatchThePublishedPorts)
{
	const std::string signature = "node/text/text.qOCreateTitleFromFile.signature";
	const std::vector<std::pair<std::string, std::string>> mutations = {
		{"\tport in MaxChars ZelInteger none\n", "\tport in MaxChars ZelReal none\n"},
		{"\tport in Filename ZelText none\n\tport in MaxChars ZelInteger none\n",
		 "\tport in MaxChars ZelInteger none\n\tport in Filename ZelText none\n"},
		{"\tport out Title ZelText\n", "\tport out Name ZelText\n"},
		{"entry=text_qOCreateTitleFromFile__nodeEvent", "entry=text_qOCreateTitle__nodeEvent"},
	};
	for (const auto &[from, to] : mutations)
	{
		SCOPED_TRACE(to);
		zel::test::GeneratorWorkspace workspace({QOBA_TITLE_DESCRIPTION});
		ASSERT_TRUE(workspace.change(signature, from, to));
		zel::test::GeneratorRun result = workspace.run();
		EXPECT_NE(result.status, 0);
		EXPECT_NE(result.output.find(workspace.path(signature) + ":"), std::string::npos) << result.output;
		EXPECT_NE(result.output.find(": error: "), std::string::npos) << result.output;
	}
}

}
