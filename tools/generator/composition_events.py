"""The event rules: what one trigger's event reaches, and its chains.

From the cables and the chain records of one trigger this derives, and
checks against what the description states:
  - the reach: every node the event arrives at. A node reached only through
    wall inputs belongs to the event but passes nothing on; trigger ports
    never carry the event on (they start events of their own);
  - the position of each node (chain index, place in the chain), feedback
    cables (those that run to a node at or before their source) and the loop
    chains that re-run their targets;
  - each chain's wait list (the chains whose nodes feed it), its linearity,
    the root chains, the inline chain (the highest-index root) and which
    chain schedules which;
  - the lock sets: the trigger takes the whole reach in one ascending call,
    so every later lock of the event is a re-entrant no-op. A set given in
    the description is used as given; what it must and may hold is kept
    beside it for composition_checks. In a subcomposition's run the trigger
    locks nothing, and a chain's last node locks just the nodes it feeds;
  - who unlocks each node: of the workers that run a node or write into it
    (its own chain, its loop run, the loop runs that feed it, the trigger
    worker for the trigger node), the one that comes last. A loop run's
    receivers therefore stay held until that run has transmitted.
"""

from composition_model import TRIGGER, StatedLocks


def derive_events(builder):
	for t in builder.model.triggers:
		derive_trigger(builder, t)


def chain_end_locks(m, node, edges, passes, reachable):
	"""What a chain's last node locks before its transmit when the description states nothing. At
	the top level the trigger already holds the whole reach, so the full reach is safe and costs
	nothing. A subcomposition's run takes no lock at its trigger: each node locks exactly the nodes
	its cables lead to, and every node is locked by each chain that feeds it."""
	if m.kind == 'subcomposition':
		return sorted(edges.get(node, set())) if node in passes else []
	return sorted(reachable)


