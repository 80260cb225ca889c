"""The typed model of a composition, and building it from records.

A description's records name nodes, their classes, types and the graph
around them; each class's signature (ports, instance data, lifecycle
entries) comes from its own signature file, read when a node first names the
class. Building turns records into the dataclasses below; errors are
collected (not raised at the first) as "file:line: error: <record>: message".
What the events, the frame and the lifecycle derive from the model is added
by composition_events, composition_frame and composition_lifecycle;
composition_checks then only reads it.
"""

from dataclasses import dataclass, field

import os

from composition_calls import class_calls
from composition_records import IDENT, SIGNATURE_SUFFIX, Record, SignatureLibrary, family_of, read_records

BLOCKING = {'none': 0, 'door': 1, 'wall': 2}
BLOCKING_NAMES = {0: 'none', 1: 'door', 2: 'wall'}
MODES = ('plain', 'drop', 'spinoff')
KINDS = ('top', 'subcomposition')
INSTANCE = ('none', 'object', 'scalar')
SLOT_PLACES = ('first', 'last')  # where a stateful class's event function takes its instance-data slot
LIFECYCLE_KINDS = ('heap', 'identifier', 'boolean')
FINI = ('finish', 'release', 'nothing')
INSTANCE_OF_KIND = {'heap': 'object', 'identifier': 'scalar', 'boolean': 'scalar'}
MAX_TYPE_INDEX = 4095  # the largest type index a description may give
TRIGGER = -1  # the trigger worker, as a source of cables and as a worker
FIGURES = ('nodes', 'classes', 'ports', 'refresh', 'inputs', 'outputs', 'triggers', 'values', 'valued-nodes',
		   'none', 'door', 'wall', 'event-only', 'event-inputs', 'event-outputs', 'event-triggers',
		   'instance-nodes', 'subcomposition-nodes', 'plain-nodes', 'instance-classes', 'cables', 'events', 'chains')
WHOLE_ONLY = ('classes', 'instance-classes', 'cables', 'events', 'chains')
LIFECYCLE_FIGURES = ('instances', 'heap', 'identifier', 'boolean', 'start', 'stop', 'finish', 'release', 'nothing',
					 'setup-runs', 'makers', 'updates', 'trigger-updates', 'plans-of-two', 'fire-triggers',
					 'event-triggers', 'setup-instances')
# The lifecycle entry points of a class, <class>__nodeInstance<suffix>.
LIFECYCLE_ENTRY_SUFFIXES = {'init': 'Init', 'finish': 'Fini', 'start': 'TriggerStart', 'stop': 'TriggerStop',
							'update': 'TriggerUpdate'}
# Records a class's signature file holds, and nothing else.
SIGNATURE_RECORDS = ('include', 'class', 'port', 'subcomposition', 'lifecycle', 'trigger-start', 'trigger-stop', 'trigger-update')


@dataclass
class Type:
	index: int
	name: str  # None for the event-only type
	size: int
	record: Record = None
	# The type has an interprocess text (NAME_getInterprocessString) for runners in other processes.
	interprocess: bool = False

	@property
	def is_event(self):
		return self.name is None


@dataclass
class Port:
	name: str
	direction: str  # 'in', 'out' or 'trigger'
	type: Type
	blocking: int = None  # inputs only
	event_param: bool = False
	record: Record = None
	held: bool = False  # trigger ports: events wait for a pause to end instead of being dropped

	@property
	def type_index(self):
		return self.type.index


@dataclass
class EntryParameters:
	record: Record
	values: list  # port indices
	triggers: list
	fires_on_start: bool = False


@dataclass
class ClassLifecycle:
	record: Record
	kind: str
	inputs: list
	fini: str
	start: EntryParameters = None
	stop: EntryParameters = None
	update: EntryParameters = None


@dataclass
class Subcomposition:
	record: Record
	registration: str
	outputs: int


@dataclass
class NodeClass:
	record: Record
	name: str
	entry: str
	instance: str
	slot_last: bool = False  # the instance-data slot is the event function's last argument, not its first
	pure: bool = False  # outputs and their events follow from the inputs and their events alone
	ports: list = field(default_factory=list)
	lifecycle: ClassLifecycle = None
	subcomposition: Subcomposition = None
	path: str = None  # the signature file
	# The entry points, once the signature is read (class_calls): 'event', then the lifecycle's
	# 'init', 'finish', 'start', 'stop' and 'update' that the class has.
	calls: dict = field(default_factory=dict)

	def port(self, name):
		for i, p in enumerate(self.ports):
			if p.name == name:
				return i, p
		return None, None

	def lifecycle_entry(self, which):
		"""The name of a lifecycle entry point: `init`, `finish`, `start`, `stop` or `update`."""
		return f'{self.name.replace(".", "_")}__nodeInstance{LIFECYCLE_ENTRY_SUFFIXES[which]}'


