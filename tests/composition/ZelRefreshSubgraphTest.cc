// Parts of the display-refresh event as the top level's description gives
// them, run with the real node classes: frame by frame, the clip clock, the
// end-of-clip schedule, the cursor and the fade of picture and sound; the
// file-name line of the control window; the clip-length field's event up to
// the schedule; and a new clip's start position and schedule.

#include "ZelTopSubgraph.h"
#include "refreshFades.h"
#include "refreshNames.h"
#include "clipLength.h"
#include "clipStart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

std::string text(CompositionState *state, const char *port)
{
	const char *t = *static_cast<const char **>(zelGetDataForPort(state, port));
	return t ? t : "";
}

std::string quoted(const std::string &text)
{
	return "\"" + text + "\"";
}

}

// Frames at chosen times over one clip length L and fade time F, with "Video" and "Audio" on: the
// level that picture and sound take after each frame. The schedule is [L - F, L], as the
// schedule's arithmetic gives it for a trimmed clip.
TEST(RefreshFades, PictureAndSoundFollowTheFadeAndEachNewClipFadesIn)
{
	struct Frame
	{
		double time, level;
	};
	struct Case
	{
		const char *what;
		double length, fade;
		std::vector<Frame> frames;
	} cases[] = {
		{"a fade of 2 s: out from L - F, the next clip in over F, out again from L - F of its own clock",
		 5, 2, {{3, 0.0}, {5, 0.0}, {6, 0.5}, {7, 1.0}, {8, 1.0}, {9, 0.5}}},
		{"a stalled frame past both moments: the new clip still fades in, from where the fade stood",
		 5, 2, {{5, 0.0}, {6, 0.5}, {7, 1.0}, {8, 1.0}, {9, 0.5}, {13, 0.5}, {14, 0.75}, {15, 1.0}}},
		{"a fade time of 0: the fade-out moment is the clip's end, and the new clip is at full level at once",
		 3, 0, {{1, 0.0}, {3, 1.0}, {4, 1.0}, {6, 1.0}, {7, 1.0}}},
		{"a negative fade time is no fade either", 3, -1, {{3, 1.0}, {4, 1.0}}},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		Launched launched(ENTRIES(refreshFades));  // its start event is the first frame, at 0
		auto set = [&](const char *port, const std::string &json) {
			refreshFades__compositionSetPortValue(launched.state, port, json.c_str(), 1, 0, 0, 1, 1);
		};
		set("CycleThroughList2:list", R"(["file:///m/a.mov","file:///m/b.mov"])");
		set("Schedule:schedule", "[" + std::to_string(c.length - std::max(c.fade, 0.0)) + "," + std::to_string(c.length) + "]");
		set("SmoothWithDuration2:duration", std::to_string(c.fade));
		set("SelectInput7:which", "true");
		set("SelectInput8:which", "true");
		for (const Frame &f : c.frames)
		{
			set("MeasureTime:time", std::to_string(f.time));
			set("SmoothWithDuration2:time", std::to_string(f.time));
			launched.e.fire(launched.state, "Start:started");
			ASSERT_TRUE(launched.runtime.settle());
			EXPECT_NEAR(launched.value<ZelReal>("SelectInput7:out"), f.level, 1e-9) << "picture at " << f.time;
			EXPECT_NEAR(launched.value<ZelReal>("SelectInput8:out"), f.level, 1e-9) << "sound at " << f.time;
		}
	}
}

// The file-name line: names of up to 57 UTF-16 code units are shown whole; longer ones as their
// first 43 units, "...", their last 11 (so no unit shows twice and the line is shorter than the
// name), and a cut never keeps half of a character outside the Basic Multilingual Plane.
TEST(RefreshNames, LongNamesAreShortenedWithoutRepeatsOrHalfCharacters)
{
	const std::string face = "\xF0\x9F\x98\x80";  // U+1F600: two code units
	auto letters = [](size_t from, size_t count) {
		std::string s;
		for (size_t i = 0; i < count; ++i)
			s += static_cast<char>('A' + (from + i) % 26);
		return s;
	};
	struct Case
	{
		const char *what;
		std::string name, shown;
	};
	const std::string n58 = letters(0, 58);
	const Case cases[] = {
		{"49 units", letters(0, 49), letters(0, 49)},
		{"50 units", letters(0, 50), letters(0, 50)},
		{"56 units", letters(0, 56), letters(0, 56)},
		{"57 units", letters(0, 57), letters(0, 57)},
		{"58 units", n58, n58.substr(0, 43) + "..." + n58.substr(47)},
		{"a two-unit character counts twice: 55 + 2 units", letters(0, 55) + face, letters(0, 55) + face},
		{"56 + 2 units: the character ends the kept tail", letters(0, 56) + face,
		 letters(0, 43) + "..." + letters(47, 9) + face},
		{"the head's cut falls inside a character (units 43 and 44)", letters(0, 42) + face + letters(44, 16),
		 letters(0, 42) + "..." + letters(49, 11)},
		{"the tail's cut falls inside a character (units 49 and 50)", letters(0, 48) + face + letters(50, 10),
		 letters(0, 43) + "..." + letters(50, 10)},
	};
	Launched launched(ENTRIES(refreshNames));
	auto set = [&](const char *port, const std::string &json) {
		refreshNames__compositionSetPortValue(launched.state, port, json.c_str(), 1, 0, 0, 1, 1);
	};
	set("MakeList18:2", quoted("mov"));
	set("MakeList23:2", quoted("mov"));
	for (const Case &c : cases)
	{
		set("ShareValue13:value", quoted(c.name));
		launched.e.fire(launched.state, "Start:started");
		ASSERT_TRUE(launched.runtime.settle());
		EXPECT_EQ(text(launched.state, "SelectInput10:out"), c.shown + ".mov") << c.what;
	}
}

// The clip-length field's event, with the value the field reports, over the real classes up to the
// end-of-clip schedule of a trimmed clip (fade time 2): the held clip length L and the schedule
// [L - F, L]. A value below 3 is taken as 3 already in its own event, so a clip length of 0 or
// less never reaches the schedule; above 999 it is 999. The field then writes the corrected value
// back and reports it: the second value of those rows.
TEST(ClipLength, ValuesOutOfBoundsAreCorrectedBeforeTheyReachTheSchedule)
{
	struct Case
	{
		const char *what;
		std::vector<double> reported;
		double length;
	} cases[] = {
		{"the launch's 15", {15}, 15},
		{"3 is kept", {3}, 3},
		{"999 is kept", {999}, 999},
		{"2.5", {2.5, 3}, 3},
		{"0", {0, 3}, 3},
		{"-5, again below 3 after a correction", {-5, 3}, 3},
		{"5000", {5000, 999}, 999},
		{"back inside", {42}, 42},
	};
	Launched launched(ENTRIES(clipLength));
	auto set = [&](const char *port, const std::string &json) {
		clipLength__compositionSetPortValue(launched.state, port, json.c_str(), 1, 0, 0, 1, 1);
	};
	set("Subtract:b", "2.0");
	set("SelectInput4:which", "true");
	set("SelectInput12:which", "true");
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		for (double v : c.reported)
		{
			set("ShareValue19:value", std::to_string(v));
			launched.e.fire(launched.state, "Start:started");
			ASSERT_TRUE(launched.runtime.settle());
			EXPECT_GE(launched.value<ZelReal>("HoldValue:heldValue"), 3.0) << "after " << v;
			EXPECT_GE(launched.value<ZelReal>("SelectInput12:out"), 3.0) << "the clip's end after " << v;
		}
		EXPECT_EQ(launched.value<ZelReal>("HoldValue:heldValue"), c.length);
		EXPECT_EQ(launched.value<ZelReal>("SelectInput12:out"), c.length);
		EXPECT_EQ(launched.value<ZelReal>("SelectInput4:out"), c.length - 2);
	}
}

