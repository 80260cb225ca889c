// The graphics window on an X display: made from a worker thread, its
// properties, full screen and its shortcuts, aspect locks, drops, the
// clipboard, and what closing gives back to the X server.

#include "ZelClipboard.h"
#include "ZelGlContext.h"
#include "ZelGraphicsWindow.h"
#include "ZelHeap.h"
#include "ZelList_ZelUrl.h"
#include "ZelList_ZelWindowProperty.h"
#include "ZelRecordingDestination.h"
#include "ZelWindowOpenGl.h"
#include "ZelWindowReference.h"

#include "LogCapture.h"
#include "MovieProbe.h"
#include "WindowSystemFixture.h"

#include <X11/extensions/XRes.h>

#include <json-c/json.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
std::atomic<bool> initRanOnMainThread{false};
std::atomic<int> inits{0};
void onInit(void *, float)
{
	++inits;
	initRanOnMainThread = ZelDispatch_isMainThread();
}

struct Fill
{
	uint32_t width = 0, height = 0;
};
void onResize(void *user, uint32_t w, uint32_t h)
{
	static_cast<Fill *>(user)->width = w;
	static_cast<Fill *>(user)->height = h;
}
/// A frame of one colour with a lighter square in the middle: something to look at.
ZelIoSurfacePoolHandle onDraw(void *user)
{
	Fill *f = static_cast<Fill *>(user);
	if (!f->width || !f->height)
		return nullptr;
	std::vector<uint32_t> pixels(size_t(f->width) * f->height);
	for (uint32_t y = 0; y < f->height; ++y)
		for (uint32_t x = 0; x < f->width; ++x)
		{
			bool inside = x > f->width / 4 && x < f->width * 3 / 4 && y > f->height / 4 && y < f->height * 3 / 4;
			pixels[size_t(y) * f->width + x] = inside ? 0xFFE0A040u : 0xFF203070u;
		}
	ZelIoSurfacePoolHandle surface = nullptr;
	ZelGlContext_perform([&](ZelGlContext context) {
		GLuint texture = 0;
		surface = ZelIoSurfacePool_use(context, uint16_t(f->width), uint16_t(f->height), &texture);
		if (!surface)
			return;
		glBindTexture(ZelIoSurfacePool_textureTarget, texture);
		glTexSubImage2D(ZelIoSurfacePool_textureTarget, 0, 0, 0, f->width, f->height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
		glBindTexture(ZelIoSurfacePool_textureTarget, 0);
		ZelIoSurfacePool_fence(surface);
	});
	return surface;
}

std::atomic<int> showedCount{0};
void onShowed(void *) { ++showedCount; }

std::vector<ZelDragEvent> drops;
void onDragCompleted(ZelDragEvent event)
{
	ZelDragEvent_retain(event);
	drops.push_back(event);
}
void onDragOther(ZelDragEvent) {}

/// Every drag phase, in the order the window fired them: "entered", "moved", "exited", "completed".
std::vector<std::pair<std::string, ZelDragEvent>> phases;
template <const char *phase>
void onPhase(ZelDragEvent event)
{
	ZelDragEvent_retain(event);
	phases.emplace_back(phase, event);
}
constexpr char enteredPhase[] = "entered", movedPhase[] = "moved", completedPhase[] = "completed", exitedPhase[] = "exited";
void clearPhases()
{
	for (auto &[name, event] : phases)
		ZelDragEvent_release(event);
	phases.clear();
}
std::vector<std::string> phaseNames()
{
	std::vector<std::string> names;
	for (auto &[name, event] : phases)
		names.push_back(name);
	return names;
}

/// What the window's view makes of a point in the window (window base, y up)
/// of a 400 x 300 viewport that fills the window: y less 1, both snapped to
/// whole points, then x from -1 at the left edge to +1 at the right, y up
/// from the centre on the same scale.
ZelPoint2d frameworkPoint(double x, double y)
{
	const double w = 400, h = 300;
	y = std::round(y - 1);
	x = std::round(x);
	return ZelPoint2d{float(2 * (x - (w - 1) / 2) / (w - 1)), float(2 * (y - (h - 1) / 2) / (w - 1) / ((w / (w - 1)) * ((h - 1) / h)))};
}

/// A list of properties from JSON text (the description's form).
ZelList_ZelWindowProperty properties(const char *json)
{
	json_object *parsed = json_tokener_parse(json);
	ZelList_ZelWindowProperty list = ZelWindowDescription_makeFromJson(parsed);
	json_object_put(parsed);
	ZelList_ZelWindowProperty_retain(list);
	return list;
}

class GraphicsWindow : public WindowSystemFixture
{
protected:
	void TearDown() override
	{
		for (ZelWindowOpenGl w : windows)
			closeAndRelease(w);
		windows.clear();
		WindowSystemFixture::TearDown();
	}

	ZelGraphicsWindow *makeWindow()
	{
		ZelWindowOpenGl made = nullptr;
		onWorker([&] {
			made = ZelWindowOpenGl_make(onInit, nullptr, onResize, onDraw, &fill);
			ZelRetain(made);
		});
		if (made)
			windows.push_back(made);
		return static_cast<ZelGraphicsWindow *>(made);
	}
	void apply(ZelGraphicsWindow *window, const char *json)
	{
		ZelList_ZelWindowProperty list = properties(json);
		onWorker([&] { ZelWindowOpenGl_setProperties(window, list); });
		ZelList_ZelWindowProperty_release(list);
	}
	void closeAndRelease(ZelWindowOpenGl window)
	{
		std::atomic<bool> completed{false};
		onWorker([&] {
			ZelWindowOpenGl_close(window, [&] { completed = true; });
			ZelRelease(window);
		});
		EXPECT_TRUE(pumpUntil([&] { return completed.load(); }, 5));
	}
	/// A window of 400 x 300 points with its content's top-left corner at (100, 100)
	/// of the root window, titled `title`, drawn once (so that its viewport fills it).
	void openDragTarget(const char *title, ZelGraphicsWindow **window, Window *target)
	{
		*window = makeWindow();
		ASSERT_TRUE(*window);
		apply(*window, (std::string(R"([{"width":400,"height":300},{"left":100,"top":100},{"title":")") + title + R"("}])").c_str());
		(*window)->getLayer()->display();
		*target = windowTitled(title);
	}
	/// A key press in `window`, as the window system delivers it.
	static void press(ZelGraphicsWindow *window, uint16_t keyCode, char32_t character, uint64_t modifiers)
	{
		ZelPlatformEvent event;
		event.type = ZelPlatformEvent_KeyDown;
		event.window = window->getPlatformWindow();
		event.keyCode = keyCode;
		event.modifierFlags = modifiers;
		event.characters = std::u32string(1, character);
		ZelWindowPlatform_dispatchEvent(event);
	}
	/// The top-level windows of the X server.
	unsigned topLevelWindowCount()
	{
		XSync(x, False);
		Window root, parent, *children = nullptr;
		unsigned count = 0;
		XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count);
		if (children)
			XFree(children);
		return count;
	}
	/// The X resources of this process's connections (the window system's and
	/// ours), counted by type name: windows, pixmaps, GCs, cursors, fences...
	/// Other processes' clients are left out: tests run beside each other.
	std::map<std::string, int> serverResources()
	{
		XSync(x, False);
		std::map<std::string, int> counts;
		XResClientIdSpec all = {None, XRES_CLIENT_ID_PID_MASK};
		long idCount = 0;
		XResClientIdValue *ids = nullptr;
		if (XResQueryClientIds(x, 1, &all, &idCount, &ids) != Success)
			return counts;
		for (long i = 0; i < idCount; ++i)
		{
			if (XResGetClientPid(&ids[i]) != getpid())
				continue;
			int typeCount = 0;
			XResType *types = nullptr;
			if (!XResQueryClientResources(x, ids[i].spec.client, &typeCount, &types))
				continue;
			for (int t = 0; t < typeCount; ++t)
			{
				char *name = XGetAtomName(x, types[t].resource_type);
				counts[name ? name : "?"] += int(types[t].count);
				if (name)
					XFree(name);
			}
			XFree(types);
		}
		XResClientIdsDestroy(idCount, ids);
		return counts;
	}
	Fill fill;
	std::vector<ZelWindowOpenGl> windows;
};
}

