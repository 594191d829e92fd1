#!/bin/sh
# Starts the program under a temporary HOME, lets it run, asks it to end as a
# window manager would, and fails on a QML error or an unclean end.
set -u
program=$1
home=$(mktemp -d "${TMPDIR:-/tmp}/mw-smoke.XXXXXX")
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" TMPDIR="$home"
export SNAGROVE_PORT="${SNAGROVE_PORT:-0}"
"$program" 2>"$home/stderr.log" &
pid=$!
# Wait (at most 30 s) for start-up to finish its timed steps.
for _ in $(seq 300); do
  grep -q '^\[snagrove\]' "$home/stderr.log" 2>/dev/null && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if ! kill -0 "$pid" 2>/dev/null; then
  echo "the program ended early:"; cat "$home/stderr.log"; exit 1
fi
kill -TERM "$pid"
wait "$pid"
code=$?
cat "$home/stderr.log"
if grep -qE 'qrc:/|QQmlApplicationEngine failed' "$home/stderr.log"; then
  echo "QML errors at start"; exit 1
fi
for step in "window create" "config load \+ discord guild"; do
  grep -qE "^\[timing\] $step: [0-9.]+(s|ms|µs|ns)\$" "$home/stderr.log" || { echo "no timing line for $step"; exit 1; }
done
[ "$code" -eq 0 ] || { echo "exit code $code"; exit 1; }
echo "1 passed, 0 failed"
