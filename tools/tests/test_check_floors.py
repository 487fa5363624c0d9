"""The floor check on small trees: it passes a tree that keeps its floors and names the file
and line of each include that breaks them."""
import importlib.util
import os
import tempfile
import textwrap
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location('check_floors', os.path.join(HERE, '..', 'check-floors.py'))
check_floors = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check_floors)

TABLE = textwrap.dedent('''\
    <!-- floors -->
    | Floor | Folders | Holds | Sideways |
    |---|---|---|---|
    | 1 | `Platform/` | the system | yes |
    | 2 | `Libraries/*` | frameworks | yes |
    | 3 | `Common/*` | shared | yes |
    | 4 | `Editor/`, `Helper/` | programs | no |
    | 5 | `bench/` | benchmarks | yes |
    | test-only | `TestSupport/` | test helpers | |
    <!-- /floors -->
    <!-- floor-exceptions -->
    | From | To | Why |
    |---|---|---|
    | `Helper/tests/` | `Editor/` | they drive both programs |
    <!-- /floor-exceptions -->
    ''')

CLEAN = {
    'Platform/Core/Log.h': '',
    'Platform/Core/Log.cpp': '#include "Platform/Core/Log.h"\n#include <QString>\n',
    'Libraries/Vision/Vision.h': '#include "Platform/Core/Log.h"\n',
    'Libraries/Kit/Kit.h': '#include "Platform/Core/Log.h"\n',
    'Common/Shared/Shared.h': '#include "Libraries/Vision/Vision.h"\n#include "Local.h"\n',
    'Common/Shared/Local.h': '',
    'Common/Presets/Presets.h': '#include "Common/Shared/Shared.h"\n',
    'Editor/Window.h': '#include "Common/Presets/Presets.h"\n',
    'Helper/Server.h': '#include "Common/Shared/Shared.h"\n',
    'Helper/tests/EndToEnd.cpp': '#include "Editor/Window.h"\n#include "TestSupport/Sandbox.h"\n',
    'Platform/Core/tests/LogTests.cpp': '#include "TestSupport/Sandbox.h"\n',
    'TestSupport/Sandbox.h': '#include "Platform/Core/Log.h"\n',
    'bench/Bench.cpp': '#include "Editor/Window.h"\n',
    'Platform/Core/tests/FakeClock.h': '',
    'Libraries/Kit/tests/KitTests.cpp': '#include "Platform/Core/tests/FakeClock.h"\n',
}


class FloorCheck(unittest.TestCase):
    def run_check(self, extra):
        with tempfile.TemporaryDirectory() as root:
            for path, text in {**CLEAN, **extra}.items():
                full = os.path.join(root, path)
                os.makedirs(os.path.dirname(full), exist_ok=True)
                with open(full, 'w') as f:
                    f.write(text)
            return check_floors.check(root, TABLE)

    def test_a_tree_that_keeps_its_floors_passes(self):
        self.assertEqual(self.run_check({}), [])

    def test_each_broken_include_is_named_with_its_file_and_line(self):
        cases = [
            ('upward', {'Libraries/Vision/Vision.cpp': '\n#include "Common/Shared/Shared.h"\n'},
             'Libraries/Vision/Vision.cpp:2: floor 2 (Libraries/Vision) includes Common/Shared/Shared.h on floor 3'),
            ('helper into editor', {'Helper/Capture.cpp': '#include "Editor/Window.h"\n'},
             'Helper/Capture.cpp:1:'),
            ('editor into helper', {'Editor/Menu.cpp': '#include "Helper/Server.h"\n'},
             'Editor/Menu.cpp:1:'),
            ('production code into test support', {'Common/Shared/Shared.cpp': '#include "TestSupport/Sandbox.h"\n'},
             'Common/Shared/Shared.cpp:1: includes test-only TestSupport/Sandbox.h'),
            ('production code into its own folder\'s tests',
             {'Libraries/Kit/tests/FakeEngine.h': '', 'Libraries/Kit/Kit.cpp': '#include "Libraries/Kit/tests/FakeEngine.h"\n'},
             'Libraries/Kit/Kit.cpp:1: includes test-only Libraries/Kit/tests/FakeEngine.h'),
            ('production code into another folder\'s tests',
             {'Platform/Core/tests/FakeClock.h': '', 'Common/Shared/Shared.cpp': '#include "Platform/Core/tests/FakeClock.h"\n'},
             'Common/Shared/Shared.cpp:1: includes test-only Platform/Core/tests/FakeClock.h'),
            ('test support above the lowest floor', {'TestSupport/Pictures.h': '#include "Common/Shared/Shared.h"\n'},
             'TestSupport/Pictures.h:1: test-only code'),
            ('two libraries of one floor need each other', {'Libraries/Kit/Kit.cpp': '#include "Libraries/Vision/Vision.h"\n',
                                                             'Libraries/Vision/Vision.cpp': '#include "Libraries/Kit/Kit.h"\n'},
             'Libraries/Kit and Libraries/Vision include each other'),
            ('a folder outside the table', {'Stray/Thing.cpp': ''}, 'Stray/Thing.cpp: in no folder'),
        ]
        for name, extra, expected in cases:
            with self.subTest(name):
                faults = self.run_check(extra)
                self.assertEqual(len(faults), 1, faults)
                self.assertIn(expected, faults[0])


