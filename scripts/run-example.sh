#!/usr/bin/env bash
# Sets up and builds the suite, copies the bundled example (Zn2(dobdc),
# neutron powder data) into a fresh run directory, refines it with zdvk and
# prints the final R-factors of its summary file.  Exits non-zero when the
# run fails.  Usage: scripts/run-example.sh [RUN_DIR]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TELK_BUILD_DIR:-$root/build}"
"$root/scripts/setup.sh"

run="${1:-$(mktemp -d "${TMPDIR:-/tmp}/telk-example.XXXXXX")}"
mkdir -p "$run"
cp "$root/examples/zn2dobdc/zn2dobdc.pcr" "$root/examples/zn2dobdc/zn2dobdc.dat" "$run/"
cd "$run"
echo "run directory: $run"
status=0
"$build/main/job/zdvk" zn2dobdc zn2dobdc.dat || status=$?
if [ "$status" -ne 0 ] || [ ! -s zn2dobdc.sum ]; then
  echo "run-example: zdvk ended with status $status; see $run/zn2dobdc.out" >&2
  exit 1
fi
echo "final R-factors (zn2dobdc.sum):"
grep -E "Rp:|Rwp:|Rexp:|Chi2:|Bragg R-factor" zn2dobdc.sum | tail -n 6
