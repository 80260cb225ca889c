// The video classes called as the generated code calls them, on movies made at
// test time: the movie node opens, seeks, plays, pauses, loops and changes
// speed on its events, fires its three triggers from the player's timers, and
// stays quiet after trigger stop; the info class reads a duration; broken
// files give a log line with their name (once) and nothing else.

#include "ZelVideoEntries.h"

#include "ZelGlContext.h"
#include "ZelList_ZelAudioSamples.h"
#include "ZelNodeTestKit.h"

#include "LogCapture.h"
#include "TestMovies.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace zel::nodetest;

struct VideoTag;
struct AudioTag;
struct FinishedTag;
struct UnopenedTag;
using Frames = Recorder<VideoTag, ZelVideoFrame, ZelVideoFrame_retain, ZelVideoFrame_release>;
using Sounds = Recorder<AudioTag, ZelList_ZelAudioSamples, ZelList_ZelAudioSamples_retain, ZelList_ZelAudioSamples_release>;
using Ends = EventRecorder<FinishedTag>;
using Unopened = Recorder<UnopenedTag, ZelReal>;

/// One second of the grey-coded picture (30 frames) with a stereo tone.
std::string movie()
{
	return TestMovies::make("node.mov", TestMovies::picture("64x48", 1) + " " + TestMovies::tone(1) +
											" -c:v ffv1 -pix_fmt yuv420p -g 5 -c:a pcm_f32le");
}

void settle(int milliseconds = 250)
{
	std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

/// Which inputs of zel.video.play an event came through.
struct Hits
{
	bool play = false;
	bool pause = false;
	bool setTime = false;
	bool url = false;
	bool optimization = false;
};

/// A zel.video.play node: its input port values, its slot holding the node's
/// one reference to the record, and the three trigger recorders as its
/// trigger functions.
class PlayNode
{
public:
	ZelLoopType loop = ZelLoopType_None;
	ZelReal playbackRate = 1;
	ZelReal setTime = 0;
	ZelVideoOptimization optimization = ZelVideoOptimization_Auto;

	explicit PlayNode(const std::string &url = "", ZelLoopType loopType = ZelLoopType_None, ZelReal time = 0,
		ZelVideoOptimization preference = ZelVideoOptimization_Auto)
		: loop(loopType), setTime(time), optimization(preference)
	{
		setUrl(url);
		datum = zel_video_play__nodeInstanceInit(urlPort, loop, playbackRate, setTime, optimization);
		ZelRetain(datum);
	}
	~PlayNode()
	{
		zel_video_play__nodeInstanceFini(&datum);
		ZelRelease(datum);
		ZelRelease(urlPort);
	}
	PlayNode(const PlayNode &) = delete;
	PlayNode &operator=(const PlayNode &) = delete;

	void setUrl(const std::string &url)
	{
		ZelText text = ZelText_make(url.c_str());
		ZelRetain(text);
		ZelRelease(urlPort);
		urlPort = text;
	}
	void start()
	{
		zel_video_play__nodeInstanceTriggerStart(&datum, Frames::fire, Sounds::fire, Ends::fire, Unopened::fire);
	}
	void stop()
	{
		zel_video_play__nodeInstanceTriggerStop(&datum);
	}
	void fire(Hits hits)
	{
		zel_video_play__nodeInstanceEvent(&datum, hits.play, hits.pause, setTime, hits.setTime, urlPort, hits.url, loop,
										  playbackRate, optimization, hits.optimization, Frames::fire, Sounds::fire,
										  Ends::fire, Unopened::fire);
	}
	void update()
	{
		zel_video_play__nodeInstanceTriggerUpdate(&datum, urlPort, loop, playbackRate, setTime, optimization, Frames::fire,
												  Sounds::fire, Ends::fire, Unopened::fire);
	}

	const ZelVideoPlayRecord &record() const
	{
		return *static_cast<const ZelVideoPlayRecord *>(datum);
	}
	ZelVideo player() const
	{
		return record().player;
	}

private:
	void *datum = nullptr;
	ZelText urlPort = nullptr;
};

/// How many calls every trigger has had.
struct Fired
{
	size_t frames = Frames::count(), sounds = Sounds::count(), ends = Ends::count();
	bool operator==(const Fired &) const = default;
};

class VideoClasses : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_NE(ZelGlContext_getShared(), nullptr);
		ASSERT_FALSE(movie().empty());
		reset();
	}
	void TearDown() override
	{
		reset();
	}
	static void reset()
	{
		Frames::reset();
		Sounds::reset();
		Ends::reset();
		Unopened::reset();
	}
};

