"""Subcompositions as nodes: the child's frame and the parent's instance nodes.

A description with `kind=subcomposition` is a composition that runs as one
node of its parent. Its frame nodes are fixed:
  - node 0 "PublishedInputsTrigger", whose port 2 "spunOff" is the trigger of
    every run;
  - node 1 "PublishedInputs": the published inputs (door inputs whose class
    takes their event flags), then one output each, named with "Out" added;
  - a "ManuallyFirableTrigger" node, whose port 2 "spunOff" feeds nothing;
  - a "PublishedOutputs" node: one input per published output, then the
    event-only input "gather". It is usually the last node; nodes registered
    after it are allowed (a graph may keep nodes that nothing cables).
A run starts at PublishedInputs (chain 0, the only root chain) without a
cable from the trigger, and ends at PublishedOutputs, after the nodes whose
outputs reach no port too (their chains lock PublishedOutputs). The trigger
worker takes no lock of its own and the chain that runs PublishedOutputs
leaves it locked (its execute step decides). All of this is what the frame
gives the event derivation as the run's start (Frame.event_start); the graph
itself is never changed. After the derivation, check_run checks the run's
shape.

In a parent, a node whose class signature says `subcomposition` is an
instance node. Its class's entry is the child's node event and its ports all
carry data. The child's symbol prefix is the class name with "." replaced by
"_" (child_prefix).
"""

from dataclasses import dataclass, field

from composition_calls import Call, subcomposition_event
from composition_model import Cable, EventStart, Node, Trigger
from composition_records import read_records

INPUTS_TRIGGER, INPUTS, MANUAL, OUTPUTS = 'PublishedInputsTrigger', 'PublishedInputs', 'ManuallyFirableTrigger', 'PublishedOutputs'
TRIGGER_PORT = 2


def child_prefix(node_class):
	return node_class.name.replace('.', '_')


@dataclass
class Frame:
	inputs_trigger: Node = None
	inputs: Node = None
	manual: Node = None
	outputs: Node = None
	input_ports: list = field(default_factory=list)   # PublishedInputs input port indices
	output_ports: list = field(default_factory=list)  # PublishedOutputs data input port indices
	receivers: list = field(default_factory=list)
	start: Cable = None  # where a run starts: from the trigger to PublishedInputs, a cable of no file
	dead_ends: list = field(default_factory=list)  # gather cables of outputs that reach no port
	run: Trigger = None
	manual_trigger: Trigger = None
	node_event: Call = None  # the subcomposition's node event, by the call convention of its class
	repeatable: bool = False  # a run with the last run's inputs and events gives its outputs again

	def event_start(self, trigger):
		"""Where the derivation starts `trigger`'s event: for the run, at PublishedInputs, following the
		dead ends' gather cables too, leaving PublishedOutputs locked, each chain locking only what its
		last node feeds. None for the frame's other trigger (its own port's cables, none)."""
		if trigger is not self.run:
			return None
		extra = {c.source.index: {c.source_port: [c]} for c in self.dead_ends}
		return EventStart([self.start], extra, frozenset({self.outputs.index}), own_locks_only=True)

	def reached_dead_ends(self):
		"""The dead ends that a run reaches."""
		return [c for c in self.dead_ends if c.source.index in self.run.reach]


def _frame_error(builder, message):
	builder.errors.append(f'{builder.model.path}:1: error: subcomposition: {message}')


def check_frame(builder):
	"""Before the events are derived: the frame's nodes, ports and triggers, the run's start, its dead
	ends and the published inputs' receivers."""
	m = builder.model
	for cls in {n.node_class.name: n.node_class for n in m.subcomposition_nodes()}.values():
		_check_instance_class(builder, cls)
	if m.kind != 'subcomposition':
		return
	f = Frame()
	nodes = m.nodes
	if len(nodes) < 4:
		_frame_error(builder, 'a subcomposition needs at least its four frame nodes')
		return
	f.inputs_trigger, f.inputs = nodes[0], nodes[1]
	for node, name in ((f.inputs_trigger, INPUTS_TRIGGER), (f.inputs, INPUTS)):
		if node.identifier != name:
			builder.error(node.record, f'node {node.index} of a subcomposition must be "{name}"')
			return
	f.manual, f.outputs = m.nodes_by_id.get(MANUAL), m.nodes_by_id.get(OUTPUTS)
	for node, name in ((f.manual, MANUAL), (f.outputs, OUTPUTS)):
		if node is None:
			_frame_error(builder, f'the "{name}" node is missing')
			return
	for node in (f.inputs_trigger, f.manual):
		ports = node.node_class.ports
		if len(ports) <= TRIGGER_PORT or ports[TRIGGER_PORT].name != 'spunOff' or ports[TRIGGER_PORT].direction != 'trigger' \
				or not ports[TRIGGER_PORT].type.is_event:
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
		if pi[o].name != pi[i].name + 'Out' or pi[o].type is not pi[i].type:
			builder.error(f.inputs.record, f'the output for "{pi[i].name}" must be "{pi[i].name}Out" of the same type')
			return
		if pi[i].blocking != 1 or not pi[i].event_param or not pi[o].event_param:
			builder.error(f.inputs.record, f'"{pi[i].name}" must be a door input whose event the class reads and passes on')
			return
	po = f.outputs.node_class.ports
	data = [i for i, p in enumerate(po) if p.direction == 'in' and i > 0 and not p.type.is_event]
	if not po or po[-1].name != 'gather' or not po[-1].type.is_event or data != list(range(1, len(po) - 1)):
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
	f.start = Cable(run.record, f.inputs_trigger, TRIGGER_PORT, f.inputs, 0, False)
	f.dead_ends = _dead_ends(m, f)
	f.receivers = sorted({c.target.index for o in f.input_ports for c in f.inputs.outputs.get(o + len(f.input_ports), [])})
	f.run, f.manual_trigger = run, manual
	f.node_event = subcomposition_event(m.prefix + '__nodeEvent', run.record, [(i, pi[i]) for i in ins], [(i, po[i]) for i in data])
	m.frame = f
	check_own_signature(builder)


