"""The lifecycle of a composition's node instances and its port-value plans.

Records handled here (lines of a composition description, like the others):

  lifecycle CLASS kind=heap|identifier|boolean [inputs=P,...] [fini=finish|release|nothing]
      CLASS keeps instance data of that kind; its initialisation takes the
      data inputs P in its own parameter order (they are read in port order).
  trigger-start CLASS [values=P,...] [triggers=P,...] [fires-on-start]
  trigger-stop CLASS [triggers=P,...]
  trigger-update CLASS [inputs=P,...] [triggers=P,...]
      The class's trigger entries and what each takes after the slot.
      A fires-on-start class fires its events during the start: its nodes
      must come last in the start order.
  instances NODE,NODE,...     the stateful nodes in visiting order (appended)
  start NODE,NODE,...         the trigger-start order (appended); the stop
                              order is derived (the start order without the
                              classes that have no trigger stop)
  maker NODE feeds=NODE:PORT  a maker and the one input its output feeds
  setup-run NODE,NODE,...     the set-up maker runs, in order (appended)
  setup-instance NODE         a subcomposition instance that gets its data
                              inputs as published inputs at set-up
  lifecycle-counts KEY=N ...  figures the lifecycle must give

Derived: each maker's re-run plan (the maker, then the makers its output
reaches), its lock set (the fed nodes, ascending, without the maker itself),
the update table by node index, and the trigger ports that can be fired by
identifier (every trigger port, in ascending byte order of the identifier).

The emitted code is per-class call adapters (the class's entry points with
arguments read from the node's port buffers) and constant tables over the
engine's lifecycle and port-value helpers (composition/engine).
"""

KINDS = ('heap', 'identifier', 'boolean')
FINI = ('finish', 'release', 'nothing')
INSTANCE_OF_KIND = {'heap': 'object', 'identifier': 'scalar', 'boolean': 'scalar'}
COUNT_KEYS = ('instances', 'heap', 'identifier', 'boolean', 'start', 'stop', 'finish', 'release', 'nothing',
			  'setup-runs', 'makers', 'updates', 'trigger-updates', 'plans-of-two', 'fire-triggers',
			  'event-triggers', 'setup-instances')


class ClassLifecycle:
	def __init__(self, record, kind, inputs, fini):
		self.record, self.kind, self.inputs, self.fini = record, kind, inputs, fini
		self.start = self.stop = self.update = None


class EntryParameters:
	def __init__(self, record, values, triggers, fires_on_start=False):
		self.record, self.values, self.triggers, self.fires_on_start = record, values, triggers, fires_on_start


class Maker:
	def __init__(self, record, node, output, fed_node, fed_port):
		self.record, self.node, self.output = record, node, output
		self.fed_node, self.fed_port = fed_node, fed_port


class Plan:
	def __init__(self, node, update=None, makers=None, locks=None):
		self.node, self.update, self.makers, self.locks = node, update, makers or [], locks or []


def state(builder):
	if not hasattr(builder, 'lifecycle'):
		builder.lifecycle = {
			'classes': {}, 'instances': [], 'start': [], 'makers': {}, 'setup_runs': [], 'setup_instances': [],
			'counts': None, 'order_records': [],
		}
	return builder.lifecycle


def c_name(class_name):
	return class_name.replace('.', '_')


def _class(builder, r):
	cls = builder.model.classes.get(r.positional[0]) if r.positional else None
	if cls is None:
		builder.error(r, f'unknown class "{r.positional[0] if r.positional else ""}"')
	return cls


def _ports(builder, r, cls, key, directions, data_only):
	text = r.keys.get(key)
	if text in (None, '', '-'):
		return []
	out = []
	for name in text.split(','):
		index, port = cls.port(name)
		if port is None or index == 0:
			builder.error(r, f'class "{cls.name}" has no port "{name}"')
			return None
		if port.direction not in directions:
			builder.error(r, f'port "{name}" of class "{cls.name}" is not {" or ".join(directions)}')
			return None
		if data_only and builder.model.types[port.type_index].is_event:
			builder.error(r, f'port "{name}" of class "{cls.name}" carries no data')
			return None
		if index in out:
			builder.error(r, f'port "{name}" is listed twice')
			return None
		out.append(index)
	return out


