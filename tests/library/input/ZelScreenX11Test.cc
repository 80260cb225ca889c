// The X11 screen source against an Xvfb server of the test's own (so that
// changing its arrangement disturbs no other test): the list has the virtual
// screen with its size, and switching its output off and on again is
// noticed, listed and handed to devices-changed triggers once per burst.

#include "InputTestSupport.h"
#include "OwnXvfb.h"

#include "ZelList_ZelScreen.h"
#include "ZelScreen.h"
#include "ZelScreenPlatform.h"

// GoogleTest before Xlib, whose macros (None) would clash with its names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace
{

/// Waits up to five seconds for `condition`.
template <typename Condition>
bool eventually(Condition condition)
{
	auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
	while (!condition())
	{
		if (std::chrono::steady_clock::now() > deadline)
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	return true;
}

/// Switches the first CRTC of `display` off, or on again with what it had.
class CrtcSwitch
{
public:
	explicit CrtcSwitch(Display *display) : display(display), root(DefaultRootWindow(display))
	{
		resources = XRRGetScreenResourcesCurrent(display, root);
		crtc = XRRGetCrtcInfo(display, resources, resources->crtcs[0]);
	}
	~CrtcSwitch()
	{
		XRRFreeCrtcInfo(crtc);
		XRRFreeScreenResources(resources);
	}
	bool set(bool on)
	{
		Status status = on ? XRRSetCrtcConfig(display, resources, resources->crtcs[0], CurrentTime, crtc->x, crtc->y, crtc->mode,
											  crtc->rotation, crtc->outputs, crtc->noutput)
						   : XRRSetCrtcConfig(display, resources, resources->crtcs[0], CurrentTime, 0, 0, None, RR_Rotate_0, nullptr, 0);
		XSync(display, False);
		return status == Success;
	}
	RROutput output() const { return crtc->noutput > 0 ? crtc->outputs[0] : None; }

private:
	Display *display;
	Window root;
	XRRScreenResources *resources;
	XRRCrtcInfo *crtc;
};

struct Notice
{
	uint32_t id, flags;
};

}

TEST(ZelScreenX11, ListsTheVirtualScreenAndWatchesItsOutput)
{
	OwnXvfb server("1024x768");
	ASSERT_FALSE(server.name.empty()) << "Xvfb did not start (tools/install-deps.sh installs it)";
	std::shared_ptr<zel::screen::Source> x11 = zel::screen::makeX11Source(server.name.c_str());
	ASSERT_TRUE(x11);

	std::vector<zel::screen::Display> displays;
	ASSERT_TRUE(x11->getDisplays(displays));
	ASSERT_EQ(displays.size(), 1u);
	const zel::screen::Display screen = displays.front();
	EXPECT_TRUE(screen.isPrimary);
	EXPECT_NE(screen.id, 0u) << "the RandR output";
	EXPECT_EQ(screen.x, 0);
	EXPECT_EQ(screen.y, 0);
	EXPECT_EQ(screen.width, 1024);
	EXPECT_EQ(screen.height, 768);
	EXPECT_EQ(screen.pixelWidth, 1024);
	EXPECT_FALSE(screen.isMirrored);

	// The same through the screen module.
	auto previous = zel::screen::setSource(x11);
	{
		ZelList_ZelScreen list = ZelScreen_getList();
		ZelList_ZelScreen_retain(list);
		ASSERT_EQ(ZelListGetCount_ZelScreen(list), 1u);
		ZelScreen realized = ZelListGetValue_ZelScreen(list, 1);
		EXPECT_TRUE(realized.isRealized);
		EXPECT_EQ(realized.id, screen.id);
		EXPECT_EQ(realized.width, 1024);
		EXPECT_EQ(realized.height, 768);
		EXPECT_EQ(realized.dpiHorizontal, 72);
		EXPECT_STREQ(realized.name, "Unknown display (vendor 0x0000, model 0x0000)");
		ZelList_ZelScreen_release(list);
	}

	// Notices of the source itself.
	std::mutex mutex;
	std::vector<Notice> notices;
	x11->watch([&](uint32_t id, uint32_t flags) {
		std::lock_guard<std::mutex> lock(mutex);
		notices.push_back({id, flags});
	});
	auto noticed = [&](uint32_t flag) {
		std::lock_guard<std::mutex> lock(mutex);
		for (const Notice &notice : notices)
			if (notice.id == screen.id && (notice.flags & flag))
				return true;
		return false;
	};
	Display *control = XOpenDisplay(server.name.c_str());
	ASSERT_NE(control, nullptr);
	CrtcSwitch crtc(control);
	ASSERT_EQ(crtc.output(), screen.id);
	ASSERT_TRUE(crtc.set(false));
	EXPECT_TRUE(eventually([&] { return noticed(zel::screen::ChangeFlag_Removed); }));
	// With its only output off, the X screen as a whole stands in.
	ASSERT_TRUE(x11->getDisplays(displays));
	ASSERT_EQ(displays.size(), 1u);
	EXPECT_EQ(displays.front().id, 0u);
	EXPECT_EQ(displays.front().width, 1024);
	ASSERT_TRUE(crtc.set(true));
	EXPECT_TRUE(eventually([&] { return noticed(zel::screen::ChangeFlag_Added); }));
	x11->unwatch();

	// Through the module: one burst, one firing, with the list as it ends.
	DevicesChanged::firings = 0;
	ZelScreen_use();
	ZelScreen_addDevicesChangedTriggers(DevicesChanged::trigger);
	EXPECT_EQ(DevicesChanged::firings, 1);
	ASSERT_TRUE(crtc.set(false));
	ASSERT_TRUE(crtc.set(true));
	EXPECT_TRUE(eventually([&] { return DevicesChanged::firings == 2; }));
	std::this_thread::sleep_for(std::chrono::milliseconds(500));
	EXPECT_EQ(DevicesChanged::firings, 2);
	EXPECT_EQ(DevicesChanged::lastCount, 1u);
	ZelScreen_removeDevicesChangedTriggers(DevicesChanged::trigger);
	ZelScreen_disuse();

	XCloseDisplay(control);
	zel::screen::setSource(previous);
}
