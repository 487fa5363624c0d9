#!/usr/bin/env python3
"""Fails when a source file includes a folder it may not.

The floors come from the table between the "floors" markers of docs/ARCHITECTURE.md, the
exceptions from the table between the "floor-exceptions" markers, so the document a newcomer
reads is the rule the build enforces. A file may include its own folder, any folder on its own
floor or below, and, from tests, benchmarks and fuzzers, the test-only folders and any folder's
tests; production code includes no tests folder, not even its own folder's. Folders of one
floor may not include each other both ways, so two libraries never need each other.

Where the notes hold a "sideways" table, it names for each folder the folders of its own floor
it may include; an include between folders of one floor that the table does not name fails, and
so does a table whose arrows make a cycle. A program folder some of whose sub-folders the table
names is divided into its sub-folders, so the arrows between the editor's folders are checked
the same way. Tests may include any folder of their floor.
"""
import argparse
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE = re.compile(r'\.(c|cc|cpp|h|hpp)$')
TEST_PARTS = ('tests', 'fuzz')


def read_table(text, marker):
    start = text.find(f'<!-- {marker} -->')
    end = text.find(f'<!-- /{marker} -->')
    if start < 0 or end < 0:
        raise SystemExit(f'check-floors: no "{marker}" table in the architecture notes')
    rows = []
    for line in text[start:end].splitlines():
        cells = [c.strip() for c in line.strip().strip('|').split('|')]
        if len(cells) < 2 or set(cells[0]) <= set('-: ') or cells[0].lower() in ('floor', 'from'):
            continue
        rows.append(cells)
    return rows


def folders_of(cell):
    return [f.strip('/') for f in re.findall(r'`([^`]+)`', cell)]


class Floors:
    def __init__(self, table_text):
        self.floors = []      # (pattern, floor or None for test-only)
        self.apart = set()    # floors whose folders include no other folder of the floor
        for cells in read_table(table_text, 'floors'):
            level = cells[0]
            floor = None if level.lower().startswith('test') else int(level)
            for pattern in folders_of(cells[1]):
                self.floors.append((pattern, floor))
            if len(cells) > 3 and cells[3].lower().startswith('no'):
                self.apart.add(floor)
        self.sideways = {}    # folder -> the folders of its floor it may include
        self.divided = set()  # program folders whose sub-folders are units of their own
        if '<!-- sideways -->' in table_text:
            for cells in read_table(table_text, 'sideways'):
                source = folders_of(cells[0])
                if len(source) != 1:
                    continue
                targets = folders_of(cells[-1]) if len(cells) > 1 else []
                self.sideways.setdefault(source[0], set()).update(targets)
            for folder in list(self.sideways) + [t for ts in self.sideways.values() for t in ts]:
                outer, _ = self.unit(folder + '/x')
                if outer is not None and outer != folder and folder.startswith(outer + '/'):
                    self.divided.add(outer)
        self.exceptions = []
        for cells in read_table(table_text, 'floor-exceptions'):
            sources, targets = folders_of(cells[0]), folders_of(cells[1])
            for s in sources:
                for t in targets:
                    self.exceptions.append((s, t))

    def unit(self, path):
        """The folder a path belongs to ("Libraries/Visorix" for "Libraries/*") and its floor."""
        parts = path.split('/')
        for pattern, floor in self.floors:
            pparts = pattern.split('/')
            if len(parts) <= len(pparts):
                continue
            if all(p == '*' or p == q for p, q in zip(pparts, parts)):
                return '/'.join(parts[:len(pparts)]), floor
        return None, None

    def part(self, path, unit):
        """The sub-folder of a divided program folder that a path lies in, else its unit."""
        if unit not in self.divided:
            return unit
        rest = path[len(unit) + 1:].split('/')
        return unit + '/' + rest[0] if len(rest) > 1 else unit

    def cycles(self):
        """Each cycle of the sideways table, as the list of folders along it."""
        found, state = [], {}

        def visit(folder, trail):
            state[folder] = 'open'
            trail.append(folder)
            for target in sorted(self.sideways.get(folder, ())):
                if state.get(target) == 'open':
                    found.append(trail[trail.index(target):] + [target])
                elif target not in state:
                    visit(target, trail)
            trail.pop()
            state[folder] = 'done'

        for folder in sorted(self.sideways):
            if folder not in state:
                visit(folder, [])
        return found

    def excepted(self, source, target):
        return any(source.startswith(s + '/') and target.startswith(t + '/') for s, t in self.exceptions)



