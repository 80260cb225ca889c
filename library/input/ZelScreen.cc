#include "ZelScreen.h"

#include "ZelApp.h"
#include "ZelDispatch.h"
#include "ZelDisplayName.h"
#include "ZelHeap.h"
#include "ZelList_ZelScreen.h"
#include "ZelModuleLog.h"
#include "ZelScreenPlatform.h"
#include "ZelStructure.h"
#include "ZelTriggerSet.h"

#include <atomic>
#include <climits>
#include <cstring>
#include <mutex>

namespace
{

const char *const typeNames[] = {"active", "primary", "secondary", "match-id", "match-name"};

/// The debounce of reconfiguration notices: quiet time and leeway.
constexpr uint64_t debounceNanoseconds = 250000000;
constexpr uint64_t debounceLeewayNanoseconds = 25000000;

ZelScreen unrealizedScreen(ZelScreenType type)
{
	ZelScreen screen;
	memset(&screen, 0, sizeof screen);
	screen.type = type;
	screen.id = -1;
	screen.displayMask = -1;
	return screen;
}

/// The displays of the process's source; false (logged by the caller) when they cannot be read.
bool readDisplays(std::vector<zel::screen::Display> &displays)
{
	return zel::screen::currentSource()->getDisplays(displays);
}

/// The realized screen of the platform screen `displays[index]`; geometry is
/// relative to the primary display's top-left (the list's first).
ZelScreen ZelScreen_makeFromNSScreen(const std::vector<zel::screen::Display> &displays, size_t index)
{
	const zel::screen::Display &display = displays[index];
	const zel::screen::Display &primary = displays.front();
	ZelScreen screen = unrealizedScreen(ZelScreenType_MatchId);
	screen.id = display.id;
	screen.displayMask = index < 32 ? int64_t{1} << index : 0;
	screen.name = ZelText_make(zel::input::makeDisplayName(display).c_str());
	screen.isRealized = true;
	screen.topLeft = ZelPoint2d_make(static_cast<float>(display.x - primary.x), static_cast<float>(display.y - primary.y));
	screen.width = display.width;
	screen.height = display.height;
	// The backing scale: mode pixels per point, truncated; a display without
	// width has none (and so 0 DPI) rather than a division by zero.
	int64_t scale = display.width > 0 ? display.pixelWidth / display.width : 0;
	if (scale < 0 || scale > INT32_MAX / 72)
		scale = 0;
	screen.dpiHorizontal = screen.dpiVertical = scale * 72;
	screen.isMirrored = display.isMirrored;
	return screen;
}

/// The realized screen of a display id; for an id that is not online, a display of no size at the origin.
ZelScreen ZelScreen_makeFromCGDirectDisplay(int64_t displayId)
{
	std::vector<zel::screen::Display> displays;
	readDisplays(displays);
	for (size_t i = 0; i < displays.size(); ++i)
		if (displays[i].id == displayId)
			return ZelScreen_makeFromNSScreen(displays, i);
	std::vector<zel::screen::Display> absent(1);
	absent[0].id = static_cast<uint32_t>(displayId);
	ZelScreen screen = ZelScreen_makeFromNSScreen(absent, 0);
	screen.displayMask = 0;
	return screen;
}

void logListError()
{
	ZEL_LOG_ERROR("Couldn't get display info: %s", "the window system gave no display list");
}

std::mutex activeMutex;
std::function<int64_t()> &activeProvider()
{
	static std::function<int64_t()> provider;
	return provider;
}

// Watching.

// The count changes atomically; the mutex keeps the watch that the first use
// starts and the unwatch of the last disuse in the order of the counts.
std::atomic<int32_t> ZelScreen_useCount{0};
std::mutex useMutex;

/// The devices-changed triggers.
ZelTriggerSet<ZelList_ZelScreen> &ZelScreen_callbacks()
{
	// Made once and never destroyed, so no exit-time order matters.
	static auto *set = new ZelTriggerSet<ZelList_ZelScreen>(ZelList_ZelScreen_retain, ZelList_ZelScreen_release);
	return *set;
}

std::mutex timerMutex;
ZelDispatchTimer timer = nullptr;

void debounce()
{
	std::lock_guard<std::mutex> lock(timerMutex);
	if (timer)
	{
		ZelDispatchTimer_setTimer(timer, ZelDispatch_time(ZelDispatchTimeNow, debounceNanoseconds), 0, debounceLeewayNanoseconds);
		return;
	}
	ZelDispatchTimer newTimer = ZelDispatchTimer_create(ZelDispatch_getGlobalQueue(ZelDispatchPriority_Default));
	ZelDispatchTimer_setEventHandler(newTimer, [newTimer] {
		// A notice that comes from now on makes a new timer, so none is lost;
		// the list is read after that, so it holds every change noticed so far.
		{
			std::lock_guard<std::mutex> lock(timerMutex);
			if (timer == newTimer)
				timer = nullptr;
		}
		ZelDispatchTimer_cancel(newTimer);
		ZelScreen_callbacks().fire(ZelScreen_getList());
	});
	ZelDispatchTimer_setCancelHandler(newTimer, [newTimer] { ZelDispatch_release(newTimer); });
	ZelDispatchTimer_setTimer(newTimer, ZelDispatch_time(ZelDispatchTimeNow, debounceNanoseconds), 0, debounceLeewayNanoseconds);
	timer = newTimer;
	ZelDispatchTimer_resume(newTimer);
}

/// A reconfiguration notice as the screen source delivers it: logged for the
/// display it concerns, then debounced into one firing of the triggers.
void ZelScreen_reconfiguration(uint32_t displayId, uint32_t flags)
{
	// The begin-configuration notice (1) comes before the change; only the end counts.
	if (flags == 0 || flags == 1)
		return;
	std::string flagNames = zel::input::describeReconfigurationFlags(flags);
	ZelList_ZelScreen list = ZelScreen_getList();
	ZelList_ZelScreen_retain(list);
	uint64_t count = ZelListGetCount_ZelScreen(list);
	for (uint64_t i = 1; i <= count; ++i)
	{
		ZelScreen item = ZelListGetValue_ZelScreen(list, i);
		if (item.id == displayId)
			ZEL_LOG("Display \"%s\": %s", item.name ? item.name : "", flagNames.c_str());
	}
	ZelList_ZelScreen_release(list);
	debounce();
}

}

