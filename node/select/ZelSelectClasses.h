#pragma once
/**
 * Select classes: pass one of several inputs on, chosen by an integer or a
 * boolean; send an event to one of two outputs; pass on whichever input the
 * event came through. Stateless; entry points follow the node-class contract
 * (ZelNodeClass.h). A specialisation of one of the shapes is one ZEL_SELECT_*
 * line (ZelSelect.h) in its class's code.
 *
 * The entry points are declared from the classes' signatures in the generated
 * ZelSelectEntries.h, which includes this header: their code and their callers include that.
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

