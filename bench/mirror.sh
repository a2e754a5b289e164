#!/usr/bin/env bash
# Mirrors a real documentation site served by a local nginx with quillon, wget
# and wget2, as served and through a proxy that delays every response, then
# updates each unchanged mirror. Measures time, CPU, peak memory, requests and
# bytes (from nginx's access log), and checks every copy off-line
# (bench/offline_check.py). Prints the tables as markdown on stdout and writes
# them, with each tool's output and the broken links found, to a results folder.
# Run as root, the measurements happen in a network namespace with only the
# loopback interface, so no tool can reach another host.
#
#   bench/mirror.sh                      # from anywhere in the repository
#   REPEATS=3 bench/mirror.sh            # median of three runs of everything
#   TOOLS="wget wget2" bench/mirror.sh   # a subset (quillon wget wget2)
#   DELAYS="0 20" RESULTS=/tmp/r bench/mirror.sh
#
# Environment: REPEATS (default 1), TOOLS, DELAYS (milliseconds held by the
# proxy, 0 = no proxy; default "0 20"), DOC_PACKAGE and DOC_ROOT (the site),
# BUILD (build folder), RESULTS (results folder, default
# /tmp/mirror-results-<time>), KEEP_COPIES=1 keeps the copies (in $TMPDIR),
# BROWSER_CHECK=0 skips loading pages of the copies in headless Chromium,
# BROWSER_PAGES and BROWSER_SEARCH name the pages it loads (see below).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD:-"$root/build/bench-mirror"}
repeats=${REPEATS:-1}
tools=${TOOLS:-"quillon wget wget2"}
delays=${DELAYS:-"0 20"}
doc_package=${DOC_PACKAGE:-python3.11-doc}
doc_root=${DOC_ROOT:-/usr/share/doc/python3.11/html}
results=${RESULTS:-"/tmp/mirror-results-$(date -u +%Y%m%dT%H%M%SZ)"}
browser_check=${BROWSER_CHECK:-1}
# Pages of the site whose script errors are counted in each copy, and its search
# page with a query whose result links are followed.
browser_pages=${BROWSER_PAGES:-"index.html library/os.html"}
browser_search=${BROWSER_SEARCH:-"search.html?q=socket"}
# Options shared by wget and wget2: a browsable copy of one site below the start folder.
mirror_options=(--mirror --convert-links --page-requisites --adjust-extension --no-parent)

source "$root/bench/common.sh"

install_tools() {
  local packages=(nginx wget wget2 time python3 iproute2 util-linux "$doc_package")
  if [ "$browser_check" = 1 ]; then packages+=(chromium); fi
  install_missing "${packages[@]}"
}

# The lines of nginx's http block: its access log gives each run's statuses,
# body bytes and connections.
nginx_http_lines() {
  cat <<LINES
  include /etc/nginx/mime.types;
  log_format bench '\$status \$body_bytes_sent \$connection "\$request"';
  access_log $tmp/access.log bench;
  # Redirects (a folder without its "/") keep the port the client used, so
  # they also work through the delaying proxy.
  absolute_redirect off;
LINES
}

# Starts the delaying proxy in front of nginx on a free port; sets proxy_port.
start_proxy() {
  local delay=$1 k
  "$build/bench/delay_proxy" "$nginx_port" "$delay" >"$tmp/proxy.out" 2>>"$results/proxy.log" &
  proxy_pid=$!
  for ((k = 0; k < 50; k++)); do
    proxy_port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$tmp/proxy.out")
    [ -n "$proxy_port" ] && return 0
    sleep 0.1
  done
  say "delay_proxy did not start"
  return 1
}

stop_proxy() {
  if [ -n "${proxy_pid:-}" ]; then
    kill "$proxy_pid" 2>/dev/null || true
    wait "$proxy_pid" 2>/dev/null || true
    proxy_pid=""
  fi
}

cleanup() {
  stop_proxy
  stop_nginx
  if [ -n "${tmp:-}" ] && [ "${KEEP_COPIES:-0}" != 1 ]; then rm -rf "$tmp"; fi
  if [ "${KEEP_COPIES:-0}" = 1 ] && [ -n "${tmp:-}" ]; then say "Copies kept in $tmp"; fi
}

# Each tool runs with a home of its own, so no user settings or stored sites
# take part and none are touched.
tool_env() {
  local home=$1
  echo "HOME=$home XDG_DATA_HOME=$home/.local/share XDG_CONFIG_HOME=$home/.config"
}

# The command line of one tool's mirror or update run.
tool_command() {
  local tool=$1 action=$2 url=$3 copy=$4
  case $tool in
    quillon)
      if [ "$action" = mirror ]; then
        echo "$build/src/cli/quillon mirror $url $copy"
      else
        echo "$build/src/cli/quillon update $copy"
      fi
      ;;
    wget) echo "wget ${mirror_options[*]} --no-verbose -P $copy $url" ;;
    wget2) echo "wget2 ${mirror_options[*]} --no-verbose -P $copy $url" ;;
  esac
}

