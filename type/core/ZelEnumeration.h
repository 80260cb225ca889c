#pragma once
/**
 * Enumerations of the value-type convention.
 *
 * An enumeration is a 32-bit unsigned value type with a JSON key and a summary
 * label per value. Its module is written in a few lines:
 *
 *   // ZelCoordinateUnit.h
 *   enum ZelCoordinateUnit : uint32_t { ZelCoordinateUnit_Points = 0, ... };
 *   ZEL_ENUMERATION_DECLARE(ZelCoordinateUnit)          // makeFromJson ... getAllowedValues
 *   ZEL_ENUMERATION_DECLARE_COMPARISONS(ZelCoordinateUnit) // areEqual, isLessThan (if it has them)
 *
 *   // ZelCoordinateUnit.cc (includes ZelList_ZelCoordinateUnit.h for the allowed values)
 *   static const zel::type::EnumerationValue values[] = {
 *       {ZelCoordinateUnit_Points, "points", "Points"}, ...};
 *   ZEL_ENUMERATION_DEFINE(ZelCoordinateUnit, zel::type::Enumeration(values, ZelCoordinateUnit_Points))
 *   ZEL_ENUMERATION_DEFINE_COMPARISONS(ZelCoordinateUnit)
 *   ZEL_TYPE_MODULE_DETAILS(ZelCoordinateUnit, "Coordinate Unit", ...)
 *
 * Rules (the same for every enumeration):
 *   - _makeFromJson: a JSON string is compared exactly (case-sensitive, whole
 *     text) with each key in table order; any other JSON, NULL included, counts
 *     as the empty text. A match gives its value, no match the default.
 *     A value may appear in several rows: the first row gives its key and label
 *     for output, the later rows are further keys accepted on input.
 *   - _getJson / _getString / _getSummary: the value's key (a JSON string) and
 *     label. A value outside the table gives the default's key and label, or
 *     empty texts, as the enumeration chooses (OutOfRange).
 *   - _getAllowedValues: a new list of the enumeration's list instance
 *     (`ZelList_<T>`, count 0) holding each value once: in ascending order, or
 *     in the order the enumeration gives (which may leave values out).
 *   - _areEqual / _isLessThan (where present): on the unsigned 32-bit values.
 *   - _retain / _release: nothing.
 * Nothing fails or logs; every function may run on any thread.
 */

#include "ZelGenericList.h"
#include "ZelTypeConvention.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zel::type
{

/// One row of an enumeration's table.
struct EnumerationValue
{
	uint32_t value;
	const char *key;
	const char *label;
};

/// What a value outside the table gives on output.
enum class OutOfRange
{
	DefaultKey,          ///< the default value's key and label
	EmptyText,           ///< an empty key and an empty label
	DefaultKeyEmptyText, ///< the default value's key and an empty label
};

/// An enumeration's table, default and rules. Holds pointers to static tables.
class Enumeration
{
public:
	template <size_t N>
	Enumeration(const EnumerationValue (&values)[N], uint32_t defaultValue, OutOfRange outOfRange = OutOfRange::DefaultKey)
		: Enumeration(values, N, defaultValue, outOfRange, nullptr, 0)
	{
	}
	/// With an explicit allowed-values order.
	template <size_t N, size_t M>
	Enumeration(const EnumerationValue (&values)[N], uint32_t defaultValue, OutOfRange outOfRange, const uint32_t (&allowedOrder)[M])
		: Enumeration(values, N, defaultValue, outOfRange, allowedOrder, M)
	{
	}
	Enumeration(const EnumerationValue *values, size_t valueCount, uint32_t defaultValue, OutOfRange outOfRange,
				const uint32_t *allowedOrder, size_t allowedCount);

	uint32_t makeFromJson(json_object *json) const;
	/// The key of `value` (per OutOfRange outside the table); never NULL.
	const char *getKey(uint32_t value) const;
	/// The label of `value` (per OutOfRange outside the table); never NULL.
	const char *getLabel(uint32_t value) const;
	json_object *getJson(uint32_t value) const;
	/// malloc'ed.
	char *getSummary(uint32_t value) const;
	const std::vector<uint32_t> &allowedValues() const { return allowed; }

private:
	/// The row of `value`, else the default's row (or NULL) as `outOfRange` says for a key or a label.
	const EnumerationValue *find(uint32_t value, bool forLabel) const;

	const EnumerationValue *values;
	size_t valueCount;
	uint32_t defaultValue;
	OutOfRange outOfRange;
	std::vector<uint32_t> allowed;
};

}