@dataclass(eq=False)
class Node:
	record: Record
	index: int
	identifier: str
	node_class: NodeClass
	values: dict = field(default_factory=dict)  # port index -> JSON text
	value_records: list = field(default_factory=list)  # [(record, port index)] in file order
	outputs: dict = field(default_factory=dict)  # port index -> [Cable] in cable order


@dataclass(eq=False)
class Cable:
	record: Record
	source: Node
	source_port: int
	target: Node
	target_port: int
	carries_data: bool


@dataclass(eq=False)
class Chain:
	record: Record
	index: int
	nodes: list
	by: int
	given_waits: list
	loop: bool
	# Derived (composition_events).
	waits: list = field(default_factory=list)
	steps: list = field(default_factory=list)  # [(node, locks, unlocks)]
	schedules: list = field(default_factory=list)
	passes_on: bool = True  # a loop run: whether it can pass events on


@dataclass
class StatedLocks:
	"""A lock set the description states, beside what the event derives there."""
	record: Record
	given: list  # node indices, or None when only count= is given
	derived: list
	must_hold: list  # what the node writes into (or the trigger reaches)
	may_hold: list  # what the event still holds there
	where: str


@dataclass(eq=False)
class Reach:
	"""A `reach` record: the nodes an event passing `node`'s outputs on goes on to."""
	record: Record
	node: Node
	given: list  # node indices as stated, or None


@dataclass
class EventStart:
	"""What the event derivation starts one trigger's event from: the cables the event leaves the
	trigger by, the cables it follows besides the graph's (node index -> {port index: [Cable]}), the
	nodes no worker of the event gives back (their own steps decide), and whether each chain's last
	node locks only the nodes it feeds (the trigger holding nothing) rather than all it still reaches.
	A trigger's own event starts from its port's cables; a subcomposition's frame gives its run's."""
	cables: list
	extra: dict = field(default_factory=dict)
	kept: frozenset = frozenset()
	own_locks_only: bool = False


@dataclass(eq=False)
class Trigger:
	record: Record
	node: Node
	port_index: int
	value_type: str
	mode: str
	threads: tuple
	chain_count: int
	given_reached_again: bool
	given_parallel: int = None  # at most this many of its chains can run at once (checked)
	given_inline: int = None  # the chain the trigger worker runs itself, when the description states it
	chains: dict = field(default_factory=dict)
	lock_records: dict = field(default_factory=dict)  # 'trigger' or node index -> (record, [node index] or None)
	# Derived (composition_events).
	cables: list = field(default_factory=list)
	reach: list = field(default_factory=list)  # the nodes the event arrives at, by index
	stated_locks: list = field(default_factory=list)  # [StatedLocks]
	locks: list = field(default_factory=list)
	reached_again: bool = False
	unlock_trigger_node: bool = True
	inline_chain: int = None
	roots: list = field(default_factory=list)

	@property
	def is_start_event(self):
		"""True for a trigger that its class fires during trigger start (fires-on-start)."""
		life = self.node.node_class.lifecycle
		start = life.start if life is not None else None
		return start is not None and start.fires_on_start and self.port_index in start.triggers

	@property
	def held_while_paused(self):
		"""True when the trigger's events wait for a pause to end instead of being
		dropped: start events, and the events of a trigger port signed `held` (a
		class that must see every event it fires answered)."""
		return self.is_start_event or self.node.node_class.ports[self.port_index].held

	@property
	def shares_node(self):
		"""True when the trigger's node has other trigger ports: its events then keep their
		order with theirs through the node's fire line."""
		return sum(1 for p in self.node.node_class.ports if p.direction == 'trigger') > 1


@dataclass(eq=False)
class Maker:
	record: Record
	node: Node
	output: int
	fed_node: Node
	fed_port: int


@dataclass
class Figures:
	record: Record
	first: int  # None for totals
	last: int
	figures: dict


