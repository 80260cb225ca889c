#pragma once
/**
 * What the hand-written node classes share: their instance blocks and their
 * metadata texts.
 *
 * A class is a module of plain C functions (its entry points) that only
 * generated code calls, each declared from the class's signature by its
 * family's generated Zel<Family>Entries.h. Inputs are lent for the call; a value written to an
 * output is owned by the port once the caller retains it; a heap instance
 * block is registered here with the class's own file label, line and variable
 * label and returned unretained (the caller keeps one reference while the node
 * lives). Entry points of one node never overlap (the running event holds the
 * node's lock); they report no errors and throw nothing.
 */

#include "ZelHeap.h"
#include "ZelTypeConvention.h"

#include <cstdlib>
#include <new>
#include <type_traits>

namespace zel::node
{

/// A zero-initialised, registered block for a class's instance datum, freed
/// with `free` when its last reference goes. `className` is the class name
/// ("zel.event.allowFirst"), `line` and `label` the class's own.
template <class Block>
Block *newInstanceBlock(const char *className, unsigned line, const char *label)
{
	static_assert(std::is_trivially_destructible_v<Block>, "an instance block is freed with free");
	void *memory = calloc(1, sizeof(Block));
	if (!memory)
		abort();
	Block *block = new (memory) Block{};
	ZelRegisterF(block, free, className, line, "nodeInstanceInit", label);
	return block;
}

/// The block behind a counted slot.
template <class Block>
Block *blockIn(void **slot)
{
	return slot ? static_cast<Block *>(*slot) : nullptr;
}

}

/// The metadata text of a class: `ZEL_CLASS_DETAILS(zel_event_share, "Share Event", "1.0.0", "")`;
/// `extra` is further members, each starting with a comma.
#define ZEL_CLASS_DETAILS(prefix, title, version, extra) \
	ZEL_MODULE_DETAILS(prefix, "{\"title\":\"" title "\",\"keywords\":[],\"version\":\"" version "\"" extra "}")

/// The "specializedModule" member of a specialisation with one type parameter.
#define ZEL_SPECIALIZED_1(generic, type1) \
	",\"specializedModule\":{\"specializedTypes\":{\"ZelGenericType1\":\"" type1 "\"},\"genericModule\":\"" generic "\"}"
