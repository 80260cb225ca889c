#include "ZelNodeClass.h"
#include "ZelScreenClasses.h"

ZEL_CLASS_DETAILS(zel_screen_get, "Get Screen Values", "1.3.0", ",\"node\":{\"exampleCompositions\":[]}")

extern "C" void zel_screen_get__nodeEvent(ZelScreen screen, ZelText *name, ZelPoint2d *topLeft, ZelInteger *width, ZelInteger *height,
										  ZelInteger *dpiHorizontal, ZelInteger *dpiVertical, ZelBoolean *mirrored)
{
	ZelScreen realized = screen;
	ZelScreen source = ZelScreen_realize(screen, &realized) ? realized : screen;
	*name = source.name;
	*topLeft = source.topLeft;
	*width = source.width;
	*height = source.height;
	*dpiHorizontal = source.dpiHorizontal;
	*dpiVertical = source.dpiVertical;
	*mirrored = source.isMirrored;
}
