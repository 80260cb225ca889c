"""The graph tables of a composition: subcomposition classes, the figures a
description states about itself, and the emitted registration data.

Records handled here (see composition/README.md):

  subcomposition CLASS registration=FUNCTION outputs=N
      Marks CLASS (defined above it) as a subcomposition: its nodes get a
      subcomposition node context with N output-event slots, and registration
      calls FUNCTION with a child composition state named after the node.
  totals KEY=N ...
      Figures the whole graph must give.
  range FIRST LAST KEY=N ...
      Figures that the nodes FIRST to LAST must give.

Figure keys: nodes, classes (totals only), ports, refresh, inputs (refresh
included), outputs, triggers, values, valued-nodes, none, door, wall,
event-only, event-inputs, event-outputs, event-triggers, instance-nodes,
subcomposition-nodes, plain-nodes, instance-classes (totals only).

The emitted tables are data only (type rows, class port signatures, class
records, node rows, per-port identifiers, initial values and trigger-queue
labels) plus the two registration entry points, which hand the data to the
hand-written walker in composition/tables.
"""

import re

from composition_model import IDENT

FIGURES = ('nodes', 'classes', 'ports', 'refresh', 'inputs', 'outputs', 'triggers', 'values', 'valued-nodes',
		   'none', 'door', 'wall', 'event-only', 'event-inputs', 'event-outputs', 'event-triggers',
		   'instance-nodes', 'subcomposition-nodes', 'plain-nodes', 'instance-classes')
WHOLE_ONLY = ('classes', 'instance-classes')
BLOCKING_NAMES = {0: 'none', 1: 'door', 2: 'wall'}


class Subcomposition:
	def __init__(self, record, registration, outputs):
		self.record, self.registration, self.outputs = record, registration, outputs


def _state(builder):
	if not hasattr(builder, 'tables'):
		builder.tables = {'totals': None, 'ranges': []}
	return builder.tables


def _figures(builder, r, allowed):
	figures = {}
	for key, text in r.keys.items():
		if key not in allowed:
			builder.error(r, f'unknown figure "{key}"')
			return None
		value = builder.integer(r, text, key)
		if value is None:
			return None
		figures[key] = value
	if not figures:
		builder.error(r, 'states no figure')
		return None
	return figures


def subcomposition_record(builder, r):
	if not builder.allow(r, 1, {'registration', 'outputs'}):
		return
	node_class = builder.model.classes.get(r.positional[0])
	if node_class is None:
		builder.error(r, f'unknown class "{r.positional[0]}"')
		return
	if getattr(node_class, 'subcomposition', None) is not None:
		builder.error(r, f'class "{node_class.name}" is already a subcomposition')
		return
	if node_class.instance != 'none':
		builder.error(r, 'a subcomposition class keeps no instance data')
		return
	registration = r.keys.get('registration', '')
	if not IDENT.match(registration):
		builder.error(r, 'registration= must name the subcomposition\'s registration function')
		return
	outputs = builder.integer(r, r.keys.get('outputs', '1'), 'outputs')
	if outputs is None:
		return
	declared = sum(1 for p in node_class.ports if p.direction == 'out')
	if outputs != declared:
		builder.error(r, f'outputs={outputs} but the class has {declared} output port(s)')
		return
	node_class.subcomposition = Subcomposition(r, registration, outputs)


def totals_record(builder, r):
	state = _state(builder)
	if r.positional:
		builder.error(r, 'expects only KEY=N figures')
		return
	if state['totals'] is not None:
		builder.error(r, 'totals are already given')
		return
	figures = _figures(builder, r, FIGURES)
	if figures is not None:
		state['totals'] = (r, figures)


def range_record(builder, r):
	if len(r.positional) != 2:
		builder.error(r, 'expects: range FIRST LAST KEY=N ...')
		return
	first = builder.integer(r, r.positional[0], 'first node')
	last = builder.integer(r, r.positional[1], 'last node')
	if first is None or last is None:
		return
	if first > last:
		builder.error(r, f'the range {first} to {last} is empty')
		return
	figures = _figures(builder, r, [f for f in FIGURES if f not in WHOLE_ONLY])
	if figures is not None:
		_state(builder)['ranges'].append((r, first, last, figures))


RECORDS = {'subcomposition': subcomposition_record, 'totals': totals_record, 'range': range_record}


def subcomposition_of(node_class):
	return getattr(node_class, 'subcomposition', None)