/// Whether the player stops within two seconds: the finished trigger fires
/// before the player, at the end of a movie that does not loop, stops.
bool stops(ZelVideo player)
{
	for (int i = 0; i < 200 && ZelVideo_isPlaying(player); ++i)
		settle(10);
	return !ZelVideo_isPlaying(player);
}

size_t lines(const LogCapture &log, const std::string &text)
{
	size_t n = 0;
	for (const ZelLogRecord &r : log.lines())
		n += r.message.find(text) != std::string::npos;
	return n;
}

// Play before any movie is open; the url event then opens it, seeks to setTime
// (once) and plays at once; the three triggers fire; the end with loop none
// stops the player, a play restarts it at the end (finished again), and a
// setTime event after the end plays from there.
TEST_F(VideoClasses, AUrlEventOpensSeeksAndPlaysWhatPlayAskedFor)
{
	LogCapture log;
	PlayNode node;
	EXPECT_EQ(node.player(), nullptr);
	node.start();
	node.fire({.play = true});
	EXPECT_TRUE(node.record().playing) << "the wish is kept without a movie";

	node.setTime = 0.5;
	node.setUrl(movie());
	node.fire({.setTime = true, .url = true});
	ASSERT_NE(node.player(), nullptr);
	EXPECT_DOUBLE_EQ(node.record().lastSetTime, 0.5);
	EXPECT_STREQ(node.record().movieUrl, movie().c_str());

	ASSERT_TRUE(Ends::waitFor(1, std::chrono::seconds(10)));
	std::vector<ZelVideoFrame> frames = Frames::values();
	ASSERT_GE(frames.size(), 5u);
	EXPECT_LE(frames.size(), 16u) << "half the movie, from the time set";
	EXPECT_NEAR(frames.front().timestamp, 0.5, 0.04);
	EXPECT_NEAR(frames.back().timestamp, 29 / 30., 0.01);
	for (const ZelVideoFrame &f : frames)
		EXPECT_NE(f.image, nullptr);
	ASSERT_GE(Sounds::count(), 1u);
	EXPECT_EQ(ZelListGetCount_ZelAudioSamples(Sounds::values().front()), 2u) << "one block per channel";
	ASSERT_TRUE(stops(node.player()));
	EXPECT_TRUE(node.record().playing) << "the player stopped by itself; the node still wants to play";

	// Splitting a delivered frame.
	ZelImage image = nullptr;
	ZelReal timestamp = -1;
	zel_video_get_videoframe__nodeEvent(frames.back(), &image, &timestamp);
	EXPECT_EQ(image, frames.back().image);
	EXPECT_DOUBLE_EQ(timestamp, frames.back().timestamp);

	// Play at the end: the player, still at the end, reports the end again.
	node.fire({.play = true});
	ASSERT_TRUE(Ends::waitFor(2));
	ASSERT_TRUE(stops(node.player()));

	// A setTime event after the end seeks and plays again.
	reset();
	node.setTime = 0.25;
	node.fire({.setTime = true});
	ASSERT_TRUE(Frames::waitFor(1));
	EXPECT_NEAR(Frames::values().front().timestamp, 0.25, 0.04);
	ASSERT_TRUE(Ends::waitFor(1, std::chrono::seconds(10)));
	EXPECT_EQ(lines(log, "Couldn't seek"), 0u);
}