def is_test(path):
    parts = path.split('/')
    return any(p in TEST_PARTS for p in parts[:-1]) or parts[0] == 'bench'


def walk(root):
    for top, dirs, files in os.walk(root):
        rel_top = os.path.relpath(top, root)
        dirs[:] = sorted(d for d in dirs if not d.startswith('.') and not d.startswith('build')
                         and not (rel_top == '.' and d == 'Testing'))
        for name in sorted(files):
            if SOURCE.search(name):
                yield os.path.normpath(os.path.join(rel_top, name))


def check(root, table_text):
    floors = Floors(table_text)
    faults = []
    uses = {}   # (unit, unit) -> first place, for folders of one floor that include each other
    for path in walk(root):
        unit, floor = floors.unit(path)
        if unit is None:
            faults.append(f'{path}: in no folder of the floor table')
            continue
        with open(os.path.join(root, path), encoding='utf-8', errors='replace') as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                target = m.group(1)
                if not os.path.isfile(os.path.join(root, target)):
                    continue   # beside the file, or generated
                where = f'{path}:{number}'
                # A test folder's doubles and switches stay with the tests, also inside one folder.
                if is_test(target) and not is_test(path):
                    faults.append(f'{where}: includes test-only {target}')
                    continue
                tunit, tfloor = floors.unit(target)
                if tunit is None:
                    continue
                if tunit == unit:
                    part, tpart = floors.part(path, unit), floors.part(target, unit)
                    if part != tpart and part != unit and tpart != unit and not is_test(path):
                        uses.setdefault((part, tpart), where)
                    continue
                if floors.excepted(path, target):
                    continue
                if tfloor is None:
                    if not is_test(path):
                        faults.append(f'{where}: includes test-only {target}')
                    continue
                if floor is None:
                    if tfloor > min(f for _, f in floors.floors if f is not None):
                        faults.append(f'{where}: test-only code includes {target} above the lowest floor')
                    continue
                if tfloor > floor:
                    faults.append(f'{where}: floor {floor} ({unit}) includes {target} on floor {tfloor} ({tunit})')
                elif tfloor == floor and floor in floors.apart:
                    faults.append(f'{where}: {unit} includes {target} of {tunit}, which it must not')
                elif tfloor == floor and not is_test(path):
                    uses.setdefault((unit, tunit), where)
    if floors.sideways:
        for (a, b), where in sorted(uses.items()):
            if b not in floors.sideways.get(a, ()):
                faults.append(f'{where}: {a} includes {b}, which the sideways table does not allow')
        for cycle in floors.cycles():
            faults.append('sideways table: ' + ' -> '.join(cycle) + ' is a cycle')
    else:
        for (a, b), where in sorted(uses.items()):
            if (b, a) in uses and a < b:
                faults.append(f'{where}: {a} and {b} include each other (also {uses[(b, a)]})')
    return faults


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--root', default=os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
    parser.add_argument('--table', help='the file holding the floor table (default: docs/ARCHITECTURE.md)')
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    table = args.table or os.path.join(root, 'docs', 'ARCHITECTURE.md')
    with open(table, encoding='utf-8') as f:
        faults = check(root, f.read())
    for fault in faults:
        print(fault)
    if faults:
        print(f'check-floors: {len(faults)} include(s) break the floor table of {os.path.relpath(table, root)}')
        return 1
    print('check-floors: every include keeps to its floor')
    return 0


if __name__ == '__main__':
    sys.exit(main())
