#pragma once
// Stand-ins for what the top-level composition links against but that is
// built elsewhere: the registrations of the three subcompositions (one node
// each, recording when and where they were called; the generated doubles
// call registerChild), and the operations of the value types that exist by
// the top level's type index.
// Registration and context creation run on one thread; so do these.

#include "ZelRuntimeCompositionState.h"

#include <json-c/json.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zel::test
{

/// The operations of one value type of the top-level numbering.
struct TestType
{
	const char *name;
	size_t size;
	/// Writes makeFromJson(json) into `buffer` and retains it.
	void (*store)(void *buffer, json_object *json);
	void (*release)(void *buffer);
	/// A malloc'ed JSON text of the value in `buffer`.
	char *(*getString)(const void *buffer);
};

/// The value types built so far, by type index of the top-level composition;
/// NULL for a type index whose module does not exist yet (or event only).
const TestType *testType(uint64_t typeIndex);

/// One call of a subcomposition registration.
struct ChildRegistration
{
	std::string function;
	std::string childIdentifier;
	/// Nodes of "Top" registered when the call came, and ports of the last of them.
	size_t topNodeCount;
	size_t lastNodePortCount;
};

/// Everything the doubles saw since the last reset.
struct TopLevelRecorder
{
	std::vector<ChildRegistration> childRegistrations;
};

TopLevelRecorder &topLevelRecorder();
/// A subcomposition's registration: records the call (the node count of "Top" then) and registers
/// the child's one node into `childState`.
void registerChild(const char *function, CompositionState *childState);
void resetTopLevelRecorder();

}
