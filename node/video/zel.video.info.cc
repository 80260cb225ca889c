#include "ZelNodeClass.h"
#include "ZelVideoClasses.h"

#include "ZelModuleLog.h"

ZEL_CLASS_DETAILS(zel_video_info, "Get Movie Info", "2.0.2",
				  ",\"dependencies\":[\"ZelVideo\",\"ZelUrl\"],\"node\":{\"exampleCompositions\":[]}")

// Opens the movie only to read its duration (waiting at most 10 s for it to be
// ready); the last release destroys the player. An empty url leaves the output
// as it was; a movie that does not open gives 0 (never the previous movie's
// duration) and is logged by name once.
extern "C" void zel_video_info__nodeEvent(ZelText url, ZelReal *duration)
{
	if (ZelText_length(url) == 0)
		return;
	ZelVideo player = ZelVideo_make(url, ZelVideoOptimization_Auto);
	if (!player)
	{
		zel::node::video::logUnopenedMovie(url, ZEL_FILE_STEM, __func__);
		*duration = 0;
		return;
	}
	zel::node::video::openedMovie(url);
	ZelRetain(player);
	*duration = zel::node::video::finiteSeconds(ZelVideo_getDuration(player));
	ZelRelease(player);
}
