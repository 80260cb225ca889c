/*
 * Writes the image that ZelImage_get answers straight to the output, without retaining it here.
 */
#include "ZelImageEntries.h"
#include "ZelNodeClass.h"

#include "ZelImageGet.h"

ZEL_CLASS_DETAILS(zel_image_fetch, "Fetch Image", "2.1.0",
				  ",\"dependencies\":[\"ZelImageGet\"],\"node\":{\"exampleCompositions\":[]}")

extern "C" void zel_image_fetch__nodeEvent(ZelText url, ZelImage *image)
{
	*image = ZelImage_get(url);
}
