#!/usr/bin/env python3
"""The whole-process measure: a configured start of the real program,
offscreen, in a private D-Bus session (no keyring: no store token), against
a bare Qt Quick window of the same size (bench/bare_window) measured in the
same run and started the same way. Each start has a project, so the
Purpose options are read, and a `gh` of one of three kinds:
  at-once  answers `--version` and fails every other call at once (nothing
           reaches the network; every sync cycle fails fast and publishes);
  hang     answers `--version` and never answers anything else (a network
           that takes connections and never answers);
  slow     answers like at-once, each answer after 300 ms (a real network).

For each start it reports: the time from launch until the debug bridge shows
the window with its cards (the first frame with cards), the peak resident
memory, the slowest bridge answer (window summary and `search-result-count`)
while the program starts (and, but with the hanging gh, publishes its first
sync), and how long a quit took. Then it prints the ratios the targets name.
The machine's load moves every figure, so each one is the median of several
starts (five unless told), taken in turns (the bare window and every kind of
start once, then again) so a change of load meets them all alike, and its
spread (lowest to highest) is printed beside it. Compare figures from one
run only.

usage: bench/whole_process.py <build dir> [cards] [starts]
"""
import json
import os
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.request

def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def timed_get(port, path, timeout=10.0):
    start = time.monotonic()
    try:
        with urllib.request.urlopen(f"http://127.0.0.1:{port}{path}", timeout=timeout) as answer:
            body = json.loads(answer.read() or b"null")
    except Exception:
        body = None
    return body, time.monotonic() - start


def descendants_named(root, name):
    """The pids of the processes called `name` below `root`."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
            with open(f"/proc/{entry}/comm") as comm:
                children.setdefault(int(fields[1]), []).append((int(entry), comm.read().strip()))
        except OSError:
            continue
    found = []
    waiting = [root]
    while waiting:
        for pid, comm in children.get(waiting.pop(), []):
            if comm == name:
                found.append(pid)
            waiting.append(pid)
    return found


def descendant_named(root, name):
    """The pid of the first process called `name` below `root` (none: None)."""
    found = descendants_named(root, name)
    return found[0] if found else None


def running(pid):
    """Alive and not a zombie."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def peak_memory_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


GH_SCRIPTS = {
    "at-once": '#!/bin/sh\n[ "$1" = "--version" ] && { echo "gh version 0"; exit 0; }\nexit 1\n',
    "hang": '#!/bin/sh\n[ "$1" = "--version" ] && { echo "gh version 0"; exit 0; }\nexec sleep 100000\n',
    "slow": '#!/bin/sh\nsleep 0.3\n[ "$1" = "--version" ] && { echo "gh version 0"; exit 0; }\nexit 1\n',
}


