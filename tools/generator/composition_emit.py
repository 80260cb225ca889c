"""Emitting C++ from a checked model: tables plus thin functions.

Only module entry points (registration, the port operations, trigger
entries and trigger workers, whose names carry the composition's prefix) are
global with C linkage; node functions, chain workers and tables live in the
composition's namespace, since their names repeat across compositions.
Output is deterministic: the same description gives the same bytes.
"""

from composition_model import TRIGGER
import composition_subcomposition as subcomposition
from composition_lifecycle import emit_lifecycle_functions, emit_lifecycle_header, emit_lifecycle_tables, \
	emit_subcomposition_declarations


def c_string(text):
	"""A C++ string literal for `text`, byte for byte (non-ASCII as octal escapes)."""
	out = ['"']
	for byte in text.encode('utf-8'):
		ch = chr(byte)
		if ch == '"' or ch == '\\':
			out.append('\\' + ch)
		elif 0x20 <= byte < 0x7f and ch != '?':
			out.append(ch)
		else:
			out.append(f'\\{byte:03o}')
	out.append('"')
	return ''.join(out)


def u64_list(values):
	return ', '.join(f'{v}u' for v in values)


class Names:
	def __init__(self, model):
		self.m = model

	def trigger_base(self, t):
		return f'{t.node.identifier}__{t.node.node_class.ports[t.port_index].name}'

	def worker(self, t):
		return f'{self.m.prefix}__{self.trigger_base(t)}'

	def entry(self, t):
		return f'{self.m.identifier}__{self.worker(t)}'

	def chain_worker(self, t, c):
		loop = '__loop' if c.loop else ''
		return f'{self.trigger_base(t)}__{c.nodes[0].identifier}{loop}__worker'

	def trigger_record(self, t):
		return f'{self.trigger_base(t)}__trigger'

	def chain_record(self, t, c):
		return f'{self.trigger_base(t)}__chain{c.index}'


def header_comment(path):
	return f'// Generated from {path.split("/")[-1]} by the composition generator. Do not edit.\n'


def entry_parameter(model, t):
	port = t.node.node_class.ports[t.port_index]
	ty = model.types[port.type_index]
	return 'void' if ty.is_event else f'{ty.name} value'


def emit_header(model, path):
	m, names = model, Names(model)
	lines = [header_comment(path), '#pragma once', '',
			 '#include "ZelEngineTables.h"', '']
	lines += [f'#include "{inc}"' for inc in m.includes]
	lines += ['', '#include <cstdint>', '', 'class ZelRuntimeState;', '',
			  f'namespace {m.namespace}', '{', '',
			  '/// The composition record the engine works from.',
			  'extern const zel::engine::Composition composition;', '',
			  '/// Node indices, by node identifier.']
	for n in m.nodes:
		lines.append(f'constexpr uint64_t {n.identifier}__node = {n.index};')
	lines += ['', '}', '', 'extern "C" {', '',
			  '/// Registers every node and port of the composition under the state\'s identifier.',
			  f'void {m.prefix}__compositionAddNodeMetadata(CompositionState *compositionState);',
			  f'NodeContext *{m.prefix}__compositionCreateContextForNode(uint64_t nodeIndex);',
			  f'void {m.prefix}__compositionSetPortValue(CompositionState *compositionState, const char *portIdentifier, '
			  'const char *valueAsJson, int isThreadSafe, int shouldUpdateTriggers, int shouldSendTelemetry, int hasOldValue, int hasNewValue);',
			  f'char *{m.prefix}__compositionGetPortValue(CompositionState *compositionState, const char *portIdentifier, '
			  'int serializationType, int isThreadSafe);',
			  f'void {m.prefix}__compositionFireTriggerPortEvent(CompositionState *compositionState, const char *portIdentifier);',
			  f'void {m.prefix}__compositionReleasePortData(void *portData, uint64_t typeIndex);',
			  '/// Installs every trigger entry as its port\'s trigger function and, in a parent, the relays of its',
			  '/// subcomposition instances (after the contexts exist).',
			  f'void {m.prefix}__installTriggerFunctions(CompositionState *compositionState);',
			  '/// Makes the entries use `runtimeState` instead of the process\'s (NULL undoes it). Call while no event runs.',
			  f'void {m.prefix}__bindRuntimeState(ZelRuntimeState *runtimeState);', '']
	lines += emit_lifecycle_header(m)
	if m.triggers:
		lines.append('// Trigger entries and trigger workers.')
	for t in m.triggers:
		if subcomposition.has_trigger_entries(m):
			lines.append(f'void {names.entry(t)}({entry_parameter(m, t)});')
		lines.append(f'void {names.worker(t)}(void *triggerWorkerContext);')
	lines += ['', '}', '']
	lines += subcomposition.emit_subcomposition_header(m)
	return '\n'.join(lines)


