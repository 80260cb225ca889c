#pragma once
// For listener tests without a display: the test's thread is the main thread,
// the window system is the null one, and a 640 x 360 window whose view's
// viewport covers its content area stands for a graphics window.

#include "ZelApp.h"
#include "ZelDispatch.h"
#include "ZelGraphicsView.h"
#include "ZelWindowPlatform.h"

#include <gtest/gtest.h>

#include <memory>

class NullWindowTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ZelDispatch_setMainThread();
		ZelWindowPlatform_install(false);
		ZelApp_init(true);
		window = ZelWindowPlatform_createWindow(ZelPlatformWindowOptions{640, 360, "test", true, true, true});
		ASSERT_TRUE(window);
		view = std::make_unique<ZelGraphicsView>(window);
		view->setViewport(ZelPlatformRect{0, 0, 640, 360});
		ZelWindowPlatform_focus(window);
	}
	void TearDown() override
	{
		view.reset();
		ZelWindowPlatform_destroyWindow(window);
		ZelDispatch_drainMainQueue();
	}

	/// An event in the window at (x, y), window base.
	ZelPlatformEvent mouse(ZelPlatformEventType type, double x, double y, uint64_t flags = 0, int64_t clicks = 1) const
	{
		ZelPlatformEvent event;
		event.type = type;
		event.window = window;
		event.locationX = x;
		event.locationY = y;
		event.modifierFlags = flags;
		event.clickCount = clicks;
		return event;
	}

	ZelPlatformWindow window = nullptr;
	std::unique_ptr<ZelGraphicsView> view;
};
