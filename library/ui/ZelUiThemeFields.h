#pragma once
/**
 * What every concrete theme class shares, written once: a record of fields
 * walked in field order for JSON in and out, equality, ordering and the
 * references the fields hold; and the class template that turns such a record
 * into a theme class of the serialisable tree.
 *
 * A record type lists its fields with
 *
 *   template <typename Visit> static void forEachField(Visit &&visit)
 *   { visit("minimumWidth", &Record::minimumWidth, 0.25); ... }
 *
 * passing each field's JSON key, member and default (a font's default name is
 * copied into a new text whenever a default is taken).
 *
 * Threads: none of their own; a theme never changes after construction.
 */

#include "ZelAnchor.h"
#include "ZelColor.h"
#include "ZelFont.h"
#include "ZelPoint2d.h"
#include "ZelReal.h"
#include "ZelSerializable.h"

#include <json-c/json.h>

#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace zel::ui
{

/// The value-type functions of one field type.
template <typename T>
struct FieldType;

/// A field type without heap members, read and written by its own functions.
template <typename T, T (*Read)(json_object *), json_object *(*Write)(T), bool (*Equal)(T, T), bool (*Less)(T, T)>
struct PlainFieldType
{
	static T read(json_object *json) { return Read(json); }
	static json_object *write(T v) { return Write(v); }
	static bool equal(T a, T b) { return Equal(a, b); }
	static bool less(T a, T b) { return Less(a, b); }
	static T fresh(T v) { return v; }
	static void retain(T) {}
	static void release(T) {}
};

template <>
struct FieldType<ZelReal> : PlainFieldType<ZelReal, ZelReal_makeFromJson, ZelReal_getJson, ZelReal_areEqual, ZelReal_isLessThan>
{
};
template <>
struct FieldType<ZelColor> : PlainFieldType<ZelColor, ZelColor_makeFromJson, ZelColor_getJson, ZelColor_areEqual, ZelColor_isLessThan>
{
};
template <>
struct FieldType<ZelPoint2d>
	: PlainFieldType<ZelPoint2d, ZelPoint2d_makeFromJson, ZelPoint2d_getJson, ZelPoint2d_areEqual, ZelPoint2d_isLessThan>
{
};
template <>
struct FieldType<ZelAnchor> : PlainFieldType<ZelAnchor, ZelAnchor_makeFromJson, ZelAnchor_getJson, ZelAnchor_areEqual, ZelAnchor_isLessThan>
{
};

template <>
struct FieldType<ZelFont>
{
	static ZelFont read(json_object *json) { return ZelFont_makeFromJson(json); }
	static json_object *write(ZelFont v) { return ZelFont_getJson(v); }
	static bool equal(ZelFont a, ZelFont b) { return ZelFont_areEqual(a, b); }
	static bool less(ZelFont a, ZelFont b) { return ZelFont_isLessThan(a, b); }
	/// The default's name is a literal: every theme gets its own counted copy.
	static ZelFont fresh(ZelFont v)
	{
		v.fontName = ZelText_make(v.fontName);
		return v;
	}
	static void retain(ZelFont v) { ZelFont_retain(v); }
	static void release(ZelFont v) { ZelFont_release(v); }
};

template <typename Record, typename Member>
using FieldOf = std::remove_cv_t<std::remove_reference_t<decltype(std::declval<Record &>().*std::declval<Member>())>>;

/// Every key read with its own lookup; a missing key (or JSON that is no
/// object) gives the default, a present key, null included, is read by its type.
template <typename Record>
Record readFields(json_object *json)
{
	Record record{};
	Record::forEachField([&](const char *key, auto member, auto defaultValue) {
		using T = FieldOf<Record, decltype(member)>;
		json_object *value = nullptr;
		if (json_object_is_type(json, json_type_object) && json_object_object_get_ex(json, key, &value))
			record.*member = FieldType<T>::read(value);
		else
			record.*member = FieldType<T>::fresh(T(defaultValue));
	});
	return record;
}

template <typename Record>
void addFields(json_object *json, const Record &record)
{
	Record::forEachField([&](const char *key, auto member, auto) {
		using T = FieldOf<Record, decltype(member)>;
		json_object_object_add(json, key, FieldType<T>::write(record.*member));
	});
}

/// Field by field in field order; stops at the first difference.
template <typename Record>
bool fieldsEqual(const Record &a, const Record &b)
{
	bool equal = true;
	Record::forEachField([&](const char *, auto member, auto) {
		using T = FieldOf<Record, decltype(member)>;
		if (equal && !FieldType<T>::equal(a.*member, b.*member))
			equal = false;
	});
	return equal;
}

/// Lexicographic over the fields in field order; all tied gives false.
template <typename Record>
bool fieldsLess(const Record &a, const Record &b)
{
	int decided = 0;
	Record::forEachField([&](const char *, auto member, auto) {
		using T = FieldOf<Record, decltype(member)>;
		if (decided)
			return;
		if (FieldType<T>::less(a.*member, b.*member))
			decided = 1;
		else if (FieldType<T>::less(b.*member, a.*member))
			decided = -1;
	});
	return decided == 1;
}

template <typename Record>
void retainFields(const Record &record)
{
	Record::forEachField([&](const char *, auto member, auto) { FieldType<FieldOf<Record, decltype(member)>>::retain(record.*member); });
}

template <typename Record>
void releaseFields(const Record &record)
{
	Record::forEachField([&](const char *, auto member, auto) { FieldType<FieldOf<Record, decltype(member)>>::release(record.*member); });
}

/// The byte-wise order of the two objects' class names (a proper prefix first).
inline bool classNameIsLess(const ZelSerializable &a, const ZelSerializable &b)
{
	return a.getType() < b.getType();
}

/// A concrete theme class over a field record: `Derived` names itself (its
/// class name is its "type") and gives `static constexpr const char *summary`.
template <typename Derived, typename Base, typename Record>
class RoundedTheme : public Base
{
public:
	/// Takes every field in field order (as one record) and retains the heap-held ones.
	explicit RoundedTheme(const Record &record) : fields(record) { retainFields(fields); }
	~RoundedTheme() override { releaseFields(fields); }

	/// The registered factory: a new object (count 0) from the JSON's field keys.
	static ZelSerializable *makeFromJson(json_object *json) { return new Derived(readFields<Record>(json)); }

	json_object *getJson() override
	{
		json_object *json = ZelSerializable::getJson();
		addFields(json, fields);
		return json;
	}
	char *getSummary() override { return strdup(Derived::summary); }
	bool operator==(const ZelSerializable &other) override
	{
		const Derived *same = dynamic_cast<const Derived *>(&other);
		return same && fieldsEqual(fields, same->fields);
	}
	bool operator<(const ZelSerializable &other) override
	{
		const Derived *same = dynamic_cast<const Derived *>(&other);
		if (!same)
			return classNameIsLess(*this, other);
		return fieldsLess(fields, same->fields);
	}

	const Record fields;
};

}
