/*
 * Reads window settings from JSON into a tagged value, writes them back, describes them as text
 * and manages the references they hold. A field table per type lists its JSON keys, and the type
 * list joins the tables, so reading, writing, retaining and releasing follow the same rows.
 * Reading picks the type from the keys present; the other three pick it from the tag, which
 * therefore has to match the payload. The description functions pass their work to the property
 * list, since a description is that list.
 */
#include "ZelWindowProperty.h"

#include "ZelHeap.h"
#include "ZelList_ZelWindowProperty.h"
#include "ZelStructure.h"

#include <cstring>

namespace
{

ZelWindowProperty unknownProperty()
{
	// Zeroing the whole struct clears the unit and the union, so no payload member holds stray
	// bytes. The type must then be set by hand, because zero is the tag of a title.
	ZelWindowProperty property;
	memset(&property, 0, sizeof property);
	property.type = ZelWindowPropertyType_Unknown;
	return property;
}

using Property = ZelWindowProperty;
using Text = ZEL_UNCOMPARED_HANDLE_KIND(ZelText);
using Unit = ZEL_UNCOMPARED_KIND(ZelCoordinateUnit);
using Boolean = zel::type::kind::Boolean;
using Integer = zel::type::kind::Integer;
using Real = zel::type::kind::Real;
using Cursor = ZEL_UNCOMPARED_KIND(ZelCursor);
using Interaction = ZEL_UNCOMPARED_KIND(ZelInteraction);
using Screen = zel::type::Kind<ZelScreen, ZelScreen_makeFromJson, ZelScreen_getJson, nullptr, nullptr, ZelScreen_retain, ZelScreen_release>;

/// The level as a JSON integer.
ZelWindowLevel readLevel(json_object *json)
{
	// Keeps the low 32 bits of the integer, so a negative level survives: -1 becomes the bit
	// pattern 0xFFFFFFFF here, and writeLevel turns that pattern back into -1.
	return static_cast<ZelWindowLevel>(static_cast<uint32_t>(ZelInteger_makeFromJson(json)));
}
json_object *writeLevel(ZelWindowLevel level)
{
	return ZelInteger_getJson(static_cast<int32_t>(level));
}
using Level = zel::type::Kind<ZelWindowLevel, readLevel, writeLevel>;

/// The aspect-ratio reset carries no value: its key alone marks the type
/// (whatever it holds), and is written as true.
int32_t readReset(json_object *)
{
	// The table row for the reset stores this result in the type member itself, so it has to be
	// the reset tag; another value would overwrite the tag that was just chosen.
	return ZelWindowPropertyType_AspectRatioReset;
}
json_object *writeReset(int32_t)
{
	return json_object_new_boolean(true);
}
using Reset = zel::type::Kind<int32_t, readReset, writeReset>;

using zel::type::field;
/// The unit, read whatever the type; written with a position or a size.
constexpr auto unitRow = field<Unit>(&Property::unit, "unit", ZelCoordinateUnit_Points);
// A table of its own lets the unit be read before the type is known. Position and size list the
// same row again so that it is written with them.
constexpr zel::type::Structure unitFields{unitRow};
// The members of each type's JSON form: the first key names the type; the
// companions after it are zero when absent.
constexpr zel::type::Structure titleFields{field<Text>(&Property::title, "title", nullptr)};
// With "screen" absent the zeroed screen is stored. The Screen kind carries retain and release
// functions, so the table walk reaches the screen's heap member as well.
constexpr zel::type::Structure fullScreenFields{
	field<Boolean>(&Property::fullScreen, "fullScreen", 0),
	field<Screen>(&Property::screen, "screen", ZelScreen{}),
};
constexpr zel::type::Structure positionFields{
	field<Integer>(&Property::left, "left", 0),
	field<Integer>(&Property::top, "top", 0),
	unitRow,
};
constexpr zel::type::Structure sizeFields{
	field<Integer>(&Property::width, "width", 0),
	field<Integer>(&Property::height, "height", 0),
	unitRow,
};
constexpr zel::type::Structure aspectRatioFields{field<Real>(&Property::aspectRatio, "aspectRatio", 0)};
// This row points at the type tag and not at a payload member, as the reset has nothing else to
// store.
constexpr zel::type::Structure aspectRatioResetFields{
	field<Reset>(&Property::type, "aspectRatioReset", ZelWindowPropertyType_AspectRatioReset)};
constexpr zel::type::Structure resizableFields{field<Boolean>(&Property::resizable, "resizable", 0)};
constexpr zel::type::Structure cursorFields{field<Cursor>(&Property::cursor, "cursor", ZelCursor_None)};
constexpr zel::type::Structure interactionFields{field<Interaction>(&Property::interaction, "interaction", ZelInteraction{})};
constexpr zel::type::Structure levelFields{field<Level>(&Property::level, "level", ZelWindowLevel_Background)};

/// A property type and the table of its members.
template <int32_t Type, const auto &Fields>
struct Variant
{
	static constexpr int32_t type = Type;
	static constexpr const auto &fields = Fields;
	// The first row names the type, so the order of rows in a table matters: {"left": 5} is a
	// position with top 0, while {"top": 5} matches no type.
	static constexpr const char *key = std::get<0>(Fields.fields).key;
};

/// The property types, in the order in which their keys decide the type of JSON that has several.
template <typename... V>
struct Variants
{
	/// Reads the members of the first type whose key `json` has; false when it has none.
	static bool read(json_object *json, Property &property)
	{
		auto readAs = [&](auto variant) {
			using Type = decltype(variant);
			// The null output argument makes this a test for presence alone, so a key that holds
			// JSON null still selects its type.
			if (!json_object_object_get_ex(json, Type::key, nullptr))
				return false;
			// The tag is set before the fields are read, so it is in place whatever the rows then
			// store.
			property.type = Type::type;
			zel::type::readFields<Type::fields>(json, property);
			return true;
		};
		// The fold stops at the first variant that returns true, so list order decides and not the
		// order in the JSON: {"width": 100, "title": "A"} becomes a title and its width is
		// ignored. With no match the property keeps the type it came with.
		return (readAs(V{}) || ...);
	}
	// Adds the rows of the variant whose tag matches; the comma expression yields true to end the
	// fold there. An unrecognised type matches none and leaves the object empty.
	static void write(json_object *json, const Property &property)
	{
		((property.type == V::type ? (zel::type::addFields<V::fields>(json, property), true) : false) || ...);
	}
	// The tag selects the one table that is walked. This matters because the payload is a union:
	// retaining through another type's row would treat unrelated bytes as a pointer.
	static void retain(const Property &property)
	{
		((property.type == V::type ? (zel::type::retain<V::fields>(property), true) : false) || ...);
	}
	// Mirrors retain, so the tag must be the same at both calls; a property whose type changed in
	// between would release a different member from the one retained.
	static void release(const Property &property)
	{
		((property.type == V::type ? (zel::type::release<V::fields>(property), true) : false) || ...);
	}
};

using PropertyTypes = Variants<Variant<ZelWindowPropertyType_Title, titleFields>,
							   Variant<ZelWindowPropertyType_FullScreen, fullScreenFields>,
							   Variant<ZelWindowPropertyType_Position, positionFields>,
							   Variant<ZelWindowPropertyType_Size, sizeFields>,
							   Variant<ZelWindowPropertyType_AspectRatio, aspectRatioFields>,
							   Variant<ZelWindowPropertyType_AspectRatioReset, aspectRatioResetFields>,
							   Variant<ZelWindowPropertyType_Resizable, resizableFields>,
							   Variant<ZelWindowPropertyType_Cursor, cursorFields>,
							   Variant<ZelWindowPropertyType_Interaction, interactionFields>,
							   Variant<ZelWindowPropertyType_Level, levelFields>>;

/// Formats with the summary of a nested value and frees that summary.
template <typename... Arguments>
char *formatWithSummary(const char *format, char *summary, Arguments... arguments)
{
	// The summary goes in after the other arguments, so its %s has to be the last placeholder of
	// the format, although callers pass it second. It may be null and then prints as nothing.
	char *text = zel::type::formatText(format, arguments..., summary ? summary : "");
	free(summary);
	return text;
}

}

