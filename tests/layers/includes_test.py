"""The include test against planted includes: a small tree for each case,
with HACKING.md's own table, and one copy of the whole of src/ with one
include planted in it.

  /usr/bin/python3 tests/layers/includes_test.py [-v]
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, '..', '..'))
sys.path.insert(0, HERE)
import includes  # noqa: E402

CHECKER = os.path.join(HERE, 'includes.py')


class Tree:
    """A source tree in a folder of its own: HACKING.md (the real one unless
    given) and every folder its table names, empty but for the files put."""

    def __init__(self, hacking=None):
        self.root = tempfile.mkdtemp(prefix='bootshow-includes-')
        target = os.path.join(self.root, 'HACKING.md')
        if hacking is None:
            shutil.copy(os.path.join(ROOT, 'HACKING.md'), target)
            for row in includes.readtable(target):
                if row.folder != '*':
                    os.makedirs(os.path.join(self.root, 'src', row.folder), exist_ok=True)
        else:
            with open(target, 'w', encoding='utf-8') as f:
                f.write(hacking)
        os.makedirs(os.path.join(self.root, 'src'), exist_ok=True)

    def put(self, rel, text):
        path = os.path.join(self.root, 'src', rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'w', encoding='utf-8') as f:
            f.write(text)

    def run(self, *args):
        return subprocess.run([sys.executable, CHECKER, '--source', self.root, *args],
                              capture_output=True, text=True)

    def remove(self):
        shutil.rmtree(self.root)


class PlantedIncludes(unittest.TestCase):
    # (file, the include it holds, the fault said, or None when it is allowed)
    cases = [
        # The system includes nothing of a host.
        ('raster/planted.cpp', '#include "host/output.h"',
         'src/raster/planted.cpp:2: includes "host/output.h", but raster/ (the show) may include only'),
        ('pc/virt/planted.cpp', '#include "common/keys.h"',
         'src/pc/virt/planted.cpp:2: includes "common/keys.h", but pc/virt/ (the PC) may include only'),
        ('show/planted.cpp', '#include <SDL.h>',
         'src/show/planted.cpp:2: includes <SDL.h>, but show/ (the show) may include only'),
        ('control/planted.cpp', '#include <cstdio>',
         'src/control/planted.cpp:2: includes <cstdio>, but control/ (the show) may include only'),
        ('pc/dos/planted.cpp', '#  include "control/main.h"',
         'src/pc/dos/planted.cpp:2: includes "control/main.h", but pc/dos/ (the PC) may include only'),
        # Calls go down, never up, and the PC's two machines know nothing of each other.
        ('display/planted.cpp', '#include "raster/raster.h"',
         'src/display/planted.cpp:2: includes "raster/raster.h", but display/ (the show) may include only'),
        ('pc/virt/planted.cpp', '#include "pc/dos/dos.h"',
         'src/pc/virt/planted.cpp:2: includes "pc/dos/dos.h", but pc/virt/ (the PC) may include only'),
        ('control/planted.cpp', '#include "raster/raster.h"', None),
        ('pc/virt/planted.cpp', '#include <vector>', None),
        # common/ includes no host, and the system only through its entry headers.
        ('common/planted.cpp', '#include "host/window.h"',
         'src/common/planted.cpp:2: includes "host/window.h", but common/ (shared by the hosts) may include only'),
        ('common/planted.cpp', '#include "display/display.h"',
         'src/common/planted.cpp:2: includes "display/display.h", but common/ (shared by the hosts) may include only'),
        ('common/planted.cpp', '#include <stdint.h>', None),
        # A host: the system only through its entry headers, and no other host.
        ('host/planted.cpp', '#include "raster/raster.h"',
         'src/host/planted.cpp:2: includes "raster/raster.h", but host/ (a host) may include only'),
        ('host/window/planted.cpp', '#include "host/output.h"', None),
        ('web/planted.cpp', '#include "pc/virt/bios.h"',
         'src/web/planted.cpp:2: includes "pc/virt/bios.h", but web/ (a host) may include only'),
        ('web/planted.cpp', '#include "host/output.h"',
         'src/web/planted.cpp:2: includes "host/output.h", but web/ (a host) may include only'),
        ('boot/planted.cpp', '#include "pc/vbe.h"', None),
        ('dos/planted.cpp', '#include "pc/dos/dos.h"', None),
        # A new folder is a host without a row of its own.
        ('newhost/planted.cpp', '#include "display/display.h"',
         'src/newhost/planted.cpp:2: includes "display/display.h", but newhost/ (a host) may include only'),
        ('newhost/planted.cpp', '#include "common/keys.h"', None),
        ('newhost/sub/planted.cpp', '#include "newhost/screen.h"', None),
        ('newhost/planted.cpp', '#include <efi.h>', None),
        # An include beside the file is its own folder's.
        ('raster/planted.cpp', '#include "local.h"', None),
    ]

    def test_each_planted_include_is_said_in_one_line_with_its_rule(self):
        for rel, line, fault in self.cases:
            with self.subTest(file=rel, include=line):
                tree = Tree()
                try:
                    tree.put(rel, '// planted\n%s\n' % line)
                    tree.put('raster/local.h', '#pragma once\n')
                    r = tree.run()
                    if fault is None:
                        self.assertEqual((r.returncode, r.stdout, r.stderr), (0, '', ''))
                    else:
                        self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
                        said = r.stdout.splitlines()
                        self.assertEqual(len(said), 1, r.stdout)
                        self.assertTrue(said[0].startswith(fault), said[0])
                finally:
                    tree.remove()

    def test_one_include_planted_in_the_whole_tree_is_the_one_fault_more(self):
        tree = Tree()
        try:
            shutil.rmtree(os.path.join(tree.root, 'src'))
            shutil.copytree(os.path.join(ROOT, 'src'), os.path.join(tree.root, 'src'))
            before = set(tree.run().stdout.splitlines())
            vesa = os.path.join(tree.root, 'src', 'display', 'vesa.cpp')
            with open(vesa, encoding='utf-8') as f:
                lines = f.read().splitlines(keepends=True)
            lines.insert(2, '#include "host/output.h"\n')
            with open(vesa, 'w', encoding='utf-8') as f:
                f.writelines(lines)
            r = tree.run()
            self.assertEqual(r.returncode, 1)
            self.assertEqual(set(r.stdout.splitlines()) - before,
                             {'src/display/vesa.cpp:3: includes "host/output.h", but display/ (the show) may include '
                              'only ./ pc/pc.h pc/rt.h pc/vbe.h <stdint.h> <stddef.h>'})
        finally:
            tree.remove()


class TheTable(unittest.TestCase):
    def test_a_table_that_cannot_be_read_is_status_two_and_one_line(self):
        row = '| folder | floor | may include |\n|---|---|---|\n'
        cases = [
            ('# Guide\n\nno table here\n', 'has no heading "Who may include what"'),
            ('## Who may include what\n\ntext only\n', 'the table under "Who may include what" has no rows'),
            ('## Who may include what\n\n' + row + '| `raster/` | the show | `./` |\n',
             'has no row `*` for the hosts'),
            ('## Who may include what\n\n' + row + '| `raster/` | the show |\n', 'has 2 cells, not 3'),
            ('## Who may include what\n\n' + row + '| `*` | a host | `<stdint.h` |\n',
             '"<stdint.h" is neither a path nor a header in angle brackets'),
        ]
        for text, said in cases:
            with self.subTest(said=said):
                tree = Tree(hacking=text)
                try:
                    r = tree.run()
                    self.assertEqual(r.returncode, 2)
                    self.assertEqual(r.stdout, '')
                    self.assertIn(said, r.stderr)
                    self.assertEqual(len(r.stderr.splitlines()), 1, r.stderr)
                finally:
                    tree.remove()

    def test_a_row_for_a_folder_that_is_gone_is_a_fault(self):
        tree = Tree()
        try:
            shutil.rmtree(os.path.join(tree.root, 'src', 'author'))
            r = tree.run()
            self.assertEqual(r.returncode, 1)
            self.assertEqual(r.stdout, 'HACKING.md: the table names author/, which is no folder of src/\n')
        finally:
            tree.remove()

    def test_a_cmake_file_that_lists_the_shows_folders_again_is_a_fault(self):
        tree = Tree()
        try:
            with open(os.path.join(tree.root, 'CMakeLists.txt'), 'w') as f:
                f.write('set(BOOTSHOW_SYSTEM_DIRS control display raster show author)\n')
            os.makedirs(os.path.join(tree.root, 'cmake'))
            with open(os.path.join(tree.root, 'cmake', 'one.cmake'), 'w') as f:
                f.write('add_executable(x "${CMAKE_SOURCE_DIR}/src/control/options.cpp")\n')
            self.assertEqual(tree.run().returncode, 0, 'one file of one folder is no list')
            with open(os.path.join(tree.root, 'cmake', 'again.cmake'), 'w') as f:
                f.write('file(GLOB_RECURSE S\n  "${CMAKE_SOURCE_DIR}/src/control/*.cpp" "${CMAKE_SOURCE_DIR}/src/raster/*.cpp")\n')
            r = tree.run()
            self.assertEqual(r.returncode, 1)
            self.assertEqual(r.stdout, 'cmake/again.cmake: names src/control/ src/raster/: the show\'s folders are listed '
                                       'once, in CMakeLists.txt\'s BOOTSHOW_SYSTEM_DIRS (take SYSTEM_SOURCES)\n')
        finally:
            tree.remove()

    def test_the_shows_rows_are_cmakes_list_of_the_systems_folders(self):
        tree = Tree()
        try:
            self.assertEqual(tree.run('--show-folders', 'control;display;raster;show;author').returncode, 0)
            r = tree.run('--show-folders', 'control;display;raster;show')
            self.assertEqual(r.returncode, 1)
            self.assertEqual(r.stdout, 'HACKING.md\'s floor "the show" is author control display raster show, '
                                       'CMakeLists.txt\'s BOOTSHOW_SYSTEM_DIRS control display raster show\n')
        finally:
            tree.remove()


if __name__ == '__main__':
    unittest.main()
