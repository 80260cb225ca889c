#pragma once
/**
 * Structure types of the value-type convention, described by a table.
 *
 * A structure type is a C struct passed by value whose members are values of
 * other types: numbers, points, enumerations, texts, lists. Its JSON form is
 * an object with one member per field; it compares field by field; its
 * retain and release act on the fields that hold references. Those functions
 * are written once here, over the type's description: one row per field, as
 * an enumeration has one row per value (ZelEnumeration.h).
 *
 *   // ZelDragEvent.cc
 *   using Point = ZEL_VALUE_KIND(ZelPoint2d);
 *   using Urls = ZEL_HANDLE_KIND(ZelList_ZelUrl);
 *   constexpr zel::type::Structure dragEventStructure{
 *       // member, JSON key, default, comparison rank, options
 *       zel::type::field<Point>(&ZelDragEvent::position, "position", ZelPoint2d{0, 0}, 1),
 *       zel::type::field<Urls>(&ZelDragEvent::urls, "urls", nullptr, 2, zel::type::OmittedAtDefault),
 *   };
 *   ZEL_STRUCTURE_DEFINE(ZelDragEvent, dragEventStructure)
 *
 * A row gives:
 *   - the member;
 *   - its JSON key, or NULL for a field that the JSON form leaves out;
 *   - its kind (the template argument): how a value of it reads and writes
 *     JSON, compares and holds references (zel::type::Kind);
 *   - its default: a value, or zel::type::madeBy(function) for a default
 *     made anew each time (a fresh identifier, a new text);
 *   - its comparison rank: 1, 2, … its place in the order (it takes part in
 *     equality too); zel::type::equalityOnly for a field that only equality
 *     looks at; 0 (the default) for a field that comparisons ignore;
 *   - options: OmittedAtDefault, NullIsAbsent;
 *   - optionally a predicate on the whole value that says when getJson
 *     writes the member (bool(const T &)).
 *
 * The rules (the same for every structure):
 *   - makeDefault: every field at its default (the rest of the struct zero).
 *   - makeFromJson: each field whose key the JSON object has (a member that is
 *     JSON null included, unless NullIsAbsent) is read with its kind; every
 *     other field, and every field for JSON that is no object (NULL
 *     included), takes its default. Nothing is retained.
 *   - getJson: an object with the keys in table order; a field with
 *     OmittedAtDefault is left out while it equals its default (`==` on the
 *     member), a field with a predicate while the predicate is false.
 *   - areEqual: every field with a rank or equalityOnly is equal by its kind
 *     (ranked fields first, in rank order).
 *   - isLessThan: lexicographic over the ranked fields in rank order: the
 *     first field whose values its kind orders decides; all unordered: false.
 *   - retain / release: each field whose kind holds references.
 * Nothing fails or logs; every function may run on any thread.
 *
 * The description is a constant and the functions are templates over it, so
 * each compiles into the direct calls a hand-written body makes. Whether a
 * description is consistent (distinct keys, ranks 1…n, kinds that have the
 * comparisons their ranks need) is checked when it is compiled.
 */

