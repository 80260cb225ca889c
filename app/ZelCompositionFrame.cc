/*
 * Runs a generated composition's functions on behalf of the runtime, using a short-lived state
 * record for "Top". An exported function looks up the registered definition and passes it to the
 * matching frame step, which makes the record, calls the definition's function when there is one
 * and frees the record again. The registered definition is shared by all the exported forwarders,
 * so they do nothing until it is set, and a step also needs a runtime state to exist.
 */
#include "ZelCompositionFrame.h"

#include "ZelModuleLog.h"
#include "ZelRuntime.h"
#include "ZelRuntimeContexts.h"

#include <atomic>

namespace
{
// Constant-initialised, so a registration made by another file's static initialiser isn't
// overwritten when this file's own initialisers run.
std::atomic<const ZelCompositionDefinition *> programComposition{nullptr};
ZelCompositionInterface programInterface;

/// The state for "Top" that one interface call works with; NULL (logged) without a runtime state.
CompositionState *makeTopState(const ZelCompositionDefinition &definition, const char *function)
{
	// Followed at each call, so a definition registered before its runtime state exists finds it
	// later. A definition whose own place holds NULL doesn't fall back to the process's state: it
	// ends in the error below.
	ZelRuntimeState *runtimeState = definition.runtimeState ? *definition.runtimeState : zelRuntimeState;
	if (!runtimeState)
	{
		ZEL_LOG_ERROR("%s of %s without a runtime state.", function, definition.moduleKey ? definition.moduleKey : "a composition");
		return nullptr;
	}
	return zelCreateCompositionState(runtimeState, zelTopLevelCompositionIdentifier);
}

void callWithTopState(const ZelCompositionDefinition &definition, void (*function)(CompositionState *), const char *name)
{
	CompositionState *state = makeTopState(definition, name);
	if (!state)
		return;
	// With a NULL function the state is still made and freed, so a call without a runtime state is
	// logged all the same.
	if (function)
		function(state);
	zelFreeCompositionState(state);
}


// Callers load the pointer once and keep it, so their test and their use see the same definition
// even if the registration changes in between.
const ZelCompositionDefinition *program(void)
{
	return programComposition.load();
}

char *emptyInputNames[1], *emptyOutputNames[1], *emptyInputTypes[1], *emptyOutputTypes[1], *emptyInputDetails[1],
	*emptyOutputDetails[1];
}

void ZelCompositionFrame_setup(const ZelCompositionDefinition &definition)
{
	// The steps below share this one state, whereas callWithTopState would make and free one for
	// each.
	CompositionState *state = makeTopState(definition, __func__);
	if (!state)
		return;
	if (definition.addNodeMetadata)
		definition.addNodeMetadata(state);
	zelInitContextForTopLevelComposition(state, true, 0);
	if (definition.performDataOnlyTransmissions)
		definition.performDataOnlyTransmissions(state);
	// Comes after the contexts are made, since the trigger entries are installed into them.
	if (definition.installTriggerFunctions)
		definition.installTriggerFunctions(state);
	zelFreeCompositionState(state);
}

void ZelCompositionFrame_cleanup(const ZelCompositionDefinition &definition)
{
	callWithTopState(definition, zelFiniContextForTopLevelComposition, __func__);
}

void ZelCompositionFrame_instanceInit(const ZelCompositionDefinition &definition)
{
	callWithTopState(definition, definition.nodeInstanceInit, __func__);
}

void ZelCompositionFrame_instanceFini(const ZelCompositionDefinition &definition)
{
	callWithTopState(definition, definition.nodeInstanceFini, __func__);
}

void ZelCompositionFrame_instanceTriggerStart(const ZelCompositionDefinition &definition)
{
	callWithTopState(definition, definition.nodeInstanceTriggerStart, __func__);
}

void ZelCompositionFrame_instanceTriggerStop(const ZelCompositionDefinition &definition)
{
	callWithTopState(definition, definition.nodeInstanceTriggerStop, __func__);
}

