/*
 * Passes on whichever of two drag events the event came through, by the shared macro.
 */
#include "ZelNodeClass.h"
#include "ZelSelectEntries.h"

ZEL_CLASS_DETAILS(zel_select_latest_2_ZelDragEvent, "Select Latest (2)", "1.0.0",
				  ",\"node\":{\"exampleCompositions\":[]}" ZEL_SPECIALIZED_1("zel.select.latest.2", "ZelDragEvent"))

ZEL_SELECT_LATEST_2(zel_select_latest_2_ZelDragEvent, ZelDragEvent)
