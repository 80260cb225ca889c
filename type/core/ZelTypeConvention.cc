/*
 * Gives type modules their malloc'ed texts, a fixed number locale and saturating conversions. The
 * texts are never NULL: a failed copy aborts and a failed format falls back to an empty copy, so
 * callers can free them unchecked.
 */
#include "ZelTypeConvention.h"

#include "ZelModuleLog.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zel::type
{

char *makeJsonText(json_object *json)
{
	// The text belongs to the JSON object, so it is copied before the put can free it.
	char *text = copyText(json_object_to_json_string_ext(json, JSON_C_TO_STRING_PLAIN));
	json_object_put(json);
	return text;
}

char *copyText(const char *text)
{
	if (!text)
		text = "";
	size_t size = strlen(text) + 1;
	char *copy = static_cast<char *>(malloc(size));
	if (!copy)
	{
		ZEL_LOG_ERROR("Out of memory copying a text of %zu bytes.", size);
		abort();
	}
	memcpy(copy, text, size);
	return copy;
}

char *formatText(const char *format, ...)
{
	va_list args;
	va_start(args, format);
	// uselocale affects the calling thread only, and the previous locale is put back on success
	// and failure alike.
	locale_t previous = uselocale(posixLocale());
	char *text = nullptr;
	int length = vasprintf(&text, format, args);
	uselocale(previous);
	va_end(args);
	if (length < 0)
	{
		ZEL_LOG_ERROR("Couldn't format \"%s\".", format);
		return copyText("");
	}
	return text;
}

const char *getJsonText(json_object *json)
{
	if (!json)
		return nullptr;
	return json_object_get_string(json);
}

locale_t posixLocale()
{
	static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
	return locale;
}

int64_t saturateToInt64(double value)
{
	if (std::isnan(value))
		return 0;
	// INT64_MAX has no exact double, so the bound is 2^63, the first value the cast can't hold.
	if (value >= 9223372036854775808.0)
		return INT64_MAX;
	if (value <= -9223372036854775808.0)
		return INT64_MIN;
	return static_cast<int64_t>(value);
}

int32_t saturateToInt32(double value)
{
	if (std::isnan(value))
		return 0;
	if (value >= 2147483647.0)
		return INT32_MAX;
	if (value <= -2147483648.0)
		return INT32_MIN;
	return static_cast<int32_t>(value);
}

}
