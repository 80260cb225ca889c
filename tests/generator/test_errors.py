"""Every problem in what the generator reads is reported as
"file:line: error: <record>: message", naming the description, the
continuation or the signature at fault, and nothing is written while there is
any; the backends that read classes alone, or need a top level, report theirs
the same way."""

import os

import pytest

from conftest import PROJECT

SIGNATURES = {
	'g.source': '''
		class g.source entry=g_source__nodeEvent
			port trigger fired R
	''',
	'g.add': '''
		class g.add entry=g_add__nodeEvent
			port in a R none
			port in b R none
			port out sum R
	''',
	'g.keep': '''
		class g.keep entry=g_keep__nodeInstanceEvent instance=object
			port in value R door event
			port out kept R
		lifecycle g.keep kind=heap inputs=value
	''',
}
DESCRIPTION = '''
	composition prefix=G key=g identifier=Top
	type 0 R
	type 1 event
	node 0 S g.source
	node 1 A g.add
	value A:b 1
	node 2 K g.keep
	totals nodes=3 cables=2 events=1 chains=1
'''
AREA = '''
	cable S:fired A:a data
	cable A:sum K:value data
	trigger S:fired value=R chains=1
	chain S:fired 0 nodes=A,K by=trigger
	instances K
'''


@pytest.fixture
def graph(workspace):
	for name, text in SIGNATURES.items():
		workspace.sign(name, text)
	workspace.write('g.composition', DESCRIPTION)
	workspace.write('g.area', AREA)
	return workspace


def test_the_fixture_generates(graph):
	run = graph.run('g.composition', '--with', 'g.area')
	assert (run.status, run.err) == (0, '')
	assert 'void g_keep__nodeInstanceEvent(void **slot, R value, bool valueEvent, R *kept);' in run.written('g.cc')


# (what, file changed, text found, replaced by, the line the message names (found in that file), message)
MUTATIONS = [
	('an unknown node in a chain', 'g.area', 'nodes=A,K', 'nodes=A,Q', 'chain S:fired 0', 'chain S:fired 0: unknown node "Q"'),
	('a reached node in no chain', 'g.area', 'nodes=A,K by', 'nodes=A by', 'trigger S:fired',
	 'trigger S:fired: node "K" that the event reaches is in no chain'),
	('a cable that runs back', 'g.area', 'nodes=A,K by', 'nodes=K,A by', 'chain S:fired 0',
	 'chain S:fired 0: the cable from "A" back to "K" is feedback, but "K" has no loop chain'),
	('a cable given twice', 'g.area', 'cable A:sum K:value data\n', 'cable A:sum K:value data\ncable A:sum K:value data\n',
	 'cable A:sum K:value data\ntrigger', 'cable A:sum K:value data: the cable from "A:sum" to "K:value" is already given at '),
	('a figure the graph does not give', 'g.composition', 'totals nodes=3', 'totals nodes=4', 'totals',
	 'totals: nodes=4 but the graph gives 3'),
	('a wrong value type at a trigger', 'g.area', 'value=R chains', 'value=- chains', 'trigger S:fired',
	 'trigger S:fired: value=- but the port carries R'),
	('a stateful node missing from the instances', 'g.area', 'instances K', 'instances A', 'instances A',
	 'instances A: node "A" (class g.add) has no lifecycle class'),
	('a signature naming a type the description lacks', 'classes/g.add.signature', 'port in b R none', 'port in b Q none',
	 'port in b Q none', 'port in b Q none: unknown type "Q"'),
	('a heap lifecycle on a class without a counted datum', 'classes/g.add.signature', 'port out sum R',
	 'port out sum R\nlifecycle g.add kind=heap', 'lifecycle g.add',
	 'lifecycle g.add: a heap instance datum needs "instance=object" on class "g.add" (it has instance=none)'),
	('two classes with one entry point that take other arguments', 'classes/g.keep.signature',
	 'class g.keep entry=g_keep__nodeInstanceEvent', 'class g.keep entry=g_add__nodeEvent', 'class g.keep',
	 'class g.keep: entry point "g_add__nodeEvent" is also that of class "g.add", which takes other arguments'),
	('a class the description would define', 'g.composition', 'node 0 S', 'class g.other entry=f\nnode 0 S', 'class g.other',
	 'class g.other: a description names a node\'s class and nothing more'),
	('a line that is not UTF-8', 'g.area', 'instances K', 'instances \udcff', 'instances', 'the line is not UTF-8 text'),
	# The type table has a row for every index up to the largest: an index far out would print without end.
	('a type index beyond the table', 'g.composition', 'type 1 event', 'type 18446744073709551616 event', 'type 18446744073709551616',
	 'type 18446744073709551616 event: type index 18446744073709551616 is outside 0 to 4095'),
	('a negative type index', 'g.composition', 'type 1 event', 'type -1 event', 'type -1', 'type -1 event: type index -1 is outside 0 to 4095'),
]


