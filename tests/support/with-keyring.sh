#!/bin/sh
# Runs a command inside a private D-Bus session with an unlocked gnome-keyring
# of its own, under a temporary HOME, so Secret Service tests never touch the
# user's keyring and work headless.
#
# The session's daemons (the bus, and any keyring daemon it starts on demand)
# must not hold the caller's output open after the command ends, or CTest
# waits for them: they get /dev/null, the command gets the caller's output
# through fds 3 and 4, and every keyring daemon of this session is ended.
set -eu
home=$(mktemp -d "${TMPDIR:-/tmp}/mw-keyring.XXXXXX")
end_daemons() {
  for pid in $(pgrep -x gnome-keyring-d 2>/dev/null || true); do
    if { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qx "HOME=$home"; then kill "$pid" 2>/dev/null || true; fi
  done
  rm -rf "$home"
}
trap end_daemons EXIT
export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config"
export XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
status=0
dbus-run-session -- sh -c '
  printf "%s" merrowin-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
  exec "$@" >&3 2>&4 3>&- 4>&-' sh "$@" 3>&1 4>&2 >/dev/null 2>&1 </dev/null || status=$?
exit "$status"
