#!/usr/bin/env bash
# Runs every benchmark script in scripts/bench.d/ with the build folder.
set -euo pipefail
build=$(realpath "${1:-build}")
cd "$(dirname "$0")/.."
for s in scripts/bench.d/*.sh; do
  [ -e "$s" ] || continue
  echo "bench: $s"
  bash "$s" "$build"
done
