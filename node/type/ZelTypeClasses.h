#pragma once
/**
 * Type-conversion classes (ZelNodeClass.h): an integer into a 2D point on the
 * x axis, an integer into a real, a text into an integer, a video frame into
 * its image. Stateless; none logs.
 *
 * The entry points are declared from the classes' signatures in the generated
 * ZelTypeEntries.h, which includes this header: their code and their callers include that.
 */

#include "ZelImage.h"
#include "ZelInteger.h"
#include "ZelPoint2d.h"
#include "ZelReal.h"
#include "ZelText.h"
#include "ZelVideoFrame.h"

