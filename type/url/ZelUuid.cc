/*
 * Makes 16-byte identifiers and converts them to and from JSON arrays and to hyphenated hex text;
 * each function works on its own copy and shares no state.
 */
#include "ZelUuid.h"

#include <cmath>
#include <cstring>
#include <uuid/uuid.h>

ZEL_MODULE_DETAILS(ZelUuid, "{\"title\":\"UUID\",\"description\":\"Universally Unique Identifier.\",\"keywords\":[],"
							"\"version\":\"1.0.0\",\"dependencies\":[\"ZelText\"]}")

static_assert(sizeof(ZelUuid) == 16, "a UUID is 16 bytes, stored and passed whole");

namespace
{

int64_t integerOf(json_object *json)
{
	// Doubles are handled apart so that NaN becomes 0 and values beyond the 64-bit range are
	// clamped.
	if (json_object_is_type(json, json_type_double))
	{
		double value = json_object_get_double(json);
		return std::isnan(value) ? 0 : zel::type::saturateToInt64(value);
	}
	return json_object_get_int64(json);
}

}

extern "C" ZelUuid ZelUuid_make(void)
{
	ZelUuid uuid;
	uuid_generate(uuid.bytes);
	return uuid;
}

extern "C" ZelUuid ZelUuid_makeFromJson(json_object *json)
{
	// Starts as all zeros, so a short array leaves the remaining bytes 0; elements after the
	// sixteenth are ignored.
	ZelUuid uuid{};
	if (!json_object_is_type(json, json_type_array))
		return uuid;
	size_t count = json_object_array_length(json);
	// Going through the unsigned type keeps the low byte for negative numbers too: -1 gives 255,
	// 256 gives 0 and 300 gives 44.
	for (size_t i = 0; i < 16 && i < count; ++i)
		uuid.bytes[i] = static_cast<uint8_t>(static_cast<uint64_t>(integerOf(json_object_array_get_idx(json, i))) & 0xFF);
	return uuid;
}

extern "C" json_object *ZelUuid_getJson(ZelUuid uuid)
{
	json_object *array = json_object_new_array_ext(16);
	// The array takes over each new integer, so releasing the array frees them all.
	for (uint8_t byte : uuid.bytes)
		json_object_array_add(array, json_object_new_int64(byte));
	return array;
}

extern "C" char *ZelUuid_getSummary(ZelUuid uuid)
{
	const uint8_t *b = uuid.bytes;
	// Two digits per byte keep leading zeros, so the text always has 36 characters: 32 digits and
	// 4 hyphens.
	return zel::type::formatText("%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1], b[2], b[3], b[4],
								 b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
}

ZEL_TYPE_DEFINE_GET_STRING(ZelUuid)

extern "C" bool ZelUuid_areEqual(ZelUuid a, ZelUuid b)
{
	return memcmp(a.bytes, b.bytes, sizeof a.bytes) == 0;
}

extern "C" void ZelUuid_retain(ZelUuid)
{
}

extern "C" void ZelUuid_release(ZelUuid)
{
}
