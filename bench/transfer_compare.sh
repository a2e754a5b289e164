#!/usr/bin/env bash
# Times the connection pool (bench/fetch_list) as a whole process next to
# `curl --parallel` and `wget2 --max-threads`, all fetching the same lists from
# a local nginx: 2,000 small files (2-30 KB) and 20 files of 10 MB, with 1, 5
# and 20 connections. Each measurement runs REPEATS times (default 3); the
# table gives the median of each column. Prints a markdown table on stdout,
# progress on stderr.
#
#   bench/transfer_compare.sh            # from anywhere in the repository
#   REPEATS=5 CONNECTIONS="1 5" WORKLOADS=small bench/transfer_compare.sh
#   TMPDIR=/dev/shm bench/transfer_compare.sh   # files and outputs in memory
#
# The files and the outputs live in a temporary folder under $TMPDIR, removed
# at exit together with the nginx started for the run.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build/release"
repeats=${REPEATS:-3}
connection_counts=${CONNECTIONS:-"1 5 20"}
workloads=${WORKLOADS:-"small large"}
small_count=2000
large_count=20
large_size=$((10 * 1024 * 1024))

source "$root/bench/common.sh"

# The tree served by nginx. Contents are fixed byte patterns that differ per
# file, so every run of every tool transfers the same bytes.
make_tree() {
  local www=$1
  mkdir -p "$www/small" "$www/large"
  awk -v dir="$www/small" -v count="$small_count" 'BEGIN {
    for (i = 0; i < 2048; i++) base = base sprintf("%c", 32 + (i * 37 + int(i / 95)) % 95)
    block = base
    while (length(block) < 34 * 1024) block = block base
    for (k = 0; k < count; k++) {
      size = 2048 + (k * 7919) % (28 * 1024 + 1)  # 2 KB to 30 KB
      file = sprintf("%s/%04d.bin", dir, k)
      printf "%s", substr(block, 1 + k % 2048, size) > file
      close(file)
    }
  }'
  awk -v dir="$www/large" -v count="$large_count" -v size="$large_size" 'BEGIN {
    for (i = 0; i < 4096; i++) base = base sprintf("%c", 32 + (i * 53 + int(i / 89)) % 95)
    chunk = base
    while (length(chunk) < 65536) chunk = chunk chunk
    chunk = substr(chunk, 1, 65536)
    for (k = 0; k < count; k++) {
      file = sprintf("%s/%02d.bin", dir, k)
      head = sprintf("file %02d ", k)
      printf "%s%s", head, substr(chunk, length(head) + 1) > file
      for (written = 65536; written < size; written += 65536) printf "%s", chunk > file
      close(file)
    }
  }'
}

write_lists() {
  local port=$1 k
  : >"$tmp/small.txt"
  for ((k = 0; k < small_count; k++)); do
    printf 'http://127.0.0.1:%s/small/%04d.bin\n' "$port" "$k" >>"$tmp/small.txt"
  done
  : >"$tmp/large.txt"
  for ((k = 0; k < large_count; k++)); do
    printf 'http://127.0.0.1:%s/large/%02d.bin\n' "$port" "$k" >>"$tmp/large.txt"
  done
  # curl reads its addresses and their output files from a config file.
  local list
  for list in small large; do
    awk -v out="$tmp/out" '{ printf "url = \"%s\"\noutput = \"%s/%d\"\n", $0, out, NR - 1 }' \
      "$tmp/$list.txt" >"$tmp/$list.curl"
  done
}

cleanup() {
  stop_nginx
  if [ -n "${tmp:-}" ]; then rm -rf "$tmp"; fi
}

