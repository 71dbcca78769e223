#!/usr/bin/env bash
# `make package` builds only what the package holds: the build of the
# package_contents target reaches no test and no benchmark. Read from every
# command that building it would run (Ninja), or from a dry run of the
# makefiles (a folder first configured with Make); neither builds anything.
# Usage: package_contents.sh BUILD_DIR
set -euo pipefail
build=$1
if [ -f "$build/build.ninja" ]; then
  plan=$(ninja -C "$build" -t commands package_contents 2>&1)
elif [ -f "$build/Makefile" ]; then
  plan=$(make -n -C "$build" package_contents 2>&1)
else
  echo "neither a Ninja nor a Makefile build folder: cannot read its dependencies, skipping"
  exit 77
fi
grep -q "sndload" <<<"$plan" || { echo "the dry run names no program:"; echo "$plan" | head -20; exit 1; }
if grep -E -e "/tests?/CMakeFiles" -e "bench/" -e "_tests\.dir" -e "gtest" <<<"$plan"; then
  echo "package_contents builds tests or benchmarks (above)"
  exit 1
fi
echo "package_contents: programs, manual pages and change log only"