TEST_F(GraphicsWindow, MadeFromAWorkerItOpensOnTheMainThreadAndFadesIn)
{
	inits = 0;
	ZelApp_windowFadeSeconds = 0.2;
	ZelGraphicsWindow *window = makeWindow();
	ASSERT_TRUE(window);
	EXPECT_EQ(inits.load(), 1);
	EXPECT_TRUE(initRanOnMainThread.load()) << "the window and its layer are made on the main thread";
	EXPECT_TRUE(ZelWindowPlatform_getState(window->getPlatformWindow()).visible);
	EXPECT_LT(window->getAlphaValue(), 1) << "made transparent, then faded in";
	EXPECT_TRUE(pumpUntil([&] { return window->getAlphaValue() == 1; }, 2));
	ZelPlatformRect frame = window->getContentRectCached();
	EXPECT_EQ(frame.width, ZelGraphicsWindowDefaultWidth);
	EXPECT_EQ(frame.height, 768);
	EXPECT_TRUE(hasWindowTitled("QOBA")) << "titled with the application's name";

	window->getLayer()->display();
	pumpFor(0.2);
	screenshot();
}

TEST_F(GraphicsWindow, AppliesPropertiesInOrder)
{
	ZelGraphicsWindow *window = makeWindow();
	ASSERT_TRUE(window);
	ZelPlatformWindow platform = window->getPlatformWindow();
	ZelPlatformRect primary = ZelWindowPlatform_getPrimaryScreenFrame();

	// A later size overrides an earlier one, and the top edge stays where it was.
	ZelPlatformRect before = window->getContentRectCached();
	apply(window, R"([{"width":800,"height":600},{"width":400,"height":300}])");
	ZelPlatformRect after = ZelWindowPlatform_getState(platform).frame;
	EXPECT_EQ(after.width, 400);
	EXPECT_EQ(after.height, 300);
	EXPECT_EQ(after.y + after.height, before.y + before.height) << "the top edge stays";

	// Size, position, title, level, cursor, resizable.
	LogCapture log;
	apply(window, R"([{"width":320,"height":200},{"left":30,"top":40},{"title":"QOBA 0.2 VIEWER"},{"level":2},)"
				  R"({"cursor":"crosshair"},{"resizable":false},{"aspectRatio":20000},{"aspectRatio":0.00005}])");
	ZelPlatformWindowState state = ZelWindowPlatform_getState(platform);
	EXPECT_EQ(state.frame, (ZelPlatformRect{30, primary.height - 40 - 200, 320, 200})) << "the content's top left at (30, 40)";
	EXPECT_TRUE(hasWindowTitled("QOBA 0.2 VIEWER"));
	EXPECT_EQ(window->getTitle(), "QOBA 0.2 VIEWER");
	EXPECT_EQ(ZelWindowPlatform_getCursor(platform), int(ZelCursor_Crosshair));
	EXPECT_FALSE(state.resizable);
	EXPECT_TRUE(log.contains("Couldn't change window aspect ratio to 20000 since it's unrealistically narrow."));
	EXPECT_TRUE(log.contains("Couldn't change window aspect ratio to 5e-05 since it's unrealistically narrow."));
	double aw = -1, ah = -1;
	window->getContentAspectRatio(&aw, &ah);
	EXPECT_EQ(aw, 0) << "an unrealistic ratio isn't applied";

	// The reference's queries read what the window cached.
	ZelPoint2d position = ZelWindowReference_getPosition(window);
	EXPECT_EQ(position.x, 30);
	EXPECT_EQ(position.y, 40);
	ZelInteger width = 0, height = 0;
	float scale = 0;
	ZelWindowReference_getContentSize(window, &width, &height, &scale);
	EXPECT_EQ(width, 320);
	EXPECT_EQ(height, 200);
	EXPECT_EQ(scale, 1);
	char *summary = ZelWindowReference_getSummary(window);
	EXPECT_STREQ(summary, "Title: \u201cQOBA 0.2 VIEWER\u201d");
	free(summary);

	// A null title: the empty title.
	apply(window, R"([{"title":null}])");
	EXPECT_EQ(window->getTitle(), "");
}

