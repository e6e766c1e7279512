#!/usr/bin/env bash
# The magnetic example through the windowed program offscreen: Load and Run
# refine the Shubnikov-group antiferromagnet; the pane shows the cycles, the
# summary the refined moment, and the magnetic CIF is written.
# Usage: magnetic_wzdvk.sh WZDVK EXAMPLE_DIR
set -euo pipefail
wzdvk="$1" example="$2"
work="$(mktemp -d "${TMPDIR:-/tmp}/wzdvk-mag.XXXXXX")"
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "magnetic_wzdvk: $*" >&2; [ -f screen.txt ] && tail -40 screen.txt >&2; exit 1; }
cp "$example/afm.pcr" "$example/afm.dat" .
cat > steps.txt <<STEPS
menu 40001
selector $work/afm.pcr
menu 40003
snapshot text $work/ran.txt
menu 40004
STEPS
status=0
HOME="$work" QT_QPA_PLATFORM=offscreen WZDVK_SCRIPT="$work/steps.txt" timeout 120 "$wzdvk" > screen.txt 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "status $status"
grep -q "CYCLE:" ran.txt || fail "the pane shows no cycle"
grep -q "Convergence reached" ran.txt || fail "the pane shows no convergence"
grep -Eq "^ Fe +0\.000\( +0\) +0\.000\( +0\) +3\.4[5-9][0-9]\( *[0-9]+\)" afm.sum || fail "the .sum has no refined moment of 3.45-3.50 muB"
[ -s afm1.mcif ] || fail "no magnetic CIF"
echo "magnetic_wzdvk: 1 passed, 0 failed"
