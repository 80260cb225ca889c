// The program's composition: the application's top level (qoba.composition
// and its areas, generated with the real node classes), registered at load so
// that the runtime starts it. Its trigger entries make their states from the
// process's runtime state, bound when the composition is set up.

#include "qoba.h"

#include "ZelCompositionFrame.h"

namespace {

void addNodeMetadata(CompositionState *state)
{
	QOBADt6FfGx86_64__bindRuntimeState(state->runtimeState);
	QOBADt6FfGx86_64__compositionAddNodeMetadata(state);
}

void nodeInstanceInit(CompositionState *state)
{
	QOBADt6FfGx86_64__nodeInstanceInit(state);
}

void setPortValue(CompositionState *state, const char *portIdentifier, const char *valueAsJson, bool isThreadSafe,
	bool shouldUpdateTriggers, bool shouldSendTelemetry, bool hasOldValue, bool hasNewValue)
{
	QOBADt6FfGx86_64__compositionSetPortValue(state, portIdentifier, valueAsJson, isThreadSafe, shouldUpdateTriggers, shouldSendTelemetry,
		hasOldValue, hasNewValue);
}

// It has no published inputs: the generated function sets nothing, whatever it is given.
void setPublishedInputPortValue(CompositionState *state, const char *portIdentifier, const char *valueAsJson, bool isThreadSafe)
{
	QOBADt6FfGx86_64__compositionSetPublishedInputPortValue(state, portIdentifier, valueAsJson, isThreadSafe);
}

const ZelCompositionDefinition definition = {
	"QOBA-Dt6FfG-x86_64",
	"QOBADt6FfGx86_64",
	QOBADt6FfGx86_64__moduleDetails,
	nullptr,
	addNodeMetadata,
	QOBADt6FfGx86_64__compositionPerformDataOnlyTransmissions,
	nodeInstanceInit,
	QOBADt6FfGx86_64__nodeInstanceFini,
	QOBADt6FfGx86_64__nodeInstanceTriggerStart,
	QOBADt6FfGx86_64__nodeInstanceTriggerStop,
	setPortValue,
	setPublishedInputPortValue,
	QOBADt6FfGx86_64__installTriggerFunctions,
};

struct Registration
{
	Registration() { ZelCompositionFrame_register(&definition); }
} registration;

}  // namespace
