"""The lifecycle, port-value and fire code of a composition registered by its
graph tables (composition_tables).

The graph tables define the two registration entry points
(`<prefix>__compositionAddNodeMetadata` and `...CreateContextForNode`); this
unit defines the rest of what the runtime calls: the four port operations
that registration hands over with every node (set, get, release, fire by
identifier), node-instance initialisation, trigger start and stop,
finalisation, and the set-up data-only transmissions, as thin functions over
the engine's records (composition/engine). It defines no trigger entry or
worker and no execute function: a graph whose events are described is
generated whole (`--output-dir`) instead.
"""

from composition_emit import c_string, emit_nodes, emit_types, header_comment
from composition_lifecycle import emit_lifecycle_functions, emit_lifecycle_header, emit_lifecycle_tables, \
	emit_subcomposition_declarations


def _port_operation_declarations(p):
	return [f'void {p}__compositionSetPortValue(CompositionState *compositionState, const char *portIdentifier, '
			'const char *valueAsJson, int isThreadSafe, int shouldUpdateTriggers, int shouldSendTelemetry, int hasOldValue, int hasNewValue);',
			f'char *{p}__compositionGetPortValue(CompositionState *compositionState, const char *portIdentifier, '
			'int serializationType, int isThreadSafe);',
			f'void {p}__compositionFireTriggerPortEvent(CompositionState *compositionState, const char *portIdentifier);',
			f'void {p}__compositionReleasePortData(void *portData, uint64_t typeIndex);']


def emit_frame_header(m, path):
	p, ns = m.prefix, m.namespace
	lines = [header_comment(path), '#pragma once', '',
			 '#include "ZelEngineTables.h"', '#include "ZelEngineLifecycle.h"', '#include "ZelEnginePortValues.h"', '']
	lines += [f'#include "{inc}"' for inc in m.includes]
	lines += ['', '#include <cstdint>', '', 'class ZelRuntimeState;', '',
			  f'namespace {ns}', '{', '',
			  '/// The records the engine works from; registration and node contexts come from the graph tables.',
			  'extern const zel::engine::Composition composition;',
			  'extern const zel::engine::Lifecycle lifecycle;',
			  'extern const zel::engine::PortValuePlans portValuePlans;', '', '}', '',
			  'extern "C" {', '',
			  '/// The port operations registered with every node (by the graph tables).']
	lines += _port_operation_declarations(p)
	lines += ['/// Makes the engine use `runtimeState` instead of the process\'s (NULL undoes it). Call while no event runs.',
			  f'void {p}__bindRuntimeState(ZelRuntimeState *runtimeState);', '']
	lines += emit_lifecycle_header(m)
	lines += ['}', '']
	return '\n'.join(lines)


def emit_frame_source(m, path, header_name):
	p, ns = m.prefix, m.namespace
	registrations = sorted({n.node_class.subcomposition.registration for n in m.nodes
							if getattr(n.node_class, 'subcomposition', None)})
	lines = [header_comment(path), f'#include "{header_name}"', '', '#include "ZelEngineNode.h"', '#include "ZelEngineWorkers.h"', '',
			 '#include <cstring>', '#include <iterator>', '']
	lines += emit_subcomposition_declarations(m)
	lines += [f'extern "C" void {r}(CompositionState *compositionState);' for r in registrations]
	lines += ['/// Defined with the graph tables.',
			  f'extern "C" NodeContext *{p}__compositionCreateContextForNode(uint64_t nodeIndex);']
	lines += ['', f'namespace {ns}', '{', '', 'ZelRuntimeState *boundRuntimeState = nullptr;', '']
	lines += emit_types(m)
	lines.append('')
	lines += emit_nodes(m)
	lines += ['', 'void zelFreeChainWorkerContext(void *chainWorkerContext)', '{',
			  '\tzel::engine::freeChainWorkerContext(chainWorkerContext);', '}', '',
			  'extern const zel::engine::Composition composition = {',
			  f'\t{c_string(m.prefix)}, {c_string(m.key)}, {c_string(m.identifier)}, '
			  f'{"true" if m.kind == "subcomposition" else "false"}, {c_string(m.queue_prefix)},',
			  '\ttypes, std::size(types), nodes, std::size(nodes),',
			  f'\t{p}__compositionCreateContextForNode, {p}__compositionSetPortValue, {p}__compositionGetPortValue,',
			  f'\t{p}__compositionFireTriggerPortEvent, {p}__compositionReleasePortData,',
			  '\tzelFreeChainWorkerContext, &boundRuntimeState,', '};', '']
	lines += emit_lifecycle_tables(m)
	lines += ['}', '', f'using namespace {ns};', '', 'extern "C" {', '',
			  f'void {p}__compositionSetPortValue(CompositionState *compositionState, const char *portIdentifier, '
			  'const char *valueAsJson, int isThreadSafe, int shouldUpdateTriggers, int shouldSendTelemetry, int hasOldValue, '
			  'int hasNewValue)', '{',
			  '\tzel::engine::setPortValue(composition, portValuePlans, compositionState, portIdentifier, valueAsJson, isThreadSafe,',
			  '\t\t\t\t\t\t\t shouldUpdateTriggers, shouldSendTelemetry, hasOldValue, hasNewValue);', '}', '',
			  f'char *{p}__compositionGetPortValue(CompositionState *compositionState, const char *portIdentifier, '
			  'int serializationType, int isThreadSafe)', '{',
			  '\treturn zel::engine::getPortValue(composition, compositionState, portIdentifier, serializationType, isThreadSafe);',
			  '}', '',
			  f'void {p}__compositionFireTriggerPortEvent(CompositionState *compositionState, const char *portIdentifier)', '{',
			  '\tzel::engine::fireTriggerPortEvent(composition, portValuePlans, compositionState, portIdentifier);', '}', '',
			  f'void {p}__compositionReleasePortData(void *portData, uint64_t typeIndex)', '{',
			  '\tzel::engine::releasePortValue(composition, portData, typeIndex);', '}', '',
			  f'void {p}__bindRuntimeState(ZelRuntimeState *runtimeState)', '{',
			  f'\t{ns}::boundRuntimeState = runtimeState;', '}', '']
	lines += emit_lifecycle_functions(m)
	lines += ['}', '']
	return '\n'.join(lines)