@dataclass
class Model:
	path: str
	prefix: str = None
	key: str = ''
	identifier: str = 'Top'
	namespace: str = None
	kind: str = 'top'
	queue_prefix: str = 'org.qoba'
	includes: list = field(default_factory=list)
	types: dict = field(default_factory=dict)  # index -> Type
	types_by_name: dict = field(default_factory=dict)
	event_type: Type = None
	classes: dict = field(default_factory=dict)  # name -> NodeClass, in the order nodes first name them
	nodes: list = field(default_factory=list)
	nodes_by_id: dict = field(default_factory=dict)
	cables: list = field(default_factory=list)
	triggers: list = field(default_factory=list)
	reaches: list = field(default_factory=list)  # [Reach]: stated downstream sets, checked by composition_checks
	totals: Figures = None
	ranges: list = field(default_factory=list)
	# Node-level lifecycle records (the class-level ones are on NodeClass).
	instance_records: list = field(default_factory=list)  # [(record, node)]
	start_records: list = field(default_factory=list)
	setup_run_records: list = field(default_factory=list)
	setup_instance_records: list = field(default_factory=list)
	makers: dict = field(default_factory=dict)  # node index -> Maker
	lifecycle_figures: Record = None
	details: Record = None  # the module's details JSON, emitted as <prefix>__moduleDetails
	# Derived: the subcomposition frame (composition_frame) and the lifecycle (composition_lifecycle).
	frame: object = None
	lifecycle: object = None

	def port_identifier(self, node, port_index):
		return f'{node.identifier}:{node.node_class.ports[port_index].name}'

	def subcomposition_nodes(self):
		return [n for n in self.nodes if n.node_class.subcomposition]

	# What the generated code runs and calls (after the events, the frame and the lifecycle are derived).

	def run_nodes(self):
		"""The nodes some chain runs, by index."""
		return sorted({n.index: n for t in self.triggers for c in t.chains.values() for n in c.nodes}.values(),
					  key=lambda n: n.index)

	def run_classes(self):
		"""The classes of the nodes a chain runs, in that order; a subcomposition's outputs node runs no class."""
		outputs = self.frame.outputs if self.frame is not None else None
		return list({n.node_class.name: n.node_class for n in self.run_nodes() if n is not outputs}.values())

	def called_entry_points(self):
		"""(class, Call) of each entry point of a class that the generated code calls: the event function
		of each class a chain runs or that makes a value, then each lifecycle class's init, finish (when it
		finishes its datum), trigger start, stop and update."""
		called = {c.name: c for c in self.run_classes()}
		called.update(sorted({mk.node.node_class.name: mk.node.node_class for mk in self.lifecycle.makers.values()}.items()))
		out = [(cls, cls.calls['event']) for cls in called.values()]
		for cls in self.lifecycle.classes().values():
			out += [(cls, cls.calls[w]) for w in ('init', 'finish', 'start', 'stop', 'update') if w in cls.calls]
		return out


class Builder:
	"""Turns records into the model; every problem becomes an error naming its record."""

	def __init__(self, path, library, open_types=False):
		self.model = Model(path)
		self.library = library
		self.errors = list(library.clashes)
		self.current_class = None
		self.signing = None  # the class whose signature file is being read
		# Signatures read alone (build_classes): a port's type is taken by its name.
		self.open_types = open_types

	def error(self, record, message):
		label = ' '.join([record.keyword] + record.positional)
		self.errors.append(f'{record.where()}: error: {label}: {message}')

	def integer(self, record, text, what):
		try:
			return int(text)
		except (TypeError, ValueError):
			self.error(record, f'{what} "{text}" is not a number')
			return None

	def index_list(self, record, text, what):
		if text in (None, '', '-'):
			return []
		out = []
		for part in text.split(','):
			value = self.integer(record, part, what)
			if value is None:
				return None
			out.append(value)
		return out

	def node_list(self, record, text):
		"""Node identifiers, comma-separated, as nodes (None after an error)."""
		if text in (None, '', '-'):
			return []
		out = []
		for name in text.split(','):
			node = self.model.nodes_by_id.get(name)
			if node is None:
				self.error(record, f'unknown node "{name}"')
				return None
			out.append(node)
		return out

	def allow(self, record, positional, keys):
		if len(record.positional) != positional:
			self.error(record, f'expects {positional} positional field(s), found {len(record.positional)}')
			return False
		unknown = set(record.keys) - set(keys)
		if unknown:
			self.error(record, f'unknown field(s) {", ".join(sorted(unknown))}')
			return False
		return True

	def dispatch(self, record):
		handler = HANDLERS.get(record.keyword)
		if handler is None:
			self.errors.append(f'{record.where()}: error: unknown record "{record.keyword}"')
			return
		in_signature = self.signing is not None
		if in_signature and record.keyword not in SIGNATURE_RECORDS:
			self.error(record, 'a signature file holds only the class\'s own records')
			return
		if not in_signature and record.keyword in SIGNATURE_RECORDS and record.keyword != 'include':
			self.error(record, 'a description names a node\'s class and nothing more: the class\'s signature is '
					   'node/<family>/<class>.signature')
			return
		handler(self, record)

	# Classes, read from their signature files --------------------------------

	def node_class(self, record, name):
		"""The class `name`, its signature read on first use; None (with an error) when it has none."""
		cls = self.model.classes.get(name)
		if cls is not None:
			return cls
		path = self.library.path_of(name)
		if path is None:
			self.error(record, f'unknown class "{name}": no {name}.signature in node/{family_of(name)}/ '
					   f'(or the other class folders)')
			return None
		if self.model.event_type is None:
			self.error(record, 'the event-only type ("type N event") must come before the nodes')
			return None
		return self.read_signature(name, path)

	def read_signature(self, name, path):
		"""Reads the signature file `path` of class `name`; the class, or None (with an error)."""
		self.signing = name
		self.current_class = None
		for r in self.library.records_of(path, self.errors):
			self.dispatch(r)
		self.signing = None
		self.current_class = None
		cls = self.model.classes.get(name)
		if cls is None:
			self.errors.append(f'{path}:1: error: the signature file has no "class {name}" record')
			return None
		cls.path = path
		cls.calls = class_calls(cls)
		return cls

	def signed_class(self, record):
		"""The class a class-level record of a signature file names (its own)."""
		name = record.positional[0] if record.positional else ''
		if name != self.signing:
			self.error(record, f'names class "{name}", but this is the signature of "{self.signing}"')
			return None
		cls = self.model.classes.get(name)
		if cls is None:
			self.error(record, 'must follow the class record')
		return cls

	def class_ports(self, record, cls, key, directions, data_only):
		text = record.keys.get(key)
		if text in (None, '', '-'):
			return []
		out = []
		for name in text.split(','):
			index, port = cls.port(name)
			if port is None or index == 0:
				self.error(record, f'class "{cls.name}" has no port "{name}"')
				return None
			if port.direction not in directions:
				self.error(record, f'port "{name}" of class "{cls.name}" is not {" or ".join(directions)}')
				return None
			if data_only and port.type.is_event:
				self.error(record, f'port "{name}" of class "{cls.name}" carries no data')
				return None
			if index in out:
				self.error(record, f'port "{name}" is listed twice')
				return None
			out.append(index)
		return out

	def find_port(self, r, text, what):
		node_id, sep, port_name = text.partition(':')
		if not sep:
			self.error(r, f'{what} "{text}" is not of the form Node:port')
			return None, None
		node = self.model.nodes_by_id.get(node_id)
		if node is None:
			self.error(r, f'unknown node "{node_id}" in {what} "{text}"')
			return None, None
		index, port = node.node_class.port(port_name)
		if port is None:
			self.error(r, f'node "{node_id}" (class {node.node_class.name}) has no port "{port_name}"')
			return None, None
		return node, index

	def find_trigger(self, r, text):
		node, index = self.find_port(r, text, 'trigger port')
		if node is None:
			return None
		for t in self.model.triggers:
			if t.node is node and t.port_index == index:
				return t
		self.error(r, f'no trigger record for "{text}"')
		return None

	def figures(self, r, allowed):
		out = {}
		for key, text in r.keys.items():
			if key not in allowed:
				self.error(r, f'unknown figure "{key}"')
				return None
			value = self.integer(r, text, key)
			if value is None:
				return None
			out[key] = value
		if not out:
			self.error(r, 'states no figure')
			return None
		return out


