#!/usr/bin/env python3
"""Checks that every path a document of the tree names exists, and that its
layer table says each library's level as the build does.

    tools/check_doc_paths.py SOURCE_DIR DOCUMENT... [--levels LEVELS_FILE]

A path is a span in backticks or the target of a Markdown link that holds a
slash or ends in a source file's extension. One with a slash is read from the
top of the tree (SOURCE_DIR); a bare file name must be the name of some file
in the tree. Spans with placeholders (<family>) or wildcards, and names made
at build time (Zel<Family>Entries.h) and extensions (.cc) are not paths. Exits 1, naming each
missing path with its line, when any is missing.

With --levels (the build tree's qoba-levels.txt: "<library> <level>" a
line, written by cmake/QobaLayers.cmake), the rows of the documents' table
whose first cell starts with a level number name, in backticks, the
libraries of that level: each must be at that level in the build, and every
library of the build below the node level must be named in its row.
"""

import os
import re
import sys

EXTENSIONS = ('.cc', '.h', '.c', '.py', '.sh', '.cmake', '.md', '.txt', '.composition', '.signature', '.supp', '.png', '.svg')
SPAN = re.compile(r'`([^`\n]+)`|\]\(([^)\s]+)\)')
SKIPPED_FOLDERS = {'.git', 'build'}


def candidates(line):
    for match in SPAN.finditer(line):
        text = match.group(1) or match.group(2)
        if re.search(r'[<>*?$\s(){}=,"]', text) or text.startswith(('http:', 'https:', '-', '.')):
            continue
        if '/' in text or text.endswith(EXTENSIONS):
            yield text


def tree_names(top):
    names = set()
    for folder, subfolders, files in os.walk(top):
        subfolders[:] = [d for d in subfolders if d not in SKIPPED_FOLDERS]
        names.update(files)
    return names


def missing_paths(top, document):
    names = None
    missing = []
    with open(document, encoding='utf-8') as text:
        for number, line in enumerate(text, 1):
            for path in candidates(line):
                if '/' in path:
                    if not os.path.exists(os.path.join(top, path.rstrip('/'))):
                        missing.append((number, path))
                else:
                    names = names if names is not None else tree_names(top)
                    if path not in names:
                        missing.append((number, path))
    return missing


# The level at and above which libraries are named by their family's pattern
# (zel_node_<family>) rather than one by one.
NODE_LEVEL = 7
TABLE_ROW = re.compile(r'^\|\s*(\d+)\b[^|]*\|[^|]*\|([^|]*)\|')
LIBRARY = re.compile(r'`(zel_[a-z0-9_]+)`')


def level_errors(document, levels_file):
    """(line, message) for each difference between the document's layer table and the build's levels."""
    built = {}
    with open(levels_file, encoding='utf-8') as text:
        for line in text:
            if line.strip():
                name, level = line.split()
                built[name] = int(level)
    errors = []
    named = set()
    first_row = 1
    with open(document, encoding='utf-8') as text:
        for number, line in enumerate(text, 1):
            row = TABLE_ROW.match(line)
            if not row:
                continue
            level = int(row.group(1))
            first_row = first_row if named else number
            for name in LIBRARY.findall(row.group(2)):
                named.add(name)
                if name not in built:
                    errors.append((number, f'{name} is no library of the build'))
                elif built[name] != level:
                    errors.append((number, f'{name} is at level {built[name]} in the build, not {level}'))
    for name, level in sorted(built.items(), key=lambda item: (item[1], item[0])):
        if level < NODE_LEVEL and name not in named:
            errors.append((first_row, f'{name} (level {level}) is missing from the layer table'))
    return errors


def main(argv):
    arguments = argv[1:]
    levels_file = None
    if '--levels' in arguments:
        at = arguments.index('--levels')
        levels_file = arguments[at + 1] if at + 1 < len(arguments) else None
        del arguments[at:at + 2]
        if not levels_file:
            print(__doc__.strip(), file=sys.stderr)
            return 2
    if len(arguments) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    top = arguments[0]
    failed = False
    for document in arguments[1:]:
        shown = os.path.relpath(document, top)
        for number, path in missing_paths(top, document):
            print(f'{shown}:{number}: error: {path} does not exist', file=sys.stderr)
            failed = True
        if levels_file:
            for number, message in level_errors(document, levels_file):
                print(f'{shown}:{number}: error: {message}', file=sys.stderr)
                failed = True
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
