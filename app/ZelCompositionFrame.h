#pragma once
/**
 * The frame of a composition's exported interface.
 *
 * A generated composition describes itself in a ZelCompositionDefinition (its
 * generated functions) and registers it. The
 * frame then gives the interface the runtime calls: each function makes a
 * composition state for "Top" from the definition's runtime state, calls the
 * generated function and frees the state; set-up also registers the nodes,
 * makes the contexts, runs the data-only transmissions and installs the
 * trigger entries. No state outlives a call, and none is made current.
 *
 * The program's one composition registers with ZelCompositionFrame_register,
 * which also makes the exported zelSetup, zelCleanup, ... functions forward
 * to it. Tests that hold several compositions use ZelCompositionFrameFor,
 * which gives each definition functions of its own.
 *
 * Threads: the runtime calls these on its runtime thread, never overlapping
 * (zelSetup first, zelCleanup last); zelSetInputPortValue may come at any
 * time while the composition runs.
 */

#include "ZelRuntimeCompositionState.h"
#include "ZelRuntimeState.h"

#include <cstddef>
#include <cstdint>

/// A composition as the frame sees it. Every function may be NULL (that step
/// is skipped); the texts and tables are static.
struct ZelCompositionDefinition
{
	const char *moduleKey;
	const char *symbolPrefix;
	/// The composition's metadata JSON.
	const char *moduleDetails;
	/// Where the runtime state that runs it is found; NULL means the process's (zelRuntimeState).
	ZelRuntimeState *const *runtimeState;

	void (*addNodeMetadata)(CompositionState *compositionState);
	void (*performDataOnlyTransmissions)(CompositionState *compositionState);
	void (*nodeInstanceInit)(CompositionState *compositionState);
	void (*nodeInstanceFini)(CompositionState *compositionState);
	void (*nodeInstanceTriggerStart)(CompositionState *compositionState);
	void (*nodeInstanceTriggerStop)(CompositionState *compositionState);
	void (*setPortValue)(CompositionState *compositionState, const char *portIdentifier, const char *valueAsJson,
						 bool isThreadSafe, bool shouldUpdateTriggers, bool shouldSendTelemetry, bool hasOldValue, bool hasNewValue);
	void (*setPublishedInputPortValue)(CompositionState *compositionState, const char *portIdentifier, const char *valueAsJson,
									   bool isThreadSafe);

	/// Installs the trigger entries (and the relays of subcomposition instances) once the
	/// contexts exist: the generated `<prefix>__installTriggerFunctions`, over the same
	/// trigger rows the composition's events run from.
	void (*installTriggerFunctions)(CompositionState *compositionState);
};

// The frame's steps, for one definition.
void ZelCompositionFrame_setup(const ZelCompositionDefinition &definition);
void ZelCompositionFrame_cleanup(const ZelCompositionDefinition &definition);
void ZelCompositionFrame_instanceInit(const ZelCompositionDefinition &definition);
void ZelCompositionFrame_instanceFini(const ZelCompositionDefinition &definition);
void ZelCompositionFrame_instanceTriggerStart(const ZelCompositionDefinition &definition);
void ZelCompositionFrame_instanceTriggerStop(const ZelCompositionDefinition &definition);
void ZelCompositionFrame_setInputPortValue(const ZelCompositionDefinition &definition, const char *portIdentifier, const char *valueAsJson);

/// Gives one definition its own interface functions.
template <const ZelCompositionDefinition &definition>
struct ZelCompositionFrameFor
{
	static void setup() { ZelCompositionFrame_setup(definition); }
	static void cleanup() { ZelCompositionFrame_cleanup(definition); }
	static void instanceInit() { ZelCompositionFrame_instanceInit(definition); }
	static void instanceFini() { ZelCompositionFrame_instanceFini(definition); }
	static void instanceTriggerStart() { ZelCompositionFrame_instanceTriggerStart(definition); }
	static void instanceTriggerStop() { ZelCompositionFrame_instanceTriggerStop(definition); }
	static void setInputPortValue(const char *portIdentifier, const char *valueAsJson)
	{
		ZelCompositionFrame_setInputPortValue(definition, portIdentifier, valueAsJson);
	}
	static ZelCompositionInterface compositionInterface()
	{
		return {definition.moduleKey, definition.symbolPrefix, setup, instanceInit, instanceTriggerStart,
				instanceTriggerStop, instanceFini, cleanup, setInputPortValue};
	}
};

/// Makes `definition` (static, kept) the program's composition: the runtime
/// starts it, and the exported functions below forward to it. NULL unregisters.
void ZelCompositionFrame_register(const ZelCompositionDefinition *definition);

extern "C" {

// The exported interface of the program's composition (see ZelCompositionFrame_register).
// Without a registered composition they do nothing.
void zelSetup(void);
void zelCleanup(void);
void zelInstanceInit(void);
void zelInstanceFini(void);
void zelInstanceTriggerStart(void);
void zelInstanceTriggerStop(void);
void zelSetInputPortValue(const char *portIdentifier, const char *valueAsJson);
bool zelShouldShowSplashWindow(void);

// Published ports: the composition has none. The arrays are empty and static
// (their storage holds a single NULL); the value getters return NULL.
unsigned int getPublishedInputPortCount(void);
unsigned int getPublishedOutputPortCount(void);
char **getPublishedInputPortNames(void);
char **getPublishedOutputPortNames(void);
char **getPublishedInputPortTypes(void);
char **getPublishedOutputPortTypes(void);
char **getPublishedInputPortDetails(void);
char **getPublishedOutputPortDetails(void);
char *getPublishedInputPortValue(const char *portIdentifier, int shouldUseInterprocessSerialization);
char *getPublishedOutputPortValue(const char *portIdentifier, int shouldUseInterprocessSerialization);
void setPublishedInputPortValue(const char *portIdentifier, const char *valueAsJson);
void firePublishedInputPortEvent(const char *const *portIdentifiers, unsigned int portCount);

}
