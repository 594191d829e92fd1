#!/usr/bin/env python3
"""Shows that a check catches its planted faults: runs the check and passes
only when it fails and its output names every planted fault.

usage: expect_caught.py NAME[,NAME…] -- <check command…>
"""
import subprocess
import sys


def main():
    if len(sys.argv) < 4 or sys.argv[2] != "--":
        print(__doc__)
        return 2
    names = sys.argv[1].split(",")
    run = subprocess.run(sys.argv[3:], capture_output=True, text=True, timeout=600)
    output = run.stdout + run.stderr
    print(output)
    if run.returncode == 0:
        print("the check passed its planted faults")
        return 1
    missed = [name for name in names if name not in output]
    for name in missed:
        print(f"the check did not name {name}")
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
