"""The event rules: what one trigger's event reaches, and its chains.

From the cables and the chain records of one trigger, and from where its
event starts (an EventStart: the trigger port's cables, or what a
subcomposition's frame gives its run), this derives, and checks against what
the description states:
  - the reach: every node the event arrives at. A node reached only through
    wall inputs belongs to the event but passes nothing on; trigger ports
    never carry the event on (they start events of their own);
  - the position of each node (chain index, place in the chain), feedback
    cables (those that run to a node at or before their source) and the loop
    chains that re-run their targets;
  - each chain's wait list (the chains whose nodes feed it), its linearity,
    the root chains, the inline chain (the highest-index root) and which
    chain schedules which;
  - who unlocks each node: of the workers that run a node or write into it
    (its own chain, its loop run, the loop runs that feed it, the trigger
    worker for the trigger node), the one that comes last. A loop run's
    receivers therefore stay held until that run has transmitted;
  - the lock sets: the trigger takes the whole reach in one ascending call,
    so every later lock of the event is a re-entrant no-op. A set given in
    the description is used as given; what it must and may hold is kept
    beside it for composition_checks. Where the trigger locks nothing (a
    subcomposition's run), a chain's last node locks just the nodes it feeds.

Each step reports only what keeps it from deriving, and the derivation of a
trigger stops at the first step that cannot go on.
"""

from dataclasses import dataclass, field

from composition_model import TRIGGER, EventStart, StatedLocks, Trigger


def derive_events(builder):
	frame = builder.model.frame
	for t in builder.model.triggers:
		start = frame.event_start(t) if frame is not None else None
		derive_trigger(builder, t, start or EventStart(list(t.node.outputs.get(t.port_index, []))))


@dataclass
class Event:
	"""One trigger's event as the derivation sees it, filled in step by step."""
	trigger: Trigger
	start: EventStart
	nodes: list  # the model's nodes, by index
	reach: set = field(default_factory=set)  # the nodes it arrives at
	passes: set = field(default_factory=set)  # the nodes it arrives at through a door or a plain input
	edges: dict = field(default_factory=dict)  # source node (TRIGGER for the trigger) -> the nodes it feeds
	arrivals: dict = field(default_factory=dict)  # node -> [(source, blocking of the input)]
	position: dict = field(default_factory=dict)  # node -> (chain index, place) of its first run
	loop_of: dict = field(default_factory=dict)  # node -> its loop chain
	ancestors: dict = field(default_factory=dict)  # chain -> every chain it waits for, directly or through others
	loop_passes: dict = field(default_factory=dict)  # loop chain -> whether its run passes events on
	owner: dict = field(default_factory=dict)  # node -> the worker that gives it back

	def chains(self):
		t = self.trigger
		return [t.chains[i] for i in range(t.chain_count)]

	def feedback(self, source, target):
		return source != TRIGGER and self.position[source] >= self.position[target]


def derive_trigger(builder, t, start):
	event = Event(t, start, builder.model.nodes)
	follow_cables(builder, event)
	for step in (place_chains, check_feedback, check_linear, derive_waits, derive_schedule, derive_owners, derive_locks):
		if not step(builder, event):
			return


def outputs_of(event, node):
	"""A node's cables by output port, with those the event's start adds."""
	extra = event.start.extra.get(node.index)
	return {**node.outputs, **extra} if extra else node.outputs


def follow_cables(builder, event):
	"""The reach, the edges and the arrivals; whether the trigger node is reached again (checked)."""
	t = event.trigger
	t.cables = list(t.node.outputs.get(t.port_index, []))
	work = [(TRIGGER, c) for c in event.start.cables]
	while work:
		source, cable = work.pop()
		target = cable.target
		event.edges.setdefault(source, set()).add(target.index)
		event.reach.add(target.index)
		blocking = target.node_class.ports[cable.target_port].blocking
		event.arrivals.setdefault(target.index, []).append((source, blocking))
		if blocking != 2 and target.index not in event.passes:
			event.passes.add(target.index)
			for port_index, cables in sorted(outputs_of(event, target).items()):
				if target.node_class.ports[port_index].direction == 'out':
					work.extend((target.index, c) for c in cables)
	t.reach = sorted(event.reach)
	t.reached_again = t.node.index in event.reach
	if t.reached_again != t.given_reached_again:
		builder.error(t.record, f'the event {"reaches" if t.reached_again else "does not reach"} the trigger node again; '
					  f'{"add" if t.reached_again else "remove"} "reached-again"')


