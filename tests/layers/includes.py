"""The include rules of HACKING.md held against the sources.

  /usr/bin/python3 tests/layers/includes.py [--source DIR] [--show-folders "control;display;..."]

HACKING.md's table "Who may include what" is the rule; this reads it from
there and checks every #include of src/. A row names a folder of src/ and,
in backquotes, what the files in it may include:

  dir/        any file under src/dir/ (`./` is the row's own folder; in the
              row `*` of the hosts, the host's own top folder)
  dir/x.h     that file; `pc/*.h` the headers directly in pc/
  <name.h>    that header of the compiler or a library
  <c++>       a header of the C++ standard library: a name without . or /,
              or one of the C library's (<stdint.h>)
  <*>         any header in angle brackets

A file belongs to the row of its longest folder; a folder of no row is a host
and takes the row `*`, so that a new host needs no new row. One line per
include against the rules, naming the file, the line and the rule; the status
is 1 when there is one, 2 when the table cannot be read.

With --show-folders (CMakeLists.txt's BOOTSHOW_SYSTEM_DIRS) it checks too that
the rows whose floor is "the show" are those folders; and always, that no
CMake file names more than one of them (they are listed once, there).
"""

import argparse
import fnmatch
import os
import re
import sys

TABLE_HEADING = 'Who may include what'
SOURCE_SUFFIXES = ('.h', '.cpp', '.c', '.S')
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
TICKED = re.compile(r'`([^`]+)`')
# The C library's headers, which C++ has too (<stdint.h> beside <cstdint>).
C_HEADERS = {h + '.h' for h in (
    'assert complex ctype errno fenv float inttypes iso646 limits locale math setjmp signal stdalign stdarg '
    'stdatomic stdbool stddef stdint stdio stdlib stdnoreturn string tgmath threads time uchar wchar wctype').split()}


class TableError(Exception):
    pass


class Row:
    def __init__(self, folder, floor, tokens):
        self.folder = folder  # 'raster/', or '*' for every other folder (a host)
        self.floor = floor
        self.tokens = tokens

    def allows(self, home, kind, name):
        """Whether a file under src/home/ may include name ('"' or '<' as kind)."""
        for token in self.tokens:
            if kind == '<':
                if not token.startswith('<'):
                    continue
                inner = token[1:-1]
                if inner == '*' or inner == name:
                    return True
                if inner == 'c++' and (('.' not in name and '/' not in name) or name in C_HEADERS):
                    return True
                continue
            if token.startswith('<'):
                continue
            if token == './':
                token = home
            if token.endswith('/'):
                if name.startswith(token):
                    return True
            elif fnmatch.fnmatchcase(name, token) and name.count('/') == token.count('/'):
                return True
        return False

    def says(self):
        return ' '.join(self.tokens)


def readtable(hacking):
    """The rows of the table under the heading TABLE_HEADING in HACKING.md."""
    try:
        with open(hacking, encoding='utf-8') as f:
            lines = f.read().splitlines()
    except OSError as e:
        raise TableError('cannot read %s: %s' % (hacking, e.strerror))
    start = next((i for i, l in enumerate(lines) if l.startswith('#') and l.lstrip('#').strip() == TABLE_HEADING), None)
    if start is None:
        raise TableError('%s has no heading "%s"' % (hacking, TABLE_HEADING))
    rows, intable = [], False
    for line in lines[start + 1:]:
        if not line.startswith('|'):
            if intable:
                break
            if line.startswith('#'):
                break
            continue
        cells = [c.strip() for c in line.strip().strip('|').split('|')]
        if not intable:
            intable = True  # the header row
            continue
        if set(''.join(cells)) <= set('-: '):
            continue  # the rule under the header
        if len(cells) != 3:
            raise TableError('%s: a row of "%s" has %d cells, not 3: %s' % (hacking, TABLE_HEADING, len(cells), line))
        folders = TICKED.findall(cells[0])
        if not folders:
            raise TableError('%s: a row of "%s" names no folder in backquotes: %s' % (hacking, TABLE_HEADING, line))
        tokens = TICKED.findall(cells[2])
        for t in tokens:
            if t.startswith('<') != t.endswith('>'):
                raise TableError('%s: "%s" is neither a path nor a header in angle brackets' % (hacking, t))
        rows.append(Row(folders[0], cells[1], tokens))
    if not rows:
        raise TableError('%s: the table under "%s" has no rows' % (hacking, TABLE_HEADING))
    if not any(r.folder == '*' for r in rows):
        raise TableError('%s: the table under "%s" has no row `*` for the hosts' % (hacking, TABLE_HEADING))
    return rows


