#include "ZelUiEntries.h"
#include "ZelNodeClass.h"

ZEL_CLASS_DETAILS(zel_ui_get_drag, "Get Drag Values", "1.0.0", ",\"node\":{\"exampleCompositions\":[]}")

// The drag's URLs as a text list (new, count 0; the port retains it), in the drag's order.
extern "C" void zel_ui_get_drag__nodeEvent(ZelDragEvent drag, ZelPoint2d *position, ZelList_ZelText *urls)
{
	*position = drag.position;
	if (!drag.urls)
	{
		*urls = nullptr;
		return;
	}
	ZelList_ZelText texts = ZelListCreate_ZelText();
	uint64_t count = ZelListGetCount_ZelUrl(drag.urls);
	for (uint64_t i = 1; i <= count; ++i)
		ZelListAppendValue_ZelText(texts, ZelListGetValue_ZelUrl(drag.urls, i));
	*urls = texts;
}
