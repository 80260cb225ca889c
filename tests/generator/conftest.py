"""What the generator's tests share: a workspace of description and signature
files in a temporary folder, and the generator run on it in-process."""

import contextlib
import io
import os
import textwrap

import pytest

import qoba_composition

HERE = os.path.dirname(os.path.abspath(__file__))
PROJECT = os.path.normpath(os.path.join(HERE, '..', '..'))
FIXTURES = os.path.join(HERE, 'fixtures')


class Run:
	"""One run of the generator: its exit status, what it printed, and the files it wrote."""

	def __init__(self, status, out, err, output_dir):
		self.status, self.out, self.err, self.output_dir = status, out, err, output_dir

	@property
	def errors(self):
		return [line for line in self.err.splitlines() if line]

	def written(self, name):
		with open(os.path.join(self.output_dir, name), encoding='utf-8') as f:
			return f.read()


class Workspace:
	"""Files in a temporary folder: descriptions at its top, signatures below classes/."""

	def __init__(self, root):
		self.root = str(root)
		self.classes = os.path.join(self.root, 'classes')
		os.makedirs(self.classes)

	def write(self, name, text):
		path = os.path.join(self.root, name)
		os.makedirs(os.path.dirname(path), exist_ok=True)
		with open(path, 'w', encoding='utf-8') as f:
			f.write(textwrap.dedent(text).lstrip('\n'))
		return path

	def sign(self, class_name, text):
		"""Writes classes/<class_name>.signature."""
		return self.write(os.path.join('classes', class_name + '.signature'), text)

	def run(self, *arguments, classes=True):
		"""The generator with `arguments` (file names relative to the workspace) and, unless told not
		to, the workspace's class folder; output goes to out/."""
		args = [a if a.startswith('-') or os.path.isabs(a) or not os.path.exists(os.path.join(self.root, a))
				else os.path.join(self.root, a) for a in arguments]
		if classes:
			args += ['--classes', self.classes]
		output_dir = os.path.join(self.root, 'out')
		if not any(a in ('--check', '--print-model') for a in args) and '--output-dir' not in args:
			args += ['--output-dir', output_dir]
		out, err = io.StringIO(), io.StringIO()
		with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
			try:
				status = qoba_composition.main(args)
			except SystemExit as exit:
				status = exit.code
		return Run(status, out.getvalue(), err.getvalue(), output_dir)


@pytest.fixture
def workspace(tmp_path):
	return Workspace(tmp_path)