def lifecycle_record(builder, r):
	if not builder.allow(r, 1, {'kind', 'inputs', 'fini'}):
		return
	cls = _class(builder, r)
	if cls is None:
		return
	s = state(builder)
	if cls.name in s['classes']:
		builder.error(r, f'class "{cls.name}" already has a lifecycle')
		return
	kind = r.keys.get('kind')
	if kind not in KINDS:
		builder.error(r, f'kind must be one of {", ".join(KINDS)}')
		return
	if cls.instance != INSTANCE_OF_KIND[kind]:
		builder.error(r, f'a {kind} instance datum needs "instance={INSTANCE_OF_KIND[kind]}" on class "{cls.name}" '
					  f'(it has instance={cls.instance})')
		return
	fini = r.keys.get('fini', 'finish' if kind == 'heap' else 'nothing')
	if fini not in FINI or (kind != 'heap' and fini != 'nothing'):
		builder.error(r, f'fini "{fini}" does not suit a {kind} datum')
		return
	inputs = _ports(builder, r, cls, 'inputs', ('in',), True)
	if inputs is None:
		return
	s['classes'][cls.name] = ClassLifecycle(r, kind, inputs, fini)


def _entry_record(which):
	def handler(builder, r):
		flags = {'trigger-start': {'fires-on-start'}}.get(r.keyword, set())
		if not r.positional or set(r.positional[1:]) - flags or set(r.keys) - {'values', 'inputs', 'triggers'}:
			builder.error(r, f'expects: {r.keyword} CLASS [values|inputs=P,...] [triggers=P,...]')
			return
		cls = _class(builder, r)
		if cls is None:
			return
		life = state(builder)['classes'].get(cls.name)
		if life is None or life.kind != 'heap':
			builder.error(r, f'class "{cls.name}" needs a heap lifecycle record first')
			return
		if getattr(life, which) is not None:
			builder.error(r, f'class "{cls.name}" already has a {r.keyword} record')
			return
		values = _ports(builder, r, cls, 'inputs' if which == 'update' else 'values', ('in',), True)
		if which == 'stop' and r.keys.get('values'):
			builder.error(r, 'a trigger stop takes no values')
			return
		triggers = _ports(builder, r, cls, 'triggers', ('trigger',), False)
		if values is None or triggers is None:
			return
		setattr(life, which, EntryParameters(r, values, triggers, 'fires-on-start' in r.positional[1:]))
	return handler


def _node_list(builder, r, key):
	if len(r.positional) != 1 or r.keys:
		builder.error(r, f'expects: {r.keyword} NODE,NODE,...')
		return None
	out = []
	for name in r.positional[0].split(','):
		node = builder.model.nodes_by_id.get(name)
		if node is None:
			builder.error(r, f'unknown node "{name}"')
			return None
		out.append(node)
	state(builder)['order_records'].append((key, r))
	return out


def instances_record(builder, r):
	nodes = _node_list(builder, r, 'instances')
	if nodes is not None:
		state(builder)['instances'] += [(r, n) for n in nodes]


def start_record(builder, r):
	nodes = _node_list(builder, r, 'start')
	if nodes is not None:
		state(builder)['start'] += [(r, n) for n in nodes]


def setup_run_record(builder, r):
	nodes = _node_list(builder, r, 'setup-run')
	if nodes is not None:
		state(builder)['setup_runs'] += [(r, n) for n in nodes]


