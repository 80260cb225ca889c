#!/usr/bin/env python3
"""Turns a composition description into C++ (a header and a source).

Usage:
  qoba_composition.py DESCRIPTION --output-dir DIR [--stem NAME]
  qoba_composition.py DESCRIPTION --tables-dir DIR [--stem NAME]
  qoba_composition.py DESCRIPTION --with LIFECYCLE --lifecycle-dir DIR [--stem NAME]
  qoba_composition.py DESCRIPTION --check
  qoba_composition.py DESCRIPTION --print-model

Like a compiler front end: the description is parsed into records, the
records are built into a checked model (every problem is reported as
"file:line: error: message" naming the record, and nothing is written when
there is any), and the model is emitted as tables and thin functions over the
event engine (composition/engine). Output files are rewritten only when their
content changes, so the build does not recompile what did not change.

The description format is documented in composition/README.md.
Exit status: 0 on success, 1 on description errors, 2 on usage errors.
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from composition_model import DescriptionError, load_model  # noqa: E402
from composition_emit import emit_header, emit_source  # noqa: E402
from composition_tables import emit_tables_header, emit_tables_source  # noqa: E402
from composition_frame import emit_frame_header, emit_frame_source  # noqa: E402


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


def main(argv):
	parser = argparse.ArgumentParser(description='Generate C++ from a composition description.')
	parser.add_argument('description')
	parser.add_argument('--output-dir')
	parser.add_argument('--stem', help='base name of the generated files (default: the description file stem)')
	parser.add_argument('--tables-dir', help='write only the graph tables (<stem>_tables.h and .cc) into this folder')
	parser.add_argument('--with', dest='also', action='append', default=[], metavar='FILE',
						help='read FILE after the description, as its continuation (repeatable)')
	parser.add_argument('--lifecycle-dir', help='write only the lifecycle, port-value and fire code '
						'(<stem>_lifecycle.h and .cc) for use beside the graph tables')
	parser.add_argument('--check', action='store_true', help='check the description only')
	parser.add_argument('--print-model', action='store_true', help='print the derived model')
	args = parser.parse_args(argv)

	try:
		model = load_model(args.description, args.also)
	except DescriptionError as error:
		for message in error.messages:
			print(message, file=sys.stderr)
		return 1
	except OSError as error:
		print(f'{args.description}: error: {error.strerror}', file=sys.stderr)
		return 1

	if args.print_model:
		sys.stdout.write(model.describe())
	if args.check or args.print_model:
		return 0
	if args.tables_dir:
		stem = args.stem or os.path.splitext(os.path.basename(args.description))[0]
		os.makedirs(args.tables_dir, exist_ok=True)
		write_if_changed(os.path.join(args.tables_dir, stem + '_tables.h'), emit_tables_header(model, args.description))
		write_if_changed(os.path.join(args.tables_dir, stem + '_tables.cc'),
						 emit_tables_source(model, args.description, stem + '_tables.h'))
		return 0
	if args.lifecycle_dir:
		stem = args.stem or os.path.splitext(os.path.basename(args.description))[0]
		os.makedirs(args.lifecycle_dir, exist_ok=True)
		write_if_changed(os.path.join(args.lifecycle_dir, stem + '_lifecycle.h'), emit_frame_header(model, args.description))
		write_if_changed(os.path.join(args.lifecycle_dir, stem + '_lifecycle.cc'),
						 emit_frame_source(model, args.description, stem + '_lifecycle.h'))
		return 0
	if not args.output_dir:
		parser.error('--output-dir is required unless --check or --print-model is given')
		return 2
	stem = args.stem or os.path.splitext(os.path.basename(args.description))[0]
	os.makedirs(args.output_dir, exist_ok=True)
	write_if_changed(os.path.join(args.output_dir, stem + '.h'), emit_header(model, args.description))
	write_if_changed(os.path.join(args.output_dir, stem + '.cc'), emit_source(model, args.description, stem + '.h'))
	return 0


if __name__ == '__main__':
	sys.exit(main(sys.argv[1:]))
