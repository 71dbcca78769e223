#!/usr/bin/env bash
# Runs every fuzz target for a long time (FUZZ_MINUTES, default 10 each),
# growing the corpus kept in the tree (fuzz/corpus/<target>/). Crash files go
# to a scratch folder outside the tree, named in the output.
set -euo pipefail
build=${1:-build-asan}
minutes=${FUZZ_MINUTES:-10}
seconds=${FUZZ_SECONDS:-$((minutes * 60))}
root="$(cd "$(dirname "$0")/.." && pwd)"
artifacts=$(mktemp -d "${TMPDIR:-/tmp}/fuzz-long-XXXXXX")
shopt -s nullglob
failed=0
found=0
for target in "$build"/fuzz/bin/fuzz_*; do
  [ -f "$target" ] && [ -x "$target" ] || continue
  found=1
  name=$(basename "$target")
  kept="$root/fuzz/corpus/${name#fuzz_}"
  mkdir -p "$kept"
  echo "fuzz-long: $name for ${seconds} s, corpus $kept"
  if ! QT_QPA_PLATFORM=offscreen "$target" -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/$name-" \
      "$kept" 2>&1 | tail -n 12; then
    failed=1
  fi
  # A run that found something leaves its crash file behind.
  if compgen -G "$artifacts/$name-*" > /dev/null; then failed=1; fi
done
[ "$found" = 1 ] || { echo "fuzz-long: no targets built"; exit 1; }
if [ "$failed" = 1 ]; then
  echo "fuzz-long: failures; crash files in $artifacts"
  exit 1
fi
rm -rf "$artifacts"