void ZelCompositionFrame_setInputPortValue(const ZelCompositionDefinition &definition, const char *portIdentifier, const char *valueAsJson)
{
	CompositionState *state = makeTopState(definition, __func__);
	if (!state)
		return;
	// The flags are, in order, isThreadSafe, shouldUpdateTriggers, shouldSendTelemetry,
	// hasOldValue and hasNewValue.
	if (definition.setPortValue)
		definition.setPortValue(state, portIdentifier, valueAsJson, true, true, true, true, true);
	zelFreeCompositionState(state);
}

void ZelCompositionFrame_register(const ZelCompositionDefinition *definition)
{
	// Stored before the runtime learns of the interface, so the forwarders in it already find
	// their definition when first called.
	programComposition.store(definition);
	if (!definition)
	{
		ZelRuntime_registerComposition(nullptr);
		return;
	}
	// Filled by position: the six functions from zelSetup to zelCleanup share one signature, so
	// the compiler wouldn't notice two of them swapped. The table has static storage because the
	// runtime keeps its address, not a copy.
	programInterface = {definition->moduleKey, definition->symbolPrefix, zelSetup, zelInstanceInit, zelInstanceTriggerStart,
						zelInstanceTriggerStop, zelInstanceFini, zelCleanup, zelSetInputPortValue};
	ZelRuntime_registerComposition(&programInterface);
}

extern "C" {

void zelSetup(void)
{
	if (const ZelCompositionDefinition *definition = program())
		ZelCompositionFrame_setup(*definition);
}

void zelCleanup(void)
{
	if (const ZelCompositionDefinition *definition = program())
		ZelCompositionFrame_cleanup(*definition);
}

void zelInstanceInit(void)
{
	if (const ZelCompositionDefinition *definition = program())
		ZelCompositionFrame_instanceInit(*definition);
}

void zelInstanceFini(void)
{
	if (const ZelCompositionDefinition *definition = program())
		ZelCompositionFrame_instanceFini(*definition);
}

void zelInstanceTriggerStart(void)
{
	if (const ZelCompositionDefinition *definition = program())
		ZelCompositionFrame_instanceTriggerStart(*definition);
}

void zelInstanceTriggerStop(void)
{
	if (const ZelCompositionDefinition *definition = program())
		ZelCompositionFrame_instanceTriggerStop(*definition);
}

void zelSetInputPortValue(const char *portIdentifier, const char *valueAsJson)
{
	if (const ZelCompositionDefinition *definition = program())
		ZelCompositionFrame_setInputPortValue(*definition, portIdentifier, valueAsJson);
}

bool zelShouldShowSplashWindow(void)
{
	return false;
}

unsigned int getPublishedInputPortCount(void)
{
	return 0;
}

unsigned int getPublishedOutputPortCount(void)
{
	return 0;
}

char **getPublishedInputPortNames(void)
{
	return emptyInputNames;
}

char **getPublishedOutputPortNames(void)
{
	return emptyOutputNames;
}

char **getPublishedInputPortTypes(void)
{
	return emptyInputTypes;
}

char **getPublishedOutputPortTypes(void)
{
	return emptyOutputTypes;
}

char **getPublishedInputPortDetails(void)
{
	return emptyInputDetails;
}

char **getPublishedOutputPortDetails(void)
{
	return emptyOutputDetails;
}

char *getPublishedInputPortValue(const char *, int)
{
	// The result is NULL either way; the call only logs an error when there is no runtime state.
	if (const ZelCompositionDefinition *definition = program())
		callWithTopState(*definition, nullptr, __func__);
	return nullptr;
}

char *getPublishedOutputPortValue(const char *, int)
{
	if (const ZelCompositionDefinition *definition = program())
		callWithTopState(*definition, nullptr, __func__);
	return nullptr;
}

void setPublishedInputPortValue(const char *portIdentifier, const char *valueAsJson)
{
	const ZelCompositionDefinition *definition = program();
	if (!definition)
		return;
	CompositionState *state = makeTopState(*definition, __func__);
	if (!state)
		return;
	// Still forwarded although the published port count is 0, and through a different generated
	// function than zelSetInputPortValue uses.
	if (definition->setPublishedInputPortValue)
		definition->setPublishedInputPortValue(state, portIdentifier, valueAsJson, true);
	zelFreeCompositionState(state);
}

void firePublishedInputPortEvent(const char *const *, unsigned int)
{
}

}
