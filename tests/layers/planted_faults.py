#!/usr/bin/env python3
"""Plants each fault include_layers.py stands for in a small tree under the
project's own maps (or in a copy of the maps), and fails when the check lets
one pass or finds more than the one planted.

usage: planted_faults.py <source root>
"""
import importlib.util
import pathlib
import sys
import tempfile
import unittest

HERE = pathlib.Path(__file__).resolve().parent
module_spec = importlib.util.spec_from_file_location("include_layers", HERE / "include_layers.py")
include_layers = importlib.util.module_from_spec(module_spec)
module_spec.loader.exec_module(include_layers)

MAP = ""  # the project's docs/ARCHITECTURE.md, read in main()


def into_map(name, line):
    """The document with `line` added at the top of the map `name`."""

    def edit(text):
        marker = f"<!-- include-map: {name} -->\n```\n"
        assert marker in text, f"the document has no {name} map to plant into"
        return text.replace(marker, marker + line + "\n", 1)

    return edit


def without_marker(name):
    def edit(text):
        marker = f"<!-- include-map: {name} -->\n"
        assert marker in text
        return text.replace(marker, "", 1)

    return edit


def marker_at_end(name):
    def edit(text):
        return without_marker(name)(text) + f"\n<!-- include-map: {name} -->\n"

    return edit


def code_block_first(text):
    return "```\nplatform  ->  app\ncore  <-  handlers\n```\n\n" + text


def same(text):
    return text


# (what is planted, the tree's files, the document, the one failure expected
# or None where the tree keeps the maps)
CASES = [
    # Includes the maps forbid.
    ("an app folder includes one above it with angle brackets",
     {"app/core/a.cpp": "#include <app/board/rows.h>\n"}, same, "app/core is not above app/board"),
    ("a library includes one above it with angle brackets",
     {"platform/a.cpp": "#include <service/db/records.h>\n"}, same, "platform/ is not above service/"),
    ("service/api includes service/db",
     {"service/api/a.cpp": '#include "service/db/records.h"\n'}, same, "service/api is not above service/db"),
    ("service/security includes service/db",
     {"service/security/a.cpp": "#  include <service/db/repository.h>\n"}, same,
     "service/security is not above service/db"),
    ("service/db includes service/api",
     {"service/db/a.cpp": '#include "service/api/product_refs.h"\n'}, same, "service/db is not above service/api"),
    ("an app folder includes one beside it",
     {"app/sync/a.cpp": '#include "app/window/keys.h"\n'}, same, "app/sync is not above app/window"),
    ("an include relative to the includer",
     {"app/core/a.cpp": '#include "../board/rows.h"\n', "app/board/rows.h": ""}, same,
     "app/core is not above app/board"),
    ("a folder the map does not name",
     {"app/extra/a.cpp": '#include "app/core/config.h"\n'}, same, "the map has no app/extra"),
    ("a sub-folder the map does not name keeps its folder's rules",
     {"app/actions/extra/a.cpp": '#include "app/window/keys.h"\n'}, same, "app/actions is not above app/window"),
    ("a folder below includes a sub-folder of one above",
     {"app/core/a.cpp": "#include <app/actions/queue/a.h>\n"}, same, "app/core is not above app/actions"),
    ("a sub-folder the map names includes its parent",
     {"app/actions/queue/a.cpp": '#include "app/actions/card_items.h"\n'},
     into_map("app", "remote  <-  actions/queue  <-  actions"), "app/actions/queue is not above app/actions"),
    # Maps that must be refused.
    ("a cycle in the app map", {}, into_map("app", "handlers  <-  core"), "the app map goes round"),
    ("a cycle in the service map", {}, into_map("service", "db  <-  api;  api  <-  db"), "the service map goes round"),
    ("a cycle in the libraries map", {}, into_map("libraries", "platform  ->  app"), "the libraries map goes round"),
    ("the app map without its marker", {}, without_marker("app"), "no `<!-- include-map: app -->`"),
    ("the service map without its marker", {}, without_marker("service"), "no `<!-- include-map: service -->`"),
    ("the libraries map without its marker", {}, without_marker("libraries"), "no `<!-- include-map: libraries -->`"),
    ("a marker with no code block after it", {}, marker_at_end("app"), "map for app is not followed by a code block"),
    ("a map line that is not a chain of names", {}, into_map("app", "core  ->  board"), "the app map cannot be read"),
    # Trees that keep the maps, so each failure above is its fault's alone.
    ("includes down the maps, in both forms", {
        "app/board/a.cpp": '#include <app/core/config.h>\n#include "app/remote/project_url.h"\n'
                           '#include "service/db/records.h"\n#include <platform/log.h>\n#include <vector>\n',
        "app/actions/extra/a.cpp": '#include "app/actions/card_items.h"\n#include <app/remote/project_url.h>\n',
        "app/actions/queue/a.cpp": '#include <app/remote/project_url.h>\n',
        "app/actions/a.cpp": '#include "app/actions/queue/a.h"\n',
        "app/main.cpp": '#include "app/startup/program.h"\n',
        "app/window/a.cpp": '#include "a.moc"\n#include "rows.h"\n',
        "app/window/rows.h": "",
        "service/db/a.cpp": '#include "service/db/records.h"\n#include "platform/text.h"\n',
        "snagrove/a.cpp": "#include <platform/log.h>\n",
    }, same, None),
    ("the maps found wherever they stand",
     {"app/dashboard/a.cpp": '#include "app/window/keys.h"\n'}, code_block_first, None),
    ("a sub-folder the map names includes what it is above",
     {"app/actions/queue/a.cpp": '#include "app/remote/project_url.h"\n',
      "app/actions/a.cpp": "#include <app/actions/queue/a.h>\n"},
     into_map("app", "remote  <-  actions/queue  <-  actions"), None),
]


class PlantedFaults(unittest.TestCase):
    def test_each_planted_fault_fails_alone(self):
        for what, files, document, expected in CASES:
            with self.subTest(what), tempfile.TemporaryDirectory() as folder:
                root = pathlib.Path(folder)
                (root / "docs").mkdir()
                (root / "docs" / "ARCHITECTURE.md").write_text(document(MAP))
                for path, text in files.items():
                    (root / path).parent.mkdir(parents=True, exist_ok=True)
                    (root / path).write_text(text)
                failures, _ = include_layers.check(root)
                if expected is None:
                    self.assertEqual(failures, [])
                else:
                    self.assertEqual(len(failures), 1, failures)
                    self.assertIn(expected, failures[0])


def main():
    global MAP
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    MAP = (pathlib.Path(sys.argv[1]) / "docs" / "ARCHITECTURE.md").read_text()
    program = unittest.main(argv=sys.argv[:1], exit=False, verbosity=1)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
