#!/usr/bin/env python3
"""Runs qmllint over the window's QML and fails on any warning it gives, and
on what qmllint lets through of the window's singletons.

usage: qml_lint.py --state <WindowState.qml> <qmllint> <qmllint options…> -- <qml files…>

qmllint reads its categories from `ui/.qmllint.ini`: unqualified access is
off, as Qt 6.4 calls every use of a file's own id inside a nested component (a
delegate, a Loader's sourceComponent) unqualified and has no `pragma
ComponentBehavior: Bound` to say the component stays in its file; every other
category qmllint reports as a warning fails the test. What qmllint reports at
its info level (the notes the settings leave as notes) passes.

qmllint checks a read or call of `WindowState.<name>`, but not an assignment,
and in a function only up to its first fault; so every `WindowState.<name>`
in the files must also be a name `WindowState.qml` declares (a property, its
change signal, a function or a signal). A singleton of the window held under
another name is a fault (`const window = MainWindow`, `let s; s =
WindowState`, a singleton passed to a function, a member named in a string:
`WindowState["x"]`), and each use through such a name is told: the files name
`MainWindow` and `WindowState` directly.
"""
import json
import re
import subprocess
import sys

SINGLETONS = ("MainWindow", "WindowState", "BoardCards", "StylePalette", "Theme")
# What every QtObject has.
QTOBJECT_MEMBERS = {"objectName", "objectNameChanged", "destroyed", "toString"}


def without_comments(text):
    """The text without its line comments, lines kept in place."""
    return re.sub(r"//[^\n]*", "", text)


def declared_members(path):
    """The names a QML singleton file declares at any depth: properties with
    their change signals, functions and signals."""
    with open(path, encoding="utf-8") as f:
        code = without_comments(f.read())
    names = set(QTOBJECT_MEMBERS)
    for prop in re.findall(r"\bproperty\s+[\w<>.]+\s+(\w+)", code):
        names.update({prop, prop + "Changed"})
    names.update(re.findall(r"\bfunction\s+(\w+)", code))
    names.update(re.findall(r"\bsignal\s+(\w+)", code))
    return names


def line_of(code, offset):
    return code.count("\n", 0, offset) + 1


def singleton_faults(path, state_members):
    """What qmllint lets through of the singletons in one file."""
    with open(path, encoding="utf-8") as f:
        code = without_comments(f.read())
    faults = []
    for use in re.finditer(r"\bWindowState\.([A-Za-z_]\w*)", code):
        if use.group(1) not in state_members:
            faults.append(f"{path}:{line_of(code, use.start())}: WindowState has no member \"{use.group(1)}\"")
    singletons = "|".join(SINGLETONS)
    # A name given a singleton, where it is declared or later (`const w =
    # MainWindow`, `w = MainWindow`), or a property that holds one: `property
    # var w: MainWindow`. Not `==`, `=>` or a member read (`MainWindow.x`).
    aliases = r"(?:\bproperty\s+[\w<>.]+\s+(\w+)\s*:|\b(\w+)\s*=(?![=>]))\s*(%s)\b(?!\s*[.\[])" % singletons
    # A singleton handed to a function (`f(a, MainWindow)`); the function's
    # name is told when its argument list holds no call.
    for passed in re.finditer(r"(?:\b(\w+)\s*\((?:[^()]*,)?|,)\s*(%s)\s*(?=[,)])" % singletons, code):
        to = f" to \"{passed.group(1)}\"" if passed.group(1) else ""
        faults.append(f"{path}:{line_of(code, passed.start(2))}: {passed.group(2)} passed{to}; "
                      f"name {passed.group(2)} where it is used")
    # A member named in a string: `WindowState["x"]`.
    for named in re.finditer(r"\b(%s)\s*\[([^\]]*)\]" % singletons, code):
        faults.append(f"{path}:{line_of(code, named.start())}: {named.group(1)}[{named.group(2).strip()}] names a member "
                      f"in a string; name it as {named.group(1)}.<name>")
    for alias in re.finditer(aliases, code):
        name, singleton = alias.group(1) or alias.group(2), alias.group(3)
        faults.append(f"{path}:{line_of(code, alias.start())}: {singleton} held as \"{name}\"; name {singleton} directly")
        for use in re.finditer(r"(?<![\w.])%s\.([A-Za-z_]\w*)" % re.escape(name), code[alias.end():]):
            at = alias.end() + use.start()
            faults.append(f"{path}:{line_of(code, at)}: \"{name}.{use.group(1)}\" goes through an alias of {singleton}")
    return faults


def main():
    if "--" not in sys.argv or len(sys.argv) < 4 or sys.argv[1] != "--state":
        print(__doc__)
        return 2
    state_members = declared_members(sys.argv[2])
    split = sys.argv.index("--")
    command, files = sys.argv[3:split], sys.argv[split + 1:]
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
    for path in files:
        failures.extend(singleton_faults(path, state_members))
    missing = sorted(set(files) - linted)
    for path in missing:
        failures.append(f"{path}: not linted")
    for failure in failures:
        print(failure)
    print(f"{len(files)} files, {len(failures)} warnings")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