// A url event opens the movie and returns without waiting for it to load
// (the locks of the event stay held no longer): the seek and the play wait in
// the player, which applies them once the movie is ready. Whatever the loop
// type, the first frame is the one at the time set, and the movie plays
// forwards from there.
TEST_F(VideoClasses, AUrlEventAtTheStartPlaysFromTheFirstFrameForEveryLoopType)
{
	struct Case
	{
		ZelLoopType loop;
		double time;
	} cases[] = {{ZelLoopType_None, 0}, {ZelLoopType_None, 0.5}, {ZelLoopType_Loop, 0}, {ZelLoopType_Mirror, 0}};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(std::to_string(int(c.loop)) + " at " + std::to_string(c.time));
		reset();
		LogCapture log;
		PlayNode node;
		node.start();
		node.fire({.play = true});
		node.loop = c.loop;
		node.setTime = c.time;
		node.setUrl(movie());
		node.fire({.setTime = true, .url = true});
		ASSERT_NE(node.player(), nullptr);
		ASSERT_TRUE(Frames::waitFor(4));
		std::vector<ZelVideoFrame> frames = Frames::values();
		EXPECT_NEAR(frames[0].timestamp, c.time, 1e-3);
		for (size_t i = 1; i < 4; ++i)
			EXPECT_GT(frames[i].timestamp, frames[i - 1].timestamp) << "forwards";
		node.fire({.pause = true});
		node.stop();
		EXPECT_EQ(lines(log, "Couldn't seek"), 0u);
	}
}

// Pause stops every trigger (and a second pause, or a play while playing,
// changes nothing); trigger stop silences the node, events after it change
// nothing, values set from outside meanwhile are only stored; trigger start
// plays again.
TEST_F(VideoClasses, PauseAndTriggerStopSilenceTheNode)
{
	PlayNode node(movie(), ZelLoopType_Loop);
	ZelVideo player = node.player();
	ASSERT_NE(player, nullptr);
	node.start();
	settle(150);
	EXPECT_EQ(Frames::count(), 0u) << "not playing before a play event";

	node.fire({.play = true});
	node.fire({.play = true});
	ASSERT_TRUE(Frames::waitFor(5));
	ASSERT_TRUE(Sounds::waitFor(1));
	EXPECT_EQ(node.player(), player);

	node.fire({.pause = true});
	EXPECT_FALSE(node.record().playing);
	EXPECT_FALSE(ZelVideo_isPlaying(player));
	Fired paused;
	node.fire({.pause = true});
	settle();
	EXPECT_EQ(Fired(), paused) << "nothing fires once pause has returned";

	node.fire({.play = true});
	ASSERT_TRUE(Frames::waitFor(paused.frames + 3));
	node.stop();
	Fired stopped;
	EXPECT_TRUE(node.record().playing) << "trigger stop keeps the wish to play";

	// Events are ignored, even the loop type.
	node.loop = ZelLoopType_Mirror;
	node.fire({.play = true, .setTime = true});
	EXPECT_EQ(node.record().loopType, ZelLoopType_Loop);

	// An outside value: a new url and decoder preference are stored, not opened.
	node.setUrl(TestMovies::make("node-other.mov", TestMovies::picture("32x24", 0.5) + " -c:v ffv1 -pix_fmt yuv420p"));
	node.optimization = ZelVideoOptimization_Random;
	node.loop = ZelLoopType_Loop;
	node.update();
	EXPECT_EQ(node.player(), player);
	EXPECT_EQ(node.record().optimization, ZelVideoOptimization_Random);
	EXPECT_STREQ(node.record().movieUrl, movie().c_str());
	settle();
	EXPECT_EQ(Fired(), stopped) << "no trigger fires between trigger stop and trigger start";
	EXPECT_FALSE(ZelVideo_isPlaying(player));

	node.start();
	ASSERT_TRUE(Frames::waitFor(stopped.frames + 3)) << "a movie that was playing plays again";
	EXPECT_EQ(node.player(), player);

	// Once running, the same outside value opens the new movie.
	node.update();
	ASSERT_NE(node.player(), nullptr);
	EXPECT_NEAR(ZelVideo_getDuration(node.player()), 0.5, 0.05) << "the half-second movie is open";
	EXPECT_STRNE(node.record().movieUrl, movie().c_str());
	reset();
	ASSERT_TRUE(Frames::waitFor(3));
	EXPECT_EQ(Frames::values().back().image->pixelsWide, 32u) << "the new player delivers to the same triggers";
	node.stop();
}

