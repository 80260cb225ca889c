/*
 * Fires for the first text received and then for each text that differs from the one before, which
 * the instance block retains between events.
 */
#include "ZelEventEntries.h"
#include "ZelNodeClass.h"

ZEL_CLASS_DETAILS(zel_event_changed2_ZelText, "Changed", "2.0.0",
				  ",\"genericTypes\":{\"ZelGenericType1\":{\"compatibleTypes\":[]}},\"node\":{\"exampleCompositions\":[]}"
				  ZEL_SPECIALIZED_1("zel.event.changed2", "ZelText"))

namespace
{
struct Changed
{
	bool firstValue;  ///< true until a value has been seen
	ZelText lastText; ///< retained by the block
};
}

extern "C" void *zel_event_changed2_ZelText__nodeInstanceInit(void)
{
	Changed *block = zel::node::newInstanceBlock<Changed>("zel.event.changed2.ZelText", 56, "context");
	block->firstValue = true;
	return block;
}

extern "C" void zel_event_changed2_ZelText__nodeInstanceEvent(void **slot, ZelText value, bool, bool *changed)
{
	Changed *block = zel::node::blockIn<Changed>(slot);
	if (!block)
		return;
	// The first text has nothing to be compared with, so it fires whatever it holds.
	if (block->firstValue)
	{
		*changed = true;
		block->firstValue = false;
	}
	else if (!ZelText_areEqual(block->lastText, value))
		*changed = true;
	// Retained before the release: if value is the very text already held, releasing first could
	// free it.
	ZelText_retain(value);
	ZelText_release(block->lastText);
	block->lastText = value;
}

extern "C" void zel_event_changed2_ZelText__nodeInstanceFini(void **slot)
{
	Changed *block = zel::node::blockIn<Changed>(slot);
	if (!block)
		return;
	ZelText_release(block->lastText);
	block->lastText = nullptr;
}