TEST_F(GraphicsWindow, AspectRatioFitsTheScreenAndKeepsAUserWidth)
{
	ZelGraphicsWindow *window = makeWindow();
	ASSERT_TRUE(window);
	ZelPlatformWindow platform = window->getPlatformWindow();
	ZelPlatformRect screen = ZelWindowPlatform_getState(platform).screenFrame;
	ASSERT_GT(screen.width, 0);
	ZelPlatformRect before = window->getContentRectCached();

	// Twice the screen's size at 16:9: fitted to the screen, top-left corner kept.
	onWorker([&] { ZelWindowOpenGl_setAspectRatio(window, uint32_t(screen.width * 2), uint32_t(screen.width * 2 * 9 / 16)); });
	pumpFor(0.1);
	ZelPlatformRect fitted = ZelWindowPlatform_getState(platform).frame;
	EXPECT_EQ(fitted.width, screen.width);
	EXPECT_EQ(fitted.height, screen.width * 9 / 16);
	EXPECT_EQ(fitted.x, before.x);
	EXPECT_FALSE(window->getUserResizedWindow()) << "the window's own resize isn't the user's";

	// The user resizes the window (the window system does it, not the window).
	ZelWindowPlatform_setFrame(platform, ZelPlatformRect{100, 100, 600, 500});
	pumpFor(0.1);
	ASSERT_TRUE(window->getUserResizedWindow());
	showedCount = 0;
	window->enableShowedWindowTrigger(onShowed, nullptr);
	EXPECT_EQ(showedCount.load(), 1) << "fired once when enabled";
	onWorker([&] { ZelWindowOpenGl_setAspectRatio(window, 40, 30); });
	pumpFor(0.1);
	ZelPlatformRect kept = ZelWindowPlatform_getState(platform).frame;
	EXPECT_EQ(kept.width, 600) << "the user's width stays";
	EXPECT_EQ(kept.height, 450);
	EXPECT_EQ(kept.y + kept.height, 600) << "the top edge stays";
	EXPECT_EQ(showedCount.load(), 2);
	onWorker([&] { ZelWindowOpenGl_setAspectRatio(window, 40, 30); });
	pumpFor(0.1);
	EXPECT_EQ(showedCount.load(), 2) << "the same ratio again changes nothing";
	window->disableTriggers();
}

