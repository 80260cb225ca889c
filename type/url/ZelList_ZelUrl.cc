/*
 * Expands the generic list's full set of definitions for URLs, with element functions that mostly
 * forward to ZelUrl's own.
 */
#include "ZelList_ZelUrl.h"

#include "ZelGenericListDefinition.h"

namespace
{

struct ZelList_ZelUrl_Element
{
	using Element = ZelUrl;
	static constexpr auto retain = &ZelUrl_retain;
	static constexpr auto release = &ZelUrl_release;
	static ZelUrl makeFromJson(json_object *json)
	{
		// Without JSON the element is the shared empty text, so nothing is allocated.
		return json ? ZelUrl_makeFromJson(json) : zel::text::sharedEmptyText();
	}
	static constexpr auto getJson = &ZelUrl_getJson;
	static constexpr auto getSummary = &ZelUrl_getSummary;
	static constexpr auto destroy = &ZelListDestroy_ZelUrl;
	static constexpr auto areEqual = &ZelUrl_areEqual;
	static constexpr auto isLessThan = &ZelUrl_isLessThan;
};

}

ZEL_LIST_DEFINE_FULL_WITH_ELEMENT(ZelUrl, ZelList_ZelUrl_Element, "URL")
