#!/usr/bin/env python3
"""Turns a composition description into C++ (a header and a source), or
node-class signatures into the declarations of their entry points.

Usage:
  qoba_composition.py DESCRIPTION [--with FILE]... [--classes DIR]... [--types-dir DIR]...
                      (--check | --print-model | --output-dir DIR [--stem NAME] [--backend NAME])
  qoba_composition.py --backend entries SIGNATURE... --output-dir DIR --stem NAME [--include HEADER]...

Like a compiler front end: the description and the signatures of its classes
(read from the --classes folders) are read as records, the records are built
into one typed model, what the events, the subcomposition frame and the
lifecycle imply is derived, checks read the model (every problem is reported
as "file:line: error: message" naming the record, and nothing is written when
there is any), and a backend (composition_backends: by default the
composition's tables and thin functions over the event engine) prints the
model. Output files are rewritten only when their content changes, so the
build does not recompile what did not change.

The description format is documented in composition/README.md.
Exit status: 0 on success, 1 on description errors, 2 on usage errors.
"""

import argparse
import os
import sys

from composition_backends import BACKENDS, PROJECT, BackendRun, load_backend
from composition_checks import check_model
from composition_events import derive_events
from composition_frame import check_frame, check_run
from composition_lifecycle import derive_lifecycle
from composition_model import build_classes, build_model
from composition_print import describe
from composition_records import DescriptionError, SignatureLibrary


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


def project_library(class_roots):
	"""The signature library that load reads, to be read once and given to many loads of one process."""
	return SignatureLibrary(class_roots)


def load(path, also, class_roots, library=None):
	"""The checked model, or DescriptionError with every message. `library`: of project_library for
	the same folders, or None to read them."""
	builder = build_model(path, also, class_roots, library)
	for step in (check_frame, derive_events, check_run, derive_lifecycle, check_model):
		if builder.errors:
			break
		step(builder)
	if builder.errors:
		raise DescriptionError(builder.errors)
	return builder.model


def load_classes(signatures):
	"""The model of the classes `signatures` sign, or DescriptionError with every message."""
	builder = build_classes(signatures)
	if builder.errors:
		raise DescriptionError(builder.errors)
	return builder.model


def main(argv):
	parser = argparse.ArgumentParser(description='Generate C++ from a composition description or from class signatures.',
									 epilog='backends: ' + '; '.join(f'{b.name} ({b.reads}): {b.writes}' for b in BACKENDS.values()))
	parser.add_argument('inputs', nargs='+', metavar='DESCRIPTION|SIGNATURE',
						help='the description, or for a backend that reads classes their signature files')
	parser.add_argument('--with', dest='also', action='append', default=[], metavar='FILE',
						help='read FILE after the description, as its continuation (repeatable)')
	parser.add_argument('--classes', action='append', default=[], metavar='DIR',
						help='a folder whose <class>.signature files (searched below it) sign the classes '
						'(repeatable; default: the project\'s node/)')
	parser.add_argument('--types-dir', action='append', default=[], metavar='DIR',
						help='a folder holding the port types\' modules: the generated code includes <Type>.h for '
						'each one found and checks its size (repeatable; default: the project\'s type/)')
	parser.add_argument('--backend', default='composition', choices=sorted(BACKENDS), help='what to write (default: composition)')
	parser.add_argument('--include', action='append', default=[], metavar='HEADER',
						help='a header the written files include first (repeatable; the entries backend)')
	parser.add_argument('--output-dir')
	parser.add_argument('--stem', help='base name of the generated files (default: the description file stem)')
	parser.add_argument('--check', action='store_true', help='check the description only')
	parser.add_argument('--print-model', action='store_true', help='print the derived model')
	args = parser.parse_args(argv)
	args.classes = args.classes or [os.path.join(PROJECT, 'node')]
	args.types_dir = args.types_dir or [os.path.join(PROJECT, 'type')]
	backend = BACKENDS[args.backend]
	if backend.reads == 'composition' and len(args.inputs) != 1:
		parser.error(f'the {backend.name} backend reads one description')
	if backend.reads == 'classes' and (args.check or args.print_model or not args.stem):
		parser.error(f'the {backend.name} backend reads signatures and writes --output-dir/--stem')

	first = args.inputs[0]
	try:
		if backend.reads == 'composition':
			model = load(first, args.also, args.classes)
		else:
			model = load_classes(args.inputs)
	except DescriptionError as error:
		for message in error.messages:
			print(message, file=sys.stderr)
		return 1
	except OSError as error:
		print(f'{error.filename or first}: error: {error.strerror}', file=sys.stderr)
		return 1

	if args.print_model:
		sys.stdout.write(describe(model))
	if args.check or args.print_model:
		return 0
	if not args.output_dir:
		parser.error('--output-dir is required unless --check or --print-model is given')
		return 2
	stem = args.stem or os.path.splitext(os.path.basename(first))[0]
	run = BackendRun(model, first, stem, args.types_dir, args.include)
	try:
		files = load_backend(backend).emit(run)
	except DescriptionError as error:
		for message in error.messages:
			print(message, file=sys.stderr)
		return 1
	os.makedirs(args.output_dir, exist_ok=True)
	for name, text in files.items():
		write_if_changed(os.path.join(args.output_dir, name), text)
	return 0


if __name__ == '__main__':
	sys.exit(main(sys.argv[1:]))