def rowof(rows, rel):
    """The row of a file at rel (a path under src/): its longest folder's, else the hosts'."""
    best = None
    for r in rows:
        if r.folder != '*' and rel.startswith(r.folder) and (best is None or len(r.folder) > len(best.folder)):
            best = r
    return best or next(r for r in rows if r.folder == '*')


def sources(src):
    for folder, dirs, files in os.walk(src):
        dirs.sort()
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                path = os.path.join(folder, name)
                yield os.path.relpath(path, src).replace(os.sep, '/'), path


def check(source, hacking=None):
    """The includes of source/src against the rules: a list of one-line faults."""
    hacking = hacking or os.path.join(source, 'HACKING.md')
    rows = readtable(hacking)
    src = os.path.join(source, 'src')
    faults = []
    for rel, path in sources(src):
        row = rowof(rows, rel)
        home = row.folder if row.folder != '*' else rel.split('/')[0] + '/'
        with open(path, encoding='utf-8', errors='replace') as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                kind, name = m.groups()
                if kind == '"' and not os.path.exists(os.path.join(src, name)) \
                        and os.path.exists(os.path.join(os.path.dirname(path), name)):
                    # Beside the file: its own folder's.
                    name = os.path.relpath(os.path.join(os.path.dirname(path), name), src).replace(os.sep, '/')
                if row.allows(home, kind, name):
                    continue
                shown = '<%s>' % name if kind == '<' else '"%s"' % name
                folder = home if row.folder == '*' else row.folder
                faults.append('src/%s:%d: includes %s, but %s (%s) may include only %s' %
                              (rel, number, shown, folder, row.floor, row.says()))
    for r in rows:
        if r.folder != '*' and not os.path.isdir(os.path.join(src, r.folder)):
            faults.append('%s: the table names %s, which is no folder of src/' % (os.path.basename(hacking), r.folder))
    return faults, rows


def checkshow(rows, folders):
    """The rows of the floor "the show" against CMake's list of the system's folders."""
    table = sorted(r.folder.rstrip('/') for r in rows if r.floor == 'the show')
    cmake = sorted(f for f in re.split('[;,]', folders) if f)
    if table == cmake:
        return []
    return ['HACKING.md\'s floor "the show" is %s, CMakeLists.txt\'s BOOTSHOW_SYSTEM_DIRS %s' %
            (' '.join(table) or 'empty', ' '.join(cmake) or 'empty')]


def cmakelists(source, rows):
    """CMake files that list the show's folders again: more than one of them
    named in one file. CMakeLists.txt's BOOTSHOW_SYSTEM_DIRS is their one list
    (its SYSTEM_SOURCES the sources)."""
    show = [r.folder for r in rows if r.floor == 'the show']
    named = re.compile(r'src/(%s)' % '|'.join(re.escape(f) for f in show)) if show else None
    files = [os.path.join(source, 'CMakeLists.txt')]
    for folder, dirs, names in os.walk(source):
        dirs[:] = sorted(d for d in dirs if not d.startswith('.') and not d.startswith('build'))
        files += [os.path.join(folder, n) for n in sorted(names)
                  if n.endswith('.cmake') or (n == 'CMakeLists.txt' and folder != source)]
    faults = []
    for path in files:
        if not named or not os.path.isfile(path):
            continue
        with open(path, encoding='utf-8', errors='replace') as f:
            text = f.read()
        found = sorted(set(named.findall(text)))
        if len(found) > 1:
            faults.append('%s: names %s: the show\'s folders are listed once, in CMakeLists.txt\'s '
                          'BOOTSHOW_SYSTEM_DIRS (take SYSTEM_SOURCES)' %
                          (os.path.relpath(path, source), ' '.join('src/' + f for f in found)))
    return faults


def main(argv):
    parser = argparse.ArgumentParser(description='Checks the includes of src/ against HACKING.md\'s rules.')
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument('--source', default=os.path.normpath(os.path.join(here, '..', '..')),
                        help='the source tree (default: this checkout)')
    parser.add_argument('--show-folders', help='CMake\'s list of the show\'s folders, separated by ; or ,')
    args = parser.parse_args(argv)
    try:
        faults, rows = check(args.source)
    except TableError as e:
        print('includes: %s' % e, file=sys.stderr)
        return 2
    faults += cmakelists(args.source, rows)
    if args.show_folders is not None:
        faults += checkshow(rows, args.show_folders)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
