"""The node call convention, computed once in the model, and the backends that
read it: what each entry point takes, in which order and with which C types,
and that the code the backends print calls and declares exactly that."""

import os
import re

import pytest

from composition_model import build_classes

from conftest import PROJECT

# (what, signature, {entry point: [(role, port, C type, name), ...]}, result of init or None)
CASES = [
	('ports in order: values, the flags a class takes, output pointers and flags, triggers', '''
		class t.plain entry=t_plain__nodeEvent
			port in a R none
			port in b R door event
			port in go event none event
			port in quiet event wall
			port out sum R
			port out done R event
			port out pulse event event
			port out silent event
			port trigger fired R
			port trigger ping event
	''', {'event': [('value', 'a', 'R', 'a'), ('value', 'b', 'R', 'b'), ('in-flag', 'b', 'bool', 'bEvent'),
					('in-flag', 'go', 'bool', 'goEvent'), ('out', 'sum', 'R *', 'sum'), ('out', 'done', 'R *', 'done'),
					('out-flag', 'done', 'bool *', 'doneEvent'), ('out-flag', 'pulse', 'bool *', 'pulseEvent'),
					('trigger', 'fired', 'void (*)(R)', 'fired'), ('trigger', 'ping', 'void (*)(void)', 'ping')]}, None),
	('a counted datum: the slot first, then the lifecycle entry points', '''
		class t.heap entry=t_heap__nodeInstanceEvent instance=object
			port in a R none
			port in b R none
			port trigger fired R
		lifecycle t.heap kind=heap inputs=b,a
		trigger-start t.heap values=a triggers=fired
		trigger-stop t.heap
		trigger-update t.heap inputs=b triggers=fired
	''', {'event': [('slot', None, 'void **', 'slot'), ('value', 'a', 'R', 'a'), ('value', 'b', 'R', 'b'),
					('trigger', 'fired', 'void (*)(R)', 'fired')],
		  'init': [('value', 'b', 'R', 'b'), ('value', 'a', 'R', 'a')],
		  'finish': [('slot', None, 'void **', 'slot')],
		  'start': [('slot', None, 'void **', 'slot'), ('value', 'a', 'R', 'a'), ('trigger', 'fired', 'void (*)(R)', 'fired')],
		  'stop': [('slot', None, 'void **', 'slot')],
		  'update': [('slot', None, 'void **', 'slot'), ('value', 'b', 'R', 'b'), ('trigger', 'fired', 'void (*)(R)', 'fired')]},
	 'void *'),
	('a class that takes its slot last', '''
		class t.last entry=t_last__nodeInstanceEvent instance=object slot=last
			port in a R none event
			port out b R
		lifecycle t.last kind=heap fini=release
	''', {'event': [('value', 'a', 'R', 'a'), ('in-flag', 'a', 'bool', 'aEvent'), ('out', 'b', 'R *', 'b'),
					('slot', None, 'void **', 'slot')],
		  'init': []}, 'void *'),
	('an identifier in the slot', '''
		class t.id entry=t_id__nodeInstanceEvent instance=scalar
			port out layer R
		lifecycle t.id kind=identifier
	''', {'event': [('slot', None, 'uint64_t *', 'slot'), ('out', 'layer', 'R *', 'layer')], 'init': []}, 'uint64_t'),
	('a boolean in the slot', '''
		class t.flag entry=t_flag__nodeInstanceEvent instance=scalar
			port in a R none
		lifecycle t.flag kind=boolean
	''', {'event': [('slot', None, 'bool *', 'slot'), ('value', 'a', 'R', 'a')], 'init': []}, 'bool'),
	('a counted datum without a lifecycle', '''
		class t.kept entry=t_kept__nodeInstanceEvent instance=object
			port in a R none
	''', {'event': [('slot', None, 'void **', 'slot'), ('value', 'a', 'R', 'a')]}, None),
	('a subcomposition: the state, every input with its flag, then every output with its flag', '''
		class t.sub entry=t_sub__nodeEvent
			port in x R door
			port out y R
			port in z S none
		subcomposition t.sub registration=t_sub__compositionAddNodeMetadata outputs=1
	''', {'event': [('state', None, 'CompositionState *', 'compositionState'), ('value', 'x', 'R', 'x'),
					('in-flag', 'x', 'bool', 'xEvent'), ('value', 'z', 'S', 'z'), ('in-flag', 'z', 'bool', 'zEvent'),
					('out', 'y', 'R *', 'y'), ('out-flag', 'y', 'bool *', 'yEvent')]}, None),
	('names that are no C identifiers, keywords or taken twice are numbered', '''
		class t.names entry=t_names__nodeEvent
			port in 1 R none
			port in new R none
			port in x R none event
			port in xEvent R none
			port out ok R
	''', {'event': [('value', '1', 'R', 'p0'), ('value', 'new', 'R', 'p1'), ('value', 'x', 'R', 'x'),
					('in-flag', 'x', 'bool', 'p3'), ('value', 'xEvent', 'R', 'p4'), ('out', 'ok', 'R *', 'ok')]}, None),
]


def classes_of(workspace, text):
	name = re.search(r'class (\S+)', text).group(1)
	builder = build_classes([workspace.sign(name, text)])
	assert builder.errors == []
	return builder.model.classes[name]


@pytest.mark.parametrize('what, signature, expected, datum', CASES, ids=[c[0] for c in CASES])
def test_each_entry_point_takes_what_the_convention_gives(workspace, what, signature, expected, datum):
	cls = classes_of(workspace, signature)
	assert sorted(cls.calls) == sorted(expected)
	for which, parameters in expected.items():
		got = [(p.role, p.port.name if p.port else None, p.c_type, p.name) for p in cls.calls[which].parameters]
		assert got == parameters, which
	if datum is not None:
		assert cls.calls['init'].result == datum
	assert all(cls.calls[w].result == 'void' for w in cls.calls if w != 'init')


