// The graphics window without a display: aspect-ratio fitting, window
// references as values (their JSON holds no reference and resolves only to
// live windows this process wrote), a new window's title, the active screen,
// full screen on a named screen, and drags handed in as the window system
// hands them.

#include "ZelApp.h"
#include "ZelDispatch.h"
#include "ZelGraphicsWindow.h"
#include "ZelHeap.h"
#include "ZelList_ZelUrl.h"
#include "ZelList_ZelWindowProperty.h"
#include "ZelScreenPlatform.h"
#include "ZelWindowOpenGl.h"
#include "ZelWindowReference.h"

#include <gtest/gtest.h>

#include <json-c/json.h>

#include <cstdlib>
#include <cstring>

TEST(ZelGraphicsWindow, FitsAnAspectRatio)
{
	// Width and height are the ratio but also the size asked for. live is the window's present
	// rectangle, whose width counts once the user has resized it; fit is the area the result has
	// to stay inside, and an empty one sets no limit.
	struct Case
	{
		const char *name;
		uint32_t width, height;
		bool userResized;
		ZelPlatformRect live, fit;
		double outWidth, outHeight;
	};
	const ZelPlatformRect fit{0, 0, 1280, 778};
	// With fit at 1280 x 778, 1600 x 900 shrinks by the smaller of 1280/1600 = 0.8 and 778/900 =
	// 0.864, which gives 1280 x 720. After a user's resize the live width leads: 16:9 at width 800
	// gives 800 * 9 / 16 = 450, while 1:1 at width 1000 would be 1000 high, so both sides drop to
	// 778. The minimum of 5 applies to each side on its own, so 2:1 ends as 5 x 5.
	const Case cases[] = {
		{"the ratio's numbers, fitted by width", 1600, 900, false, {0, 0, 640, 480}, fit, 1280, 720},
		{"small numbers are raised to 5", 2, 1, false, {0, 0, 640, 480}, fit, 5, 5},
		{"fits: unchanged", 800, 600, false, {0, 0, 640, 480}, fit, 800, 600},
		{"tall: fitted by height", 900, 1600, false, {0, 0, 640, 480}, fit, 778 * 900.0 / 1600, 778},
		{"the user's width stays", 16, 9, true, {0, 0, 800, 600}, fit, 800, 450},
		{"the user's width, fitted", 1, 1, true, {0, 0, 1000, 600}, fit, 778, 778},
		{"no screen: no fit", 3000, 2000, false, {}, {}, 3000, 2000},
	};
	for (const Case &c : cases)
	{
		double w = 0, h = 0;
		ZelGraphicsWindow_fitAspectRatio(c.width, c.height, c.userResized, c.live, c.fit, &w, &h);
		EXPECT_DOUBLE_EQ(w, c.outWidth) << c.name;
		EXPECT_DOUBLE_EQ(h, c.outHeight) << c.name;
	}
}

namespace
{
class WindowReference : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ZelDispatch_setMainThread();
		ZelWindowPlatform_install(false);
		ZelApp_init(true);
	}
	/// A window of the null window system, registered as ZelWindowOpenGl_make registers it
	/// (at count 0: held() retains it, and the release that matches closes and frees it).
	static ZelGraphicsWindow *held()
	{
		ZelGraphicsWindow *window = make();
		ZelRetain(window);
		return window;
	}
	// The window comes back with no holder, so the caller has to take the first reference: the
	// JSON test does it with ZelWindowReference_retain, the other tests through held().
	static ZelGraphicsWindow *make()
	{
		ZelGraphicsWindow *window = ZelGraphicsWindow::make(nullptr, nullptr, nullptr, nullptr, nullptr);
		ZelRegister(window, ZelWindowOpenGl_destroy);
		return window;
	}
	// Takes over a string that the callee allocated with malloc: the characters are copied before
	// the free. It must not be null, because std::string can't be built from a null pointer.
	static std::string text(char *allocated)
	{
		std::string copy = allocated;
		free(allocated);
		return copy;
	}
};
}

