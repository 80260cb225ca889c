#pragma once
/**
 * ZelVideoFrame: one decoded picture with its presentation time and duration.
 *
 * A value type (ZelTypeConvention.h) passed by value. The frame holds a
 * reference to its image only through ZelVideoFrame_retain; a holder retains
 * the frame it keeps and releases it when it drops it. ZelVideoFrame_make and
 * _makeFromJson do not retain the image.
 *
 * The JSON form names the image in-process: {"image": {"pointer": address},
 * "timestamp", "duration"}; the image is retained for the JSON's reader, and
 * an address is honoured on reading only when this process handed it out for
 * a live image (ZelRuntimeHandles.h).
 *
 * Threads: any function from any thread. Nothing fails; unreadable JSON gives
 * a frame with no image and zeros. Nothing logs.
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
/// As _getJson with the image in its interprocess form (JSON null while images have none).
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
