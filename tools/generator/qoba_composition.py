#!/usr/bin/env python3
"""Turns a composition description into C++ (a header and a source).

Usage:
  qoba_composition.py DESCRIPTION [--with FILE]... [--classes DIR]... [--types-dir DIR]... [--include-dir DIR]...
                      (--output-dir DIR [--stem NAME] | --check | --print-model)

Like a compiler front end: the description and the signatures of its classes
(read from the --classes folders) are read as records, the records are built
into one typed model, what the events, the subcomposition frame and the
lifecycle imply is derived, checks read the model (every problem is reported
as "file:line: error: message" naming the record, and nothing is written when
there is any), and the emitters print the model as tables and thin functions
over the event engine (composition/engine). Output files are rewritten only
when their content changes, so the build does not recompile what did not
change.

The description format is documented in composition/README.md.
Exit status: 0 on success, 1 on description errors, 2 on usage errors.
"""

import argparse
import os
import sys

from composition_checks import check_model
from composition_emit import Emitter
from composition_events import derive_events
from composition_frame import check_frame, check_run
from composition_lifecycle import derive_lifecycle
from composition_model import build_model
from composition_print import describe
from composition_records import DescriptionError


def write_if_changed(path, text):
	try:
		with open(path, 'r', encoding='utf-8', newline='') as f:
			if f.read() == text:
				return False
	except FileNotFoundError:
		pass
	tmp = path + '.tmp'
	with open(tmp, 'w', encoding='utf-8', newline='') as f:
		f.write(text)
	os.replace(tmp, path)
	return True


def type_headers(model, folders):
	"""The header of each port type whose module exists (`<Type>.h` somewhere under `folders`)."""
	found = {}
	for folder in folders:
		for _, dirs, names in os.walk(folder):
			dirs.sort()
			found.update({name[:-2]: name for name in names if name.endswith('.h') and name[:-2] not in found})
	return {t.name: found[t.name] for t in model.types.values() if not t.is_event and t.name in found}


PROJECT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))
# Where the headers that declare the classes' entry points are looked up, besides the class folders
# and the --include-dir folders: the project's node classes, port types and libraries.
PROJECT_HEADERS = [os.path.join(PROJECT, folder) for folder in ('node', 'type', 'library')]


def load(path, also, class_roots, include_roots=()):
	"""The checked model, or DescriptionError with every message."""
	builder = build_model(path, also, class_roots, [*PROJECT_HEADERS, *include_roots])
	for step in (check_frame, derive_events, check_run, derive_lifecycle, check_model):
		if builder.errors:
			break
		step(builder)
	if builder.errors:
		raise DescriptionError(builder.errors)
	return builder.model


def main(argv):
	parser = argparse.ArgumentParser(description='Generate C++ from a composition description.')
	parser.add_argument('description')
	parser.add_argument('--with', dest='also', action='append', default=[], metavar='FILE',
						help='read FILE after the description, as its continuation (repeatable)')
	parser.add_argument('--classes', action='append', default=[], metavar='DIR',
						help='a folder whose <class>.signature files (searched below it) sign the classes '
						'(repeatable; default: the project\'s node/)')
	parser.add_argument('--types-dir', action='append', default=[], metavar='DIR',
						help='a folder holding the port types\' modules: the generated code includes <Type>.h for '
						'each one found and checks its size (repeatable; default: the project\'s type/)')
	parser.add_argument('--include-dir', action='append', default=[], metavar='DIR',
						help='a folder below which the headers that `include` records name are also looked up '
						'(repeatable; the project\'s node/, type/ and library/ and the --classes folders always are)')
	parser.add_argument('--output-dir')
	parser.add_argument('--stem', help='base name of the generated files (default: the description file stem)')
	parser.add_argument('--check', action='store_true', help='check the description only')
	parser.add_argument('--print-model', action='store_true', help='print the derived model')
	args = parser.parse_args(argv)
	args.classes = args.classes or [os.path.join(PROJECT, 'node')]
	args.types_dir = args.types_dir or [os.path.join(PROJECT, 'type')]

	try:
		model = load(args.description, args.also, args.classes, args.include_dir)
	except DescriptionError as error:
		for message in error.messages:
			print(message, file=sys.stderr)
		return 1
	except OSError as error:
		print(f'{error.filename or args.description}: error: {error.strerror}', file=sys.stderr)
		return 1

	if args.print_model:
		sys.stdout.write(describe(model))
	if args.check or args.print_model:
		return 0
	if not args.output_dir:
		parser.error('--output-dir is required unless --check or --print-model is given')
		return 2
	stem = args.stem or os.path.splitext(os.path.basename(args.description))[0]
	emitter = Emitter(model, args.description, type_headers(model, args.types_dir))
	os.makedirs(args.output_dir, exist_ok=True)
	write_if_changed(os.path.join(args.output_dir, stem + '.h'), emitter.header())
	write_if_changed(os.path.join(args.output_dir, stem + '.cc'), emitter.source(stem + '.h'))
	return 0


if __name__ == '__main__':
	sys.exit(main(sys.argv[1:]))
