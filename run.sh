#!/usr/bin/env bash
# Installs what is missing, builds the program (Release) and runs it with the given arguments.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$here/scripts/install-deps.sh" >&2
cmake -S "$here" -B "$here/build/release" -DCMAKE_BUILD_TYPE=Release \
      -DQUILLON_BUILD_TESTS=OFF >&2
cmake --build "$here/build/release" --parallel "$(nproc)" >&2
exec "$here/build/release/src/cli/quillon" "$@"