TEST_F(GraphicsWindow, FullScreenCoversTheMonitorAndItsShortcutsToggleIt)
{
	ZelGraphicsWindow *window = makeWindow();
	ASSERT_TRUE(window);
	ZelPlatformWindow platform = window->getPlatformWindow();
	apply(window, R"([{"width":400,"height":300},{"left":50,"top":60},{"title":"Framed"}])");
	ZelPlatformRect windowed = ZelWindowPlatform_getState(platform).frame;
	ASSERT_TRUE(pumpUntil([&] { return window->isFocusedCached(); })) << "the new window is the key window";
	std::shared_ptr<ZelMenu> menu = ZelApp_getMainMenu();
	ASSERT_TRUE(menu);
	auto fullScreenItem = [&] { return ZelApp_getMainMenu()->itemWithTag(1000)->submenu->itemWithTag(1001); };
	EXPECT_EQ(fullScreenItem()->title, "Enter Full Screen");

	// The property: borderless on the window's monitor, covering it.
	apply(window, R"([{"fullScreen":true}])");
	ZelPlatformWindowState state = ZelWindowPlatform_getState(platform);
	EXPECT_TRUE(state.fullScreen);
	EXPECT_TRUE(window->isFullScreen());
	EXPECT_EQ(state.frame, state.screenFrame);
	EXPECT_EQ(fullScreenItem()->title, "Exit Full Screen");
	window->getLayer()->display();
	pumpFor(0.2);
	screenshot();

	// Position and size in full screen wait for the windowed frame.
	apply(window, R"([{"width":420,"height":320}])");
	EXPECT_EQ(ZelWindowPlatform_getState(platform).frame, state.screenFrame);

	// Escape leaves, restoring the frame (with the size asked for meanwhile) and the title.
	press(window, 53, 27, 0);
	state = ZelWindowPlatform_getState(platform);
	EXPECT_FALSE(state.fullScreen);
	EXPECT_EQ(state.frame, (ZelPlatformRect{windowed.x, windowed.y + windowed.height - 320, 420, 320}));
	EXPECT_TRUE(hasWindowTitled("Framed"));
	EXPECT_TRUE(window->getUserResizedWindow()) << "a transition counts as the user's resize";

	// Escape when windowed does nothing; Ctrl (as Command) with F toggles, twice.
	press(window, 53, 27, 0);
	EXPECT_FALSE(window->isFullScreen());
	press(window, 3, 6, ZelPlatformModifier_Command);
	EXPECT_TRUE(ZelWindowPlatform_getState(platform).fullScreen);
	press(window, 3, 6, ZelPlatformModifier_Command);
	EXPECT_FALSE(ZelWindowPlatform_getState(platform).fullScreen);
	press(window, 3, U'f', 0);
	EXPECT_FALSE(window->isFullScreen()) << "F alone is no shortcut";
	EXPECT_EQ(ZelWindowPlatform_getState(platform).frame.width, 420);
}

