#!/usr/bin/env python3
"""A mutation fuzzer for the composition generator (tools/generator).

The generator reads descriptions that people write, so whatever it is given
it must either generate or report every problem as "file:line: error: ..."
and exit with status 1: never a traceback, never a hang. This fuzzer mutates
the descriptions of a corpus folder (line, token and byte mutations, invalid
UTF-8 included), runs the generator in-process on each mutant (check, print,
tables, lifecycle and full output in turn) and stops at the first mutant that
breaks that rule, saving it beside the artifacts as crash-<hash>.composition
or timeout-<hash>.composition.

Mutants that produce an error message not seen before join the corpus in
memory, a cheap stand-in for coverage feedback.

Usage:
  generator_fuzz.py CORPUS [-max_total_time=S] [-runs=N] [-seed=N] [-timeout=S] [-artifact_prefix=DIR/] [-jobs=N]
  generator_fuzz.py CRASH-FILE...   (runs each file once)

The options are spelled as libFuzzer's, so tools/fuzz.sh drives every target
alike. Exit status: 0 when nothing was found, 1 on a finding.
"""

import contextlib
import hashlib
import io
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, '..', 'tools', 'generator'))

import qoba_composition  # noqa: E402

NODE_CLASSES = os.path.join(here, '..', 'node')
TEST_CLASSES = os.path.join(here, '..', 'tests', 'composition', 'classes')
TYPES = os.path.join(here, '..', 'type')

TOKENS = [
    'composition', 'include', 'type', 'class', 'port', 'in', 'out', 'trigger', 'node', 'value', 'cable',
    'chain', 'totals', 'lifecycle', 'instances', 'start', 'maker', 'setup-run', 'subcomposition',
    'data', 'event', 'none', 'door', 'wall', 'size=8', 'size=0', 'size=-1', 'size=99999999999999999999',
    'kind=heap', 'kind=identifier', 'kind=boolean', 'chains=1', 'chains=0', 'nodes=', 'by=trigger',
    'prefix=X', 'key=k', 'identifier=Top', 'namespace=n', 'entry=f', 'instance=object', 'instance=scalar',
    '0', '1', '-1', '4294967296', '18446744073709551616', '1e309', 'nan', '""', '"', '[', ']', '{', '}',
    '=', ':', '::', 'A:b', ':', 'A:', ':b', '#', '\\', '\t', ' ', '\u00e9', '\U0001f600', '\x00',
]


class Timeout(Exception):
    pass


def on_alarm(signum, frame):
    raise Timeout()


def mutate(data, pool, rng):
    """`data` (bytes) changed by one to four mutations."""
    for _ in range(rng.randint(1, 4)):
        lines = data.split(b'\n')
        choice = rng.randrange(10)
        if choice == 0 and len(lines) > 1:
            del lines[rng.randrange(len(lines))]
        elif choice == 1:
            i = rng.randrange(len(lines))
            lines.insert(rng.randrange(len(lines) + 1), lines[i])
        elif choice == 2 and len(lines) > 1:
            i, j = rng.randrange(len(lines)), rng.randrange(len(lines))
            lines[i], lines[j] = lines[j], lines[i]
        elif choice == 3:
            # Replace one token of a line with a token from the list or from another line.
            i = rng.randrange(len(lines))
            words = lines[i].split(b' ')
            other = rng.choice(pool).split(b'\n')
            source = rng.choice(other).split(b' ')
            token = rng.choice(TOKENS).encode('utf-8') if rng.random() < 0.5 else rng.choice(source)
            words[rng.randrange(len(words))] = token
            lines[i] = b' '.join(words)
        elif choice == 4:
            # A line from another description.
            other = rng.choice(pool).split(b'\n')
            lines.insert(rng.randrange(len(lines) + 1), rng.choice(other))
        elif choice == 5:
            i = rng.randrange(len(lines))
            words = lines[i].split(b' ')
            if len(words) > 1:
                del words[rng.randrange(len(words))]
            lines[i] = b' '.join(words)
        elif choice == 6:
            i = rng.randrange(len(lines))
            lines[i] = lines[i] + b' ' + rng.choice(TOKENS).encode('utf-8')
        data = b'\n'.join(lines)
        if choice == 7 and data:
            i = rng.randrange(len(data))
            data = data[:i] + bytes([rng.randrange(256)]) + data[i + 1:]
        elif choice == 8:
            i = rng.randrange(len(data) + 1)
            data = data[:i] + bytes(rng.randrange(256) for _ in range(rng.randint(1, 8))) + data[i:]
        elif choice == 9 and data:
            i = rng.randrange(len(data))
            data = data[:i] if rng.random() < 0.3 else data[:i] + data[i + rng.randint(1, 16):]
    return data


