/*
 * Treats a window pointer as a value that can be counted, turned into JSON and back, and queried.
 * Writing JSON records the address in a mutex-guarded set, and parsing accepts only addresses
 * still in it. Size, position and screen come from the window's cached content rectangle, whose y
 * runs up from the bottom and is flipped where a top-left origin is needed.
 */
#include "ZelWindowReference.h"

#include "ZelHeap.h"
#include "ZelList_ZelScreen.h"
#include "ZelWindowPlatform.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>

namespace
{
std::mutex serializedMutex;
std::unordered_set<const void *> serialized;  ///< live windows this process wrote as JSON

ZelGraphicsWindow *windowOf(ZelWindowReference value)
{
	return static_cast<ZelGraphicsWindow *>(value);
}
}

void zel::window::forgetSerializedWindow(const void *window)
{
	std::lock_guard<std::mutex> lock(serializedMutex);
	// Once freed, the address may be given to a new object, which an old number must not reach.
	// Erasing an address that was never recorded does nothing.
	serialized.erase(window);
}

ZelWindowReference ZelWindowReference_make(ZelGraphicsWindow *window)
{
	return window;
}

json_object *ZelWindowReference_getJson(ZelWindowReference value)
{
	if (!value)
		return nullptr;
	{
		std::lock_guard<std::mutex> lock(serializedMutex);
		// Recorded before the number leaves this function, so it can be parsed at once; a repeat
		// leaves the set unchanged.
		serialized.insert(value);
	}
	json_object *json = json_object_new_object();
	json_object_object_add(json, "pointer", json_object_new_int64(int64_t(reinterpret_cast<intptr_t>(value))));
	return json;
}

json_object *ZelWindowReference_getInterprocessJson(ZelWindowReference value)
{
	return ZelWindowReference_getJson(value);
}

ZelWindowReference ZelWindowReference_makeFromJson(json_object *json)
{
	json_object *pointer = nullptr;
	if (!json || !json_object_is_type(json, json_type_object) || !json_object_object_get_ex(json, "pointer", &pointer)
		|| !json_object_is_type(pointer, json_type_int))
		return nullptr;
	void *candidate = reinterpret_cast<void *>(intptr_t(json_object_get_int64(pointer)));
	std::lock_guard<std::mutex> lock(serializedMutex);
	// The number is only compared, never followed, so an unknown one gives none. The result
	// carries no new reference: a caller that keeps it must retain it.
	return serialized.count(candidate) ? candidate : nullptr;
}

char *ZelWindowReference_getString(ZelWindowReference value)
{
	json_object *json = ZelWindowReference_getJson(value);
	// The text belongs to the JSON object, so it is copied before json_object_put frees it; the
	// caller frees the copy. json_object_put accepts the NULL that none gives.
	char *text = strdup(json ? json_object_to_json_string_ext(json, JSON_C_TO_STRING_PLAIN) : "null");
	json_object_put(json);
	return text;
}

char *ZelWindowReference_getInterprocessString(ZelWindowReference value)
{
	return ZelWindowReference_getString(value);
}

char *ZelWindowReference_getSummary(ZelWindowReference value)
{
	if (!value)
		return ZelText_format("No window");
	return ZelText_format("Title: \u201c%s\u201d", windowOf(value)->getTitle().c_str());
}

void ZelWindowReference_retain(ZelWindowReference value)
{
	ZelRetain(value);
}

void ZelWindowReference_release(ZelWindowReference value)
{
	ZelRelease(value);
}

void ZelWindowReference_getContentSize(ZelWindowReference value, ZelInteger *width, ZelInteger *height, float *backingScaleFactor)
{
	ZelPlatformRect rect;
	float scale = 0;
	if (value)
	{
		rect = windowOf(value)->getContentRectCached();
		scale = windowOf(value)->getBackingScaleFactorCached();
	}
	// Each output may be NULL. A content area of 640 x 360 points at scale 2 gives 1280 x 720.
	if (width)
		*width = ZelInteger(rect.width * scale);
	if (height)
		*height = ZelInteger(rect.height * scale);
	if (backingScaleFactor)
		*backingScaleFactor = scale;
}

ZelReal ZelWindowReference_getAspectRatio(ZelWindowReference value)
{
	ZelInteger width = 0, height = 0;
	ZelWindowReference_getContentSize(value, &width, &height, nullptr);
	// Zero height, as for none, gives 0 instead of a division by zero.
	return height ? double(width) / double(height) : 0;
}

ZelPoint2d ZelWindowReference_getPosition(ZelWindowReference value)
{
	if (!value)
		return ZelPoint2d_make(0, 0);
	ZelPlatformRect rect = windowOf(value)->getContentRectCached();
	double primaryHeight = ZelWindowPlatform_getPrimaryScreenFrame().height;
	// On a primary screen 1080 high, a content area 600 high at y 200 has its top at 1080 - 600 -
	// 200 = 280.
	return ZelPoint2d_make(float(rect.x), float(primaryHeight - rect.height - rect.y));
}

ZelBoolean ZelWindowReference_isFocused(ZelWindowReference value)
{
	return value && windowOf(value)->isFocusedCached();
}

ZelBoolean ZelWindowReference_isFullscreen(ZelWindowReference value)
{
	return value && windowOf(value)->isFullScreen();
}

ZelScreen ZelWindowReference_getScreen(ZelWindowReference value)
{
	if (!value)
		return ZelScreen_getActive();
	// The screen holding the window's centre, in the global display space (top-left origin, y down).
	ZelPlatformRect rect = windowOf(value)->getContentRectCached();
	double primaryHeight = ZelWindowPlatform_getPrimaryScreenFrame().height;
	ZelScreen screen;
	// With x 100, width 800, y 200, height 600 and a primary height of 1080, the point tested is
	// (500, 580). A centre on no screen falls back to the primary one.
	if (zel::input::getScreenAt(rect.x + rect.width / 2, primaryHeight - rect.y - rect.height / 2, &screen))
		return screen;
	return ZelScreen_getPrimary();
}

void ZelWindowReference_addDragCallbacks(ZelWindowReference value, ZelGraphicsWindow_DragTrigger entered,
	ZelGraphicsWindow_DragTrigger movedTo, ZelGraphicsWindow_DragTrigger completed, ZelGraphicsWindow_DragTrigger exited)
{
	if (value)
		windowOf(value)->addDragCallbacks(entered, movedTo, completed, exited);
}

void ZelWindowReference_removeDragCallbacks(ZelWindowReference value, ZelGraphicsWindow_DragTrigger entered,
	ZelGraphicsWindow_DragTrigger movedTo, ZelGraphicsWindow_DragTrigger completed, ZelGraphicsWindow_DragTrigger exited)
{
	if (value)
		windowOf(value)->removeDragCallbacks(entered, movedTo, completed, exited);
}