SIDEWAYS = textwrap.dedent('''\
    <!-- sideways -->
    | Folder | Holds | Includes |
    |---|---|---|
    | `Common/Presets/` | presets | `Common/Shared/` |
    | `Editor/Window/` | the window | `Editor/Canvas/`, `Editor/Model/` |
    | `Editor/Canvas/` | the canvas | `Editor/Model/` |
    | `Editor/Model/` | the model | |
    <!-- /sideways -->
    ''')

DIVIDED = {
    'Editor/Window/Window.cpp': '#include "Editor/Canvas/Canvas.h"\n#include "Editor/Model/Model.h"\n',
    'Editor/Canvas/Canvas.h': '#include "Editor/Model/Model.h"\n',
    'Editor/Model/Model.h': '#include "Common/Presets/Presets.h"\n',
    'Editor/Model/tests/ModelTests.cpp': '#include "Editor/Window/Window.h"\n',
    'Editor/Window/Window.h': '',
}


class SidewaysCheck(FloorCheck):
    """With a sideways table, every arrow between folders of one floor (and between the
    sub-folders of a program the table divides) must be declared, and the table has no cycle."""

    def run_check(self, extra, table=SIDEWAYS):
        with tempfile.TemporaryDirectory() as root:
            files = {k: v for k, v in CLEAN.items() if not k.startswith('Editor/')}
            for path, text in {**files, **DIVIDED, **extra}.items():
                full = os.path.join(root, path)
                os.makedirs(os.path.dirname(full), exist_ok=True)
                with open(full, 'w') as f:
                    f.write(text)
            return check_floors.check(root, TABLE + table)

    def test_a_tree_that_keeps_its_floors_passes(self):
        # The model's test includes the window above it: tests are free within their floor.
        self.assertEqual(self.run_check({}), [])

    def test_each_broken_include_is_named_with_its_file_and_line(self):
        cases = [
            ('an undeclared arrow between libraries', {'Libraries/Kit/Kit.cpp': '#include "Libraries/Vision/Vision.h"\n'},
             'Libraries/Kit/Kit.cpp:1: Libraries/Kit includes Libraries/Vision, which the sideways table does not allow'),
            ('an undeclared arrow inside the editor', {'Editor/Model/Undo.cpp': '\n#include "Editor/Canvas/Canvas.h"\n'},
             'Editor/Model/Undo.cpp:2: Editor/Model includes Editor/Canvas, which the sideways table does not allow'),
            ('an arrow against the declared one', {'Common/Shared/Shared.cpp': '#include "Common/Presets/Presets.h"\n'},
             'Common/Shared/Shared.cpp:1: Common/Shared includes Common/Presets'),
        ]
        for name, extra, expected in cases:
            with self.subTest(name):
                faults = self.run_check(extra)
                self.assertEqual(len(faults), 1, faults)
                self.assertIn(expected, faults[0])

    def test_a_table_whose_arrows_make_a_cycle_fails_naming_it(self):
        table = SIDEWAYS.replace('| `Editor/Model/` | the model | |',
                                 '| `Editor/Model/` | the model | `Editor/Window/` |')
        faults = self.run_check({}, table)
        self.assertIn('sideways table: Editor/Model -> Editor/Window -> Editor/Model is a cycle', faults)
        self.assertTrue(all(f.startswith('sideways table:') and 'Editor/Model -> Editor/Window' in f for f in faults), faults)


if __name__ == '__main__':
    unittest.main()
