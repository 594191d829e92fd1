#!/usr/bin/env python3
"""Runs qmllint over the window's QML and fails on any warning it gives.

usage: qml_lint.py <qmllint> <qmllint options…> -- <qml files…>

qmllint reads its categories from `ui/.qmllint.ini`: unqualified access is
off, as Qt 6.4 calls every use of a file's own id inside a nested component (a
delegate, a Loader's sourceComponent) unqualified and has no `pragma
ComponentBehavior: Bound` to say the component stays in its file; every other
category qmllint reports as a warning fails the test. What qmllint reports at
its info level (the notes the settings leave as notes) passes.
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
