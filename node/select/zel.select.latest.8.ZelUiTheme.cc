/*
 * Passes on whichever of eight themes the event came through, by the shared macro.
 */
#include "ZelNodeClass.h"
#include "ZelSelectEntries.h"

ZEL_CLASS_DETAILS(zel_select_latest_8_ZelUiTheme, "Select Latest (8)", "1.0.0",
				  ",\"node\":{\"exampleCompositions\":[]}" ZEL_SPECIALIZED_1("zel.select.latest.8", "ZelUiTheme"))

ZEL_SELECT_LATEST_8(zel_select_latest_8_ZelUiTheme, ZelUiTheme)