# Requests, requests with status 200, with 304, with any other status, body
# bytes and connections, from nginx's access log:
# "requests ok notmodified other bytes connections".
log_summary() {
  awk '{ n++; b += $2; if (!($3 in seen)) { seen[$3] = 1; c++ }
         if ($1 == 200) ok++; else if ($1 == 304) nm++; else other++ }
       END { printf "%d %d %d %d %d %d\n", n, ok, nm, other, b, c }' "$tmp/access.log"
}

# Runs one tool once and appends "wall user sys maxrss_kb exit requests ok
# notmodified other bytes connections" to the measurement file named by $3.
run_tool() {
  local tool=$1 action=$2 out=$3 url=$4 copy=$5 home=$6
  local cmd rc=0
  cmd=$(tool_command "$tool" "$action" "$url" "$copy")
  sync
  : >"$tmp/access.log"
  # shellcheck disable=SC2046,SC2086  # the environment and command are split on purpose
  env $(tool_env "$home") /usr/bin/time -f '%e %U %S %M' -o "$tmp/time.txt" $cmd \
    >"$tmp/tool.log" 2>&1 </dev/null || rc=$?
  echo "$(tail -n 1 "$tmp/time.txt") $rc $(log_summary)" >>"$out"
  cp "$tmp/tool.log" "$results/$(basename "$out").log"
  cp "$tmp/access.log" "$results/$(basename "$out").access.log"
}


# The median of column $2 of measurement file $1.
column_median() { awk -v c="$2" '{ print $c }' "$1" | median; }

# Keeps the logs that explain a quillon copy: the site's own and the data folder's.
keep_quillon_logs() {
  local copy=$1 home=$2 tag=$3 f
  for f in "$copy/Quillon/Strip.log" "$copy/Quillon/Parse.log" "$home/.local/share/Quillon/Log.log"; do
    [ -e "$f" ] && cp "$f" "$results/$tag.$(basename "$f")"
  done
  return 0
}

check_copy() {
  local copy=$1 tag=$2 browser_options=() page
  if [ "$browser_check" = 1 ]; then
    browser_options=(--browser chromium)
    for page in $browser_pages; do browser_options+=(--browser-page "$page"); done
    if [ -n "$browser_search" ]; then browser_options+=(--browser-search "$browser_search"); fi
  fi
  python3 "$root/bench/offline_check.py" --copy "$copy" --source "$doc_root" --exclude Quillon \
    --details "$results/$tag.links.txt" --linked-cache "$tmp/linked.json" "${browser_options[@]}" \
    >"$results/$tag.check.json"
}

json_field() {
  python3 -c 'import json, sys; print(json.load(open(sys.argv[1])).get(sys.argv[2], "-"))' "$1" "$2"
}

mirror_row() {
  local delay=$1 tool=$2 m="$results/mirror-$1ms-$2"
  printf '| %s | %s | %s | %.2f | %.2f | %.1f | %s | %s | %s | %.1f |\n' \
    "$delay" "$tool" "$(column_median "$m" 5)" "$(column_median "$m" 1)" \
    "$(awk '{ print $2 + $3 }' "$m" | median)" \
    "$(awk -v kb="$(column_median "$m" 4)" 'BEGIN { print kb / 1024 }')" \
    "$(column_median "$m" 6)" "$(column_median "$m" 11)" "$(column_median "$m" 9)" \
    "$(awk -v b="$(column_median "$m" 10)" 'BEGIN { print b / 1048576 }')"
}

copy_row() {
  local delay=$1 tool=$2 c="$results/mirror-$1ms-$2.check.json"
  printf '| %s | %s | %s | %s / %s | %s | %s | %s / %s | %s / %s | %s | %s / %s |\n' \
    "$delay" "$tool" "$(json_field "$c" files)" \
    "$(json_field "$c" linked_pages_present)" "$(json_field "$c" linked_pages)" \
    "$(json_field "$c" links_ok)" "$(json_field "$c" links_broken)" \
    "$(json_field "$c" links_server)" "$(json_field "$c" script_server_urls)" \
    "$(json_field "$c" scripts_changed)" "$(json_field "$c" scripts_compared)" \
    "$(json_field "$c" script_errors)" \
    "$(json_field "$c" search_results_resolving)" "$(json_field "$c" search_results)"
}

update_row() {
  local delay=$1 tool=$2 m="$results/update-$1ms-$2"
  printf '| %s | %s | %s | %.2f | %.2f | %s | %s | %s | %s | %s | %s |\n' \
    "$delay" "$tool" "$(column_median "$m" 5)" "$(column_median "$m" 1)" \
    "$(awk '{ print $2 + $3 }' "$m" | median)" "$(column_median "$m" 6)" \
    "$(column_median "$m" 11)" "$(column_median "$m" 7)" "$(column_median "$m" 8)" \
    "$(column_median "$m" 9)" "$(column_median "$m" 10)"
}

# rows ROW_FUNCTION: the function's row for every delay and tool.
rows() {
  local delay tool
  for delay in $delays; do
    for tool in $tools; do "$1" "$delay" "$tool"; done
  done
}