def derive_trigger(builder, t):
	m = builder.model
	err = builder.error
	name = m.port_identifier(t.node, t.port_index)
	ident = lambda i: m.nodes[i].identifier  # noqa: E731

	# Reach.
	reach, passes, edges, arrivals = set(), set(), {}, {}
	t.cables = list(t.node.outputs.get(t.port_index, []))
	work = [(TRIGGER, c) for c in t.cables]
	while work:
		source, cable = work.pop()
		target = cable.target
		edges.setdefault(source, set()).add(target.index)
		reach.add(target.index)
		blocking = target.node_class.ports[cable.target_port].blocking
		arrivals.setdefault(target.index, []).append((source, blocking))
		if blocking != 2 and target.index not in passes:
			passes.add(target.index)
			for port_index, cables in sorted(target.outputs.items()):
				if target.node_class.ports[port_index].direction == 'out':
					work.extend((target.index, c) for c in cables)
	t.reached_again = t.node.index in reach
	if t.reached_again != t.given_reached_again:
		err(t.record, f'the event {"reaches" if t.reached_again else "does not reach"} the trigger node again; '
			f'{"add" if t.reached_again else "remove"} "reached-again"')

	# Chains: numbering, membership and positions.
	if len(t.chains) != t.chain_count:
		err(t.record, f'chains={t.chain_count} but {len(t.chains)} chain records are given')
		return
	missing = [i for i in range(t.chain_count) if i not in t.chains]
	if missing:
		err(t.record, f'chain {missing[0]} is missing (chains are numbered from 0)')
		return
	chains = [t.chains[i] for i in range(t.chain_count)]
	position, loop_of = {}, {}
	ok = True
	for c in chains:
		if c.loop:
			continue
		for place, node in enumerate(c.nodes):
			if node.index in position:
				err(c.record, f'node "{node.identifier}" is already in chain {position[node.index][0]}')
				ok = False
			elif node.index not in reach:
				err(c.record, f'node "{node.identifier}" is not reached by the event')
				ok = False
			position[node.index] = (c.index, place)
	for c in chains:
		if c.loop:
			node = c.nodes[0]
			if node.index not in position:
				err(c.record, f'loop node "{node.identifier}" has no first run in an ordinary chain')
				ok = False
			elif node.index in loop_of:
				err(c.record, f'node "{node.identifier}" already has loop chain {loop_of[node.index]}')
				ok = False
			loop_of[node.index] = c.index
	for n in sorted(reach - set(position)):
		err(t.record, f'node "{ident(n)}" that the event reaches is in no chain')
		ok = False
	if not ok:
		return

	def feedback(source, target):
		return source != TRIGGER and position[source] >= position[target]

	for source, targets in sorted(edges.items()):
		for target in sorted(targets):
			if feedback(source, target) and target not in loop_of:
				c = t.chains[position[source][0]]
				err(c.record, f'the cable from "{ident(source)}" back to "{ident(target)}" is feedback, '
					f'but "{ident(target)}" has no loop chain')
				ok = False
	if not ok:
		return

	forward = {s: {x for x in ts if not feedback(s, x)} for s, ts in edges.items()}
	loop_passes = loop_runs_passing_on(chains, position, loop_of, arrivals, feedback)

	# Linearity and wait lists.
	for c in chains:
		if c.loop:
			continue
		for here, after in zip(c.nodes, c.nodes[1:]):
			targets = forward.get(here.index, set()) if here.index in passes else set()
			if targets != {after.index}:
				fed = ', '.join(f'"{ident(x)}"' for x in sorted(targets)) or 'nothing'
				err(c.record, f'chain {c.index} is not linear: "{here.identifier}" feeds {fed}, '
					f'not only the next node "{after.identifier}"')
				ok = False
	if not ok:
		return
	for c in chains:
		members = {n.index for n in c.nodes}
		waits = set()
		for source, targets in edges.items():
			if source == TRIGGER:
				continue
			for target in targets & members:
				if c.loop or not feedback(source, target):
					waits.add(position[source][0])
		if c.loop:
			waits |= loop_chains_feeding(c, edges, loop_of)
		else:
			waits.discard(c.index)
		c.waits = sorted(waits)
		if c.given_waits is not None and sorted(c.given_waits) != c.waits:
			err(c.record, f'chain {c.index} waits for {",".join(map(str, c.given_waits)) or "nothing"}, '
				f'but the graph gives {",".join(map(str, c.waits)) or "nothing"}')
			ok = False
		later = [w for w in c.waits if w >= c.index]
		if later:
			err(c.record, f'chain {c.index} waits for chain {later[0]}, which does not precede it')
			ok = False
		if not c.waits and c.by != TRIGGER:
			err(c.record, f'chain {c.index} waits for nothing, so the trigger worker schedules it (by=trigger)')
			ok = False
		elif c.waits and c.by not in c.waits:
			by = 'the trigger worker' if c.by == TRIGGER else f'chain {c.by}'
			err(c.record, f'chain {c.index} is scheduled by {by}, which is not among the chains it waits for '
				f'({",".join(map(str, c.waits))})')
			ok = False
	if not ok:
		return
	for c in chains:
		if c.by != TRIGGER:
			t.chains[c.by].schedules.append(c.index)
	ancestors = {}
	for c in chains:
		ancestors[c.index] = set(c.waits).union(*(ancestors[w] for w in c.waits))
	for c in chains:
		if c.loop:
			first = position[c.nodes[0].index][0]
			if first not in ancestors[c.index]:
				err(c.record, f'loop chain {c.index} does not wait (directly or through others) for chain {first}, '
					f'which runs "{c.nodes[0].identifier}" first')
				ok = False
	if not ok:
		return
	roots = [c.index for c in chains if not c.waits]
	if chains and not roots:
		err(t.record, 'no chain starts at the trigger')
		return
	t.inline_chain = roots[-1] if roots else None
	t.roots = roots[:-1]

	# Who gives each node back: the last of the workers that run or write it.
	def before(a, b):
		if a == TRIGGER:
			return b != TRIGGER
		if b == TRIGGER:
			return False
		if a[0] == b[0]:
			return a[1] < b[1]
		return a[0] in ancestors[b[0]]

	def worker_name(w):
		if w == TRIGGER:
			return 'the trigger worker'
		c = t.chains[w[0]]
		return f'chain {w[0]} (the second run of "{c.nodes[0].identifier}")' if c.loop else f'chain {w[0]}'

	owner = {}
	for n in sorted(reach | {t.node.index}):
		candidates = []
		if n == t.node.index:
			candidates.append(TRIGGER)
		if n in position:
			candidates.append(position[n])
		if n in loop_of:
			candidates.append((loop_of[n], 0))
		for source, targets in edges.items():
			if source in loop_of and n in targets and loop_passes[loop_of[source]]:
				candidates.append((loop_of[source], 0))
		candidates = list(dict.fromkeys(candidates))
		last = [w for w in candidates if all(w == o or before(o, w) for o in candidates)]
		if not last:
			c = t.chains[position[n][0]]
			names = ', '.join(worker_name(w) for w in candidates)
			err(c.record, f'node "{ident(n)}" is run or written by {names}, which do not all wait for one of them: '
				f'no single worker can give its lock back')
			ok = False
			continue
		owner[n] = last[0]
	if not ok:
		return
	t.unlock_trigger_node = owner[t.node.index] == TRIGGER

	# Lock sets.
	through_door = {(source, target) for target, into in arrivals.items() for source, blocking in into if blocking != 2}

	def forward_reach(start):
		"""Every node downstream of `start` in this event. A node that this path enters only through walls
		is included but not passed through, even where another path of the event passes it."""
		seen, entered, todo = set(), set(), [start]
		while todo:
			s = todo.pop()
			if s not in passes:
				continue
			for x in edges.get(s, ()):
				seen.add(x)
				if x not in entered and not feedback(s, x) and (s, x) in through_door:
					entered.add(x)
					todo.append(x)
		return seen

	def stated_set(key, derived, must_hold, may_hold, where):
		"""The lock set at `key`: the one the description states, if any (composition_checks compares
		it with what the event must and may hold there), else the derived one."""
		record, given = t.lock_records[key]
		t.stated_locks.append(StatedLocks(record, given, derived, sorted(must_hold), sorted(may_hold), where))
		return given if given is not None else derived

	everything = reach | {t.node.index}
	if not chains:
		t.locks = [t.node.index]
	else:
		t.locks = sorted(everything)
	if 'trigger' in t.lock_records:
		t.locks = stated_set('trigger', t.locks, everything, everything, 'the trigger')
	last_nodes = {c.nodes[-1].index for c in chains if not c.loop}
	for key, (record, _) in t.lock_records.items():
		if key != 'trigger' and key not in last_nodes:
			err(record, f'"{ident(key)}" is not the last node of a chain of {name}: '
				f'inside a chain each node locks the next')
			ok = False
	if not ok:
		return
	for c in chains:
		if c.loop:
			c.passes_on = loop_passes[c.index]
			c.steps = [(c.nodes[0], [], sorted(x for x, w in owner.items() if w == (c.index, 0)))]
			continue
		for place, node in enumerate(c.nodes):
			if place + 1 < len(c.nodes):
				locks = [c.nodes[place + 1].index]
			else:
				reachable = forward_reach(node.index)
				locks = chain_end_locks(m, node.index, edges, passes, reachable)
				if node.index in t.lock_records:
					locks = stated_set(node.index, locks, edges.get(node.index, set()) if node.index in passes else set(),
									   reachable, f'"{node.identifier}"')
			unlocks = sorted(x for x, w in owner.items() if w == (c.index, place))
			c.steps.append((node, locks, unlocks))


def loop_chains_feeding(chain, edges, loop_of):
	"""The loop chains whose runs feed the node that loop chain `chain` runs again: a loop run waits for
	every run of a node that feeds it, the second runs included."""
	node = chain.nodes[0].index
	return {loop_of[s] for s, targets in edges.items() if s in loop_of and node in targets} - {chain.index}


def loop_runs_passing_on(chains, position, loop_of, arrivals, feedback):
	"""Loop chain index -> whether its run can pass events on. A second run sees only what arrives after
	the node's first run: feedback cables, and the cables of loop runs that pass on themselves. When all
	of these end at walls, the run executes but passes nothing on, and writes into none of its receivers
	(so they are given back by their own chains, not held for the loop run)."""
	passing = {}
	for c in chains:
		if not c.loop:
			continue
		node = c.nodes[0].index
		passing[c.index] = any(
			blocking != 2 and (feedback(source, node) or (source in loop_of and passing.get(loop_of[source], False)))
			for source, blocking in arrivals.get(node, []))
	return passing