def emit_types(m):
	out = ['const zel::engine::TypeOps types[] = {']
	for i in range(max(m.types) + 1):
		ty = m.types.get(i)
		if ty is None or ty.is_event:
			out.append(f'\tzel::engine::eventOnlyTypeOps,  // {i}')
		else:
			n = ty.name
			out.append(f'\tzel::engine::makeTypeOps<{n}, {n}_retain, {n}_release, {n}_getSummary, {n}_getString, '
					   f'{n}_makeFromJson>("{n}"),  // {i}')
	out.append('};')
	return out


def emit_nodes(m):
	out = []
	for n in m.nodes:
		cls = n.node_class
		out.append(f'// {n.index}: {n.identifier} ({cls.name})')
		out.append(f'const zel::engine::Port {n.identifier}__ports[] = {{')
		for i, p in enumerate(cls.ports):
			blocking = p.blocking if p.direction == 'in' else -1
			value = c_string(n.values.get(i, ''))
			out.append(f'\t{{{c_string(p.name)}, {c_string(m.port_identifier(n, i))}, {p.type_index}, {blocking}, '
					   f'{"true" if p.direction == "trigger" else "false"}, {value}}},')
		out.append('};')
		outputs = [i for i, p in enumerate(cls.ports) if p.direction == 'out']
		for i in outputs:
			cables = n.outputs.get(i, [])
			if cables:
				out.append(f'const zel::engine::Cable {n.identifier}__{cls.ports[i].name}__cables[] = {{')
				for c in cables:
					out.append(f'\t{{{c.target.index}, {c.target_port}, {c_string(m.port_identifier(c.target, c.target_port))}, '
							   f'{"true" if c.carries_data else "false"}}},')
				out.append('};')
		if outputs:
			out.append(f'const zel::engine::Output {n.identifier}__outputs[] = {{')
			for i in outputs:
				cables = n.outputs.get(i, [])
				array = f'{n.identifier}__{cls.ports[i].name}__cables' if cables else 'nullptr'
				out.append(f'\t{{{i}, {c_string(m.port_identifier(n, i))}, {cls.ports[i].type_index}, {array}, {len(cables)}}},')
			out.append('};')
	out.append('const zel::engine::Node nodes[] = {')
	for n in m.nodes:
		cls = n.node_class
		instance = {'none': 'None', 'object': 'Object', 'scalar': 'Scalar'}[cls.instance]
		has_outputs = any(p.direction == 'out' for p in cls.ports)
		outputs = f'{n.identifier}__outputs, std::size({n.identifier}__outputs)' if has_outputs else 'nullptr, 0'
		out.append(f'\t{{{c_string(n.identifier)}, {n.identifier}__ports, {len(cls.ports)}, '
				   f'zel::engine::InstanceData::{instance}, {subcomposition.node_record_fields(n)}, {outputs}, '
				   f'{subcomposition.node_record_registration(n)}}},')
	out.append('};')
	return out