// The rate is applied only when it changes by more than 0.00001, and without
// the mirror direction; time setting folds the time into the movie and turns
// the rate round on a backward pass of a mirrored loop.
TEST_F(VideoClasses, RateThresholdAndTimeFolding)
{
	PlayNode node(movie(), ZelLoopType_Loop, 2.25);
	ASSERT_NE(node.player(), nullptr);
	double duration = ZelVideo_getDuration(node.player());
	ASSERT_NEAR(duration, 1, 0.05);
	EXPECT_NEAR(node.record().lastSetTime, 2.25 - 2 * duration, 1e-6) << "init folds setTime into the movie";
	node.start();

	node.playbackRate = 1.000005;
	node.fire({});
	EXPECT_DOUBLE_EQ(node.record().playbackRate, 1);
	EXPECT_DOUBLE_EQ(node.player()->GetPlaybackRate(), 1);
	node.playbackRate = 1.5;
	node.fire({});
	EXPECT_DOUBLE_EQ(node.record().playbackRate, 1.5);
	EXPECT_DOUBLE_EQ(node.player()->GetPlaybackRate(), 1.5);

	// An odd pass of a mirrored loop runs backwards; the event's loop type is stored before the time is set.
	node.loop = ZelLoopType_Mirror;
	node.setTime = duration + 0.25;
	node.fire({.setTime = true});
	EXPECT_NEAR(node.record().lastSetTime, duration - 0.25, 1e-6);
	EXPECT_DOUBLE_EQ(node.player()->GetPlaybackRate(), -1.5);
	// An outside setTime within 0.00001 of the time applied is not set again (that would turn the rate forwards).
	node.setTime = node.record().lastSetTime + 0.000005;
	node.update();
	EXPECT_DOUBLE_EQ(node.player()->GetPlaybackRate(), -1.5);
	node.playbackRate = 2;
	node.fire({});
	EXPECT_DOUBLE_EQ(node.player()->GetPlaybackRate(), 2) << "a new rate comes without the mirror direction";

	// A time outside the movie is folded, so an outside value applies it on every update; an even pass runs forwards.
	node.setTime = 2 * duration + 0.5;
	node.update();
	EXPECT_NEAR(node.record().lastSetTime, 0.5, 1e-6);
	node.setTime = 3 * duration + 0.5;
	node.update();
	EXPECT_NEAR(node.record().lastSetTime, duration - 0.5, 1e-6);
	EXPECT_DOUBLE_EQ(node.player()->GetPlaybackRate(), -2);
	node.stop();
}

TEST(VideoClassesPreference, AutoChoosesRandomForBackwardsOrMirroredPlay)
{
	struct Case
	{
		ZelVideoOptimization optimization;
		ZelReal rate;
		ZelLoopType loop;
		ZelVideoOptimization expected;
	};
	const Case cases[] = {
		{ZelVideoOptimization_Auto, 1, ZelLoopType_Loop, ZelVideoOptimization_Forward},
		{ZelVideoOptimization_Auto, 0, ZelLoopType_None, ZelVideoOptimization_Forward},
		{ZelVideoOptimization_Auto, -0.5, ZelLoopType_Loop, ZelVideoOptimization_Random},
		{ZelVideoOptimization_Auto, 1, ZelLoopType_Mirror, ZelVideoOptimization_Random},
		{ZelVideoOptimization_Forward, -1, ZelLoopType_Mirror, ZelVideoOptimization_Forward},
		{ZelVideoOptimization_Random, 1, ZelLoopType_Loop, ZelVideoOptimization_Random},
	};
	for (const Case &c : cases)
		EXPECT_EQ(zel::node::video::decoderPreference(c.optimization, c.rate, c.loop), c.expected)
			<< c.optimization << " " << c.rate << " " << c.loop;
}

// "Error: Couldn't seek." is logged for a seek that failed on an open movie,
// under the class's file and the function that tried, and not when there is
// no movie to seek (an empty playlist at start).
TEST_F(VideoClasses, CouldntSeekOnlyForARealFailedSeek)
{
	LogCapture log;
	{
		PlayNode empty;
		EXPECT_EQ(empty.player(), nullptr);
		empty.start();
		empty.setTime = 3;
		empty.update();
		empty.fire({.setTime = true});
		empty.stop();
	}
	EXPECT_EQ(lines(log, "Couldn't seek"), 0u);

	// With loop type none a time past the end stays there, and the FFmpeg
	// decoder refuses the seek (the platform decoder seeks there and shows nothing).
	PlayNode node(movie(), ZelLoopType_None, 5, ZelVideoOptimization_Random);
	ASSERT_NE(node.player(), nullptr);
	node.start();
	node.setTime = 6;
	node.update();
	std::vector<ZelLogRecord> failures;
	for (const ZelLogRecord &r : log.lines())
		if (r.message == "Error: Couldn't seek.")
			failures.push_back(r);
	ASSERT_EQ(failures.size(), 2u);
	EXPECT_EQ(failures[0].function, "zel_video_play_setTime");
	EXPECT_EQ(failures[0].file, "zel.video.play");
	node.stop();
}

