"""Printing the graph's tables (engine/ZelEngineTables.h): type rows, class
signatures, every port once (identifier and initial JSON), cables by source
output, node rows and the composition record the engine walks."""

from composition_cpp import c_bool, c_string

DIRECTIONS = {'in': 'Input', 'out': 'Output', 'trigger': 'Trigger'}
INSTANCE_DATA = {'none': 'None', 'object': 'Object', 'scalar': 'Scalar'}


def cable_row(m, c):
	return f'\t{{{c.target.index}, {c.target_port}, {c_bool(c.carries_data)}}},  // {m.port_identifier(c.target, c.target_port)}'


def type_rows(m):
	out = ['const zel::engine::TypeOps types[] = {']
	for i in range(max(m.types) + 1):
		ty = m.types.get(i)
		if ty is None or ty.is_event:
			out.append(f'\tzel::engine::eventOnlyTypeOps,  // {i}')
		else:
			n = ty.name
			ops = f'zel::engine::makeTypeOps<{n}, {n}_retain, {n}_release, {n}_getSummary, {n}_getString, {n}_makeFromJson>({c_string(n)})'
			if ty.interprocess:
				ops = f'zel::engine::withInterprocessString<{n}, {n}_getInterprocessString>({ops})'
			out.append(f'\t{ops},  // {i}')
	return out + ['};', '']


def class_rows(e):
	out = ['// Class signatures: the ports of each class in order, "refresh" first.']
	for k, cls in enumerate(e.classes):
		out.append(f'const zel::engine::PortSignature class{k}__ports[] = {{  // {cls.name}')
		for p in cls.ports:
			blocking = p.blocking if p.direction == 'in' else -1
			out.append(f'\t{{{c_string(p.name)}, zel::engine::Direction::{DIRECTIONS[p.direction]}, {p.type_index}, {blocking}}},')
		out.append('};')
	out.append('const zel::engine::NodeClass classes[] = {')
	for k, cls in enumerate(e.classes):
		sub = cls.subcomposition
		out.append(f'\t{{{c_string(cls.name)}, class{k}__ports, std::size(class{k}__ports), '
				   f'zel::engine::InstanceData::{INSTANCE_DATA[cls.instance]}, {c_bool(sub)}, {sub.outputs if sub else 0}, '
				   f'{sub.registration if sub else "nullptr"}}},')
	return out + ['};', '']


def port_rows(m):
	"""The port rows, and the first row of each node by index."""
	out = ['// Every port of the graph once, in node and port order: identifier and initial JSON text.',
		   'const zel::engine::PortRow ports[] = {']
	first_port, position = {}, 0
	for n in m.nodes:
		first_port[n.index] = position
		out.append(f'\t// {n.index}: {n.identifier} ({n.node_class.name})')
		for i in range(len(n.node_class.ports)):
			out.append(f'\t{{{c_string(m.port_identifier(n, i))}, {c_string(n.values.get(i, ""))}}},')
			position += 1
	return out + ['};', ''], first_port


def cable_rows(m):
	out = ['// Cables by source output, in cable order.']
	for n in m.nodes:
		outputs = [i for i, p in enumerate(n.node_class.ports) if p.direction == 'out']
		for i in outputs:
			if n.outputs.get(i):
				out.append(f'const zel::engine::Cable {n.identifier}__{n.node_class.ports[i].name}__cables[] = {{')
				out += [cable_row(m, c) for c in n.outputs[i]]
				out.append('};')
		if outputs:
			out.append(f'const zel::engine::Output {n.identifier}__outputs[] = {{')
			for i in outputs:
				cables = n.outputs.get(i, [])
				array = f'{n.identifier}__{n.node_class.ports[i].name}__cables' if cables else 'nullptr'
				out.append(f'\t{{{i}, {array}, {len(cables)}}},')
			out.append('};')
	return out


def node_rows(e, first_port):
	out = ['const zel::engine::Node nodes[] = {']
	for n in e.m.nodes:
		has_outputs = any(p.direction == 'out' for p in n.node_class.ports)
		outputs = f'{n.identifier}__outputs, std::size({n.identifier}__outputs)' if has_outputs else 'nullptr, 0'
		out.append(f'\t{{{c_string(n.identifier)}, &classes[{e.class_index[n.node_class.name]}], {first_port[n.index]}, '
				   f'{outputs}}},  // {n.index}')
	return out + ['};', '']


def composition_record(e):
	m = e.m
	return ['void zelFreeChainWorkerContext(void *chainWorkerContext)', '{',
			'\tzel::engine::freeChainWorkerContext(chainWorkerContext);', '}', '',
			'extern const zel::engine::Composition composition = {',
			f'\t{c_string(m.prefix)}, {c_string(m.key)}, {c_string(m.identifier)}, {c_bool(e.is_child)}, '
			f'{c_string(m.queue_prefix)},',
			'\ttypes, std::size(types), nodes, std::size(nodes), ports, std::size(ports),',
			f'\t{m.prefix}__compositionCreateContextForNode, {m.prefix}__compositionSetPortValue, '
			f'{m.prefix}__compositionGetPortValue,',
			f'\t{m.prefix}__compositionFireTriggerPortEvent, {m.prefix}__compositionReleasePortData,',
			'\tzelFreeChainWorkerContext, &boundRuntimeState,', '};', '']


def tables(e):
	ports, first_port = port_rows(e.m)
	return type_rows(e.m) + class_rows(e) + ports + cable_rows(e.m) + node_rows(e, first_port) + composition_record(e)
