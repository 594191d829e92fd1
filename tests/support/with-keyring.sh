#!/bin/sh
# Runs a command inside a private D-Bus session with an unlocked gnome-keyring
# of its own, under a temporary HOME, so Secret Service tests never touch the
# user's keyring and work headless.
set -eu
home=$(mktemp -d "${TMPDIR:-/tmp}/mw-keyring.XXXXXX")
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config"
export XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
dbus-run-session -- sh -c '
  printf "%s" merrowin-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  exec "$@"' sh "$@"
