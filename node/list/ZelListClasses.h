#pragma once
/**
 * List classes: the makers (ZelListMaker.h), stepping through a list (cycle),
 * feeding a list item by item through the graph (process), counting, testing,
 * picking and shuffling. Entry points follow the node-class contract
 * (ZelNodeClass.h): inputs lent, outputs owned by their ports, instance slots
 * holding counted blocks. An absent list reads as an empty one everywhere.
 */

#include "ZelBoolean.h"
#include "ZelInteger.h"
#include "ZelLayer.h"
#include "ZelList_ZelBoolean.h"
#include "ZelList_ZelInteger.h"
#include "ZelList_ZelLayer.h"
#include "ZelList_ZelReal.h"
#include "ZelList_ZelText.h"
#include "ZelList_ZelUiTheme.h"
#include "ZelListMaker.h"
#include "ZelReal.h"
#include "ZelText.h"
#include "ZelWrapMode.h"

ZEL_LIST_MAKER_DECLARE(zel_list_make_1_ZelText, 1, ZelText)
ZEL_LIST_MAKER_DECLARE(zel_list_make_2_ZelText, 2, ZelText)
ZEL_LIST_MAKER_DECLARE(zel_list_make_3_ZelText, 3, ZelText)
ZEL_LIST_MAKER_DECLARE(zel_list_make_4_ZelText, 4, ZelText)
ZEL_LIST_MAKER_DECLARE(zel_list_make_6_ZelText, 6, ZelText)
ZEL_LIST_MAKER_DECLARE(zel_list_make_8_ZelText, 8, ZelText)
ZEL_LIST_MAKER_DECLARE(zel_list_make_5_ZelUiTheme, 5, ZelUiTheme)
ZEL_LIST_MAKER_DECLARE(zel_list_make_1_ZelReal, 1, ZelReal)
ZEL_LIST_MAKER_DECLARE(zel_list_make_2_ZelReal, 2, ZelReal)
ZEL_LIST_MAKER_DECLARE(zel_list_make_3_ZelReal, 3, ZelReal)
ZEL_LIST_MAKER_DECLARE(zel_list_make_2_ZelBoolean, 2, ZelBoolean)
ZEL_LIST_MAKER_DECLARE(zel_list_make_1_ZelLayer, 1, ZelLayer)
ZEL_LIST_MAKER_DECLARE(zel_list_make_2_ZelLayer, 2, ZelLayer)
ZEL_LIST_MAKER_DECLARE(zel_list_make_3_ZelLayer, 3, ZelLayer)
ZEL_LIST_MAKER_DECLARE(zel_list_make_4_ZelLayer, 4, ZelLayer)
ZEL_LIST_MAKER_DECLARE(zel_list_make_5_ZelLayer, 5, ZelLayer)
ZEL_LIST_MAKER_DECLARE(zel_list_make_6_ZelLayer, 6, ZelLayer)
ZEL_LIST_MAKER_DECLARE(zel_list_make_9_ZelLayer, 9, ZelLayer)
ZEL_LIST_MAKER_DECLARE(zel_list_make_15_ZelLayer, 15, ZelLayer)
ZEL_LIST_MAKER_DECLARE(zel_list_make_16_ZelLayer, 16, ZelLayer)
ZEL_LIST_MAKER_DECLARE(zel_list_make_22_ZelLayer, 22, ZelLayer)

extern "C" {

void *zel_list_cycle2_ZelText__nodeInstanceInit(void);
void zel_list_cycle2_ZelText__nodeInstanceEvent(void **slot, bool goForward, bool goBackward, bool goToFirst,
												ZelList_ZelText list, bool listEvent, ZelWrapMode wrapMode,
												bool wrapModeEvent, ZelText *item, bool *itemEvent, ZelInteger *position,
												bool *positionEvent);

void *zel_list_process_ZelText_ZelReal__nodeInstanceInit(void);
void zel_list_process_ZelText_ZelReal__nodeInstanceTriggerStart(void **slot);
/// The instance slot comes last in this class's event function.
void zel_list_process_ZelText_ZelReal__nodeInstanceEvent(ZelList_ZelText fire, bool fireEvent, ZelReal processedItem,
														 bool processedItemEvent, void (*processedList)(ZelList_ZelReal),
														 void (*processItem)(ZelText), void **slot);
void zel_list_process_ZelText_ZelReal__nodeInstanceFini(void **slot);

void zel_list_populated_ZelInteger__nodeEvent(ZelList_ZelInteger list, ZelBoolean *populated);
void zel_list_populated_ZelText__nodeEvent(ZelList_ZelText list, ZelBoolean *populated);
void zel_list_count_ZelText__nodeEvent(ZelList_ZelText list, ZelInteger *itemCount);
void zel_list_get_ZelText__nodeEvent(ZelList_ZelText list, ZelInteger which, ZelText *item);
void zel_list_get_first_ZelText__nodeEvent(ZelList_ZelText list, ZelText *firstItem);
void zel_list_get_last_ZelText__nodeEvent(ZelList_ZelText list, ZelText *lastItem);
void zel_list_shuffle_ZelText__nodeEvent(ZelList_ZelText list, ZelReal chaos, ZelList_ZelText *shuffledList);

}