# Record handlers ------------------------------------------------------------

def composition_record(b, r):
	if not b.allow(r, 0, {'prefix', 'key', 'identifier', 'namespace', 'kind', 'queue-prefix'}):
		return
	m = b.model
	if m.prefix is not None:
		b.error(r, 'the description already has a composition record')
		return
	for k in ('prefix', 'key', 'identifier'):
		if k not in r.keys:
			b.error(r, f'{k}= is missing')
	m.prefix = r.keys.get('prefix', 'Unnamed')
	m.key = r.keys.get('key', '')
	m.identifier = r.keys.get('identifier', 'Top')
	m.namespace = r.keys.get('namespace', m.prefix)
	m.kind = r.keys.get('kind', 'top')
	m.queue_prefix = r.keys.get('queue-prefix', m.queue_prefix)
	if m.kind not in KINDS:
		b.error(r, f'kind "{m.kind}" is not one of {", ".join(KINDS)}')
	for k in ('prefix', 'namespace'):
		if not IDENT.match(getattr(m, k)):
			b.error(r, f'{k} "{getattr(m, k)}" is not a C++ identifier')


def include_record(b, r):
	if not b.allow(r, 1, set()):
		return
	if r.positional[0] not in b.model.includes:
		b.model.includes.append(r.positional[0])


def type_record(b, r):
	flags = r.positional[2:]
	if flags not in ([], ['interprocess']):
		b.error(r, 'expects: type INDEX NAME [size=BYTES] [interprocess]')
		return
	if not b.allow(r, 2 + len(flags), {'size'}):
		return
	m = b.model
	index = b.integer(r, r.positional[0], 'type index')
	if index is None:
		return
	# The type table is printed dense, a row for every index up to the largest.
	if not 0 <= index <= MAX_TYPE_INDEX:
		b.error(r, f'type index {index} is outside 0 to {MAX_TYPE_INDEX}')
		return
	if index in m.types:
		b.error(r, f'type index {index} is already defined')
		return
	name = r.positional[1]
	if name == 'event':
		if flags:
			b.error(r, 'the event-only type has no interprocess text')
			return
		if m.event_type is not None:
			b.error(r, 'a second event-only type index')
			return
		m.event_type = m.types[index] = Type(index, None, 0, r)
		m.types_by_name['event'] = m.event_type
		return
	if not IDENT.match(name):
		b.error(r, f'type name "{name}" is not a C++ identifier')
		return
	if name in m.types_by_name:
		b.error(r, f'type "{name}" already has index {m.types_by_name[name].index}')
		return
	size = b.integer(r, r.keys.get('size', '8'), 'size')
	if size is None or size <= 0:
		b.error(r, 'size must be positive')
		return
	m.types[index] = m.types_by_name[name] = Type(index, name, size, r, interprocess=bool(flags))


