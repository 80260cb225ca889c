#pragma once
/**
 * ZelOsStatus: English texts for the status codes of system interfaces, for
 * log lines ("… failed: " followed by the text).
 */

#include "ZelTypeConvention.h"

#include <cstdint>

ZEL_MODULE_DETAILS_DECLARE(ZelOsStatus)

extern "C" {

/// The text of a known code; else the code's four bytes between single quotes
/// when all are printable ASCII ("'fmt?'"); else the code in decimal. A
/// malloc'ed string the caller frees; never NULL. Any thread.
char *ZelOsStatus_getText(int32_t code);

}
