#!/usr/bin/env python3
"""Runs qmllint over the window's QML and fails on any warning it gives.

usage: qml_lint.py <qmllint> <qmllint options…> -- <qml files…>

One kind of warning is let through, and only where KNOWN_OUTER_IDS lists it,
file by file and id by id, with its exact count: Qt 6.4's qmllint calls
every use of a file's own id in a binding inside a nested component (a
Loader's sourceComponent, a delegate) unqualified, because such a component
may be made in another context. Most such uses are gone, by forms that work
in 6.4:
- a Loader sizes and places its item, so the size sits on the Loader;
- what a loaded item shows is handed over by a `Binding { target:
  loader.item }`, and what it raises is answered by a `Connections`, both
  outside the component; the item's own bindings read what it is handed
  null-safe, for the moment before the Binding applies;
- an item that reads what it is handed on completion is made from its file
  by `Loader.setSource(url, { … })`, whose initial properties fill its
  required properties as it is made (a wrapper file does this for a dialog
  inside its `ModalKeyScope`);
- a dialog made in a loader reaches the window root as `Window.window`, the
  window it shows in;
- a delegate reads its view through the attached `ListView.view` /
  `GridView.view` (cast with `as` where it needs the view's own type), and
  the file it stands in through the view's parent;
- a view's footer is sized and answered through the view's `footerItem`;
- a Repeater's delegate, which has no attached view, is bound by the
  Repeater's `onItemAdded` (`Qt.binding`, and `connect` for what it
  raises); its type sits in a file of its own, as `as` does not reach an inline
  component at run time in 6.4.
What is left does not take these forms well in 6.4:
- the lookup's product and unit rows, made by their entry's loader, take
  the entry's `product` or `unit` role as a required property: a row read
  null-safe until a Binding hands its role over would lay itself out once
  without it, and the result list keeps the widest row it has seen;
- `pragma ComponentBehavior: Bound`, the remedy later versions take, binds
  the file's root component too in 6.4, so no other file can make it.
A new use of an outer id, a use in another file or of another id, and a
count that fell (lower the table then) all fail, as does every other
warning.
"""
import json
import re
import subprocess
import sys

# file -> {id: uses of that id in bindings of the file's nested components}
KNOWN_OUTER_IDS = {
    "LookupResultList.qml": {"entry": 2},
}


def name_at(lines, line, column):
    found = re.match(r"[A-Za-z_]\w*", lines[line - 1][column - 1:])
    return found.group(0) if found else ""


def main():
    if "--" not in sys.argv:
        print(__doc__)
        return 2
    split = sys.argv.index("--")
    command, files = sys.argv[1:split], sys.argv[split + 1:]
    run = subprocess.run(command + ["--json", "-"] + files, capture_output=True, text=True, timeout=600)
    try:
        report = json.loads(run.stdout)
    except json.JSONDecodeError:
        print(run.stdout + run.stderr)
        return 1
    failures = []
    outer_ids = {}
    linted = set()
    for result in report["files"]:
        path = result["filename"]
        name = path.rsplit("/", 1)[-1]
        linted.add(path)
        with open(path, encoding="utf-8") as qml:
            lines = qml.read().split("\n")
        for warning in result.get("warnings", []):
            if warning.get("type") == "info":  # what qmllint itself lets pass
                continue
            line, column = warning.get("line"), warning.get("column")
            used = name_at(lines, line, column) if line else ""
            if warning["message"] == "Unqualified access" and used in KNOWN_OUTER_IDS.get(name, {}):
                outer_ids.setdefault(name, {}).setdefault(used, []).append(f"{path}:{line}:{column}")
                continue
            where = f"{path}:{line}:{column}" if line else path
            failures.append(f"{where}: {warning['message']}")
    for name, known in sorted(KNOWN_OUTER_IDS.items()):
        for used, count in sorted(known.items()):
            found = outer_ids.get(name, {}).get(used, [])
            if len(found) > count:
                failures += [f"{where}: {used}, an outer id in a nested component" for where in found]
            elif len(found) < count and any(path.endswith("/" + name) or path == name for path in linted):
                failures.append(f"{name}: {used} used {len(found)} times in nested components, "
                                f"not {count}: lower its count in KNOWN_OUTER_IDS")
    missing = sorted(set(files) - linted)
    for path in missing:
        failures.append(f"{path}: not linted")
    for failure in failures:
        print(failure)
    tolerated = sum(len(uses) for known in outer_ids.values() for uses in known.values())
    print(f"{len(files)} files, {len(failures)} warnings, {tolerated} known uses of a file's own id "
          f"in a nested component")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