TEST_F(GraphicsWindow, TheWindowMenuCyclesAndZooms)
{
	ZelGraphicsWindow *first = makeWindow();
	ZelGraphicsWindow *second = makeWindow();
	ASSERT_TRUE(first && second);
	ASSERT_TRUE(pumpUntil([&] { return second->isFocusedCached(); })) << "the newest window is the key window";

	// Ctrl-` (Command-`) moves to the next window, and round again.
	press(second, 50, U'`', ZelPlatformModifier_Command);
	EXPECT_TRUE(pumpUntil([&] { return first->isFocusedCached() && !second->isFocusedCached(); }));
	press(first, 50, U'`', ZelPlatformModifier_Command);
	EXPECT_TRUE(pumpUntil([&] { return second->isFocusedCached(); }));

	// Zoom fills the screen, and again gives the frame back.
	ZelPlatformWindow platform = second->getPlatformWindow();
	ZelPlatformWindowState before = ZelWindowPlatform_getState(platform);
	std::shared_ptr<ZelMenuItem> zoom = ZelApp_getMainMenu()->items.at(2)->submenu->items.at(1);
	ASSERT_EQ(zoom->title, "Zoom");
	zoom->action();
	EXPECT_EQ(ZelWindowPlatform_getState(platform).frame, before.screenFrame);
	zoom->action();
	EXPECT_EQ(ZelWindowPlatform_getState(platform).frame, before.frame);
}

TEST_F(GraphicsWindow, DropsArriveAsFileUrlsInOrder)
{
	ZelGraphicsWindow *window = makeWindow();
	ASSERT_TRUE(window);
	EXPECT_FALSE(window->performDrop({"/tmp/a"})) << "nobody listens: the drop is refused";

	drops.clear();
	ZelWindowReference_addDragCallbacks(window, onDragOther, onDragOther, onDragCompleted, onDragOther);
	EXPECT_TRUE(window->performDrop({"/tmp/my movie.mov", "/tmp/caf\u00e9: part 2.mp4"}));
	ASSERT_EQ(drops.size(), 1u);
	ZelList_ZelUrl urls = drops[0].urls;
	ASSERT_EQ(ZelListGetCount_ZelUrl(urls), 2u);
	// The canonical file URL: "file:" and the path, escaped (a colon too; it comes back as a colon).
	EXPECT_STREQ(ZelListGetValue_ZelUrl(urls, 1), "file:/tmp/my%20movie.mov");
	EXPECT_STREQ(ZelListGetValue_ZelUrl(urls, 2), "file:/tmp/caf%C3%A9%3A%20part%202.mp4");
	for (ZelDragEvent &event : drops)
		ZelDragEvent_release(event);
	drops.clear();

	ZelWindowReference_removeDragCallbacks(window, onDragOther, onDragOther, onDragCompleted, onDragOther);
	EXPECT_FALSE(window->performDrop({"/tmp/a"}));
	EXPECT_TRUE(drops.empty());
	ZelWindowReference_addDragCallbacks(nullptr, onDragOther, onDragOther, onDragCompleted, onDragOther);  // none: nothing
}

TEST_F(GraphicsWindow, AFileManagersDropReachesTheDragTriggers)
{
	ZelGraphicsWindow *window = nullptr;
	Window target = None;
	openDragTarget("Drop target", &window, &target);
	ASSERT_NE(target, None);
	drops.clear();
	ZelWindowReference_addDragCallbacks(window, onDragOther, onDragOther, onDragCompleted, onDragOther);

	// As a file manager offers them: file URIs, percent-escaped, CR LF after each.
	ASSERT_TRUE(dragAndDrop(target, 100 + 300, 100 + 150, "file:///tmp/my%20movie.mov\r\nfile:///tmp/caf%C3%A9:%20part%202.mp4\r\n"));
	ASSERT_EQ(drops.size(), 1u);
	ZelList_ZelUrl urls = drops[0].urls;
	ASSERT_EQ(ZelListGetCount_ZelUrl(urls), 2u);
	EXPECT_STREQ(ZelListGetValue_ZelUrl(urls, 1), "file:/tmp/my%20movie.mov");
	EXPECT_STREQ(ZelListGetValue_ZelUrl(urls, 2), "file:/tmp/caf%C3%A9%3A%20part%202.mp4");
	// Dropped at three quarters of the width, half the height (y up: 150 from
	// the bottom): through the viewport, about x 0.5, y 0.
	ZelPoint2d expected = frameworkPoint(300, 150);
	EXPECT_NEAR(drops[0].position.x, expected.x, 1e-5);
	EXPECT_NEAR(drops[0].position.y, expected.y, 1e-5);
	EXPECT_NEAR(expected.x, 0.504, 0.001);
	for (ZelDragEvent &event : drops)
		ZelDragEvent_release(event);
	drops.clear();
	ZelWindowReference_removeDragCallbacks(window, onDragOther, onDragOther, onDragCompleted, onDragOther);
}

