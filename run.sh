#!/usr/bin/env bash
# Installs what is missing, builds the program (Release) when its sources
# changed and runs it: without arguments the desktop program marlowe, with
# arguments the command-line program quillon. The build's output goes to
# build/release/build.log and is shown only when the build fails.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$here/build/release"
"$here/scripts/install-deps.sh" >&2
mkdir -p "$build"
log="$build/build.log"
if [ $# -eq 0 ]; then
  target=marlowe program="$build/src/ui/marlowe"
else
  target=quillon program="$build/src/cli/quillon"
fi
if ! {
  # Configured once; cmake --build reconfigures by itself when a CMakeLists.txt changes.
  if [ ! -f "$build/Makefile" ] && [ ! -f "$build/build.ninja" ]; then
    cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUILLON_BUILD_TESTS=OFF
  fi
  cmake --build "$build" --parallel "$(nproc)" --target "$target"
} >"$log" 2>&1; then
  cat "$log" >&2
  echo "run.sh: the build failed (its output above is kept in $log)" >&2
  exit 1
fi
exec "$program" "$@"
