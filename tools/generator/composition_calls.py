"""The node call convention: how generated code calls a class, computed once
per class from its signature (composition_model reads it into
NodeClass.calls when a signature is complete); every backend that calls or
declares an entry point reads it.

The event function takes, in order: the slot (unless the class takes it
last), then for each port after refresh, in port order, an input's value (a
data input) and its event flag (when the class takes it), an output's
pointer (a data output) and flag pointer (when the class reports it), a
trigger port's function; then the slot with `slot=last`. A subcomposition
class takes the composition state first, then every input's value and flag,
then every output's pointer and flag pointer. The lifecycle's entry points
take the slot first (init takes none and returns the datum), then the values
and trigger functions their records name.
"""

from dataclasses import dataclass

from composition_records import IDENT, Record

# C types of the instance-data slot and of a new datum, by lifecycle kind.
SLOT_C_TYPES = {'heap': 'void **', 'identifier': 'uint64_t *', 'boolean': 'bool *'}
DATUM_C_TYPES = {'heap': 'void *', 'identifier': 'uint64_t', 'boolean': 'bool'}
CPP_KEYWORDS = frozenset(
	'alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t char16_t char32_t class '
	'compl concept const consteval constexpr constinit const_cast continue co_await co_return co_yield decltype '
	'default delete do double dynamic_cast else enum explicit export extern false float for friend goto if inline '
	'int long mutable namespace new noexcept not not_eq nullptr operator or or_eq private protected public register '
	'reinterpret_cast requires return short signed sizeof static static_assert static_cast struct switch template '
	'this thread_local throw true try typedef typeid typename union unsigned using virtual void volatile wchar_t '
	'while xor xor_eq'.split())


@dataclass(frozen=True)
class Parameter:
	"""One parameter of an entry point.

	role: 'state' (the composition state), 'slot' (the instance-data slot), 'value' (an input's value),
	'in-flag' (an input's event flag), 'out' (an output's pointer), 'out-flag' (an output's flag pointer)
	or 'trigger' (a trigger port's function); port_index and port name the port (None for state and
	slot); c_type is its C type; name is a parameter name for declarations (the port's name, with
	"Event" added for a flag), unique in its entry point."""
	role: str
	port_index: int
	port: object  # composition_model.Port
	c_type: str
	name: str

	def declaration(self, name=None):
		"""The parameter as C declares it, named `name` (default: its own name)."""
		return c_declaration(self.c_type, self.name if name is None else name)


@dataclass
class Call:
	"""One entry point of a class: its function, the signature record that names it, its C result
	type and its parameters in order."""
	which: str  # 'event', 'init', 'finish', 'start', 'stop' or 'update'
	function: str
	record: Record
	result: str
	parameters: list

	def prototype(self, name=lambda parameter: parameter.name, prefix=''):
		"""The C declaration of the entry point, each parameter named by `name` and led by `prefix` (an
		attribute), without the ";"."""
		params = ', '.join(prefix + p.declaration(name(p)) for p in self.parameters) or 'void'
		return f'{self.result}{"" if self.result.endswith("*") else " "}{self.function}({params})'

	def flagged_inputs(self):
		"""The input port indices whose event flags the entry point takes, in order."""
		return [p.port_index for p in self.parameters if p.role == 'in-flag']

	def flagged_outputs(self):
		"""The output port indices whose event flags the entry point reports, in order."""
		return [p.port_index for p in self.parameters if p.role == 'out-flag']


def c_declaration(c_type, name):
	"""`name` declared with `c_type` ("ZelReal *" and "x" give "ZelReal *x"; a function pointer type
	"void (*)(ZelReal)" gives "void (*x)(ZelReal)")."""
	if '(*)' in c_type:
		return c_type.replace('(*)', f'(*{name})', 1)
	return f'{c_type}{name}' if c_type.endswith('*') else f'{c_type} {name}'


def trigger_c_type(port):
	return 'void (*)(void)' if port.type.is_event else f'void (*)({port.type.name})'


