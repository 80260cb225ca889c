#pragma once
/**
 * Type-conversion classes (ZelNodeClass.h): an integer into a 2D point on the
 * x axis, an integer into a real, a text into an integer, a video frame into
 * its image. Stateless; none logs.
 */

#include "ZelImage.h"
#include "ZelInteger.h"
#include "ZelPoint2d.h"
#include "ZelReal.h"
#include "ZelText.h"
#include "ZelVideoFrame.h"

extern "C" {

void zel_type_integer_point2d_x__nodeEvent(ZelInteger x, ZelPoint2d *point2d);
void zel_type_integer_real__nodeEvent(ZelInteger integer, ZelReal *real);
void zel_type_text_integer__nodeEvent(ZelText text, ZelInteger *integer);
void zel_type_videoframe_image__nodeEvent(ZelVideoFrame frame, ZelImage *image);

}
