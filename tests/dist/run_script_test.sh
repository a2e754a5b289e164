#!/usr/bin/env bash
# run.sh on a small stand-in project: the first call configures and builds
# without a line of build output, a call with nothing changed neither
# configures nor builds again, no arguments start the desktop program, and a
# failing build shows its output and fails.
# Usage: run_script_test.sh RUN_SH
set -uo pipefail
script="$1"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

project="$(mktemp -d)"
trap 'rm -rf "$project"' EXIT
mkdir -p "$project/scripts" "$project/src/cli" "$project/src/ui"
cp "$script" "$project/run.sh"
printf '#!/bin/sh\nexit 0\n' >"$project/scripts/install-deps.sh"
chmod +x "$project/run.sh" "$project/scripts/install-deps.sh"
cat >"$project/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(StandIn C)
add_subdirectory(src/cli)
add_subdirectory(src/ui)
CMAKE
echo 'add_executable(marlowe main.c)' >"$project/src/ui/CMakeLists.txt"
echo '#include <stdio.h>
int main(void) { printf("desktop started\n"); return 0; }' >"$project/src/ui/main.c"
echo 'add_executable(quillon main.c)' >"$project/src/cli/CMakeLists.txt"
echo '#include <stdio.h>
int main(int argc, char** argv) { printf("ran with %s\n", argc > 1 ? argv[1] : "nothing"); return 3; }' \
    >"$project/src/cli/main.c"

out="$("$project/run.sh" first 2>&1)"
code=$?
[ "$code" -eq 3 ] || fail "the program's exit code was not passed on: $code"
[ "$out" = "ran with first" ] || fail "the first call printed more than the program: $out"
grep -q "Configuring done" "$project/build/release/build.log" || fail "no build log"

out="$("$project/run.sh" second 2>&1)"
[ "$out" = "ran with second" ] || fail "the second call printed more than the program: $out"
grep -q "Configuring" "$project/build/release/build.log" && fail "the second call configured again"
grep -q "Building C object" "$project/build/release/build.log" && fail "the second call compiled"

out="$("$project/run.sh" 2>&1)"
[ "$out" = "desktop started" ] || fail "run.sh without arguments did not start marlowe: $out"

echo 'int main(void) { return missing; }' >"$project/src/cli/main.c"
out="$("$project/run.sh" third 2>&1)"
code=$?
[ "$code" -ne 0 ] || fail "a failed build ran the program"
grep -q "missing" <<<"$out" || fail "a failed build did not show the compiler's message: $out"
grep -q "ran with" <<<"$out" && fail "a failed build ran the old program"

[ "$failures" -eq 0 ] && echo "all passed"
exit $((failures > 0))
