#!/usr/bin/env python3
"""Writes a composition made of some nodes of the top level, as its own
description and continuations give them: the nodes with their initial values,
the cables among them, the makers and set-up runs among them, and the chains
of one trigger of the top level that run only those nodes (second runs
included), and their lifecycle records, started by a start trigger of its own.

Usage: subgraph.py DESCRIPTION --with FILE... --prefix P --trigger NODE:PORT
       --nodes A,B,... [--enter NODE:PORT,...] --output FILE

The start trigger feeds the inputs that the top level's trigger feeds among
these nodes, then those that --enter names (fed there by nodes left out).
"""

import argparse
import glob
import os
import sys


def main(argv):
	parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
	parser.add_argument('description')
	parser.add_argument('--with', dest='also', action='append', default=[])
	parser.add_argument('--prefix', required=True)
	parser.add_argument('--trigger', required=True)
	parser.add_argument('--nodes', required=True)
	parser.add_argument('--enter', default='')
	parser.add_argument('--output', required=True)
	parser.add_argument('--classes', required=True)
	args = parser.parse_args(argv)
	wanted = args.nodes.split(',')
	lines = []
	for path in [args.description] + args.also:
		with open(path, encoding='utf-8') as f:
			lines += f.read().split('\n')

	types, nodes, values, cables, chains, makers, setup, instances, started = [], {}, {}, [], [], [], [], [], []
	enter = [port for port in args.enter.split(',') if port]
	for line in lines:
		fields = line.split()
		if not fields or fields[0].startswith('#'):
			continue
		key = fields[0]
		if key == 'type':
			types.append(fields[2:])
		elif key == 'node' and fields[2] in wanted:
			nodes[fields[2]] = fields[3]
		elif key == 'value':
			node = fields[1].split(':')[0]
			if node in wanted:
				values.setdefault(node, []).append(line.strip())
		elif key == 'cable':
			if fields[1].split(':')[0] in wanted and fields[2].split(':')[0] in wanted:
				cables.append(line.strip())
			elif fields[1] == args.trigger and fields[2].split(':')[0] in wanted:
				enter.append(fields[2])
		elif key == 'chain' and fields[1] == args.trigger:
			chains.append(fields)
		elif key == 'maker' and fields[1] in wanted:
			makers.append(line.strip())
		elif key == 'setup-run':
			setup += [n for n in fields[1].split(',') if n in wanted]
		elif key in ('instances', 'start'):
			(instances if key == 'instances' else started).extend(n for n in fields[1].split(',') if n in wanted)
	missing = [n for n in wanted if n not in nodes]
	if missing:
		print(f'subgraph.py: no node {missing[0]}', file=sys.stderr)
		return 1

	# Only the port types the classes use (the others may have no module to link), and their class headers.
	used, includes = {'event'}, set()
	for cls in set(nodes.values()) | {'zel.event.fireOnStart'}:
		found = glob.glob(os.path.join(args.classes, '**', cls + '.signature'), recursive=True)
		if not found:
			print(f'subgraph.py: no signature for {cls}', file=sys.stderr)
			return 1
		with open(found[0], encoding='utf-8') as f:
			used |= {line.split()[3] for line in f if line.split()[:1] == ['port']}
		includes |= {os.path.basename(h) for h in glob.glob(os.path.join(os.path.dirname(found[0]), 'Zel*Classes.h'))}
	types = [t for t in types if t[0] in used]

	kept, number = [], {}
	for fields in chains:
		keys = dict(f.split('=', 1) for f in fields[3:] if '=' in f)
		run = keys['nodes'].split(',')
		if all(n in wanted for n in run):
			number[fields[2]] = str(len(kept))
			kept.append((run, keys.get('by', 'trigger'), keys.get('waits', ''), ' loop' if 'loop' in fields[3:] else ''))
	out = [f'composition prefix={args.prefix} key=test.{args.prefix} identifier=Top namespace={args.prefix}', '']
	out += [f'include {h}' for h in sorted(includes)] + ['']
	out += [f'type {i} {" ".join(t)}' for i, t in enumerate(types)]
	out += ['']
	for i, n in enumerate(wanted + ['Start']):
		out.append(f'node {i} {n} {nodes.get(n, "zel.event.fireOnStart")}')
		out += values.get(n, [])
	out += [''] + cables
	out += [f'cable Start:started {port} event' for port in enter]
	out += ['', f'trigger Start:started value=- chains={len(kept)}']
	for i, (run, by, waits, loop) in enumerate(kept):
		waits = [w for w in waits.split(',') if w in number]
		# A chain whose scheduler is left out is scheduled by the last chain it still waits for.
		by = number[by] if by in number else number[waits[-1]] if waits else 'trigger'
		out.append(f'chain Start:started {i}{loop} nodes={",".join(run)} by={by}' + (f' waits={",".join(number[w] for w in waits)}' if waits else ''))
	out += [''] + makers
	if setup:
		out.append('setup-run ' + ','.join(setup))
	out += ['instances ' + ','.join(instances + ['Start']), 'start ' + ','.join(started + ['Start']), '']
	text = '\n'.join(out)
	# Rewritten only when it changes, so that the build regenerates nothing from it otherwise.
	if not os.path.exists(args.output) or open(args.output, encoding='utf-8').read() != text:
		with open(args.output, 'w', encoding='utf-8') as f:
			f.write(text)
	return 0


if __name__ == '__main__':
	sys.exit(main(sys.argv[1:]))
