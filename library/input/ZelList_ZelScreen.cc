#include "ZelList_ZelScreen.h"

#include "ZelGenericListDefinition.h"

namespace
{

struct ZelList_ZelScreen_Element
{
	using Element = ZelScreen;
	static constexpr auto retain = &ZelScreen_retain;
	static constexpr auto release = &ZelScreen_release;
	/// A missing element is the default screen with the shared empty name.
	static ZelScreen makeFromJson(json_object *json)
	{
		if (json)
			return ZelScreen_makeFromJson(json);
		ZelScreen screen = ZelScreen_makeFromJson(nullptr);
		ZelRetain(screen.name);
		ZelRelease(screen.name);
		screen.name = zel::text::sharedEmptyText();
		return screen;
	}
	static constexpr auto getJson = &ZelScreen_getJson;
	static constexpr auto getSummary = &ZelScreen_getSummary;
	static constexpr auto destroy = &ZelListDestroy_ZelScreen;
	static constexpr auto areEqual = &ZelScreen_areEqual;
	static constexpr auto isLessThan = &ZelScreen_isLessThan;
};

}

ZEL_LIST_DEFINE_FULL_WITH_ELEMENT(ZelScreen, ZelList_ZelScreen_Element, "Screen")
