#!/usr/bin/env bash
# What `make run` opens: the loader window.
set -euo pipefail
build=${1:-build}
exec "$build/loader/sndload"
