// The graphics window without a display: aspect-ratio fitting, and window
// references as values (their JSON holds no reference and resolves only to
// live windows this process wrote).

#include "ZelApp.h"
#include "ZelDispatch.h"
#include "ZelGraphicsWindow.h"
#include "ZelHeap.h"
#include "ZelWindowOpenGl.h"
#include "ZelWindowReference.h"

#include <gtest/gtest.h>

#include <json-c/json.h>

#include <cstdlib>
#include <cstring>

TEST(ZelGraphicsWindow, FitsAnAspectRatio)
{
	struct Case
	{
		const char *name;
		uint32_t width, height;
		bool userResized;
		ZelPlatformRect live, fit;
		double outWidth, outHeight;
	};
	const ZelPlatformRect fit{0, 0, 1280, 778};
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
	/// A window of the null window system, registered as ZelWindowOpenGl_make registers it.
	static ZelGraphicsWindow *make()
	{
		ZelGraphicsWindow *window = ZelGraphicsWindow::make(nullptr, nullptr, nullptr, nullptr, nullptr);
		ZelRegister(window, ZelWindowOpenGl_destroy);
		return window;
	}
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
	EXPECT_EQ(ZelHeap_getReferenceCount(window), -1) << "freed";
	json_object *json = json_tokener_parse(written.c_str());
	EXPECT_EQ(ZelWindowReference_makeFromJson(json), nullptr);
	json_object_put(json);
	ZelWindowReference_release(neverWritten);
}
