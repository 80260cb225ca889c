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
	stripped = line.lstrip(' \t')
	if not stripped or stripped.startswith('#'):
		return None
	match = re.match(r'(\S+)(?:[ \t]+(.*))?\Z', stripped, re.S)
	keyword, rest = match.group(1), match.group(2) or ''
	if keyword == 'value':
		# The JSON text is the rest of the line after the port identifier and
		# one run of blanks, kept byte for byte.
		match = re.match(r'(\S+)(?:[ \t]+(.*))?\Z', rest, re.S)
		if not match:
			return Record(path, number, keyword, [], {}, '')
		return Record(path, number, keyword, [match.group(1)], {}, match.group(2) or '')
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


def read_records(path):
	"""The records of one file, in line order."""
	with open(path, 'r', encoding='utf-8', newline='') as f:
		lines = f.readlines()
	return [r for r in (tokenize(path, n, raw) for n, raw in enumerate(lines, start=1)) if r is not None]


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
