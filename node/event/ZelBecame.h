#pragma once
/**
 * The "became" classes: Became True and Became False keep the boolean seen
 * last in a block; Became Less Than and Became Greater Than keep whether their
 * relation held at the previous run in a boolean slot. The flag rises when the
 * awaited value or relation starts. Called under the node's lock.
 */

#include "ZelBoolean.h"
#include "ZelNodeClass.h"

namespace zel::node
{

struct LastBoolean
{
	ZelBoolean lastValue;
};

inline void *newBecameBlock(const char *className, ZelBoolean initial)
{
	LastBoolean *block = newInstanceBlock<LastBoolean>(className, 22, "lastValue");
	block->lastValue = initial;
	return block;
}

/// Sets `flag` when `value` differs from the value seen last and is `awaited`;
/// then remembers `value` (every call, whatever reached the node).
inline void became(void **slot, ZelBoolean value, ZelBoolean awaited, bool *flag)
{
	LastBoolean *block = blockIn<LastBoolean>(slot);
	if (!block)
		return;
	value = value ? 1 : 0;
	if (block->lastValue != awaited && value == awaited)
		*flag = true;
	block->lastValue = value;
}

/// Sets `flag` when the relation holds now and did not at the previous run; then remembers it.
inline void becameHolding(bool *slot, bool holds, bool *flag)
{
	if (holds && !*slot)
		*flag = true;
	*slot = holds;
}

}