def _port_parameters(ports, indices, flags):
	"""The parameters that carry ports `indices` of `ports`, in that order, with the event flags of
	the ports that take theirs (`flags` "own"), of every port ("all") or of none ("none")."""
	out = []
	for i in indices:
		p = ports[i]
		flag = flags == 'all' or (flags == 'own' and p.event_param)
		if p.direction == 'in':
			if not p.type.is_event:
				out.append(('value', i, p, p.type.name, p.name))
			if flag:
				out.append(('in-flag', i, p, 'bool', p.name + 'Event'))
		elif p.direction == 'out':
			if not p.type.is_event:
				out.append(('out', i, p, f'{p.type.name} *', p.name))
			if flag:
				out.append(('out-flag', i, p, 'bool *', p.name + 'Event'))
		else:
			out.append(('trigger', i, p, trigger_c_type(p), p.name))
	return out


def _parameters(rows):
	"""Parameters from (role, port index, port, C type, wanted name) rows, their names made valid C
	identifiers, unique within the entry point ("p<k>" for one that is not, k its position)."""
	names = [n if IDENT.match(n) and n not in CPP_KEYWORDS else None for *_, n in rows]
	seen = {}
	for n in names:
		seen[n] = seen.get(n, 0) + 1
	return [Parameter(role, i, port, c_type, n if n is not None and seen[n] == 1 else f'p{k}')
			for k, ((role, i, port, c_type, _), n) in enumerate(zip(rows, names))]


def slot_c_type(cls):
	"""The C type of a stateful class's slot: by its lifecycle's kind; without a lifecycle, a counted
	datum's for instance=object and a number's for instance=scalar."""
	if cls.lifecycle is not None:
		return SLOT_C_TYPES[cls.lifecycle.kind]
	return SLOT_C_TYPES['heap' if cls.instance == 'object' else 'identifier']


def subcomposition_event(function, record, inputs, outputs):
	"""A subcomposition's node event: the composition state, then each published input's value and
	event flag, then each published output's pointer and flag pointer. `inputs` and `outputs` are
	(port index, Port) pairs: the class's ports in a parent, the frame's in the subcomposition."""
	rows = [('state', None, None, 'CompositionState *', 'compositionState')]
	for i, p in inputs:
		rows += [('value', i, p, p.type.name, p.name)] if not p.type.is_event else []
		rows.append(('in-flag', i, p, 'bool', p.name + 'Event'))
	for i, p in outputs:
		rows += [('out', i, p, f'{p.type.name} *', p.name)] if not p.type.is_event else []
		rows.append(('out-flag', i, p, 'bool *', p.name + 'Event'))
	return Call('event', function, record, 'void', _parameters(rows))


def class_calls(cls):
	"""The entry points of `cls`, by kind (see NodeClass.calls)."""
	ports = cls.ports
	indices = range(1, len(ports))
	if cls.subcomposition is not None:
		# Its ports all carry data (composition_frame checks the classes its nodes use).
		ins = [(i, ports[i]) for i in indices if ports[i].direction == 'in']
		outs = [(i, ports[i]) for i in indices if ports[i].direction != 'in']
		return {'event': subcomposition_event(cls.entry, cls.record, ins, outs)}
	slot = [('slot', None, None, slot_c_type(cls), 'slot')] if cls.instance != 'none' else []
	rows = _port_parameters(ports, indices, 'own')
	rows = rows + slot if cls.slot_last else slot + rows
	calls = {'event': Call('event', cls.entry, cls.record, 'void', _parameters(rows))}
	life = cls.lifecycle
	if life is None:
		return calls
	calls['init'] = Call('init', cls.lifecycle_entry('init'), life.record, DATUM_C_TYPES[life.kind],
						 _parameters(_port_parameters(ports, life.inputs, 'none')))
	slot = [('slot', None, None, SLOT_C_TYPES[life.kind], 'slot')]
	if life.fini == 'finish':
		calls['finish'] = Call('finish', cls.lifecycle_entry('finish'), life.record, 'void', _parameters(slot))
	for which in ('start', 'stop', 'update'):
		params = getattr(life, which)
		if params is not None:
			rows = slot + _port_parameters(ports, params.values, 'none') + _port_parameters(ports, params.triggers, 'none')
			calls[which] = Call(which, cls.lifecycle_entry(which), params.record, 'void', _parameters(rows))
	return calls