def check_own_signature(builder):
	"""The subcomposition is the class its key names, and a parent knows it only from that class's
	signature: the signature must run this module's node event and registration, and sign the
	published inputs and outputs by name and type, in order. Read without adding the class to
	the model (this module does not run itself)."""
	m, f = builder.model, builder.model.frame
	name = m.key
	path = builder.library.path_of(name)
	if path is None:
		_frame_error(builder, f'key={name}: no signature {name}.signature in the class folders, so no parent can run it')
		return
	if m.prefix != name.replace('.', '_'):
		_frame_error(builder, f'prefix={m.prefix}: the class {name} runs {name.replace(".", "_")}__nodeEvent')
		return
	pi, po = f.inputs.node_class.ports, f.outputs.node_class.ports
	published = {'in': [(pi[i].name, pi[i].type.name) for i in f.input_ports],
				 'out': [(po[i].name, po[i].type.name) for i in f.output_ports]}
	signed, records = {'in': [], 'out': []}, read_records(path, builder.errors)
	for r in records:
		if r.keyword == 'class' and r.keys.get('entry') != m.prefix + '__nodeEvent':
			builder.error(r, f'this subcomposition\'s node event is {m.prefix}__nodeEvent')
		elif r.keyword == 'subcomposition' and r.keys.get('registration') != m.prefix + '__compositionAddNodeMetadata':
			builder.error(r, f'this subcomposition registers through {m.prefix}__compositionAddNodeMetadata')
		elif r.keyword == 'port' and len(r.positional) >= 3 and r.positional[0] in signed:
			signed[r.positional[0]].append((r.positional[1], r.positional[2], r))
	for direction, kind in (('in', 'inputs'), ('out', 'outputs')):
		got = [(n, t) for n, t, _ in signed[direction]]
		if got != published[direction]:
			where = signed[direction][0][2] if signed[direction] else records[0] if records else None
			text = ', '.join(f'{n} {t}' for n, t in published[direction]) or 'none'
			if where is None:
				builder.errors.append(f'{path}:1: error: the class must sign the published {kind}: {text}')
			else:
				builder.error(where, f'the class must sign the published {kind} of {m.path}, in order: {text}')


def _dead_ends(m, f):
	"""A node whose outputs reach no port still runs in every run, and the run may end only after
	it: the derivation follows an event-only cable from it to PublishedOutputs' "gather" input, so the
	chain of PublishedOutputs waits for its chain and its chain locks PublishedOutputs before its
	transmit. Those cables are the frame's, never the graph's: nothing is written for them."""
	gather = len(f.outputs.node_class.ports) - 1
	if not any(c.target is f.outputs for c in m.cables):
		return []  # nothing reaches PublishedOutputs: check_run says so
	out = []
	for node in m.nodes:
		if node in (f.inputs_trigger, f.manual, f.outputs):
			continue
		outs = [i for i, p in enumerate(node.node_class.ports) if p.direction == 'out']
		if outs and not any(node.outputs.get(i) for i in outs):
			out.append(Cable(node.record, node, outs[0], f.outputs, gather, False))
	return out


def _check_instance_class(builder, cls):
	expected = child_prefix(cls) + '__nodeEvent'
	if cls.entry != expected:
		builder.error(cls.record, f'a subcomposition class runs "{expected}", not "{cls.entry}"')
	registration = cls.subcomposition.registration
	if registration != child_prefix(cls) + '__compositionAddNodeMetadata':
		builder.error(cls.record, f'registration={registration}: expected {child_prefix(cls)}__compositionAddNodeMetadata')
	for p in cls.ports[1:]:
		if p.direction == 'trigger' or p.type.is_event:
			builder.error(cls.record, f'port "{p.name}" of a subcomposition class must carry data (its node event takes each with its flag)')


def check_run(builder):
	"""After the events are derived: the run starts at PublishedInputs, with chain 0 only, and
	PublishedOutputs ends the chain that waits for every other."""
	m = builder.model
	f = m.frame
	if f is None or builder.errors:
		return
	run = f.run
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
	# A run is a function of its inputs and their events when every node's class is, and no node
	# reads a port that a later step of the same run writes (feedback, which runs as a loop chain).
	frame_nodes = {f.inputs_trigger, f.inputs, f.manual, f.outputs}
	f.repeatable = all(n.node_class.pure for n in m.nodes if n not in frame_nodes) \
		and not any(c.loop for c in run.chains.values())
