"""Parsing a composition description and building the checked model.

Every record is one line: a keyword, then positional fields, then key=value
fields (see composition/README.md). A `value` record keeps the rest of its
line byte for byte. Errors are collected (not raised at the first) and
reported as "file:line: error: <record>: message".
"""

import functools
import re

BLOCKING = {'none': 0, 'door': 1, 'wall': 2}
MODES = ('plain', 'drop', 'spinoff')
KINDS = ('top', 'subcomposition')
INSTANCE = ('none', 'object', 'scalar')
IDENT = re.compile(r'^[A-Za-z_][A-Za-z0-9_]*$')
TRIGGER = -1  # the trigger worker, as a source of cables and as a worker


class DescriptionError(Exception):
	def __init__(self, messages):
		super().__init__('\n'.join(messages))
		self.messages = messages


class Record:
	def __init__(self, path, line, keyword, positional, keys, text):
		self.path, self.line, self.keyword = path, line, keyword
		self.positional, self.keys, self.text = positional, keys, text

	def where(self):
		return f'{self.path}:{self.line}'


class Type:
	def __init__(self, index, name, size):
		self.index, self.name, self.size = index, name, size

	@property
	def is_event(self):
		return self.name is None


class Port:
	def __init__(self, name, direction, type_index, blocking=None, event_param=False):
		self.name, self.direction, self.type_index = name, direction, type_index
		self.blocking, self.event_param = blocking, event_param


class NodeClass:
	def __init__(self, record, name, entry, instance):
		self.record, self.name, self.entry, self.instance = record, name, entry, instance
		self.ports = [Port('refresh', 'in', None, 0, False)]  # type filled in once the event type is known

	def port(self, name):
		for i, p in enumerate(self.ports):
			if p.name == name:
				return i, p
		return None, None


class Node:
	def __init__(self, record, index, identifier, node_class):
		self.record, self.index, self.identifier, self.node_class = record, index, identifier, node_class
		self.values = {}  # port index -> JSON text
		self.outputs = {}  # port index -> [Cable] in cable order


class Cable:
	def __init__(self, record, source, source_port, target, target_port, carries_data):
		self.record = record
		self.source, self.source_port = source, source_port
		self.target, self.target_port = target, target_port
		self.carries_data = carries_data


class Chain:
	def __init__(self, record, index, nodes, by, waits, loop):
		self.record, self.index, self.nodes, self.by = record, index, nodes, by
		self.given_waits, self.loop = waits, loop
		self.waits = []
		self.steps = []  # [(node, locks, unlocks)]
		self.schedules = []  # chain indices, ascending


class Trigger:
	def __init__(self, record, node, port_index, value_type, mode, threads, chain_count, reached_again):
		self.record, self.node, self.port_index = record, node, port_index
		self.value_type, self.mode, self.threads = value_type, mode, threads
		self.chain_count, self.given_reached_again = chain_count, reached_again
		self.chains = {}
		self.lock_records = {}  # 'trigger' or node index -> record
		self.locks = []
		self.reached_again = False
		self.unlock_trigger_node = True
		self.inline_chain = None
		self.roots = []


class Model:
	def __init__(self, path):
		self.path = path
		self.prefix = self.key = self.identifier = self.namespace = None
		self.kind = 'top'
		self.queue_prefix = 'org.qoba'
		self.includes = []
		self.types = {}
		self.event_type = None
		self.classes = {}
		self.nodes = []
		self.nodes_by_id = {}
		self.cables = []
		self.triggers = []

	def port_identifier(self, node, port_index):
		return f'{node.identifier}:{node.node_class.ports[port_index].name}'

	def describe(self):
		lines = [f'composition {self.identifier} prefix={self.prefix} namespace={self.namespace}']
		for t in self.triggers:
			lines.append(f'trigger {self.port_identifier(t.node, t.port_index)} locks={",".join(map(str, t.locks))} '
						 f'reached-again={int(t.reached_again)} inline={t.inline_chain} roots={",".join(map(str, t.roots))}')
			for c in sorted(t.chains.values(), key=lambda c: c.index):
				lines.append(f'  chain {c.index}{" loop" if c.loop else ""} waits={",".join(map(str, c.waits)) or "-"} '
							 f'schedules={",".join(map(str, c.schedules)) or "-"}')
				for node, locks, unlocks in c.steps:
					lines.append(f'    {node.identifier} lock={",".join(map(str, locks)) or "-"} '
								 f'unlock={",".join(map(str, unlocks)) or "-"}')
		return '\n'.join(lines) + '\n'


