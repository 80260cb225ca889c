/*
 * Joins a list of widget themes into one group theme, keeping no state between events.
 */
#include "ZelNodeClass.h"
#include "ZelUiEntries.h"

ZEL_CLASS_DETAILS(zel_ui_theme_combine, "Combine Widget Themes", "1.0.0", ",\"node\":{\"exampleCompositions\":[]}")

extern "C" void zel_ui_theme_combine__nodeEvent(ZelList_ZelUiTheme elements, ZelUiTheme *theme)
{
	*theme = ZelUiTheme_makeGroup(elements);
}
