#!/usr/bin/env bash
# Runs every fuzz target for a short, bounded time, FUZZ_JOBS of them at once
# (default: one per core). Any crash, hang or sanitizer report fails the run;
# its whole report is printed and the input that caused it is kept in the
# build folder, never in the source tree.
set -uo pipefail
build=$(realpath "${1:-build-asan}")
seconds=${FUZZ_SECONDS:-10}
jobs=${FUZZ_JOBS:-$(nproc)}
root=$(cd "$(dirname "$0")/.." && pwd)
artifacts="$build/fuzz-artifacts"
mkdir -p "$artifacts"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/fuzz-smoke-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# One target: its report goes to $scratch/<name>.log, its status to .rc.
run_one() {
  local target=$1 name corpus kept
  name=$(basename "$target")
  corpus="$scratch/$name.corpus"
  mkdir -p "$corpus"
  # Starting inputs kept in the tree for this target, if any; the fuzzer
  # writes new inputs only into the first (scratch) folder.
  kept="$root/fuzz/corpus/${name#fuzz_}"
  (cd "$artifacts" && QT_QPA_PLATFORM=offscreen "$target" -max_total_time="$seconds" \
      -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$artifacts/$name-" \
      "$corpus" $( [ -d "$kept" ] && echo "$kept")) >"$scratch/$name.log" 2>&1
  echo $? >"$scratch/$name.rc"
}

shopt -s nullglob
targets=()
for target in "$build"/fuzz/bin/fuzz_*; do
  [ -f "$target" ] && [ -x "$target" ] && targets+=("$target")
done
[ ${#targets[@]} -gt 0 ] || { echo "fuzz: no targets built in $build" >&2; exit 1; }
echo "fuzz: ${#targets[@]} targets for ${seconds}s each, $jobs at a time"

running=0
for target in "${targets[@]}"; do
  run_one "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then wait -n; running=$((running - 1)); fi
done
wait

failed=0
for target in "${targets[@]}"; do
  name=$(basename "$target")
  if [ "$(cat "$scratch/$name.rc" 2>/dev/null)" = 0 ]; then
    printf 'fuzz: %s ' "$name"
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' \
      "$scratch/$name.log" | tr '\n' ' '
    echo
  else
    failed=1
    cat "$scratch/$name.log"
    echo "fuzz: $name FAILED; the input that caused it is in $artifacts" >&2
  fi
done
exit "$failed"