def maker_record(builder, r):
	if not builder.allow(r, 1, {'feeds'}):
		return
	node = builder.model.nodes_by_id.get(r.positional[0])
	if node is None:
		builder.error(r, f'unknown node "{r.positional[0]}"')
		return
	s = state(builder)
	if node.index in s['makers']:
		builder.error(r, f'node "{node.identifier}" is already a maker')
		return
	cls = node.node_class
	outputs = [i for i, p in enumerate(cls.ports) if p.direction == 'out']
	if len(outputs) != 1 or builder.model.types[cls.ports[outputs[0]].type_index].is_event \
			or any(p.direction == 'trigger' for p in cls.ports) or cls.instance != 'none':
		builder.error(r, f'a maker has one data output, no trigger and no instance data (class "{cls.name}")')
		return
	fed, port = builder.find_port(r, r.keys.get('feeds', ''), 'fed port')
	if fed is None:
		return
	fed_port = fed.node_class.ports[port]
	if fed is node or fed_port.direction != 'in' or port == 0:
		builder.error(r, f'"{r.keys["feeds"]}" is not an input of another node')
		return
	if fed_port.type_index != cls.ports[outputs[0]].type_index:
		builder.error(r, f'the maker gives type {cls.ports[outputs[0]].type_index} but "{r.keys["feeds"]}" takes type '
					  f'{fed_port.type_index}')
		return
	s['makers'][node.index] = Maker(r, node, outputs[0], fed, port)


def setup_instance_record(builder, r):
	if not builder.allow(r, 1, set()):
		return
	node = builder.model.nodes_by_id.get(r.positional[0])
	if node is None:
		builder.error(r, f'unknown node "{r.positional[0]}"')
		return
	s = state(builder)
	if any(n is node for _, n in s['setup_instances']):
		builder.error(r, f'node "{node.identifier}" is already a set-up instance')
		return
	if not getattr(node.node_class, 'subcomposition', None):
		builder.error(r, f'class "{node.node_class.name}" is not a subcomposition')
		return
	s['setup_instances'].append((r, node))


def lifecycle_counts_record(builder, r):
	s = state(builder)
	if r.positional or set(r.keys) - set(COUNT_KEYS) or not r.keys:
		builder.error(r, f'expects figures among {", ".join(COUNT_KEYS)}')
		return
	if s['counts'] is not None:
		builder.error(r, 'lifecycle counts are already given')
		return
	s['counts'] = r


RECORDS = {
	'lifecycle': lifecycle_record, 'trigger-start': _entry_record('start'), 'trigger-stop': _entry_record('stop'),
	'trigger-update': _entry_record('update'), 'instances': instances_record, 'start': start_record,
	'maker': maker_record, 'setup-run': setup_run_record, 'setup-instance': setup_instance_record,
	'lifecycle-counts': lifecycle_counts_record,
}


# Derivation and checks ------------------------------------------------------

