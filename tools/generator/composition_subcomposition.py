"""Subcompositions as nodes: the child's frame and the parent's instance nodes.

A description with `kind=subcomposition` is a composition that runs as one
node of its parent. Its frame nodes are fixed:
  - node 0 "PublishedInputsTrigger", whose port 2 "spunOff" is the trigger of
    every run;
  - node 1 "PublishedInputs": the published inputs (door inputs whose class
    takes their event flags), then one output each, named with "Out" added;
  - a "ManuallyFirableTrigger" node, whose port 2 "spunOff" feeds nothing;
  - the last node "PublishedOutputs": one input per published output, then
    the event-only input "gather".
A run starts at PublishedInputs (chain 0, the only root chain) without a
cable from the trigger; the trigger worker takes no lock of its own and the
chain that runs PublishedOutputs leaves it locked (its execute step decides).

In a parent, a node whose class is marked `subcomposition` (see
composition_tables) is an instance node: its execute runs the child's node
event, its child nodes are registered under "<identifier>/<node>", and two
relays per instance carry events into the instance; the parent's
__installTriggerFunctions installs them. The child has no trigger entries of
its own (its frame triggers are entered only through those relays). The
child's symbol prefix is the class name with "." replaced by "_".
"""

from composition_model import Cable, TRIGGER

INPUTS_TRIGGER, INPUTS, MANUAL, OUTPUTS = 'PublishedInputsTrigger', 'PublishedInputs', 'ManuallyFirableTrigger', 'PublishedOutputs'
TRIGGER_PORT = 2


def child_prefix(node_class):
	return node_class.name.replace('.', '_')


def instance_nodes(m):
	return [n for n in m.nodes if getattr(n.node_class, 'subcomposition', None)]


class Frame:
	def __init__(self):
		self.inputs_trigger = self.inputs = self.manual = self.outputs = None
		self.input_ports = []   # PublishedInputs input port indices
		self.output_ports = []  # PublishedOutputs data input port indices
		self.receivers = []
		self.virtual = None


def _frame_error(builder, message):
	builder.errors.append(f'{builder.model.path}:1: error: subcomposition: {message}')


