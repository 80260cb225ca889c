"""Printing the events: each run node's execute and transmit steps, and per
trigger its chains (steps with their lock and unlock sets, schedules, waits),
its trigger record and the workers that run them."""

from composition_cpp import c_bool, c_name, c_string, u64_list
from composition_emit_tables import cable_row

MODES = {'plain': 'Plain', 'drop': 'DropThrottled', 'spinoff': 'SpinOff'}


def node_functions(e, n):
	p = e.m.prefix
	if e.is_child and n is e.m.frame.outputs:
		return [f'bool {n.identifier}__execute(CompositionState *compositionState, uint64_t eventId, uint64_t)', '{',
				f'\treturn zel::engine::executePublishedOutputs({p}__subcomposition, compositionState, eventId);', '}',
				f'void {n.identifier}__transmit(CompositionState *compositionState, bool)', '{',
				f'\tzelResetNodeContextEvents(zelGetNodeContext(compositionState, {n.index}));', '}']
	out = [f'bool {n.identifier}__execute(CompositionState *compositionState, uint64_t eventId, uint64_t chainIndex)', '{',
		   f'\treturn {c_name(n.node_class.name)}__execute(compositionState, {n.index}, eventId, chainIndex);', '}',
		   f'void {n.identifier}__transmit(CompositionState *compositionState, bool ran)', '{',
		   f'\tzel::engine::transmit(compositionState, composition, {n.index}, ran);', '}']
	if n.index in e.unlocked_second_runs:
		out += [f'void {n.identifier}__loopTransmit(CompositionState *compositionState, bool ran)', '{',
				f'\tzel::engine::transmitUnlocked(compositionState, composition, {n.index}, ran);', '}']
	return out


def scheduled_chains(e, t, array_name, indices):
	"""The wait lists and the array of the chains `indices` of `t` that one worker schedules."""
	names, base = e.names, e.names.trigger_base(t)
	out, rows = [], []
	for k in indices:
		c = t.chains[k]
		if c.waits:
			out.append(f'const uint64_t {base}__chain{k}__waits[] = {{{u64_list(c.waits)}}};')
		waits = f'{base}__chain{k}__waits, {len(c.waits)}' if c.waits else 'nullptr, 0'
		rows.append(f'\t{{{k}, {names.chain_worker(t, c)}, {waits}}},')
	if rows:
		out += [f'const zel::engine::ScheduledChain {array_name}[] = {{', *rows, '};']
	return out


def chain_tables(e, t, c):
	"""One chain's lock and unlock sets, steps, schedules and record."""
	base = e.names.trigger_base(t)
	out = []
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
	out += scheduled_chains(e, t, f'{base}__chain{c.index}__schedules', c.schedules)
	sched = f'{base}__chain{c.index}__schedules, {len(c.schedules)}' if c.schedules else 'nullptr, 0'
	out.append(f'const zel::engine::Chain {e.names.chain_record(t, c)} = {{{c.index}, {base}__chain{c.index}__steps, '
			   f'{len(c.steps)}, {sched}}};')
	return out


def trigger_record(e, t):
	names, base = e.names, e.names.trigger_base(t)
	out = scheduled_chains(e, t, f'{base}__roots', t.roots)
	if t.cables:
		out += [f'const zel::engine::Cable {base}__cables[] = {{', *(cable_row(e.m, c) for c in t.cables), '};']
	out.append(f'const uint64_t {base}__locks[] = {{{u64_list(t.locks)}}};')
	port = t.node.node_class.ports[t.port_index]
	inline = f'&{names.chain_record(t, t.chains[t.inline_chain])}' if t.inline_chain is not None else 'nullptr'
	roots = f'{base}__roots, {len(t.roots)}' if t.roots else 'nullptr, 0'
	return out + [f'const zel::engine::Trigger {names.trigger_record(t)} = {{',
				  f'\t&composition, {t.node.index}, {t.port_index},',
				  f'\t{c_string(names.entry(t) + "#initial")}, {c_string(names.worker(t) + "#trigger")},',
				  f'\t{port.type_index}, zel::engine::TriggerMode::{MODES[t.mode]}, {t.threads[0]}, {t.threads[1]}, {t.chain_count},',
				  f'\t{base}__locks, {len(t.locks)}, {c_bool(t.unlock_trigger_node)},',
				  f'\t{base + "__cables" if t.cables else "nullptr"}, {len(t.cables)},',
				  f'\t{names.worker(t)}, {inline}, {roots}, {c_bool(t.held_while_paused)}, {c_bool(t.shares_node)},',
				  '};']


def runs_on_its_record(e, t):
	"""Whether a trigger's worker runs on its own trigger record. In a
	subcomposition, the frame's published-inputs and manual triggers run on
	the subcomposition's record instead, and nothing enters them from outside:
	their own record would be printed for nothing."""
	f = e.m.frame
	return not (e.is_child and f is not None and t.node in (f.inputs_trigger, f.manual))


def triggers(e):
	names = e.names
	out = [f'void {names.chain_worker(t, c)}(void *chainWorkerContext);'
		   for t in e.m.triggers for c in sorted(t.chains.values(), key=lambda c: c.index)]
	out.append('')
	for t in e.m.triggers:
		chains = sorted(t.chains.values(), key=lambda c: c.index)
		for c in chains:
			out += chain_tables(e, t, c)
		if runs_on_its_record(e, t):
			out += trigger_record(e, t)
		for c in chains:
			out += [f'void {names.chain_worker(t, c)}(void *chainWorkerContext)', '{',
					f'\tzel::engine::runChain(chainWorkerContext, {names.chain_record(t, c)});', '}']
		out.append('')
	return out


def worker_body(e, t):
	p, f = e.m.prefix, e.m.frame
	if f is not None and t.node is f.inputs_trigger:
		return f'\tzel::engine::runPublishedInputsWorker(triggerWorkerContext, {p}__subcomposition);'
	if f is not None and t.node is f.manual:
		return f'\tzel::engine::runManualFireWorker(triggerWorkerContext, {p}__subcomposition);'
	return f'\tzel::engine::runTriggerWorker(triggerWorkerContext, {e.names.trigger_record(t)});'