print_tables() {
  echo "Mirror of $doc_package ($doc_root): $(find -L "$doc_root" -type f | wc -l) files," \
    "$(find -L "$doc_root" -type f -name '*.html' | wc -l) pages; median of $repeats run(s)."
  echo
  echo "| delay ms | tool | exit | wall s | CPU s | peak RSS MB | requests | connections | not 200/304 | body MB |"
  echo "|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|"
  rows mirror_row
  echo
  echo "The copies:"
  echo
  echo "| delay ms | tool | files saved | pages present | links ok | links broken | server links: pages / scripts | scripts changed | script errors | search results found |"
  echo "|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|"
  rows copy_row
  echo
  echo "Update of the unchanged mirror:"
  echo
  echo "| delay ms | tool | exit | wall s | CPU s | requests | connections | 200 | 304 | other | body bytes |"
  echo "|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
  rows update_row
}

measure_delay() {
  local delay=$1 url rep tool copy home tag
  if [ "$delay" -eq 0 ]; then
    url="http://127.0.0.1:$nginx_port/"
  else
    start_proxy "$delay"
    url="http://127.0.0.1:$proxy_port/"
    say "delay_proxy ($delay ms) on 127.0.0.1:$proxy_port"
  fi
  for ((rep = 1; rep <= repeats; rep++)); do
    for tool in $tools; do
      tag="mirror-${delay}ms-$tool"
      copy="$tmp/copy-${delay}ms-$tool"
      home="$tmp/home-${delay}ms-$tool"
      # The last repeat's copy is moved aside, not deleted: for a while after
      # thousands of files are deleted, creating files on ext4 without a
      # journal costs several times more (its inode allocator steps over
      # recently freed inodes), which would charge each run for the clean-up
      # of the one before. The copies go with $tmp at the end.
      if [ -e "$copy" ]; then mv "$copy" "$tmp/old-$rep-$tag"; fi
      if [ -e "$home" ]; then mv "$home" "$tmp/old-$rep-home-${delay}ms-$tool"; fi
      mkdir -p "$home"
      say "$delay ms, run $rep/$repeats: $tool mirror"
      run_tool "$tool" mirror "$results/$tag" "$url" "$copy" "$home"
    done
  done
  for tool in $tools; do
    tag="mirror-${delay}ms-$tool"
    copy="$tmp/copy-${delay}ms-$tool"
    home="$tmp/home-${delay}ms-$tool"
    say "$delay ms: checking the $tool copy off-line"
    check_copy "$copy" "$tag"
    if [ "$tool" = quillon ]; then keep_quillon_logs "$copy" "$home" "$tag"; fi
    for ((rep = 1; rep <= repeats; rep++)); do
      say "$delay ms, run $rep/$repeats: $tool update"
      run_tool "$tool" update "$results/update-${delay}ms-$tool" "$url" "$copy" "$home"
    done
    if [ "$tool" = quillon ]; then keep_quillon_logs "$copy" "$home" "update-${delay}ms-$tool"; fi
  done
  stop_proxy
}

# Runs the rest of the script again in a network namespace of its own, where
# only the loopback interface exists: a link to another host (which a mirror may
# follow, or guess from a script) then fails at once instead of leaving this
# machine. Needs root; without it the tools run in the machine's network.
isolate_network() {
  if [ "${MIRROR_BENCH_ISOLATED:-}" = 1 ]; then
    ip link set lo up
    return 0
  fi
  if [ "$(id -u)" -eq 0 ] && unshare --net true 2>/dev/null; then
    export MIRROR_BENCH_ISOLATED=1 RESULTS="$results"
    exec unshare --net "$BASH" "${BASH_SOURCE[0]}" "$@"
  fi
  say "No network namespace (needs root and unshare): the tools can reach other hosts"
}

main() {
  if [ "${MIRROR_BENCH_ISOLATED:-}" != 1 ]; then
    install_tools
    if [[ " $tools " == *" quillon "* ]]; then
      build_release "$build" quillon delay_proxy
    else
      build_release "$build" delay_proxy
    fi
  fi
  isolate_network "$@"
  mkdir -p "$results"
  tmp=$(mktemp -d "${TMPDIR:-/tmp}/mirror_bench.XXXXXX")
  trap cleanup EXIT
  trap 'exit 130' INT TERM
  {
    echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $(uname -r)"
    wget --version | head -n 1
    wget2 --version | head -n 1
    nginx -v 2>&1
    dpkg-query -W -f='${Package} ${Version}\n' "$doc_package"
    if [ "${MIRROR_BENCH_ISOLATED:-}" = 1 ]; then
      echo "network: a namespace of its own, loopback only"
    else
      echo "network: the machine's"
    fi
  } >"$results/versions.txt"
  cat "$results/versions.txt" >&2
  # Read the site once so that no tool pays for the first disk reads.
  find -L "$doc_root" -type f -exec cat {} + >/dev/null
  start_nginx "$doc_root" "$(nginx_http_lines)"
  say "nginx on 127.0.0.1:$nginx_port serving $doc_root"
  local delay
  for delay in $delays; do measure_delay "$delay"; done
  print_tables | tee "$results/table.md"
  say "Results in $results"
}

main "$@"
