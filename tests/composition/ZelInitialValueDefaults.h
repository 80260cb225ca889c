#pragma once
// The initial values of the application's composition that read as their
// type's default and mean exactly that, by type name and JSON text.

#include <set>
#include <string>
#include <utility>

namespace zel::test
{

// Values whose reading is the type's default and means exactly that. Anything
// else that reads as the default is a reader falling back.
inline const std::set<std::pair<std::string, std::string>> initialValuesMeantAsDefault = {
	{"ZelBoolean", "false"},
	{"ZelReal", "0"},
	{"ZelReal", "0.0"},
	{"ZelReal", "\"\""},  // a string on a real port reads through strtod: 0
	{"ZelInteger", "0"},
	{"ZelPoint2d", "{\"x\":0.0,\"y\":0.0}"},
	{"ZelPoint2d", "{\"x\":0,\"y\":0}"},
	{"ZelColor", "{\"r\":0.0,\"g\":0.0,\"b\":0.0,\"a\":1.0}"},  // opaque black
	{"ZelWrapMode", "\"wrap\""},
	{"ZelDurationType", "\"single\""},
	{"ZelCurve", "\"linear\""},
	{"ZelAnchor", "\"center-center\""},
	{"ZelAnchor", "{\"horizontalAlignment\":\"center\",\"verticalAlignment\":\"center\"}"},
	{"ZelHorizontalAlignment", "\"left\""},
	{"ZelVerticalAlignment", "\"top\""},
	{"ZelOrientation", "\"horizontal\""},
	{"ZelModifierKey", "\"any\""},
	{"ZelOrientation", "\"horizontal\""},  // both sliders run across
	{"ZelScreen", "{\"type\":\"active\"}"},  // the screen holding the focused window
};

}
