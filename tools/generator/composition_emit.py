"""The composition backend: a checked model printed as the one generated
header and source of a composition, over the event engine (engine/).

The tables are one normalised schema: type rows, class signatures, node rows
and port rows (each port of the graph once: its identifier and initial
value), then cables, triggers and chains, and the lifecycle and port-value
tables. The functions with the documented names are thin: each node's
execute is a one-line forward to its class's execute adapter.

Only module entry points (registration, the port operations, trigger entries
and trigger workers, whose names carry the composition's prefix) are global
with C linkage; node functions, chain workers and tables live in the
composition's namespace, since their names repeat across compositions.
Output is deterministic: the same description gives the same bytes. The
emitters only print what the model holds, each part by its own module:
composition_emit_tables (the graph), composition_emit_calls (the calls of
classes), composition_emit_events (nodes, chains, triggers),
composition_emit_lifecycle (lifecycle and port-value tables) and
composition_emit_exports (the module's entry points).
"""

from composition_cpp import Names, c_string, header_comment
from composition_emit_calls import class_execute, entry_declarations, published_inputs_run
from composition_emit_events import node_functions, triggers
from composition_emit_exports import declarations, exported, external_declarations, frame_record, relays
from composition_emit_lifecycle import lifecycle_tables
from composition_emit_tables import tables


class Emission:
	"""What the emitters of one composition share: its model and what follows from it."""

	def __init__(self, model, path, type_headers):
		self.m = model
		self.path = path
		self.names = Names(model)
		self.type_headers = type_headers  # type name -> header (the types whose modules exist)
		self.is_child = model.frame is not None
		self.classes = list(model.classes.values())
		self.class_index = {c.name: i for i, c in enumerate(self.classes)}
		self.run_nodes = model.run_nodes()
		self.run_classes = model.run_classes()
		# Nodes whose second run (a loop chain) can pass nothing on, so locks nothing.
		self.unlocked_second_runs = {c.nodes[0].index for t in model.triggers for c in t.chains.values()
									 if c.loop and not c.passes_on}
		self.maker_classes = dict(sorted({mk.node.node_class.name: mk.node.node_class
										  for mk in model.lifecycle.makers.values()}.items()))
		self.registrations = sorted({n.node_class.subcomposition.registration for n in model.subcomposition_nodes()})


def header(e):
	m = e.m
	lines = [header_comment(e.path), '#pragma once', '',
			 '#include "ZelEngineTables.h"', '#include "ZelEngineLifecycle.h"', '#include "ZelEnginePortValues.h"']
	if e.is_child or m.subcomposition_nodes():
		lines.append('#include "ZelEngineSubcomposition.h"')
	lines.append('')
	lines += [f'#include "{h}"' for h in sorted(set(e.type_headers.values()))]
	lines += [f'#include "{inc}"' for inc in m.includes]
	lines += ['', '#include <cstdint>', '', 'class ZelRuntimeState;', '',
			  f'namespace {m.namespace}', '{', '',
			  '/// The records the engine works from.',
			  'extern const zel::engine::Composition composition;',
			  'extern const zel::engine::Lifecycle lifecycle;',
			  'extern const zel::engine::PortValuePlans portValuePlans;', '',
			  f'constexpr uint64_t nodeCount = {len(m.nodes)};',
			  f'constexpr uint64_t portCount = {sum(len(n.node_class.ports) for n in m.nodes)};',
			  '/// Node indices, by node identifier.']
	lines += [f'constexpr uint64_t {n.identifier}__node = {n.index};' for n in m.nodes]
	lines += ['', '}', '']
	return '\n'.join(lines + declarations(e))


def size_checks(e):
	out = ['// The port types whose modules exist hold values of the size their rows give.']
	for t in sorted(e.m.types.values(), key=lambda t: t.index):
		if not t.is_event and t.name in e.type_headers:
			out.append(f'static_assert(sizeof({t.name}) == {t.size}, {c_string(f"{t.name} is not {t.size} bytes, as its type row says")});')
	return out


def source(e, header_name):
	m = e.m
	lines = [header_comment(e.path), f'#include "{header_name}"', '',
			 '#include "ZelEngineGraph.h"', '#include "ZelEngineNode.h"', '#include "ZelEngineWorkers.h"', '',
			 '#include <cstring>', '#include <iterator>', '']
	lines += size_checks(e) + entry_declarations(e) + ['']
	lines += external_declarations(e)
	lines += ['', f'namespace {m.namespace}', '{', '', 'ZelRuntimeState *boundRuntimeState = nullptr;', '']
	lines += tables(e)
	for cls in e.run_classes:
		lines += class_execute(e, cls) + ['']
	for n in e.run_nodes:
		lines += node_functions(e, n) + ['']
	if e.is_child:
		lines += published_inputs_run(e) + ['']
	lines += triggers(e)
	lines += lifecycle_tables(e)
	lines += ['}', '', f'using namespace {m.namespace};', '', 'extern "C" {', '']
	lines += exported(e)
	if m.details is not None:
		lines += [f'const char *const {m.prefix}__moduleDetails =', f'\t{c_string(m.details.text)};', '']
	lines += ['}', '']
	if e.is_child:
		lines += frame_record(e)
	if m.subcomposition_nodes():
		lines += relays(e)
	return '\n'.join(lines)


def emit(run):
	"""The backend: `<stem>.h` and `<stem>.cc`."""
	e = Emission(run.model, run.path, run.type_headers())
	return {f'{run.stem}.h': header(e), f'{run.stem}.cc': source(e, f'{run.stem}.h')}
