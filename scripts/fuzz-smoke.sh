#!/usr/bin/env bash
# Runs every fuzz target for a short, bounded time. Any crash, hang or
# sanitizer report fails the run; its whole report is printed and the input
# that caused it is kept in the build folder, never in the source tree.
set -uo pipefail
build=$(realpath "${1:-build-fuzz}")
seconds=${FUZZ_SECONDS:-30}
root=$(cd "$(dirname "$0")/.." && pwd)
artifacts="$build/fuzz-artifacts"
mkdir -p "$artifacts"
shopt -s nullglob
found=0
failed=0
for target in "$build"/fuzz/bin/fuzz_*; do
  [ -f "$target" ] && [ -x "$target" ] || continue
  found=1
  name=$(basename "$target")
  corpus=$(mktemp -d)
  log=$(mktemp)
  # Starting inputs kept in the tree for this target, if any; the fuzzer
  # writes new inputs only into the first (scratch) folder.
  kept="$root/fuzz/corpus/${name#fuzz_}"
  echo "fuzz: $name for ${seconds}s"
  if (cd "$artifacts" && "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$artifacts/$name-" \
        "$corpus" $( [ -d "$kept" ] && echo "$kept")) >"$log" 2>&1; then
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' "$log" | tr '\n' ' '
    echo
  else
    failed=1
    cat "$log"
    echo "fuzz: $name FAILED; the input that caused it is in $artifacts" >&2
  fi
  rm -rf "$corpus" "$log"
done
[ "$found" = 1 ] || { echo "fuzz: no targets built" >&2; exit 1; }
exit "$failed"