def prepare_subcomposition(builder):
	"""Before the events are derived: checks the frame and starts the run at PublishedInputs."""
	m = builder.model
	for cls in {n.node_class.name: n.node_class for n in instance_nodes(m)}.values():
		_check_instance_class(builder, cls)
	if m.kind != 'subcomposition':
		return
	f = Frame()
	nodes = m.nodes
	if len(nodes) < 4:
		_frame_error(builder, 'a subcomposition needs at least its four frame nodes')
		return
	f.inputs_trigger, f.inputs, f.outputs = nodes[0], nodes[1], nodes[-1]
	f.manual = m.nodes_by_id.get(MANUAL)
	for node, name in ((f.inputs_trigger, INPUTS_TRIGGER), (f.inputs, INPUTS), (f.outputs, OUTPUTS)):
		if node.identifier != name:
			builder.error(node.record, f'node {node.index} of a subcomposition must be "{name}"')
			return
	if f.manual is None:
		_frame_error(builder, f'the "{MANUAL}" node is missing')
		return
	for node in (f.inputs_trigger, f.manual):
		ports = node.node_class.ports
		if len(ports) <= TRIGGER_PORT or ports[TRIGGER_PORT].name != 'spunOff' or ports[TRIGGER_PORT].direction != 'trigger' \
				or not m.types[ports[TRIGGER_PORT].type_index].is_event:
			builder.error(node.record, f'"{node.identifier}" needs the event-only trigger port 2 "spunOff"')
			return
	pi = f.inputs.node_class.ports
	ins = [i for i, p in enumerate(pi) if p.direction == 'in' and i > 0]
	outs = [i for i, p in enumerate(pi) if p.direction == 'out']
	if not ins or len(outs) != len(ins) or ins != list(range(1, len(ins) + 1)) \
			or outs != list(range(len(ins) + 1, 2 * len(ins) + 1)):
		builder.error(f.inputs.record, 'PublishedInputs needs its inputs, then one output for each')
		return
	for i, o in zip(ins, outs):
		if pi[o].name != pi[i].name + 'Out' or pi[o].type_index != pi[i].type_index:
			builder.error(f.inputs.record, f'the output for "{pi[i].name}" must be "{pi[i].name}Out" of the same type')
			return
		if pi[i].blocking != 1 or not pi[i].event_param or not pi[o].event_param:
			builder.error(f.inputs.record, f'"{pi[i].name}" must be a door input whose event the class reads and passes on')
			return
	po = f.outputs.node_class.ports
	data = [i for i, p in enumerate(po) if p.direction == 'in' and i > 0 and not m.types[p.type_index].is_event]
	if not po or po[-1].name != 'gather' or not m.types[po[-1].type_index].is_event or data != list(range(1, len(po) - 1)):
		builder.error(f.outputs.record, 'PublishedOutputs needs its published outputs, then the event-only input "gather"')
		return
	f.input_ports, f.output_ports = ins, data
	triggers = {(t.node.index, t.port_index): t for t in m.triggers}
	for t in m.triggers:
		if (t.node.index, t.port_index) not in ((0, TRIGGER_PORT), (f.manual.index, TRIGGER_PORT)):
			builder.error(t.record, 'a subcomposition fires no trigger of its own but its two frame triggers')
			return
	run = triggers.get((0, TRIGGER_PORT))
	manual = triggers.get((f.manual.index, TRIGGER_PORT))
	if run is None or manual is None:
		_frame_error(builder, 'both "PublishedInputsTrigger:spunOff" and "ManuallyFirableTrigger:spunOff" need a trigger record')
		return
	if run.mode != 'plain' or run.threads != (-1, -1):
		builder.error(run.record, 'the published-inputs event runs on its parent\'s threads: mode=plain threads=-1..-1')
		return
	if manual.mode != 'spinoff' or manual.chain_count != 0 or f.manual.outputs.get(TRIGGER_PORT):
		builder.error(manual.record, 'the manually firable trigger feeds nothing: mode=spinoff chains=0, no cable')
		return
	if f.inputs_trigger.outputs.get(TRIGGER_PORT):
		builder.error(run.record, 'the published-inputs trigger has no cable: its run starts at PublishedInputs')
		return
	f.virtual = Cable(run.record, f.inputs_trigger, TRIGGER_PORT, f.inputs, 0, False)
	f.inputs_trigger.outputs[TRIGGER_PORT] = [f.virtual]
	m.frame = f


def _check_instance_class(builder, cls):
	m = builder.model
	expected = child_prefix(cls) + '__nodeEvent'
	if cls.entry != expected:
		builder.error(cls.record, f'a subcomposition class runs "{expected}", not "{cls.entry}"')
	registration = cls.subcomposition.registration
	if registration != child_prefix(cls) + '__compositionAddNodeMetadata':
		builder.error(cls.record, f'registration={registration}: expected {child_prefix(cls)}__compositionAddNodeMetadata')
	for p in cls.ports[1:]:
		if p.direction == 'trigger' or m.types[p.type_index].is_event:
			builder.error(cls.record, f'port "{p.name}" of a subcomposition class must carry data (its node event takes each with its flag)')


def check_subcomposition(builder):
	"""After the events are derived: the run's shape, the receivers, who unlocks PublishedOutputs."""
	m = builder.model
	f = getattr(m, 'frame', None)
	if f is None or builder.errors:
		return
	f.inputs_trigger.outputs.pop(TRIGGER_PORT, None)
	run = next(t for t in m.triggers if t.node is f.inputs_trigger)
	if not run.chains or run.chains[0].nodes[0] is not f.inputs:
		builder.error(run.record, 'chain 0 of a run starts at PublishedInputs')
		return
	if run.roots or run.inline_chain != 0:
		builder.error(run.record, 'chain 0 is the only chain a run starts with')
		return
	last = None
	for c in run.chains.values():
		if f.outputs in c.nodes:
			last = c
	if last is None:
		builder.error(run.record, 'the run does not reach PublishedOutputs')
		return
	ancestors = {}
	for i in sorted(run.chains):
		c = run.chains[i]
		ancestors[i] = set(c.waits).union(*(ancestors[w] for w in c.waits))
	others = set(run.chains) - {last.index}
	if not others <= ancestors[last.index] or last.nodes[-1] is not f.outputs:
		builder.error(last.record, 'PublishedOutputs must end the chain that waits (directly or through others) for every chain')
		return
	for c in run.chains.values():
		c.steps = [(node, locks, [u for u in unlocks if u != f.outputs.index]) for node, locks, unlocks in c.steps]
	f.receivers = sorted({c.target.index for o in f.input_ports for c in f.inputs.outputs.get(o + len(f.input_ports), [])})
	f.run, f.manual_trigger = run, next(t for t in m.triggers if t.node is f.manual)


