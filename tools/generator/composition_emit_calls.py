"""Printing the calls of classes: the execute adapter of each class a chain
runs, the published inputs' data-only run, the lifecycle adapters (init,
finish, trigger start, stop and update) and the makers' runs.

Every adapter reads its arguments in the order of the class's call
convention (composition_model: NodeClass.calls) and passes them on in that
order; nothing here decides what a class takes.
"""

from composition_cpp import c_name

# How a call adapter reads each argument: in an execute adapter from the node's run (a NodeRun), in a
# lifecycle adapter or a maker from the node's context; {t} is the port's type, {c} the parameter's C type.
RUN_READS = {'value': '\t{t} in{i} = node.in<{t}>({i});', 'in-flag': '\tbool in{i}Event = node.inEvent({i});',
			 'out': '\t{t} *out{i} = node.out<{t}>({i});', 'trigger': '\tauto trigger{i} = node.trigger<{c}>({i});'}
CONTEXT_READS = {'value': '\t{t} in{i} = zel::engine::portValue<{t}>(nodeContext, {i});',
				 'in-flag': '\tbool in{i}Event = zel::engine::portEvent(nodeContext, {i});',
				 'out': '\t{t} *out{i} = static_cast<{t} *>(zel::engine::portData(nodeContext, {i}));',
				 'trigger': '\tauto trigger{i} = zel::engine::portTrigger<{c}>(nodeContext, {i});'}
ARGUMENTS = {'state': 'instance.state()', 'value': 'in{i}', 'in-flag': 'in{i}Event', 'out': 'out{i}', 'out-flag': '&out{i}Event',
			 'trigger': 'trigger{i}'}


def call_arguments(call, reads, slot, slot_lines=(), values_first=False):
	"""Lines that read the arguments of `call` by `reads` (the values first, in port order, when
	`values_first`), the arguments in order (the slot passed as `slot`, read by `slot_lines`), and
	the outputs whose flags the class raises (each read as false, then reported)."""
	values, lines, args, flags = [], [], [], []
	for p in call.parameters:
		i = p.port_index
		args.append(slot if p.role == 'slot' else ARGUMENTS[p.role].format(i=i))
		if p.role in reads:
			line = reads[p.role].format(t=p.port.type.name, c=p.c_type, i=i)
			(values if values_first and p.role in ('value', 'in-flag') else lines).append((i, line))
		elif p.role == 'out-flag':
			lines.append((i, f'\tbool out{i}Event = false;'))
			flags.append(i)
	ordered = [line for _, line in sorted(values, key=lambda v: v[0])] + [line for _, line in lines]
	has_slot = any(p.role == 'slot' for p in call.parameters)
	return (list(slot_lines) if has_slot else []) + ordered, args, flags


def run_arguments(cls, call):
	"""Lines that read the arguments of `call` from `node` (a NodeRun), the arguments in order, and
	the outputs whose flags the class raises."""
	place = 'LastParameter' if cls.slot_last else 'FirstParameter'
	return call_arguments(call, RUN_READS, 'slot', [f'\tauto slot = node.instance<zel::engine::{place}<decltype(&{call.function})>::type>();'])


def context_arguments(call):
	"""Lines that read the arguments of `call` from `nodeContext` (the values in port order), the
	arguments in order, and the outputs whose flags the class raises. The slot is the adapter's own."""
	reads, args, flags = call_arguments(call, CONTEXT_READS, f'static_cast<zel::engine::FirstParameter<decltype(&{call.function})>::type>(slot)',
										values_first=True)
	return reads or ['\t(void)nodeContext;'], args, flags


