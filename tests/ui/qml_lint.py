#!/usr/bin/env python3
"""Runs qmllint over the window's QML and fails on any warning it gives.

usage: qml_lint.py <qmllint> <qmllint options…> -- <qml files…>

No warning is let through, "Unqualified access" included: Qt 6.4's qmllint
calls every use of a file's own id in a binding inside a nested component (a
Loader's sourceComponent, a delegate) unqualified, because such a component
may be made in another context, and the window's files take forms that work
in 6.4 instead:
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
`pragma ComponentBehavior: Bound`, the remedy later versions take, binds the
file's root component too in 6.4, so no other file can make it.
"""
import json
import subprocess
import sys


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
    linted = set()
    for result in report["files"]:
        path = result["filename"]
        linted.add(path)
        for warning in result.get("warnings", []):
            if warning.get("type") == "info":  # what qmllint itself lets pass
                continue
            line, column = warning.get("line"), warning.get("column")
            where = f"{path}:{line}:{column}" if line else path
            failures.append(f"{where}: {warning['message']}")
    missing = sorted(set(files) - linted)
    for path in missing:
        failures.append(f"{path}: not linted")
    for failure in failures:
        print(failure)
    print(f"{len(files)} files, {len(failures)} warnings")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
