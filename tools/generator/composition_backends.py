"""The generator's backends: what it can write from what it read, each
registered here by one line.

A backend's module, found by its path below the project, defines
`emit(run)`: given a BackendRun it returns the files to write, as
{file name: text}. The front end (qoba_composition.py) reads and checks the
input first, so a backend only prints, and writes each file only when its
content changes. A `composition` backend is given a checked composition
model; a `classes` backend the signatures of some node classes, read as a
model of those classes alone. Backends that only tests use live beside those
tests and are registered here all the same.
"""

import importlib.util
import os
from dataclasses import dataclass, field

PROJECT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))


@dataclass(frozen=True)
class Backend:
	name: str
	path: str  # the module, relative to the project
	reads: str  # 'composition' or 'classes'
	writes: str  # what it writes, for --help


REGISTRY = [
	Backend('composition', 'tools/generator/composition_emit.py', 'composition',
			"<stem>.h and <stem>.cc: the composition's tables and functions"),
	Backend('program', 'tools/generator/composition_program.py', 'composition',
			"<stem>_program.cc: the registration of a top level as the program's composition"),
	Backend('entries', 'tools/generator/composition_entries.py', 'classes',
			'<stem>.h: the entry points of node classes, declared from their signatures'),
	Backend('toplevel-doubles', 'tests/composition/toplevel_doubles.py', 'composition',
			"<stem>_toplevel_doubles.h and .cc: recording doubles of what a top level's lifecycle calls (tests)"),
	Backend('initial-values', 'tests/composition/initial_values_table.py', 'composition',
			'<stem>_initial_values.cc: every initial value with its port type (tests)'),
]
BACKENDS = {b.name: b for b in REGISTRY}


def load_backend(backend):
	"""The backend's module."""
	spec = importlib.util.spec_from_file_location(f'backend_{backend.name.replace("-", "_")}', os.path.join(PROJECT, backend.path))
	module = importlib.util.module_from_spec(spec)
	spec.loader.exec_module(module)
	return module


def find_type_headers(type_names, folders):
	"""The header of each of `type_names` whose module exists (`<Type>.h` somewhere under `folders`)."""
	found = {}
	for folder in folders:
		for _, dirs, names in os.walk(folder):
			dirs.sort()
			found.update({name[:-2]: name for name in names if name.endswith('.h') and name[:-2] not in found})
	return {name: found[name] for name in type_names if name in found}


@dataclass
class BackendRun:
	"""What a backend is given: the checked model, the file it was read from (the description, or
	the first signature), the stem of the files to write, the folders of the port types' modules,
	and the headers the files are to include first (`--include`)."""
	model: object
	path: str
	stem: str
	types_dirs: list = field(default_factory=list)
	includes: list = field(default_factory=list)

	def type_headers(self):
		"""The header of each port type whose module exists below the types folders, by type name."""
		return find_type_headers([t.name for t in self.model.types.values() if not t.is_event], self.types_dirs)
