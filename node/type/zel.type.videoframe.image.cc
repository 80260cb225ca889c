#include "ZelNodeClass.h"
#include "ZelTypeEntries.h"

ZEL_CLASS_DETAILS(zel_type_videoframe_image, "Convert Frame to Image", "1.0.0", ",\"node\":{\"exampleCompositions\":[]}")

// The frame's image, unretained (the output port retains it); time stamp and duration are dropped.
extern "C" void zel_type_videoframe_image__nodeEvent(ZelVideoFrame frame, ZelImage *image)
{
	*image = frame.image;
}
