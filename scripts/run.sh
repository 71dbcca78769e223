#!/usr/bin/env bash
# What `make run` opens.
set -euo pipefail
build=${1:-build}
exec "$build/converter/sndconv" --help