def check_lifecycle(builder):
	"""Checks the lifecycle records against the graph and derives the plans (builder.model.lifecycle)."""
	m = builder.model
	s = state(builder)
	classes = s['classes']
	seen = {}
	for r, n in s['instances']:
		if n.node_class.name not in classes:
			builder.error(r, f'node "{n.identifier}" (class {n.node_class.name}) has no lifecycle class')
		elif n.index in seen:
			builder.error(r, f'node "{n.identifier}" is listed twice')
		seen[n.index] = n
	# Nodes without a lifecycle class are reported above; the derivation goes on without them.
	instance_nodes = [n for _, n in s['instances'] if n.node_class.name in classes]
	for n in m.nodes:
		if n.node_class.name in classes and n.index not in seen and s['instances']:
			builder.error(s['instances'][-1][0], f'stateful node "{n.identifier}" is missing from the instances')
	start = []
	fired_at = None
	for r, n in s['start']:
		life = classes.get(n.node_class.name)
		if n.index not in seen or life is None or life.start is None:
			builder.error(r, f'node "{n.identifier}" is not a stateful node whose class has a trigger start')
			continue
		if n in start:
			builder.error(r, f'node "{n.identifier}" is started twice')
			continue
		if life.start.fires_on_start:
			fired_at = fired_at if fired_at is not None else len(start)
		elif fired_at is not None:
			builder.error(r, f'node "{n.identifier}" starts after a node that fires on start; those come last')
		start.append(n)
	stop = [n for n in start if classes[n.node_class.name].stop is not None]
	makers = s['makers']
	ran = set()
	for r, n in s['setup_runs']:
		if n.index not in makers:
			builder.error(r, f'node "{n.identifier}" is not a maker')
		ran.add(n.index)
	for index, mk in makers.items():
		if s['setup_runs'] and index not in ran:
			builder.error(mk.record, f'maker "{mk.node.identifier}" never runs at set-up')
	plans = {}
	for index, mk in sorted(makers.items()):
		chain = [mk]
		while chain[-1].fed_node.index in makers and makers[chain[-1].fed_node.index] not in chain:
			chain.append(makers[chain[-1].fed_node.index])
		locks = sorted({c.fed_node.index for c in chain} - {index})
		plans[index] = Plan(mk.node, makers=chain, locks=locks)
	for n in instance_nodes:
		life = classes.get(n.node_class.name)
		if life is not None and life.update is not None:
			if n.index in plans:
				builder.error(life.update.record, f'node "{n.identifier}" is both a maker and a trigger-update node')
			plans[n.index] = Plan(n, update=life.update)
	fire = []
	for n in m.nodes:
		for i, p in enumerate(n.node_class.ports):
			if p.direction == 'trigger':
				fire.append((m.port_identifier(n, i).encode('utf-8'), n, i))
	fire.sort(key=lambda f: f[0])
	m.lifecycle = {
		'classes': classes, 'instances': instance_nodes, 'start': start, 'stop': stop, 'makers': makers,
		'setup_runs': [n for _, n in s['setup_runs']], 'plans': [plans[k] for k in sorted(plans)],
		'fire': [(n, i) for _, n, i in fire], 'setup_instances': [n for _, n in s['setup_instances']],
	}
	r = s['counts']
	if r is not None:
		kinds = [classes[n.node_class.name].kind for n in instance_nodes]
		finis = [classes[n.node_class.name].fini for n in instance_nodes]
		actual = {
			'instances': len(instance_nodes), 'heap': kinds.count('heap'), 'identifier': kinds.count('identifier'),
			'boolean': kinds.count('boolean'), 'start': len(start), 'stop': len(stop), 'finish': finis.count('finish'),
			'release': finis.count('release'), 'nothing': finis.count('nothing'), 'setup-runs': len(s['setup_runs']),
			'makers': len(makers), 'updates': len(plans), 'trigger-updates': sum(1 for p in plans.values() if p.update),
			'plans-of-two': sum(1 for p in plans.values() if len(p.makers) == 2), 'fire-triggers': len(fire),
			'event-triggers': sum(1 for _, n, i in fire if m.types[n.node_class.ports[i].type_index].is_event),
			'setup-instances': len(s['setup_instances']),
		}
		for key, text in r.keys.items():
			expected = builder.integer(r, text, key)
			if expected is not None and expected != actual[key]:
				builder.error(r, f'{key}={expected} but the lifecycle gives {actual[key]}')


# Emitting -------------------------------------------------------------------

def _c_string(text):
	from composition_emit import c_string
	return c_string(text)


def _type_name(m, port):
	return m.types[port.type_index].name


def _read_values(m, cls, indices, lines, prefix='in'):
	for i in sorted(indices):
		lines.append(f'\t{_type_name(m, cls.ports[i])} {prefix}{i} = zel::engine::portValue<{_type_name(m, cls.ports[i])}>'
					 f'(nodeContext, {i});')


def _read_triggers(m, cls, indices, lines):
	for i in indices:
		t = m.types[cls.ports[i].type_index]
		signature = 'void (*)(void)' if t.is_event else f'void (*)({t.name})'
		lines.append(f'\tauto trigger{i} = zel::engine::portTrigger<{signature}>(nodeContext, {i});')


