#!/usr/bin/env python3
"""The whole-process measure: a configured start of the real program on an
empty store and on the 10,000-card store, offscreen, in a private D-Bus
session (no keyring: no store token), with a `gh` that answers only `--version` (so nothing reaches the
network and every sync cycle fails fast, still publishing its outcome).

For each store it reports: the time from launch until the debug bridge shows
the window with its cards (the first frame with cards), the peak
resident memory, and the slowest bridge answer (window summary and
`search-result-count`) while the program starts and publishes its first
sync. Then it prints the ratios the targets name.

usage: bench/whole_process.py <build dir> [cards]
"""
import json
import os
import shutil
import socket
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


def descendant_named(root, name):
    """The pid of the process called `name` below `root` (none: None)."""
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
    waiting = [root]
    while waiting:
        for pid, comm in children.get(waiting.pop(), []):
            if comm == name:
                return pid
            waiting.append(pid)
    return None


def peak_memory_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def measure(build, cards):
    home = tempfile.mkdtemp(prefix="mw-whole-")
    try:
        config_home = os.path.join(home, "config")
        os.makedirs(os.path.join(config_home, "Merrowin"))
        with open(os.path.join(config_home, "Merrowin", "config.toml"), "w") as config:
            config.write('shopify_store_slug = "bench-store"\nshopify_secret_ref = "wincred:bench/none"\n'
                         'github_project_node_id = ""\n')
        if cards:
            subprocess.run([os.path.join(build, "bench", "make_bench_store"),
                            os.path.join(config_home, "Merrowin", "merrowin.db"), str(cards)], check=True)
        bin_dir = os.path.join(home, "bin")
        os.makedirs(bin_dir)
        with open(os.path.join(bin_dir, "gh"), "w") as gh:
            gh.write('#!/bin/sh\n[ "$1" = "--version" ] && { echo "gh version 0"; exit 0; }\nexit 1\n')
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
                time.sleep(0.02)
            pid = descendant_named(program.pid, "merrowin")
            peak = peak_memory_kib(pid) if pid else 0
            try:
                urllib.request.urlopen(urllib.request.Request(f"http://127.0.0.1:{port}/api/app/quit", method="POST",
                                                              data=b""), timeout=10)
            except Exception:
                pass
            program.wait(timeout=60)
        return {"cards": cards, "first_frame_s": first_frame, "peak_mib": peak / 1024, "slowest_bridge_s": slowest}
    finally:
        shutil.rmtree(home, ignore_errors=True)


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    build = os.path.abspath(sys.argv[1])
    cards = int(sys.argv[2]) if len(sys.argv) > 2 else 10000
    empty = measure(build, 0)
    large = measure(build, cards)
    for run in (empty, large):
        frame = f"{run['first_frame_s']:.3f} s" if run["first_frame_s"] is not None else "none within 300 s"
        print(f"{run['cards']:>6} cards: first frame with cards {frame}, "
              f"peak memory {run['peak_mib']:.0f} MiB, slowest bridge answer {run['slowest_bridge_s'] * 1000:.0f} ms")
    if empty["first_frame_s"] is not None and large["first_frame_s"] is not None:
        limit = 1.5 * empty["first_frame_s"] + 0.3
        print(f"first frame: {large['first_frame_s']:.3f} s against 1.5 x {empty['first_frame_s']:.3f} s + 0.3 s "
              f"= {limit:.3f} s (ratio {large['first_frame_s'] / limit:.2f})")
    print(f"peak memory: {large['peak_mib'] / empty['peak_mib']:.2f} x the empty store's (target at most 2)")
    print(f"bridge: slowest answer {large['slowest_bridge_s'] * 1000:.0f} ms (target at most 100 ms)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
