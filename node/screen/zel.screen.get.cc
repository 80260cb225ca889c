/*
 * Resolves a screen value to a display and writes out its fields. When the result has no width and
 * no display is listed, fixed fallback values are written in their place.
 */
#include "ZelNodeClass.h"
#include "ZelScreenEntries.h"

#include "ZelList_ZelScreen.h"
#include "ZelModuleLog.h"

ZEL_CLASS_DETAILS(zel_screen_get, "Get Screen Values", "1.3.0", ",\"node\":{\"exampleCompositions\":[]}")

namespace
{
// The screen that stands in when the window system reports none, so that
// whatever is sized from it (the windows at launch) gets a usable size.
constexpr ZelInteger fallbackWidth = 1920;
constexpr ZelInteger fallbackHeight = 1080;
constexpr ZelInteger fallbackDpi = 72;

bool noScreenReported()
{
	ZelList_ZelScreen screens = ZelScreen_getList();
	// Held while it is counted; the release below balances this retain.
	ZelList_ZelScreen_retain(screens);
	bool none = ZelListGetCount_ZelScreen(screens) == 0;
	ZelList_ZelScreen_release(screens);
	return none;
}
}

extern "C" void zel_screen_get__nodeEvent(ZelScreen screen, ZelText *name, ZelPoint2d *topLeft, ZelInteger *width, ZelInteger *height,
										  ZelInteger *dpiHorizontal, ZelInteger *dpiVertical, ZelBoolean *mirrored)
{
	ZelScreen realized = screen;
	// When nothing matches, the screen is used as it came.
	ZelScreen source = ZelScreen_realize(screen, &realized) ? realized : screen;
	*name = source.name;
	// The width is tested first, so the display list is read only for a screen without a positive
	// width. The name has already been written and stays the source's own.
	if (source.width <= 0 && noScreenReported())
	{
		ZEL_LOG_WARNING("No screen is reported; using a %lldx%lld screen at %lld dpi.", (long long)fallbackWidth,
						(long long)fallbackHeight, (long long)fallbackDpi);
		*topLeft = ZelPoint2d{0, 0};
		*width = fallbackWidth;
		*height = fallbackHeight;
		*dpiHorizontal = *dpiVertical = fallbackDpi;
		*mirrored = false;
		return;
	}
	*topLeft = source.topLeft;
	*width = source.width;
	*height = source.height;
	*dpiHorizontal = source.dpiHorizontal;
	*dpiVertical = source.dpiVertical;
	*mirrored = source.isMirrored;
}