def _slot_adapter(m, cls, suffix, entry, params):
	lines = [f'void {c_name(cls.name)}__{suffix}(CompositionState *compositionState, NodeContext *nodeContext, void *slot)', '{']
	values = params.values if params else []
	triggers = params.triggers if params else []
	_read_values(m, cls, values, lines)
	_read_triggers(m, cls, triggers, lines)
	args = [f'static_cast<zel::engine::FirstParameter<decltype(&{entry})>::type>(slot)']
	args += [f'in{i}' for i in values] + [f'trigger{i}' for i in triggers]
	if not values and not triggers:
		lines.append('\t(void)nodeContext;')
	lines += [f'\tzel::engine::withCompositionState(compositionState, [&] {{ {entry}({", ".join(args)}); }});', '}']
	return lines


def emit_lifecycle_header(m):
	p = m.prefix
	return ['/// Node-instance lifecycle, set-up data-only transmissions and published inputs.',
			f'void *{p}__nodeInstanceInit(CompositionState *compositionState);',
			f'void {p}__nodeInstanceTriggerStart(CompositionState *compositionState);',
			f'void {p}__nodeInstanceTriggerStop(CompositionState *compositionState);',
			f'void {p}__nodeInstanceFini(CompositionState *compositionState);',
			f'void {p}__compositionPerformDataOnlyTransmissions(CompositionState *compositionState);',
			f'void {p}__compositionSetPublishedInputPortValue(CompositionState *compositionState, const char *portName, '
			'const char *valueAsJson, int isThreadSafe);', '']