def measure_bare(build):
    """First frame and peak memory of the empty 1200 x 760 window, started
    in a private D-Bus session as the program is: the session's daemon
    starts before either, and Qt talks to a bus that is there."""
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    launched = time.monotonic()
    program = subprocess.Popen(["dbus-run-session", "--", os.path.join(build, "bench", "bare_window")], env=env,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    window = None
    try:
        line = program.stdout.readline()
        first_frame = time.monotonic() - launched if line.strip() == "first frame" else None
        window = descendant_named(program.pid, "bare_window")
        peak = peak_memory_kib(window) if window else 0
    finally:
        # The session ends with its program; ending only the session would
        # leave the window running.
        if window:
            try:
                os.kill(window, 9)
            except OSError:
                pass
        try:
            program.wait(timeout=30)
        except subprocess.TimeoutExpired:
            program.kill()
            program.wait(timeout=30)
    return {"first_frame_s": first_frame, "peak_mib": peak / 1024}


def measure(build, cards, gh_kind="at-once"):
    home = tempfile.mkdtemp(prefix="mw-whole-")
    try:
        config_home = os.path.join(home, "config")
        os.makedirs(os.path.join(config_home, "Merrowin"))
        with open(os.path.join(config_home, "Merrowin", "config.toml"), "w") as config:
            config.write('shopify_store_slug = "bench-store"\nshopify_secret_ref = "wincred:bench/none"\n'
                         'github_project_node_id = "PVT_bench"\n')
        if cards:
            subprocess.run([os.path.join(build, "bench", "make_bench_store"),
                            os.path.join(config_home, "Merrowin", "merrowin.db"), str(cards)], check=True)
        bin_dir = os.path.join(home, "bin")
        os.makedirs(bin_dir)
        with open(os.path.join(bin_dir, "gh"), "w") as gh:
            gh.write(GH_SCRIPTS[gh_kind])
        os.chmod(os.path.join(bin_dir, "gh"), 0o755)
        port = free_port()
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=config_home, XDG_DATA_HOME=os.path.join(home, "data"),
                   TMPDIR=home, PATH=bin_dir + ":" + os.environ["PATH"], SNAGROVE_PORT=str(port),
                   QT_QPA_PLATFORM="offscreen")
        log_path = os.path.join(home, "stderr.log")
        with open(log_path, "w") as log:
            launched = time.monotonic()
            program = subprocess.Popen(["dbus-run-session", "--", os.path.join(build, "merrowin")], env=env,
                                       stdout=subprocess.DEVNULL, stderr=log)
            first_frame = None
            slowest = 0.0
            published_at = None
            deadline = launched + 300
            while time.monotonic() < deadline and program.poll() is None:
                window, took = timed_get(port, "/api/app/window")
                if window is not None:
                    slowest = max(slowest, took)
                    _, took = timed_get(port, "/api/ui/property/search-result-count")
                    slowest = max(slowest, took)
                    # Cards the archive rules hide never show, so the first frame with
                    # cards is the first answer that shows any (the empty store's: the first).
                    shown = window.get("card_count", 0)
                    if first_frame is None and (shown > 0 if cards else shown == 0):
                        first_frame = time.monotonic() - launched
                if published_at is None and "[on_sync_complete]" in open(log_path).read():
                    published_at = time.monotonic()
                if first_frame is not None and published_at is not None and time.monotonic() > published_at + 2:
                    break
                # A hanging gh publishes nothing for a minute: the bridge is
                # watched for two seconds after the first frame instead.
                if gh_kind == "hang" and first_frame is not None and time.monotonic() > launched + first_frame + 2:
                    break
                # Until the first frame the bridge is asked every 2 ms, so the
                # frame is seen within about the resolution the bare window's
                # own line gives; after it, every 20 ms.
                time.sleep(0.002 if first_frame is None else 0.02)
            pid = descendant_named(program.pid, "merrowin")
            peak = peak_memory_kib(pid) if pid else 0
            hanging = descendants_named(program.pid, "sleep")
            quit_at = time.monotonic()
            try:
                urllib.request.urlopen(urllib.request.Request(f"http://127.0.0.1:{port}/api/app/quit", method="POST",
                                                              data=b""), timeout=10)
            except Exception:
                pass
            while pid and os.path.exists(f"/proc/{pid}") and time.monotonic() < quit_at + 60:
                time.sleep(0.01)
            quit_s = time.monotonic() - quit_at
            program.wait(timeout=60)
            left = [child for child in hanging if running(child)]
        return {"cards": cards, "gh": gh_kind, "first_frame_s": first_frame, "peak_mib": peak / 1024,
                "slowest_bridge_s": slowest, "quit_s": quit_s, "gh_left": bool(left)}
    finally:
        shutil.rmtree(home, ignore_errors=True)


FIGURES = ("first_frame_s", "peak_mib", "slowest_bridge_s", "quit_s")


def median_of(starts):
    """One start's figures from several: each figure's median over the starts
    that measured it (None when none did), its lowest and highest value under
    "spread", how many starts measured it under "measured", and whether any
    start left a gh child running."""
    merged = dict(starts[0], spread={}, measured={})
    for figure in FIGURES:
        if figure not in merged:
            continue
        values = sorted(start[figure] for start in starts if start[figure] is not None)
        merged[figure] = statistics.median(values) if values else None
        merged["spread"][figure] = (values[0], values[-1]) if values else None
        merged["measured"][figure] = len(values)
    if "gh_left" in merged:
        merged["gh_left"] = any(start["gh_left"] for start in starts)
    return merged


def spread_text(run, figure, scale, unit, digits):
    spread = run["spread"].get(figure)
    if spread is None:
        return ""
    low, high = (f"{value * scale:.{digits}f}" for value in spread)
    measured = run["measured"][figure]
    return f" ({low} to {high}{unit} over {measured} start{'s' if measured != 1 else ''})"