def class_record(b, r):
	b.current_class = None
	if not b.allow(r, 1, {'entry', 'instance', 'slot', 'pure'}):
		return
	name = r.positional[0]
	if name != b.signing:
		b.error(r, f'the signature of "{b.signing}" defines class "{name}"')
		return
	if name in b.model.classes:
		b.error(r, f'class "{name}" is already defined')
		return
	entry = r.keys.get('entry')
	if not entry or not IDENT.match(entry):
		b.error(r, 'entry= must name the class\'s event function')
		return
	instance = r.keys.get('instance', 'none')
	if instance not in INSTANCE:
		b.error(r, f'instance "{instance}" is not one of {", ".join(INSTANCE)}')
		return
	slot = r.keys.get('slot', 'first')
	if slot not in SLOT_PLACES:
		b.error(r, f'slot "{slot}" is not one of {", ".join(SLOT_PLACES)}')
		return
	if slot != 'first' and instance == 'none':
		b.error(r, f'slot={slot} needs instance data')
		return
	pure = r.keys.get('pure', 'no')
	if pure not in ('yes', 'no'):
		b.error(r, f'pure "{pure}" is not yes or no')
		return
	if pure == 'yes' and instance != 'none':
		b.error(r, 'a pure class keeps no instance data')
		return
	cls = NodeClass(r, name, entry, instance, slot == 'last', pure == 'yes')
	cls.ports.append(Port('refresh', 'in', b.model.event_type, 0, False, r))
	b.current_class = b.model.classes[name] = cls


def port_record(b, r):
	c = b.current_class
	if c is None:
		b.error(r, 'a port record must follow a class record')
		return
	if len(r.positional) < 3 or r.keys:
		b.error(r, 'expects: port in|out|trigger NAME TYPE [BLOCKING] [event]')
		return
	direction, name, type_name = r.positional[:3]
	extra = r.positional[3:]
	port_type = b.model.types_by_name.get(type_name)
	if port_type is None and b.open_types and IDENT.match(type_name):
		port_type = b.model.types[len(b.model.types)] = b.model.types_by_name[type_name] = Type(len(b.model.types), type_name, None)
	if port_type is None:
		b.error(r, f'unknown type "{type_name}" (the description\'s type records name the types)')
		return
	if c.port(name)[1] is not None:
		b.error(r, f'class "{c.name}" already has a port "{name}"')
		return
	if direction == 'in':
		if not extra or extra[0] not in BLOCKING:
			b.error(r, 'an input needs its event blocking: none, door or wall')
			return
		blocking = BLOCKING[extra[0]]
		flags = extra[1:]
	elif direction in ('out', 'trigger'):
		blocking, flags = None, extra
	else:
		b.error(r, f'direction "{direction}" is not in, out or trigger')
		return
	allowed = 'held' if direction == 'trigger' else 'event'
	if any(f != allowed for f in flags) or len(flags) > 1:
		b.error(r, f'unexpected field(s) {" ".join(flags)}')
		return
	if direction == 'trigger' and c.pure:
		b.error(r, f'a pure class fires no trigger ("{c.name}" is pure=yes)')
		return
	event_param = bool(flags) and direction != 'trigger'
	c.ports.append(Port(name, direction, port_type, blocking, event_param, r, held=direction == 'trigger' and bool(flags)))


def subcomposition_record(b, r):
	if not b.allow(r, 1, {'registration', 'outputs'}):
		return
	cls = b.signed_class(r)
	if cls is None:
		return
	if cls.instance != 'none':
		b.error(r, 'a subcomposition class keeps no instance data')
		return
	if cls.pure:
		b.error(r, 'a subcomposition class is not pure=yes: its instances keep their own state')
		return
	registration = r.keys.get('registration', '')
	if not IDENT.match(registration):
		b.error(r, 'registration= must name the subcomposition\'s registration function')
		return
	outputs = b.integer(r, r.keys.get('outputs', '1'), 'outputs')
	if outputs is None:
		return
	declared = sum(1 for p in cls.ports if p.direction == 'out')
	if outputs != declared:
		b.error(r, f'outputs={outputs} but the class has {declared} output port(s)')
		return
	cls.subcomposition = Subcomposition(r, registration, outputs)


def lifecycle_record(b, r):
	if not b.allow(r, 1, {'kind', 'inputs', 'fini'}):
		return
	cls = b.signed_class(r)
	if cls is None:
		return
	if cls.lifecycle is not None:
		b.error(r, f'class "{cls.name}" already has a lifecycle')
		return
	kind = r.keys.get('kind')
	if kind not in LIFECYCLE_KINDS:
		b.error(r, f'kind must be one of {", ".join(LIFECYCLE_KINDS)}')
		return
	if cls.instance != INSTANCE_OF_KIND[kind]:
		b.error(r, f'a {kind} instance datum needs "instance={INSTANCE_OF_KIND[kind]}" on class "{cls.name}" '
				f'(it has instance={cls.instance})')
		return
	fini = r.keys.get('fini', 'finish' if kind == 'heap' else 'nothing')
	if fini not in FINI or (kind != 'heap' and fini != 'nothing'):
		b.error(r, f'fini "{fini}" does not suit a {kind} datum')
		return
	inputs = b.class_ports(r, cls, 'inputs', ('in',), True)
	if inputs is not None:
		cls.lifecycle = ClassLifecycle(r, kind, inputs, fini)


