"""Checks that only read the built model: cables given once, the lock sets, value order and
figures a description states about itself, the lifecycle's figures and the
event engine's limits."""

import json

from composition_model import BLOCKING_NAMES, FIGURES

# The event engine's limits per node (engine/ZelEngineTables.h:
# maxOutputs, maxValueSize): a run saves each data output's old value in
# fixed room.
MAX_OUTPUTS = 32
MAX_VALUE_SIZE = 128


def count(model, nodes, whole):
	"""The figures of `nodes` (the whole graph when `whole`)."""
	c = dict.fromkeys(FIGURES, 0)
	for n in nodes:
		cls = n.node_class
		c['nodes'] += 1
		c['ports'] += len(cls.ports)
		c['refresh'] += 1
		c['values'] += len(n.values)
		c['valued-nodes'] += 1 if n.values else 0
		if cls.subcomposition:
			c['subcomposition-nodes'] += 1
		elif cls.instance != 'none':
			c['instance-nodes'] += 1
		else:
			c['plain-nodes'] += 1
		for p in cls.ports:
			event = p.type.is_event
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
	if whole:
		c['cables'] = len(model.cables)
		c['events'] = len(model.triggers)
		c['chains'] = sum(len(t.chains) for t in model.triggers)
	return c


def check_figures(builder):
	m = builder.model
	if m.totals is not None:
		actual = count(m, m.nodes, True)
		for key, expected in m.totals.figures.items():
			if expected != actual[key]:
				builder.error(m.totals.record, f'{key}={expected} but the graph gives {actual[key]}')
	covered = []
	for f in m.ranges:
		if f.last >= len(m.nodes):
			builder.error(f.record, f'node {f.last} does not exist (the graph has {len(m.nodes)} nodes)')
			continue
		for other_first, other_last in covered:
			if f.first <= other_last and other_first <= f.last:
				builder.error(f.record, f'overlaps the range {other_first} to {other_last}')
		covered.append((f.first, f.last))
		actual = count(m, m.nodes[f.first:f.last + 1], False)
		for key, expected in f.figures.items():
			if expected != actual[key]:
				builder.error(f.record, f'{key}={expected} but nodes {f.first} to {f.last} give {actual[key]}')


def check_lifecycle_figures(builder):
	m = builder.model
	r = m.lifecycle_figures
	if r is None:
		return
	life = m.lifecycle
	kinds = [n.node_class.lifecycle.kind for n in life.instances]
	finis = [n.node_class.lifecycle.fini for n in life.instances]
	actual = {
		'instances': len(life.instances), 'heap': kinds.count('heap'), 'identifier': kinds.count('identifier'),
		'boolean': kinds.count('boolean'), 'start': len(life.start), 'stop': len(life.stop),
		'finish': finis.count('finish'), 'release': finis.count('release'), 'nothing': finis.count('nothing'),
		'setup-runs': len(life.setup_runs), 'makers': len(life.makers), 'updates': len(life.plans),
		'trigger-updates': sum(1 for p in life.plans if p.update),
		'plans-of-two': sum(1 for p in life.plans if len(p.makers) == 2), 'fire-triggers': len(life.fire),
		'event-triggers': sum(1 for n, i in life.fire if n.node_class.ports[i].type.is_event),
		'setup-instances': len(life.setup_instances),
	}
	for key, text in r.keys.items():
		expected = builder.integer(r, text, key)
		if expected is not None and expected != actual[key]:
			builder.error(r, f'{key}={expected} but the lifecycle gives {actual[key]}')


def check_limits(builder):
	"""Each node within the engine's limits, reported at the node (its class's port at fault named)."""
	reported = set()
	for n in builder.model.nodes:
		cls = n.node_class
		data_outputs = [p for p in cls.ports if p.direction == 'out' and not p.type.is_event]
		if len(data_outputs) > MAX_OUTPUTS:
			builder.error(n.record, f'class "{cls.name}" has {len(data_outputs)} data outputs; the engine saves at most '
						  f'{MAX_OUTPUTS} per node')
		for p in cls.ports:
			if p.type.size > MAX_VALUE_SIZE and (cls.name, p.name) not in reported:
				reported.add((cls.name, p.name))
				builder.error(n.record, f'port "{p.name}" of class "{cls.name}" carries {p.type.name} of {p.type.size} bytes; '
							  f'the engine holds values of at most {MAX_VALUE_SIZE} bytes')


def check_value_order(builder):
	"""A node's values follow its class's port order: the description states the order
	independently of the signature, so two same-typed inputs swapped in a signature show."""
	for n in builder.model.nodes:
		for (_, index), (r, after) in zip(n.value_records, n.value_records[1:]):
			if after < index:
				ports = n.node_class.ports
				builder.error(r, f'the values of "{n.identifier}" follow the port order of class "{n.node_class.name}", '
							  f'where "{ports[after].name}" comes before "{ports[index].name}"')