def emit_lifecycle_tables(m):
	"""Adapters and tables, inside the composition's namespace; ends with `lifecycle` and `portValuePlans`."""
	life = getattr(m, 'lifecycle', None) or {
		'classes': {}, 'instances': [], 'start': [], 'stop': [], 'makers': {}, 'setup_runs': [], 'plans': [],
		'fire': [], 'setup_instances': []}
	classes = life['classes']
	out = ['// Lifecycle: per-class call adapters and the tables the engine walks.']
	used = {n.node_class.name: n.node_class for n in life['instances']}
	for name, cls in sorted(used.items()):
		cl = classes[name]
		cn = c_name(name)
		out += [f'void {cn}__init(CompositionState *compositionState, NodeContext *nodeContext, void *result)', '{']
		_read_values(m, cls, cl.inputs, out)
		if not cl.inputs:
			out.append('\t(void)nodeContext;')
		args = ', '.join(f'in{i}' for i in cl.inputs)
		out += ['\tzel::engine::withCompositionState(compositionState, [&] {',
				f'\t\tauto datum = {cn}__nodeInstanceInit({args});',
				'\t\tstatic_assert(sizeof(datum) <= sizeof(uint64_t));',
				'\t\tmemcpy(result, &datum, sizeof(datum));', '\t});', '}']
		if cl.fini == 'finish':
			out += _slot_adapter(m, cls, 'finish', f'{cn}__nodeInstanceFini', None)
		for which, entry in (('start', 'TriggerStart'), ('stop', 'TriggerStop'), ('update', 'TriggerUpdate')):
			params = getattr(cl, which)
			if params is not None:
				out += _slot_adapter(m, cls, which, f'{cn}__nodeInstance{entry}', params)
	maker_classes = {mk.node.node_class.name: mk.node.node_class for mk in life['makers'].values()}
	for name, cls in sorted(maker_classes.items()):
		out += [f'void {c_name(name)}__make(CompositionState *compositionState, NodeContext *nodeContext)', '{']
		args = []
		for i, p in enumerate(cls.ports):
			if i == 0 or p.direction != 'in':
				continue
			t = m.types[p.type_index]
			if not t.is_event:
				out.append(f'\t{t.name} in{i} = zel::engine::portValue<{t.name}>(nodeContext, {i});')
				args.append(f'in{i}')
			if p.event_param:
				out.append(f'\tbool in{i}Event = zel::engine::portEvent(nodeContext, {i});')
				args.append(f'in{i}Event')
		o = [i for i, p in enumerate(cls.ports) if p.direction == 'out'][0]
		ot = _type_name(m, cls.ports[o])
		out.append(f'\t{ot} *out{o} = static_cast<{ot} *>(zel::engine::portData(nodeContext, {o}));')
		args.append(f'out{o}')
		if cls.ports[o].event_param:
			out.append(f'\tbool out{o}Event = false;')
			args.append(f'&out{o}Event')
		out.append(f'\tzel::engine::withCompositionState(compositionState, [&] {{ {cls.entry}({", ".join(args)}); }});')
		if cls.ports[o].event_param:
			out.append(f'\tzel::engine::setPortEvent(nodeContext, {o}, out{o}Event);')
		out.append('}')
	kinds = {'heap': 'Heap', 'identifier': 'Identifier', 'boolean': 'Boolean'}
	finis = {'finish': 'FinishAndRelease', 'release': 'Release', 'nothing': 'Nothing'}
	out.append('const zel::engine::Instance lifecycleInstances[] = {')
	for n in life['instances']:
		cl = classes[n.node_class.name]
		cn = c_name(n.node_class.name)
		finish = f'{cn}__finish' if cl.fini == 'finish' else 'nullptr'
		out.append(f'\t{{{n.index}, {_c_string(n.identifier)}, zel::engine::InstanceKind::{kinds[cl.kind]}, {cn}__init, '
				   f'zel::engine::FiniKind::{finis[cl.fini]}, {finish}}},')
	out += ['\t{0, nullptr, zel::engine::InstanceKind::Heap, nullptr, zel::engine::FiniKind::Nothing, nullptr},', '};']
	for which in ('start', 'stop'):
		out.append(f'const zel::engine::TriggerStep lifecycle_{which}[] = {{')
		out += [f'\t{{{n.index}, {c_name(n.node_class.name)}__{which}}},' for n in life[which]]
		out += ['\t{0, nullptr},', '};']
	out.append(f'const uint64_t lifecycleAllNodes[] = {{{", ".join(str(n.index) for n in m.nodes)}}};')
	out += ['extern const zel::engine::Lifecycle lifecycle = {',
			f'\tlifecycleInstances, {len(life["instances"])}, lifecycle_start, {len(life["start"])}, '
			f'lifecycle_stop, {len(life["stop"])},',
			f'\tlifecycleAllNodes, {len(m.nodes)},', '};']
	# Makers, in node order; plans refer to them by position.
	order = sorted(life['makers'])
	position = {index: k for k, index in enumerate(order)}
	out.append('const zel::engine::MakerStep makers[] = {')
	for index in order:
		mk = life['makers'][index]
		n, cls = mk.node, mk.node.node_class
		inputs = [i for i, p in enumerate(cls.ports) if i and p.direction == 'in']
		out.append(f'\t{{{n.index}, {{{", ".join(map(str, inputs))}}}, {len(inputs)}, {mk.output}, '
				   f'{_c_string(m.port_identifier(n, mk.output))}, {cls.ports[mk.output].type_index}, '
				   f'{mk.fed_node.index}, {mk.fed_port}, {_c_string(m.port_identifier(mk.fed_node, mk.fed_port))}, '
				   f'{c_name(cls.name)}__make}},')
	out += ['\t{},', '};']
	runs = [position[n.index] for n in life['setup_runs']]
	out.append(f'const zel::engine::MakerStep *const setupRuns[] = {{{", ".join(f"&makers[{k}]" for k in runs) or "nullptr"}}};')
	for plan in life['plans']:
		if plan.makers:
			out.append(f'const zel::engine::MakerStep *const plan{plan.node.index}__makers[] = '
					   f'{{{", ".join(f"&makers[{position[mk.node.index]}]" for mk in plan.makers)}}};')
			out.append(f'const uint64_t plan{plan.node.index}__locks[] = {{{", ".join(map(str, plan.locks))}}};')
	out.append('const zel::engine::UpdatePlan updatePlans[] = {')
	for plan in life['plans']:
		n = plan.node.index
		if plan.update:
			out.append(f'\t{{{n}, {c_name(plan.node.node_class.name)}__update, nullptr, 0, nullptr, 0}},')
		else:
			out.append(f'\t{{{n}, nullptr, plan{n}__makers, {len(plan.makers)}, plan{n}__locks, {len(plan.locks)}}},')
	out += ['\t{},', '};', 'const zel::engine::FirePort firePorts[] = {']
	for n, i in life['fire']:
		out.append(f'\t{{{_c_string(m.port_identifier(n, i))}, {n.index}, {i}, {n.node_class.ports[i].type_index}}},')
	out += ['\t{},', '};', 'const zel::engine::FireWithValue fireThunks[] = {']
	for i in range(max(m.types) + 1):
		t = m.types.get(i)
		out.append(f'\tnullptr,  // {i}' if t is None or t.is_event else f'\tzel::engine::fireWith<{t.name}>,  // {i}')
	out.append('};')
	out.append('const zel::engine::SetupInstance setupInstances[] = {')
	for n in life['setup_instances']:
		cls = n.node_class
		cn = c_name(cls.name)
		inputs = [i for i, p in enumerate(cls.ports) if i and p.direction == 'in' and not m.types[p.type_index].is_event][:2]
		pairs = []
		for i in inputs:
			pairs += [_c_string(cls.ports[i].name), _c_string(n.values.get(i, ''))]
		while len(pairs) < 4:
			pairs.append('nullptr')
		out.append(f'\t{{{_c_string("/" + n.identifier)}, {", ".join(pairs)}, {cn}__compositionSetPublishedInputPortValue, '
				   f'{cn}__compositionPerformDataOnlyTransmissions}},')
	out += ['\t{},', '};',
			'extern const zel::engine::PortValuePlans portValuePlans = {',
			f'\tupdatePlans, {len(life["plans"])}, firePorts, {len(life["fire"])}, fireThunks, std::size(fireThunks),',
			f'\tsetupRuns, {len(runs)}, setupInstances, {len(life["setup_instances"])},', '};', '']
	return out