ERROR_LINE = re.compile(r'^(?P<file>.+?):(?P<line>\d+: )?error: \S')
WORD = re.compile(r'[A-Za-z_()-]+')


def generator_words():
    """The words of the generator's own source: the fixed words of its messages are among them."""
    words = set()
    folder = os.path.join(here, '..', 'tools', 'generator')
    for name in os.listdir(folder):
        if name.endswith('.py'):
            with open(os.path.join(folder, name), encoding='utf-8') as f:
                words.update(WORD.findall(f.read()))
    return words


MESSAGE_WORDS = generator_words()
KINDS_PER_RUN = 8


def kind_of(message):
    """The kind of an error: the message after its record's label, with what the description
    supplied (names, figures, quoted texts, any word the generator does not spell itself) blanked,
    so that mutants that differ only in a name are of one kind."""
    text = re.sub(r'"[^"]*"|\'[^\']*\'', '#', message.rsplit(': ', 1)[-1])
    kept, in_list = [], False
    for token in text.split():
        # The items of a list ("a, b, c") are the description's, whatever their words.
        item = in_list or token.endswith(',')
        in_list = token.endswith(',')
        if item or token.strip(',.:;') not in MESSAGE_WORDS:
            token = '#'
        if not (token == '#' and kept and kept[-1] == '#'):
            kept.append(token)
    return ' '.join(kept)


def check_messages(messages, status, mode, path):
    """The fault in what one mode reported (None when it keeps the rule), and the kinds of its errors."""
    features = set()
    if status not in (0, 1):
        return f'exit status {status} in {mode}: {messages}', features
    if status == 1 and not messages:
        return f'exit status 1 without a message in {mode}', features
    for number, message in enumerate(messages):
        match = ERROR_LINE.match(message)
        # Errors name the description, or a class signature it made the generator read.
        if not match or (match.group('file') != path and not match.group('file').endswith('.signature')):
            return f'a message that is not "file:line: error: ..." in {mode}: {message!r}', features
        # The first errors tell a mutant's kinds; the rest are mostly what follows from them.
        if number < KINDS_PER_RUN:
            features.add(kind_of(message))
    return None, features


def run_whole(data, workdir, timeout):
    """Runs the generator's command every way on `data` (check, print, full output), as the build
    runs it. Returns (problem, features): problem is None or a text naming the fault; features the
    error kinds seen."""
    path = os.path.join(workdir, 'fuzz.composition')
    with open(path, 'wb') as f:
        f.write(data)
    out = os.path.join(workdir, 'out')
    folders = ['--classes', NODE_CLASSES, '--classes', TEST_CLASSES, '--types-dir', TYPES]
    modes = [['--check'] + folders, ['--print-model'] + folders, ['--output-dir', out] + folders]
    features = set()
    for mode in modes:
        stderr, stdout = io.StringIO(), io.StringIO()
        signal.alarm(timeout)
        try:
            with contextlib.redirect_stderr(stderr), contextlib.redirect_stdout(stdout):
                status = qoba_composition.main([path] + mode)
        except Timeout:
            return f'time-out (over {timeout} s) in {" ".join(mode)}', features
        except SystemExit as exit:
            status = exit.code
        except BaseException:
            return f'traceback in {" ".join(mode)}:\n{traceback.format_exc()}', features
        finally:
            signal.alarm(0)
        messages = [line for line in stderr.getvalue().splitlines() if line]
        problem, found = check_messages(messages, status, ' '.join(mode), path)
        features |= found
        if problem or status == 1:
            return problem, features  # after errors, the later modes would report the same ones
    return None, features


class InProcess:
    """The generator's steps called directly, on libraries and headers read once: what its command
    does for each mode, without reading the class folders again for each mutant, and building the
    model once for all three modes (printing and emitting only read it)."""

    def __init__(self):
        self.classes = [NODE_CLASSES, TEST_CLASSES]
        self.library = qoba_composition.project_library(self.classes)
        self.emitter = qoba_composition.load_backend(qoba_composition.BACKENDS['composition'])

    def run(self, data, workdir, timeout):
        path = os.path.join(workdir, 'fuzz.composition')
        with open(path, 'wb') as f:
            f.write(data)
        signal.alarm(timeout)
        step = 'load'
        try:
            try:
                model = qoba_composition.load(path, [], self.classes, self.library)
            except qoba_composition.DescriptionError as error:
                return check_messages(error.messages, 1, step, path)
            except OSError as error:
                return check_messages([f'{error.filename or path}: error: {error.strerror}'], 1, step, path)
            step = 'print'
            qoba_composition.describe(model)
            step = 'emit'
            self.emitter.emit(qoba_composition.BackendRun(model, path, 'fuzz', [TYPES]))
        except Timeout:
            return f'time-out (over {timeout} s) in {step}', set()
        except BaseException:
            return f'traceback in {step}:\n{traceback.format_exc()}', set()
        finally:
            signal.alarm(0)
        return None, set()


