"""The front end: backends registered with it and loaded by their registered
paths, output rewritten only when it changes, and a subcomposition's frame
given to the event derivation as its run's start, the graph left as the
description gives it."""

import os
import subprocess
import sys

import composition_backends
from composition_checks import check_model
from composition_events import derive_events
from composition_frame import check_frame, check_run
from composition_lifecycle import derive_lifecycle
from composition_model import build_model

from conftest import PROJECT

GENERATOR = os.path.join(PROJECT, 'tools', 'generator', 'qoba_composition.py')


def test_every_registered_backend_is_a_module_that_emits():
	assert {'composition', 'program', 'entries', 'toplevel-doubles', 'initial-values'} <= set(composition_backends.BACKENDS)
	for backend in composition_backends.REGISTRY:
		module = composition_backends.load_backend(backend)
		assert os.path.samefile(module.__file__, os.path.join(PROJECT, backend.path))
		assert callable(module.emit), backend.name
		assert backend.reads in ('composition', 'classes')


def test_a_test_side_backend_runs_through_the_front_end_alone(tmp_path):
	"""The initial-values backend lives beside its tests: the generator, run as a program with no
	path of the caller's, finds it by its registration."""
	composition = os.path.join(PROJECT, 'composition')
	continuations = [a for part in ('lifecycle', 'startup', 'refresh', 'playlist', 'controls', 'media')
					 for a in ('--with', os.path.join(composition, f'qoba.{part}'))]
	result = subprocess.run([sys.executable, '-B', GENERATOR, os.path.join(composition, 'qoba.composition'), *continuations,
							 '--backend', 'initial-values', '--output-dir', str(tmp_path), '--stem', 'qoba'],
							capture_output=True, text=True, cwd=tmp_path, env={'PATH': os.environ['PATH']})
	assert (result.returncode, result.stderr) == (0, '')
	table = (tmp_path / 'qoba_initial_values.cc').read_text()
	values = sum(1 for name in os.listdir(composition) if name.startswith('qoba.')
				 for line in open(os.path.join(composition, name), encoding='utf-8') if line.lstrip().startswith('value '))
	assert f'const size_t initialValueCount = {values};' in table
	help_text = subprocess.run([sys.executable, '-B', GENERATOR, '--help'], capture_output=True, text=True).stdout
	assert all(name in help_text for name in composition_backends.BACKENDS)


def test_output_is_rewritten_only_when_it_changes(workspace):
	workspace.sign('w.pulse', 'class w.pulse entry=w_pulse__nodeEvent\n\tport trigger pulsed event\n')
	workspace.write('w.composition', 'composition prefix=W key=w identifier=Top\ntype 0 event\nnode 0 P w.pulse\n')
	assert workspace.run('w.composition').status == 0
	source = os.path.join(workspace.root, 'out', 'w.cc')
	os.utime(source, (1, 1))
	assert workspace.run('w.composition').status == 0
	assert os.stat(source).st_mtime == 1
	workspace.write('w.composition', 'composition prefix=W key=w identifier=Top\ntype 0 event\nnode 0 Q w.pulse\n')
	assert workspace.run('w.composition').status == 0
	assert os.stat(source).st_mtime != 1 and 'Q__node' in open(os.path.join(workspace.root, 'out', 'w.h')).read()


def test_the_frame_is_the_run_s_start_and_the_graph_stays_as_described():
	"""The clock-style date-time converter has a node whose output reaches no port: the run ends
	after it. The frame says so to the derivation; no step adds it to the graph, nor takes anything away."""
	builder = build_model(os.path.join(PROJECT, 'composition', 'qODateTimeConverterColon2.composition'), [],
						  [os.path.join(PROJECT, 'node')])
	model = builder.model
	graph = {n.identifier: {i: list(cables) for i, cables in n.outputs.items()} for n in model.nodes}
	for step in (check_frame, derive_events, check_run, derive_lifecycle, check_model):
		step(builder)
		assert builder.errors == []
		assert {n.identifier: n.outputs for n in model.nodes} == graph, step.__name__
	frame, dead_end = model.frame, model.nodes_by_id['SelectInput2']
	assert not any(dead_end.outputs.values())
	assert [c.source for c in frame.reached_dead_ends()] == [dead_end]
	run = frame.run
	assert run.cables == []
	steps = {node.identifier: (locks, unlocks) for c in run.chains.values() for node, locks, unlocks in c.steps}
	assert steps['SelectInput2'][0] == [frame.outputs.index]
	assert all(frame.outputs.index not in unlocks for _, unlocks in steps.values())
	assert run.chains[0].nodes[0] is frame.inputs and run.inline_chain == 0 and run.roots == []


def test_a_run_repeats_only_when_every_class_is_pure_and_nothing_feeds_back():
	"""The date-time converters are made of pure classes alone: their runs may be repeated from the
	last one. The title's graph has classes not marked pure, and one such class in a converter is
	enough to make its runs run again."""
	def derive(name):
		builder = build_model(os.path.join(PROJECT, 'composition', name + '.composition'), [], [os.path.join(PROJECT, 'node')])
		for step in (check_frame, derive_events, check_run):
			step(builder)
		assert builder.errors == []
		return builder
	for name, repeatable in (('qODateTimeConverter', True), ('qODateTimeConverterColon2', True), ('title', False)):
		assert derive(name).model.frame.repeatable == repeatable, name
	builder = derive('qODateTimeConverter')
	builder.model.nodes_by_id['Round'].node_class.pure = False
	check_run(builder)
	assert builder.model.frame.repeatable is False