# Emitting -------------------------------------------------------------------

def _type(m, port):
	return m.types[port.type_index].name


def node_event_parameters(m, ins, outs):
	params = ['CompositionState *compositionState']
	for p in ins:
		params += [f'{_type(m, p)} {p.name}', f'bool {p.name}Event']
	for p in outs:
		params += [f'{_type(m, p)} *{p.name}', f'bool *{p.name}Event']
	return ', '.join(params)


def _frame_ports(m):
	f = m.frame
	pi = f.inputs.node_class.ports
	po = f.outputs.node_class.ports
	return [pi[i] for i in f.input_ports], [po[i] for i in f.output_ports]


def emit_subcomposition_header(m):
	"""Appended to the generated header (outside its extern "C" block)."""
	lines = []
	if getattr(m, 'frame', None) is not None:
		ins, outs = _frame_ports(m)
		lines += ['#include "ZelEngineSubcomposition.h"', '',
				  '/// What the engine and the parents\' relays know of this subcomposition.',
				  f'extern const zel::engine::Subcomposition {m.prefix}__subcomposition;', '',
				  'extern "C" {', '/// Runs one event of the instance named by the state; returns when it has ended.',
				  f'void {m.prefix}__nodeEvent({node_event_parameters(m, ins, outs)});', '}', '']
	instances = instance_nodes(m)
	if instances:
		lines += ['#include "ZelEngineSubcomposition.h"', '', 'extern "C" {',
				  '/// Installs both relays of every subcomposition instance (after the contexts exist);',
				  f'/// {m.prefix}__installTriggerFunctions calls it.',
				  f'void {m.prefix}__installSubcompositionRelays(CompositionState *compositionState);']
		for n in instances:
			for name in relay_names(m, n):
				lines.append(f'void {name}(void);')
		lines += ['}', '']
	return lines


def has_trigger_entries(m):
	"""False for a subcomposition: its two frame triggers are entered only through its parents' relays."""
	return getattr(m, 'frame', None) is None


def install_relays_call(m):
	"""A parent's trigger installation also installs the relays of its instances."""
	return [f'\t{m.prefix}__installSubcompositionRelays(compositionState);'] if instance_nodes(m) else []


def relay_names(m, n):
	cp = child_prefix(n.node_class)
	return [f'{m.identifier}__{n.identifier}__{cp}__{INPUTS_TRIGGER}__spunOff',
			f'{m.identifier}__{n.identifier}__{cp}__{MANUAL}__spunOff']


def node_record_fields(node):
	"""The subcomposition fields of a node's engine record: is-instance, output events, registration."""
	sub = getattr(node.node_class, 'subcomposition', None)
	if sub is None:
		return 'false, 0'
	return f'true, {sub.outputs}'


def node_record_registration(node):
	sub = getattr(node.node_class, 'subcomposition', None)
	return sub.registration if sub is not None else 'nullptr'