TEST_F(GraphicsWindow, ADragAcrossTheWindowFiresEnteredMovedAndExitedInOrder)
{
	ZelGraphicsWindow *window = nullptr;
	Window target = None;
	openDragTarget("Drag target", &window, &target);
	ASSERT_NE(target, None);
	const std::string files = "file:///tmp/a%20clip.mov\r\nfile:///tmp/b.mov\r\n";
	// In at a quarter of the width, across the middle, out at three quarters
	// (root coordinates; the content's top-left corner is at 100, 100).
	const std::vector<ZelXDrivePoint> path = {{100 + 100, 100 + 150}, {100 + 200, 100 + 100}, {100 + 300, 100 + 200}};
	auto drag = [&](std::vector<bool> *answers) {
		return ZelXDrive_drag(x, target, path, files, answers, [] { ZelEventLoop_processEvent(0); });
	};

	// Nobody listens: the window answers every position with a refusal, and nothing fires.
	std::vector<bool> answers;
	ASSERT_TRUE(drag(&answers)) << "the window answers the drag source";
	EXPECT_EQ(answers, std::vector<bool>(3, false));
	pumpFor(0.1);  // the source's leave, sent last, reaches the window

	clearPhases();
	ZelWindowReference_addDragCallbacks(window, onPhase<enteredPhase>, onPhase<movedPhase>, onPhase<completedPhase>, onPhase<exitedPhase>);
	answers.clear();
	ASSERT_TRUE(drag(&answers));
	EXPECT_EQ(answers, std::vector<bool>(3, true)) << "taken while somebody listens";
	pumpFor(0.1);
	EXPECT_EQ(phaseNames(), (std::vector<std::string>{"entered", "moved", "moved", "exited"}));
	const double base[][2] = {{100, 150}, {200, 200}, {300, 100}, {300, 100}};  // window base: y up
	for (size_t i = 0; i < phases.size() && i < 4; ++i)
	{
		SCOPED_TRACE(phases[i].first);
		ZelDragEvent event = phases[i].second;
		ZelPoint2d expected = frameworkPoint(base[i][0], base[i][1]);
		EXPECT_NEAR(event.position.x, expected.x, 1e-5);
		EXPECT_NEAR(event.position.y, expected.y, 1e-5);
		ASSERT_EQ(ZelListGetCount_ZelUrl(event.urls), 2u);
		EXPECT_STREQ(ZelListGetValue_ZelUrl(event.urls, 1), "file:/tmp/a%20clip.mov");
		EXPECT_STREQ(ZelListGetValue_ZelUrl(event.urls, 2), "file:/tmp/b.mov");
	}

	// A drag that offers no files (plain text, as from a text editor) is refused and fires nothing.
	clearPhases();
	answers.clear();
	ASSERT_TRUE(ZelXDrive_drag(x, target, path, "some words", &answers, [] { ZelEventLoop_processEvent(0); }, 3, "text/plain"));
	EXPECT_EQ(answers, std::vector<bool>(3, false));
	pumpFor(0.1);
	EXPECT_TRUE(phases.empty());

	// And a drag that ends in a drop: entered, then completed (no exit).
	ASSERT_TRUE(dragAndDrop(target, 100 + 300, 100 + 150, files));
	pumpFor(0.1);
	EXPECT_EQ(phaseNames(), (std::vector<std::string>{"entered", "completed"}));
	clearPhases();
	ZelWindowReference_removeDragCallbacks(window, onPhase<enteredPhase>, onPhase<movedPhase>, onPhase<completedPhase>, onPhase<exitedPhase>);
	screenshot();
}

