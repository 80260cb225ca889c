/*
 * Passes on one of two layers, chosen by a boolean; the macro supplies the entry point.
 */
#include "ZelNodeClass.h"
#include "ZelSelectEntries.h"

ZEL_CLASS_DETAILS(zel_select_in_boolean_ZelLayer, "Select Input (Boolean)", "2.0.0",
				  ",\"node\":{\"exampleCompositions\":[]}" ZEL_SPECIALIZED_1("zel.select.in.boolean", "ZelLayer"))

ZEL_SELECT_IN_BOOLEAN(zel_select_in_boolean_ZelLayer, ZelLayer)