ZEL_TYPE_MODULE_DETAILS(ZelScreen, "Screen", "Information about a display screen.", "[]",
						"[\"ZelBoolean\",\"ZelInteger\",\"ZelPoint2d\",\"ZelScreenCommon\",\"ZelText\"]")

ZEL_MODULE_DETAILS(ZelScreenCommon,
				   "{\"title\":\"ZelScreenCommon\",\"keywords\":[],\"version\":\"1.0.0\",\"dependencies\":[\"ZelApp\","
				   "\"ZelOsStatus\",\"ZelPnpId\",\"ZelScreen\",\"ZelList_ZelScreen\"]}")

extern "C" const char *ZelScreen_cStringForType(ZelScreenType type)
{
	return type <= ZelScreenType_MatchName ? typeNames[type] : typeNames[0];
}

extern "C" ZelScreenType ZelScreen_typeFromCString(const char *text)
{
	if (!text)
		return ZelScreenType_Active;
	for (uint32_t type = 0; type <= ZelScreenType_MatchName; ++type)
		if (strcmp(text, typeNames[type]) == 0)
			return static_cast<ZelScreenType>(type);
	return ZelScreenType_Active;
}

namespace
{
/// The type as its name: a JSON string (anything else reads as the active screen).
ZelScreenType readType(json_object *json)
{
	return ZelScreen_typeFromCString(json_object_is_type(json, json_type_string) ? json_object_get_string(json) : nullptr);
}
json_object *writeType(ZelScreenType type)
{
	return json_object_new_string(ZelScreen_cStringForType(type));
}
ZelText makeEmptyName()
{
	return ZelText_make("");
}
bool selectsById(const ZelScreen &screen)
{
	return screen.type == ZelScreenType_MatchId;
}
bool selectsByName(const ZelScreen &screen)
{
	return screen.type == ZelScreenType_MatchName;
}

using Type = zel::type::Kind<ZelScreenType, readType, writeType>;
using Integer = zel::type::kind::Integer;
using Name = ZEL_HANDLE_KIND(ZelText);
using Point = ZEL_VALUE_KIND(ZelPoint2d);
using Flag = zel::type::kind::PlainBoolean<bool>;
using Mirrored = zel::type::kind::PlainBoolean<ZelBoolean>;
constexpr int equal = zel::type::equalityOnly;
// The JSON form is the selector: its type, the id or name it matches, and
// whether it is mirrored. Screens are ordered by id; equality also looks at
// the realized display's name, geometry and resolution.
constexpr zel::type::Structure screenStructure{
	// member, JSON key, default, comparison rank, options, written when
	zel::type::field<Type>(&ZelScreen::type, "type", ZelScreenType_Active),
	zel::type::field<Integer>(&ZelScreen::id, "id", -1, 1, 0, selectsById),
	zel::type::field<Integer>(&ZelScreen::displayMask, nullptr, -1),
	zel::type::field<Name>(&ZelScreen::name, "name", zel::type::madeBy(makeEmptyName), equal, 0, selectsByName),
	zel::type::field<Flag>(&ZelScreen::isRealized, nullptr, false, equal),
	zel::type::field<Point>(&ZelScreen::topLeft, nullptr, ZelPoint2d{0, 0}, equal),
	zel::type::field<Integer>(&ZelScreen::width, nullptr, 0, equal),
	zel::type::field<Integer>(&ZelScreen::height, nullptr, 0, equal),
	zel::type::field<Integer>(&ZelScreen::dpiHorizontal, nullptr, 0, equal),
	zel::type::field<Integer>(&ZelScreen::dpiVertical, nullptr, 0, equal),
	zel::type::field<Mirrored>(&ZelScreen::isMirrored, "isMirrored", 0, equal),
};
}

