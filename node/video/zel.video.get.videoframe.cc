#include "ZelNodeClass.h"
#include "ZelVideoEntries.h"

ZEL_CLASS_DETAILS(zel_video_get_videoframe, "Get Frame Values (Video)", "1.0.0", ",\"node\":{\"exampleCompositions\":[]}")

// The image goes out unretained (its port retains it); the frame's duration is not passed on.
extern "C" void zel_video_get_videoframe__nodeEvent(ZelVideoFrame videoFrame, ZelImage *image, ZelReal *timestamp)
{
	*image = videoFrame.image;
	*timestamp = videoFrame.timestamp;
}
