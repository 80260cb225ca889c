#include "ZelNodeClass.h"
#include "ZelVideoClasses.h"

ZEL_CLASS_DETAILS(zel_video_info, "Get Movie Info", "2.0.2",
				  ",\"dependencies\":[\"ZelVideo\",\"ZelUrl\"],\"node\":{\"exampleCompositions\":[]}")

// Opens the movie only to read its duration (waiting at most 10 s for it to be
// ready); the last release destroys the player. A movie that does not open
// leaves the output as it was.
extern "C" void zel_video_info__nodeEvent(ZelText url, ZelReal *duration)
{
	ZelVideo player = ZelVideo_make(url, ZelVideoOptimization_Auto);
	if (!player)
		return;
	ZelRetain(player);
	*duration = ZelVideo_getDuration(player);
	ZelRelease(player);
}
