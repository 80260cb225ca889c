#pragma once
/**
 * The value-type convention shared by every type module.
 *
 * A type module is a set of free functions named after its type T:
 *
 *   T        T_makeFromJson(json_object *json)   never fails; unreadable JSON (NULL included)
 *                                                gives the type's default; the JSON stays the
 *                                                caller's; a heap value comes back registered
 *                                                with a count of 0
 *   json_object *T_getJson(T value)              a new JSON object for the caller to put
 *                                                (a heap type may give NULL for NULL)
 *   char    *T_getString(T value)                the JSON text in the plain form, malloc'ed
 *   char    *T_getSummary(T value)               a short description (may hold HTML), malloc'ed
 *   bool     T_areEqual(T a, T b)                where the type has an equality
 *   bool     T_isLessThan(T a, T b)              where the type has a strict order
 *   void     T_retain(T value), T_release(T value)
 *                                                nothing for value types; ZelRetain / ZelRelease
 *                                                on the pointer (or on each heap member)
 *   extern const char *const T__moduleDetails    the module's metadata text (tools only)
 *
 * Texts returned as "malloc'ed" are freed by the caller with `free`.
 * All functions are reentrant and may run on any thread.
 *
 * This header gives the pieces every module repeats:
 *   - zel::type::makeJsonText: the `_getString` text made from a `_getJson` object;
 *   - zel::type::copyText / formatText: malloc'ed texts for summaries;
 *   - ZEL_MODULE_DETAILS / ZEL_TYPE_MODULE_DETAILS: the `__moduleDetails` export;
 *   - ZEL_TYPE_DEFINE_GET_STRING: `_getString` in one line.
 * Enumerations have their own helper (ZelEnumeration.h), lists theirs
 * (ZelGenericList.h), structure types theirs (ZelStructure.h).
 */

#include <json-c/json.h>

#include <cstdint>
#include <locale.h>

namespace zel::type
{

/// The item of `items` that `better` prefers, scanning from the first: an
/// item replaces the current choice (which starts at `start`) only when
/// `better(item, choice)`, so ties keep the first occurrence. Each
/// replacement writes its position, counted from 1, to `position` when that
/// is given; a list none of whose items beats `start` leaves it as the
/// caller set it. An empty list gives T{} and position 0. The body of the
/// lists' minimum and maximum functions.
template <typename T, typename Better>
T extremeOfItems(const T *items, uint64_t count, T start, uint64_t *position, Better better)
{
	if (count == 0)
	{
		if (position)
			*position = 0;
		return T{};
	}
	T choice = start;
	for (uint64_t i = 0; i < count; ++i)
		if (better(items[i], choice))
		{
			choice = items[i];
			if (position)
				*position = i + 1;
		}
	return choice;
}

/// The JSON text of `json` in the plain form (no white space; "/" written as
/// "\/"), malloc'ed. Takes ownership of `json` and puts it. NULL gives "null".
char *makeJsonText(json_object *json);

/// A malloc'ed copy of `text`; NULL gives an empty text.
char *copyText(const char *text);

/// A malloc'ed text made with printf formatting in the "C" locale's number syntax.
char *formatText(const char *format, ...) __attribute__((format(printf, 1, 2)));

/// The text that json-c gives for a JSON value (the string itself for a JSON
/// string, the JSON text otherwise), or NULL when there is none. Owned by `json`.
const char *getJsonText(json_object *json);

/// The "C" locale, made once; for the number readers (strtod_l, strtold_l), so
/// that they never depend on the process locale.
locale_t posixLocale();

/// Doubles into integers without undefined behaviour: saturates at the
/// type's limits; NaN gives 0.
int64_t saturateToInt64(double value);
int32_t saturateToInt32(double value);

}

/// Defines the module's metadata export `module__moduleDetails`, pointing at `text`.
#define ZEL_MODULE_DETAILS(module, text)                    \
	extern "C" const char *const module##__moduleDetails; \
	extern "C" const char *const module##__moduleDetails = text;

/// The metadata of a type module: "title", "description", "keywords" and
/// "dependencies" given as string literals (the last two as JSON arrays, such
/// as "[\"number\",\"signed\"]" or "[]"), "version" "1.0.0".
#define ZEL_TYPE_MODULE_DETAILS(module, title, description, keywordsArray, dependenciesArray)          \
	ZEL_MODULE_DETAILS(module, "{\"title\":\"" title "\",\"description\":\"" description "\","         \
							   "\"keywords\":" keywordsArray ",\"version\":\"1.0.0\",\"dependencies\":" \
							   dependenciesArray "}")

/// Declares the metadata export of a module (in its header).
#define ZEL_MODULE_DETAILS_DECLARE(module) \
	extern "C" const char *const module##__moduleDetails;

/// Defines `T_getString` from `T_getJson`, as the convention prescribes.
#define ZEL_TYPE_DEFINE_GET_STRING(T)                              \
	extern "C" char *T##_getString(T value)                       \
	{                                                             \
		return ::zel::type::makeJsonText(T##_getJson(value));     \
	}
