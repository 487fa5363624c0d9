#!/usr/bin/env python3
"""Fails when a shipped binary holds a test switch or a test double.

What ships is what `cmake --install` lays into a fresh prefix, and the shared libraries and
plug-ins of the build those programs load (the libraries are found from the programs' needed
entries, the plug-ins are loaded by name at run time, so every one of them counts). A binary
fails when its text holds a test switch ("for-testing", "ForTesting") or when it exports a
test double's symbol: an identifier starting with "Fake" (the doubles here are FakeEngine,
FakeScreenGrabber and the like; a product class such as EffectGalleryFakeCanvas, whose name
only holds the word, is no double).
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

SWITCH = re.compile(rb'for-testing|ForTesting')
DOUBLE = re.compile(r'(?<![A-Za-z0-9_])Fake[A-Z_]|ForTesting')
ELF_MAGIC = b'\x7fELF'


def is_elf(path):
    try:
        with open(path, 'rb') as f:
            return f.read(4) == ELF_MAGIC
    except OSError:
        return False


def elf_files(top):
    for folder, _, names in os.walk(top):
        for name in sorted(names):
            path = os.path.join(folder, name)
            if not os.path.islink(path) and is_elf(path):
                yield path


def needed(path):
    """The shared libraries a binary names (readelf's NEEDED entries)."""
    out = subprocess.run(['readelf', '-d', path], capture_output=True, text=True, check=True).stdout
    return re.findall(r'\(NEEDED\)\s+Shared library: \[([^\]]+)\]', out)


def shipped(build, prefix):
    """The installed programs, then the build's libraries and plug-ins they bring along."""
    programs = sorted(elf_files(prefix))
    libraries = os.path.join(build, 'lib')
    plugins = [p for p in elf_files(libraries) if os.sep + 'PlugIns' + os.sep in p]
    found, queue = [], programs + plugins
    seen = set(queue)
    while queue:
        path = queue.pop(0)
        found.append(path)
        for name in needed(path):
            library = os.path.join(libraries, name)
            if os.path.isfile(library) and library not in seen:
                seen.add(library)
                queue.append(library)
    return found


def faults_of(path):
    faults = []
    with open(path, 'rb') as f:
        text = f.read()
    for word in sorted(set(m.group(0).decode() for m in SWITCH.finditer(text))):
        faults.append(f'{path}: holds the test switch text "{word}"')
    symbols = subprocess.run(['nm', '-D', '--defined-only', '-C', path],
                             capture_output=True, text=True, check=True).stdout
    for line in symbols.splitlines():
        name = line.split(' ', 2)[-1]
        if DOUBLE.search(name):
            faults.append(f'{path}: exports the test symbol {name}')
    return faults


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--build', required=True, help='the build tree')
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    with tempfile.TemporaryDirectory(prefix='vistrel-install-') as prefix:
        subprocess.run(['cmake', '--install', build, '--prefix', prefix],
                       check=True, stdout=subprocess.DEVNULL)
        binaries = shipped(build, prefix)
        if not any(os.path.basename(p) == 'VistrelRecorder2019' for p in binaries):
            print('check-shipped-binaries: the install laid no recorder; nothing was checked')
            return 1
        faults = [fault for path in binaries for fault in faults_of(path)]
        for fault in faults:
            print(fault.replace(prefix, '<prefix>'))
    if faults:
        print(f'check-shipped-binaries: {len(faults)} test switch(es) or double(s) in {len(binaries)} shipped binaries')
        return 1
    print(f'check-shipped-binaries: {len(binaries)} shipped binaries hold no test switch or double')
    return 0


if __name__ == '__main__':
    sys.exit(main())
