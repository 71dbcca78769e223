#!/usr/bin/env bash
# Saves pictures of the programs' windows into docs/, each made by a script
# in scripts/screenshots.d/ that gets the build folder as its argument.
set -euo pipefail
build=$(realpath "${1:-build}")
cd "$(dirname "$0")/.."
mkdir -p docs
for s in scripts/screenshots.d/*.sh; do
  [ -e "$s" ] || continue
  echo "screenshots: $s"
  bash "$s" "$build"
done