def count(model, nodes):
	"""The figures of `nodes` (a list of nodes of `model`)."""
	c = dict.fromkeys(FIGURES, 0)
	for n in nodes:
		cls = n.node_class
		c['nodes'] += 1
		c['ports'] += len(cls.ports)
		c['refresh'] += 1
		c['values'] += len(n.values)
		c['valued-nodes'] += 1 if n.values else 0
		if subcomposition_of(cls):
			c['subcomposition-nodes'] += 1
		elif cls.instance != 'none':
			c['instance-nodes'] += 1
		else:
			c['plain-nodes'] += 1
		for p in cls.ports:
			event = model.types[p.type_index].is_event
			if p.direction == 'in':
				c['inputs'] += 1
				c[BLOCKING_NAMES[p.blocking]] += 1
				c['event-inputs'] += 1 if event else 0
			elif p.direction == 'out':
				c['outputs'] += 1
				c['event-outputs'] += 1 if event else 0
			else:
				c['triggers'] += 1
				c['event-triggers'] += 1 if event else 0
			c['event-only'] += 1 if event else 0
	used = {n.node_class.name: n.node_class for n in nodes}
	c['classes'] = len(used)
	c['instance-classes'] = sum(1 for cls in used.values() if cls.instance != 'none')
	return c


def check_tables(builder):
	"""Checks the stated figures against the model; errors name the record."""
	m = builder.model
	state = _state(builder)
	if state['totals'] is not None:
		r, figures = state['totals']
		actual = count(m, m.nodes)
		for key, expected in figures.items():
			if expected != actual[key]:
				builder.error(r, f'{key}={expected} but the graph gives {actual[key]}')
	covered = []
	for r, first, last, figures in state['ranges']:
		if last >= len(m.nodes):
			builder.error(r, f'node {last} does not exist (the graph has {len(m.nodes)} nodes)')
			continue
		for other_first, other_last in covered:
			if first <= other_last and other_first <= last:
				builder.error(r, f'overlaps the range {other_first} to {other_last}')
		covered.append((first, last))
		actual = count(m, m.nodes[first:last + 1])
		for key, expected in figures.items():
			if expected != actual[key]:
				builder.error(r, f'{key}={expected} but nodes {first} to {last} give {actual[key]}')


# Emitting -------------------------------------------------------------------

def c_string(text):
	"""A C++ string literal holding `text` byte for byte (non-ASCII and '?' as octal escapes)."""
	out = ['"']
	for byte in text.encode('utf-8'):
		ch = chr(byte)
		if ch in '"\\':
			out.append('\\' + ch)
		elif 0x20 <= byte < 0x7f and ch != '?':
			out.append(ch)
		else:
			out.append(f'\\{byte:03o}')
	out.append('"')
	return ''.join(out)


def port_constant(node, port):
	name = port.name if re.match(r'^[A-Za-z0-9_]+$', port.name) else re.sub(r'[^A-Za-z0-9_]', '_', port.name)
	return f'{node.identifier}__{name}'


def class_order(m):
	return list(m.classes.values())


def emit_tables_header(m, path):
	ns = m.namespace
	subs = sorted({subcomposition_of(c).registration for c in m.classes.values() if subcomposition_of(c)})
	lines = [f'// Generated from {path.split("/")[-1]} by the composition generator. Do not edit.', '#pragma once', '',
			 '#include "ZelCompositionTables.h"', '', '#include <cstdint>', '',
			 f'namespace {ns}::graph', '{', '',
			 f'constexpr uint64_t nodeCount = {len(m.nodes)};',
			 f'constexpr uint64_t portCount = {sum(len(n.node_class.ports) for n in m.nodes)};', '',
			 '/// Node indices, by node identifier.',
			 'enum NodeIndex : uint64_t', '{']
	lines += [f'\t{n.identifier} = {n.index},' for n in m.nodes]
	lines += ['};', '', '/// Port indices within their node, by node identifier and port name.',
			  'enum PortIndex : uint64_t', '{']
	for n in m.nodes:
		for i, p in enumerate(n.node_class.ports):
			lines.append(f'\t{port_constant(n, p)} = {i},')
	lines += ['};', '', '/// The tables that registration and context creation walk.',
			  'extern const zel::tables::Graph tables;', '', '}', '', 'extern "C" {', '',
			  f'void {m.prefix}__compositionAddNodeMetadata(CompositionState *compositionState);',
			  f'NodeContext *{m.prefix}__compositionCreateContextForNode(uint64_t nodeIndex);',
			  f'void {m.prefix}__compositionSetPortValue(CompositionState *compositionState, const char *portIdentifier, '
			  'const char *valueAsJson, int isThreadSafe, int shouldUpdateTriggers, int shouldSendTelemetry, int hasOldValue, int hasNewValue);',
			  f'char *{m.prefix}__compositionGetPortValue(CompositionState *compositionState, const char *portIdentifier, '
			  'int serializationType, int isThreadSafe);',
			  f'void {m.prefix}__compositionFireTriggerPortEvent(CompositionState *compositionState, const char *portIdentifier);',
			  f'void {m.prefix}__compositionReleasePortData(void *portData, uint64_t typeIndex);']
	if subs:
		lines.append('// Registration of the subcompositions that nodes of this composition run.')
	lines += [f'void {s}(CompositionState *compositionState);' for s in subs]
	lines += ['', '}', '']
	return '\n'.join(lines)


