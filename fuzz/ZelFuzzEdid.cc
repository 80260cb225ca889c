// Fuzz target for what monitors report: EDID blocks (whole, short, damaged,
// with extension blocks, their checksum made right or left as it comes) into
// display names, and up to four displays of any arrangement, mode and EDID
// into the screen values that the screen module lists and realizes, and that
// the screen node class gives the composition.
//
// Input of "name": a flag byte (bit 0: make the base block's checksum right),
// then the EDID. Input of "screens": per display, a header (id, position and
// sizes as the window system's wire holds them: 16-bit signed positions,
// 16-bit sizes; a flag byte; the EDID's length) and its EDID; after the
// displays, the selector's JSON. The last byte picks the case.

#include "ZelFuzzSupport.h"

#include "ZelDisplayName.h"
#include "ZelList_ZelScreen.h"
#include "ZelScreen.h"
#include "ZelScreenClasses.h"
#include "ZelScreenEntries.h"
#include "ZelScreenPlatform.h"

#include <memory>

namespace
{

using namespace zel::fuzz;

constexpr size_t edidBlock = 128;

/// The EDID of the rest of `in`, up to `length` bytes, its base block's checksum made right when asked.
std::vector<uint8_t> edidOf(FrontReader &in, size_t length, bool fixChecksum)
{
	length = std::min(length, in.restSize());
	std::vector<uint8_t> edid(in.rest(), in.rest() + length);
	for (size_t i = 0; i < length; ++i)
		in.take(1);
	if (fixChecksum && edid.size() >= edidBlock)
	{
		uint8_t sum = 0;
		for (size_t i = 0; i + 1 < edidBlock; ++i)
			sum = uint8_t(sum + edid[i]);
		edid[edidBlock - 1] = uint8_t(0x100 - sum);
	}
	return edid;
}

void checkName(const std::string &name, const zel::screen::Display &display)
{
	if (name.empty() || !isValid(name.c_str()))
		fail("a display name that is empty or not UTF-8", name);
	zel::input::EdidInfo info;
	if (zel::input::parseEdid(display.edid.data(), display.edid.size(), info))
	{
		if (info.productName.size() > 13)
			fail("a monitor name longer than its descriptor", info.productName);
		for (char c : info.productName)
			if (c < 0x20 || c > 0x7E)
				fail("a monitor name with a character that is not printable ASCII", info.productName);
		std::string company = take(ZelPnpId_getString(info.manufacturerId));
		if (name.compare(0, company.size(), company) != 0)
			fail("the name of a display with an EDID does not start with its manufacturer", name, company);
	}
}

void nameCase(FuzzedDataProvider &data)
{
	std::vector<uint8_t> bytes = data.ConsumeRemainingBytes<uint8_t>();
	FrontReader in(bytes.data(), bytes.size());
	bool fix = in.take(1) & 1;
	zel::screen::Display display;
	display.edid = edidOf(in, in.restSize(), fix);
	checkName(zel::input::makeDisplayName(display), display);
}

/// Installs a null source with `displays` for one input, and the one before again after it.
class Displays
{
public:
	explicit Displays(std::vector<zel::screen::Display> displays)
		: previous(zel::screen::setSource(std::make_shared<zel::screen::NullSource>(std::move(displays))))
	{
	}
	~Displays() { zel::screen::setSource(previous); }

private:
	std::shared_ptr<zel::screen::Source> previous;
};

std::string textOf(ZelScreen screen)
{
	return take(ZelScreen_getString(screen));
}

/// A listed screen keeps what it promises: its display's id and name, a DPI of that display, a
/// JSON form that realizes to a display of its id.
void checkListed(ZelScreen screen, const zel::screen::Display &display)
{
	free(ZelScreen_getSummary(screen));
	if (!screen.isRealized || screen.id != display.id || screen.dpiHorizontal < 0 || screen.dpiHorizontal != screen.dpiVertical)
		fail("a listed screen that is not realized, not of its display, or of a negative or uneven DPI", textOf(screen));
	if (std::string(screen.name) != zel::input::makeDisplayName(display))
		fail("a screen whose name is not its display's name", screen.name);
	checkName(screen.name, display);
	json_object *json = ZelScreen_getJson(screen);
	ZelScreen selector = ZelScreen_makeFromJson(json);
	json_object_put(json);
	ZelScreen_retain(selector);
	ZelScreen again;
	if (!ZelScreen_realize(selector, &again))
		fail("a listed screen's JSON does not realize", textOf(screen));
	ZelScreen_retain(again);
	if (again.id != screen.id)
		fail("a listed screen's JSON realizes to another display", textOf(screen), textOf(again));
	ZelScreen_release(again);
	ZelScreen_release(selector);
}

void screensCase(FuzzedDataProvider &data)
{
	std::vector<uint8_t> bytes = data.ConsumeRemainingBytes<uint8_t>();
	FrontReader in(bytes.data(), bytes.size());
	std::vector<zel::screen::Display> displays(in.take(1) % 5);
	for (zel::screen::Display &display : displays)
	{
		display.id = uint32_t(in.take(1));
		display.x = int16_t(in.take(2));
		display.y = int16_t(in.take(2));
		display.width = int32_t(in.take(2));
		display.height = int32_t(in.take(2));
		display.pixelWidth = int32_t(in.take(2));
		display.pixelHeight = int32_t(in.take(2));
		display.millimetreWidth = int32_t(in.take(2));
		display.millimetreHeight = int32_t(in.take(2));
		uint8_t flags = uint8_t(in.take(1));
		display.isPrimary = flags & 1;
		display.isMirrored = flags & 2;
		display.rotation = 90.0 * ((flags >> 2) & 3);
		display.vendor = flags & 16 ? uint32_t(in.take(4)) : 0;
		display.model = flags & 16 ? uint32_t(in.take(4)) : 0;
		size_t length = size_t(in.take(1)) * 2;
		display.edid = edidOf(in, length, flags & 32);
	}
	Displays installed(displays);

	ZelList_ZelScreen screens = ZelScreen_getList();
	ZelList_ZelScreen_retain(screens);
	if (ZelListGetCount_ZelScreen(screens) != displays.size())
		fail("another number of screens than displays", std::to_string(ZelListGetCount_ZelScreen(screens)));
	for (uint64_t i = 1; i <= ZelListGetCount_ZelScreen(screens); ++i)
		checkListed(ZelListGetValue_ZelScreen(screens, i), displays[i - 1]);
	free(ZelList_ZelScreen_getSummary(screens));
	ZelList_ZelScreen_release(screens);

	// A selector of any JSON, realized and handed to the screen node class.
	std::string text(reinterpret_cast<const char *>(in.rest()), in.restSize());
	json_object *json = parse(text);
	ZelScreen selector = ZelScreen_makeFromJson(json);
	json_object_put(json);
	ZelScreen_retain(selector);
	free(ZelScreen_getSummary(selector));
	std::string written = textOf(selector);
	ZelScreen realized;
	if (ZelScreen_realize(selector, &realized))
	{
		ZelScreen_retain(realized);
		free(ZelScreen_getSummary(realized));
		ZelScreen_release(realized);
	}
	ZelText name = nullptr;
	ZelPoint2d topLeft;
	ZelInteger width = 0, height = 0, dpiH = 0, dpiV = 0;
	ZelBoolean mirrored = false;
	zel_screen_get__nodeEvent(selector, &name, &topLeft, &width, &height, &dpiH, &dpiV, &mirrored);
	drop(name);
	ZelScreen_release(selector);

	// A selector's text reads back to the same text.
	json = parse(written);
	ZelScreen back = ZelScreen_makeFromJson(json);
	json_object_put(json);
	ZelScreen_retain(back);
	if (textOf(back) != written)
		fail("a screen's text does not read back to itself", written, textOf(back));
	ZelScreen_release(back);
}

std::vector<Case> cases()
{
	return {{"name", nameCase}, {"screens", screensCase}};
}

}

ZEL_FUZZ_TARGET(cases)