// A trigger update ignores a url of 1 or 2 units and the stored url (even one
// that did not open); a url event tries again.
TEST_F(VideoClasses, OutsideUrlsOfThreeUnitsReopenAndStoredOnesDoNot)
{
	LogCapture log;
	PlayNode node(movie());
	ZelVideo player = node.player();
	ASSERT_NE(player, nullptr);
	node.start();
	node.setUrl("ab");
	node.update();
	EXPECT_EQ(node.player(), player);

	const std::string missing = TestMovies::folder() + "/missing.mov";
	node.setUrl(missing);
	node.update();
	EXPECT_EQ(node.player(), nullptr);
	EXPECT_EQ(node.record().movieUrl, missing);
	const size_t failed = lines(log, "failed to open the movie");
	EXPECT_GE(failed, 1u);
	node.update();
	EXPECT_EQ(lines(log, "failed to open the movie"), failed) << "the stored url is not tried again";
	node.fire({.url = true});
	EXPECT_GT(lines(log, "failed to open the movie"), failed) << "a url event tries again";
	node.stop();
}

// A Linux name is any bytes: a movie at a path that is not UTF-8 (a text of
// length 0 that equals nothing) opens on its url event and plays, and the
// same path stored again is the movie playing, not a new one to open.
TEST_F(VideoClasses, APathThatIsNotUtf8OpensPlaysAndStaysTheSameMovie)
{
	const std::string raw = TestMovies::folder() + "/caf\xE9 \xFF.mov";
	std::filesystem::copy_file(movie(), raw, std::filesystem::copy_options::overwrite_existing);
	LogCapture log;
	{
		PlayNode node;
		node.start();
		node.setUrl(raw);
		node.fire({.play = true, .url = true});
		ZelVideo player = node.player();
		ASSERT_NE(player, nullptr);
		EXPECT_TRUE(Frames::waitFor(1));
		node.update();
		EXPECT_EQ(node.player(), player) << "the same path opened again";
		node.stop();
	}
	std::filesystem::remove(raw);
	EXPECT_EQ(lines(log, "Couldn't open"), 0u);
}

// Broken files: the node logs why and the file's name, keeps no player and
// fires no frame or sound; the info class gives 0, never the duration it gave before.
// The name is logged once, however often and by whichever class it is tried.
TEST_F(VideoClasses, BrokenFilesAreLoggedOnceByNameAndGiveNoDuration)
{
	// Names of their own in every run: a name once logged is not logged again in this process.
	static int run = 0;
	const std::string tag = std::to_string(++run);
	const std::string whole = movie();
	const std::string files[] = {
		TestMovies::written("empty" + tag + ".mov", ""),
		TestMovies::truncated("truncated" + tag + ".mov", whole, 600),
		TestMovies::written("text" + tag + ".mov", "This is a shopping list, not a movie.\n"),
		TestMovies::folder() + "/missing" + tag + ".mov",
	};
	for (const std::string &file : files)
	{
		SCOPED_TRACE(file);
		reset();
		LogCapture log;
		PlayNode node;
		node.start();
		node.setUrl(file);
		node.fire({.play = true, .url = true});
		EXPECT_EQ(node.player(), nullptr);
		const std::string named = "Error: Couldn't open the movie \"" + file + "\".";
		EXPECT_EQ(lines(log, named), 1u);
		ZelReal duration = 0;
		zel_video_info__nodeEvent(whole.c_str(), &duration);
		ASSERT_NEAR(duration, 1, 0.05);
		zel_video_info__nodeEvent(file.c_str(), &duration);
		EXPECT_EQ(duration, 0) << "not the previous movie's duration";
		node.fire({.url = true});
		EXPECT_EQ(lines(log, named), 1u) << "each name is logged once";
		// Nor again by another spelling of its url (the info node is handed URLs, the player paths).
		zel_video_info__nodeEvent(("file://" + file).c_str(), &duration);
		EXPECT_EQ(lines(log, "Error: Couldn't open the movie"), 1u) << "each movie is logged once";
		settle(150);
		EXPECT_EQ(Fired(), (Fired{0, 0, 1})) << "the first try ends at once";
		EXPECT_EQ(Unopened::values(), std::vector<ZelReal>{INFINITY}) << "the second, with no movie opened between, never";
		node.stop();
	}
}