def place_chains(builder, event):
	"""The chains numbered from 0, each reached node in exactly one ordinary chain (its first run) and
	at most one loop chain (its second)."""
	t, err = event.trigger, builder.error
	if len(t.chains) != t.chain_count:
		err(t.record, f'chains={t.chain_count} but {len(t.chains)} chain records are given')
		return False
	missing = [i for i in range(t.chain_count) if i not in t.chains]
	if missing:
		err(t.record, f'chain {missing[0]} is missing (chains are numbered from 0)')
		return False
	ok = True
	for c in event.chains():
		if c.loop:
			continue
		for place, node in enumerate(c.nodes):
			if node.index in event.position:
				err(c.record, f'node "{node.identifier}" is already in chain {event.position[node.index][0]}')
				ok = False
			elif node.index not in event.reach:
				err(c.record, f'node "{node.identifier}" is not reached by the event')
				ok = False
			event.position[node.index] = (c.index, place)
	for c in event.chains():
		if c.loop:
			node = c.nodes[0]
			if node.index not in event.position:
				err(c.record, f'loop node "{node.identifier}" has no first run in an ordinary chain')
				ok = False
			elif node.index in event.loop_of:
				err(c.record, f'node "{node.identifier}" already has loop chain {event.loop_of[node.index]}')
				ok = False
			event.loop_of[node.index] = c.index
	for n in sorted(event.reach - set(event.position)):
		err(t.record, f'node "{event.nodes[n].identifier}" that the event reaches is in no chain')
		ok = False
	return ok


def check_feedback(builder, event):
	"""Every cable that runs back (to a node at or before its source) ends at a node with a loop chain."""
	ok, ident = True, lambda i: event.nodes[i].identifier  # noqa: E731
	for source, targets in sorted(event.edges.items()):
		for target in sorted(targets):
			if event.feedback(source, target) and target not in event.loop_of:
				c = event.trigger.chains[event.position[source][0]]
				builder.error(c.record, f'the cable from "{ident(source)}" back to "{ident(target)}" is feedback, '
							  f'but "{ident(target)}" has no loop chain')
				ok = False
	return ok


def check_linear(builder, event):
	"""Inside an ordinary chain each node feeds (forward) only the next one."""
	ok, ident = True, lambda i: event.nodes[i].identifier  # noqa: E731
	forward = {s: {x for x in ts if not event.feedback(s, x)} for s, ts in event.edges.items()}
	for c in event.chains():
		if c.loop:
			continue
		for here, after in zip(c.nodes, c.nodes[1:]):
			targets = forward.get(here.index, set()) if here.index in event.passes else set()
			if targets != {after.index}:
				fed = ', '.join(f'"{ident(x)}"' for x in sorted(targets)) or 'nothing'
				builder.error(c.record, f'chain {c.index} is not linear: "{here.identifier}" feeds {fed}, '
							  f'not only the next node "{after.identifier}"')
				ok = False
	return ok


def derive_waits(builder, event):
	"""Each chain's wait list (checked against a stated one), which must precede it and include the
	chain that schedules it (the trigger worker for a chain that waits for nothing)."""
	ok, err = True, builder.error
	for c in event.chains():
		members = {n.index for n in c.nodes}
		waits = set()
		for source, targets in event.edges.items():
			if source == TRIGGER:
				continue
			for target in targets & members:
				if c.loop or not event.feedback(source, target):
					waits.add(event.position[source][0])
		if c.loop:
			waits |= loop_chains_feeding(c, event.edges, event.loop_of)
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
	return ok


def derive_schedule(builder, event):
	"""Which chain schedules which, the root chains and the inline chain; a loop chain waits (directly
	or through others) for the chain of its node's first run."""
	t, ok = event.trigger, True
	chains = event.chains()
	for c in chains:
		if c.by != TRIGGER:
			t.chains[c.by].schedules.append(c.index)
	for c in chains:
		event.ancestors[c.index] = set(c.waits).union(*(event.ancestors[w] for w in c.waits))
	for c in chains:
		if c.loop:
			first = event.position[c.nodes[0].index][0]
			if first not in event.ancestors[c.index]:
				builder.error(c.record, f'loop chain {c.index} does not wait (directly or through others) for chain {first}, '
							  f'which runs "{c.nodes[0].identifier}" first')
				ok = False
	if not ok:
		return False
	roots = [c.index for c in chains if not c.waits]
	if chains and not roots:
		builder.error(t.record, 'no chain starts at the trigger')
		return False
	t.inline_chain = roots[-1] if roots else None
	t.roots = roots[:-1]
	return True