TEST_F(GraphicsWindow, ASourceThatIgnoresTheDropProxyStillDrops)
{
	ZelGraphicsWindow *window = nullptr;
	Window target = None;
	openDragTarget("Old drag source's target", &window, &target);
	ASSERT_NE(target, None);
	// As a source that knows no drop proxies sees the window: the window library itself takes the drag.
	XDeleteProperty(x, target, XInternAtom(x, "XdndProxy", False));
	XSync(x, False);
	clearPhases();
	ZelWindowReference_addDragCallbacks(window, onPhase<enteredPhase>, onPhase<movedPhase>, onPhase<completedPhase>, onPhase<exitedPhase>);
	ASSERT_TRUE(dragAndDrop(target, 100 + 300, 100 + 150, "file:///tmp/a%20clip.mov\r\n"));
	pumpFor(0.1);
	ASSERT_EQ(phaseNames(), (std::vector<std::string>{"completed"})) << "the drop alone";
	ZelPoint2d expected = frameworkPoint(300, 150);
	EXPECT_NEAR(phases[0].second.position.x, expected.x, 1e-5) << "at the pointer, which the drag moved";
	EXPECT_NEAR(phases[0].second.position.y, expected.y, 1e-5);
	ASSERT_EQ(ZelListGetCount_ZelUrl(phases[0].second.urls), 1u);
	EXPECT_STREQ(ZelListGetValue_ZelUrl(phases[0].second.urls, 1), "file:/tmp/a%20clip.mov");
	clearPhases();
	ZelWindowReference_removeDragCallbacks(window, onPhase<enteredPhase>, onPhase<movedPhase>, onPhase<completedPhase>, onPhase<exitedPhase>);
}

TEST_F(GraphicsWindow, TheClipboardRoundTripsText)
{
	const char *texts[] = {"x", "caf\u00e9: \u2192 two\nlines"};
	for (const char *text : texts)
	{
		onWorker([&] { ZelClipboard_setText(text); });
		ZelText read = nullptr;
		onWorker([&] { read = ZelClipboard_getContents(); });
		ZelRetain(read);
		EXPECT_STREQ(read, text);
		ZelRelease(read);
	}
	// Empty and null texts leave the clipboard as it was.
	ZelClipboard_setText("");
	ZelClipboard_setText(nullptr);
	ZelText read = ZelClipboard_getContents();
	ZelRetain(read);
	EXPECT_STREQ(read, texts[1]);
	ZelRelease(read);
}

TEST_F(GraphicsWindow, ClosingBothWindowsLeavesNothingBehind)
{
	// Two windows first, drawn, one of them full screen: what the window system
	// and the GL driver make once per process is then made (a full-screen
	// switch leaves one graphics context for the process, however many follow;
	// so do the first two windows drawn side by side, whose frames are read
	// back beside each other).
	ZelApp_windowFadeSeconds = 0.1;
	ZelGraphicsWindow *warmUp = makeWindow();
	ZelGraphicsWindow *warmUpBeside = makeWindow();
	ASSERT_TRUE(warmUp && warmUpBeside);
	for (ZelGraphicsWindow *w : {warmUp, warmUpBeside})
	{
		w->getLayer()->display();
		w->getLayer()->enableTriggers();
	}
	pumpFor(0.2);
	apply(warmUp, R"([{"fullScreen":true}])");
	pumpFor(0.1);
	closeAndRelease(warmUp);
	closeAndRelease(warmUpBeside);
	windows.clear();
	pumpFor(0.1);

	// The menu the application had: each window installs its own while it is main and gives this back.
	auto quit = std::make_shared<ZelMenuItem>();
	quit->title = "Quit";
	std::shared_ptr<ZelMenu> applicationMenu = ZelApp_setMenuItems({quit});
	applicationMenu = ZelApp_getMainMenu();

	std::map<std::string, int> resourcesBefore = serverResources();
	ASSERT_FALSE(resourcesBefore.empty()) << "the X server reports its clients' resources";
	unsigned windowsBefore = topLevelWindowCount();
	size_t registeredBefore = ZelHeap_getRegisteredCount();
	ZelApp_windowFadeSeconds = 0.1;
	ZelGraphicsWindow *first = makeWindow();
	ZelGraphicsWindow *second = makeWindow();
	ASSERT_TRUE(first && second);
	EXPECT_GT(topLevelWindowCount(), windowsBefore);
	EXPECT_GT(serverResources()["WINDOW"], resourcesBefore["WINDOW"]) << "the count sees this process's windows";
	for (ZelGraphicsWindow *w : {first, second})
	{
		w->getLayer()->display();
		w->getLayer()->enableTriggers();
	}
	pumpFor(0.2);
	apply(first, R"([{"fullScreen":true}])");
	ASSERT_TRUE(first->isFullScreen());
	EXPECT_NE(ZelApp_getMainMenu(), applicationMenu) << "a window's menus are installed";

	// Closing a full-screen window completes within the call; a windowed one after its fade.
	std::atomic<bool> firstDone{false}, secondDone{false};
	onWorker([&] {
		ZelWindowOpenGl_close(first, [&] { firstDone = true; });
		ZelRelease(first);
	});
	EXPECT_TRUE(firstDone.load());
	onWorker([&] {
		ZelWindowOpenGl_close(second, [&] { secondDone = true; });
		ZelRelease(second);
	});
	EXPECT_FALSE(secondDone.load()) << "the windowed one fades out first";
	EXPECT_TRUE(pumpUntil([&] { return secondDone.load(); }, 3));
	windows.clear();
	pumpFor(0.1);
	EXPECT_EQ(topLevelWindowCount(), windowsBefore) << "every X window of both is gone";
	EXPECT_EQ(serverResources(), resourcesBefore) << "and every other X resource they had";
	EXPECT_EQ(ZelApp_getMainMenu(), applicationMenu) << "the application's menu is back";
	EXPECT_EQ(ZelHeap_getRegisteredCount(), registeredBefore) << "both window objects are freed";
}

