// Framework coordinates, snapping, and the shared mouse status, on the null window system.

#include "ListenerTestSupport.h"
#include "ZelMouseCoordinates.h"
#include "ZelReal.h"

#include <cmath>
#include <thread>
#include <vector>

namespace
{
using MouseCoordinates = NullWindowTest;

void expectPoint(ZelPoint2d p, float x, float y)
{
	EXPECT_NEAR(p.x, x, 1e-6) << "x of (" << p.x << ", " << p.y << ")";
	EXPECT_NEAR(p.y, y, 1e-6) << "y of (" << p.x << ", " << p.y << ")";
}
}

TEST_F(MouseCoordinates, ViewCornersAndCentreOfA640By360Viewport)
{
	struct Case
	{
		double x, y;
		float fx, fy;
	};
	const Case cases[] = {
		{0, 0, -1, -0.5625f},
		{639, 0, 1, -0.5625f},
		{0, 359, -1, 0.5625f},
		{639, 359, 1, 0.5625f},
		{319.5, 179.5, 0, 0},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(testing::Message() << "view point " << c.x << ", " << c.y);
		expectPoint(ZelMouse_convertViewToZelCoordinates(view.get(), c.x, c.y), c.fx, c.fy);
	}
	// A viewport in pixels on a backing scale of 1, moved right: its left edge is -1.
	view->setViewport(ZelPlatformRect{100, 0, 440, 360});
	expectPoint(ZelMouse_convertViewToZelCoordinates(view.get(), 100, 179.5), -1, 0);
	// No width to measure by: no infinities.
	view->setViewport(ZelPlatformRect{0, 0, 1, 360});
	expectPoint(ZelMouse_convertViewToZelCoordinates(view.get(), 5, 5), 0, 0);
}

