#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets (fuzz/corpus/<target>/) from
the tests' fixtures: the string literals of the unit tests (JSON values,
texts, URLs, times, expressions), each given the last byte that picks one
of the target's cases, and the generator's test descriptions; and, for the
targets of what users and their machines hand the program, files made here
(fuzz/seed_files.py): Hap frames that the ffmpeg command encodes, EDID blocks
of common monitors written out from the EDID layout, images of each format
the image codec library reads (made with ImageMagick's convert), dropped path
lists and folders.

Run it again after changing the tests or a target's cases; the seeds are
committed. A fixed random seed keeps the output the same from run to run
(the encoders' files may differ by a byte between their versions).
Files named "regression-*" (inputs of past findings) are kept.

  fuzz/seed_corpora.py [--per-target N] [--only TARGET...]
"""

import argparse
import glob
import hashlib
import os
import random
import re
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import seed_files  # noqa: E402

top = os.path.abspath(os.path.join(os.path.dirname(__file__), '..'))

# target -> (its source, the test files whose literals seed it)
TARGETS = {
    'core': ('ZelFuzzCore.cc', ['ZelScalarJsonTest.cc', 'ZelScalarFunctionsTest.cc', 'ZelGenericListTest.cc',
                                'ZelListOrderingTest.cc', 'ZelTypeConventionTest.cc', 'ZelDictionaryTextRealTest.cc']),
    'text': ('ZelFuzzText.cc', ['ZelTextTest.cc', 'ZelTextEditingTest.cc', 'ZelLocaleTest.cc', 'ZelDictionaryTextRealTest.cc']),
    'url': ('ZelFuzzUrl.cc', ['ZelUrlTest.cc', 'ZelListUrlTest.cc', 'ZelUrlSupportModulesTest.cc', 'ZelFileTypeTest.cc']),
    'geometry': ('ZelFuzzGeometry.cc', ['ZelColorTest.cc', 'ZelCurveTest.cc', 'ZelPointTest.cc', 'ZelRangeRectangleTest.cc',
                                        'ZelTransformTest.cc']),
    'time': ('ZelFuzzTime.cc', ['ZelTimeTest.cc', 'ZelMathExpressionTest.cc', 'ZelSmallEnumerationTest.cc',
                                'ZelGradientNoiseTest.cc']),
    'ports': ('ZelFuzzPorts.cc', ['../composition/ZelPortValuesTest.cc', '../composition/ZelTopLevelPortValuesTest.cc']),
    'scene': ('ZelFuzzScene.cc', ['../library/scene/ZelSceneObjectTest.cc', '../library/scene/ZelLayerTest.cc',
                                  '../library/layers/ZelRenderedLayersTest.cc', '../library/image/ZelImageJsonTest.cc',
                                  '../library/image/ZelShaderTest.cc', '../library/image/ZelMeshTest.cc',
                                  '../library/video/ZelMovieValuesTest.cc']),
}

LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
CASE = re.compile(r'(?:valueCase|listCase)\("([^"]+)"|\{"([a-z0-9-]+)", ')


def literals(path):
    """The byte strings of the C string literals of `path`."""
    out = []
    with open(path, encoding='utf-8') as f:
        source = f.read()
    for match in LITERAL.finditer(source):
        body = match.group(1)
        try:
            out.append(body.encode('latin-1').decode('unicode_escape').encode('latin-1'))
        except (UnicodeEncodeError, UnicodeDecodeError):
            out.append(body.encode('utf-8'))
    return out


def renew(folder):
    """Empties `folder` (made when missing) except for its regression inputs."""
    os.makedirs(folder, exist_ok=True)
    for name in os.listdir(folder):
        if not name.startswith('regression-'):
            os.remove(os.path.join(folder, name))


def cases_of(source):
    """The case names of a target's source, in the order that the last byte picks them."""
    with open(os.path.join(top, 'fuzz', source), encoding='utf-8') as f:
        return [a or b for a, b in CASE.findall(f.read())]


def write_seeds(target, seeds):
    """Writes `seeds` ((case name, bytes) pairs) as the corpus of `target`, each given its case's byte."""
    cases = cases_of(seed_files.SOURCES[target])
    folder = os.path.join(top, 'fuzz', 'corpus', target)
    renew(folder)
    for case, data in seeds:
        data = data + bytes([cases.index(case)])
        with open(os.path.join(folder, f'{case}-{hashlib.sha1(data).hexdigest()[:12]}'), 'wb') as f:
            f.write(data)
    print(f'{target}: {len(seeds)} seeds over {len(cases)} cases')


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--per-target', type=int, default=160)
    parser.add_argument('--only', nargs='*', help='write only these targets\' corpora')
    args = parser.parse_args()
    wanted = lambda target: not args.only or target in args.only  # noqa: E731
    rng = random.Random(19)
    for target, (source, tests) in TARGETS.items():
        cases = cases_of(source)
        pool = sorted({b for t in tests for b in literals(os.path.join(top, 'tests', 'type', t)) if b and len(b) < 512})
        # Drawn for every target, written only for those wanted: each target's seeds stay the same.
        chosen = rng.sample(pool, min(len(pool), args.per_target))
        if not wanted(target):
            continue
        folder = os.path.join(top, 'fuzz', 'corpus', target)
        renew(folder)
        for i, text in enumerate(chosen):
            case = i % len(cases)
            data = text + bytes([case])
            name = f'{cases[case]}-{hashlib.sha1(data).hexdigest()[:12]}'
            with open(os.path.join(folder, name), 'wb') as f:
                f.write(data)
        print(f'{target}: {len(chosen)} seeds over {len(cases)} cases')

    with tempfile.TemporaryDirectory(prefix='qoba-seeds-') as scratch:
        for target, make in seed_files.MAKERS.items():
            if wanted(target):
                write_seeds(target, make(scratch, random.Random(f'19-{target}')))

    if not wanted('generator'):
        return
    folder = os.path.join(top, 'fuzz', 'corpus', 'generator')
    renew(folder)
    for path in sorted(glob.glob(os.path.join(top, 'tests', 'composition', 'fixtures', '*.composition')) +
                       [os.path.join(top, 'fuzz', 'fixtures', 'ports.composition')]):
        shutil.copy(path, folder)
    print(f'generator: {len(os.listdir(folder))} descriptions')


if __name__ == '__main__':
    main()
