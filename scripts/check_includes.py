#!/usr/bin/env python3
"""Lists the project's includes between folders and checks them against the
allowed directions: a layer includes only itself and the layers below it.

Usage: scripts/check_includes.py [SOURCE_DIR]. Prints every folder-to-folder
edge with its count, then every include that runs the wrong way with its file
and line; the exit code is 1 when there is any."""

import os
import re
import sys

# What each folder may include, besides itself.
ALLOWED = {
    "xls": set(),
    "db": set(),
    "web": set(),
    "app": {"db"},
    "pages": {"app", "web", "db", "xls"},
    "main": {"pages", "app", "web", "db", "xls"},
    "tools": {"xls"},
    # The fuzz targets drive readers of outside input wherever they live.
    "fuzz": {"app", "web", "tools", "xls"},
    "bench": {"pages", "app", "web", "db", "xls"},
}
# tests/<folder> may include what <folder> may, and the tests' own helpers.
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
# The database's own headers: only db/ (and its tests) may see them.
DATABASE_HEADER = re.compile(r'^\s*#\s*include\s+[<"](soci/|sqlite3)')
NO_DATABASE_HEADERS = ("app", "pages", "web", "main", "xls")


def unit_of(relative):
    """The folder whose rules apply to a file: 'app', or 'tests/app'."""
    parts = relative.split("/")
    if parts[0] == "tests" and len(parts) > 2:
        return "tests/" + parts[1]
    return parts[0]


def allowed(unit, target):
    if unit.startswith("tests/"):
        under_test = unit[len("tests/"):]
        return target == "tests" or target == under_test or target in ALLOWED.get(under_test, set())
    return target == unit or target in ALLOWED.get(unit, set())


def scan(root):
    """[(file, line number, unit, included folder)] for every project include."""
    found = []
    for folder in sorted(set(ALLOWED) | {"tests"}):
        top = os.path.join(root, folder)
        for directory, subdirectories, files in os.walk(top):
            subdirectories[:] = sorted(d for d in subdirectories if d not in ("node_modules", "data"))
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(directory, name)
                relative = os.path.relpath(path, root).replace(os.sep, "/")
                with open(path, encoding="utf-8", errors="replace") as handle:
                    for number, line in enumerate(handle, start=1):
                        database = DATABASE_HEADER.match(line) if folder in NO_DATABASE_HEADERS else None
                        if database:
                            found.append((relative, number, unit_of(relative), database.group(1).rstrip("/")))
                        match = INCLUDE.match(line)
                        if match and "/" in match.group(1):
                            found.append((relative, number, unit_of(relative), match.group(1).split("/")[0]))
    return found


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    includes = scan(root)
    edges = {}
    for _, _, unit, target in includes:
        edges[(unit, target)] = edges.get((unit, target), 0) + 1
    for (unit, target), count in sorted(edges.items()):
        verdict = "ok" if allowed(unit, target) else "WRONG WAY"
        print(f"{unit:>14} -> {target:<8} {count:5}  {verdict}")
    wrong = [(f, n, u, t) for f, n, u, t in includes if not allowed(u, t)]
    for path, number, unit, target in wrong:
        print(f"{path}:{number}: {unit} must not include {target}/")
    print(f"{len(includes)} includes, {len(wrong)} the wrong way")
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
