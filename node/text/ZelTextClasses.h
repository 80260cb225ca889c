#pragma once
/**
 * Text classes: join, count, cut, find, replace, split, and format a number.
 * Stateless; each entry point follows the node-class contract (ZelNodeClass.h):
 * inputs lent, new texts and lists written unretained for the port to keep.
 * Lengths and positions count UTF-16 units from 1; a missing text or one that
 * is not UTF-8 reads as empty.
 *
 * The entry points are declared from the classes' signatures in the generated
 * ZelTextEntries.h, which includes this header: their code and their callers include that.
 */

#include "ZelBoolean.h"
#include "ZelInteger.h"
#include "ZelList_ZelInteger.h"
#include "ZelList_ZelText.h"
#include "ZelNumberFormat.h"
#include "ZelReal.h"
#include "ZelText.h"