def test_a_prototype_spells_each_parameter_as_c_declares_it(workspace):
	cls = classes_of(workspace, CASES[1][1])
	assert cls.calls['event'].prototype() == 'void t_heap__nodeInstanceEvent(void **slot, R a, R b, void (*fired)(R))'
	assert cls.calls['init'].prototype() == 'void *t_heap__nodeInstanceInit(R b, R a)'
	assert cls.calls['stop'].prototype() == 'void t_heap__nodeInstanceTriggerStop(void **slot)'
	assert classes_of(workspace, CASES[3][1]).calls['init'].prototype() == 'uint64_t t_id__nodeInstanceInit(void)'


# What generated C++ declares: name -> parameter types (names dropped), for each "T f(...);" line.
DECLARATION = re.compile(r'^(?:\[\[\w+\]\] )?[\w ]+?\**\s*\b(\w+__node\w+)\((.*)\)(?:;|$)', re.M)


def parameter_types(parameters):
	if parameters.strip() == 'void':
		return []
	types = []
	for p in re.split(r',\s*(?![^()]*\))', parameters):
		p = p.replace('[[maybe_unused]] ', '').strip()
		p = re.sub(r'\(\*\w+\)', '(*)', p)  # a function pointer's name
		p = re.sub(r'(?<=[\s*])\w+$', '', p).strip() if '(*)' not in p else p
		types.append(p.replace(' *', '*'))
	return types


def declarations(text):
	return {m.group(1): parameter_types(m.group(2)) for m in DECLARATION.finditer(text)}


def class_declarations(source):
	"""What a generated composition declares of the classes it calls (its block of them)."""
	start = source.index('// The class entry points the code below calls')
	return declarations(source[start:source.index('\n}\n', start)])


def top_level(workspace, backend, stem='qoba'):
	composition = os.path.join(PROJECT, 'composition')
	files = ['--with', *(w for part in ('lifecycle', 'startup', 'refresh', 'playlist', 'controls', 'media')
						 for w in ('--with', os.path.join(composition, f'qoba.{part}')))][1:]
	run = workspace.run(os.path.join(composition, 'qoba.composition'), *files, '--classes', os.path.join(PROJECT, 'node'),
						'--types-dir', os.path.join(PROJECT, 'type'), '--backend', backend, '--stem', stem, classes=False)
	assert run.status == 0, run.err
	return run


def test_the_doubles_of_the_top_level_declare_what_its_generated_code_declares(workspace):
	composition = class_declarations(top_level(workspace, 'composition').written('qoba.cc'))
	doubles = declarations(top_level(workspace, 'toplevel-doubles').written('qoba_toplevel_doubles.h'))
	assert len(composition) > 100
	assert {name: doubles.get(name) for name in composition} == composition


def test_a_family_header_declares_what_a_composition_declares(workspace):
	signatures = [os.path.join(PROJECT, 'node', 'video', f'zel.video.{c}.signature') for c in ('play', 'info', 'get.videoframe')]
	run = workspace.run(*signatures, '--backend', 'entries', '--stem', 'ZelVideoEntries', classes=False)
	assert run.status == 0, run.err
	family = declarations(run.written('ZelVideoEntries.h'))
	composition = class_declarations(top_level(workspace, 'composition').written('qoba.cc'))
	assert 'zel_video_play__nodeInstanceTriggerUpdate' in family
	assert {name: composition[name] for name in family if name in composition} == \
		{name: types for name, types in family.items() if name in composition}
	assert family['zel_video_play__nodeInstanceInit'] == ['ZelText', 'ZelLoopType', 'ZelReal', 'ZelReal', 'ZelVideoOptimization']


def test_call_adapters_pass_the_arguments_in_the_convention_s_order(workspace):
	workspace.write('types.h', '#pragma once\n')
	workspace.sign('t.last', '''
		class t.last entry=t_last__nodeInstanceEvent instance=object slot=last
			port in a R none event
			port out b R event
			port trigger fired R
		lifecycle t.last kind=heap inputs=a
		trigger-start t.last values=a triggers=fired
	''')
	workspace.sign('t.make', '''
		class t.make entry=t_make__nodeEvent
			port in x R none event
			port out made R event
	''')
	workspace.write('g.composition', '''
		composition prefix=G key=g identifier=Top
		type 0 R
		type 1 event
		node 0 M t.make
		node 1 L t.last
		cable L:fired L:a data
		cable M:made L:a data
		trigger L:fired reached-again value=R chains=1
		chain L:fired 0 nodes=L by=trigger
		instances L
		start L
		maker M feeds=L:a
		setup-run M
	''')
	run = workspace.run('g.composition')
	assert run.status == 0, run.err
	source = run.written('g.cc')
	assert '\tnode.call([&] { t_last__nodeInstanceEvent(in1, in1Event, out2, &out2Event, trigger3, slot); });' in source
	assert '\tauto slot = node.instance<zel::engine::LastParameter<decltype(&t_last__nodeInstanceEvent)>::type>();' in source
	assert 't_last__nodeInstanceTriggerStart(static_cast<zel::engine::FirstParameter<decltype(&t_last__nodeInstanceTriggerStart)>' \
		'::type>(slot), in1, trigger3);' in source
	assert '\tzel::engine::withCompositionState(compositionState, [&] { t_make__nodeEvent(in1, in1Event, out2, &out2Event); });' in source
	assert '\tzel::engine::setPortEvent(nodeContext, 2, out2Event);' in source
	assert 'void t_last__nodeInstanceEvent(R a, bool aEvent, R *b, bool *bEvent, void (*fired)(R), void **slot);' in source
