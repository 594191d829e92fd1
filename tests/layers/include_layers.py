#!/usr/bin/env python3
"""Fails when a source file includes a folder that the layer maps of
docs/ARCHITECTURE.md do not put below its own.

usage: include_layers.py <source root>

Two maps are read from the document's first two code blocks: the libraries
(`a  ->  b`: a uses b; a `\\->` line starts at the name it stands under) and
the folders of app/ (`a  <-  b`: b includes a; `;` separates chains). A folder
may include itself and whatever the arrows reach from it, nothing else: an
include upwards or sideways is a cycle waiting to happen, or a map that is no
longer true. Files directly in app/ are the map's own names (`main.cpp`).
"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
LIBRARIES = ("platform", "service", "integrations", "snagrove", "app")
SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc"}


def code_blocks(text):
    return re.findall(r"^```\n(.*?)^```", text, re.MULTILINE | re.DOTALL)


def library_map(block):
    """Edges user -> used from the `->` diagram."""
    uses = {}
    placed = []  # (line, start column, end column, name) of every name seen
    for row, line in enumerate(block.splitlines()):
        tokens = list(re.finditer(r"\\->|-+>|[a-z_]+(?: \([A-Za-z]+\))?", line))
        previous = None
        for token in tokens:
            text = token.group()
            if text == "\\->":
                # The branch leaves the name that ends just before it, above.
                above = [p for p in placed if p[0] < row and p[2] <= token.start()]
                previous = max(above, key=lambda p: (p[2], p[0]))[3] if above else None
            elif text.endswith(">"):
                continue
            else:
                name = text.split(" ")[0]
                placed.append((row, token.start(), token.end(), name))
                if previous is not None:
                    uses.setdefault(previous, set()).add(name)
                previous = name
    return uses


def app_map(block):
    """Edges includer -> included from the `<-` chains."""
    uses = {}
    for line in block.splitlines():
        for chain in line.split(";"):
            names = [name.strip() for name in chain.split("<-") if name.strip()]
            for lower, upper in zip(names, names[1:]):
                uses.setdefault(upper, set()).add(lower)
    return uses


def folder_of(parts, uses):
    """A file's folder as the map names it: a nested folder the map names
    (`actions/queue`) is a folder of its own, else the first part."""
    named = set(uses) | {name for lower in uses.values() for name in lower}
    nested = "/".join(parts[:2])
    return nested if len(parts) > 2 and nested in named else parts[0]


def below(uses, start):
    seen, todo = set(), [start]
    while todo:
        for name in uses.get(todo.pop(), ()):
            if name not in seen:
                seen.add(name)
                todo.append(name)
    return seen


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    root = pathlib.Path(sys.argv[1])
    blocks = code_blocks((root / "docs" / "ARCHITECTURE.md").read_text())
    libraries, folders = library_map(blocks[0]), app_map(blocks[1])
    if not libraries.get("app") or not folders:
        print("docs/ARCHITECTURE.md: the layer maps were not found")
        return 1
    failures = []
    checked = 0
    for library in LIBRARIES:
        allowed_libraries = below(libraries, library) | {library}
        for path in sorted((root / library).rglob("*")):
            if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
                continue
            checked += 1
            parts = path.relative_to(root / library).parts
            folder = folder_of(parts, folders) if library == "app" else parts[0]
            allowed_folders = below(folders, folder) | {folder}
            for included in INCLUDE.findall(path.read_text(errors="replace")):
                top = included.split("/")[0]
                if "/" not in included or top not in LIBRARIES:
                    continue  # a file beside it, generated, or outside the project
                where = f"{path.relative_to(root)}: includes {included}"
                if top not in allowed_libraries:
                    failures.append(f"{where}, but {library}/ is not above {top}/")
                elif library == "app" and top == "app":
                    target = folder_of(tuple(included.split("/")[1:]), folders)
                    if folder not in folders and not any(folder in lower for lower in folders.values()):
                        failures.append(f"{where}, but the map has no app/{folder}")
                    elif target not in allowed_folders:
                        failures.append(f"{where}, but app/{folder} is not above app/{target}")
    for failure in failures:
        print(failure)
    print(f"{checked} files, {len(failures)} includes against the map")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
