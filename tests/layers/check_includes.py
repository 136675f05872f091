#!/usr/bin/env python3
"""Holds every #include of the source folders to the layer table.

    check_includes.py SOURCE_DIR

The table is the one in SOURCE_DIR/ARCHITECTURE.md, a row a folder:

    | `listing/` | what it owns | `screen/`, `settings/`, `platform/` |

The last cell says what the folder may include besides itself: a folder
(`store/`) allows all of its headers, a header (`store/pstring.h`) allows
that header only, "everything below" allows every folder of the rows below,
"nothing of ours" allows none. Every quoted or bracketed include that names
a file of the tree is checked, wherever it stands (inside #if too). A source
folder that the table does not list is an error, and so is a table that
cannot be read. Exits 1 with a line per fault, 0 when all is in order.
"""
import os
import re
import sys

ROW = re.compile(r"^\|\s*`([a-z_]+)/`\s*\|(.*)\|\s*$")
TICKED = re.compile(r"`([^`]+)`")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SOURCE_ENDINGS = (".cpp", ".h")


def read_table(root):
    """The folders in table order and, for each, what it may include."""
    try:
        with open(os.path.join(root, "ARCHITECTURE.md"), encoding="utf-8") as f:
            lines = f.read().splitlines()
    except OSError as e:
        sys.exit(f"layer check: cannot read the layer table: {e}")
    rows = []
    for line in lines:
        m = ROW.match(line)
        if m:
            cells = [c.strip() for c in m.group(2).split("|")]
            rows.append((m.group(1), cells[-1]))
    if not rows:
        sys.exit("layer check: ARCHITECTURE.md has no layer table "
                 "(rows of the form | `folder/` | owns | may use |)")
    allowed = {}
    for folder, uses in rows:
        folders, headers = set(), set()
        for item in TICKED.findall(uses):
            if item.endswith("/"):
                folders.add(item[:-1])
            else:
                headers.add(item)
        if not folders and not headers and "nothing of ours" not in uses \
                and uses not in ("-", "\u2014"):
            sys.exit(f"layer check: cannot read what `{folder}/` may use: {uses!r}")
        allowed[folder] = (folders, headers)
    return [f for f, _ in rows], allowed


def source_folders(root):
    """Top-level folders that hold C++ sources outside tests and builds."""
    skip = {"tests", "bench", "fuzz", "demo", "doc", "scripts"}
    found = []
    for name in sorted(os.listdir(root)):
        path = os.path.join(root, name)
        if name in skip or name.startswith(".") or name.startswith("build"):
            continue
        if not os.path.isdir(path) or os.path.exists(os.path.join(path, "CMakeCache.txt")):
            continue
        if any(f.endswith(SOURCE_ENDINGS) for _, _, files in os.walk(path) for f in files):
            found.append(name)
    return found


def resolve(root, including_dir, quote, name):
    """The included file as a path below root, or None for one not ours."""
    candidates = [os.path.join(root, name)]
    if quote == '"':
        candidates.insert(0, os.path.join(including_dir, name))
    for c in candidates:
        if os.path.isfile(c):
            rel = os.path.relpath(os.path.realpath(c), os.path.realpath(root))
            return None if rel.startswith("..") else rel.replace(os.sep, "/")
    return None


def check(root):
    order, allowed = read_table(root)
    faults = []
    for folder in source_folders(root):
        if folder not in allowed:
            faults.append(f"{folder}/: a source folder that the layer table does not list")
    for folder in order:
        top = os.path.join(root, folder)
        if not os.path.isdir(top):
            continue
        folders, headers = allowed[folder]
        for dirpath, _, files in os.walk(top):
            for file in sorted(files):
                if not file.endswith(SOURCE_ENDINGS):
                    continue
                path = os.path.join(dirpath, file)
                shown = os.path.relpath(path, root).replace(os.sep, "/")
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        target = resolve(root, dirpath, m.group(1), m.group(2))
                        if target is None or "/" not in target:
                            continue
                        used = target.split("/", 1)[0]
                        if used == folder or used in folders or target in headers:
                            continue
                        may = ", ".join(sorted(f + "/" for f in folders) + sorted(headers))
                        faults.append(f"{shown}:{number}: includes {target}, but {folder}/ "
                                      f"may use {may or 'nothing of ours'}")
    return faults


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: check_includes.py SOURCE_DIR")
    faults = check(sys.argv[1])
    for fault in faults:
        print(fault)
    if faults:
        print(f"layer check: {len(faults)} include(s) against the table of ARCHITECTURE.md")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
