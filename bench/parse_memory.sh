#!/usr/bin/env bash
# Peak memory of parsing one page against its size: bench/parse_memory (a
# Release build in build/release) run once per shape and size, each in a
# process of its own. Prints a markdown table on stdout, progress on stderr.
#
#   bench/parse_memory.sh                        # 1, 10 and 50 MiB of each shape
#   SIZES="1 10" SHAPES=links bench/parse_memory.sh
#   MODE=rewrite bench/parse_memory.sh           # as the rewrite pass parses
#
# Shapes: links, a page of "<a href=...>page</a>" lines (35 bytes a link);
# tags, "<p>" over and over (3 bytes a tag); attributes, "<div ...>" lines of
# 16 attributes (129 bytes a tag). "before" is the resident size just before
# the page is read (the program with its libraries), "peak" the process's
# high-water mark; "per byte" is (peak - before) / page size.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build/release"
sizes=${SIZES:-"1 10 50"}
shapes=${SHAPES:-"links tags attributes"}
mode=${MODE:-}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

source "$root/bench/common.sh"

build_release "$build" parse_memory

echo "| shape | page MiB | links found | before MiB | peak MiB | peak - before, per page byte |"
echo "|---|---:|---:|---:|---:|---:|"
for shape in $shapes; do
  for size in $sizes; do
    say "$shape, $size MiB"
    read -r _ bytes links before peak < <("$build/bench/parse_memory" "$shape" "$size" $mode)
    awk -v s="$shape" -v mib="$size" -v bytes="$bytes" -v links="$links" \
        -v before="$before" -v peak="$peak" 'BEGIN {
      printf "| %s | %d | %d | %.1f | %.1f | %.1f |\n", s, mib, links, before / 1024, peak / 1024,
             (peak - before) * 1024 / bytes
    }'
  done
done
