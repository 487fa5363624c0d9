"""The shipped-binaries check on small binaries made here: it names a test switch in a binary's
text and a double's exported symbol, passes a product class that only holds the word, and
follows a program to the build's libraries it needs and to every plug-in."""
import importlib.util
import os
import subprocess
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location('check_shipped', os.path.join(HERE, '..', 'check-shipped-binaries.py'))
check_shipped = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check_shipped)


def compile_into(path, source, *flags):
    with tempfile.NamedTemporaryFile('w', suffix='.cpp', delete=False) as f:
        f.write(source)
    try:
        subprocess.run(['c++', '-fPIC', '-o', path, f.name, *flags], check=True)
    finally:
        os.unlink(f.name)


class Faults(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.dir.cleanup()

    def faults(self, source):
        path = os.path.join(self.dir.name, 'libx.so')
        compile_into(path, source, '-shared')
        return check_shipped.faults_of(path)

    def test_each_kind_of_test_code_is_named_and_product_code_passes(self):
        cases = [
            ('a product library', 'int recorderStart() { return 1; }\n', []),
            ('a product class holding the word',
             'struct EffectGalleryFakeCanvas { int width(); };\nint EffectGalleryFakeCanvas::width() { return 1; }\n', []),
            ('a switch in the text',
             'const char* name() { return "--fault-for-testing"; }\n', ['"for-testing"']),
            ('a test seam', 'void setClockForTesting(int*) {}\n', ['"ForTesting"', 'setClockForTesting']),
            ('a double',
             'namespace KRVCapture { struct FakeEngine { static void install(); }; }\n'
             'void KRVCapture::FakeEngine::install() {}\n', ['KRVCapture::FakeEngine::install()']),
        ]
        for what, source, named in cases:
            with self.subTest(what):
                faults = self.faults(source)
                self.assertEqual(len(faults), len(named), faults)
                for word, fault in zip(named, faults):
                    self.assertIn(word, fault)


class Shipped(unittest.TestCase):
    def test_a_program_brings_the_libraries_it_needs_and_every_plug_in_but_nothing_else(self):
        with tempfile.TemporaryDirectory() as top:
            build, prefix = os.path.join(top, 'build'), os.path.join(top, 'prefix')
            lib = os.path.join(build, 'lib')
            plugins = os.path.join(lib, 'Vistrel2019', 'PlugIns')
            os.makedirs(plugins)
            os.makedirs(os.path.join(prefix, 'bin'))
            compile_into(os.path.join(lib, 'libBase.so'), 'int base() { return 1; }\n', '-shared')
            compile_into(os.path.join(lib, 'libUsed.so'), 'int base();\nint used() { return base(); }\n',
                         '-shared', '-L' + lib, '-lBase')
            compile_into(os.path.join(lib, 'libTestOnly.so'), 'int only() { return 1; }\n', '-shared')
            compile_into(os.path.join(lib, 'libByPlugIn.so'), 'int by() { return 1; }\n', '-shared')
            compile_into(os.path.join(plugins, 'Movies.so'), 'int by();\nextern "C" int make() { return by(); }\n',
                         '-shared', '-L' + lib, '-lByPlugIn')
            compile_into(os.path.join(prefix, 'bin', 'program'), 'int used();\nint main() { return used(); }\n',
                         '-L' + lib, '-Wl,-rpath-link,' + lib, '-lUsed')
            found = sorted(os.path.relpath(p, top) for p in check_shipped.shipped(build, prefix))
            self.assertEqual(found, sorted(['prefix/bin/program', 'build/lib/libUsed.so', 'build/lib/libBase.so',
                                            'build/lib/Vistrel2019/PlugIns/Movies.so', 'build/lib/libByPlugIn.so']))


if __name__ == '__main__':
    unittest.main()
