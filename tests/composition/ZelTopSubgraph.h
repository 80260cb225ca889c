// A part of the top level taken out with its real node classes (subgraph.py),
// run on a runtime of its own: the generated entry points and a launch from
// set-up through trigger start to destruction.

#pragma once

#include "ZelTestRuntime.h"

#include <gtest/gtest.h>

/// The generated entry points of one of the compositions.
struct Entries
{
	void (*bind)(ZelRuntimeState *);
	void (*addNodeMetadata)(CompositionState *);
	void (*performDataOnlyTransmissions)(CompositionState *);
	void (*installTriggerFunctions)(CompositionState *);
	void *(*init)(CompositionState *);
	void (*start)(CompositionState *);
	void (*stop)(CompositionState *);
	void (*fini)(CompositionState *);
	void (*fire)(CompositionState *, const char *);
};
#define ENTRIES(p)                                                                                                    \
	Entries{p##__bindRuntimeState,     p##__compositionAddNodeMetadata,  p##__compositionPerformDataOnlyTransmissions, \
			p##__installTriggerFunctions, p##__nodeInstanceInit,         p##__nodeInstanceTriggerStart,                 \
			p##__nodeInstanceTriggerStop, p##__nodeInstanceFini,         p##__compositionFireTriggerPortEvent}

/// A composition on a runtime of its own, from set-up through its trigger start (which fires the start
/// event) until it is destroyed.
class Launched
{
public:
	explicit Launched(const Entries &entries) : e(entries)
	{
		e.bind(&runtime.runtime);
		state = zelCreateCompositionState(&runtime.runtime, "Top");
		e.addNodeMetadata(state);
		zelInitContextForTopLevelComposition(state, true, 0);
		e.performDataOnlyTransmissions(state);
		e.installTriggerFunctions(state);
		e.init(state);
		e.start(state);
		EXPECT_TRUE(runtime.settle());
	}
	~Launched()
	{
		e.stop(state);
		e.fini(state);
		zelFiniContextForTopLevelComposition(state);
		zelFreeCompositionState(state);
		e.bind(nullptr);
	}
	template <typename T>
	T value(const char *port)
	{
		return *static_cast<T *>(zelGetDataForPort(state, port));
	}

	Entries e;
	TestRuntime runtime;
	CompositionState *state = nullptr;
};
