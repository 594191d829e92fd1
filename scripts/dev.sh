#!/usr/bin/env bash
# Set-up, build, run and test on Debian 12.
#   scripts/dev.sh run    install what is missing, build, start the program
#   scripts/dev.sh test   install what is missing, build, run every test
#                         (then the libraries below the window and the
#                         window's model again under AddressSanitizer and
#                         UndefinedBehaviorSanitizer)
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  g++ cmake ninja-build pkg-config git
  qt6-base-dev qt6-declarative-dev qt6-declarative-dev-tools libgl-dev
  qml6-module-qtqml qml6-module-qtquick qml6-module-qtquick-window qml6-module-qtquick-controls
  qml6-module-qtquick-templates qml6-module-qtquick-layouts qml6-module-qtqml-workerscript qml6-module-qttest
  qml6-module-qtquick-dialogs qml6-module-qt-labs-folderlistmodel
  libsqlite3-dev nlohmann-json3-dev libtomlplusplus-dev libcurl4-openssl-dev libssl-dev libcpp-httplib-dev
  libsecret-1-dev libicu-dev libxcb1-dev libfmt-dev googletest libgtest-dev libgmock-dev libbenchmark-dev
  fonts-inter fonts-noto-color-emoji gh xdg-utils curl
  gnome-keyring dbus xvfb xauth libx11-6 libxtst6 clang-format
)

phase_start=0
phase() {
  local now=$SECONDS
  if [ "$phase_start" -gt 0 ] || [ -n "${phase_name:-}" ]; then
    echo "[dev] ${phase_name} took $((now - phase_start))s"
  fi
  phase_name=$1
  phase_start=$now
  [ -n "$1" ] && echo "[dev] $1..."
  return 0
}

install_missing() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  echo "[dev] installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

jobs=$(nproc)
build() {  # build DIR [cmake options...]
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

# Every C++ file as .clang-format has it; names the lines that differ.
check_format() {
  git ls-files -z '*.cpp' '*.h' | xargs -0 -P "$jobs" -n 25 clang-format --dry-run --Werror
}

cmd=${1:-run}
case "$cmd" in
  run)
    phase "installing packages"; install_missing
    phase "building"; build build -DCMAKE_BUILD_TYPE=Release
    phase ""
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}; fi
    exec ./build/merrowin
    ;;
  test)
    phase "installing packages"; install_missing
    phase "checking the format"; check_format
    phase "building"; build build -DCMAKE_BUILD_TYPE=Release
    phase "testing"; ctest --test-dir build -j "$jobs" --output-on-failure
    phase "building with sanitizers"; build build-asan -DCMAKE_BUILD_TYPE=None -DMERROWIN_UI=OFF -DMERROWIN_SANITIZE=ON -DMERROWIN_BENCH=OFF
    phase "testing with sanitizers"
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir build-asan -j "$jobs" --output-on-failure
    phase ""
    ;;
  *)
    echo "usage: scripts/dev.sh run|test" >&2
    exit 2
    ;;
esac