def frame_text(run):
    if run["first_frame_s"] is None:
        return "none within 300 s"
    return f"{run['first_frame_s']:.3f} s" + spread_text(run, "first_frame_s", 1, " s", 3)


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    build = os.path.abspath(sys.argv[1])
    cards = int(sys.argv[2]) if len(sys.argv) > 2 else 10000
    count = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    kinds = ((0, "at-once"), (1000, "at-once"), (cards, "at-once"), (1000, "hang"), (cards, "hang"), (cards, "slow"))
    bare_starts, starts = [], {kind: [] for kind in kinds}
    for _ in range(count):
        bare_starts.append(measure_bare(build))
        for size, gh_kind in kinds:
            starts[(size, gh_kind)].append(measure(build, size, gh_kind))
    bare = median_of(bare_starts)
    print(f"medians of {count} starts each, with their spread")
    print(f"bare window: first frame {frame_text(bare)}, peak memory {bare['peak_mib']:.0f} MiB"
          f"{spread_text(bare, 'peak_mib', 1, ' MiB', 0)}")
    runs = {}
    for size, gh_kind in kinds:
        run = median_of(starts[(size, gh_kind)])
        runs[(size, gh_kind)] = run
        print(f"{size:>6} cards, gh {gh_kind:>7}: first frame with cards {frame_text(run)}, "
              f"peak memory {run['peak_mib']:.0f} MiB{spread_text(run, 'peak_mib', 1, ' MiB', 0)}, "
              f"slowest bridge answer {run['slowest_bridge_s'] * 1000:.0f} ms"
              f"{spread_text(run, 'slowest_bridge_s', 1000, ' ms', 0)}, "
              f"quit {run['quit_s']:.2f} s{spread_text(run, 'quit_s', 1, ' s', 2)}"
              f"{', a gh child left running' if run['gh_left'] else ''}")

    def ratio(label, value, limit, text):
        if value is None or limit is None:
            print(f"{label}: not measured")
            return
        print(f"{label}: {value:.3f} s against {text} = {limit:.3f} s (ratio {value / limit:.2f})")

    empty, large = runs[(0, "at-once")], runs[(cards, "at-once")]
    if empty["first_frame_s"] is not None and large["first_frame_s"] is not None:
        ratio(f"first frame, {cards} cards", large["first_frame_s"], 1.5 * empty["first_frame_s"] + 0.3,
              f"1.5 x {empty['first_frame_s']:.3f} s + 0.3 s")
    for size in (1000, cards):
        at_once, hang = runs[(size, "at-once")], runs[(size, "hang")]
        if at_once["first_frame_s"] is not None:
            ratio(f"first frame, {size} cards, gh hanging", hang["first_frame_s"], 1.2 * at_once["first_frame_s"] + 0.3,
                  f"1.2 x {at_once['first_frame_s']:.3f} s (gh at once) + 0.3 s")
    if bare["first_frame_s"]:
        for label, run, limit in (("empty store", empty, 3), (f"{cards} cards", large, 4)):
            if run["first_frame_s"] is not None:
                print(f"first frame, {label}: {run['first_frame_s']:.3f} s against the bare window's "
                      f"{bare['first_frame_s']:.3f} s (ratio {run['first_frame_s'] / bare['first_frame_s']:.2f}, "
                      f"target at most {limit})")
    slow = runs[(cards, "slow")]
    if bare["first_frame_s"] is not None:
        ratio(f"first frame, {cards} cards, gh answering after 300 ms", slow["first_frame_s"],
              2 * bare["first_frame_s"] + 0.4, f"2 x {bare['first_frame_s']:.3f} s (bare window) + 0.4 s")
    per_card = (large["peak_mib"] - empty["peak_mib"]) * 1024 / cards if cards else 0
    print(f"peak memory: {large['peak_mib']:.0f} MiB against {empty['peak_mib']:.0f} MiB empty: "
          f"{per_card:.2f} KiB per card (target at most 2), bare window {bare['peak_mib']:.0f} MiB")
    slowest = max(run["slowest_bridge_s"] for run in runs.values())
    print(f"bridge: slowest answer {slowest * 1000:.0f} ms, the highest median of any kind of start "
          f"(target at most 100 ms)")
    slowest_quit = max(runs[(size, "hang")]["quit_s"] for size in (1000, cards))
    print(f"quit while gh hangs: {slowest_quit:.2f} s (target at most 2 s)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