def emit_tables_source(m, path, header_name):
	ns = m.namespace
	classes = class_order(m)
	class_index = {c.name: i for i, c in enumerate(classes)}
	direction = {'in': 'Input', 'out': 'Output', 'trigger': 'Trigger'}
	lines = [f'// Generated from {path.split("/")[-1]} by the composition generator. Do not edit.',
			 f'#include "{header_name}"', '', '#include <iterator>', '',
			 f'namespace {ns}::graph', '{', '', 'namespace', '{', '',
			 'using zel::tables::Direction;', '',
			 '// Port types by type index; an event-only type has no name and no buffer.',
			 'constexpr zel::tables::TypeRow types[] = {']
	for i in range(max(m.types) + 1):
		t = m.types.get(i)
		if t is None or t.is_event:
			lines.append(f'\t{{nullptr, 0}},  // {i}')
		else:
			lines.append(f'\t{{{c_string(t.name)}, {t.size}}},  // {i}')
	lines += ['};', '', '// Port signatures of every class, "refresh" first, classes one after another.',
			  'constexpr zel::tables::PortSignature signatures[] = {']
	first_signature = {}
	position = 0
	for c in classes:
		first_signature[c.name] = position
		lines.append(f'\t// {c.name}')
		for p in c.ports:
			blocking = p.blocking if p.direction == 'in' else -1
			lines.append(f'\t{{{c_string(p.name)}, Direction::{direction[p.direction]}, {p.type_index}, {blocking}}},')
			position += 1
	lines += ['};', '', 'constexpr zel::tables::ClassRow classes[] = {']
	for c in classes:
		sub = subcomposition_of(c)
		registration = sub.registration if sub else 'nullptr'
		outputs = sub.outputs if sub else 0
		lines.append(f'\t{{{c_string(c.name)}, {first_signature[c.name]}, {len(c.ports)}, '
					 f'{"true" if c.instance != "none" else "false"}, {"true" if sub else "false"}, {outputs}, {registration}}},')
	lines += ['};', '', '// Per port of the graph, in node and port order: identifier, initial JSON text ("" for none)',
			  '// and trigger-queue label ("" for a port that is not a trigger).',
			  'constexpr zel::tables::PortRow ports[] = {']
	first_port = {}
	position = 0
	for n in m.nodes:
		first_port[n.index] = position
		lines.append(f'\t// {n.index}: {n.identifier}')
		for i, p in enumerate(n.node_class.ports):
			identifier = m.port_identifier(n, i)
			label = f'{m.queue_prefix}.composition.{identifier}' if p.direction == 'trigger' else ''
			lines.append(f'\t{{{c_string(identifier)}, {c_string(n.values.get(i, ""))}, {c_string(label)}}},')
			position += 1
	lines += ['};', '', 'constexpr zel::tables::NodeRow nodes[] = {']
	for n in m.nodes:
		suffix = c_string('/' + n.identifier) if subcomposition_of(n.node_class) else 'nullptr'
		lines.append(f'\t{{{c_string(n.identifier)}, {class_index[n.node_class.name]}, {first_port[n.index]}, {suffix}}},  // {n.index}')
	lines += ['};', '', '}', '',
			  'extern const zel::tables::Graph tables = {',
			  f'\t{c_string(m.identifier)},',
			  '\ttypes, std::size(types), signatures, std::size(signatures), classes, std::size(classes),',
			  '\tnodes, std::size(nodes), ports, std::size(ports),',
			  f'\t{m.prefix}__compositionCreateContextForNode, {m.prefix}__compositionSetPortValue, {m.prefix}__compositionGetPortValue,',
			  f'\t{m.prefix}__compositionFireTriggerPortEvent, {m.prefix}__compositionReleasePortData,',
			  '};', '', '}', '', 'extern "C" {', '',
			  f'void {m.prefix}__compositionAddNodeMetadata(CompositionState *compositionState)', '{',
			  f'\tzel::tables::addNodeMetadata({ns}::graph::tables, compositionState);', '}', '',
			  f'NodeContext *{m.prefix}__compositionCreateContextForNode(uint64_t nodeIndex)', '{',
			  f'\treturn zel::tables::createContextForNode({ns}::graph::tables, nodeIndex);', '}', '', '}', '']
	return '\n'.join(lines)