def check_lock_sets(builder):
	"""Each lock set the description states against what its event must and may hold there."""
	ident = lambda i: builder.model.nodes[i].identifier  # noqa: E731
	for t in builder.model.triggers:
		for s in t.stated_locks:
			r, given = s.record, s.given
			if given is not None:
				if given != sorted(set(given)):
					builder.error(r, 'the nodes must be in ascending index order, without repeats')
					continue
				extra = [n for n in given if n not in s.may_hold]
				if extra:
					builder.error(r, f'lock set at {s.where} holds node "{ident(extra[0])}", which the event does not reach from there')
					continue
				missing = [n for n in s.must_hold if n not in given]
				if missing:
					builder.error(r, f'lock set at {s.where} misses node "{ident(missing[0])}", which the event reaches')
					continue
			result = given if given is not None else s.derived
			if 'count' in r.keys:
				count = builder.integer(r, r.keys['count'], 'count')
				if count is not None and count != len(result):
					builder.error(r, f'count={count} but the lock set at {s.where} has {len(result)} nodes')


def widest(chains):
	"""The most chains that can run at once: the largest set of chains none of which waits, directly
	or through others, for another (the chains less a largest matching of the wait order)."""
	after = {}
	for i in sorted(chains):
		after[i] = set(chains[i].waits).union(*(after[w] for w in chains[i].waits))
	match = {}

	def augment(i, seen):
		for j in (j for j in chains if i in after[j]):
			if j not in seen:
				seen.add(j)
				if j not in match or augment(match[j], seen):
					match[j] = i
					return True
		return False

	return len(chains) - sum(1 for i in sorted(chains) if augment(i, set()))


def check_parallel(builder):
	"""The number of chains of an event that can run at once, where the description states it."""
	for t in builder.model.triggers:
		if t.given_parallel is not None:
			most = widest(t.chains)
			if most != t.given_parallel:
				builder.error(t.record, f'parallel={t.given_parallel} but at most {most} chains of the event can run at once')


class JsonObject(list):
	"""A JSON object as its (key, value) pairs in text order (an empty object is not an empty array)."""


TOP_DETAILS_KEYS = ['title', 'description', 'keywords', 'version', 'dependencies', 'compatibility', 'node']


def check_top_details(builder, r, details):
	"""A top-level composition's details: the keys in their order, "dependencies" exactly the classes
	the nodes use, each once, in ascending byte order, and an empty "node" object."""
	keys = [key for key, _ in details]
	if keys != TOP_DETAILS_KEYS:
		builder.error(r, f'a top-level composition\'s details hold the keys {", ".join(TOP_DETAILS_KEYS)}, in this order; '
					  f'these hold {", ".join(keys) or "none"}')
		return
	top = dict(details)
	classes = sorted({n.node_class.name.encode() for n in builder.model.nodes})
	dependencies = top['dependencies']
	if not isinstance(dependencies, list) or not all(isinstance(d, str) for d in dependencies) \
			or [d.encode() for d in dependencies] != classes:
		builder.error(r, f'"dependencies" must name the {len(classes)} classes the nodes use, each once, in ascending byte order')
	if not isinstance(top['node'], JsonObject) or top['node']:
		builder.error(r, '"node" of a top-level composition\'s details is an empty object')


def check_details(builder):
	"""The module's details, given byte for byte, against the graph they describe. A top-level
	composition's are checked by check_top_details. A subcomposition's: "node"."nodes" maps every
	node identifier to its class in node order; "node"."triggers" has one object per trigger port,
	in node order, naming its node, class, port, port index, data type, throttling and chain count;
	"dependencies" ends with the classes the nodes use, sorted by name, after types of the
	description."""
	m = builder.model
	r = m.details
	if r is None:
		return
	try:
		details = json.loads(r.text, object_pairs_hook=JsonObject)
	except ValueError as error:
		builder.error(r, f'not a JSON text: {error}')
		return
	if not isinstance(details, JsonObject):
		builder.error(r, 'the details are a JSON object')
		return
	if m.kind == 'top':
		check_top_details(builder, r, details)
		return
	top = dict(details)
	node = dict(top.get('node') or []) if isinstance(top.get('node'), list) else {}
	nodes = node.get('nodes')
	expected = [(n.identifier, n.node_class.name) for n in m.nodes]
	if nodes != expected:
		given = nodes if isinstance(nodes, list) else []
		wrong = next((i for i, (a, b) in enumerate(zip(given, expected)) if a != b), min(len(given), len(expected)))
		what = f'"{expected[wrong][0]}": "{expected[wrong][1]}"' if wrong < len(expected) else 'nothing more'
		builder.error(r, f'"node"."nodes" must map the {len(expected)} nodes to their classes in node order; '
					  f'entry {wrong} should be {what}')
	triggers = node.get('triggers')
	ports = sorted(((n, i) for n in m.nodes for i, p in enumerate(n.node_class.ports) if p.direction == 'trigger'),
				   key=lambda x: (x[0].index, x[1]))
	if not isinstance(triggers, list) or len(triggers) != len(ports):
		builder.error(r, f'"node"."triggers" must hold one object for each of the {len(ports)} trigger ports')
	else:
		events = {(t.node.index, t.port_index): t for t in m.triggers}
		for given, (n, i) in zip(triggers, ports):
			p, t = n.node_class.ports[i], events.get((n.index, i))
			want = {'nodeIndex': n.index, 'nodeIdentifier': n.identifier, 'nodeClassName': n.node_class.name,
					'portName': p.name, 'portContextIndex': i, 'dataType': 'event' if p.type.is_event else p.type.name,
					'eventThrottling': 'drop' if t is not None and t.mode == 'drop' else 'enqueue'}
			if t is not None:
				want['chainCount'] = len(t.chains)
			fields = dict(given) if isinstance(given, list) else {}
			for key, value in want.items():
				if fields.get(key) != value:
					builder.error(r, f'the trigger object of "{m.port_identifier(n, i)}" needs "{key}": {json.dumps(value)}, '
								  f'not {json.dumps(fields.get(key))}')
					break
	dependencies = top.get('dependencies')
	classes = sorted({n.node_class.name for n in m.nodes})
	if not isinstance(dependencies, list) or dependencies[len(dependencies) - len(classes):] != classes \
			or any(d not in m.types_by_name for d in dependencies[:len(dependencies) - len(classes)]):
		builder.error(r, f'"dependencies" must list types of the description, then the {len(classes)} classes the nodes use, '
					  f'sorted by name')