#include "ZelBoolean.h"
#include "ZelHeap.h"
#include "ZelInteger.h"
#include "ZelReal.h"
#include "ZelTypeConvention.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace zel::type
{

/// How values of a field's type read and write JSON, compare and hold
/// references: the type's functions, given as template arguments so that
/// calls through a kind are direct calls. A kind without `Equal` or `Less`
/// (left at nullptr) serves only fields that comparisons ignore (or, without
/// `Less`, look at for equality only); a kind without `Retain` and `Release`
/// holds no references. (Whether a function is given is told by its type, not
/// by comparing its address: sanitizer builds do not fold such comparisons.)
template <typename T, T (*Read)(json_object *), json_object *(*Write)(T), auto Equal = nullptr, auto Less = nullptr,
		  auto Retain = nullptr, auto Release = nullptr>
struct Kind
{
	using Value = T;
	static constexpr bool hasEquality = !std::is_null_pointer_v<decltype(Equal)>;
	static constexpr bool hasOrder = !std::is_null_pointer_v<decltype(Less)>;
	static constexpr bool holdsReferences = !std::is_null_pointer_v<decltype(Retain)>;
	static_assert(holdsReferences != std::is_null_pointer_v<decltype(Release)>, "a kind retains and releases, or does neither");

	static T read(json_object *json) { return Read(json); }
	static json_object *write(T value) { return Write(value); }
	static bool equal(T a, T b) { return Equal(a, b); }
	static bool less(T a, T b) { return Less(a, b); }
	static void retain(T value) { Retain(value); }
	static void release(T value) { Release(value); }
};

/// The references of a heap value (a text, a list, an image): ZelRetain and ZelRelease.
template <typename T>
void retainHandle(T handle)
{
	ZelRetain(handle);
}
template <typename T>
void releaseHandle(T handle)
{
	ZelRelease(handle);
}

/// Plain values compared with `==` and `<` (enumerations on their unsigned values).
template <typename T>
bool equalValues(T a, T b)
{
	return a == b;
}
template <typename T>
bool lessValues(T a, T b)
{
	return a < b;
}

namespace kind
{
/// json-c's own double form (json_object_get_double, json_object_new_double:
/// NaN and the infinities as bare words), compared as a ZelReal.
inline double readPlainDouble(json_object *json)
{
	return json_object_get_double(json);
}
inline json_object *writePlainDouble(double value)
{
	return json_object_new_double(value);
}
/// json-c's boolean (json_object_get_boolean, json_object_new_boolean) in a
/// member of type T (bool, or a ZelBoolean that holds 0 or 1).
template <typename T>
T readPlainBoolean(json_object *json)
{
	return json_object_get_boolean(json) ? 1 : 0;
}
template <typename T>
json_object *writePlainBoolean(T value)
{
	return json_object_new_boolean(value != 0);
}
/// A ZelReal kept in a float member.
inline float readRealFloat(json_object *json)
{
	return static_cast<float>(ZelReal_makeFromJson(json));
}
inline json_object *writeRealFloat(float value)
{
	return ZelReal_getJson(value);
}
inline bool equalRealFloat(float a, float b)
{
	return ZelReal_areEqual(a, b);
}
/// ZelBoolean_isLessThan, inline.
inline bool lessBoolean(ZelBoolean a, ZelBoolean b)
{
	return a == 0 && b != 0;
}

// The scalars' orders (and the integers' and booleans' equality) are single
// comparisons, made inline here as ZelReal_isLessThan, ZelInteger_areEqual,
// ZelInteger_isLessThan, ZelBoolean_areEqual and ZelBoolean_isLessThan make
// them (the structure tests hold the two to each other); a real's equality,
// with its tolerance, is ZelReal_areEqual's.
using Real = Kind<ZelReal, ZelReal_makeFromJson, ZelReal_getJson, ZelReal_areEqual, lessValues<ZelReal>>;
using Integer = Kind<ZelInteger, ZelInteger_makeFromJson, ZelInteger_getJson, equalValues<ZelInteger>, lessValues<ZelInteger>>;
using Boolean = Kind<ZelBoolean, ZelBoolean_makeFromJson, ZelBoolean_getJson, equalValues<ZelBoolean>, lessBoolean>;
using RealFloat = Kind<float, readRealFloat, writeRealFloat, equalRealFloat, lessValues<float>>;
using PlainDouble = Kind<double, readPlainDouble, writePlainDouble, ZelReal_areEqual, lessValues<double>>;
template <typename T>
using PlainBoolean = Kind<T, readPlainBoolean<T>, writePlainBoolean<T>, equalValues<T>, lessValues<T>>;
}

/// Field options.
enum FieldOption : unsigned
{
	OmittedAtDefault = 1u << 0, ///< getJson leaves the member out while the field is `==` its default
	NullIsAbsent = 1u << 1,     ///< makeFromJson takes a member that is JSON null as absent
};

/// The comparison rank of a field that equality looks at and the order does not.
inline constexpr int equalityOnly = -1;

/// A default made by a function each time one is needed.
template <typename T>
struct MadeBy
{
	T (*make)();
};
template <typename T>
constexpr MadeBy<T> madeBy(T (*make)())
{
	return MadeBy<T>{make};
}

/// One row of a structure's description (made with zel::type::field). `W`
/// is the type of the predicate that says when getJson writes the member,
/// std::nullptr_t for none.
template <typename K, typename S, typename D, typename W>
struct Field
{
	using Kind = K;
	using Structure = S;
	using Value = typename K::Value;
	static constexpr bool defaultIsMade = !std::is_same_v<D, Value>;
	static constexpr bool isConditional = !std::is_null_pointer_v<W>;

	Value S::*member;
	const char *key;
	D defaultValue;
	int rank;
	unsigned options;
	W writtenWhen;

	Value makeDefault() const
	{
		if constexpr (defaultIsMade)
			return defaultValue.make();
		else
			return defaultValue;
	}
};

/// A row: the member, its JSON key (NULL: none), its default, its comparison
/// rank, its options and, optionally, a function `bool(const S &)` that says
/// when getJson writes it.
template <typename K, typename S, typename W = std::nullptr_t>
constexpr Field<K, S, typename K::Value, W> field(typename K::Value S::*member, const char *key, typename K::Value defaultValue,
												  int rank = 0, unsigned options = 0, W writtenWhen = nullptr)
{
	return {member, key, defaultValue, rank, options, writtenWhen};
}
template <typename K, typename S, typename W = std::nullptr_t>
constexpr Field<K, S, MadeBy<typename K::Value>, W> field(typename K::Value S::*member, const char *key, MadeBy<typename K::Value> made,
														  int rank = 0, unsigned options = 0, W writtenWhen = nullptr)
{
	return {member, key, made, rank, options, writtenWhen};
}

/// A structure's description: its fields in the order of its JSON form.
template <typename S, typename... F>
struct Structure
{
	using Value = S;
	static constexpr size_t fieldCount = sizeof...(F);
	static_assert((std::is_same_v<typename F::Structure, S> && ...), "every field is a member of the structure");
	static_assert(std::is_trivially_copyable_v<S>, "a structure is a plain C struct, copied whole");

	constexpr Structure(F... rows) : fields(rows...) {}

	std::tuple<F...> fields;
};
template <typename F0, typename... F>
Structure(F0, F...) -> Structure<typename F0::Structure, F0, F...>;

namespace structure
{

template <const auto &D>
using ValueOf = typename std::remove_cvref_t<decltype(D)>::Value;

template <const auto &D>
constexpr size_t fieldCountOf = std::remove_cvref_t<decltype(D)>::fieldCount;

/// The positions of the fields one comparison looks at: the ranked fields in
/// rank order, then (for equality) the equalityOnly fields in table order.
template <size_t N>
struct Positions
{
	std::array<size_t, N> at{};
	size_t count = 0;
};

template <const auto &D, bool withEqualityOnly>
consteval auto comparedPositions()
{
	constexpr size_t n = fieldCountOf<D>;
	std::array<int, n> ranks{};
	[&]<size_t... I>(std::index_sequence<I...>) { ((ranks[I] = std::get<I>(D.fields).rank), ...); }(std::make_index_sequence<n>{});
	Positions<n> positions;
	for (int rank = 1; rank <= static_cast<int>(n); ++rank)
		for (size_t i = 0; i < n; ++i)
			if (ranks[i] == rank)
				positions.at[positions.count++] = i;
	if (withEqualityOnly)
		for (size_t i = 0; i < n; ++i)
			if (ranks[i] == equalityOnly)
				positions.at[positions.count++] = i;
	return positions;
}

/// Whether a description is consistent: distinct keys; ranks 1…n once each
/// (or equalityOnly or 0); kinds with the comparisons their ranks need; no
/// OmittedAtDefault on a made default.
template <const auto &D>
consteval bool isConsistent()
{
	constexpr size_t n = fieldCountOf<D>;
	std::array<const char *, n> keys{};
	std::array<int, n> ranks{};
	bool kindsFit = true;
	[&]<size_t... I>(std::index_sequence<I...>) {
		auto check = [&](size_t i, const auto &f) {
			using FieldType = std::remove_cvref_t<decltype(f)>;
			using K = typename FieldType::Kind;
			keys[i] = f.key;
			ranks[i] = f.rank;
			if (f.rank != 0 && !K::hasEquality)
				kindsFit = false;
			if (f.rank > 0 && !K::hasOrder)
				kindsFit = false;
			if ((f.options & OmittedAtDefault) && FieldType::defaultIsMade)
				kindsFit = false;
		};
		(check(I, std::get<I>(D.fields)), ...);
	}(std::make_index_sequence<n>{});
	if (!kindsFit)
		return false;
	for (size_t i = 0; i < n; ++i)
		for (size_t j = i + 1; j < n; ++j)
			if (keys[i] && keys[j] && std::string_view(keys[i]) == std::string_view(keys[j]))
				return false;
	int highest = 0;
	for (size_t i = 0; i < n; ++i)
	{
		if (ranks[i] < equalityOnly || ranks[i] > static_cast<int>(n))
			return false;
		highest = ranks[i] > highest ? ranks[i] : highest;
	}
	for (int rank = 1; rank <= highest; ++rank)
	{
		int seen = 0;
		for (size_t i = 0; i < n; ++i)
			seen += ranks[i] == rank;
		if (seen != 1)
			return false;
	}
	return true;
}

template <const auto &D, size_t I>
void setDefault(ValueOf<D> &value)
{
	constexpr auto &f = std::get<I>(D.fields);
	value.*f.member = f.makeDefault();
}

template <const auto &D, size_t I>
void readField(json_object *json, ValueOf<D> &value)
{
	constexpr auto &f = std::get<I>(D.fields);
	using K = typename std::remove_cvref_t<decltype(f)>::Kind;
	if constexpr (f.key != nullptr)
	{
		json_object *member = nullptr;
		if (json_object_object_get_ex(json, f.key, &member) && (!(f.options & NullIsAbsent) || member))
		{
			value.*f.member = K::read(member);
			return;
		}
	}
	value.*f.member = f.makeDefault();
}

template <const auto &D, size_t I>
void writeField(json_object *json, const ValueOf<D> &value)
{
	constexpr auto &f = std::get<I>(D.fields);
	using K = typename std::remove_cvref_t<decltype(f)>::Kind;
	if constexpr (f.key != nullptr)
	{
		if constexpr ((f.options & OmittedAtDefault) != 0)
			if (value.*f.member == f.defaultValue)
				return;
		if constexpr (std::remove_cvref_t<decltype(f)>::isConditional)
			if (!f.writtenWhen(value))
				return;
		// The keys are literals and distinct (isConsistent): no copy, no lookup.
		json_object_object_add_ex(json, f.key, K::write(value.*f.member), JSON_C_OBJECT_ADD_KEY_IS_NEW | JSON_C_OBJECT_ADD_CONSTANT_KEY);
	}
}

template <const auto &D, size_t I>
bool fieldsEqual(const ValueOf<D> &a, const ValueOf<D> &b)
{
	constexpr auto &f = std::get<I>(D.fields);
	using K = typename std::remove_cvref_t<decltype(f)>::Kind;
	return K::equal(a.*f.member, b.*f.member);
}

/// -1 when a's field comes first, 1 when b's does, 0 when its kind orders
/// neither. The last field decides only whether a comes first.
template <const auto &D, size_t I, bool last>
int fieldOrder(const ValueOf<D> &a, const ValueOf<D> &b)
{
	constexpr auto &f = std::get<I>(D.fields);
	using K = typename std::remove_cvref_t<decltype(f)>::Kind;
	if (K::less(a.*f.member, b.*f.member))
		return -1;
	if constexpr (!last)
		if (K::less(b.*f.member, a.*f.member))
			return 1;
	return 0;
}

template <const auto &D, size_t I, bool retaining>
void referField(const ValueOf<D> &value)
{
	constexpr auto &f = std::get<I>(D.fields);
	using K = typename std::remove_cvref_t<decltype(f)>::Kind;
	if constexpr (K::holdsReferences)
	{
		if constexpr (retaining)
			K::retain(value.*f.member);
		else
			K::release(value.*f.member);
	}
}

template <const auto &D, bool retaining>
void referFields(const ValueOf<D> &value)
{
	static_assert(isConsistent<D>());
	[&]<size_t... I>(std::index_sequence<I...>) {
		(referField<D, I, retaining>(value), ...);
	}(std::make_index_sequence<fieldCountOf<D>>{});
}

}

/// The value with every field at its default.
template <const auto &D>
structure::ValueOf<D> makeDefault()
{
	static_assert(structure::isConsistent<D>());
	structure::ValueOf<D> value;
	memset(static_cast<void *>(&value), 0, sizeof value);
	[&]<size_t... I>(std::index_sequence<I...>) {
		(structure::setDefault<D, I>(value), ...);
	}(std::make_index_sequence<structure::fieldCountOf<D>>{});
	return value;
}

/// Sets the described fields of `value` from the members of the JSON object
/// `json` (defaults for the members it lacks) and leaves the rest of `value`
/// as it is. For a structure whose JSON form is more than one table (a
/// tagged union, say); `json` must be an object.
template <const auto &D>
void readFields(json_object *json, structure::ValueOf<D> &value)
{
	static_assert(structure::isConsistent<D>());
	[&]<size_t... I>(std::index_sequence<I...>) {
		(structure::readField<D, I>(json, value), ...);
	}(std::make_index_sequence<structure::fieldCountOf<D>>{});
}

/// Adds the described fields of `value` to the JSON object `json` (as the
/// options and predicates say); `json` holds none of their keys yet.
template <const auto &D>
void addFields(json_object *json, const structure::ValueOf<D> &value)
{
	static_assert(structure::isConsistent<D>());
	[&]<size_t... I>(std::index_sequence<I...>) {
		(structure::writeField<D, I>(json, value), ...);
	}(std::make_index_sequence<structure::fieldCountOf<D>>{});
}

/// The value of a JSON object's members, defaults for the rest.
template <const auto &D>
structure::ValueOf<D> makeFromJson(json_object *json)
{
	if (!json_object_is_type(json, json_type_object))
		return makeDefault<D>();
	structure::ValueOf<D> value;
	memset(static_cast<void *>(&value), 0, sizeof value);
	readFields<D>(json, value);
	return value;
}

/// A new JSON object of the fields.
template <const auto &D>
json_object *getJson(const structure::ValueOf<D> &value)
{
	json_object *json = json_object_new_object();
	addFields<D>(json, value);
	return json;
}

template <const auto &D>
bool areEqual(const structure::ValueOf<D> &a, const structure::ValueOf<D> &b)
{
	static_assert(structure::isConsistent<D>());
	static constexpr auto positions = structure::comparedPositions<D, true>();
	return [&]<size_t... K>(std::index_sequence<K...>) {
		return (structure::fieldsEqual<D, positions.at[K]>(a, b) && ...);
	}(std::make_index_sequence<positions.count>{});
}

template <const auto &D>
bool isLessThan(const structure::ValueOf<D> &a, const structure::ValueOf<D> &b)
{
	static_assert(structure::isConsistent<D>());
	static constexpr auto positions = structure::comparedPositions<D, false>();
	int order = 0;
	[&]<size_t... K>(std::index_sequence<K...>) {
		((order == 0 ? (order = structure::fieldOrder<D, positions.at[K], K + 1 == positions.count>(a, b)) : order), ...);
	}(std::make_index_sequence<positions.count>{});
	return order < 0;
}

template <const auto &D>
void retain(const structure::ValueOf<D> &value)
{
	structure::referFields<D, true>(value);
}

template <const auto &D>
void release(const structure::ValueOf<D> &value)
{
	structure::referFields<D, false>(value);
}

}

