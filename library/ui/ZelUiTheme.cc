/*
 * Gives a widget the theme of its kind and implements the group class that bundles several themes
 * into one value. The kind is recognised by the beginning of the class name, first on the theme
 * itself, then on a group's elements; if neither fits, a default is built through the same JSON
 * path that loads stored themes. That path relies on the theme classes having been registered
 * during static initialisation. The remaining functions wrap the virtual methods so that a NULL
 * theme has a defined result.
 */
#include "ZelUiTheme.h"

#include "ZelList_ZelUiTheme.h"
#include "ZelUiThemeButtonRounded.h"
#include "ZelUiThemeGroup.h"
#include "ZelUiThemeSliderRounded.h"
#include "ZelUiThemeTextFieldRounded.h"
#include "ZelUiThemeToggleRounded.h"
#include "ZelUiThemeFields.h"

#include "ZelHeap.h"
#include "ZelTypeConvention.h"

#include <cstdlib>
#include <cstring>
#include <string>

ZEL_TYPE_MODULE_DETAILS(ZelUiTheme, "UI Theme", "A description of how widgets are drawn.", "[]", "[\"ZelList_ZelUiTheme\"]")

namespace
{

/// Whether `theme`'s class name begins with `baseClassName` (a shorter name never does).
bool classBeginsWith(ZelUiTheme theme, const char *baseClassName)
{
	const std::string &name = theme->getType();
	size_t length = strlen(baseClassName);
	// "ZelUiThemeTextFieldRounded" begins with "ZelUiThemeTextField", so a concrete class matches
	// its widget kind without a cast.
	return name.size() >= length && name.compare(0, length, baseClassName) == 0;
}

}

// ---------------------------------------------------------------- the group

const std::string ZelUiThemeGroup::type = "ZelUiThemeGroup";
// Must stay below the definition of type: statics in one file are initialised in order, and the
// registration needs the finished name.
static bool ZelUiThemeGroupRegistered = ZelSerializable::registerSubclass(ZelUiThemeGroup::type, ZelUiThemeGroup::makeFromJson);

ZelSerializable *ZelUiThemeGroup::makeFromJson(json_object *json)
{
	json_object *elements = nullptr;
	// The type test comes first, because the key lookup is meant for objects only. A missing key
	// gives a group without a list.
	if (!json_object_is_type(json, json_type_object) || !json_object_object_get_ex(json, "elements", &elements))
		return new ZelUiThemeGroup(nullptr);
	// null gives a group without a list again; any other value that is no array an empty list.
	return new ZelUiThemeGroup(ZelList_ZelUiTheme_makeFromJson(elements));
}

ZelUiThemeGroup::ZelUiThemeGroup(ZelList_ZelUiTheme elements) : elements(elements)
{
	ZelList_ZelUiTheme_retain(elements);
}

ZelUiThemeGroup::~ZelUiThemeGroup()
{
	ZelList_ZelUiTheme_release(elements);
}

json_object *ZelUiThemeGroup::getJson()
{
	json_object *json = ZelSerializable::getJson();
	// The object takes over the reference to the list's JSON, so it is not put separately.
	json_object_object_add(json, "elements", ZelList_ZelUiTheme_getJson(elements));
	return json;
}

char *ZelUiThemeGroup::getSummary()
{
	return strdup("Widget Theme Group");
}

bool ZelUiThemeGroup::operator==(const ZelSerializable &other)
{
	const ZelUiThemeGroup *group = dynamic_cast<const ZelUiThemeGroup *>(&other);
	// An object of another class fails the cast and is unequal, whatever it holds.
	return group && ZelList_ZelUiTheme_areEqual(elements, group->elements);
}

bool ZelUiThemeGroup::operator<(const ZelSerializable &other)
{
	const ZelUiThemeGroup *group = dynamic_cast<const ZelUiThemeGroup *>(&other);
	// Different classes are ordered by class name, so that mixed lists can be sorted; two groups
	// compare by their lists.
	if (!group)
		return zel::ui::classNameIsLess(*this, other);
	return ZelList_ZelUiTheme_isLessThan(elements, group->elements);
}

// The first match in list order wins. NULL elements are skipped, and a group inside the group is
// not searched.
ZelUiTheme ZelUiThemeGroup::findElement(const char *baseClassName) const
{
	uint64_t count = ZelListGetCount_ZelUiTheme(elements);
	for (uint64_t i = 1; i <= count; ++i)
	{
		ZelUiTheme element = ZelListGetValue_ZelUiTheme(elements, i);
		if (element && classBeginsWith(element, baseClassName))
			return element;
	}
	return nullptr;
}

// ---------------------------------------------------------------- the value type

namespace
{
/// Reading every registration flag links each theme class's file (and so its
/// registration) into any program that makes themes from JSON.
bool allClassesRegistered()
{
	return ZelUiThemeGroupRegistered && zel::ui::buttonRoundedRegistered() && zel::ui::toggleRoundedRegistered() &&
		   zel::ui::sliderRoundedRegistered() && zel::ui::textFieldRoundedRegistered();
}
}

ZelUiTheme ZelUiTheme_makeFromJson(json_object *json)
{
	if (!allClassesRegistered())
		return nullptr;
	return ZelSerializable::makeFromJson(json);
}

json_object *ZelUiTheme_getJson(ZelUiTheme theme)
{
	return theme ? theme->getJson() : nullptr;
}

char *ZelUiTheme_getSummary(ZelUiTheme theme)
{
	return theme ? theme->getSummary() : strdup("No theme");
}

ZEL_TYPE_DEFINE_GET_STRING(ZelUiTheme)

bool ZelUiTheme_areEqual(ZelUiTheme a, ZelUiTheme b)
{
	// Two missing themes are equal; a missing one never equals a present one.
	if (!a || !b)
		return !a && !b;
	return *a == *b;
}

bool ZelUiTheme_isLessThan(ZelUiTheme a, ZelUiTheme b)
{
	if (a && b)
		return *a < *b;
	return a && !b;
}

void ZelUiTheme_retain(ZelUiTheme theme)
{
	ZelRetain(theme);
}

void ZelUiTheme_release(ZelUiTheme theme)
{
	ZelRelease(theme);
}

ZelUiTheme ZelUiTheme_makeGroup(ZelList_ZelUiTheme elements)
{
	return new ZelUiThemeGroup(elements);
}

ZelUiTheme ZelUiTheme_getSpecificTheme(ZelUiTheme theme, const char *baseClassName)
{
	if (!baseClassName)
		return nullptr;
	// A fitting theme is returned as it is, with no reference added.
	if (theme && classBeginsWith(theme, baseClassName))
		return theme;
	if (const ZelUiThemeGroup *group = dynamic_cast<const ZelUiThemeGroup *>(theme))
		if (ZelUiTheme element = group->findElement(baseClassName))
			return element;
	// For "ZelUiThemeSlider" this builds {"type": "ZelUiThemeSliderRounded"}; with no other keys,
	// the fields take their defaults. Nothing is cached, so each call that gets here makes a new
	// theme at count 0.
	json_object *json = json_object_new_object();
	json_object_object_add(json, "type", json_object_new_string((std::string(baseClassName) + "Rounded").c_str()));
	ZelUiTheme made = ZelUiTheme_makeFromJson(json);
	// Frees the request together with its string, which the object owns.
	json_object_put(json);
	return made;
}