def tokenize(path, number, raw):
	"""Splits one line into a Record, or None for blank and comment lines."""
	line = raw.rstrip('\n').rstrip('\r')
	stripped = line.lstrip()
	if not stripped or stripped.startswith('#'):
		return None
	# Any white space ends the keyword (a form feed or a no-break space too).
	match = re.match(r'(\S+)(?:\s+(.*))?\Z', stripped, re.S)
	keyword, rest = match.group(1), match.group(2) or ''
	if keyword == 'value':
		# The JSON text is the rest of the line after the port identifier and
		# one run of blanks, kept byte for byte.
		match = re.match(r'(\S+)(?:[ \t]+(.*))?\Z', rest, re.S)
		if not match:
			return Record(path, number, keyword, [], {}, '')
		return Record(path, number, keyword, [match.group(1)], {}, match.group(2) or '')
	positional, keys = [], {}
	for token in rest.split():
		if token.startswith('#'):
			break
		if '=' in token:
			k, _, v = token.partition('=')
			keys[k] = v
		else:
			positional.append(token)
	return Record(path, number, keyword, positional, keys, None)


class Builder:
	def __init__(self, path):
		self.model = Model(path)
		self.errors = []
		self.current_class = None
		self.counts_record = None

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

	def allow(self, record, positional, keys):
		if len(record.positional) != positional:
			self.error(record, f'expects {positional} positional field(s), found {len(record.positional)}')
			return False
		unknown = set(record.keys) - set(keys)
		if unknown:
			self.error(record, f'unknown field(s) {", ".join(sorted(unknown))}')
			return False
		return True

	# Records ----------------------------------------------------------------

	def composition(self, r):
		if not self.allow(r, 0, {'prefix', 'key', 'identifier', 'namespace', 'kind', 'queue-prefix'}):
			return
		m = self.model
		if m.prefix is not None:
			self.error(r, 'the description already has a composition record')
			return
		for k in ('prefix', 'key', 'identifier'):
			if k not in r.keys:
				self.error(r, f'{k}= is missing')
		m.prefix = r.keys.get('prefix', 'Unnamed')
		m.key = r.keys.get('key', '')
		m.identifier = r.keys.get('identifier', 'Top')
		m.namespace = r.keys.get('namespace', m.prefix)
		m.kind = r.keys.get('kind', 'top')
		m.queue_prefix = r.keys.get('queue-prefix', m.queue_prefix)
		if m.kind not in KINDS:
			self.error(r, f'kind "{m.kind}" is not one of {", ".join(KINDS)}')
		for k in ('prefix', 'namespace'):
			if not IDENT.match(getattr(m, k)):
				self.error(r, f'{k} "{getattr(m, k)}" is not a C++ identifier')

	def include(self, r):
		if self.allow(r, 1, set()):
			self.model.includes.append(r.positional[0])

	def type(self, r):
		if not self.allow(r, 2, {'size'}):
			return
		index = self.integer(r, r.positional[0], 'type index')
		if index is None:
			return
		if index in self.model.types:
			self.error(r, f'type index {index} is already defined')
			return
		name = r.positional[1]
		if name == 'event':
			if self.model.event_type is not None:
				self.error(r, 'a second event-only type index')
				return
			self.model.event_type = index
			self.model.types[index] = Type(index, None, 0)
			return
		if not IDENT.match(name):
			self.error(r, f'type name "{name}" is not a C++ identifier')
			return
		size = self.integer(r, r.keys.get('size', '8'), 'size')
		if size is None or size <= 0:
			self.error(r, 'size must be positive')
			return
		self.model.types[index] = Type(index, name, size)

	def class_(self, r):
		self.current_class = None
		if not self.allow(r, 1, {'entry', 'instance'}):
			return
		name = r.positional[0]
		if name in self.model.classes:
			self.error(r, f'class "{name}" is already defined')
			return
		entry = r.keys.get('entry')
		if not entry or not IDENT.match(entry):
			self.error(r, 'entry= must name the class\'s event function')
			return
		instance = r.keys.get('instance', 'none')
		if instance not in INSTANCE:
			self.error(r, f'instance "{instance}" is not one of {", ".join(INSTANCE)}')
			return
		self.current_class = NodeClass(r, name, entry, instance)
		self.model.classes[name] = self.current_class

	def port(self, r):
		c = self.current_class
		if c is None:
			self.error(r, 'a port record must follow a class record')
			return
		if len(r.positional) < 3 or r.keys:
			self.error(r, 'expects: port in|out|trigger NAME TYPE [BLOCKING] [event]')
			return
		direction, name, type_text = r.positional[:3]
		extra = r.positional[3:]
		type_index = self.integer(r, type_text, 'type index')
		if type_index is None:
			return
		if type_index not in self.model.types:
			self.error(r, f'unknown type index {type_index}')
			return
		if c.port(name)[1] is not None:
			self.error(r, f'class "{c.name}" already has a port "{name}"')
			return
		if direction == 'in':
			if not extra or extra[0] not in BLOCKING:
				self.error(r, 'an input needs its event blocking: none, door or wall')
				return
			blocking = BLOCKING[extra[0]]
			flags = extra[1:]
		elif direction in ('out', 'trigger'):
			blocking, flags = None, extra
		else:
			self.error(r, f'direction "{direction}" is not in, out or trigger')
			return
		if any(f != 'event' for f in flags) or (direction == 'trigger' and flags):
			self.error(r, f'unexpected field(s) {" ".join(flags)}')
			return
		c.ports.append(Port(name, direction, type_index, blocking, bool(flags)))

	def node(self, r):
		self.current_class = None
		if not self.allow(r, 3, set()):
			return
		index = self.integer(r, r.positional[0], 'node index')
		if index is None:
			return
		identifier, class_name = r.positional[1], r.positional[2]
		if index != len(self.model.nodes):
			self.error(r, f'node index {index} out of order: expected {len(self.model.nodes)}')
			return
		if not IDENT.match(identifier):
			self.error(r, f'node identifier "{identifier}" is not a C++ identifier')
			return
		if identifier in self.model.nodes_by_id:
			self.error(r, f'node "{identifier}" is already defined')
			return
		node_class = self.model.classes.get(class_name)
		if node_class is None:
			self.error(r, f'unknown class "{class_name}"')
			return
		node = Node(r, index, identifier, node_class)
		self.model.nodes.append(node)
		self.model.nodes_by_id[identifier] = node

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

	def value(self, r):
		if not r.positional:
			self.error(r, 'expects: value Node:port JSON')
			return
		node, index = self.find_port(r, r.positional[0], 'port')
		if node is None:
			return
		port = node.node_class.ports[index]
		if port.direction != 'in' or index == 0:
			self.error(r, f'port "{r.positional[0]}" is not an input that takes a value')
			return
		if self.model.types[port.type_index].is_event:
			self.error(r, f'port "{r.positional[0]}" carries no data')
			return
		if index in node.values:
			self.error(r, f'port "{r.positional[0]}" already has a value')
			return
		if r.text == '':
			self.error(r, 'the JSON text is missing')
			return
		node.values[index] = r.text

	def cable(self, r):
		if not self.allow(r, 3, set()):
			return
		source, source_port = self.find_port(r, r.positional[0], 'source')
		target, target_port = self.find_port(r, r.positional[1], 'target')
		kind = r.positional[2]
		if source is None or target is None:
			return
		if kind not in ('data', 'event'):
			self.error(r, f'cable kind "{kind}" is not data or event')
			return
		sp = source.node_class.ports[source_port]
		tp = target.node_class.ports[target_port]
		if sp.direction == 'in':
			self.error(r, f'source "{r.positional[0]}" is an input')
			return
		if tp.direction != 'in':
			self.error(r, f'target "{r.positional[1]}" is not an input')
			return
		if kind == 'data':
			if self.model.types[sp.type_index].is_event or self.model.types[tp.type_index].is_event:
				self.error(r, 'a data cable needs data on both ends')
				return
			if sp.type_index != tp.type_index:
				self.error(r, f'a data cable joins type {sp.type_index} to type {tp.type_index}')
				return
		cable = Cable(r, source, source_port, target, target_port, kind == 'data')
		self.model.cables.append(cable)
		source.outputs.setdefault(source_port, []).append(cable)

	def trigger(self, r):
		if len(r.positional) not in (1, 2) or (len(r.positional) == 2 and r.positional[1] != 'reached-again') \
				or set(r.keys) - {'value', 'mode', 'threads', 'chains'}:
			self.error(r, 'expects: trigger Node:port [reached-again] value=T|- mode=M threads=A..B chains=N')
			return
		node, index = self.find_port(r, r.positional[0], 'trigger port')
		if node is None:
			return
		port = node.node_class.ports[index]
		if port.direction != 'trigger':
			self.error(r, f'port "{r.positional[0]}" is not a trigger port')
			return
		if any(t.node is node and t.port_index == index for t in self.model.triggers):
			self.error(r, 'the trigger is already described')
			return
		port_type = self.model.types[port.type_index]
		value = r.keys.get('value', '-')
		expected = '-' if port_type.is_event else port_type.name
		if value != expected:
			self.error(r, f'value={value} but the port carries {expected}')
			return
		mode = r.keys.get('mode', 'plain')
		if mode not in MODES:
			self.error(r, f'mode "{mode}" is not one of {", ".join(MODES)}')
			return
		threads = r.keys.get('threads', '1..1').split('..')
		numbers = [self.integer(r, t, 'thread count') for t in threads] if len(threads) == 2 else [None]
		if None in numbers or numbers[0] > numbers[1]:
			self.error(r, 'threads must be MIN..MAX with MIN <= MAX')
			return
		chains = self.integer(r, r.keys.get('chains'), 'chain count')
		if chains is None:
			return
		reached = 'reached-again' in r.positional[1:]
		self.model.triggers.append(Trigger(r, node, index, value, mode, tuple(numbers), chains, reached))

	def find_trigger(self, r, text):
		node, index = self.find_port(r, text, 'trigger port')
		if node is None:
			return None
		for t in self.model.triggers:
			if t.node is node and t.port_index == index:
				return t
		self.error(r, f'no trigger record for "{text}"')
		return None

	def chain(self, r):
		if len(r.positional) not in (2, 3) or set(r.keys) - {'nodes', 'by', 'waits'} or (
				len(r.positional) == 3 and r.positional[2] != 'loop'):
			self.error(r, 'expects: chain Node:port INDEX [loop] nodes=A,B by=trigger|K [waits=I,J]')
			return
		t = self.find_trigger(r, r.positional[0])
		index = self.integer(r, r.positional[1], 'chain index')
		if t is None or index is None:
			return
		if index in t.chains:
			self.error(r, f'chain {index} is already described')
			return
		nodes = []
		for name in (r.keys.get('nodes') or '').split(','):
			node = self.model.nodes_by_id.get(name)
			if node is None:
				self.error(r, f'unknown node "{name}"')
				return
			nodes.append(node)
		loop = len(r.positional) == 3
		if loop and len(nodes) != 1:
			self.error(r, 'a loop chain runs exactly one node')
			return
		by_text = r.keys.get('by')
		by = TRIGGER if by_text == 'trigger' else self.integer(r, by_text, 'scheduler')
		if by is None:
			return
		waits = None
		if 'waits' in r.keys:
			waits = self.index_list(r, r.keys['waits'], 'wait')
			if waits is None:
				return
		t.chains[index] = Chain(r, index, nodes, by, waits, loop)

	def locks(self, r):
		if not self.allow(r, 1, {'at', 'nodes', 'count'}):
			return
		t = self.find_trigger(r, r.positional[0])
		if t is None:
			return
		at = r.keys.get('at')
		if at == 'trigger':
			key = 'trigger'
		else:
			node = self.model.nodes_by_id.get(at)
			if node is None:
				self.error(r, f'unknown node "{at}"')
				return
			key = node.index
		if key in t.lock_records:
			self.error(r, f'the lock set at {at} is already given')
			return
		if 'nodes' not in r.keys and 'count' not in r.keys:
			self.error(r, 'give nodes= or count= (or both)')
			return
		t.lock_records[key] = r

	def counts(self, r):
		if not self.allow(r, 0, {'nodes', 'ports', 'cables', 'triggers', 'chains', 'values'}):
			return
		if self.counts_record is not None:
			self.error(r, 'counts are already given')
			return
		self.counts_record = r