// A playlist stepped through by url events, lap after lap: each broken file
// ends at once (finishedPlayback), so the playlist moves on; as long as one
// movie of the lap opens (and plays), that goes on; when a whole lap failed,
// every further broken item fires unopened with +infinity (the clip never
// ends) in its place, until a movie opens again.
TEST_F(VideoClasses, UnopenedMoviesEndAtOnceAndAWholeLapOfThemNever)
{
	static int run = 0;
	const std::string tag = std::to_string(++run);
	const std::string good = movie();
	const std::vector<std::string> broken = {
		TestMovies::written("lap-empty" + tag + ".mp4", ""),
		TestMovies::truncated("lap-truncated" + tag + ".mp4", good, 600),
		TestMovies::written("lap-text" + tag + ".mp4", "Not a movie, just words.\n"),
	};
	enum Outcome { plays, ends, never };
	struct Case
	{
		const char *name;
		std::vector<std::string> playlist;
		std::vector<Outcome> outcomes;  // per item of three laps
	};
	const std::vector<Case> cases = {
		{"three broken files and a movie", {broken[0], broken[1], good, broken[2]},
		 {ends, ends, plays, ends, ends, ends, plays, ends, ends, ends, plays, ends}},
		{"three broken files", broken, {ends, ends, ends, never, never, never, never, never, never}},
		{"one broken file", {broken[1]}, {ends, never, never}},
		// A movie that opens clears the note: the broken file after it starts a new lap.
		{"a broken file twice, then a movie", {broken[0], broken[0], good}, {ends, never, plays, ends, never, plays, ends, never, plays}},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		reset();
		PlayNode node;
		node.start();
		size_t step = 0;
		for (int lap = 0; lap < 3; ++lap)
			for (const std::string &item : c.playlist)
			{
				SCOPED_TRACE(testing::Message() << "lap " << lap << ", " << item);
				Outcome outcome = c.outcomes[step++];
				if (outcome == plays)
					settle(100);  // the ends of the movie before stay out of the count
				size_t finished = Ends::count(), stopped = Unopened::count();
				node.setUrl(item);
				node.fire({.play = true, .url = true});
				EXPECT_EQ(Unopened::count(), stopped + (outcome == never));
				if (outcome == plays)
				{
					ASSERT_NE(node.player(), nullptr);
					EXPECT_TRUE(Frames::waitFor(Frames::count() + 3)) << "the movie plays";
					EXPECT_EQ(Ends::count(), finished);
					continue;
				}
				EXPECT_EQ(node.player(), nullptr);
				EXPECT_EQ(Ends::count(), finished + (outcome == ends));
			}
		for (ZelReal end : Unopened::values())
			EXPECT_EQ(end, INFINITY);
		node.stop();
	}

	// An outside url that does not open is taken alike; an empty one asks for nothing.
	reset();
	PlayNode node;
	node.start();
	for (const char *item : {broken[2].c_str(), "", broken[1].c_str(), broken[2].c_str()})
	{
		node.setUrl(item);
		node.update();
	}
	node.setUrl("");
	node.fire({.url = true});
	EXPECT_EQ(Ends::count(), 2u);
	EXPECT_EQ(Unopened::count(), 1u);
	node.stop();
}

