#pragma once
/**
 * List classes: the makers (ZelListMaker.h), stepping through a list (cycle),
 * feeding a list item by item through the graph (process), counting, testing,
 * picking and shuffling. Entry points follow the node-class contract
 * (ZelNodeClass.h): inputs lent, outputs owned by their ports, instance slots
 * holding counted blocks. An absent list reads as an empty one everywhere.
 *
 * The entry points are declared from the classes' signatures in the generated
 * ZelListEntries.h, which includes this header: their code and their callers include that.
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

// The makers' parameter annotations (ZelListMaker.h), for what describes the classes.
ZEL_PARAMETER_ANNOTATIONS_DECLARE(zel_list_make_1_ZelText)
ZEL_PARAMETER_ANNOTATIONS_DECLARE(zel_list_make_2_ZelText)
ZEL_PARAMETER_ANNOTATIONS_DECLARE(zel_list_make_3_ZelText)
ZEL_PARAMETER_ANNOTATIONS_DECLARE(zel_list_make_4_ZelText)
ZEL_PARAMETER_ANNOTATIONS_DECLARE(zel_list_make_6_ZelText)
ZEL_PARAMETER_ANNOTATIONS_DECLARE(zel_list_make_8_ZelText)
ZEL_PARAMETER_ANNOTATIONS_DECLARE(zel_list_make_5_ZelUiTheme)
ZEL_PARAMETER_ANNOTATIONS_DECLARE(zel_list_make_1_ZelReal)
ZEL_PARAMETER_ANNOTATIONS_DECLARE(zel_list_make_2_ZelReal)
ZEL_PARAMETER_ANNOTATIONS_DECLARE(zel_list_make_3_ZelReal)
ZEL_PARAMETER_ANNOTATIONS_DECLARE(zel_list_make_2_ZelBoolean)
ZEL_PARAMETER_ANNOTATIONS_DECLARE(zel_list_make_1_ZelLayer)
ZEL_PARAMETER_ANNOTATIONS_DECLARE(zel_list_make_2_ZelLayer)
ZEL_PARAMETER_ANNOTATIONS_DECLARE(zel_list_make_3_ZelLayer)
ZEL_PARAMETER_ANNOTATIONS_DECLARE(zel_list_make_4_ZelLayer)
ZEL_PARAMETER_ANNOTATIONS_DECLARE(zel_list_make_5_ZelLayer)
ZEL_PARAMETER_ANNOTATIONS_DECLARE(zel_list_make_6_ZelLayer)
ZEL_PARAMETER_ANNOTATIONS_DECLARE(zel_list_make_9_ZelLayer)
ZEL_PARAMETER_ANNOTATIONS_DECLARE(zel_list_make_15_ZelLayer)
ZEL_PARAMETER_ANNOTATIONS_DECLARE(zel_list_make_16_ZelLayer)
ZEL_PARAMETER_ANNOTATIONS_DECLARE(zel_list_make_22_ZelLayer)

