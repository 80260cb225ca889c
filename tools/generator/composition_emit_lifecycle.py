"""Printing the lifecycle and the port-value plans (engine/ZelEngineLifecycle.h,
ZelEnginePortValues.h): instance, start and stop tables, maker steps, set-up
runs, update plans, the fire table by identifier and the set-up instances.
The adapters the tables point to are composition_emit_calls'."""

from composition_cpp import c_name
from composition_emit_calls import lifecycle_adapters

LIFECYCLE_KINDS = {'heap': 'Heap', 'identifier': 'Identifier', 'boolean': 'Boolean'}
FINIS = {'finish': 'FinishAndRelease', 'release': 'Release', 'nothing': 'Nothing'}


def instance_tables(m):
	life = m.lifecycle
	out = ['const zel::engine::Instance lifecycleInstances[] = {']
	for n in life.instances:
		cl, cn = n.node_class.lifecycle, c_name(n.node_class.name)
		finish = f'{cn}__finish' if cl.fini == 'finish' else 'nullptr'
		out.append(f'\t{{{n.index}, zel::engine::InstanceKind::{LIFECYCLE_KINDS[cl.kind]}, {cn}__init, '
				   f'zel::engine::FiniKind::{FINIS[cl.fini]}, {finish}}},  // {n.identifier}')
	out += ['\t{0, zel::engine::InstanceKind::Heap, nullptr, zel::engine::FiniKind::Nothing, nullptr},', '};']
	for which in ('start', 'stop'):
		out.append(f'const zel::engine::TriggerStep lifecycle_{which}[] = {{')
		out += [f'\t{{{n.index}, {c_name(n.node_class.name)}__{which}}},' for n in getattr(life, which)]
		out += ['\t{0, nullptr},', '};']
	out.append(f'const uint64_t lifecycleAllNodes[] = {{{", ".join(str(n.index) for n in m.nodes)}}};')
	return out + ['extern const zel::engine::Lifecycle lifecycle = {',
				  f'\t&composition, lifecycleInstances, {len(life.instances)}, lifecycle_start, {len(life.start)}, '
				  f'lifecycle_stop, {len(life.stop)},',
				  f'\tlifecycleAllNodes, {len(m.nodes)},', '};']


def port_value_plans(m):
	life = m.lifecycle
	out = []
	order = sorted(life.makers)
	position = {index: k for k, index in enumerate(order)}
	# Only the setup runs and the update plans point into it: a graph without makers has none.
	if order:
		out.append('const zel::engine::MakerStep makers[] = {')
		for index in order:
			mk = life.makers[index]
			out.append(f'\t{{{mk.node.index}, {mk.output}, {mk.fed_node.index}, {mk.fed_port}, {c_name(mk.node.node_class.name)}__make}},'
					   f'  // {mk.node.identifier} -> {m.port_identifier(mk.fed_node, mk.fed_port)}')
		out += ['\t{},', '};']
	runs = [position[n.index] for n in life.setup_runs]
	out.append(f'const zel::engine::MakerStep *const setupRuns[] = {{{", ".join(f"&makers[{k}]" for k in runs) or "nullptr"}}};')
	for plan in life.plans:
		if plan.makers:
			out.append(f'const zel::engine::MakerStep *const plan{plan.node.index}__makers[] = '
					   f'{{{", ".join(f"&makers[{position[mk.node.index]}]" for mk in plan.makers)}}};')
			out.append(f'const uint64_t plan{plan.node.index}__locks[] = {{{", ".join(map(str, plan.locks))}}};')
	out.append('const zel::engine::UpdatePlan updatePlans[] = {')
	for plan in life.plans:
		n = plan.node.index
		if plan.update:
			out.append(f'\t{{{n}, {c_name(plan.node.node_class.name)}__update, nullptr, 0, nullptr, 0}},')
		else:
			out.append(f'\t{{{n}, nullptr, plan{n}__makers, {len(plan.makers)}, plan{n}__locks, {len(plan.locks)}}},')
	out += ['\t{},', '};', '// Trigger ports, by identifier.', 'const zel::engine::FirePort firePorts[] = {']
	out += [f'\t{{{n.index}, {i}}},  // {m.port_identifier(n, i)}' for n, i in life.fire]
	out += ['\t{},', '};', 'const zel::engine::FireWithValue fireThunks[] = {']
	for i in range(max(m.types) + 1):
		t = m.types.get(i)
		out.append(f'\tnullptr,  // {i}' if t is None or t.is_event else f'\tzel::engine::fireWith<{t.name}>,  // {i}')
	out += ['};', 'const zel::engine::SetupInstance setupInstances[] = {']
	for n in life.setup_instances:
		cn = c_name(n.node_class.name)
		out.append(f'\t{{{n.index}, {cn}__compositionSetPublishedInputPortValue, {cn}__compositionPerformDataOnlyTransmissions}},')
	return out + ['\t{},', '};',
				  'extern const zel::engine::PortValuePlans portValuePlans = {',
				  f'\tupdatePlans, {len(life.plans)}, firePorts, {len(life.fire)}, fireThunks, std::size(fireThunks),',
				  f'\tsetupRuns, {len(runs)}, setupInstances, {len(life.setup_instances)},', '};', '']


def lifecycle_tables(e):
	return ['// Lifecycle: per-class call adapters and the tables the engine walks.'] + lifecycle_adapters(e) + \
		instance_tables(e.m) + port_value_plans(e.m)