def emit_subcomposition_execute(m, n, emit_execute):
	"""Execute and transmit of a frame or instance node, or None for an ordinary node."""
	f = getattr(m, 'frame', None)
	if f is not None and n is f.outputs:
		return [f'bool {n.identifier}__execute(CompositionState *compositionState, uint64_t eventId, uint64_t)', '{',
				f'\treturn zel::engine::executePublishedOutputs({m.prefix}__subcomposition, compositionState, eventId);', '}',
				f'void {n.identifier}__transmit(CompositionState *compositionState, bool)', '{',
				f'\tzelResetNodeContextEvents(zelGetNodeContext(compositionState, {n.index}));', '}']
	if f is not None and n is f.inputs:
		cls, ports = n.node_class, n.node_class.ports
		body = [f'void {n.identifier}__runClass(CompositionState *compositionState)', '{',
				f'\tzel::engine::NodeRun node(compositionState, composition, {n.index});']
		args = []
		for i in f.input_ports:
			t = _type(m, ports[i])
			body += [f'\t{t} in{i} = node.in<{t}>({i});', f'\tbool in{i}Event = node.inEvent({i});']
			args += [f'in{i}', f'in{i}Event']
		outs = [i + len(f.input_ports) for i in f.input_ports]
		for o in outs:
			t = _type(m, ports[o])
			body += [f'\t{t} *out{o} = node.out<{t}>({o});', f'\tbool out{o}Event = false;']
			args += [f'out{o}', f'&out{o}Event']
		body.append(f'\tnode.call([&] {{ {cls.entry}({", ".join(args)}); }});')
		body += [f'\tnode.setOutEvent({o}, out{o}Event);' for o in outs]
		body += ['\tnode.finish(false);', '}']
		return emit_execute(m, n) + body
	sub = getattr(n.node_class, 'subcomposition', None)
	if sub is None:
		return None
	cls, ports = n.node_class, n.node_class.ports
	body = [f'bool {n.identifier}__execute(CompositionState *compositionState, uint64_t eventId, uint64_t chainIndex)', '{',
			f'\tzel::engine::NodeRun node(compositionState, composition, {n.index});',
			'\tif (!node.hit())', '\t\treturn false;',
			f'\tzel::engine::InstanceRun instance(compositionState, composition, {n.index}, eventId, chainIndex);',
			'\tnode.started();']
	args = ['instance.state()']
	outs = []
	for i, p in enumerate(ports):
		if i == 0:
			continue
		t = _type(m, p)
		if p.direction == 'in':
			body += [f'\t{t} in{i} = node.in<{t}>({i});', f'\tbool in{i}Event = node.inEvent({i});']
			args += [f'in{i}', f'in{i}Event']
		else:
			body += [f'\t{t} *out{i} = node.out<{t}>({i});', f'\tbool out{i}Event = false;']
			args += [f'out{i}', f'&out{i}Event']
			outs.append(i)
	body.append(f'\tnode.call([&] {{ {cls.entry}({", ".join(args)}); }});')
	body += [f'\tnode.setOutEvent({i}, out{i}Event);' for i in outs]
	body += ['\treturn node.finish();', '}',
			 f'void {n.identifier}__transmit(CompositionState *compositionState, bool ran)', '{',
			 f'\tzel::engine::transmit(compositionState, composition, {n.index}, ran);', '}']
	return body


def worker_body(m, t):
	"""The trigger worker's body for a frame trigger, or None."""
	f = getattr(m, 'frame', None)
	if f is None:
		return None
	if t.node is f.inputs_trigger:
		return f'\tzel::engine::runPublishedInputsWorker(triggerWorkerContext, {m.prefix}__subcomposition);'
	if t.node is f.manual:
		return f'\tzel::engine::runManualFireWorker(triggerWorkerContext, {m.prefix}__subcomposition);'
	return None


def set_port_value_call(m):
	"""The callee and first arguments of compositionSetPortValue."""
	if getattr(m, 'frame', None) is not None:
		return f'zel::engine::setSubcompositionPortValue({m.prefix}__subcomposition, portValuePlans'
	return 'zel::engine::setPortValue(composition, portValuePlans'