def emit_execute(m, n):
	cls = n.node_class
	ty = m.types
	body = [f'bool {n.identifier}__execute(CompositionState *compositionState, uint64_t, uint64_t)', '{',
			f'\tzel::engine::NodeRun node(compositionState, composition, {n.index});',
			'\tif (!node.hit())', '\t\treturn false;', '\tnode.started();']
	args = []
	if cls.instance != 'none':
		body.append(f'\tauto instance = node.instance<zel::engine::FirstParameter<decltype(&{cls.entry})>::type>();')
		args.append('instance')
	flags = []
	for i, p in enumerate(cls.ports):
		if i == 0:
			continue
		t = ty[p.type_index]
		if p.direction == 'in':
			if not t.is_event:
				body.append(f'\t{t.name} in{i} = node.in<{t.name}>({i});')
				args.append(f'in{i}')
			if p.event_param:
				body.append(f'\tbool in{i}Event = node.inEvent({i});')
				args.append(f'in{i}Event')
		elif p.direction == 'out':
			if not t.is_event:
				body.append(f'\t{t.name} *out{i} = node.out<{t.name}>({i});')
				args.append(f'out{i}')
			if p.event_param:
				body.append(f'\tbool out{i}Event = false;')
				args.append(f'&out{i}Event')
				flags.append(i)
		else:
			signature = 'void (*)(void)' if t.is_event else f'void (*)({t.name})'
			body.append(f'\tauto trigger{i} = node.trigger<{signature}>({i});')
			args.append(f'trigger{i}')
	body.append(f'\tnode.call([&] {{ {cls.entry}({", ".join(args)}); }});')
	for i in flags:
		body.append(f'\tnode.setOutEvent({i}, out{i}Event);')
	body += ['\treturn node.finish();', '}',
			 f'void {n.identifier}__transmit(CompositionState *compositionState, bool ran)', '{',
			 f'\tzel::engine::transmit(compositionState, composition, {n.index}, ran);', '}']
	return body


def emit_triggers(m):
	names = Names(m)
	out = []
	# Forward declarations of every worker.
	for t in m.triggers:
		for c in sorted(t.chains.values(), key=lambda c: c.index):
			out.append(f'void {names.chain_worker(t, c)}(void *chainWorkerContext);')
	out.append('')
	for t in m.triggers:
		base = names.trigger_base(t)
		chains = sorted(t.chains.values(), key=lambda c: c.index)

		def scheduled(array_name, indices):
			rows = []
			for k in indices:
				c = t.chains[k]
				if c.waits:
					out.append(f'const uint64_t {base}__chain{k}__waits[] = {{{u64_list(c.waits)}}};')
				waits = f'{base}__chain{k}__waits, {len(c.waits)}' if c.waits else 'nullptr, 0'
				rows.append(f'\t{{{k}, {names.chain_worker(t, c)}, {waits}}},')
			if rows:
				out.append(f'const zel::engine::ScheduledChain {array_name}[] = {{')
				out.extend(rows)
				out.append('};')

		for c in chains:
			for place, (node, locks, unlocks) in enumerate(c.steps):
				if locks:
					out.append(f'const uint64_t {base}__chain{c.index}__locks{place}[] = {{{u64_list(locks)}}};')
				if unlocks:
					out.append(f'const uint64_t {base}__chain{c.index}__unlocks{place}[] = {{{u64_list(unlocks)}}};')
			out.append(f'const zel::engine::ChainStep {base}__chain{c.index}__steps[] = {{')
			for place, (node, locks, unlocks) in enumerate(c.steps):
				lk = f'{base}__chain{c.index}__locks{place}, {len(locks)}' if locks else 'nullptr, 0'
				ul = f'{base}__chain{c.index}__unlocks{place}, {len(unlocks)}' if unlocks else 'nullptr, 0'
				out.append(f'\t{{{node.identifier}__execute, {node.identifier}__transmit, {lk}, {ul}}},')
			out.append('};')
			scheduled(f'{base}__chain{c.index}__schedules', c.schedules)
			sched = f'{base}__chain{c.index}__schedules, {len(c.schedules)}' if c.schedules else 'nullptr, 0'
			out.append(f'const zel::engine::Chain {names.chain_record(t, c)} = {{{c.index}, {base}__chain{c.index}__steps, '
					   f'{len(c.steps)}, {sched}}};')
		scheduled(f'{base}__roots', t.roots)
		cables = t.node.outputs.get(t.port_index, [])
		if cables:
			out.append(f'const zel::engine::Cable {base}__cables[] = {{')
			for c in cables:
				out.append(f'\t{{{c.target.index}, {c.target_port}, {c_string(m.port_identifier(c.target, c.target_port))}, '
						   f'{"true" if c.carries_data else "false"}}},')
			out.append('};')
		out.append(f'const uint64_t {base}__locks[] = {{{u64_list(t.locks)}}};')
		port = t.node.node_class.ports[t.port_index]
		mode = {'plain': 'Plain', 'drop': 'DropThrottled', 'spinoff': 'SpinOff'}[t.mode]
		inline = f'&{names.chain_record(t, t.chains[t.inline_chain])}' if t.inline_chain is not None else 'nullptr'
		roots = f'{base}__roots, {len(t.roots)}' if t.roots else 'nullptr, 0'
		out += [f'const zel::engine::Trigger {names.trigger_record(t)} = {{',
				f'\t&composition, {t.node.index}, {t.port_index}, {c_string(t.node.identifier)}, '
				f'{c_string(m.port_identifier(t.node, t.port_index))},',
				f'\t{c_string(names.entry(t) + "#initial")}, {c_string(names.worker(t) + "#trigger")},',
				f'\t{port.type_index}, zel::engine::TriggerMode::{mode}, {t.threads[0]}, {t.threads[1]}, {t.chain_count},',
				f'\t{base}__locks, {len(t.locks)}, {"true" if t.unlock_trigger_node else "false"},',
				f'\t{base + "__cables" if cables else "nullptr"}, {len(cables)},',
				f'\t{names.worker(t)}, {inline}, {roots},',
				'};']
		for c in chains:
			out += [f'void {names.chain_worker(t, c)}(void *chainWorkerContext)', '{',
					f'\tzel::engine::runChain(chainWorkerContext, {names.chain_record(t, c)});', '}']
		out.append('')
	return out


