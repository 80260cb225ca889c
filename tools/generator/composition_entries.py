"""The entries backend: the declarations of node classes' entry points, from
their signatures alone, as one header (<stem>.h) for the classes' own code
and for whatever calls them directly.

Each entry point is declared as the call convention gives it
(composition_model: NodeClass.calls), exactly as generated compositions
declare what they call, after the headers that --include names and the
signatures' own `include` records (the types, records and helpers the
classes share). A class's code includes this header, so its definition of an
entry point that differs from its signature does not compile. A
subcomposition class is left out: its entry point is made, and declared, with
the subcomposition.
"""

import textwrap


def emit(run):
	m = run.model
	classes = [cls for cls in m.classes.values() if cls.subcomposition is None]
	names = ', '.join(cls.name for cls in classes) or 'none'
	about = f'The entry points of the node classes {names}, declared as their signatures give them. ' \
		'Each class\'s code is compiled against these declarations.'
	lines = ['// Generated from the classes\' signatures by the composition generator. Do not edit.', '#pragma once',
			 '/**', *(' * ' + line for line in textwrap.wrap(about, 96)), ' */', '']
	lines += [f'#include "{header}"' for header in dict.fromkeys([*run.includes, *m.includes])]
	lines += ['', '#include <cstdint>', '', 'extern "C" {']
	for cls in classes:
		lines += ['', f'// {cls.name} ({cls.path.split("/")[-1]})']
		lines += [f'{call.prototype()};' for call in cls.calls.values()]
	lines += ['', '}', '']
	return {f'{run.stem}.h': '\n'.join(lines)}