TEST_F(MouseCoordinates, SnapsToTheNearestGridPointWithoutOverflowing)
{
	EXPECT_EQ(ZelReal_snap(2.5, 0, 1), 3);
	EXPECT_EQ(ZelReal_snap(-2.5, 0, 1), -3);
	EXPECT_NEAR(ZelReal_snap(0.0000026, 0, 0), 0.000003, 1e-12) << "step 0 is a step of 0.000001";
	// Far beyond 2^31 steps: a finite grid point, never undefined behaviour.
	double far = ZelReal_snap(1e12, 0, 0);
	EXPECT_TRUE(std::isfinite(far));
	EXPECT_GT(far, 0);
	bool inside = true;
	ZelPoint2d p = ZelMouse_convertWindowToZelCoordinates(view.get(), &inside, 1e30, -1e30);
	EXPECT_FALSE(inside);
	EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

TEST_F(MouseCoordinates, WindowPointsSnapAfterDroppingOneRowAndTestTheFrameEdges)
{
	struct Case
	{
		double x, y;       // window base
		double vx, vy;     // the view point it lands on
		bool inside;
	};
	const Case cases[] = {
		{10.5, 20.5, 11, 20, true},   // y - 1 = 19.5 rounds away from zero
		{0, 1, 0, 0, true},           // left and bottom edges are inside
		{639, 360, 639, 359, true},
		{640, 1, 640, 0, false},      // the right edge is outside
		{0, 361, 0, 360, false},      // the top edge is outside
		{-0.6, 0.4, -1, -1, false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(testing::Message() << "window point " << c.x << ", " << c.y);
		bool inside = !c.inside;
		ZelPoint2d p = ZelMouse_convertWindowToZelCoordinates(view.get(), &inside, c.x, c.y);
		EXPECT_EQ(inside, c.inside);
		ZelPoint2d expected = ZelMouse_convertViewToZelCoordinates(view.get(), c.vx, c.vy);
		expectPoint(p, expected.x, expected.y);
	}
}

TEST_F(MouseCoordinates, FullScreenDeltasAndTopLeftScreenPoints)
{
	// Full screen: the null screen is 1920 x 1080 and the content fills it.
	ZelWindowPlatform_setFullScreen(window, true, ZelWindowPlatform_getState(window).frame);
	view->setViewport(ZelPlatformRect{0, 0, 1920, 1080});
	bool inside = false;
	expectPoint(ZelMouse_convertFullScreenToZelCoordinates(view.get(), &inside, 1920, 1080), 1, 0.5625f);
	EXPECT_TRUE(inside) << "the far corner is scaled onto the last pixel";
	expectPoint(ZelMouse_convertFullScreenToZelCoordinates(view.get(), &inside, 0, 0), -1, -0.5625f);
	EXPECT_TRUE(inside);
	ZelMouse_convertFullScreenToZelCoordinates(view.get(), &inside, -3, 10);
	EXPECT_FALSE(inside);
	ZelWindowPlatform_setFullScreen(window, false, ZelPlatformRect{0, 0, 200, 100});

	// A delta of (10, 10) in a view 200 wide and 100 high.
	expectPoint(ZelMouse_convertDeltaToZelCoordinates(view.get(), 10, 10), 0.1f, -0.1f);

	// Top-left screen coordinates: the window sits at the screen's bottom left.
	expectPoint(ZelMouse_convertWindowToScreenCoordinates(window, &inside, 10, 20), 10, 1080 - 20);
	EXPECT_TRUE(inside);
	ZelMouse_convertWindowToScreenCoordinates(window, &inside, 201, 20);
	EXPECT_FALSE(inside);
	expectPoint(ZelMouse_convertWindowToScreenCoordinates(nullptr, &inside, 500, 80), 500, 1000);
	EXPECT_FALSE(inside) << "a screen point with no window is over none of ours";

	ZelInteger width = 0, height = 0;
	ZelMouse_GetScreenDimensions(&width, &height);
	EXPECT_EQ(width, 1920);
	EXPECT_EQ(height, 1080);
}

TEST_F(MouseCoordinates, StatusFollowsEventsWhileInUse)
{
	ZelMouseStatus_use();
	ZelWindowPlatform_dispatchEvent(mouse(ZelPlatformEvent_LeftMouseDown, 320, 181));
	ZelPoint2d position{};
	ZelBoolean pressed = 0;
	ASSERT_TRUE(ZelMouse_getStatus(&position, &pressed, ZelMouseButton_Left, view.get(), ZelModifierKey_Any, true));
	EXPECT_EQ(pressed, 1u);
	expectPoint(position, ZelMouse_convertViewToZelCoordinates(view.get(), 320, 180).x, ZelMouse_convertViewToZelCoordinates(view.get(), 320, 180).y);

	// Without a window: top-left screen coordinates, always inside. The window's top is the screen's.
	ASSERT_TRUE(ZelMouse_getStatus(&position, &pressed, ZelMouseButton_Any, nullptr, ZelModifierKey_Any, false));
	expectPoint(position, 320, 360 - 181);
	EXPECT_EQ(pressed, 1u);

	// The modifier key must match the flags held now.
	pressed = 1;
	ZelMouse_getStatus(&position, &pressed, ZelMouseButton_Left, view.get(), ZelModifierKey_Shift, false);
	EXPECT_EQ(pressed, 0u);
	// Right with the left button held and Control: pressed, whatever the modifier key asks for.
	ZelWindowPlatform_dispatchEvent(mouse(ZelPlatformEvent_LeftMouseDragged, 321, 181, ZelPlatformModifier_Control));
	pressed = 0;
	ZelMouse_getStatus(&position, &pressed, ZelMouseButton_Right, view.get(), ZelModifierKey_Shift, false);
	EXPECT_EQ(pressed, 1u);

	// Dragged outside: a press that began inside stays pressed; a fresh query says not pressed.
	ZelWindowPlatform_dispatchEvent(mouse(ZelPlatformEvent_LeftMouseDragged, 700, 181));
	pressed = 1;
	ZelMouse_getStatus(&position, &pressed, ZelMouseButton_Left, view.get(), ZelModifierKey_Any, false);
	EXPECT_EQ(pressed, 1u);
	EXPECT_GT(position.x, 1);
	pressed = 0;
	ZelMouse_getStatus(&position, &pressed, ZelMouseButton_Left, view.get(), ZelModifierKey_Any, false);
	EXPECT_EQ(pressed, 0u);

	// The release clears it; a middle button counts for any.
	ZelWindowPlatform_dispatchEvent(mouse(ZelPlatformEvent_LeftMouseUp, 10, 10));
	ZelWindowPlatform_dispatchEvent(mouse(ZelPlatformEvent_OtherMouseDown, 10, 10));
	pressed = 0;
	ZelMouse_getStatus(&position, &pressed, ZelMouseButton_Left, view.get(), ZelModifierKey_Any, false);
	EXPECT_EQ(pressed, 0u);
	ZelMouse_getStatus(&position, &pressed, ZelMouseButton_Any, view.get(), ZelModifierKey_Any, false);
	EXPECT_EQ(pressed, 1u);
	ZelWindowPlatform_dispatchEvent(mouse(ZelPlatformEvent_OtherMouseUp, 10, 10));

	// An inactive window answers nothing when asked only while active, and leaves the outputs alone.
	ZelPlatformWindow other = ZelWindowPlatform_createWindow(ZelPlatformWindowOptions{});
	ZelGraphicsView otherView(other);
	position = ZelPoint2d{7, 7};
	pressed = 1;
	EXPECT_FALSE(ZelMouse_getStatus(&position, &pressed, ZelMouseButton_Left, &otherView, ZelModifierKey_Any, true));
	expectPoint(position, 7, 7);
	EXPECT_EQ(pressed, 1u);
	ZelWindowPlatform_destroyWindow(other);
	ZelMouseStatus_disuse();

	// Without users no monitor follows events: the last status stays.
	ZelWindowPlatform_dispatchEvent(mouse(ZelPlatformEvent_LeftMouseDown, 30, 30));
	pressed = 0;
	ZelMouse_getStatus(&position, &pressed, ZelMouseButton_Left, view.get(), ZelModifierKey_Any, false);
	EXPECT_EQ(pressed, 0u);
	ZelWindowPlatform_dispatchEvent(mouse(ZelPlatformEvent_LeftMouseUp, 30, 30));
}

TEST_F(MouseCoordinates, ConcurrentUsersInstallAndRemoveOneMonitor)
{
	ASSERT_FALSE(zel::window::isMouseStatusMonitorInstalled());
	std::vector<std::thread> threads;
	for (int t = 0; t < 8; ++t)
		threads.emplace_back([] {
			for (int i = 0; i < 500; ++i)
			{
				ZelMouseStatus_use();
				EXPECT_TRUE(zel::window::isMouseStatusMonitorInstalled());
				ZelMouseStatus_disuse();
			}
		});
	// Meanwhile the main thread feeds events and reads the status.
	for (int i = 0; i < 500; ++i)
	{
		ZelWindowPlatform_dispatchEvent(mouse(ZelPlatformEvent_MouseMoved, i % 640, 100));
		ZelPoint2d position;
		ZelBoolean pressed = 0;
		ZelMouse_getStatus(&position, &pressed, ZelMouseButton_Any, nullptr, ZelModifierKey_Any, false);
	}
	for (std::thread &thread : threads)
		thread.join();
	EXPECT_FALSE(zel::window::isMouseStatusMonitorInstalled());
	// An extra disuse doesn't drive the count below zero: the next use installs again.
	ZelMouseStatus_disuse();
	ZelMouseStatus_use();
	EXPECT_TRUE(zel::window::isMouseStatusMonitorInstalled());
	ZelMouseStatus_disuse();
	EXPECT_FALSE(zel::window::isMouseStatusMonitorInstalled());
}