def emit_source(model, path, header_name):
	m, names = model, Names(model)
	lines = [header_comment(path), f'#include "{header_name}"', '',
			 '#include "ZelEngineGraph.h"', '#include "ZelEngineNode.h"', '#include "ZelEngineWorkers.h"',
			 '#include "ZelEngineLifecycle.h"', '#include "ZelEnginePortValues.h"', '',
			 '#include <iterator>', '']
	lines += emit_subcomposition_declarations(m)
	lines += ['',
			 f'namespace {m.namespace}', '{', '',
			 'ZelRuntimeState *boundRuntimeState = nullptr;', '']
	lines += emit_types(m)
	lines.append('')
	lines += emit_nodes(m)
	lines += ['', 'void zelFreeChainWorkerContext(void *chainWorkerContext)', '{',
			  '\tzel::engine::freeChainWorkerContext(chainWorkerContext);', '}', '',
			  'extern const zel::engine::Composition composition = {',
			  f'\t{c_string(m.prefix)}, {c_string(m.key)}, {c_string(m.identifier)}, '
			  f'{"true" if m.kind == "subcomposition" else "false"}, {c_string(m.queue_prefix)},',
			  '\ttypes, std::size(types), nodes, std::size(nodes),',
			  f'\t{m.prefix}__compositionCreateContextForNode, {m.prefix}__compositionSetPortValue, '
			  f'{m.prefix}__compositionGetPortValue,',
			  f'\t{m.prefix}__compositionFireTriggerPortEvent, {m.prefix}__compositionReleasePortData,',
			  '\tzelFreeChainWorkerContext, &boundRuntimeState,', '};', '']
	in_chains = []
	for t in m.triggers:
		for c in t.chains.values():
			for node in c.nodes:
				if node not in in_chains:
					in_chains.append(node)
	for n in sorted(in_chains, key=lambda n: n.index):
		lines += subcomposition.emit_subcomposition_execute(m, n, emit_execute) or emit_execute(m, n)
		lines.append('')
	lines += emit_triggers(m)
	lines += emit_lifecycle_tables(m)
	lines += ['}', '', f'using namespace {m.namespace};', '', 'extern "C" {', '',
			  f'void {m.prefix}__compositionAddNodeMetadata(CompositionState *compositionState)', '{',
			  '\tzel::engine::addNodeMetadata(composition, compositionState);', '}', '',
			  f'NodeContext *{m.prefix}__compositionCreateContextForNode(uint64_t nodeIndex)', '{',
			  '\treturn zel::engine::createContextForNode(composition, nodeIndex);', '}', '',
			  f'void {m.prefix}__compositionSetPortValue(CompositionState *compositionState, const char *portIdentifier, '
			  'const char *valueAsJson, int isThreadSafe, int shouldUpdateTriggers, int shouldSendTelemetry, int hasOldValue, '
			  'int hasNewValue)', '{',
			  f'\t{subcomposition.set_port_value_call(m)}, compositionState, portIdentifier, valueAsJson, isThreadSafe,',
			  '\t\t\t\t\t\t\t shouldUpdateTriggers, shouldSendTelemetry, hasOldValue, hasNewValue);',
			  '}', '',
			  f'char *{m.prefix}__compositionGetPortValue(CompositionState *compositionState, const char *portIdentifier, '
			  'int serializationType, int isThreadSafe)', '{',
			  '\treturn zel::engine::getPortValue(composition, compositionState, portIdentifier, serializationType, isThreadSafe);',
			  '}', '',
			  f'void {m.prefix}__compositionFireTriggerPortEvent(CompositionState *compositionState, const char *portIdentifier)', '{',
			  '\tzel::engine::fireTriggerPortEvent(composition, portValuePlans, compositionState, portIdentifier);', '}', '',
			  f'void {m.prefix}__compositionReleasePortData(void *portData, uint64_t typeIndex)', '{',
			  '\tzel::engine::releasePortValue(composition, portData, typeIndex);', '}', '',
			  f'void {m.prefix}__bindRuntimeState(ZelRuntimeState *runtimeState)', '{',
			  f'\t{m.namespace}::boundRuntimeState = runtimeState;', '}', '']
	lines += subcomposition.replace_published_input_stub(m, emit_lifecycle_functions(m))
	for t in m.triggers:
		port = t.node.node_class.ports[t.port_index]
		value = 'nullptr' if m.types[port.type_index].is_event else '&value'
		if subcomposition.has_trigger_entries(m):
			lines += [f'void {names.entry(t)}({entry_parameter(m, t)})', '{',
					  f'\tzel::engine::fireTrigger({names.trigger_record(t)}, {value});', '}', '']
		lines += [f'void {names.worker(t)}(void *triggerWorkerContext)', '{',
				  subcomposition.worker_body(m, t) or f'\tzel::engine::runTriggerWorker(triggerWorkerContext, {names.trigger_record(t)});',
				  '}', '']
	lines += [f'void {m.prefix}__installTriggerFunctions(CompositionState *compositionState)', '{']
	entered = m.triggers if subcomposition.has_trigger_entries(m) else []
	if entered:
		lines.append('\tstatic const zel::engine::Trigger *const triggers[] = {')
		lines += [f'\t\t&{names.trigger_record(t)},' for t in entered]
		lines += ['\t};', '\tstatic const void *const entries[] = {']
		lines += [f'\t\treinterpret_cast<const void *>(&{names.entry(t)}),' for t in entered]
		lines += ['\t};', '\tzel::engine::installTriggerFunctions(compositionState, triggers, entries, std::size(triggers));']
	else:
		lines.append('\t(void)compositionState;')
	lines += subcomposition.install_relays_call(m)
	lines += ['}', '', '}', '']
	lines += subcomposition.emit_subcomposition_source(m, names)
	return '\n'.join(lines)
