#include "ZelList_ZelUrl.h"

#include "ZelGenericListDefinition.h"

#include <cstdlib>

namespace
{

/// The empty URL handed out for a missing element: one text for the process,
/// registered as a singleton, so callers that drop it without a release leak
/// nothing and callers that do release it free nothing.
ZelUrl sharedEmptyUrl()
{
	static ZelUrl empty = []
	{
		char *url = static_cast<char *>(calloc(1, 1));
		ZelRegisterSingleton(url);
		return url;
	}();
	return empty;
}

struct ZelList_ZelUrl_Element
{
	using Element = ZelUrl;
	static constexpr auto retain = &ZelUrl_retain;
	static constexpr auto release = &ZelUrl_release;
	static ZelUrl makeFromJson(json_object *json)
	{
		return json ? ZelUrl_makeFromJson(json) : sharedEmptyUrl();
	}
	static constexpr auto getJson = &ZelUrl_getJson;
	static constexpr auto getSummary = &ZelUrl_getSummary;
	static constexpr auto destroy = &ZelListDestroy_ZelUrl;
	static constexpr auto areEqual = &ZelUrl_areEqual;
	static constexpr auto isLessThan = &ZelUrl_isLessThan;
};

}

ZEL_LIST_DETAIL_DEFINE_REDUCED(ZelUrl, ZelList_ZelUrl_Element, "URL")

extern "C" void ZelListSort_ZelUrl(ZelList_ZelUrl list)
{
	ZelList_ZelUrl_Operations::sort(list);
}

extern "C" ZelList_ZelUrl ZelListRemoveDuplicates_ZelUrl(ZelList_ZelUrl list)
{
	return ZelList_ZelUrl_Operations::removeDuplicates(list, __func__);
}

extern "C" bool ZelList_ZelUrl_areEqual(ZelList_ZelUrl a, ZelList_ZelUrl b)
{
	return ZelList_ZelUrl_Operations::areEqual(a, b);
}

extern "C" bool ZelList_ZelUrl_isLessThan(ZelList_ZelUrl a, ZelList_ZelUrl b)
{
	return ZelList_ZelUrl_Operations::isLessThan(a, b);
}
