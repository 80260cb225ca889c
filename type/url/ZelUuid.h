#pragma once
/**
 * ZelUuid: a universally unique identifier held by value (16 bytes in the
 * order of the standard text form). No heap parts: retain and release do
 * nothing. JSON form: an array of 16 integers from 0 to 255.
 *
 * Nothing fails or logs. All functions may run on any thread.
 */

#include "ZelTypeConvention.h"

#include <cstdint>

struct ZelUuid
{
	uint8_t bytes[16];
};

ZEL_MODULE_DETAILS_DECLARE(ZelUuid)

extern "C" {

/// A new random identifier (libuuid's uuid_generate).
ZelUuid ZelUuid_make(void);
/// Byte i is the low 8 bits of the integer reading of array element i (missing
/// elements, non-numbers and NaN give 0). Anything but an array gives 16 zeros.
ZelUuid ZelUuid_makeFromJson(json_object *json);
json_object *ZelUuid_getJson(ZelUuid uuid);
/// "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx", lower case. Heap string.
char *ZelUuid_getSummary(ZelUuid uuid);
char *ZelUuid_getString(ZelUuid uuid);
/// True when all 16 bytes are equal. (There is no order: the UUID list is the reduced variant.)
bool ZelUuid_areEqual(ZelUuid a, ZelUuid b);
void ZelUuid_retain(ZelUuid uuid);
void ZelUuid_release(ZelUuid uuid);

}