/// Declares the convention's functions of enumeration T (and its list handle).
#define ZEL_ENUMERATION_DECLARE(T)                    \
	ZEL_LIST_HANDLE(T)                                \
	ZEL_MODULE_DETAILS_DECLARE(T)                     \
	extern "C" {                                      \
	T T##_makeFromJson(json_object *json);            \
	json_object *T##_getJson(T value);                \
	char *T##_getString(T value);                     \
	char *T##_getSummary(T value);                    \
	ZelList_##T T##_getAllowedValues(void);           \
	void T##_retain(T value);                         \
	void T##_release(T value);                        \
	}

/// Declares `T_areEqual` and `T_isLessThan`.
#define ZEL_ENUMERATION_DECLARE_COMPARISONS(T) \
	extern "C" {                               \
	bool T##_areEqual(T a, T b);               \
	bool T##_isLessThan(T a, T b);             \
	}

/// Defines the convention's functions of enumeration T from `enumeration`, an
/// expression of type zel::type::Enumeration (evaluated once, on first use).
/// Needs `ZelList_<T>.h` included for the allowed values.
#define ZEL_ENUMERATION_DEFINE(T, enumeration)                                                 \
	ZEL_ENUMERATION_DEFINE_WITHOUT_SUMMARY(T, enumeration)                                     \
	extern "C" char *T##_getSummary(T value)                                                   \
	{                                                                                          \
		return T##_enumeration().getSummary(static_cast<uint32_t>(value));                     \
	}

/// As ZEL_ENUMERATION_DEFINE, for an enumeration that writes its own `T_getSummary`
/// (it may call `T_enumeration()` for the table).
#define ZEL_ENUMERATION_DEFINE_WITHOUT_SUMMARY(T, enumeration)                                 \
	static const ::zel::type::Enumeration &T##_enumeration()                                   \
	{                                                                                          \
		static const ::zel::type::Enumeration instance = enumeration;                          \
		return instance;                                                                       \
	}                                                                                          \
	extern "C" T T##_makeFromJson(json_object *json)                                           \
	{                                                                                          \
		return static_cast<T>(T##_enumeration().makeFromJson(json));                           \
	}                                                                                          \
	extern "C" json_object *T##_getJson(T value)                                               \
	{                                                                                          \
		return T##_enumeration().getJson(static_cast<uint32_t>(value));                        \
	}                                                                                          \
	ZEL_TYPE_DEFINE_GET_STRING(T)                                                              \
	extern "C" ZelList_##T T##_getAllowedValues(void)                                          \
	{                                                                                          \
		ZelList_##T list = ZelListCreate_##T();                                                \
		for (uint32_t value : T##_enumeration().allowedValues())                               \
			ZelListAppendValue_##T(list, static_cast<T>(value));                               \
		return list;                                                                           \
	}                                                                                          \
	extern "C" void T##_retain(T)                                                              \
	{                                                                                          \
	}                                                                                          \
	extern "C" void T##_release(T)                                                             \
	{                                                                                          \
	}

/// Defines `T_areEqual` and `T_isLessThan` on the unsigned 32-bit values.
#define ZEL_ENUMERATION_DEFINE_COMPARISONS(T)                                      \
	extern "C" bool T##_areEqual(T a, T b)                                         \
	{                                                                              \
		return static_cast<uint32_t>(a) == static_cast<uint32_t>(b);               \
	}                                                                              \
	extern "C" bool T##_isLessThan(T a, T b)                                       \
	{                                                                              \
		return static_cast<uint32_t>(a) < static_cast<uint32_t>(b);                \
	}
