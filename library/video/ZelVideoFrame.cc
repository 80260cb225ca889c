/*
 * Two member tables drive the frame's value functions. One goes to the macro that defines the
 * ordinary set, the other serves only the interprocess JSON. Both share the time rows, so the two
 * JSON forms differ in the image alone.
 */
#include "ZelVideoFrame.h"

#include "ZelImageJson.h"
#include "ZelStructure.h"

#include <cstdlib>

ZEL_TYPE_MODULE_DETAILS(ZelVideoFrame, "Video Frame", "A decoded movie picture with its time.", "[]",
						"[\"ZelImage\",\"ZelReal\"]")

namespace
{
using Image = ZEL_HANDLE_KIND(ZelImage);
/// The image in its interprocess form, for that JSON form only.
using InterprocessImage = zel::type::Kind<ZelImage, ZelImage_makeFromJson, ZelImage_getInterprocessJson>;
using Real = zel::type::kind::Real;
// Frames are ordered by time, then duration, then image.
constexpr auto timestampRow = zel::type::field<Real>(&ZelVideoFrame::timestamp, "timestamp", 0, 1);
// At equal timestamps of 2.0, a duration of 0.03 sorts before 0.04 whatever the images are.
constexpr auto durationRow = zel::type::field<Real>(&ZelVideoFrame::duration, "duration", 0, 2);
constexpr zel::type::Structure videoFrameStructure{
	// member, JSON key, default, comparison rank
	zel::type::field<Image>(&ZelVideoFrame::image, "image", nullptr, 3),
	timestampRow,
	durationRow,
};
// No ranks are given because this table only writes JSON and takes no part in comparisons.
constexpr zel::type::Structure interprocessStructure{
	zel::type::field<InterprocessImage>(&ZelVideoFrame::image, "image", nullptr),
	timestampRow,
	durationRow,
};
}

ZEL_STRUCTURE_DEFINE(ZelVideoFrame, videoFrameStructure)

extern "C" ZelVideoFrame ZelVideoFrame_make(ZelImage image, ZelReal timestamp, ZelReal duration)
{
	return ZelVideoFrame{image, timestamp, duration};
}

extern "C" json_object *ZelVideoFrame_getInterprocessJson(ZelVideoFrame value)
{
	return zel::type::getJson<interprocessStructure>(value);
}

extern "C" char *ZelVideoFrame_getInterprocessString(ZelVideoFrame value)
{
	return zel::type::makeJsonText(ZelVideoFrame_getInterprocessJson(value));
}

extern "C" char *ZelVideoFrame_getSummary(ZelVideoFrame value)
{
	char *imageSummary = ZelImage_getSummary(value.image);
	// Rounding affects the shown text only: a timestamp of 1.23456 reads 1.235.
	char *summary = zel::type::formatText("%s<br />Timestamp: <tt>%.3f</tt> seconds<br />Frame duration: <tt>%.3f</tt> seconds",
										  imageSummary, value.timestamp, value.duration);
	// The image's summary is already copied into the new text; the returned text is the caller's
	// to free.
	free(imageSummary);
	return summary;
}
