#!/usr/bin/env bash
# Builds the libFuzzer programs with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in build/fuzz/ and runs each for SECONDS (default
# 180), JOBS programs at a time (default 1), at the lowest priority. The
# corpora grow between runs in build/fuzz/corpus/<target>/; findings are kept
# in build/fuzz/findings/<target>/ and the logs in build/fuzz/logs/. Prints a
# table of executions, coverage and findings per target; exits 1 when there
# is a finding.
#
#   fuzz/run.sh [SECONDS] [JOBS] [TARGET...]
set -euo pipefail

seconds="${1:-180}"
jobs="${2:-1}"
shift $(($# < 2 ? $# : 2))
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/fuzz"

packages=(clang libclang-rt-14-dev)
installed="$(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null |
             awk '$2 == "install" && $3 == "ok" && $4 == "installed" { print $1 }' || true)"
missing=()
for p in "${packages[@]}"; do
  grep -qxF "$p" <<<"$installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    "${missing[@]}"
fi

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
# -O1 with assertions on: RelWithDebInfo's -DNDEBUG would hide them.
nice -n 19 env CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DQUILLON_BUILD_FUZZ=ON -DQUILLON_BUILD_TESTS=OFF \
  "${launcher[@]}" >/dev/null
nice -n 19 cmake --build "$build" -j2 --target fuzzers

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for source in "$root"/fuzz/*_fuzzer.cpp; do
    name="$(basename "$source" .cpp)"
    targets+=("${name%_fuzzer}")
  done
fi

mkdir -p "$build/logs" "$build/scratch"

run_one() {
  local target="$1"
  local corpus="$build/corpus/$target" findings="$build/findings/$target"
  local seeds="$root/fuzz/corpus/$target" dict="$root/fuzz/dict/$target.dict"
  # Targets whose seeds are whole test fixtures read them where the tests keep them.
  case "$target" in
    forms) seeds="$root/tests/data/forms" ;;
    rss) seeds="$root/tests/data/news" ;;
  esac
  mkdir -p "$corpus" "$findings"
  local options=(-max_total_time="$seconds" -max_len=8192 -timeout=10 -rss_limit_mb=2048
                 -print_final_stats=1 -artifact_prefix="$findings/")
  [ -f "$dict" ] && options+=(-dict="$dict")
  local inputs=("$corpus")
  [ -d "$seeds" ] && inputs+=("$seeds")
  # Findings stop a run; the rest of its time goes to the next input.
  TMPDIR="$build/scratch" nice -n 19 "$build/fuzz/${target}_fuzzer" "${options[@]}" \
    "${inputs[@]}" >"$build/logs/$target.log" 2>&1 || true
}

running=0
for target in "${targets[@]}"; do
  run_one "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

found=0
printf '%-10s %12s %8s %9s %s\n' target executions coverage corpus findings
for target in "${targets[@]}"; do
  log="$build/logs/$target.log"
  executions="$(grep -a -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' |
                tail -1 || true)"
  last="$(grep -a -E '^#[0-9]+' "$log" | tail -1 || true)"
  coverage="$(grep -o 'cov: [0-9]*' <<<"$last" | grep -o '[0-9]*' || true)"
  inputs="$(find "$build/corpus/$target" -type f | wc -l)"
  findings="$(find "$build/findings/$target" -type f \
              \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) |
              wc -l)"
  [ "$findings" -gt 0 ] && found=1
  printf '%-10s %12s %8s %9s %s\n' "$target" "${executions:--}" "${coverage:--}" "$inputs" \
    "$findings"
done
exit "$found"
