#!/usr/bin/env bash
# Renders every window of the desktop program into docs/screenshots/ at
# 1280x800, light and dark: builds ui_screenshots and runs it on a virtual X
# display (Qt's offscreen platform leaves the web pages out of the pictures).
#   scripts/screenshots.sh [BUILD_FOLDER]   (default: build/release)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$here/build/release}"
"$here/scripts/install-deps.sh" >&2
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUILLON_BUILD_TESTS=ON >/dev/null
fi
cmake --build "$build" --parallel 2 --target ui_screenshots fake_networkmanager >/dev/null
program="$(find "$build" -type f -name ui_screenshots -perm -u+x | head -n 1)"
# A sanitizer build needs the same options as the widget tests.
export ASAN_OPTIONS="${ASAN_OPTIONS:-new_delete_type_mismatch=0:detect_leaks=0}"
# The dial-up scenes start a fake NetworkManager on a private session bus.
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1600x1000x24" \
  dbus-run-session -- "$program" "$here/docs/screenshots"
