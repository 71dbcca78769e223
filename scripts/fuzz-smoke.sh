#!/usr/bin/env bash
# Runs every fuzz target for a short, bounded time. Any crash, hang or
# sanitizer report fails the run.
set -euo pipefail
build=${1:-build-fuzz}
seconds=${FUZZ_SECONDS:-30}
shopt -s nullglob
found=0
for target in "$build"/fuzz/*/fuzz_*; do
  [ -f "$target" ] && [ -x "$target" ] || continue
  found=1
  name=$(basename "$target")
  corpus=$(mktemp -d)
  # Starting inputs kept in the tree for this target, if any.
  kept="$(dirname "$0")/../fuzz/corpus/${name#fuzz_}"
  echo "fuzz: $name for ${seconds}s"
  "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \
    "$corpus" $( [ -d "$kept" ] && echo "$kept") 2>&1 | tail -n 3
  rm -rf "$corpus"
done
[ "$found" = 1 ] || echo "fuzz: no targets built"
