#pragma once
// The application's top level on its real node classes, made and freed as the
// program makes and frees it: for the tests and benchmarks that drive it whole.

#include "qoba.h"

#include "ZelRuntimeContexts.h"
#include "ZelRuntimeState.h"

/// Binds `runtime`, makes the composition state "Top" and runs set-up and
/// instance init (its windows exist; nothing fires yet).
inline CompositionState *initTopLevel(ZelRuntimeState *runtime)
{
	QOBADt6FfGx86_64__bindRuntimeState(runtime);
	CompositionState *state = zelCreateCompositionState(runtime, "Top");
	QOBADt6FfGx86_64__compositionAddNodeMetadata(state);
	zelInitContextForTopLevelComposition(state, true, 0);
	QOBADt6FfGx86_64__compositionPerformDataOnlyTransmissions(state);
	QOBADt6FfGx86_64__installTriggerFunctions(state);
	QOBADt6FfGx86_64__nodeInstanceInit(state);
	return state;
}

/// initTopLevel, then trigger start (its windows open, its start events fire).
inline CompositionState *startTopLevel(ZelRuntimeState *runtime)
{
	CompositionState *state = initTopLevel(runtime);
	QOBADt6FfGx86_64__nodeInstanceTriggerStart(state);
	return state;
}

/// After trigger stop and finalisation: frees the contexts and the state, and unbinds the runtime.
inline void freeTopLevel(CompositionState *state)
{
	zelFiniContextForTopLevelComposition(state);
	zelFreeCompositionState(state);
	QOBADt6FfGx86_64__bindRuntimeState(nullptr);
}
