#pragma once
/**
 * Select classes: pass one of several inputs on, chosen by an integer or a
 * boolean; send an event to one of two outputs; pass on whichever input the
 * event came through. Stateless; entry points follow the node-class contract
 * (ZelNodeClass.h). The theme specialisation joins when its type exists (one
 * ZEL_SELECT_* line, ZelSelect.h).
 */

#include "ZelBoolean.h"
#include "ZelDragEvent.h"
#include "ZelInteger.h"
#include "ZelLayer.h"
#include "ZelList_ZelText.h"
#include "ZelReal.h"
#include "ZelSelect.h"
#include "ZelText.h"
#include "ZelUiTheme.h"

extern "C" {

void zel_select_in_8_ZelText__nodeEvent(ZelInteger which, ZelText option1, bool option1Event, ZelText option2,
										bool option2Event, ZelText option3, bool option3Event, ZelText option4,
										bool option4Event, ZelText option5, bool option5Event, ZelText option6,
										bool option6Event, ZelText option7, bool option7Event, ZelText option8,
										bool option8Event, ZelText *out, bool *outEvent);
void zel_select_in_2_ZelReal__nodeEvent(ZelInteger which, ZelReal option1, bool option1Event, ZelReal option2,
										bool option2Event, ZelReal *out, bool *outEvent);
ZEL_SELECT_IN_BOOLEAN_DECLARE(zel_select_in_boolean_ZelReal, ZelReal)
ZEL_SELECT_IN_BOOLEAN_DECLARE(zel_select_in_boolean_ZelText, ZelText)
ZEL_SELECT_IN_BOOLEAN_DECLARE(zel_select_in_boolean_ZelLayer, ZelLayer)
ZEL_SELECT_IN_BOOLEAN_DECLARE(zel_select_in_list_boolean_ZelText, ZelList_ZelText)
void zel_select_out_boolean_event__nodeEvent(ZelBoolean which, bool whichEvent, bool in, bool *falseOption,
											 bool *trueOption);
ZEL_SELECT_LATEST_2_DECLARE(zel_select_latest_2_ZelText, ZelText)
ZEL_SELECT_LATEST_2_DECLARE(zel_select_latest_2_ZelBoolean, ZelBoolean)
ZEL_SELECT_LATEST_2_DECLARE(zel_select_latest_2_ZelDragEvent, ZelDragEvent)
ZEL_SELECT_LATEST_2_DECLARE(zel_select_latest_2_ZelReal, ZelReal)
ZEL_SELECT_LATEST_8_DECLARE(zel_select_latest_8_ZelReal, ZelReal)
ZEL_SELECT_LATEST_8_DECLARE(zel_select_latest_8_ZelText, ZelText)
ZEL_SELECT_LATEST_8_DECLARE(zel_select_latest_8_ZelUiTheme, ZelUiTheme)

}