def entry_record(which):
	def handler(b, r):
		flags = {'trigger-start': {'fires-on-start'}}.get(r.keyword, set())
		if not r.positional or set(r.positional[1:]) - flags or set(r.keys) - {'values', 'inputs', 'triggers'}:
			b.error(r, f'expects: {r.keyword} CLASS [values|inputs=P,...] [triggers=P,...]')
			return
		cls = b.signed_class(r)
		if cls is None:
			return
		life = cls.lifecycle
		if life is None or life.kind != 'heap':
			b.error(r, f'class "{cls.name}" needs a heap lifecycle record first')
			return
		if getattr(life, which) is not None:
			b.error(r, f'class "{cls.name}" already has a {r.keyword} record')
			return
		values = b.class_ports(r, cls, 'inputs' if which == 'update' else 'values', ('in',), True)
		if which == 'stop' and r.keys.get('values'):
			b.error(r, 'a trigger stop takes no values')
			return
		triggers = b.class_ports(r, cls, 'triggers', ('trigger',), False)
		if values is None or triggers is None:
			return
		setattr(life, which, EntryParameters(r, values, triggers, 'fires-on-start' in r.positional[1:]))
	return handler


def node_record(b, r):
	if not b.allow(r, 3, set()):
		return
	m = b.model
	index = b.integer(r, r.positional[0], 'node index')
	if index is None:
		return
	identifier, class_name = r.positional[1], r.positional[2]
	if index != len(m.nodes):
		b.error(r, f'node index {index} out of order: expected {len(m.nodes)}')
		return
	if not IDENT.match(identifier):
		b.error(r, f'node identifier "{identifier}" is not a C++ identifier')
		return
	if identifier in m.nodes_by_id:
		b.error(r, f'node "{identifier}" is already defined')
		return
	cls = b.node_class(r, class_name)
	if cls is None:
		return
	node = Node(r, index, identifier, cls)
	m.nodes.append(node)
	m.nodes_by_id[identifier] = node


def value_record(b, r):
	if not r.positional:
		b.error(r, 'expects: value Node:port JSON')
		return
	node, index = b.find_port(r, r.positional[0], 'port')
	if node is None:
		return
	port = node.node_class.ports[index]
	if port.direction != 'in' or index == 0:
		b.error(r, f'port "{r.positional[0]}" is not an input that takes a value')
		return
	if port.type.is_event:
		b.error(r, f'port "{r.positional[0]}" carries no data')
		return
	if index in node.values:
		b.error(r, f'port "{r.positional[0]}" already has a value')
		return
	if r.text == '':
		b.error(r, 'the JSON text is missing')
		return
	node.values[index] = r.text
	node.value_records.append((r, index))


def cable_record(b, r):
	if not b.allow(r, 3, set()):
		return
	source, source_port = b.find_port(r, r.positional[0], 'source')
	target, target_port = b.find_port(r, r.positional[1], 'target')
	kind = r.positional[2]
	if source is None or target is None:
		return
	if kind not in ('data', 'event'):
		b.error(r, f'cable kind "{kind}" is not data or event')
		return
	sp = source.node_class.ports[source_port]
	tp = target.node_class.ports[target_port]
	if sp.direction == 'in':
		b.error(r, f'source "{r.positional[0]}" is an input')
		return
	if tp.direction != 'in':
		b.error(r, f'target "{r.positional[1]}" is not an input')
		return
	if kind == 'data':
		if sp.type.is_event or tp.type.is_event:
			b.error(r, 'a data cable needs data on both ends')
			return
		if sp.type is not tp.type:
			b.error(r, f'a data cable joins {sp.type.name} to {tp.type.name}')
			return
	cable = Cable(r, source, source_port, target, target_port, kind == 'data')
	b.model.cables.append(cable)
	source.outputs.setdefault(source_port, []).append(cable)