/// The kind of a value type T of the convention: its JSON functions and comparisons.
#define ZEL_VALUE_KIND(T) ::zel::type::Kind<T, T##_makeFromJson, T##_getJson, T##_areEqual, T##_isLessThan>
/// The kind of a value type T without comparisons (for fields that comparisons ignore).
#define ZEL_UNCOMPARED_KIND(T) ::zel::type::Kind<T, T##_makeFromJson, T##_getJson>
/// The kind of an enumeration T: its JSON functions, compared on its unsigned values.
#define ZEL_ENUMERATION_KIND(T) \
	::zel::type::Kind<T, T##_makeFromJson, T##_getJson, ::zel::type::equalValues<T>, ::zel::type::lessValues<T>>
/// The kind of a heap type T (a text, a list, an image): its JSON functions and
/// comparisons, and a reference through ZelRetain and ZelRelease.
#define ZEL_HANDLE_KIND(T)                                                                   \
	::zel::type::Kind<T, T##_makeFromJson, T##_getJson, T##_areEqual, T##_isLessThan,        \
					  ::zel::type::retainHandle<T>, ::zel::type::releaseHandle<T>>
/// The kind of a heap type T without comparisons.
#define ZEL_UNCOMPARED_HANDLE_KIND(T)                                                         \
	::zel::type::Kind<T, T##_makeFromJson, T##_getJson, nullptr, nullptr, ::zel::type::retainHandle<T>, \
					  ::zel::type::releaseHandle<T>>

