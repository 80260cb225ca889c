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
	read: dict = field(default_factory=dict)  # path -> (its records, the errors reading them gave), read once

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

	def records_of(self, path, errors):
		"""The records of the signature file `path` (read_records), read once; its errors are added to `errors`."""
		if path not in self.read:
			found = []
			self.read[path] = (read_records(path, found), found)
		records, found = self.read[path]
		errors.extend(found)
		return records

