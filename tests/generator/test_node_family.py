"""A node class is added by its two files, its code and its signature, and
one line, its name in its family's CLASSES: the family (fixtures/family,
built with CMake the way node/ builds its families) declares the new class's
entry points from its signature, a composition that names it generates
calls declared the same way, and code that differs from the signature does
not compile."""

import os
import shutil
import subprocess

import pytest

from conftest import FIXTURES, PROJECT

pytestmark = pytest.mark.skipif(not all(shutil.which(t) for t in ('cmake', 'ninja', 'c++')),
								reason='needs cmake, ninja and a C++ compiler')

OFFSET_SIGNATURE = '''class demo.offset entry=demo_offset__nodeEvent
	port in value DemoReal none
	port in offset DemoReal none event
	port out shifted DemoReal
'''
OFFSET_CODE = '''#include "ZelDemoEntries.h"

extern "C" void demo_offset__nodeEvent(DemoReal value, DemoReal offset, bool offsetEvent, DemoReal *shifted)
{
	*shifted = offsetEvent ? value + offset : value;
}
'''
DECLARATION = 'void demo_offset__nodeEvent(DemoReal value, DemoReal offset, bool offsetEvent, DemoReal *shifted);'


class Family:
	"""A copy of the fixture family, configured and built in a folder of its own."""

	def __init__(self, root):
		self.source = os.path.join(root, 'family')
		self.build = os.path.join(root, 'build')
		shutil.copytree(os.path.join(FIXTURES, 'family'), self.source)
		self.classes = os.path.join(self.source, 'demo')

	def configure(self):
		return subprocess.run(['cmake', '-S', self.source, '-B', self.build, '-G', 'Ninja', f'-DQOBA_PROJECT={PROJECT}',
							   '-DCMAKE_CXX_FLAGS=-Wall -Wextra -Werror'], capture_output=True, text=True)

	def make(self):
		return subprocess.run(['cmake', '--build', self.build, '-j', '2'], capture_output=True, text=True)

	def entries(self):
		with open(os.path.join(self.build, 'generated', 'zel_node_demo', 'ZelDemoEntries.h'), encoding='utf-8') as f:
			return f.read()

	def write(self, name, text):
		with open(os.path.join(self.classes, name), 'w', encoding='utf-8') as f:
			f.write(text)

	def add_line(self, class_name):
		"""The one line: the class's name in the family's CLASSES."""
		path = os.path.join(self.source, 'CMakeLists.txt')
		with open(path, encoding='utf-8') as f:
			text = f.read()
		with open(path, 'w', encoding='utf-8') as f:
			f.write(text.replace('    demo.count\n', f'    demo.count\n    {class_name}\n', 1))


@pytest.fixture
def family(tmp_path):
	return Family(str(tmp_path))


def test_a_class_is_added_by_its_two_files_and_one_line(family, workspace):
	assert family.configure().returncode == 0
	built = family.make()
	assert built.returncode == 0, built.stdout
	assert 'demo_offset' not in family.entries()
	assert 'uint64_t demo_count__nodeInstanceInit(void);' in family.entries()

	family.write('demo.offset.signature', OFFSET_SIGNATURE)
	family.write('demo.offset.cc', OFFSET_CODE)
	family.add_line('demo.offset')
	built = family.make()
	assert built.returncode == 0, built.stdout
	assert f'// demo.offset (demo.offset.signature)\n{DECLARATION}\n' in family.entries()
	assert os.path.exists(os.path.join(family.build, 'CMakeFiles', 'zel_node_demo.dir', 'demo', 'demo.offset.cc.o'))

	# A composition that names the class declares the entry point it calls just as the family does.
	workspace.sign('g.tick', 'class g.tick entry=g_tick__nodeEvent\n\tport trigger ticked DemoReal\n')
	workspace.write('g.composition', '''
		composition prefix=G key=g identifier=Top
		type 0 DemoReal
		type 1 event
		node 0 Tick g.tick
		node 1 Shift demo.offset
		value Shift:offset 2
		cable Tick:ticked Shift:value data
		trigger Tick:ticked value=DemoReal chains=1
		chain Tick:ticked 0 nodes=Shift by=trigger
	''')
	run = workspace.run('g.composition', '--classes', family.classes)
	assert run.status == 0, run.err
	assert DECLARATION in run.written('g.cc')

	# Code that takes something else than its signature gives no longer compiles.
	family.write('demo.offset.cc', OFFSET_CODE.replace('DemoReal offset, bool offsetEvent', 'DemoReal offset'))
	broken = family.make()
	assert broken.returncode != 0
	assert 'conflicting declaration of C function' in broken.stdout
	# Nor does code the signature no longer matches.
	family.write('demo.offset.cc', OFFSET_CODE)
	family.write('demo.offset.signature', OFFSET_SIGNATURE.replace('none event', 'none'))
	broken = family.make()
	assert broken.returncode != 0 and 'demo.offset.cc' in broken.stdout


@pytest.mark.parametrize('missing, message', [
	('demo.offset.cc', 'demo/demo.offset.cc: class demo.offset of family demo has no code'),
	('demo.offset.signature', 'demo/demo.offset.signature: class demo.offset of family demo has no signature'),
	('line', 'demo/demo.offset.signature: a class of family demo that its CLASSES do not list'),
])
def test_configuring_refuses_a_class_without_all_three(family, missing, message):
	if missing != 'demo.offset.signature':
		family.write('demo.offset.signature', OFFSET_SIGNATURE)
	if missing != 'demo.offset.cc':
		family.write('demo.offset.cc', OFFSET_CODE)
	if missing != 'line':
		family.add_line('demo.offset')
	configured = family.configure()
	assert configured.returncode != 0
	assert os.path.join(family.source, message) in ' '.join(configured.stderr.split())
