#pragma once
/**
 * ZelVideoOptimization: which movie decoder a player tries first.
 *
 * A 32-bit enumeration: "auto" 0 and "forward" 1 try the platform decoder
 * first, "random" 2 the FFmpeg decoder. Unlike other enumerations, JSON that
 * names no value reads as forward; values outside the table write as "auto".
 * Retain and release do nothing; there is no equality or order.
 */

#include "ZelGenericList.h"
#include "ZelTypeConvention.h"

#include <cstdint>

enum ZelVideoOptimization : uint32_t
{
	ZelVideoOptimization_Auto = 0,
	ZelVideoOptimization_Forward = 1,
	ZelVideoOptimization_Random = 2,
};

ZEL_LIST_HANDLE(ZelVideoOptimization)
ZEL_MODULE_DETAILS_DECLARE(ZelVideoOptimization)

extern "C" {

ZelVideoOptimization ZelVideoOptimization_makeFromJson(json_object *json);
json_object *ZelVideoOptimization_getJson(ZelVideoOptimization value);
char *ZelVideoOptimization_getString(ZelVideoOptimization value);
char *ZelVideoOptimization_getSummary(ZelVideoOptimization value);
/// A new list (count 0) of auto, forward and random.
ZelList_ZelVideoOptimization ZelVideoOptimization_getAllowedValues(void);
void ZelVideoOptimization_retain(ZelVideoOptimization value);
void ZelVideoOptimization_release(ZelVideoOptimization value);

}