def parse(path, also=()):
	"""Reads `path`, then each file of `also` as its continuation (records of one model)."""
	builder = Builder(path)
	handlers = {
		'composition': builder.composition, 'include': builder.include, 'type': builder.type,
		'class': builder.class_, 'port': builder.port, 'node': builder.node, 'value': builder.value,
		'cable': builder.cable, 'trigger': builder.trigger, 'chain': builder.chain,
		'locks': builder.locks, 'counts': builder.counts,
	}
	from composition_tables import RECORDS as table_records  # noqa: E402  (subcompositions and stated figures)
	handlers.update({k: functools.partial(f, builder) for k, f in table_records.items()})
	from composition_lifecycle import RECORDS as lifecycle_records  # noqa: E402  (instance lifecycle, port-value plans)
	handlers.update({k: functools.partial(f, builder) for k, f in lifecycle_records.items()})
	for part in (path, *also):
		with open(part, 'rb') as f:
			lines = f.read().splitlines(keepends=True)
		builder.current_class = None  # a port record never continues a class of another file
		for number, raw_bytes in enumerate(lines, start=1):
			try:
				raw = raw_bytes.decode('utf-8')
			except UnicodeDecodeError:
				builder.errors.append(f'{part}:{number}: error: the line is not UTF-8 text')
				continue
			record = tokenize(part, number, raw)
			if record is None:
				continue
			handler = handlers.get(record.keyword)
			if handler is None:
				builder.errors.append(f'{part}:{number}: error: unknown record "{record.keyword}"')
				continue
			if record.keyword not in ('composition', 'include', 'type') and builder.model.event_type is None \
					and record.keyword in ('class', 'port'):
				builder.error(record, 'the event-only type ("type N event") must come before the classes')
				continue
			handler(record)
	if builder.model.prefix is None:
		builder.errors.append(f'{path}:1: error: the description has no composition record')
	if builder.model.event_type is None:
		builder.errors.append(f'{path}:1: error: the description has no event-only type ("type N event")')
	for c in builder.model.classes.values():
		c.ports[0].type_index = builder.model.event_type
	return builder