TEST_F(WindowReference, JsonHoldsNoReferenceAndResolvesOnlyLiveSerialisedWindows)
{
	ZelGraphicsWindow *window = make();
	ASSERT_TRUE(window);
	ZelWindowReference_retain(window);
	ZelGraphicsWindow *neverWritten = make();
	ZelWindowReference_retain(neverWritten);

	// Writing the value any number of times takes no reference.
	std::string written = text(ZelWindowReference_getString(window));
	EXPECT_EQ(text(ZelWindowReference_getInterprocessString(window)), written);
	EXPECT_EQ(written, "{\"pointer\":" + std::to_string(reinterpret_cast<intptr_t>(window)) + "}");
	EXPECT_EQ(ZelHeap_getReferenceCount(window), 1);

	// Reading it twice gives the window twice and releases nothing.
	for (int i = 0; i < 2; ++i)
	{
		json_object *json = json_tokener_parse(written.c_str());
		EXPECT_EQ(ZelWindowReference_makeFromJson(json), window);
		json_object_put(json);
	}
	EXPECT_EQ(ZelHeap_getReferenceCount(window), 1);

	// Anything else resolves to none.
	std::string other = "{\"pointer\":" + std::to_string(reinterpret_cast<intptr_t>(neverWritten)) + "}";
	// In turn: no key, a number that was not written for a window, a string instead of a number,
	// an array, JSON null (which json-c parses to a null pointer) and the address of a live window
	// that was not written.
	const char *none[] = {"{}", "{\"pointer\":12345}", "{\"pointer\":\"12345\"}", "[1]", "null", other.c_str()};
	for (const char *input : none)
	{
		json_object *json = json_tokener_parse(input);
		EXPECT_EQ(ZelWindowReference_makeFromJson(json), nullptr) << input;
		json_object_put(json);
	}
	EXPECT_EQ(ZelWindowReference_getJson(nullptr), nullptr);
	EXPECT_EQ(text(ZelWindowReference_getString(nullptr)), "null");
	EXPECT_EQ(text(ZelWindowReference_getSummary(nullptr)), "No window");

	// Once the window is destroyed, its old text names nothing, even at a reused address.
	ZelWindowReference_release(window);
	// -1 stands for an address the heap no longer knows; a registered window without holders would
	// give 0.
	EXPECT_EQ(ZelHeap_getReferenceCount(window), -1) << "freed";
	json_object *json = json_tokener_parse(written.c_str());
	EXPECT_EQ(ZelWindowReference_makeFromJson(json), nullptr);
	json_object_put(json);
	ZelWindowReference_release(neverWritten);
}

namespace
{
/// Two displays for the life of the object: the primary (id 10, 1920 x 1080,
/// the null window system's screen) and one to its right (id 20).
struct TwoDisplays
{
	// Members are initialised in the order they are declared, so source has to stay declared above
	// previous; otherwise setSource would be handed a pointer not yet constructed.
	TwoDisplays() : previous(zel::screen::setSource(source)) {}
	~TwoDisplays() { zel::screen::setSource(previous); }
	static zel::screen::Display display(uint32_t id, int32_t x, int32_t width, int32_t height)
	{
		zel::screen::Display d;
		d.id = id;
		d.x = x;
		d.width = width;
		d.height = height;
		d.pixelWidth = width;
		return d;
	}
	std::shared_ptr<zel::screen::NullSource> source = std::make_shared<zel::screen::NullSource>(
		std::vector<zel::screen::Display>{display(10, 0, 1920, 1080), display(20, 1920, 1280, 1024)});
	std::shared_ptr<zel::screen::Source> previous;
};

int64_t idOf(ZelScreen screen)
{
	ZelScreen_retain(screen);
	int64_t id = screen.id;
	ZelScreen_release(screen);
	return id;
}

void apply(ZelGraphicsWindow *window, const char *json)
{
	json_object *parsed = json_tokener_parse(json);
	ZelList_ZelWindowProperty list = ZelWindowDescription_makeFromJson(parsed);
	json_object_put(parsed);
	// The list is held across applyProperties, so it can't be freed while the window reads it. The
	// parsed JSON has already been let go by then.
	ZelList_ZelWindowProperty_retain(list);
	window->applyProperties(list);
	ZelList_ZelWindowProperty_release(list);
}
}

TEST_F(WindowReference, ANewWindowIsTitledWithTheApplicationsName)
{
	ZelGraphicsWindow *window = held();
	ASSERT_TRUE(window);
	EXPECT_EQ(window->getTitle(), "QOBA");
	ZelRelease(window);
}

TEST_F(WindowReference, TheActiveScreenHoldsTheFocusedWindow)
{
	TwoDisplays displays;
	ZelGraphicsWindow *onPrimary = held(), *onSecond = held();
	ASSERT_TRUE(onPrimary && onSecond);
	EXPECT_EQ(idOf(ZelScreen_getActive()), 10) << "no window has the focus: the primary";
	// Screen space: y up from the primary's bottom; the second display starts at x 1920.
	ZelWindowPlatform_setFrame(onSecond->getPlatformWindow(), ZelPlatformRect{2100, 300, 400, 300});
	EXPECT_EQ(idOf(ZelWindowReference_getScreen(onSecond)), 20);
	EXPECT_EQ(idOf(ZelWindowReference_getScreen(onPrimary)), 10);
	// Moving the window there isn't enough to make that screen active: the window has no focus
	// yet.
	EXPECT_EQ(idOf(ZelScreen_getActive()), 10);
	onSecond->makeKey();
	EXPECT_EQ(idOf(ZelScreen_getActive()), 20) << "the focused window's screen";
	ZelRelease(onSecond);
	EXPECT_EQ(idOf(ZelScreen_getActive()), 10) << "the focused window closed";
	ZelRelease(onPrimary);
}

