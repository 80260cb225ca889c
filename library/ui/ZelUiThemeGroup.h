#pragma once
/**
 * ZelUiThemeGroup: themes of several widget kinds bundled into one theme
 * value. Its one field, "elements", is a theme list (NULL allowed) of which
 * the group holds one reference; elements may be NULL and of any theme class,
 * groups included.
 *
 * Threads and ownership as for every theme (ZelUiTheme.h).
 */

#include "ZelList_ZelUiTheme.h"
#include "ZelUiTheme.h"

class ZelUiThemeGroup : public ZelUiThemeBase
{
public:
	static const std::string type;
	/// A new group from {"elements": [...]}; no "elements" key gives a group without a list.
	static ZelSerializable *makeFromJson(json_object *json);

	/// Retains `elements`.
	explicit ZelUiThemeGroup(ZelList_ZelUiTheme elements);
	~ZelUiThemeGroup() override;

	json_object *getJson() override;
	char *getSummary() override;
	bool operator==(const ZelSerializable &other) override;
	bool operator<(const ZelSerializable &other) override;

	/// The first non-NULL element whose class name begins with `baseClassName`
	/// (nested groups are not searched); lent; NULL when none.
	ZelUiTheme findElement(const char *baseClassName) const;

	const ZelList_ZelUiTheme elements;
};
