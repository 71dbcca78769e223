#!/usr/bin/env bash
# Lintian may warn, but reports no error on the package.
set -euo pipefail
deb=$(ls "$1"/*.deb)
lintian --fail-on error --display-info --no-tag-display-limit --allow-root "$deb"
