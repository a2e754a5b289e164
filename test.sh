#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs the whole test suite.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$here/scripts/install-deps.sh"
cmake -S "$here" -B "$here/build/asan" -DCMAKE_BUILD_TYPE=Debug \
      -DQUILLON_SANITIZE=ON -DQUILLON_BUILD_TESTS=ON -DQUILLON_BUILD_BENCH=ON
cmake --build "$here/build/asan" --parallel "$(nproc)"
cd "$here/build/asan"
ctest --output-on-failure --parallel "$(nproc)"