ZEL_STRUCTURE_DEFINE(ZelScreen, screenStructure)

extern "C" char *ZelScreen_getSummary(ZelScreen screen)
{
	if (screen.isRealized)
		return zel::type::formatText("<div>Screen \"%s\"%s</div>\n<div>%lld x %lld points</div>\n<div>%lld x %lld DPI</div>",
									 screen.name ? screen.name : "", screen.isMirrored ? " (mirrored)" : "",
									 static_cast<long long>(screen.width), static_cast<long long>(screen.height),
									 static_cast<long long>(screen.dpiHorizontal), static_cast<long long>(screen.dpiVertical));
	switch (screen.type)
	{
	case ZelScreenType_Active:
		return zel::type::copyText("The screen with the active window.");
	case ZelScreenType_Primary:
		return zel::type::copyText("The primary screen (with the menu bar).");
	case ZelScreenType_Secondary:
		return zel::type::copyText("A secondary screen.");
	case ZelScreenType_MatchId:
		return zel::type::formatText("Screen #%lld", static_cast<long long>(screen.id));
	case ZelScreenType_MatchName:
		return zel::type::formatText("The first screen whose name contains \"%s\"", screen.name ? screen.name : "");
	}
	return zel::type::copyText("Unknown");
}

extern "C" ZelList_ZelScreen ZelScreen_getList(void)
{
	ZelList_ZelScreen list = ZelListCreate_ZelScreen();
	std::vector<zel::screen::Display> displays;
	if (!readDisplays(displays))
	{
		logListError();
		return list;
	}
	for (size_t i = 0; i < displays.size(); ++i)
		ZelListAppendValue_ZelScreen(list, ZelScreen_makeFromNSScreen(displays, i));
	return list;
}

extern "C" ZelScreen ZelScreen_getActive(void)
{
	ZelApp_init(false);
	std::function<int64_t()> provider;
	{
		std::lock_guard<std::mutex> lock(activeMutex);
		provider = activeProvider();
	}
	if (!provider)
		return ZelScreen_getPrimary();
	// No focused window on any screen counts as display 0.
	int64_t id = provider();
	return ZelScreen_makeFromCGDirectDisplay(id < 0 ? 0 : id);
}

extern "C" ZelScreen ZelScreen_getPrimary(void)
{
	std::vector<zel::screen::Display> displays;
	readDisplays(displays);
	if (displays.empty())
		return ZelScreen_makeFromCGDirectDisplay(0);
	return ZelScreen_makeFromNSScreen(displays, 0);
}

extern "C" ZelScreen ZelScreen_getSecondary(void)
{
	std::vector<zel::screen::Display> displays;
	if (!readDisplays(displays))
	{
		logListError();
		return ZelScreen_getPrimary();
	}
	if (displays.size() < 2)
		return unrealizedScreen(ZelScreenType_MatchName);
	return ZelScreen_makeFromNSScreen(displays, 1);
}

extern "C" bool ZelScreen_realize(ZelScreen screen, ZelScreen *realized)
{
	if (!realized)
		return false;
	if (screen.isRealized)
	{
		*realized = screen;
		realized->name = ZelText_make(screen.name);
		return true;
	}
	switch (screen.type)
	{
	case ZelScreenType_Active:
		*realized = ZelScreen_getActive();
		return true;
	case ZelScreenType_Primary:
		*realized = ZelScreen_getPrimary();
		return true;
	case ZelScreenType_Secondary:
		*realized = ZelScreen_getSecondary();
		return true;
	case ZelScreenType_MatchId:
	case ZelScreenType_MatchName:
		break;
	default:
		return false;
	}
	if (screen.type == ZelScreenType_MatchName && !screen.name)
		return false;
	ZelList_ZelScreen list = ZelScreen_getList();
	ZelList_ZelScreen_retain(list);
	bool found = false;
	uint64_t count = ZelListGetCount_ZelScreen(list);
	for (uint64_t i = 1; i <= count && !found; ++i)
	{
		ZelScreen item = ZelListGetValue_ZelScreen(list, i);
		bool matches = screen.type == ZelScreenType_MatchName ? strstr(item.name ? item.name : "", screen.name) != nullptr
															  : item.id == screen.id;
		if (matches)
		{
			*realized = item;
			realized->type = ZelScreenType_MatchId;
			realized->name = ZelText_make(item.name);
			found = true;
		}
	}
	ZelList_ZelScreen_release(list);
	return found;
}

