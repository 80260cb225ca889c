"""Emitting C++ from a checked model: the one generated header and source of
a composition, over the event engine (composition/engine).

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
emitters only print what the model holds.
"""

from composition_cpp import Names, c_bool, c_name, c_string, header_comment, u64_list
from composition_frame import INPUTS_TRIGGER, MANUAL, child_prefix

DIRECTIONS = {'in': 'Input', 'out': 'Output', 'trigger': 'Trigger'}
INSTANCE_DATA = {'none': 'None', 'object': 'Object', 'scalar': 'Scalar'}
MODES = {'plain': 'Plain', 'drop': 'DropThrottled', 'spinoff': 'SpinOff'}
LIFECYCLE_KINDS = {'heap': 'Heap', 'identifier': 'Identifier', 'boolean': 'Boolean'}
FINIS = {'finish': 'FinishAndRelease', 'release': 'Release', 'nothing': 'Nothing'}
SLOT_TYPES = {'heap': 'zel::engine::AnySlot', 'identifier': 'uint64_t *', 'boolean': 'bool *'}
INIT_RESULTS = {'heap': 'zel::engine::AnyPointer', 'identifier': 'uint64_t', 'boolean': 'bool'}


# How a call adapter reads each argument: in an execute adapter from the node's run (a NodeRun), in a
# lifecycle adapter or a maker from the node's context; {t} is the port's type, {c} the parameter's C type.
RUN_READS = {'value': '\t{t} in{i} = node.in<{t}>({i});', 'in-flag': '\tbool in{i}Event = node.inEvent({i});',
			 'out': '\t{t} *out{i} = node.out<{t}>({i});', 'trigger': '\tauto trigger{i} = node.trigger<{c}>({i});'}
CONTEXT_READS = {'value': '\t{t} in{i} = zel::engine::portValue<{t}>(nodeContext, {i});',
				 'in-flag': '\tbool in{i}Event = zel::engine::portEvent(nodeContext, {i});',
				 'out': '\t{t} *out{i} = static_cast<{t} *>(zel::engine::portData(nodeContext, {i}));',
				 'trigger': '\tauto trigger{i} = zel::engine::portTrigger<{c}>(nodeContext, {i});'}
ARGUMENTS = {'state': 'instance.state()', 'value': 'in{i}', 'in-flag': 'in{i}Event', 'out': 'out{i}', 'out-flag': '&out{i}Event',
			 'trigger': 'trigger{i}'}


def call_arguments(call, reads, slot, slot_lines=(), values_first=False):
	"""Lines that read the arguments of `call` by `reads` (the values first, in port order, when
	`values_first`), the arguments in order (the slot passed as `slot`, read by `slot_lines`), and
	the outputs whose flags the class raises (each read as false, then reported)."""
	values, lines, args, flags = [], [], [], []
	for p in call.parameters:
		i = p.port_index
		args.append(slot if p.role == 'slot' else ARGUMENTS[p.role].format(i=i))
		if p.role in reads:
			line = reads[p.role].format(t=p.port.type.name, c=p.c_type, i=i)
			(values if values_first and p.role in ('value', 'in-flag') else lines).append((i, line))
		elif p.role == 'out-flag':
			lines.append((i, f'\tbool out{i}Event = false;'))
			flags.append(i)
	ordered = [line for _, line in sorted(values, key=lambda v: v[0])] + [line for _, line in lines]
	has_slot = any(p.role == 'slot' for p in call.parameters)
	return (list(slot_lines) if has_slot else []) + ordered, args, flags


