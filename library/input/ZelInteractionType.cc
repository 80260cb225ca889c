/*
 * Connects each interaction type with its JSON key and its display text, and adds a plain equality
 * test.
 */
#include "ZelInteractionType.h"

#include "ZelList_ZelInteractionType.h"

namespace
{
// Each row holds value, JSON key and summary text. The keys are part of the JSON form, so changing
// one stops stored data from matching.
const zel::type::EnumerationValue interactionTypes[] = {
	{ZelInteractionType_None, "none", "None"},
	{ZelInteractionType_Move, "move", "Move"},
	{ZelInteractionType_Press, "press", "Press"},
	{ZelInteractionType_Release, "release", "Release"},
	{ZelInteractionType_Click, "click", "Click"},
	{ZelInteractionType_DragStart, "dragStart", "DragStart"},
	{ZelInteractionType_Drag, "drag", "Drag"},
	{ZelInteractionType_DragFinish, "dragFinish", "DragFinish"},
	{ZelInteractionType_Canceled, "canceled", "Canceled"},
};
}

// The last option splits the handling of unknown numbers: JSON gets the default's key "none", but
// the summary is empty.
ZEL_ENUMERATION_DEFINE(ZelInteractionType, zel::type::Enumeration(interactionTypes, ZelInteractionType_None,
																	zel::type::OutOfRange::DefaultKeyEmptyText))
ZEL_TYPE_MODULE_DETAILS(ZelInteractionType, "Interaction Type", "The kind of change of a UI interaction.", "[]",
						"[\"ZelList_ZelInteractionType\"]")

extern "C" bool ZelInteractionType_areEqual(ZelInteractionType a, ZelInteractionType b)
{
	return a == b;
}