TEST_F(WindowReference, FullScreenGoesOnlyToAScreenThatIsThere)
{
	TwoDisplays displays;
	ZelGraphicsWindow *window = held();
	ASSERT_TRUE(window);
	struct Step
	{
		const char *properties;
		bool fullScreen;
	};
	// The steps share one window, so each starts from the state the one before left. Full screen
	// on the unknown id 99 is refused, yet leaving full screen works with that same id: the screen
	// matters for entering, not for leaving.
	const Step steps[] = {
		{R"([{"fullScreen":true,"screen":{"type":"match-id","id":99}}])", false},
		{R"([{"fullScreen":true,"screen":{"type":"match-name","name":"nowhere"}}])", false},
		{R"([{"fullScreen":true,"screen":{"type":"match-id","id":20}}])", true},
		{R"([{"fullScreen":false,"screen":{"type":"match-id","id":99}}])", false},
		{R"([{"fullScreen":true,"screen":{"type":"primary"}}])", true},
		{R"([{"fullScreen":false,"screen":{"type":"primary"}}])", false},
	};
	for (const Step &step : steps)
	{
		apply(window, step.properties);
		EXPECT_EQ(window->isFullScreen(), step.fullScreen) << step.properties;
	}
	// One display: "secondary" names no screen, so the property is passed over.
	displays.source->setDisplays({TwoDisplays::display(10, 0, 1920, 1080)});
	apply(window, R"([{"fullScreen":true,"screen":{"type":"secondary"}}])");
	EXPECT_FALSE(window->isFullScreen());
	ZelRelease(window);
}

namespace
{
// The callbacks are plain functions with no context argument, so they report through this
// variable; it outlives a test, which is why the test clears it first.
std::vector<std::string> dragPhases;
// Each phase name makes a separate function with its own address, so the four callbacks can be
// told apart when added and removed. A drag of two files adds, for example, "entered 2".
template <const char *phase>
void onDrag(ZelDragEvent event)
{
	dragPhases.push_back(std::string(phase) + " " + std::to_string(ZelListGetCount_ZelUrl(event.urls)));
}
// Named arrays, because a string literal can't be a template argument for a pointer parameter.
constexpr char entered[] = "entered", moved[] = "moved", completed[] = "completed", exited[] = "exited";
}

TEST_F(WindowReference, DragPhasesFireTheirSetsWhileSomebodyListens)
{
	ZelGraphicsWindow *window = held();
	ASSERT_TRUE(window);
	ZelPlatformWindow platform = window->getPlatformWindow();
	auto drag = [&](ZelPlatformDragPhase phase) {
		ZelPlatformDrag d;
		d.phase = phase;
		d.locationX = 10;
		d.locationY = 20;
		d.paths = {"/tmp/a.mov", "/tmp/b.mov"};
		return ZelWindowPlatform_dispatchDrag(platform, d);
	};
	dragPhases.clear();
	EXPECT_FALSE(drag(ZelPlatformDrag_Entered)) << "nobody listens: refused";
	EXPECT_FALSE(drag(ZelPlatformDrag_Dropped));
	EXPECT_TRUE(dragPhases.empty());

	ZelWindowReference_addDragCallbacks(window, onDrag<entered>, onDrag<moved>, onDrag<completed>, onDrag<exited>);
	EXPECT_TRUE(drag(ZelPlatformDrag_Entered));
	EXPECT_TRUE(drag(ZelPlatformDrag_Moved));
	drag(ZelPlatformDrag_Exited);
	EXPECT_TRUE(drag(ZelPlatformDrag_Entered));
	EXPECT_TRUE(drag(ZelPlatformDrag_Dropped));
	// A drop reports completed without an exited after it, so the listener gets one ending per
	// drag.
	EXPECT_EQ(dragPhases, (std::vector<std::string>{"entered 2", "moved 2", "exited 2", "entered 2", "completed 2"}));

	// Removal takes the same four functions that were added; with none left, the still open window
	// refuses drags again.
	ZelWindowReference_removeDragCallbacks(window, onDrag<entered>, onDrag<moved>, onDrag<completed>, onDrag<exited>);
	EXPECT_FALSE(drag(ZelPlatformDrag_Moved));
	ZelRelease(window);
}