extern "C" bool ZelScreen_getNSScreen(ZelScreen screen, ZelScreen *platformScreen)
{
	ZelScreen realized;
	if (!platformScreen || !ZelScreen_realize(screen, &realized))
		return false;
	// Held for the search, and freed after it.
	ZelScreen_retain(realized);
	bool found = false;
	std::vector<zel::screen::Display> displays;
	readDisplays(displays);
	for (size_t i = 0; i < displays.size() && !found; ++i)
		if (static_cast<int64_t>(displays[i].id) == realized.id)
		{
			*platformScreen = ZelScreen_makeFromNSScreen(displays, i);
			found = true;
		}
	ZelScreen_release(realized);
	return found;
}

extern "C" void ZelScreen_use(void)
{
	std::lock_guard<std::mutex> lock(useMutex);
	if (ZelScreen_useCount.fetch_add(1) == 0)
	{
		ZelApp_init(false);
		zel::screen::currentSource()->watch(ZelScreen_reconfiguration);
	}
}

extern "C" void ZelScreen_disuse(void)
{
	std::lock_guard<std::mutex> lock(useMutex);
	int32_t count = ZelScreen_useCount.load();
	do
	{
		if (count <= 0)
		{
			ZEL_LOG_ERROR("Unbalanced ZelScreen_use() / _disuse() calls.");
			return;
		}
	} while (!ZelScreen_useCount.compare_exchange_weak(count, count - 1));
	if (count == 1)
		zel::screen::currentSource()->unwatch();
}

extern "C" void ZelScreen_addDevicesChangedTriggers(ZelScreen_DevicesChangedTrigger trigger)
{
	if (!trigger)
		return;
	ZelScreen_callbacks().addTrigger(trigger);
	// Held around the call, so a list the trigger does not keep is freed.
	ZelList_ZelScreen list = ZelScreen_getList();
	ZelList_ZelScreen_retain(list);
	trigger(list);
	ZelList_ZelScreen_release(list);
}

extern "C" void ZelScreen_removeDevicesChangedTriggers(ZelScreen_DevicesChangedTrigger trigger)
{
	ZelScreen_callbacks().removeTrigger(trigger);
}

namespace zel::input
{

std::function<int64_t()> setActiveDisplayProvider(std::function<int64_t()> provider)
{
	std::lock_guard<std::mutex> lock(activeMutex);
	std::swap(activeProvider(), provider);
	return provider;
}

bool getScreenAt(double x, double y, ZelScreen *screen)
{
	std::vector<zel::screen::Display> displays;
	readDisplays(displays);
	for (size_t i = 0; i < displays.size(); ++i)
	{
		const zel::screen::Display &d = displays[i];
		double left = d.x - displays.front().x, top = d.y - displays.front().y;
		if (x >= left && x < left + d.width && y >= top && y < top + d.height)
		{
			*screen = ZelScreen_makeFromNSScreen(displays, i);
			return true;
		}
	}
	return false;
}

std::string describeReconfigurationFlags(uint32_t flags)
{
	static const struct
	{
		uint32_t flag;
		const char *name;
	} names[] = {
		{zel::screen::ChangeFlag_Moved, "moved"},
		{zel::screen::ChangeFlag_SetMain, "set main"},
		{zel::screen::ChangeFlag_SetMode, "set mode"},
		{zel::screen::ChangeFlag_Added, "added"},
		{zel::screen::ChangeFlag_Removed, "removed"},
		{zel::screen::ChangeFlag_Enabled, "enabled"},
		{zel::screen::ChangeFlag_Disabled, "disabled"},
		{zel::screen::ChangeFlag_Mirrored, "mirrored"},
		{zel::screen::ChangeFlag_Unmirrored, "unmirrored"},
		{zel::screen::ChangeFlag_DesktopShapeChanged, "desktop shape changed"},
	};
	std::string text;
	for (const auto &entry : names)
		if (flags & entry.flag)
		{
			if (!text.empty())
				text += ", ";
			text += entry.name;
		}
	return text;
}

}