def replace_published_input_stub(m, lines):
	"""A subcomposition's real compositionSetPublishedInputPortValue in place of the generic stub, and its
	set-up data-only transmissions (the makers, then the published inputs)."""
	if getattr(m, 'frame', None) is None:
		return lines
	generic = f'\tzel::engine::performDataOnlyTransmissions({m.namespace}::composition, {m.namespace}::portValuePlans, compositionState);'
	if lines.count(generic) != 1:
		raise RuntimeError('the set-up data-only transmissions to replace were not emitted')
	lines = [f'\tzel::engine::performSubcompositionDataOnlyTransmissions({m.prefix}__subcomposition, {m.namespace}::portValuePlans, '
			 'compositionState);' if line == generic else line for line in lines]
	stub = f'void {m.prefix}__compositionSetPublishedInputPortValue(CompositionState *, const char *, const char *, int)'
	out, i, found = [], 0, False
	while i < len(lines):
		if lines[i] == stub and lines[i + 1:i + 3] == ['{', '}']:
			out += [f'void {m.prefix}__compositionSetPublishedInputPortValue(CompositionState *compositionState, const char *portName, '
					'const char *valueAsJson, int isRunning)', '{',
					f'\tzel::engine::setPublishedInputPortValue({m.prefix}__subcomposition, compositionState, portName, valueAsJson, isRunning);',
					'}']
			i += 3
			found = True
			continue
		out.append(lines[i])
		i += 1
	if not found:
		raise RuntimeError('the published-input setter to replace was not emitted')
	return out


def emit_subcomposition_source(m, names):
	"""Appended to the generated source: the frame's record and node event, or a parent's relays."""
	out = []
	f = getattr(m, 'frame', None)
	ns = m.namespace
	if f is not None:
		ins, outs = _frame_ports(m)
		receivers = ', '.join(f'{r}u' for r in f.receivers)
		input_names = ', '.join(f'"{p.name}"' for p in ins)
		out += [f'namespace {ns}', '{',
				f'const uint64_t subcompositionReceivers[] = {{{receivers}}};' if f.receivers else '',
				f'const char *const publishedInputNames[] = {{{input_names}}};', '}', '',
				f'extern const zel::engine::Subcomposition {m.prefix}__subcomposition = {{',
				f'\t&{ns}::composition, {f.inputs_trigger.index}, {f.inputs.index}, {f.manual.index}, {f.outputs.index},',
				f'\t{len(ins)}, {ns}::publishedInputNames, {len(outs)},',
				f'\t{ns + "::subcompositionReceivers" if f.receivers else "nullptr"}, {len(f.receivers)},',
				f'\t{f.run.chain_count}, &{ns}::{names.chain_record(f.run, f.run.chains[0])}, {ns}::{f.inputs.identifier}__runClass,',
				f'\t{names.worker(f.run)}, {names.worker(f.manual_trigger)}, "{names.worker(f.run)}#trigger",',
				'};', '', 'extern "C" {', '',
				f'void {m.prefix}__nodeEvent({node_event_parameters(m, ins, outs)})', '{',
				f'\tconst void *const inputs[] = {{{", ".join("&" + p.name for p in ins)}}};',
				f'\tconst bool inputEvents[] = {{{", ".join(p.name + "Event" for p in ins)}}};',
				f'\tvoid *const outputs[] = {{{", ".join(p.name for p in outs)}}};',
				f'\tbool outputEvents[{len(outs)}];',
				f'\tzel::engine::nodeEvent({m.prefix}__subcomposition, compositionState, inputs, inputEvents, outputs, outputEvents);']
		out += [f'\tif ({p.name}Event)\n\t\t*{p.name}Event = outputEvents[{k}];' for k, p in enumerate(outs)]
		out += ['}', '', '}', '']
	instances = instance_nodes(m)
	if instances:
		out += ['extern "C" {', '']
		install = []
		for n in instances:
			cp = child_prefix(n.node_class)
			identifier = f'{m.identifier}/{n.identifier}'
			relay_in, relay_manual = relay_names(m, n)
			out += [f'void {relay_in}(void)', '{',
					f'\tzel::engine::relayPublishedInputs({ns}::composition, {cp}__subcomposition, "{identifier}", "{relay_in}#initial");',
					'}', '', f'void {relay_manual}(void)', '{',
					f'\tzel::engine::relayManualFire({ns}::composition, {cp}__subcomposition, "{identifier}", "{relay_manual}#initial");',
					'}', '']
			install.append(f'\tzel::engine::installRelays({ns}::composition, {cp}__subcomposition, "{identifier}", '
						   f'reinterpret_cast<const void *>(&{relay_in}), reinterpret_cast<const void *>(&{relay_manual}));')
		out += [f'void {m.prefix}__installSubcompositionRelays(CompositionState *)', '{'] + install + ['}', '', '}', '']
	return out