def class_execute(e, cls):
	"""The execute adapter of a class a chain runs: its event function over one node's ports."""
	cn = c_name(cls.name)
	call = cls.calls['event']
	instance = cls.subcomposition is not None
	names = 'compositionState, uint64_t nodeIndex, uint64_t eventId, uint64_t chainIndex' if instance else \
		'compositionState, uint64_t nodeIndex, uint64_t, uint64_t'
	body = [f'bool {cn}__execute(CompositionState *{names})', '{',
			'\tzel::engine::NodeRun node(compositionState, composition, nodeIndex);',
			'\tif (!node.hit())', '\t\treturn false;']
	if instance:
		body.append('\tzel::engine::InstanceRun instance(compositionState, composition, nodeIndex, eventId, chainIndex);')
	# The published inputs of a subcomposition report no execution of their own.
	quiet = e.is_child and cls is e.m.frame.inputs.node_class
	if not quiet:
		body.append('\tnode.started();')
	lines, args, flags = run_arguments(cls, call)
	body += lines
	body.append(f'\tnode.call([&] {{ {call.function}({", ".join(args)}); }});')
	body += [f'\tnode.setOutEvent({i}, out{i}Event);' for i in flags]
	body += [f'\treturn node.finish({"false" if quiet else ""});', '}']
	return body


def published_inputs_run(e):
	"""PublishedInputs' class over its stored inputs, without the hit test or telemetry (the data-only push)."""
	f = e.m.frame
	cls = f.inputs.node_class
	call = cls.calls['event']
	body = [f'void {f.inputs.identifier}__runClass(CompositionState *compositionState)', '{',
			f'\tzel::engine::NodeRun node(compositionState, composition, {f.inputs.index});']
	reads, args, flags = run_arguments(cls, call)
	body += reads
	body.append(f'\tnode.call([&] {{ {call.function}({", ".join(args)}); }});')
	body += [f'\tnode.setOutEvent({i}, out{i}Event);' for i in flags]
	return body + ['\tnode.finish(false);', '}']


def slot_adapter(cls, suffix, call):
	reads, args, _ = context_arguments(call)
	return [f'void {c_name(cls.name)}__{suffix}(CompositionState *compositionState, NodeContext *nodeContext, void *slot)', '{',
			*reads, f'\tzel::engine::withCompositionState(compositionState, [&] {{ {call.function}({", ".join(args)}); }});', '}']


def lifecycle_adapters(e):
	"""Per lifecycle class its init and its slot's adapters; per maker class its run."""
	out = []
	for name, cls in e.m.lifecycle.classes().items():
		cn, init = c_name(name), cls.calls['init']
		reads, args, _ = context_arguments(init)
		out += [f'void {cn}__init(CompositionState *compositionState, NodeContext *nodeContext, void *result)', '{', *reads,
				'\tzel::engine::withCompositionState(compositionState, [&] {',
				f'\t\tauto datum = {init.function}({", ".join(args)});',
				'\t\tstatic_assert(sizeof(datum) <= sizeof(uint64_t));',
				'\t\tmemcpy(result, &datum, sizeof(datum));', '\t});', '}']
		for which in ('finish', 'start', 'stop', 'update'):
			if which in cls.calls:
				out += slot_adapter(cls, which, cls.calls[which])
	for name, cls in e.maker_classes.items():
		call = cls.calls['event']
		reads, args, flags = context_arguments(call)
		out += [f'void {c_name(name)}__make(CompositionState *compositionState, NodeContext *nodeContext)', '{', *reads,
				f'\tzel::engine::withCompositionState(compositionState, [&] {{ {call.function}({", ".join(args)}); }});']
		out += [f'\tzel::engine::setPortEvent(nodeContext, {o}, out{o}Event);' for o in flags]
		out.append('}')
	return out



def prototypes(calls):
	"""The C declarations of the entry points `calls`, in one extern "C" block."""
	return ['extern "C" {', *(f'{call.prototype()};' for call in calls), '}']


def entry_declarations(e):
	"""The declarations of every class entry point the generated code calls, as the classes' call
	convention gives them: the same declarations the classes' own code is compiled against (its
	family's generated header), so an entry point that differs from its signature does not compile."""
	calls = [call for _, call in e.m.called_entry_points()]
	if not calls:
		return []
	return ['', '// The class entry points the code below calls, as their signatures give them.'] + prototypes(calls)
