"""The stable text form of what the generator derived (--print-model), for review.
Nodes are named by identifier, never by index."""


def names(nodes):
	return ','.join(nodes) or '-'


def describe(m):
	ident = lambda i: m.nodes[i].identifier  # noqa: E731
	lines = [f'composition {m.identifier} prefix={m.prefix} namespace={m.namespace}']
	for t in m.triggers:
		lines.append(f'trigger {m.port_identifier(t.node, t.port_index)} locks={names(map(ident, t.locks))} '
					 f'reached-again={int(t.reached_again)} inline={t.inline_chain} roots={",".join(map(str, t.roots))}')
		for c in sorted(t.chains.values(), key=lambda c: c.index):
			loop = (' loop passes-on' if c.passes_on else ' loop passes-nothing') if c.loop else ''
			lines.append(f'  chain {c.index}{loop} waits={",".join(map(str, c.waits)) or "-"} '
						 f'schedules={",".join(map(str, c.schedules)) or "-"}')
			for node, locks, unlocks in c.steps:
				lines.append(f'    {node.identifier} lock={names(map(ident, locks))} unlock={names(map(ident, unlocks))}')
	for cable in m.frame.reached_dead_ends() if m.frame else []:
		lines.append(f'dead-end {m.port_identifier(cable.source, cable.source_port)} reaches no port; '
					 f'the run ends after it at {cable.target.identifier}')
	if m.frame:
		frame = (m.frame.inputs_trigger, m.frame.inputs, m.frame.manual, m.frame.outputs)
		impure = sorted({n.node_class.name for n in m.nodes if not n.node_class.pure and n not in frame})
		lines.append('run repeatable' if m.frame.repeatable else f'run not-repeatable impure={names(impure)}')
	life = m.lifecycle
	for plan in life.plans:
		what = 'update' if plan.update else 'makers=' + names(mk.node.identifier for mk in plan.makers)
		lines.append(f'plan {plan.node.identifier} {what} locks={names(map(ident, plan.locks))}')
	return '\n'.join(lines) + '\n'