def trigger_record(b, r):
	if len(r.positional) not in (1, 2) or (len(r.positional) == 2 and r.positional[1] != 'reached-again') \
			or set(r.keys) - {'value', 'mode', 'threads', 'chains', 'parallel', 'inline'}:
		b.error(r, 'expects: trigger Node:port [reached-again] value=T|- mode=M threads=A..B chains=N [parallel=N] [inline=K]')
		return
	node, index = b.find_port(r, r.positional[0], 'trigger port')
	if node is None:
		return
	port = node.node_class.ports[index]
	if port.direction != 'trigger':
		b.error(r, f'port "{r.positional[0]}" is not a trigger port')
		return
	if any(t.node is node and t.port_index == index for t in b.model.triggers):
		b.error(r, 'the trigger is already described')
		return
	value = r.keys.get('value', '-')
	expected = '-' if port.type.is_event else port.type.name
	if value != expected:
		b.error(r, f'value={value} but the port carries {expected}')
		return
	mode = r.keys.get('mode', 'plain')
	if mode not in MODES:
		b.error(r, f'mode "{mode}" is not one of {", ".join(MODES)}')
		return
	threads = r.keys.get('threads', '1..1').split('..')
	numbers = [b.integer(r, t, 'thread count') for t in threads] if len(threads) == 2 else [None]
	if None in numbers or numbers[0] > numbers[1]:
		b.error(r, 'threads must be MIN..MAX with MIN <= MAX')
		return
	chains = b.integer(r, r.keys.get('chains'), 'chain count')
	if chains is None:
		return
	parallel = b.integer(r, r.keys['parallel'], 'parallel') if 'parallel' in r.keys else None
	inline = None
	if 'inline' in r.keys:
		inline = b.integer(r, r.keys['inline'], 'inline chain')
		if inline is None:
			return
	reached = 'reached-again' in r.positional[1:]
	b.model.triggers.append(Trigger(r, node, index, value, mode, tuple(numbers), chains, reached, parallel, inline))


def chain_record(b, r):
	if len(r.positional) not in (2, 3) or set(r.keys) - {'nodes', 'by', 'waits'} or (
			len(r.positional) == 3 and r.positional[2] != 'loop'):
		b.error(r, 'expects: chain Node:port INDEX [loop] nodes=A,B by=trigger|K [waits=I,J]')
		return
	t = b.find_trigger(r, r.positional[0])
	index = b.integer(r, r.positional[1], 'chain index')
	if t is None or index is None:
		return
	if index in t.chains:
		b.error(r, f'chain {index} is already described')
		return
	nodes = b.node_list(r, r.keys.get('nodes') or '?')
	if nodes is None:
		return
	loop = len(r.positional) == 3
	if loop and len(nodes) != 1:
		b.error(r, 'a loop chain runs exactly one node')
		return
	by_text = r.keys.get('by')
	by = TRIGGER if by_text == 'trigger' else b.integer(r, by_text, 'scheduler')
	if by is None:
		return
	waits = None
	if 'waits' in r.keys:
		waits = b.index_list(r, r.keys['waits'], 'wait')
		if waits is None:
			return
	t.chains[index] = Chain(r, index, nodes, by, waits, loop)


def locks_record(b, r):
	if not b.allow(r, 1, {'at', 'nodes', 'count'}):
		return
	t = b.find_trigger(r, r.positional[0])
	if t is None:
		return
	at = r.keys.get('at')
	if at == 'trigger':
		key = 'trigger'
	else:
		node = b.model.nodes_by_id.get(at)
		if node is None:
			b.error(r, f'unknown node "{at}"')
			return
		key = node.index
	if key in t.lock_records:
		b.error(r, f'the lock set at {at} is already given')
		return
	ok, given = stated_nodes(b, r)
	if ok:
		t.lock_records[key] = (r, given)


def stated_nodes(b, r):
	"""A stated node set's nodes= (node indices, or None when only count= is given): (ok, given)."""
	if 'nodes' not in r.keys and 'count' not in r.keys:
		b.error(r, 'give nodes= or count= (or both)')
		return False, None
	if 'nodes' not in r.keys:
		return True, None
	nodes = b.node_list(r, r.keys['nodes'])
	if nodes is None:
		return False, None
	return True, [n.index for n in nodes]


def reach_record(b, r):
	if not b.allow(r, 1, {'nodes', 'count'}):
		return
	node = b.model.nodes_by_id.get(r.positional[0])
	if node is None:
		b.error(r, f'unknown node "{r.positional[0]}"')
		return
	ok, given = stated_nodes(b, r)
	if ok:
		b.model.reaches.append(Reach(r, node, given))


def totals_record(b, r):
	if r.positional:
		b.error(r, 'expects only KEY=N figures')
		return
	if b.model.totals is not None:
		b.error(r, 'totals are already given')
		return
	figures = b.figures(r, FIGURES)
	if figures is not None:
		b.model.totals = Figures(r, None, None, figures)


def range_record(b, r):
	if len(r.positional) != 2:
		b.error(r, 'expects: range FIRST LAST KEY=N ...')
		return
	first = b.integer(r, r.positional[0], 'first node')
	last = b.integer(r, r.positional[1], 'last node')
	if first is None or last is None:
		return
	if first > last:
		b.error(r, f'the range {first} to {last} is empty')
		return
	figures = b.figures(r, [f for f in FIGURES if f not in WHOLE_ONLY])
	if figures is not None:
		b.model.ranges.append(Figures(r, first, last, figures))


def node_order_record(attribute):
	def handler(b, r):
		if len(r.positional) != 1 or r.keys:
			b.error(r, f'expects: {r.keyword} NODE,NODE,...')
			return
		nodes = b.node_list(r, r.positional[0])
		if nodes is not None:
			getattr(b.model, attribute).extend((r, n) for n in nodes)
	return handler


