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

say() { echo "$*" >&2; }

install_peers() {
  local packages=(nginx wget2 curl time) missing=() p
  for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  say "Installing: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

build_pool() {
  say "Building fetch_list (Release) in $build"
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUILLON_SANITIZE=OFF \
    -DQUILLON_BUILD_BENCH=ON >/dev/null
  cmake --build "$build" -j2 --target fetch_list >/dev/null
}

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

write_nginx_config() {
  local port=$1 user_line=""
  # A master started as root would hand its workers to "nobody", who cannot
  # read the private temporary folder.
  if [ "$(id -u)" -eq 0 ]; then user_line="user $(id -un) $(id -gn);"; fi
  cat >"$tmp/nginx.conf" <<EOF
$user_line
worker_processes 1;
daemon on;
pid $tmp/nginx.pid;
error_log $tmp/nginx-error.log warn;
events { worker_connections 1024; }
http {
  access_log off;
  sendfile on;
  tcp_nopush on;
  keepalive_timeout 65;
  # The default (1000) would close a connection in the middle of the small list.
  keepalive_requests 100000;
  default_type application/octet-stream;
  client_body_temp_path $tmp/nginx-body;
  proxy_temp_path $tmp/nginx-proxy;
  fastcgi_temp_path $tmp/nginx-fastcgi;
  uwsgi_temp_path $tmp/nginx-uwsgi;
  scgi_temp_path $tmp/nginx-scgi;
  server {
    listen 127.0.0.1:$port;
    root $tmp/www;
  }
}
EOF
}

# Starts nginx on the first port of a few random ones that it can bind.
start_nginx() {
  local port _
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    port=$((20000 + RANDOM % 30000))
    write_nginx_config "$port"
    if nginx -p "$tmp" -e "$tmp/nginx-error.log" -c "$tmp/nginx.conf" 2>>"$tmp/nginx-start.log"; then
      nginx_port=$port
      return 0
    fi
  done
  say "nginx did not start:"
  cat "$tmp/nginx-start.log" >&2
  return 1
}

cleanup() {
  if [ -s "${tmp:-}/nginx.pid" ]; then kill "$(cat "$tmp/nginx.pid")" 2>/dev/null || true; fi
  # The master removes its pid file on the way out; wait for it briefly.
  local k
  for ((k = 0; k < 50; k++)); do
    [ -e "${tmp:-}/nginx.pid" ] || break
    sleep 0.1
  done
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

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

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
  install_peers
  build_pool
  tmp=$(mktemp -d "${TMPDIR:-/tmp}/transfer_compare.XXXXXX")
  trap cleanup EXIT
  trap 'exit 130' INT TERM
  say "$(curl --version | head -n 1)"
  say "$(wget2 --version | head -n 1)"
  say "$(nginx -v 2>&1)"
  say "Generating $small_count small and $large_count large files in $tmp/www"
  make_tree "$tmp/www"
  start_nginx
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
