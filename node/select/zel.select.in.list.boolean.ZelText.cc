/*
 * Passes on one of two whole text lists, chosen by a boolean; the lists themselves stay uncut.
 */
#include "ZelNodeClass.h"
#include "ZelSelectEntries.h"

ZEL_CLASS_DETAILS(zel_select_in_list_boolean_ZelText, "Select Input List (Boolean)", "2.0.0",
				  ",\"node\":{\"exampleCompositions\":[]}" ZEL_SPECIALIZED_1("zel.select.in.list.boolean", "ZelText"))

ZEL_SELECT_IN_BOOLEAN(zel_select_in_list_boolean_ZelText, ZelList_ZelText)
