#!/usr/bin/env bash
# Builds the package with CPack into DEB_DIR and unpacks it into DEB_DIR/root,
# for the package tests that follow.
# Usage: build_package.sh BUILD_DIR DEB_DIR
set -euo pipefail
build=$1
out=$2
rm -rf "$out"
mkdir -p "$out"
cpack --config "$build/CPackConfig.cmake" -B "$out/cpack" -G DEB
debs=("$out"/cpack/*.deb)
[ ${#debs[@]} -eq 1 ] || { echo "expected one .deb, found: ${debs[*]}"; exit 1; }
mv "${debs[0]}" "$out/"
deb=$(ls "$out"/*.deb)
rm -rf "$out/cpack"
dpkg-deb -x "$deb" "$out/root"
dpkg-deb --info "$deb"
dpkg-deb --field "$deb" Version > "$out/version"
dpkg-deb --contents "$deb"
