// A scene window on an X display: what it shows of the roots handed to it,
// the root it reports as drawn, roots handed over while a frame is in flight,
// closing with a frame in flight, and the playback statistics of its frames.

#include "SceneWindowFixture.h"

#include "HeldValue.h"
#include "ZelPlaybackStatistics.h"

#include <atomic>
#include <thread>

namespace
{
using SceneWindow = SceneWindowFixture;

using Held = HeldValue<ZelSceneObject, ZelSceneObject_retain, ZelSceneObject_release>;

bool drawn(zel::scene::SceneWindow *scene, ZelSceneObject root)
{
	ZelSceneObject last = scene->copyDrawnRoot();
	ZelSceneObject_release(last);
	return last == root;
}
}

TEST_F(SceneWindow, ShowsTheNewestRootAndReportsItAsDrawn)
{
	openScene();
	EXPECT_FALSE(scene->copyDrawnRoot()) << "nothing drawn yet";
	// A colour (drawn through the GL) and a picture alone (drawn as pixels
	// where the GL renders on the processor), one after the other.
	Held red(colourRoot(0xFF0000));
	auto blue = std::make_shared<SolidPicture>(0x0000FF, width, height);
	Held picture(pictureRoot(blue));
	Held green(colourRoot(0x00FF00));
	struct Step
	{
		ZelSceneObject root;
		uint32_t rgb;
	} steps[] = {{red, 0xFF0000}, {picture, 0x0000FF}, {green, 0x00FF00}};
	for (const Step &step : steps)
	{
		EXPECT_TRUE(scene->setRoot(step.root, 4));
		EXPECT_TRUE(shows(step.rgb)) << std::hex << step.rgb;
		EXPECT_TRUE(pumpUntil([&] { return drawn(scene, step.root); })) << std::hex << step.rgb;
	}
	screenshot();

	// The same drawing again (a remade root): handed over, drawn with the next frame, no redraw asked.
	Held greenAgain(colourRoot(0x00FF00));
	EXPECT_FALSE(scene->setRoot(greenAgain, 4));
	EXPECT_FALSE(scene->setRoot(greenAgain, 4));
	EXPECT_TRUE(scene->setRoot(greenAgain, 1)) << "other multisampling draws another way";
	EXPECT_TRUE(pumpUntil([&] { return drawn(scene, greenAgain); }));
}

// The old road waited on the renderer's queue to set a root, so an event
// stood still while a frame was drawn. Now the root goes into the slot and
// the frame after the one in flight shows it.
TEST_F(SceneWindow, ARootHandedOverWhileAFrameIsInFlightWaitsForNothingAndIsDrawnNext)
{
	openScene();
	std::shared_ptr<SolidPicture> slow = holdAFrame(0x0000FF);
	Held red(colourRoot(0xFF0000));

	std::atomic<bool> handed{false};
	std::thread event([&] {
		scene->setRoot(red, 0);
		handed = true;
	});
	EXPECT_TRUE(pumpUntil([&] { return handed.load(); }, 2)) << "the root is handed over while the frame is held";
	EXPECT_FALSE(drawn(scene, red));
	slow->open();
	event.join();
	EXPECT_TRUE(shows(0xFF0000)) << "the frame after the one in flight shows the newest root";
	EXPECT_TRUE(pumpUntil([&] { return drawn(scene, red); }));
}

TEST_F(SceneWindow, ClosingWaitsForTheFrameInFlight)
{
	openScene();
	std::shared_ptr<SolidPicture> slow = holdAFrame(0x00FF00);
	std::atomic<bool> released{false}, closedBeforeRelease{false}, closed{false};
	zel::scene::SceneWindow *closing = scene;
	scene = nullptr;
	// No fade: the window closes while the frame is still held.
	double fade = ZelApp_windowFadeSeconds;
	ZelApp_windowFadeSeconds = 0;
	// The close waits on the main thread for the frame, which is let go from elsewhere.
	std::thread opener([&] {
		std::this_thread::sleep_for(std::chrono::milliseconds(300));
		released = true;
		slow->open();
	});
	onWorker([&] {
		closing->close([&] {
			closedBeforeRelease = !released.load();
			closed = true;
		});
	});
	EXPECT_TRUE(pumpUntil([&] { return closed.load(); }, 5));
	opener.join();
	ZelApp_windowFadeSeconds = fade;
	EXPECT_FALSE(closedBeforeRelease.load()) << "nothing is freed while the frame draws";
}

TEST_F(SceneWindow, EachFrameDrawnReportsTheNewestMovieFrameOfItsRoot)
{
	ZelPlaybackStatistics_reset(true);
	openScene();
	const int player = 0;
	auto picture = std::make_shared<SolidPicture>(0x808080, width, height);
	Held movie(pictureRoot(picture));
	ZelImage image = ZelShader_getFirstImage(ZelSceneObject_getShader(ZelListGetValue_ZelSceneObject(ZelSceneObject_getChildObjects(movie), 1)));
	ZelPlaybackStatistics_frameDelivered(&player, image, 0.5);
	scene->setRoot(movie, 0);
	EXPECT_TRUE(pumpUntil([&] { return ZelPlaybackStatistics_get().shown == 1; }));
	// Layers without a movie frame report none.
	Held grey(colourRoot(0x808080));
	scene->setRoot(grey, 0);
	EXPECT_TRUE(pumpUntil([&] { return drawn(scene, grey); }));
	layer()->display();
	EXPECT_EQ(ZelPlaybackStatistics_get().shown, 1u);
	EXPECT_EQ(ZelPlaybackStatistics_get().dropped, 0u);
	ZelPlaybackStatistics_reset(false);
}