def emit_subcomposition_declarations(m):
	"""Declarations of the subcomposition functions that set-up calls (before the namespace)."""
	life = getattr(m, 'lifecycle', None)
	if not life:
		return []
	out = []
	for cn in sorted({c_name(n.node_class.name) for n in life['setup_instances']}):
		out += [f'extern "C" void {cn}__compositionSetPublishedInputPortValue(CompositionState *compositionState, '
				'const char *portName, const char *valueAsJson, int isThreadSafe);',
				f'extern "C" void {cn}__compositionPerformDataOnlyTransmissions(CompositionState *compositionState);']
	return out


def emit_lifecycle_functions(m):
	"""The exported functions (C linkage), after the namespace."""
	p, ns = m.prefix, m.namespace
	return [f'void *{p}__nodeInstanceInit(CompositionState *compositionState)', '{',
			f'\tzel::engine::nodeInstanceInit({ns}::lifecycle, compositionState);', '\treturn nullptr;', '}', '',
			f'void {p}__nodeInstanceTriggerStart(CompositionState *compositionState)', '{',
			f'\tzel::engine::nodeInstanceTriggerStart({ns}::lifecycle, compositionState);', '}', '',
			f'void {p}__nodeInstanceTriggerStop(CompositionState *compositionState)', '{',
			f'\tzel::engine::nodeInstanceTriggerStop({ns}::lifecycle, compositionState);', '}', '',
			f'void {p}__nodeInstanceFini(CompositionState *compositionState)', '{',
			f'\tzel::engine::nodeInstanceFini({ns}::lifecycle, compositionState);', '}', '',
			f'void {p}__compositionPerformDataOnlyTransmissions(CompositionState *compositionState)', '{',
			f'\tzel::engine::performDataOnlyTransmissions({ns}::composition, {ns}::portValuePlans, compositionState);', '}', '',
			f'void {p}__compositionSetPublishedInputPortValue(CompositionState *, const char *, const char *, int)', '{', '}', '']
