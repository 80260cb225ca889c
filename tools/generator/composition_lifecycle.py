"""The lifecycle of a composition's node instances and its port-value plans.

From the classes' lifecycle records (in their signatures) and the
description's node-level records (instances, start, maker, setup-run,
setup-instance) this derives:
  - the instance, start and stop orders (stop: the start order without the
    classes that have no trigger stop); a fires-on-start class's nodes come
    last in the start order;
  - each maker's re-run plan (the maker, then the makers its output reaches)
    with its lock set (the fed nodes, ascending, without the maker itself);
  - the update table by node index (maker plans and trigger updates);
  - the trigger ports that can be fired by identifier (every trigger port,
    in ascending byte order of the identifier).
"""

from dataclasses import dataclass, field

from composition_model import EntryParameters, Node


@dataclass(eq=False)
class Plan:
	node: Node
	update: EntryParameters = None
	makers: list = field(default_factory=list)
	locks: list = field(default_factory=list)


@dataclass
class LifecyclePlan:
	instances: list = field(default_factory=list)  # nodes in visiting order
	start: list = field(default_factory=list)
	stop: list = field(default_factory=list)
	makers: dict = field(default_factory=dict)  # node index -> Maker
	setup_runs: list = field(default_factory=list)
	plans: list = field(default_factory=list)  # by node index
	fire: list = field(default_factory=list)  # [(node, port index)], by identifier
	setup_instances: list = field(default_factory=list)

	def classes(self):
		"""The lifecycle classes of the instance nodes, by name, sorted."""
		return dict(sorted({n.node_class.name: n.node_class for n in self.instances}.items()))


def derive_lifecycle(builder):
	m = builder.model
	seen = {}
	for r, n in m.instance_records:
		if n.node_class.lifecycle is None:
			builder.error(r, f'node "{n.identifier}" (class {n.node_class.name}) has no lifecycle class')
		elif n.index in seen:
			builder.error(r, f'node "{n.identifier}" is listed twice')
		seen[n.index] = n
	# Nodes without a lifecycle class are reported above; the derivation goes on without them.
	instance_nodes = [n for _, n in m.instance_records if n.node_class.lifecycle is not None]
	for n in m.nodes:
		if n.node_class.lifecycle is not None and n.index not in seen and m.instance_records:
			builder.error(m.instance_records[-1][0], f'stateful node "{n.identifier}" is missing from the instances')
	start = []
	fired_at = None
	for r, n in m.start_records:
		life = n.node_class.lifecycle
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
	stop = [n for n in start if n.node_class.lifecycle.stop is not None]
	makers = m.makers
	ran = set()
	for r, n in m.setup_run_records:
		if n.index not in makers:
			builder.error(r, f'node "{n.identifier}" is not a maker')
		ran.add(n.index)
	for index, mk in makers.items():
		if m.setup_run_records and index not in ran:
			builder.error(mk.record, f'maker "{mk.node.identifier}" never runs at set-up')
	plans = {}
	for index, mk in sorted(makers.items()):
		chain = [mk]
		while chain[-1].fed_node.index in makers and makers[chain[-1].fed_node.index] not in chain:
			chain.append(makers[chain[-1].fed_node.index])
		locks = sorted({c.fed_node.index for c in chain} - {index})
		plans[index] = Plan(mk.node, makers=chain, locks=locks)
	for n in instance_nodes:
		life = n.node_class.lifecycle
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
	m.lifecycle = LifecyclePlan(instance_nodes, start, stop, makers, [n for _, n in m.setup_run_records],
								[plans[k] for k in sorted(plans)], [(n, i) for _, n, i in fire],
								[n for _, n in m.setup_instance_records])