ZEL_TYPE_MODULE_DETAILS(ZelWindowProperty, "Window Property", "A window setting, such as its title, or whether it is full-screen.",
						"[]",
						"[\"ZelBoolean\",\"ZelCoordinateUnit\",\"ZelCursor\",\"ZelInteger\",\"ZelReal\",\"ZelScreen\",\"ZelText\","
						"\"ZelInteraction\",\"ZelList_ZelWindowProperty\"]")
ZEL_TYPE_MODULE_DETAILS(ZelWindowDescription, "Window Description",
						"The settings for a window, such as its title and whether it is full-screen.", "[]",
						"[\"ZelList_ZelWindowProperty\"]")

extern "C" ZelWindowProperty ZelWindowProperty_makeFromJson(json_object *json)
{
	ZelWindowProperty property = unknownProperty();
	// A null object fails this test too, so null, arrays and plain values all give the
	// unrecognised property.
	if (!json_object_is_type(json, json_type_object))
		return property;
	// The unit lies outside the union, so the payload read that follows cannot overwrite it
	// through another member.
	zel::type::readFields<unitFields>(json, property);
	PropertyTypes::read(json, property);
	return property;
}

extern "C" json_object *ZelWindowProperty_getJson(ZelWindowProperty property)
{
	// The caller owns the new object and gives it up with json_object_put.
	json_object *json = json_object_new_object();
	PropertyTypes::write(json, property);
	return json;
}