# Derivation and checks ------------------------------------------------------

def check_model(builder):
	from composition_events import derive_trigger  # noqa: E402  (kept apart: the event rules)
	from composition_tables import check_tables  # noqa: E402  (subcompositions and stated figures)
	from composition_subcomposition import prepare_subcomposition, check_subcomposition  # noqa: E402  (the frame)
	m = builder.model
	prepare_subcomposition(builder)
	for t in m.triggers:
		derive_trigger(builder, t)
	check_subcomposition(builder)
	check_tables(builder)
	from composition_lifecycle import check_lifecycle  # noqa: E402
	check_lifecycle(builder)
	r = builder.counts_record
	if r is not None:
		actual = {
			'nodes': len(m.nodes),
			'ports': sum(len(n.node_class.ports) for n in m.nodes),
			'cables': len(m.cables),
			'triggers': len(m.triggers),
			'chains': sum(len(t.chains) for t in m.triggers),
			'values': sum(len(n.values) for n in m.nodes),
		}
		for key, text in r.keys.items():
			expected = builder.integer(r, text, key)
			if expected is not None and expected != actual[key]:
				builder.error(r, f'{key}={expected} but the description has {actual[key]}')


def load_model(path, also=()):
	builder = parse(path, also)
	if not builder.errors:
		check_model(builder)
	if builder.errors:
		raise DescriptionError(builder.errors)
	return builder.model
