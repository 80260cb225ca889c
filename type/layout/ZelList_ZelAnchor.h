#pragma once
// The list of ZelAnchor values: an instance of the generic list (ZelGenericList.h), full variant.
// Its sort tolerates the anchors' order, which is not a strict weak order.

#include "ZelAnchor.h"
#include "ZelGenericList.h"

ZEL_LIST_DECLARE_FULL(ZelAnchor)
