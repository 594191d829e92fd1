#!/usr/bin/env python3
"""Runs qmllint over the window's QML and fails on any warning it gives.

usage: qml_lint.py <qmllint> <qmllint options…> -- <qml files…>

One kind of warning is let through, with its count: Qt 6.4's qmllint calls
every use of a file's own id inside a nested component (a Loader's
sourceComponent, a delegate) unqualified, because such a component may be
made in another context. The remedy, `pragma ComponentBehavior: Bound`, binds
the file's root component too in 6.4, so no other file could make it. Every
other unqualified name, a global the engine would have to supply, still
fails.
"""
import json
import re
import subprocess
import sys


def ids_of(path):
    with open(path, encoding="utf-8") as qml:
        return set(re.findall(r"^\s*id:\s*([A-Za-z_]\w*)", qml.read(), re.M))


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
    tolerated = 0
    linted = set()
    for result in report["files"]:
        path = result["filename"]
        linted.add(path)
        with open(path, encoding="utf-8") as qml:
            lines = qml.read().split("\n")
        own_ids = ids_of(path)
        for warning in result.get("warnings", []):
            if warning.get("type") == "info":  # what qmllint itself lets pass
                continue
            line, column = warning.get("line"), warning.get("column")
            if (warning["message"] == "Unqualified access" and line and
                    name_at(lines, line, column) in own_ids):
                tolerated += 1
                continue
            where = f"{path}:{line}:{column}" if line else path
            failures.append(f"{where}: {warning['message']}")
    missing = sorted(set(files) - linted)
    for path in missing:
        failures.append(f"{path}: not linted")
    for failure in failures:
        print(failure)
    print(f"{len(files)} files, {len(failures)} warnings, {tolerated} uses of a file's own id in a nested component")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
