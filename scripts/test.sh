#!/usr/bin/env bash
# Sets up (packages and build) and runs every test.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TELK_BUILD_DIR:-$root/build}"
"$root/scripts/setup.sh"
cd "$build"
# The tests' scratch files go to a folder of the build, emptied before each run.
export TMPDIR="$build/test-tmp"
rm -rf "$TMPDIR" && mkdir -p "$TMPDIR"
ctest --output-on-failure -j "$(nproc)" "$@"