class Emitter:
	def __init__(self, model, path, type_headers):
		self.m = model
		self.path = path
		self.names = Names(model)
		self.type_headers = type_headers  # type name -> header (the types whose modules exist)
		self.is_child = model.frame is not None
		life = model.lifecycle
		self.classes = list(model.classes.values())
		self.class_index = {c.name: i for i, c in enumerate(self.classes)}
		self.run_nodes = model.run_nodes()
		self.run_classes = model.run_classes()
		# Nodes whose second run (a loop chain) can pass nothing on, so locks nothing.
		self.unlocked_second_runs = {c.nodes[0].index for t in model.triggers for c in t.chains.values()
									 if c.loop and not c.passes_on}
		self.maker_classes = dict(sorted({mk.node.node_class.name: mk.node.node_class for mk in life.makers.values()}.items()))
		self.registrations = sorted({n.node_class.subcomposition.registration for n in model.subcomposition_nodes()})

	# Small helpers ------------------------------------------------------------

	def is_frame_outputs(self, n):
		return self.is_child and n is self.m.frame.outputs

	def type_of(self, port):
		return port.type.name

	def trigger_signature(self, port):
		return 'void (*)(void)' if port.type.is_event else f'void (*)({port.type.name})'

	def entry_parameter(self, t):
		port = t.node.node_class.ports[t.port_index]
		return 'void' if port.type.is_event else f'{port.type.name} value'

	def port_operation_declarations(self):
		p = self.m.prefix
		return [f'void {p}__compositionSetPortValue(CompositionState *compositionState, const char *portIdentifier, '
				'const char *valueAsJson, int isThreadSafe, int shouldUpdateTriggers, int shouldSendTelemetry, int hasOldValue, int hasNewValue);',
				f'char *{p}__compositionGetPortValue(CompositionState *compositionState, const char *portIdentifier, '
				'int serializationType, int isThreadSafe);',
				f'void {p}__compositionFireTriggerPortEvent(CompositionState *compositionState, const char *portIdentifier);',
				f'void {p}__compositionReleasePortData(void *portData, uint64_t typeIndex);']

	# The header -----------------------------------------------------------------

	def header(self):
		m, names, p = self.m, self.names, self.m.prefix
		lines = [header_comment(self.path), '#pragma once', '',
				 '#include "ZelEngineTables.h"', '#include "ZelEngineLifecycle.h"', '#include "ZelEnginePortValues.h"']
		if self.is_child or m.subcomposition_nodes():
			lines.append('#include "ZelEngineSubcomposition.h"')
		lines.append('')
		lines += [f'#include "{h}"' for h in sorted(set(self.type_headers.values()))]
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
		lines += ['', '}', '', 'extern "C" {', '',
				  '/// Registers every node and port of the composition under the state\'s identifier.',
				  f'void {p}__compositionAddNodeMetadata(CompositionState *compositionState);',
				  f'NodeContext *{p}__compositionCreateContextForNode(uint64_t nodeIndex);']
		lines += self.port_operation_declarations()
		lines += ['/// Installs every trigger entry as its port\'s trigger function and, in a parent, the relays of its',
				  '/// subcomposition instances (after the contexts exist).',
				  f'void {p}__installTriggerFunctions(CompositionState *compositionState);',
				  '/// Binds the runtime state the entries make their states from (NULL unbinds). Call while no event runs.',
				  f'void {p}__bindRuntimeState(ZelRuntimeState *runtimeState);', '',
				  '/// Node-instance lifecycle, set-up data-only transmissions and published inputs.',
				  f'void *{p}__nodeInstanceInit(CompositionState *compositionState);',
				  f'void {p}__nodeInstanceTriggerStart(CompositionState *compositionState);',
				  f'void {p}__nodeInstanceTriggerStop(CompositionState *compositionState);',
				  f'void {p}__nodeInstanceFini(CompositionState *compositionState);',
				  f'void {p}__compositionPerformDataOnlyTransmissions(CompositionState *compositionState);',
				  f'void {p}__compositionSetPublishedInputPortValue(CompositionState *compositionState, const char *portName, '
				  'const char *valueAsJson, int isThreadSafe);', '']
		if m.details is not None:
			lines += ['/// The module\'s details, a JSON text.', f'extern const char *const {p}__moduleDetails;', '']
		if m.triggers:
			lines.append('// Trigger entries and trigger workers.')
		for t in m.triggers:
			if not self.is_child:
				lines.append(f'void {names.entry(t)}({self.entry_parameter(t)});')
			lines.append(f'void {names.worker(t)}(void *triggerWorkerContext);')
		lines += ['', '}', '']
		if self.is_child:
			ins, outs = self.frame_ports()
			lines += ['/// What the engine and the parents\' relays know of this subcomposition.',
					  f'extern const zel::engine::Subcomposition {p}__subcomposition;', '',
					  'extern "C" {', '/// Runs one event of the instance named by the state; returns when it has ended.',
					  f'void {p}__nodeEvent({self.node_event_parameters(ins, outs)});', '}', '']
		instances = m.subcomposition_nodes()
		if instances:
			lines += ['extern "C" {',
					  '/// Installs both relays of every subcomposition instance (after the contexts exist);',
					  f'/// {p}__installTriggerFunctions calls it.',
					  f'void {p}__installSubcompositionRelays(CompositionState *compositionState);']
			for n in instances:
				lines += [f'void {name}(void);' for name in self.relay_names(n)]
			lines += ['}', '']
		return '\n'.join(lines)

	# Compile-time checks ----------------------------------------------------------

	def checks(self):
		m = self.m
		out = ['// The port types whose modules exist hold values of the size their rows give.']
		for t in sorted(m.types.values(), key=lambda t: t.index):
			if not t.is_event and t.name in self.type_headers:
				out.append(f'static_assert(sizeof({t.name}) == {t.size}, {c_string(f"{t.name} is not {t.size} bytes, as its type row says")});')
		out += ['', '// Each entry point the code below calls has exactly the C type its class\'s signature gives.']
		for cls, function, expected in self.entries():
			out.append(f'static_assert(zel::engine::entryIs<decltype(&{function}), {expected}>, '
					   f'{c_string(f"{function} does not take what the signature of {cls.name} gives")});')
		return out + ['']

	def event_entry_type(self, cls):
		if cls.subcomposition:
			ins = [p for p in cls.ports[1:] if p.direction == 'in']
			outs = [p for p in cls.ports if p.direction == 'out']
			params = ['CompositionState *'] + [x for p in ins for x in (self.type_of(p), 'bool')] + \
				[x for p in outs for x in (f'{self.type_of(p)} *', 'bool *')]
			return f'void({", ".join(params)})'
		params, slot = [], []
		if cls.instance != 'none':
			slot.append(SLOT_TYPES[cls.lifecycle.kind] if cls.lifecycle else
						('zel::engine::AnySlot' if cls.instance == 'object' else 'zel::engine::AnyPointer'))
		if not cls.slot_last:
			params += slot
		for p in cls.ports[1:]:
			if p.direction == 'in':
				if not p.type.is_event:
					params.append(self.type_of(p))
				if p.event_param:
					params.append('bool')
			elif p.direction == 'out':
				if not p.type.is_event:
					params.append(f'{self.type_of(p)} *')
				if p.event_param:
					params.append('bool *')
			else:
				params.append(self.trigger_signature(p))
		if cls.slot_last:
			params += slot
		return f'void({", ".join(params)})'

	def entries(self):
		"""(class, function, expected C type) of every class entry the generated code calls."""
		out = []
		for cls, which, _, function in self.m.called_entry_points():
			if which == 'event':
				expected = self.event_entry_type(cls)
			elif which == 'init':
				expected = f'{INIT_RESULTS[cls.lifecycle.kind]}({", ".join(self.type_of(cls.ports[i]) for i in cls.lifecycle.inputs)})'
			else:
				params = getattr(cls.lifecycle, which) if which != 'finish' else None
				types = [SLOT_TYPES[cls.lifecycle.kind]]
				if params is not None:
					types += [self.type_of(cls.ports[i]) for i in params.values] + \
						[self.trigger_signature(cls.ports[i]) for i in params.triggers]
				expected = f'void({", ".join(types)})'
			out.append((cls, function, expected))
		return out

	# Tables -------------------------------------------------------------------------

	def tables(self):
		m = self.m
		out = ['const zel::engine::TypeOps types[] = {']
		for i in range(max(m.types) + 1):
			ty = m.types.get(i)
			if ty is None or ty.is_event:
				out.append(f'\tzel::engine::eventOnlyTypeOps,  // {i}')
			else:
				n = ty.name
				ops = f'zel::engine::makeTypeOps<{n}, {n}_retain, {n}_release, {n}_getSummary, {n}_getString, {n}_makeFromJson>({c_string(n)})'
				if ty.interprocess:
					ops = f'zel::engine::withInterprocessString<{n}, {n}_getInterprocessString>({ops})'
				out.append(f'\t{ops},  // {i}')
		out += ['};', '', '// Class signatures: the ports of each class in order, "refresh" first.']
		for k, cls in enumerate(self.classes):
			out.append(f'const zel::engine::PortSignature class{k}__ports[] = {{  // {cls.name}')
			for p in cls.ports:
				blocking = p.blocking if p.direction == 'in' else -1
				out.append(f'\t{{{c_string(p.name)}, zel::engine::Direction::{DIRECTIONS[p.direction]}, {p.type_index}, {blocking}}},')
			out.append('};')
		out.append('const zel::engine::NodeClass classes[] = {')
		for k, cls in enumerate(self.classes):
			sub = cls.subcomposition
			out.append(f'\t{{{c_string(cls.name)}, class{k}__ports, std::size(class{k}__ports), '
					   f'zel::engine::InstanceData::{INSTANCE_DATA[cls.instance]}, {c_bool(sub)}, {sub.outputs if sub else 0}, '
					   f'{sub.registration if sub else "nullptr"}}},')
		out += ['};', '', '// Every port of the graph once, in node and port order: identifier and initial JSON text.',
				'const zel::engine::PortRow ports[] = {']
		first_port, position = {}, 0
		for n in m.nodes:
			first_port[n.index] = position
			out.append(f'\t// {n.index}: {n.identifier} ({n.node_class.name})')
			for i in range(len(n.node_class.ports)):
				out.append(f'\t{{{c_string(m.port_identifier(n, i))}, {c_string(n.values.get(i, ""))}}},')
				position += 1
		out += ['};', '', '// Cables by source output, in cable order.']
		for n in m.nodes:
			outputs = [i for i, p in enumerate(n.node_class.ports) if p.direction == 'out']
			for i in outputs:
				if n.outputs.get(i):
					out.append(f'const zel::engine::Cable {n.identifier}__{n.node_class.ports[i].name}__cables[] = {{')
					out += [self.cable_row(c) for c in n.outputs[i]]
					out.append('};')
			if outputs:
				out.append(f'const zel::engine::Output {n.identifier}__outputs[] = {{')
				for i in outputs:
					cables = n.outputs.get(i, [])
					array = f'{n.identifier}__{n.node_class.ports[i].name}__cables' if cables else 'nullptr'
					out.append(f'\t{{{i}, {array}, {len(cables)}}},')
				out.append('};')
		out.append('const zel::engine::Node nodes[] = {')
		for n in m.nodes:
			has_outputs = any(p.direction == 'out' for p in n.node_class.ports)
			outputs = f'{n.identifier}__outputs, std::size({n.identifier}__outputs)' if has_outputs else 'nullptr, 0'
			out.append(f'\t{{{c_string(n.identifier)}, &classes[{self.class_index[n.node_class.name]}], {first_port[n.index]}, '
					   f'{outputs}}},  // {n.index}')
		out += ['};', '', 'void zelFreeChainWorkerContext(void *chainWorkerContext)', '{',
				'\tzel::engine::freeChainWorkerContext(chainWorkerContext);', '}', '',
				'extern const zel::engine::Composition composition = {',
				f'\t{c_string(m.prefix)}, {c_string(m.key)}, {c_string(m.identifier)}, {c_bool(self.is_child)}, '
				f'{c_string(m.queue_prefix)},',
				'\ttypes, std::size(types), nodes, std::size(nodes), ports, std::size(ports),',
				f'\t{m.prefix}__compositionCreateContextForNode, {m.prefix}__compositionSetPortValue, '
				f'{m.prefix}__compositionGetPortValue,',
				f'\t{m.prefix}__compositionFireTriggerPortEvent, {m.prefix}__compositionReleasePortData,',
				'\tzelFreeChainWorkerContext, &boundRuntimeState,', '};', '']
		return out

	def cable_row(self, c):
		return f'\t{{{c.target.index}, {c.target_port}, {c_bool(c.carries_data)}}},  // {self.m.port_identifier(c.target, c.target_port)}'

	# Execute adapters: one per class, and one-line forwards per node --------------------

	def class_execute(self, cls):
		cn = c_name(cls.name)
		call = cls.calls['event']
		instance = cls.subcomposition is not None
		names = 'compositionState, uint64_t nodeIndex, uint64_t eventId, uint64_t chainIndex' if instance else \
			'compositionState, uint64_t nodeIndex, uint64_t, uint64_t'
		body = [f'bool {cn}__execute(CompositionState *{names})', '{',
				'\tzel::engine::NodeRun node(compositionState, composition, nodeIndex);',
				'\tif (!node.hit())', '\t\treturn false;']
		if instance:
			body.append('\tzel::engine::InstanceRun instance(compositionState, composition, nodeIndex, eventId, chainIndex);')
		# The published inputs of a subcomposition report no execution of their own.
		quiet = self.is_child and cls is self.m.frame.inputs.node_class
		if not quiet:
			body.append('\tnode.started();')
		lines, args, flags = self.run_arguments(cls, call)
		body += lines
		body.append(f'\tnode.call([&] {{ {call.function}({", ".join(args)}); }});')
		body += [f'\tnode.setOutEvent({i}, out{i}Event);' for i in flags]
		body += [f'\treturn node.finish({"false" if quiet else ""});', '}']
		return body

	def run_arguments(self, cls, call):
		"""Lines that read the arguments of `call` from `node` (a NodeRun), the arguments in order, and
		the outputs whose flags the class raises."""
		place = 'LastParameter' if cls.slot_last else 'FirstParameter'
		return call_arguments(call, RUN_READS, 'slot', [f'\tauto slot = node.instance<zel::engine::{place}<decltype(&{call.function})>::type>();'])

	def node_functions(self, n):
		m, p = self.m, self.m.prefix
		if self.is_frame_outputs(n):
			return [f'bool {n.identifier}__execute(CompositionState *compositionState, uint64_t eventId, uint64_t)', '{',
					f'\treturn zel::engine::executePublishedOutputs({p}__subcomposition, compositionState, eventId);', '}',
					f'void {n.identifier}__transmit(CompositionState *compositionState, bool)', '{',
					f'\tzelResetNodeContextEvents(zelGetNodeContext(compositionState, {n.index}));', '}']
		out = [f'bool {n.identifier}__execute(CompositionState *compositionState, uint64_t eventId, uint64_t chainIndex)', '{',
			   f'\treturn {c_name(n.node_class.name)}__execute(compositionState, {n.index}, eventId, chainIndex);', '}',
			   f'void {n.identifier}__transmit(CompositionState *compositionState, bool ran)', '{',
			   f'\tzel::engine::transmit(compositionState, composition, {n.index}, ran);', '}']
		if n.index in self.unlocked_second_runs:
			out += [f'void {n.identifier}__loopTransmit(CompositionState *compositionState, bool ran)', '{',
					f'\tzel::engine::transmitUnlocked(compositionState, composition, {n.index}, ran);', '}']
		return out

	def published_inputs_run(self):
		"""PublishedInputs' class over its stored inputs, without the hit test or telemetry (the data-only push)."""
		f = self.m.frame
		cls = f.inputs.node_class
		call = cls.calls['event']
		body = [f'void {f.inputs.identifier}__runClass(CompositionState *compositionState)', '{',
				f'\tzel::engine::NodeRun node(compositionState, composition, {f.inputs.index});']
		reads, args, flags = self.run_arguments(cls, call)
		body += reads
		body.append(f'\tnode.call([&] {{ {call.function}({", ".join(args)}); }});')
		body += [f'\tnode.setOutEvent({i}, out{i}Event);' for i in flags]
		return body + ['\tnode.finish(false);', '}']

	# Triggers and chains --------------------------------------------------------------------

	def triggers(self):
		m, names = self.m, self.names
		out = []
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
					transmit = 'loopTransmit' if c.loop and not c.passes_on else 'transmit'
					out.append(f'\t{{{node.identifier}__execute, {node.identifier}__{transmit}, {lk}, {ul}}},')
				out.append('};')
				scheduled(f'{base}__chain{c.index}__schedules', c.schedules)
				sched = f'{base}__chain{c.index}__schedules, {len(c.schedules)}' if c.schedules else 'nullptr, 0'
				out.append(f'const zel::engine::Chain {names.chain_record(t, c)} = {{{c.index}, {base}__chain{c.index}__steps, '
						   f'{len(c.steps)}, {sched}}};')
			scheduled(f'{base}__roots', t.roots)
			if t.cables:
				out.append(f'const zel::engine::Cable {base}__cables[] = {{')
				out += [self.cable_row(c) for c in t.cables]
				out.append('};')
			out.append(f'const uint64_t {base}__locks[] = {{{u64_list(t.locks)}}};')
			port = t.node.node_class.ports[t.port_index]
			inline = f'&{names.chain_record(t, t.chains[t.inline_chain])}' if t.inline_chain is not None else 'nullptr'
			roots = f'{base}__roots, {len(t.roots)}' if t.roots else 'nullptr, 0'
			out += [f'const zel::engine::Trigger {names.trigger_record(t)} = {{',
					f'\t&composition, {t.node.index}, {t.port_index},',
					f'\t{c_string(names.entry(t) + "#initial")}, {c_string(names.worker(t) + "#trigger")},',
					f'\t{port.type_index}, zel::engine::TriggerMode::{MODES[t.mode]}, {t.threads[0]}, {t.threads[1]}, {t.chain_count},',
					f'\t{base}__locks, {len(t.locks)}, {c_bool(t.unlock_trigger_node)},',
					f'\t{base + "__cables" if t.cables else "nullptr"}, {len(t.cables)},',
					f'\t{names.worker(t)}, {inline}, {roots}, {c_bool(t.held_while_paused)}, {c_bool(t.shares_node)},',
					'};']
			for c in chains:
				out += [f'void {names.chain_worker(t, c)}(void *chainWorkerContext)', '{',
						f'\tzel::engine::runChain(chainWorkerContext, {names.chain_record(t, c)});', '}']
			out.append('')
		return out

	def worker_body(self, t):
		p, f = self.m.prefix, self.m.frame
		if f is not None and t.node is f.inputs_trigger:
			return f'\tzel::engine::runPublishedInputsWorker(triggerWorkerContext, {p}__subcomposition);'
		if f is not None and t.node is f.manual:
			return f'\tzel::engine::runManualFireWorker(triggerWorkerContext, {p}__subcomposition);'
		return f'\tzel::engine::runTriggerWorker(triggerWorkerContext, {self.names.trigger_record(t)});'

	# Lifecycle ---------------------------------------------------------------------------------

	def context_arguments(self, call):
		"""Lines that read the arguments of `call` from `nodeContext` (the values in port order), the
		arguments in order, and the outputs whose flags the class raises. The slot is the adapter's own."""
		reads, args, flags = call_arguments(call, CONTEXT_READS, f'static_cast<zel::engine::FirstParameter<decltype(&{call.function})>::type>(slot)',
											values_first=True)
		return reads or ['\t(void)nodeContext;'], args, flags

	def slot_adapter(self, cls, suffix, call):
		reads, args, _ = self.context_arguments(call)
		return [f'void {c_name(cls.name)}__{suffix}(CompositionState *compositionState, NodeContext *nodeContext, void *slot)', '{',
				*reads, f'\tzel::engine::withCompositionState(compositionState, [&] {{ {call.function}({", ".join(args)}); }});', '}']

	def lifecycle_tables(self):
		m, life = self.m, self.m.lifecycle
		out = ['// Lifecycle: per-class call adapters and the tables the engine walks.']
		for name, cls in life.classes().items():
			cn, init = c_name(name), cls.calls['init']
			reads, args, _ = self.context_arguments(init)
			out += [f'void {cn}__init(CompositionState *compositionState, NodeContext *nodeContext, void *result)', '{', *reads,
					'\tzel::engine::withCompositionState(compositionState, [&] {',
					f'\t\tauto datum = {init.function}({", ".join(args)});',
					'\t\tstatic_assert(sizeof(datum) <= sizeof(uint64_t));',
					'\t\tmemcpy(result, &datum, sizeof(datum));', '\t});', '}']
			for which in ('finish', 'start', 'stop', 'update'):
				if which in cls.calls:
					out += self.slot_adapter(cls, which, cls.calls[which])
		for name, cls in self.maker_classes.items():
			call = cls.calls['event']
			reads, args, flags = self.context_arguments(call)
			out += [f'void {c_name(name)}__make(CompositionState *compositionState, NodeContext *nodeContext)', '{', *reads,
					f'\tzel::engine::withCompositionState(compositionState, [&] {{ {call.function}({", ".join(args)}); }});']
			out += [f'\tzel::engine::setPortEvent(nodeContext, {o}, out{o}Event);' for o in flags]
			out.append('}')
		out.append('const zel::engine::Instance lifecycleInstances[] = {')
		for n in life.instances:
			cl, cn = n.node_class.lifecycle, c_name(n.node_class.name)
			finish = f'{cn}__finish' if cl.fini == 'finish' else 'nullptr'
			out.append(f'\t{{{n.index}, zel::engine::InstanceKind::{LIFECYCLE_KINDS[cl.kind]}, {cn}__init, '
					   f'zel::engine::FiniKind::{FINIS[cl.fini]}, {finish}}},  // {n.identifier}')
		out += ['\t{0, zel::engine::InstanceKind::Heap, nullptr, zel::engine::FiniKind::Nothing, nullptr},', '};']
		for which in ('start', 'stop'):
			out.append(f'const zel::engine::TriggerStep lifecycle_{which}[] = {{')
			out += [f'\t{{{n.index}, {c_name(n.node_class.name)}__{which}}},' for n in getattr(life, which)]
			out += ['\t{0, nullptr},', '};']
		out.append(f'const uint64_t lifecycleAllNodes[] = {{{", ".join(str(n.index) for n in m.nodes)}}};')
		out += ['extern const zel::engine::Lifecycle lifecycle = {',
				f'\t&composition, lifecycleInstances, {len(life.instances)}, lifecycle_start, {len(life.start)}, lifecycle_stop, {len(life.stop)},',
				f'\tlifecycleAllNodes, {len(m.nodes)},', '};']
		order = sorted(life.makers)
		position = {index: k for k, index in enumerate(order)}
		# Only the setup runs and the update plans point into it: a graph without makers has none.
		if order:
			out.append('const zel::engine::MakerStep makers[] = {')
			for index in order:
				mk = life.makers[index]
				out.append(f'\t{{{mk.node.index}, {mk.output}, {mk.fed_node.index}, {mk.fed_port}, {c_name(mk.node.node_class.name)}__make}},'
						   f'  // {mk.node.identifier} -> {m.port_identifier(mk.fed_node, mk.fed_port)}')
			out += ['\t{},', '};']
		runs = [position[n.index] for n in life.setup_runs]
		out.append(f'const zel::engine::MakerStep *const setupRuns[] = {{{", ".join(f"&makers[{k}]" for k in runs) or "nullptr"}}};')
		for plan in life.plans:
			if plan.makers:
				out.append(f'const zel::engine::MakerStep *const plan{plan.node.index}__makers[] = '
						   f'{{{", ".join(f"&makers[{position[mk.node.index]}]" for mk in plan.makers)}}};')
				out.append(f'const uint64_t plan{plan.node.index}__locks[] = {{{", ".join(map(str, plan.locks))}}};')
		out.append('const zel::engine::UpdatePlan updatePlans[] = {')
		for plan in life.plans:
			n = plan.node.index
			if plan.update:
				out.append(f'\t{{{n}, {c_name(plan.node.node_class.name)}__update, nullptr, 0, nullptr, 0}},')
			else:
				out.append(f'\t{{{n}, nullptr, plan{n}__makers, {len(plan.makers)}, plan{n}__locks, {len(plan.locks)}}},')
		out += ['\t{},', '};', '// Trigger ports, by identifier.', 'const zel::engine::FirePort firePorts[] = {']
		out += [f'\t{{{n.index}, {i}}},  // {m.port_identifier(n, i)}' for n, i in life.fire]
		out += ['\t{},', '};', 'const zel::engine::FireWithValue fireThunks[] = {']
		for i in range(max(m.types) + 1):
			t = m.types.get(i)
			out.append(f'\tnullptr,  // {i}' if t is None or t.is_event else f'\tzel::engine::fireWith<{t.name}>,  // {i}')
		out += ['};', 'const zel::engine::SetupInstance setupInstances[] = {']
		for n in life.setup_instances:
			cn = c_name(n.node_class.name)
			out.append(f'\t{{{n.index}, {cn}__compositionSetPublishedInputPortValue, {cn}__compositionPerformDataOnlyTransmissions}},')
		out += ['\t{},', '};',
				'extern const zel::engine::PortValuePlans portValuePlans = {',
				f'\tupdatePlans, {len(life.plans)}, firePorts, {len(life.fire)}, fireThunks, std::size(fireThunks),',
				f'\tsetupRuns, {len(runs)}, setupInstances, {len(life.setup_instances)},', '};', '']
		return out

	def external_declarations(self):
		"""The subcomposition functions that registration and set-up call, by their fixed C types."""
		out = [f'extern "C" void {r}(CompositionState *compositionState);' for r in self.registrations]
		for cn in sorted({c_name(n.node_class.name) for n in self.m.lifecycle.setup_instances}):
			out += [f'extern "C" void {cn}__compositionSetPublishedInputPortValue(CompositionState *compositionState, '
					'const char *portName, const char *valueAsJson, int isThreadSafe);',
					f'extern "C" void {cn}__compositionPerformDataOnlyTransmissions(CompositionState *compositionState);']
		return out

	# Exported functions ------------------------------------------------------------------------

	def exported(self):
		m, names, p, ns = self.m, self.names, self.m.prefix, self.m.namespace
		set_call = f'zel::engine::setSubcompositionPortValue({p}__subcomposition, portValuePlans' if self.is_child else \
			'zel::engine::setPortValue(composition, portValuePlans'
		setup_call = f'zel::engine::performSubcompositionDataOnlyTransmissions({p}__subcomposition, portValuePlans, compositionState);' \
			if self.is_child else 'zel::engine::performDataOnlyTransmissions(composition, portValuePlans, compositionState);'
		out = [f'void {p}__compositionAddNodeMetadata(CompositionState *compositionState)', '{',
			   '\tzel::engine::addNodeMetadata(composition, compositionState);', '}', '',
			   f'NodeContext *{p}__compositionCreateContextForNode(uint64_t nodeIndex)', '{',
			   '\treturn zel::engine::createContextForNode(composition, nodeIndex);', '}', '',
			   f'void {p}__compositionSetPortValue(CompositionState *compositionState, const char *portIdentifier, '
			   'const char *valueAsJson, int isThreadSafe, int shouldUpdateTriggers, int shouldSendTelemetry, int hasOldValue, '
			   'int hasNewValue)', '{',
			   f'\t{set_call}, compositionState, portIdentifier, valueAsJson, isThreadSafe,',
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
			   f'\t{ns}::boundRuntimeState = runtimeState;', '}', '',
			   f'void *{p}__nodeInstanceInit(CompositionState *compositionState)', '{',
			   '\tzel::engine::nodeInstanceInit(lifecycle, compositionState);', '\treturn nullptr;', '}', '',
			   f'void {p}__nodeInstanceTriggerStart(CompositionState *compositionState)', '{',
			   '\tzel::engine::nodeInstanceTriggerStart(lifecycle, compositionState);', '}', '',
			   f'void {p}__nodeInstanceTriggerStop(CompositionState *compositionState)', '{',
			   '\tzel::engine::nodeInstanceTriggerStop(lifecycle, compositionState);', '}', '',
			   f'void {p}__nodeInstanceFini(CompositionState *compositionState)', '{',
			   '\tzel::engine::nodeInstanceFini(lifecycle, compositionState);', '}', '',
			   f'void {p}__compositionPerformDataOnlyTransmissions(CompositionState *compositionState)', '{',
			   f'\t{setup_call}', '}', '']
		if self.is_child:
			out += [f'void {p}__compositionSetPublishedInputPortValue(CompositionState *compositionState, const char *portName, '
					'const char *valueAsJson, int isRunning)', '{',
					f'\tzel::engine::setPublishedInputPortValue({p}__subcomposition, compositionState, portName, valueAsJson, isRunning);',
					'}', '']
		else:
			out += [f'void {p}__compositionSetPublishedInputPortValue(CompositionState *, const char *, const char *, int)', '{', '}', '']
		for t in m.triggers:
			port = t.node.node_class.ports[t.port_index]
			value = 'nullptr' if port.type.is_event else '&value'
			if not self.is_child:
				out += [f'void {names.entry(t)}({self.entry_parameter(t)})', '{',
						f'\tzel::engine::fireTrigger({names.trigger_record(t)}, {value});', '}', '']
			out += [f'void {names.worker(t)}(void *triggerWorkerContext)', '{', self.worker_body(t), '}', '']
		out += [f'void {p}__installTriggerFunctions(CompositionState *compositionState)', '{']
		entered = [] if self.is_child else m.triggers
		if entered:
			out.append('\tstatic const zel::engine::Trigger *const triggers[] = {')
			out += [f'\t\t&{names.trigger_record(t)},' for t in entered]
			out += ['\t};', '\tstatic const void *const entries[] = {']
			out += [f'\t\treinterpret_cast<const void *>(&{names.entry(t)}),' for t in entered]
			out += ['\t};', '\tzel::engine::installTriggerFunctions(compositionState, triggers, entries, std::size(triggers));']
		else:
			out.append('\t(void)compositionState;')
		if m.subcomposition_nodes():
			out.append(f'\t{p}__installSubcompositionRelays(compositionState);')
		return out + ['}', '']

	# Subcompositions --------------------------------------------------------------------------

	def frame_ports(self):
		f = self.m.frame
		pi, po = f.inputs.node_class.ports, f.outputs.node_class.ports
		return [pi[i] for i in f.input_ports], [po[i] for i in f.output_ports]

	def node_event_parameters(self, ins, outs):
		params = ['CompositionState *compositionState']
		for p in ins:
			params += [f'{self.type_of(p)} {p.name}', f'bool {p.name}Event']
		for p in outs:
			params += [f'{self.type_of(p)} *{p.name}', f'bool *{p.name}Event']
		return ', '.join(params)

	def relay_names(self, n):
		m, cp = self.m, child_prefix(n.node_class)
		return [f'{m.identifier}__{n.identifier}__{cp}__{INPUTS_TRIGGER}__spunOff',
				f'{m.identifier}__{n.identifier}__{cp}__{MANUAL}__spunOff']

	def frame_record(self):
		m, f, names, p, ns = self.m, self.m.frame, self.names, self.m.prefix, self.m.namespace
		ins, outs = self.frame_ports()
		out = [f'namespace {ns}', '{']
		if f.receivers:
			out.append(f'const uint64_t subcompositionReceivers[] = {{{u64_list(f.receivers)}}};')
		out += ['', '/// Sets one published input, on the published-inputs trigger\'s queue.',
				'void zel_in__setWorker(void *publishedInputWorkerContext)', '{',
				f'\tzel::engine::runPublishedInputWorker(publishedInputWorkerContext, {p}__compositionSetPortValue);', '}']
		out += ['}', '', f'extern const zel::engine::Subcomposition {p}__subcomposition = {{',
				f'\t&{ns}::composition, {f.inputs_trigger.index}, {f.inputs.index}, {f.manual.index}, {f.outputs.index},',
				f'\t{len(ins)}, {len(outs)},',
				f'\t{ns + "::subcompositionReceivers" if f.receivers else "nullptr"}, {len(f.receivers)},',
				f'\t{f.run.chain_count}, &{ns}::{names.chain_record(f.run, f.run.chains[0])}, {ns}::{f.inputs.identifier}__runClass,',
				f'\t{names.worker(f.run)}, {names.worker(f.manual_trigger)}, {ns}::zel_in__setWorker, {c_string(names.worker(f.run) + "#trigger")},',
				'};', '', 'extern "C" {', '',
				f'void {p}__nodeEvent({self.node_event_parameters(ins, outs)})', '{',
				f'\tconst void *const inputs[] = {{{", ".join("&" + q.name for q in ins)}}};',
				f'\tconst bool inputEvents[] = {{{", ".join(q.name + "Event" for q in ins)}}};',
				f'\tvoid *const outputs[] = {{{", ".join(q.name for q in outs)}}};',
				f'\tbool outputEvents[{len(outs)}];',
				f'\tzel::engine::nodeEvent({p}__subcomposition, compositionState, inputs, inputEvents, outputs, outputEvents);']
		out += [f'\tif ({q.name}Event)\n\t\t*{q.name}Event = outputEvents[{k}];' for k, q in enumerate(outs)]
		return out + ['}', '', '}', '']

	def relays(self):
		m, ns, p = self.m, self.m.namespace, self.m.prefix
		out, install = ['extern "C" {', ''], []
		for n in m.subcomposition_nodes():
			cp = child_prefix(n.node_class)
			identifier = f'{m.identifier}/{n.identifier}'
			relay_in, relay_manual = self.relay_names(n)
			out += [f'void {relay_in}(void)', '{',
					f'\tzel::engine::relayPublishedInputs({ns}::composition, {cp}__subcomposition, {c_string(identifier)}, {c_string(relay_in + "#initial")});',
					'}', '', f'void {relay_manual}(void)', '{',
					f'\tzel::engine::relayManualFire({ns}::composition, {cp}__subcomposition, {c_string(identifier)}, {c_string(relay_manual + "#initial")});',
					'}', '']
			install.append(f'\tzel::engine::installRelays(compositionState, {cp}__subcomposition, {c_string(identifier)}, '
						   f'reinterpret_cast<const void *>(&{relay_in}), reinterpret_cast<const void *>(&{relay_manual}));')
		return out + [f'void {p}__installSubcompositionRelays(CompositionState *compositionState)', '{'] + install + ['}', '', '}', '']

	# The source ---------------------------------------------------------------------------------

	def source(self, header_name):
		m = self.m
		lines = [header_comment(self.path), f'#include "{header_name}"', '',
				 '#include "ZelEngineGraph.h"', '#include "ZelEngineNode.h"', '#include "ZelEngineWorkers.h"', '',
				 '#include <cstring>', '#include <iterator>', '']
		lines += self.checks()
		lines += self.external_declarations()
		lines += ['', f'namespace {m.namespace}', '{', '', 'ZelRuntimeState *boundRuntimeState = nullptr;', '']
		lines += self.tables()
		for cls in self.run_classes:
			lines += self.class_execute(cls) + ['']
		for n in self.run_nodes:
			lines += self.node_functions(n) + ['']
		if self.is_child:
			lines += self.published_inputs_run() + ['']
		lines += self.triggers()
		lines += self.lifecycle_tables()
		lines += ['}', '', f'using namespace {m.namespace};', '', 'extern "C" {', '']
		lines += self.exported()
		if m.details is not None:
			lines += [f'const char *const {m.prefix}__moduleDetails =', f'\t{c_string(m.details.text)};', '']
		lines += ['}', '']
		if self.is_child:
			lines += self.frame_record()
		if m.subcomposition_nodes():
			lines += self.relays()
		return '\n'.join(lines)