@pytest.mark.parametrize('what, name, find, replace, at, message', MUTATIONS, ids=[m[0] for m in MUTATIONS])
def test_a_fault_is_reported_at_its_record(graph, what, name, find, replace, at, message):
	path = os.path.join(graph.root, name)
	with open(path, encoding='utf-8') as f:
		text = f.read()
	assert find in text
	with open(path, 'w', encoding='utf-8', errors='surrogateescape') as f:
		f.write(text.replace(find, replace, 1))
	with open(path, 'rb') as f:
		changed = f.read().decode('utf-8', errors='surrogateescape')
	line = changed[:changed.index(at)].count('\n') + 1
	run = graph.run('g.composition', '--with', 'g.area')
	assert run.status == 1
	assert any(e.startswith(f'{path}:{line}: error: {message}') for e in run.errors), run.errors
	assert all(e.startswith(graph.root) and ': error: ' in e for e in run.errors)
	assert not os.path.exists(run.output_dir)


def test_a_frame_out_of_shape_is_reported_at_the_description(workspace):
	workspace.write('s.composition', '''
		composition prefix=s key=s identifier=Top kind=subcomposition
		type 0 event
	''')
	run = workspace.run('s.composition', '--check')
	assert run.errors == [f'{workspace.root}/s.composition:1: error: subcomposition: a subcomposition needs at least its four frame nodes']


def test_the_entries_backend_reports_signatures_read_alone(workspace):
	good = workspace.sign('e.good', 'class e.good entry=e_good__nodeEvent\n\tport in a R none\n')
	odd = workspace.write('classes/e.odd.txt', 'class e.odd entry=e_odd__nodeEvent\n')
	bad = workspace.sign('e.bad', 'class e.bad entry=e_bad__nodeEvent\n\tport in a R-1 none\n\tport sideways b R\n')
	run = workspace.run(good, odd, bad, '--backend', 'entries', '--stem', 'E', classes=False)
	assert run.status == 1
	assert run.errors == [f'{odd}:1: error: a class\'s signature file is named <class>.signature',
						  f'{bad}:2: error: port in a R-1 none: unknown type "R-1" (the description\'s type records name the types)',
						  f'{bad}:3: error: port sideways b R: direction "sideways" is not in, out or trigger']
	missing = workspace.run(os.path.join(workspace.classes, 'e.gone.signature'), '--backend', 'entries', '--stem', 'E',
							classes=False)
	assert (missing.status, missing.errors) == (1, [f'{workspace.classes}/e.gone.signature: error: No such file or directory'])


def test_the_program_backend_takes_only_a_top_level(graph):
	run = graph.run('g.composition', '--with', 'g.area', '--backend', 'program')
	assert run.status == 0, run.err
	assert '\tG__installTriggerFunctions,' in run.written('g_program.cc')
	child = os.path.join(PROJECT, 'composition', 'title.composition')
	run = graph.run(child, '--backend', 'program', '--classes', os.path.join(PROJECT, 'node'), classes=False)
	assert (run.status, run.errors) == (1, [f'{child}:1: error: the program backend writes the registration of a top-level '
											'composition; this one is a subcomposition'])
	assert os.listdir(run.output_dir) == ['g_program.cc']


def test_a_pure_class_keeps_nothing_and_fires_nothing(workspace):
	cases = [('p.kept', 'class p.kept entry=p_kept__nodeEvent instance=scalar pure=yes\n', 1, 'a pure class keeps no instance data'),
			 ('p.fires', 'class p.fires entry=p_fires__nodeEvent pure=yes\n\tport trigger fired event\n', 2,
			  'a pure class fires no trigger ("p.fires" is pure=yes)'),
			 ('p.maybe', 'class p.maybe entry=p_maybe__nodeEvent pure=maybe\n', 1, 'pure "maybe" is not yes or no')]
	for name, text, line, message in cases:
		path = workspace.sign(name, text)
		run = workspace.run(path, '--backend', 'entries', '--stem', 'E', classes=False)
		assert run.status == 1, name
		assert any(e.startswith(f'{path}:{line}: error: ') and e.endswith(message) for e in run.errors), (name, run.errors)
