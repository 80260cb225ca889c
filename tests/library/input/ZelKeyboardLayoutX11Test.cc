// Key summaries and typed characters on the X server's own keyboard layout,
// against an Xvfb server of the test's own (so that changing its layout
// disturbs no other test): the US layout, then German after setxkbmap, dead
// keys, and a switch of the active group.

#include "OwnXvfb.h"
#include "TypeTestSupport.h"

#include "ZelKey.h"
#include "ZelKeyboardLayoutPlatform.h"

// GoogleTest before Xlib, whose macros (None) would clash with its names.
#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace
{

std::string summaryOf(const char *key)
{
	std::string json = std::string("\"") + key + "\"";
	return takeText(ZelKey_getSummary(readJson(json.c_str(), ZelKey_makeFromJson)));
}

/// Waits up to five seconds for the key's summary to read `expected`.
bool summaryBecomes(const char *key, const std::string &expected)
{
	auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
	while (summaryOf(key) != expected)
	{
		if (std::chrono::steady_clock::now() > deadline)
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	return true;
}

}

TEST(ZelKeyboardLayoutX11, SummariesFollowTheServersLayoutAndGroup)
{
	if (system("command -v setxkbmap >/dev/null 2>&1") != 0)
		GTEST_SKIP() << "needs setxkbmap (x11-xkb-utils)";
	OwnXvfb server("640x480");
	ASSERT_FALSE(server.name.empty()) << "Xvfb did not start";
	auto setLayout = [&](const char *layouts) {
		std::string command = "setxkbmap -display " + server.name + " -layout " + layouts;
		ASSERT_EQ(system(command.c_str()), 0) << command;
	};
	setLayout("us");
	std::string why;
	std::shared_ptr<zel::keyboard::Layout> x11 = zel::keyboard::makeX11Layout(server.name.c_str(), &why);
	ASSERT_TRUE(x11) << why;
	// ZelKey's own provider is the process's layout: this server's.
	std::shared_ptr<zel::keyboard::Layout> before = zel::keyboard::setLayout(x11);

	EXPECT_EQ(summaryOf("A"), "a");
	EXPECT_EQ(summaryOf("Keypad1"), "Keypad 1");
	EXPECT_EQ(summaryOf("Y"), "y");
	EXPECT_EQ(summaryOf("Space"), "Space");

	setLayout("de");
	EXPECT_TRUE(summaryBecomes("Y", "z")) << "the new layout is read";
	EXPECT_EQ(summaryOf("Semicolon"), "\xC3\xB6");
	uint32_t dead = 0;
	EXPECT_EQ(takeText(ZelKey_getCharactersForMacVirtualKeyCode(24, 0, &dead)), "") << "the dead acute";
	EXPECT_NE(dead, 0u);
	EXPECT_EQ(takeText(ZelKey_getCharactersForMacVirtualKeyCode(14, 0, &dead)), "\xC3\xA9");
	EXPECT_EQ(dead, 0u);

	// Two layouts: the first group is active, then the server locks the second.
	setLayout("us,de");
	EXPECT_TRUE(summaryBecomes("Y", "y"));
	Display *display = XOpenDisplay(server.name.c_str());
	ASSERT_TRUE(display);
	XkbLockGroup(display, XkbUseCoreKbd, 1);
	XSync(display, False);
	EXPECT_TRUE(summaryBecomes("Y", "z")) << "the active group is followed";
	XCloseDisplay(display);

	zel::keyboard::setLayout(before);
}