def maker_record(b, r):
	if not b.allow(r, 1, {'feeds'}):
		return
	m = b.model
	node = m.nodes_by_id.get(r.positional[0])
	if node is None:
		b.error(r, f'unknown node "{r.positional[0]}"')
		return
	if node.index in m.makers:
		b.error(r, f'node "{node.identifier}" is already a maker')
		return
	cls = node.node_class
	outputs = [i for i, p in enumerate(cls.ports) if p.direction == 'out']
	if len(outputs) != 1 or cls.ports[outputs[0]].type.is_event \
			or any(p.direction == 'trigger' for p in cls.ports) or cls.instance != 'none':
		b.error(r, f'a maker has one data output, no trigger and no instance data (class "{cls.name}")')
		return
	fed, port = b.find_port(r, r.keys.get('feeds', ''), 'fed port')
	if fed is None:
		return
	fed_port = fed.node_class.ports[port]
	if fed is node or fed_port.direction != 'in' or port == 0:
		b.error(r, f'"{r.keys["feeds"]}" is not an input of another node')
		return
	if fed_port.type is not cls.ports[outputs[0]].type:
		b.error(r, f'the maker gives {cls.ports[outputs[0]].type.name} but "{r.keys["feeds"]}" takes {fed_port.type.name}')
		return
	m.makers[node.index] = Maker(r, node, outputs[0], fed, port)


def setup_instance_record(b, r):
	if not b.allow(r, 1, set()):
		return
	node = b.model.nodes_by_id.get(r.positional[0])
	if node is None:
		b.error(r, f'unknown node "{r.positional[0]}"')
		return
	if any(n is node for _, n in b.model.setup_instance_records):
		b.error(r, f'node "{node.identifier}" is already a set-up instance')
		return
	if not node.node_class.subcomposition:
		b.error(r, f'class "{node.node_class.name}" is not a subcomposition')
		return
	b.model.setup_instance_records.append((r, node))


def lifecycle_figures_record(b, r):
	if r.positional or set(r.keys) - set(LIFECYCLE_FIGURES) or not r.keys:
		b.error(r, f'expects figures among {", ".join(LIFECYCLE_FIGURES)}')
		return
	if b.model.lifecycle_figures is not None:
		b.error(r, 'lifecycle counts are already given')
		return
	b.model.lifecycle_figures = r


def details_record(b, r):
	if b.model.details is not None:
		b.error(r, 'the description already has its details')
	elif not r.text:
		b.error(r, 'the JSON text is missing')
	else:
		b.model.details = r


HANDLERS = {
	'composition': composition_record, 'include': include_record, 'type': type_record, 'class': class_record,
	'port': port_record, 'subcomposition': subcomposition_record, 'lifecycle': lifecycle_record,
	'trigger-start': entry_record('start'), 'trigger-stop': entry_record('stop'), 'trigger-update': entry_record('update'),
	'node': node_record, 'value': value_record, 'cable': cable_record, 'trigger': trigger_record, 'chain': chain_record,
	'locks': locks_record, 'reach': reach_record, 'totals': totals_record, 'range': range_record,
	'instances': node_order_record('instance_records'), 'start': node_order_record('start_records'),
	'setup-run': node_order_record('setup_run_records'), 'maker': maker_record, 'setup-instance': setup_instance_record,
	'lifecycle-counts': lifecycle_figures_record, 'details': details_record,
}


def build_classes(paths):
	"""The builder of a model of the classes that the signature files `paths` sign, read alone: a
	type that a port names is taken by its name (its C type), "event" as the event-only type."""
	builder = Builder(paths[0], SignatureLibrary([]), open_types=True)
	m = builder.model
	m.event_type = m.types[0] = m.types_by_name['event'] = Type(0, None, 0)
	for path in paths:
		name = os.path.basename(path)[:-len(SIGNATURE_SUFFIX)]
		if not path.endswith(SIGNATURE_SUFFIX) or not name:
			builder.errors.append(f'{path}:1: error: a class\'s signature file is named <class>{SIGNATURE_SUFFIX}')
		elif name in m.classes:
			builder.errors.append(f'{path}:1: error: class "{name}" is already signed in {m.classes[name].path}')
		else:
			builder.read_signature(name, path)
	return builder


def build_model(path, also, class_roots, library=None):
	"""Reads `path`, then each file of `also` as its continuation; returns the builder (its model and
	errors). `library` (a SignatureLibrary of `class_roots`) may be given read once for many
	descriptions of one process, whose folders do not change meanwhile."""
	builder = Builder(path, library or SignatureLibrary(class_roots))
	for part in (path, *also):
		builder.current_class = None
		for record in read_records(part, builder.errors):
			builder.dispatch(record)
	if builder.model.prefix is None:
		builder.errors.append(f'{path}:1: error: the description has no composition record')
	if builder.model.event_type is None:
		builder.errors.append(f'{path}:1: error: the description has no event-only type ("type N event")')
	return builder
