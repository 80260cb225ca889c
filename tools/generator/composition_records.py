"""Reading description and signature files into records.

Every record is one line: a keyword, then positional fields, then key=value
fields (see composition/README.md). A `value` record keeps the rest of its
line byte for byte. Nothing here knows what a record means.
"""

import os
import re
from dataclasses import dataclass, field

IDENT = re.compile(r'^[A-Za-z_][A-Za-z0-9_]*$')


class DescriptionError(Exception):
	def __init__(self, messages):
		super().__init__('\n'.join(messages))
		self.messages = messages


@dataclass
class Record:
	path: str
	line: int
	keyword: str
	positional: list
	keys: dict
	text: str = None

	def where(self):
		return f'{self.path}:{self.line}'


def tokenize(path, number, raw):
	"""Splits one line into a Record, or None for blank and comment lines."""
	line = raw.rstrip('\n').rstrip('\r')
	stripped = line.lstrip()
	if not stripped or stripped.startswith('#'):
		return None
	# Any white space ends the keyword (a form feed or a no-break space too).
	match = re.match(r'(\S+)(?:\s+(.*))?\Z', stripped, re.S)
	keyword, rest = match.group(1), match.group(2) or ''
	if keyword == 'value':
		# The JSON text is the rest of the line after the port identifier and
		# one run of blanks, kept byte for byte.
		match = re.match(r'(\S+)(?:[ \t]+(.*))?\Z', rest, re.S)
		if not match:
			return Record(path, number, keyword, [], {}, '')
		return Record(path, number, keyword, [match.group(1)], {}, match.group(2) or '')
	if keyword == 'details':
		# The module's details, a JSON text: the rest of the line, byte for byte.
		return Record(path, number, keyword, [], {}, rest)
	positional, keys = [], {}
	for token in rest.split():
		if token.startswith('#'):
			break
		if '=' in token:
			k, _, v = token.partition('=')
			keys[k] = v
		else:
			positional.append(token)
	return Record(path, number, keyword, positional, keys, None)


def read_records(path, errors):
	"""The records of one file, in line order. A line that is not UTF-8 text
	adds an error to `errors` and gives no record."""
	with open(path, 'rb') as f:
		lines = f.read().splitlines(keepends=True)
	records = []
	for number, raw_bytes in enumerate(lines, start=1):
		try:
			raw = raw_bytes.decode('utf-8')
		except UnicodeDecodeError:
			errors.append(f'{path}:{number}: error: the line is not UTF-8 text')
			continue
		record = tokenize(path, number, raw)
		if record is not None:
			records.append(record)
	return records


SIGNATURE_SUFFIX = '.signature'


def family_of(class_name):
	"""The folder of a class under node/: "zel.text.append" lives in text/, "dateTime.x" in dateTime/."""
	parts = class_name.split('.')
	return parts[1] if parts[0] == 'zel' and len(parts) > 2 else parts[0]


@dataclass
class SignatureLibrary:
	"""The class signature files under some folders, by class name (the file name without `.signature`)."""
	roots: list
	files: dict = field(default_factory=dict)
	clashes: list = field(default_factory=list)

	def __post_init__(self):
		for root in self.roots:
			for folder, dirs, names in os.walk(root):
				dirs.sort()
				for name in sorted(names):
					if not name.endswith(SIGNATURE_SUFFIX):
						continue
					class_name = name[:-len(SIGNATURE_SUFFIX)]
					path = os.path.join(folder, name)
					if class_name in self.files:
						self.clashes.append(f'{path}:1: error: class "{class_name}" is already signed in {self.files[class_name]}')
						continue
					self.files[class_name] = path

	def path_of(self, class_name):
		return self.files.get(class_name)


