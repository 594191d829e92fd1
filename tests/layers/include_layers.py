#!/usr/bin/env python3
"""Fails when a source file includes a folder that the include maps of
docs/ARCHITECTURE.md do not put below its own, or when a map cannot be read.

usage: include_layers.py <source root>

Each map is the code block right after its marker, an HTML comment of its own
(`<!-- include-map: NAME -->`), wherever it stands in the document:

- `libraries`: the libraries (`a  ->  b`: a uses b; a `\\->` line starts at
  the name it stands under).
- a library's name (`app`, `service`): the folders of that library
  (`a  <-  b`: b includes a; `;` separates chains). A folder may include
  itself and whatever the arrows reach from it, nothing else. A name may be a
  sub-folder (`actions/queue`); a file belongs to the longest folder path the
  map names, so a sub-folder the map does not name is part of its folder.
  Files directly in the library folder are the map's own names (`main.cpp`).

A map that goes round is refused: an include upwards or sideways is a cycle
waiting to happen, and a map with a cycle allows it. Includes are read in
both forms, `"…"` and `<…>`; a quoted include found beside the includer is
taken as the file it finds.
"""
import pathlib
import posixpath
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)', re.MULTILINE)
LIBRARIES = ("platform", "service", "integrations", "snagrove", "app")
# The maps the document keeps; a folder map of another library is read when
# the document has one.
REQUIRED_MAPS = ("libraries", "app", "service")
SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc"}
MARKER = re.compile(r"^<!--\s*include-map:\s*(\S+)\s*-->[ \t]*$", re.MULTILINE)
BLOCK_AFTER_MARKER = re.compile(r"\n*```[^\n]*\n(.*?)^```", re.MULTILINE | re.DOTALL)
FOLDER_NAME = re.compile(r"[a-z_][a-z0-9_]*(?:/[a-z_][a-z0-9_]*)*(?:\.[a-z]+)?")


class MapError(Exception):
    pass


def marked_blocks(text):
    """The code block after each marker, by the marker's name."""
    blocks = {}
    for marker in MARKER.finditer(text):
        name = marker.group(1)
        if name != "libraries" and name not in LIBRARIES:
            raise MapError(f"an include map for {name}, which is no library")
        if name in blocks:
            raise MapError(f"two include maps for {name}")
        block = BLOCK_AFTER_MARKER.match(text, marker.end())
        if not block:
            raise MapError(f"the include map for {name} is not followed by a code block")
        blocks[name] = block.group(1)
    for name in REQUIRED_MAPS:
        if name not in blocks:
            raise MapError(f"no `<!-- include-map: {name} -->` before a code block")
    return blocks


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
                uses.setdefault(name, set())
                if previous is not None:
                    uses[previous].add(name)
                previous = name
    return uses


def folder_map(library, block):
    """Edges includer -> included from the `<-` chains; every name a key."""
    uses = {}
    for line in block.splitlines():
        for chain in line.split(";"):
            if not chain.strip():
                continue
            names = [name.strip() for name in chain.split("<-")]
            for name in names:
                if not FOLDER_NAME.fullmatch(name):
                    raise MapError(f"the {library} map cannot be read at {chain.strip()!r}")
                uses.setdefault(name, set())
            for lower, upper in zip(names, names[1:]):
                uses[upper].add(lower)
    if not uses:
        raise MapError(f"the {library} map names no folder")
    return uses


def cycle(uses):
    """A path that comes back to where it started, or None."""
    done, path = set(), []

    def walk(name):
        if name in path:
            return path[path.index(name):] + [name]
        if name in done:
            return None
        path.append(name)
        for used in sorted(uses.get(name, ())):
            found = walk(used)
            if found:
                return found
        path.pop()
        done.add(name)
        return None

    for start in sorted(uses):
        found = walk(start)
        if found:
            return found
    return None


def read_maps(text):
    blocks = marked_blocks(text)
    libraries = library_map(blocks["libraries"])
    for library in LIBRARIES:
        if library not in libraries:
            raise MapError(f"the libraries map has no {library}")
    folders = {name: folder_map(name, block) for name, block in blocks.items() if name != "libraries"}
    if found := cycle(libraries):
        raise MapError("the libraries map goes round: " + "  ->  ".join(found))
    for name, uses in folders.items():
        if found := cycle(uses):
            raise MapError(f"the {name} map goes round: " + "  <-  ".join(reversed(found)))
    return libraries, folders


def below(uses, start):
    seen, todo = set(), [start]
    while todo:
        for name in uses.get(todo.pop(), ()):
            if name not in seen:
                seen.add(name)
                todo.append(name)
    return seen


def map_folder(uses, parts):
    """The map's name for a path inside its library (parts after the library)."""
    for end in range(len(parts) - 1, 0, -1):
        name = "/".join(parts[:end])
        if name in uses:
            return name
    return parts[0]


def included_path(root, source, quoted, included):
    """The included file as a path from the source root, or None when it is
    outside the project."""
    if quoted and (source.parent / included).is_file():
        # A quoted include is looked for beside the includer first.
        resolved = (source.parent / included).resolve()
        try:
            return resolved.relative_to(root.resolve()).as_posix()
        except ValueError:
            return None
    normal = posixpath.normpath(included)
    return None if normal.startswith("../") else normal


def check(root):
    """Every breach of the maps, one line each."""
    try:
        libraries, folders = read_maps((root / "docs" / "ARCHITECTURE.md").read_text())
    except MapError as error:
        return [f"docs/ARCHITECTURE.md: {error}"], 0
    failures = []
    checked = 0
    for library in LIBRARIES:
        allowed_libraries = below(libraries, library) | {library}
        for path in sorted((root / library).rglob("*")):
            if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
                continue
            checked += 1
            parts = path.relative_to(root / library).parts
            for match in INCLUDE.finditer(path.read_text(errors="replace")):
                quoted = match.group(1) is not None
                written = match.group(1) or match.group(2)
                included = included_path(root, path, quoted, written)
                if included is None or "/" not in included or included.split("/")[0] not in LIBRARIES:
                    continue  # generated, or outside the project
                top = included.split("/")[0]
                where = f"{path.relative_to(root)}: includes {written}"
                if top not in allowed_libraries:
                    failures.append(f"{where}, but {library}/ is not above {top}/")
                elif top == library and library in folders:
                    uses = folders[library]
                    folder = map_folder(uses, parts)
                    target = map_folder(uses, tuple(included.split("/")[1:]))
                    if folder not in uses:
                        failures.append(f"{where}, but the map has no {library}/{folder}")
                    elif target != folder and target not in below(uses, folder):
                        failures.append(f"{where}, but {library}/{folder} is not above {library}/{target}")
    return failures, checked


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    failures, checked = check(pathlib.Path(sys.argv[1]))
    for failure in failures:
        print(failure)
    print(f"{checked} files, {len(failures)} faults against the include maps")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