# The command line of one tool for one workload and connection count.
tool_command() {
  local tool=$1 list=$2 n=$3
  case $tool in
    pool) echo "$build/bench/fetch_list $tmp/$list.txt $tmp/out $n" ;;
    curl) echo "curl --no-progress-meter --parallel --parallel-max $n -K $tmp/$list.curl" ;;
    curl-immediate)
      echo "curl --no-progress-meter --parallel --parallel-immediate --parallel-max $n -K $tmp/$list.curl"
      ;;
    wget2) echo "wget2 --quiet --no-config --robots=off --max-threads=$n -i $tmp/$list.txt -P $tmp/out" ;;
  esac
}

# Files and bytes in the output folder, as "count bytes".
output_summary() {
  find "$tmp/out" -type f -printf '%s\n' | awk '{ n++; s += $1 } END { printf "%d %d\n", n, s }'
}

# Runs one measurement; appends "wall user sys maxrss_kb" to the tool's file.
measure() {
  local tool=$1 list=$2 n=$3 expected=$4
  rm -rf "$tmp/out"
  mkdir -p "$tmp/out"
  sync
  local cmd rc=0
  cmd=$(tool_command "$tool" "$list" "$n")
  # shellcheck disable=SC2086  # the command line is split on purpose
  /usr/bin/time -f '%e %U %S %M' -o "$tmp/time.txt" $cmd >"$tmp/tool.log" 2>&1 || rc=$?
  local got
  got=$(output_summary)
  if [ "$rc" -ne 0 ] || [ "$got" != "$expected" ]; then
    say "FAILED: $tool $list N=$n: exit $rc, got '$got' (files bytes), expected '$expected'"
    sed -n '1,20p' "$tmp/tool.log" >&2
    exit 1
  fi
  tail -n 1 "$tmp/time.txt" >>"$tmp/results/$list-$n-$tool"
}


report_row() {
  local list=$1 n=$2 tool=$3 file="$tmp/results/$1-$2-$3"
  local wall cpu rss
  wall=$(awk '{ print $1 }' "$file" | median)
  cpu=$(awk '{ print $2 + $3 }' "$file" | median)
  rss=$(awk '{ print $4 }' "$file" | median)
  printf '| %s | %s | %s | %.2f | %.2f | %.1f |\n' "$list" "$n" "$tool" "$wall" "$cpu" \
    "$(awk -v kb="$rss" 'BEGIN { print kb / 1024 }')"
}

main() {
  install_missing nginx wget2 curl time
  build_release "$build" fetch_list
  tmp=$(mktemp -d "${TMPDIR:-/tmp}/transfer_compare.XXXXXX")
  trap cleanup EXIT
  trap 'exit 130' INT TERM
  say "$(curl --version | head -n 1)"
  say "$(wget2 --version | head -n 1)"
  say "$(nginx -v 2>&1)"
  say "Generating $small_count small and $large_count large files in $tmp/www"
  make_tree "$tmp/www"
  start_nginx "$tmp/www" "  access_log off;"
  say "nginx on 127.0.0.1:$nginx_port"
  write_lists "$nginx_port"
  mkdir -p "$tmp/results"

  local tools=(pool curl curl-immediate wget2)
  local list n rep tool expected
  for list in $workloads; do
    expected=$(find "$tmp/www/$list" -type f -printf '%s\n' |
      awk '{ n++; s += $1 } END { printf "%d %d\n", n, s }')
    # Warm the page cache and nginx once so the first measured run is not special.
    mkdir -p "$tmp/out"
    curl --no-progress-meter --parallel --parallel-max 5 -K "$tmp/$list.curl" >/dev/null
    for n in $connection_counts; do
      for ((rep = 1; rep <= repeats; rep++)); do
        for tool in "${tools[@]}"; do
          say "$list N=$n run $rep/$repeats: $tool"
          measure "$tool" "$list" "$n" "$expected"
        done
      done
    done
  done

  echo "| workload | N | tool | wall s | CPU s (user+sys) | peak RSS MB |"
  echo "|---|---:|---|---:|---:|---:|"
  for list in $workloads; do
    for n in $connection_counts; do
      for tool in "${tools[@]}"; do report_row "$list" "$n" "$tool"; done
    done
  done
}

main "$@"