ZEL_TYPE_DEFINE_GET_STRING(ZelWindowProperty)

extern "C" char *ZelWindowProperty_getSummary(ZelWindowProperty property)
{
	switch (property.type)
	{
	case ZelWindowPropertyType_Title:
		return zel::type::formatText("Change Window Title: \"%s\"", property.title ? property.title : "");
	case ZelWindowPropertyType_FullScreen:
		return formatWithSummary("<div>Change to %s</div>\n<div>%s</div>", ZelScreen_getSummary(property.screen),
								 property.fullScreen ? "Fullscreen" : "Windowed");
	case ZelWindowPropertyType_Position:
		// The unit's summary prints last: left 10 and top 20 give "(10, 20)" followed by the unit.
		// The casts make the integers match %lld.
		return formatWithSummary("Change Window Position: (%lld, %lld) %s", ZelCoordinateUnit_getSummary(property.unit),
								 static_cast<long long>(property.left), static_cast<long long>(property.top));
	case ZelWindowPropertyType_Size:
		return formatWithSummary("Change Window Size: %lldx%lld %s", ZelCoordinateUnit_getSummary(property.unit),
								 static_cast<long long>(property.width), static_cast<long long>(property.height));
	case ZelWindowPropertyType_AspectRatio:
		return zel::type::formatText("Change Window Aspect Ratio: %g", property.aspectRatio);
	case ZelWindowPropertyType_AspectRatioReset:
		return zel::type::copyText("Reset Window Aspect Ratio");
	case ZelWindowPropertyType_Resizable:
		return zel::type::copyText(property.resizable ? "Enable Window Resizing" : "Disable Window Resizing");
	case ZelWindowPropertyType_Cursor:
		return formatWithSummary("Change mouse cursor to %s", ZelCursor_getSummary(property.cursor));
	case ZelWindowPropertyType_Interaction:
		// Handed on as it is, so the caller takes over the nested summary.
		return ZelInteraction_getSummary(property.interaction);
	case ZelWindowPropertyType_Level:
		return zel::type::formatText("Change Window Level: %s", ZelWindowLevel_getLabel(property.level));
	}
	// Reached by the unrecognised type and by any tag without a case above.
	return zel::type::copyText("Unknown window property");
}

extern "C" void ZelWindowProperty_retain(ZelWindowProperty property)
{
	PropertyTypes::retain(property);
}

extern "C" void ZelWindowProperty_release(ZelWindowProperty property)
{
	PropertyTypes::release(property);
}

extern "C" ZelList_ZelWindowProperty ZelWindowProperty_getPropertiesWithType(ZelList_ZelWindowProperty list, int32_t type)
{
	ZelList_ZelWindowProperty matching = ZelListCreate_ZelWindowProperty();
	ZelListForeach_ZelWindowProperty(list, [&](ZelWindowProperty property) {
		if (property.type == type)
			ZelListAppendValue_ZelWindowProperty(matching, property);
		// Returning true lets the walk go on to the next property, so later matches are collected
		// too.
		return true;
	});
	return matching;
}

extern "C" ZelWindowDescription ZelWindowDescription_makeFromJson(json_object *json)
{
	return ZelList_ZelWindowProperty_makeFromJson(json);
}

extern "C" json_object *ZelWindowDescription_getJson(ZelWindowDescription description)
{
	return ZelList_ZelWindowProperty_getJson(description);
}

extern "C" char *ZelWindowDescription_getSummary(ZelWindowDescription description)
{
	return ZelList_ZelWindowProperty_getSummary(description);
}

extern "C" char *ZelWindowDescription_getString(ZelWindowDescription description)
{
	return ZelList_ZelWindowProperty_getString(description);
}

extern "C" ZelWindowDescription ZelWindowDescription_copy(ZelWindowDescription description)
{
	// A null description yields a new empty list, so the caller gets a list that can be appended
	// to in both cases.
	return description ? ZelListCopy_ZelWindowProperty(description) : ZelListCreate_ZelWindowProperty();
}

extern "C" void ZelWindowDescription_setProperty(ZelWindowDescription description, ZelWindowProperty property)
{
	// Nothing is replaced: after setting the titles "A" and then "B", getPropertiesWithType for
	// titles gives both, with "B" last.
	ZelListAppendValue_ZelWindowProperty(description, property);
}

extern "C" ZelList_ZelWindowProperty ZelWindowDescription_getWindowProperties(ZelWindowDescription description)
{
	// The result is the same object under its other type name, so appending to it changes the
	// description, and it lasts no longer than the description does.
	return description;
}

extern "C" void ZelWindowDescription_retain(ZelWindowDescription description)
{
	ZelRetain(description);
}

extern "C" void ZelWindowDescription_release(ZelWindowDescription description)
{
	ZelRelease(description);
}