TEST_F(GraphicsWindow, CtrlAltERecordsWhatTheWindowShowsIntoAMovieInTheRecordingsFolder)
{
	char pattern[] = "/tmp/qoba-recordings-XXXXXX";
	ASSERT_TRUE(mkdtemp(pattern));
	std::string folder = pattern;
	ZelRecordingDestination_setFolder(folder);

	ZelGraphicsWindow *window = makeWindow();
	ASSERT_TRUE(window);
	apply(window, R"([{"width":801,"height":601},{"title":"Recorded"}])");
	ASSERT_TRUE(pumpUntil([&] { return window->isFocusedCached(); })) << "the new window is the key window";
	window->getLayer()->display();
	auto recordItem = [&] { return ZelApp_getMainMenu()->items[0]->submenu->items[0]; };
	EXPECT_EQ(recordItem()->title, "Start Recording");

	// Ctrl (as Command) and Alt (as Option) with E starts; frames follow; the same keys stop.
	press(window, 14, U'e', ZelPlatformModifier_Command | ZelPlatformModifier_Option);
	ASSERT_TRUE(window->isRecording());
	EXPECT_EQ(recordItem()->title, "Stop Recording\u2026");
	std::string temporary = window->getTemporaryMoviePath();
	for (int i = 0; i < 5; ++i)
	{
		pumpFor(0.05);
		window->getLayer()->display();
	}
	pumpFor(0.2);
	press(window, 14, U'e', ZelPlatformModifier_Command | ZelPlatformModifier_Option);
	EXPECT_FALSE(window->isRecording());
	EXPECT_EQ(recordItem()->title, "Start Recording");
	EXPECT_FALSE(std::filesystem::exists(temporary)) << "the movie moved out of the temporary folder";

	std::vector<std::filesystem::path> movies;
	for (const auto &entry : std::filesystem::directory_iterator(folder))
		movies.push_back(entry.path());
	ASSERT_EQ(movies.size(), 1u);
	EXPECT_EQ(movies[0].extension(), ".mov");
	MovieProbe probe = MovieProbe::of(movies[0].string());
	ASSERT_TRUE(probe.ok);
	EXPECT_EQ(probe.codec, "h264");
	EXPECT_EQ(probe.width, 801);
	EXPECT_EQ(probe.height, 601);
	EXPECT_EQ(probe.timeBase, "1/60");
	ASSERT_GE(probe.timestamps.size(), 2u);
	EXPECT_EQ(probe.timestamps[0], 0);
	for (size_t i = 1; i < probe.timestamps.size(); ++i)
		EXPECT_GT(probe.timestamps[i], probe.timestamps[i - 1]);
	// The frame: the light square in the middle of the dark one.
	std::vector<uint8_t> rgb = MovieProbe::frameRgb(movies[0].string(), 0);
	ASSERT_EQ(rgb.size(), size_t(801) * 601 * 3);
	const uint8_t *middle = &rgb[(size_t(300) * 801 + 400) * 3];
	const uint8_t *corner = &rgb[(size_t(20) * 801 + 20) * 3];
	EXPECT_GT(middle[0], 180);
	EXPECT_LT(corner[0], 80);

	ZelRecordingDestination_setFolder("");
	std::filesystem::remove_all(folder);
}