def derive_owners(builder, event):
	"""Who gives each node back: the last of the workers that run or write it."""
	t, ok = event.trigger, True
	event.loop_passes = loop_runs_passing_on(event)

	def before(a, b):
		if a == TRIGGER:
			return b != TRIGGER
		if b == TRIGGER:
			return False
		if a[0] == b[0]:
			return a[1] < b[1]
		return a[0] in event.ancestors[b[0]]

	def worker_name(w):
		if w == TRIGGER:
			return 'the trigger worker'
		c = t.chains[w[0]]
		return f'chain {w[0]} (the second run of "{c.nodes[0].identifier}")' if c.loop else f'chain {w[0]}'

	for n in sorted(event.reach | {t.node.index}):
		candidates = []
		if n == t.node.index:
			candidates.append(TRIGGER)
		if n in event.position:
			candidates.append(event.position[n])
		if n in event.loop_of:
			candidates.append((event.loop_of[n], 0))
		for source, targets in event.edges.items():
			if source in event.loop_of and n in targets and event.loop_passes[event.loop_of[source]]:
				candidates.append((event.loop_of[source], 0))
		candidates = list(dict.fromkeys(candidates))
		last = [w for w in candidates if all(w == o or before(o, w) for o in candidates)]
		if not last:
			c = t.chains[event.position[n][0]]
			names = ', '.join(worker_name(w) for w in candidates)
			builder.error(c.record, f'node "{event.nodes[n].identifier}" is run or written by {names}, which do not all '
						  f'wait for one of them: no single worker can give its lock back')
			ok = False
			continue
		event.owner[n] = last[0]
	if ok:
		t.unlock_trigger_node = event.owner[t.node.index] == TRIGGER
	return ok


def derive_locks(builder, event):
	"""The lock sets at the trigger and at each chain step, and each step's unlocks."""
	t, m = event.trigger, builder.model
	name = m.port_identifier(t.node, t.port_index)
	through_door = {(source, target) for target, into in event.arrivals.items() for source, blocking in into if blocking != 2}

	def forward_reach(start):
		"""Every node downstream of `start` in this event. A node that this path enters only through walls
		is included but not passed through, even where another path of the event passes it."""
		seen, entered, todo = set(), set(), [start]
		while todo:
			s = todo.pop()
			if s not in event.passes:
				continue
			for x in event.edges.get(s, ()):
				seen.add(x)
				if x not in entered and not event.feedback(s, x) and (s, x) in through_door:
					entered.add(x)
					todo.append(x)
		return seen

	def stated_set(key, derived, must_hold, may_hold, where):
		"""The lock set at `key`: the one the description states, if any (composition_checks compares
		it with what the event must and may hold there), else the derived one."""
		record, given = t.lock_records[key]
		t.stated_locks.append(StatedLocks(record, given, derived, sorted(must_hold), sorted(may_hold), where))
		return given if given is not None else derived

	def unlocks(worker):
		return sorted(x for x, w in event.owner.items() if w == worker and x not in event.start.kept)

	chains = event.chains()
	everything = event.reach | {t.node.index}
	t.locks = sorted(everything) if chains else [t.node.index]
	if 'trigger' in t.lock_records:
		t.locks = stated_set('trigger', t.locks, everything, everything, 'the trigger')
	last_nodes = {c.nodes[-1].index for c in chains if not c.loop}
	ok = True
	for key, (record, _) in t.lock_records.items():
		if key != 'trigger' and key not in last_nodes:
			builder.error(record, f'"{event.nodes[key].identifier}" is not the last node of a chain of {name}: '
						  f'inside a chain each node locks the next')
			ok = False
	if not ok:
		return False
	for c in chains:
		if c.loop:
			c.passes_on = event.loop_passes[c.index]
			c.steps = [(c.nodes[0], [], unlocks((c.index, 0)))]
			continue
		for place, node in enumerate(c.nodes):
			if place + 1 < len(c.nodes):
				locks = [c.nodes[place + 1].index]
			else:
				reachable = forward_reach(node.index)
				feeds = event.edges.get(node.index, set()) if node.index in event.passes else set()
				locks = sorted(feeds) if event.start.own_locks_only else sorted(reachable)
				if node.index in t.lock_records:
					locks = stated_set(node.index, locks, feeds, reachable, f'"{node.identifier}"')
			c.steps.append((node, locks, unlocks((c.index, place))))
	return True


def loop_chains_feeding(chain, edges, loop_of):
	"""The loop chains whose runs feed the node that loop chain `chain` runs again: a loop run waits for
	every run of a node that feeds it, the second runs included."""
	node = chain.nodes[0].index
	return {loop_of[s] for s, targets in edges.items() if s in loop_of and node in targets} - {chain.index}


def loop_runs_passing_on(event):
	"""Loop chain index -> whether its run can pass events on. A second run sees only what arrives after
	the node's first run: feedback cables, and the cables of loop runs that pass on themselves. When all
	of these end at walls, the run executes but passes nothing on, and writes into none of its receivers
	(so they are given back by their own chains, not held for the loop run)."""
	passing = {}
	for c in event.chains():
		if not c.loop:
			continue
		node = c.nodes[0].index
		passing[c.index] = any(
			blocking != 2 and (event.feedback(source, node) or (source in event.loop_of and passing.get(event.loop_of[source], False)))
			for source, blocking in event.arrivals.get(node, []))
	return passing
