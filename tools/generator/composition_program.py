"""The program backend: the registration of a top-level composition as the
program's one composition (<stem>_program.cc).

The source defines the composition's ZelCompositionDefinition over the
generated functions of <stem>.h (ZelCompositionFrame.h: the frame that
the runtime starts) and registers it while the program loads. Where the
frame's functions take other types than the generated ones (bool for int, no
result for the instance init), a small adapter passes the call on; set-up
binds the process's runtime state, from which the trigger entries make their
states, before it registers the nodes. Only a top level is a program.
"""

from composition_cpp import c_string, header_comment
from composition_records import DescriptionError


def emit(run):
	m = run.model
	if m.kind != 'top':
		raise DescriptionError([f'{run.path}:1: error: the program backend writes the registration of a top-level '
								f'composition; this one is a {m.kind}'])
	p = m.prefix
	details = f'{p}__moduleDetails' if m.details is not None else 'nullptr'
	lines = [header_comment(run.path),
			 '// The program\'s composition: this top level, registered at load so that',
			 '// the runtime starts it. Its trigger entries make their states from the',
			 '// process\'s runtime state, bound when the composition is set up.', '',
			 f'#include "{run.stem}.h"', '', '#include "ZelCompositionFrame.h"', '',
			 'namespace', '{', '',
			 'void addNodeMetadata(CompositionState *state)', '{',
			 f'\t{p}__bindRuntimeState(state->runtimeState);',
			 f'\t{p}__compositionAddNodeMetadata(state);', '}', '',
			 'void nodeInstanceInit(CompositionState *state)', '{',
			 f'\t{p}__nodeInstanceInit(state);', '}', '',
			 'void setPortValue(CompositionState *state, const char *portIdentifier, const char *valueAsJson, bool isThreadSafe,',
			 '\t\t\t\t  bool shouldUpdateTriggers, bool shouldSendTelemetry, bool hasOldValue, bool hasNewValue)', '{',
			 f'\t{p}__compositionSetPortValue(state, portIdentifier, valueAsJson, isThreadSafe, shouldUpdateTriggers,',
			 '\t\tshouldSendTelemetry, hasOldValue, hasNewValue);', '}', '',
			 '// A top level has no published inputs: the generated function sets nothing, whatever it is given.',
			 'void setPublishedInputPortValue(CompositionState *state, const char *portIdentifier, const char *valueAsJson,',
			 '\t\t\t\t\t\t\t\tbool isThreadSafe)', '{',
			 f'\t{p}__compositionSetPublishedInputPortValue(state, portIdentifier, valueAsJson, isThreadSafe);', '}', '',
			 'const ZelCompositionDefinition definition = {',
			 f'\t{c_string(m.key)},', f'\t{c_string(p)},', f'\t{details},', '\tnullptr,',
			 '\taddNodeMetadata,',
			 f'\t{p}__compositionPerformDataOnlyTransmissions,',
			 '\tnodeInstanceInit,',
			 f'\t{p}__nodeInstanceFini,',
			 f'\t{p}__nodeInstanceTriggerStart,',
			 f'\t{p}__nodeInstanceTriggerStop,',
			 '\tsetPortValue,', '\tsetPublishedInputPortValue,',
			 f'\t{p}__installTriggerFunctions,', '};', '',
			 'struct Registration', '{', '\tRegistration() { ZelCompositionFrame_register(&definition); }', '} registration;', '',
			 '}', '']
	return {f'{run.stem}_program.cc': '\n'.join(lines)}
