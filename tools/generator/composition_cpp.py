"""Spelling C++ for the emitters: the one string-quoting helper and the names
that generated code shares between its parts."""


def c_string(text):
	"""A C++ string literal holding `text` byte for byte (non-ASCII and '?' as octal escapes)."""
	out = ['"']
	for byte in text.encode('utf-8'):
		ch = chr(byte)
		if ch in '"\\':
			out.append('\\' + ch)
		elif 0x20 <= byte < 0x7f and ch != '?':
			out.append(ch)
		else:
			out.append(f'\\{byte:03o}')
	out.append('"')
	return ''.join(out)


def u64_list(values):
	return ', '.join(f'{v}u' for v in values)


def c_bool(value):
	return 'true' if value else 'false'


def c_name(class_name):
	"""A class name as a C identifier part ("zel.text.append" -> "zel_text_append")."""
	return class_name.replace('.', '_')


def header_comment(path):
	return f'// Generated from {path.split("/")[-1]} by the composition generator. Do not edit.\n'


class Names:
	"""The generated names of one composition's triggers and chains."""

	def __init__(self, model):
		self.m = model

	def trigger_base(self, t):
		return f'{t.node.identifier}__{t.node.node_class.ports[t.port_index].name}'

	def worker(self, t):
		return f'{self.m.prefix}__{self.trigger_base(t)}'

	def entry(self, t):
		return f'{self.m.identifier}__{self.worker(t)}'

	def chain_worker(self, t, c):
		loop = '__loop' if c.loop else ''
		return f'{self.trigger_base(t)}__{c.nodes[0].identifier}{loop}__worker'

	def trigger_record(self, t):
		return f'{self.trigger_base(t)}__trigger'

	def chain_record(self, t, c):
		return f'{self.trigger_base(t)}__chain{c.index}'