/// Defines `T_makeFromJson`, `T_getJson` and `T_getString` from `description`.
#define ZEL_STRUCTURE_DEFINE_JSON(T, description)                                        \
	extern "C" T T##_makeFromJson(json_object *json)                                     \
	{                                                                                    \
		return ::zel::type::makeFromJson<description>(json);                            \
	}                                                                                    \
	extern "C" json_object *T##_getJson(T value)                                         \
	{                                                                                    \
		return ::zel::type::getJson<description>(value);                                 \
	}                                                                                    \
	ZEL_TYPE_DEFINE_GET_STRING(T)

/// Defines `T_areEqual` and `T_isLessThan` from `description`.
#define ZEL_STRUCTURE_DEFINE_COMPARISONS(T, description)                                 \
	extern "C" bool T##_areEqual(T a, T b)                                               \
	{                                                                                    \
		return ::zel::type::areEqual<description>(a, b);                                 \
	}                                                                                    \
	extern "C" bool T##_isLessThan(T a, T b)                                             \
	{                                                                                    \
		return ::zel::type::isLessThan<description>(a, b);                               \
	}

/// Defines `T_retain` and `T_release` from `description`.
#define ZEL_STRUCTURE_DEFINE_REFERENCES(T, description)                                  \
	extern "C" void T##_retain(T value)                                                  \
	{                                                                                    \
		::zel::type::retain<description>(value);                                         \
	}                                                                                    \
	extern "C" void T##_release(T value)                                                 \
	{                                                                                    \
		::zel::type::release<description>(value);                                        \
	}

/// All three of the above.
#define ZEL_STRUCTURE_DEFINE(T, description)            \
	ZEL_STRUCTURE_DEFINE_JSON(T, description)           \
	ZEL_STRUCTURE_DEFINE_COMPARISONS(T, description)    \
	ZEL_STRUCTURE_DEFINE_REFERENCES(T, description)
