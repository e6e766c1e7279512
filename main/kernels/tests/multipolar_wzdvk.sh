#!/usr/bin/env bash
# The flipping-ratio example through the windowed program offscreen: Load and
# Run refine the d(z^2) spin population and Zeff; the pane shows the cycles,
# the listing the refined form factor, and the spin-density map is written.
# Usage: multipolar_wzdvk.sh WZDVK EXAMPLE_DIR
set -euo pipefail
wzdvk="$1" example="$2"
work="$(mktemp -d "${TMPDIR:-/tmp}/wzdvk-ff.XXXXXX")"
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "multipolar_wzdvk: $*" >&2; [ -f screen.txt ] && tail -40 screen.txt >&2; exit 1; }
cp "$example/dz2.pcr" "$example/dz2.int" .
cat > steps.txt <<STEPS
menu 40001
selector $work/dz2.pcr
menu 40003
snapshot text $work/ran.txt
menu 40004
STEPS
status=0
HOME="$work" QT_QPA_PLATFORM=offscreen WZDVK_SCRIPT="$work/steps.txt" timeout 120 "$wzdvk" > screen.txt 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "status $status"
grep -q "CYCLE:" ran.txt || fail "the pane shows no cycle"
grep -q " => Refined magnetic form-factor for atom: Ni3" dz2.out || fail "the listing has no refined form factor"
grep -Eq "Parameter number +1 : FF1_Ni3_ph1 +0\.90[0-9]+" dz2.out || fail "the spin population is not refined to 0.90"
[ -s dz2_dens.pgrid ] || fail "no spin-density map"
echo "multipolar_wzdvk: 1 passed, 0 failed"
