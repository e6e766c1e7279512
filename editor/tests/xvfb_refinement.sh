#!/bin/bash
# The refinement dialog's atom page under Xvfb with openbox on a phase of 60
# atoms, driven by the kit's script: photographed as opened, then a cell of
# the last row edited (the grid scrolls down to it), photographed again, OK,
# saved.  The two pictures differ (the grid scrolled), the saved file holds
# the 60 atoms with the one edit.  Pictures are left in OUTDIR.
# Skipped (77) when Xvfb or openbox is missing.
# Usage: xvfb_refinement.sh OVRIN BRUCITE.pcr OUTDIR
set -u -o pipefail
ovrin=$1 fixture=$2 out=$3
for p in Xvfb openbox cmp awk; do command -v "$p" >/dev/null || { echo "no $p"; exit 77; }; done
work=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*"; cat "$work/out.txt" 2>/dev/null; exit 1; }
mkdir -p "$out"
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$work/display")" HOME="$work"
unset QT_QPA_PLATFORM
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 0.5
cd "$work"
# The brucite phase with 60 atoms: its three atoms again and again, renamed.
awk 'BEGIN { n = 0 }
     /^!Nat/ { print; getline; sub(/^   3/, "  60"); print; next }
     /^!Atom/ { print; atoms = 1; next }
     atoms && /^!/ { for (i = 1; i <= 60; i++) { split(lines[(i - 1) % 3 + 1], a, "\n");
                       print sprintf("A%-5d", i) substr(a[1], 7); print a[2] } atoms = 0 }
     atoms { getline c; lines[++n] = $0 "\n" c; next }
     { print }' "$fixture" > big.pcr
[ "$(grep -c '^A[0-9]' big.pcr)" = 60 ] || fail "no 60-atom file"
cat > script.txt <<STEPS
button 1030 181
button 1034 263
snapshot dialog 174 $out/atoms60_opened.png
cell 1353 174 9 60 2.5
snapshot dialog 174 $out/atoms60_row60.png
button 1 174
button 1 104
menu 40008
menu 40005
STEPS
OVRIN_SCRIPT=script.txt timeout 60 "$ovrin" big.pcr > out.txt 2>&1 || fail "ovrin ended with status $?"
for f in atoms60_opened atoms60_row60; do [ -s "$out/$f.png" ] || fail "no picture $f"; done
cmp -s "$out/atoms60_opened.png" "$out/atoms60_row60.png" && fail "the grid did not scroll to row 60"
[ "$(grep -c '^A[0-9]' big.pcr)" = 60 ] || fail "not 60 atoms written back"
grep -q '^A60    H .* 2\.50000 ' big.pcr || fail "the edit of atom 60 is not in the file"
[ "$(grep -c ' 2\.50000 ' big.pcr)" = 1 ] || fail "more than the one edit"
exit 0