// Movies that open but fail to load (a container with sound and no picture:
// both decoders open it, and give it up once they find no video track) end as
// soon as they have failed, so that the playlist moves on; and a lap of them,
// like a lap of files that do not open, ends never.
TEST_F(VideoClasses, MoviesThatFailToLoadEndOnceFailedAndAWholeLapOfThemNever)
{
	static int run = 0;
	const std::string tag = std::to_string(++run);
	const std::vector<std::string> silent = {
		TestMovies::make("no-picture-a" + tag + ".mp4", TestMovies::tone(1) + " -c:a aac"),
		TestMovies::make("no-picture-b" + tag + ".mp4", TestMovies::tone(1) + " -c:a aac"),
	};
	reset();
	LogCapture log;
	PlayNode node;
	node.start();
	for (int lap = 0; lap < 2; ++lap)
		for (const std::string &item : silent)
		{
			SCOPED_TRACE(testing::Message() << "lap " << lap << ", " << item);
			size_t finished = Ends::count(), stopped = Unopened::count();
			node.setUrl(item);
			node.fire({.play = true, .url = true});
			if (lap == 0)
			{
				EXPECT_NE(node.player(), nullptr) << "it opens";
				EXPECT_TRUE(Ends::waitFor(finished + 1)) << "it ends once it has failed";
				EXPECT_EQ(Unopened::count(), stopped);
			}
			else
			{
				EXPECT_EQ(node.player(), nullptr);
				EXPECT_EQ(Unopened::count(), stopped + 1) << "the whole lap failed: it ends never";
			}
		}
	settle(100);
	EXPECT_EQ(Ends::count(), 2u);
	node.stop();
}

// A url event replaces the movie at any moment of its end: the end the old
// player reported before is withdrawn (the playlist must not move on for a
// movie that is gone), and none comes from it afterwards.
TEST_F(VideoClasses, AReplacedMoviesEndIsWithdrawnAndNoneComesLater)
{
	for (int round = 0; round < 12; ++round)
	{
		SCOPED_TRACE(round);
		reset();
		PlayNode node(movie(), ZelLoopType_None, 0.9);
		node.start();
		node.fire({.play = true});
		settle(round * 15);
		node.setTime = 0;
		node.fire({.setTime = true, .url = true});
		EXPECT_EQ(Ends::withdrawals(), 1u);
		// Counted from here: an end the old player reported while the url event ran
		// is one the withdrawal takes back (this recorder counts it as it comes).
		size_t ended = Ends::count();
		settle(300);
		EXPECT_EQ(Ends::count(), ended) << "no end from the replaced player";
		node.stop();
	}
}

// A time that is not a finite number is set as 0, with every loop type: it
// never reaches the seek (which would fail or convert it to an integer).
TEST_F(VideoClasses, TimesThatAreNotFiniteAreSetAsZero)
{
	const double times[] = {std::nan(""), INFINITY, -INFINITY};
	for (ZelLoopType loop : {ZelLoopType_None, ZelLoopType_Loop, ZelLoopType_Mirror})
		for (double time : times)
		{
			SCOPED_TRACE(testing::Message() << "loop " << loop << ", time " << time);
			LogCapture log;
			PlayNode node(movie(), loop, time);
			ASSERT_NE(node.player(), nullptr);
			EXPECT_EQ(node.record().lastSetTime, 0);
			node.start();
			node.setTime = 0.5;
			node.fire({.setTime = true});
			node.setTime = time;
			node.fire({.setTime = true});
			EXPECT_EQ(node.record().lastSetTime, 0);
			node.setTime = 0.5;
			node.update();
			node.setTime = time;
			node.update();
			EXPECT_EQ(node.record().lastSetTime, 0);
			EXPECT_EQ(lines(log, "Couldn't seek"), 0u);
			node.stop();
		}
}

TEST_F(VideoClasses, InfoReadsTheDurationAndLeavesItForNoMovie)
{
	ZelReal duration = 42;
	zel_video_info__nodeEvent(nullptr, &duration);
	zel_video_info__nodeEvent("", &duration);
	EXPECT_EQ(duration, 42);
	RegisteredProbe probe;
	zel_video_info__nodeEvent(movie().c_str(), &duration);
	EXPECT_NEAR(duration, 1, 0.05);
	EXPECT_EQ(probe.added(), 0u) << "the player is destroyed";

	// A file that states a duration but is no movie to play (sound only) gives 0, as a player would.
	std::string sound = TestMovies::make("info-sound.m4a", TestMovies::tone(2) + " -c:a aac");
	LogCapture log;
	zel_video_info__nodeEvent(sound.c_str(), &duration);
	EXPECT_EQ(duration, 0);
}
}