HEADER_SUFFIXES = ('.h', '.hh', '.hpp')
QUOTED_INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*"([^"]+)"', re.M)
COMMENT_OR_STRING = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"', re.S)
FUNCTION_MACRO = re.compile(r'^[ \t]*#[ \t]*define[ \t]+([A-Za-z_]\w*)\(([^)]*)\)(.*)$', re.M)
DIRECTIVE = re.compile(r'^[ \t]*#.*$', re.M)
CALLABLE_NAME = re.compile(r'\b([A-Za-z_]\w*)\s*\(')
MACRO_DEPTH = 4


def call_arguments(text, start):
	"""The comma-separated arguments of a call whose "(" is at `start`, and the index after its ")"."""
	depth, args, current = 0, [], start + 1
	for i in range(start, len(text)):
		ch = text[i]
		if ch == '(':
			depth += 1
		elif ch == ')':
			depth -= 1
			if depth == 0:
				return [a.strip() for a in args + [text[current:i]]], i + 1
		elif ch == ',' and depth == 1:
			args.append(text[current:i])
			current = i + 1
	return None, len(text)


@dataclass
class HeaderLibrary:
	"""The C++ headers under some folders, found by the name a `#include "..."` gives them
	(the file name, or its last path parts). Reading is text only: what a header declares is
	taken to be every name it puts before an opening parenthesis outside comments and strings,
	with the function-like macros of the headers read expanded (a class family declared by a
	macro that pastes its names together), which is all a check for a missing declaration needs."""
	roots: list
	files: dict = None  # file name -> [paths], listed on first use
	texts: dict = field(default_factory=dict)  # path -> (text without comments, its includes), read once

	def list_files(self):
		self.files = {}
		for root in self.roots:
			for folder, dirs, names in os.walk(root):
				dirs.sort()
				for name in sorted(names):
					if name.endswith(HEADER_SUFFIXES):
						path = os.path.normpath(os.path.join(folder, name))
						paths = self.files.setdefault(name, [])
						if path not in paths:
							paths.append(path)

	def find(self, include):
		"""The headers that `include` names (every match: a name may be found in several folders)."""
		if self.files is None:
			self.list_files()
		tail = os.sep + os.path.normpath(include)
		return [p for p in self.files.get(os.path.basename(include), []) if '/' not in include or p.endswith(tail)]

	def read(self, path):
		if path not in self.texts:
			with open(path, 'r', encoding='utf-8', errors='replace') as f:
				raw = f.read()
			text = COMMENT_OR_STRING.sub(' ', raw).replace('\\\n', ' ')
			self.texts[path] = (text, QUOTED_INCLUDE.findall(raw))
		return self.texts[path]

	def declared(self, includes):
		"""The names declared by the headers `includes` and the project headers they include in turn;
		a header found in no folder (a system header, or one made at build time) adds none."""
		texts, seen, work = [], set(), list(includes)
		while work:
			for path in self.find(work.pop()):
				if path not in seen:
					seen.add(path)
					text, nested = self.read(path)
					texts.append(text)
					work.extend(nested)
		macros = {}
		for text in texts:
			for name, params, body in FUNCTION_MACRO.findall(text):
				macros[name] = ([p.strip() for p in params.split(',')], body)
		out = set()
		for text in texts:
			self.scan(DIRECTIVE.sub(' ', text), macros, out, MACRO_DEPTH)
		return out

	def scan(self, text, macros, out, depth):
		"""Adds the names `text` declares to `out`, expanding the uses of `macros` (to `depth` levels)."""
		for match in CALLABLE_NAME.finditer(text):
			name = match.group(1)
			out.add(name)
			if name in macros and depth > 0:
				args, _ = call_arguments(text, match.end() - 1)
				params, body = macros[name]
				if args is None or len(args) != len(params):
					continue
				values = dict(zip(params, args))
				expanded = re.sub(r'\b[A-Za-z_]\w*\b', lambda m: values.get(m.group(0), m.group(0)), body)
				self.scan(re.sub(r'\s*##\s*', '', expanded), macros, out, depth - 1)