def check_inline_chains(builder):
	"""The chain a trigger worker runs itself, where the description states it: the highest-index root chain."""
	for t in builder.model.triggers:
		if t.given_inline is not None and t.given_inline != t.inline_chain:
			runs = 'no chain' if t.inline_chain is None else f'chain {t.inline_chain}'
			builder.error(t.record, f'inline={t.given_inline}, but the trigger worker runs {runs} itself '
						  f'(the highest-index chain that waits for nothing)')
def downstream(node):
	"""The nodes an event leaving `node` by its outputs arrives at, by the event rules: a node reached only
	at wall inputs passes nothing on, and trigger ports start events of their own."""
	reached, passing, work = set(), set(), [node]
	while work:
		n = work.pop()
		for port_index, cables in sorted(n.outputs.items()):
			if n.node_class.ports[port_index].direction != 'out':
				continue
			for c in cables:
				reached.add(c.target.index)
				if c.target.node_class.ports[c.target_port].blocking != 2 and c.target.index not in passing:
					passing.add(c.target.index)
					work.append(c.target)
	return sorted(reached)


def check_reaches(builder):
	"""Each `reach` record against the nodes that the cables carry an event on to from its node: the set a
	chain locks before that node passes its outputs on, whichever event runs it."""
	m = builder.model
	ident = lambda i: m.nodes[i].identifier  # noqa: E731
	for s in m.reaches:
		r, name = s.record, s.node.identifier
		actual = downstream(s.node)
		if s.given is not None:
			if s.given != sorted(set(s.given)):
				builder.error(r, 'the nodes must be in ascending index order, without repeats')
				continue
			extra = [n for n in s.given if n not in actual]
			if extra:
				builder.error(r, f'holds node "{ident(extra[0])}", which an event from "{name}" does not reach')
				continue
			missing = [n for n in actual if n not in s.given]
			if missing:
				builder.error(r, f'misses node "{ident(missing[0])}", which an event from "{name}" reaches')
				continue
		if 'count' in r.keys:
			count = builder.integer(r, r.keys['count'], 'count')
			if count is not None and count != len(actual):
				builder.error(r, f'count={count} but an event from "{name}" reaches {len(actual)} nodes')


def check_cables(builder):
	"""No cable twice: each would pass its value and event once more."""
	seen = {}
	for c in builder.model.cables:
		key = (c.source.index, c.source_port, c.target.index, c.target_port)
		if key in seen:
			m = builder.model
			builder.error(c.record, f'the cable from "{m.port_identifier(c.source, c.source_port)}" to '
						  f'"{m.port_identifier(c.target, c.target_port)}" is already given at {seen[key].where()}')
		else:
			seen[key] = c.record


def check_entry_points(builder):
	"""No two entry points the generated code calls share a function but take different arguments: the
	code declares each as its signature gives it, and C has one function of a name."""
	seen = {}
	for cls, call in builder.model.called_entry_points():
		types = (call.result, [p.c_type for p in call.parameters])
		if call.function in seen and seen[call.function][1] != types:
			builder.error(call.record, f'entry point "{call.function}" is also that of class "{seen[call.function][0].name}", '
						  'which takes other arguments')
		seen.setdefault(call.function, (cls, types))


def check_model(builder):
	check_cables(builder)
	check_entry_points(builder)
	check_inline_chains(builder)
	check_reaches(builder)
	check_lock_sets(builder)
	check_parallel(builder)
	check_value_order(builder)
	check_figures(builder)
	check_lifecycle_figures(builder)
	check_limits(builder)
	check_details(builder)
