#pragma once
/**
 * ZelVideoFrame: one decoded picture with its presentation time and duration.
 *
 * A value type (ZelTypeConvention.h) passed by value. The frame holds a
 * reference to its image only through ZelVideoFrame_retain; a holder retains
 * the frame it keeps and releases it when it drops it. ZelVideoFrame_make and
 * _makeFromJson do not retain the image.
 *
 * The JSON form holds the image in its own JSON form (ZelImageJson.h):
 * {"image": {"pointer": address}, "timestamp", "duration"}. Writing takes no
 * reference, so a text that is never read back keeps no image alive; reading
 * honours an address only when this process wrote it for a live image, and
 * the parsed JSON holds the image until it is freed. The interprocess form
 * holds the image's surface form ({"ioSurface", "pixelsWide", "pixelsHigh",
 * "scaleFactor"}), which a reader turns into an image of its own.
 *
 * Threads: any function from any thread (the interprocess form draws in the
 * shared GL context). Nothing fails; unreadable JSON gives a frame with no
 * image and zeros; only a refused image reference is logged.
 */

#include "ZelImage.h"
#include "ZelReal.h"
#include "ZelTypeConvention.h"

struct ZelVideoFrame
{
	ZelImage image;     ///< may be NULL
	ZelReal timestamp;  ///< seconds from the start of the movie
	ZelReal duration;   ///< how long the frame shows, in seconds
};

ZEL_MODULE_DETAILS_DECLARE(ZelVideoFrame)

extern "C" {

ZelVideoFrame ZelVideoFrame_make(ZelImage image, ZelReal timestamp, ZelReal duration);
ZelVideoFrame ZelVideoFrame_makeFromJson(json_object *json);
json_object *ZelVideoFrame_getJson(ZelVideoFrame value);
/// As _getJson with the image in its interprocess form (JSON null for no image or a failed draw).
json_object *ZelVideoFrame_getInterprocessJson(ZelVideoFrame value);
char *ZelVideoFrame_getString(ZelVideoFrame value);
char *ZelVideoFrame_getInterprocessString(ZelVideoFrame value);
/// The image's summary, then the timestamp and the duration with three decimals.
char *ZelVideoFrame_getSummary(ZelVideoFrame value);
/// Timestamps and durations within 0.00001 (ZelReal_areEqual), and equal images.
bool ZelVideoFrame_areEqual(ZelVideoFrame a, ZelVideoFrame b);
/// By timestamp, then duration (exactly), then image.
bool ZelVideoFrame_isLessThan(ZelVideoFrame a, ZelVideoFrame b);
void ZelVideoFrame_retain(ZelVideoFrame value);
void ZelVideoFrame_release(ZelVideoFrame value);

}