def save(data, prefix, kind):
    name = f'{prefix}{kind}-{hashlib.sha1(data).hexdigest()}.composition'
    os.makedirs(os.path.dirname(name) or '.', exist_ok=True)
    with open(name, 'wb') as f:
        f.write(data)
    return name


def parse_options(argv):
    options = {'max_total_time': 60, 'runs': -1, 'seed': 0, 'timeout': 20, 'artifact_prefix': './', 'jobs': 1}
    paths = []
    for arg in argv:
        match = re.match(r'^-(\w+)=(.*)$', arg)
        if match and match.group(1) in options:
            key, value = match.group(1), match.group(2)
            options[key] = value if key == 'artifact_prefix' else int(value)
        elif arg.startswith('-'):
            print(f'generator_fuzz: ignoring option {arg}', file=sys.stderr)
        else:
            paths.append(arg)
    return options, paths


def run_jobs(argv, options):
    """Runs `jobs` copies of this fuzzer at once, each on its own seed and share of the runs; the
    status is a finding's when any copy finds one. The total of runs is said at the end."""
    base = options['seed'] or random.randrange(1, 1 << 30)
    share = -1 if options['runs'] < 0 else (options['runs'] + options['jobs'] - 1) // options['jobs']
    own = [a for a in argv if not re.match(r'^-(jobs|seed|runs)=', a)]
    copies = [subprocess.Popen([sys.executable, '-B', os.path.abspath(__file__), f'-seed={base + i}', f'-runs={share}', *own],
                               stderr=subprocess.PIPE, text=True) for i in range(options['jobs'])]
    status, runs = 0, 0
    for i, copy in enumerate(copies):
        _, err = copy.communicate()
        done = re.search(r'^Done (\d+) runs', err, re.M)
        runs += int(done.group(1)) if done else 0
        if copy.returncode != 0:
            status = 1
            sys.stderr.write(err)
    print(f'Done {runs} runs in {options["jobs"]} jobs', file=sys.stderr)
    return status


def main(argv):
    options, paths = parse_options(argv)
    if options['jobs'] > 1:
        return run_jobs(argv, options)
    signal.signal(signal.SIGALRM, on_alarm)
    # Each mutant is written to a file, which the generator reads: in memory where there is a place for it.
    workdir = tempfile.mkdtemp(prefix='generator_fuzz.', dir='/dev/shm' if os.access('/dev/shm', os.W_OK) else None)
    fast = InProcess()
    try:
        files = [p for p in paths if os.path.isfile(p)]
        if files:
            found = False
            for p in files:
                with open(p, 'rb') as f:
                    data = f.read()
                # The command as the build runs it, and the steps as the fuzzing calls them.
                problem = run_whole(data, workdir, options['timeout'])[0] or fast.run(data, workdir, options['timeout'])[0]
                print(f'{p}: {problem or "ok"}')
                found = found or problem is not None
            return 1 if found else 0

        pool = []
        for folder in paths:
            for name in sorted(os.listdir(folder)):
                with open(os.path.join(folder, name), 'rb') as f:
                    pool.append(f.read())
        if not pool:
            print('generator_fuzz: an empty corpus', file=sys.stderr)
            return 1
        rng = random.Random(options['seed'] or None)
        seen = set()
        start = time.monotonic()
        runs = 0
        # The seeds themselves first, through the whole command: each must go through cleanly.
        queue = list(pool)
        while True:
            elapsed = time.monotonic() - start
            if (options['runs'] >= 0 and runs >= options['runs']) or (options['runs'] < 0 and elapsed >= options['max_total_time']):
                break
            if queue:
                data = queue.pop()
                problem, features = run_whole(data, workdir, options['timeout'])
            else:
                data = mutate(rng.choice(pool), pool, rng)
                problem, features = fast.run(data, workdir, options['timeout'])
            runs += 1
            if problem:
                kind = 'timeout' if problem.startswith('time-out') else 'crash'
                name = save(data, options['artifact_prefix'], kind)
                print(f'==generator_fuzz== FINDING after {runs} runs: {problem}\nTest unit written to {name}', file=sys.stderr)
                return 1
            if features - seen:
                seen |= features
                pool.append(data)
            if runs % 1000 == 0:
                print(f'#{runs}\tpulse corp: {len(pool)} kinds: {len(seen)} exec/s: {runs / max(elapsed, 1e-9):.0f}', file=sys.stderr)
        elapsed = time.monotonic() - start
        print(f'Done {runs} runs in {elapsed:.0f} second(s) (corpus {len(pool)}, error kinds {len(seen)})', file=sys.stderr)
        return 0
    finally:
        shutil.rmtree(workdir, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