// A new clip of a movie of duration D, with clip length L = 15 and fade time F = 2, from the movie's
// duration to its start position S (SelectInput5:out, what the player seeks to) and its schedule
// [fade-out start, end]. A trimmed clip ends L after its start; a whole one at the movie's end,
// D - S after its start: from 0 with "at random" off, so it plays to the end, and from the random
// position with it on.
TEST(ClipStart, TheScheduleEndsAClipFromTheStartPositionItPlaysFrom)
{
	const double length = 15, fade = 2;
	struct Case
	{
		const char *what;
		double duration;
		bool random, trimmed;
	} cases[] = {
		{"whole, from 0", 100, false, false},
		{"whole, from a random start", 100, true, false},
		{"trimmed, from 0", 100, false, true},
		{"trimmed, from a random start", 100, true, true},
		{"a whole movie shorter than the clip length, from 0", 10, false, false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		Launched launched(ENTRIES(clipStart));
		auto set = [&](const char *port, double value) {
			clipStart__compositionSetPortValue(launched.state, port, std::to_string(value).c_str(), 1, 0, 0, 1, 1);
		};
		auto on = [&](const char *port, bool value) {
			clipStart__compositionSetPortValue(launched.state, port, value ? "true" : "false", 1, 0, 0, 1, 1);
		};
		for (const char *port : {"BecameLessThan2:b", "SelectInput2:trueOption", "Subtract2:b", "SelectInput12:trueOption"})
			set(port, length);
		set("SelectInput4:trueOption", length - fade);
		set("Subtract5:b", fade);
		on("SelectInput5:which", c.random);
		on("SelectInput4:which", c.trimmed);
		on("SelectInput12:which", c.trimmed);
		for (const char *port : {"BecameLessThan2:a", "ClipDuration2:value", "LimitToRange:maximum", "SelectInput2:falseOption"})
			set(port, c.duration);
		launched.e.fire(launched.state, "Start:started");
		ASSERT_TRUE(launched.runtime.settle());
		const double start = launched.value<ZelReal>("SelectInput5:out");
		if (c.random)
		{
			EXPECT_GE(start, 1.0) << "the random start lies in [1, D - L]";
			EXPECT_LE(start, c.duration - length);
		}
		else
			EXPECT_EQ(start, 0.0);
		const double end = c.trimmed ? length : c.duration - start;
		EXPECT_DOUBLE_EQ(launched.value<ZelReal>("SelectInput12:out"), end);
		EXPECT_DOUBLE_EQ(launched.value<ZelReal>("SelectInput4:out"), end - fade);
	}
}
