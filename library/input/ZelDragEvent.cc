/*
 * Builds drag events and describes their JSON form and comparison through one structure table.
 * makeDragEvent turns dropped paths into a new URL list, then hands it to ZelDragEvent_make
 * without retaining it.
 */
#include "ZelDragEvent.h"

#include "ZelHeap.h"
#include "ZelStructure.h"
#include "ZelText.h"

ZEL_TYPE_MODULE_DETAILS(ZelDragEvent, "Drag Event", "Information about an in-progress or completed file drag.", "[]",
						"[\"ZelPoint2d\",\"ZelUrl\",\"ZelList_ZelUrl\"]")

namespace
{
using Point = ZEL_VALUE_KIND(ZelPoint2d);
using Urls = ZEL_HANDLE_KIND(ZelList_ZelUrl);
// The ranks compare position before urls. A missing list is left out of the JSON, while position
// is written even at (0, 0).
constexpr zel::type::Structure dragEventStructure{
	// member, JSON key, default, comparison rank, options
	zel::type::field<Point>(&ZelDragEvent::position, "position", ZelPoint2d{0, 0}, 1),
	zel::type::field<Urls>(&ZelDragEvent::urls, "urls", nullptr, 2, zel::type::OmittedAtDefault),
};
}

ZEL_STRUCTURE_DEFINE(ZelDragEvent, dragEventStructure)

extern "C" ZelDragEvent ZelDragEvent_make(ZelPoint2d position, ZelList_ZelUrl urls)
{
	return ZelDragEvent{position, urls};
}

extern "C" char *ZelDragEvent_getSummary(ZelDragEvent event)
{
	char *urls = ZelList_ZelUrl_getSummary(event.urls);
	// The list's summary is copied into the new text, so it can be freed before returning; the
	// caller owns the result.
	char *summary = zel::type::formatText("%g,%g<br>%s", event.position.x, event.position.y, urls);
	free(urls);
	return summary;
}

namespace zel::input
{

ZelDragEvent makeDragEvent(ZelPoint2d position, const std::vector<std::string> &paths)
{
	ZelList_ZelUrl urls = ZelListCreate_ZelUrl();
	for (const std::string &path : paths)
	{
		ZelText text = ZelText_make(path.c_str());
		// The new text starts at count 0. This retain keeps it alive through the normalization and
		// the append, and the release below drops that hold.
		ZelRetain(text);
		ZelUrl url = ZelUrl_normalize(text, 0);
		ZelListAppendValue_ZelUrl(urls, url);
		ZelRelease(text);
	}
	return ZelDragEvent_make(position, urls);
}

}
