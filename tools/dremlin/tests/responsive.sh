#!/usr/bin/env bash
# dremlin answers its window while it calculates a pattern of several seconds
# (a large P1 cell to 160 degrees in steps of 0.01), on a real X display under
# openbox: the window shown again after an unmap and map is repainted (the
# window has a fixed size: it cannot be resized) before the pattern file is
# written; the pattern file and the listing equal
# those of the same calculation offscreen with no event.
# Usage: responsive.sh DREMLIN   (run by CTest on an X display of its own)
set -euo pipefail
dremlin="$1"
source "$(dirname "${BASH_SOURCE[0]}")/../../../kits/wkit/tests/responsive_lib.sh"
responsive_start dremlin
mkdir bin quiet loud
printf '#!/bin/sh\nexit 0\n' > bin/cardomex-2006  # the plotting program started afterwards
chmod +x bin/cardomex-2006
for d in quiet loud; do
  cat > $d/big.tkr <<'TKR'
Title  A long pattern
Cell    25.900  27.900  29.900   90.0  90.0  90.0
Spgr  P 1
Jobtype   neutrons
Lambda      1.00000
UVWX         0.02000       -0.02000        0.12000        0.00150
Pattern         1.00        0.01      160.00
Backgd       20.000
Size_LG    4900.00   4900.00
POWfile big_dremlin.dat
Atom   Sr   Sr   0.5000  0.5000  0.5000  0.4400   1.0
Atom   Ti   Ti   0.1000  0.2000  0.3000  0.3400   1.0
Atom   O    O    0.5000  0.1000  0.7000  0.5300   1.0
TKR
  printf 'menu 40002\nselector %s\nmenu 40009\nmenu 40008\n' "$work/$d/big.tkr" > $d/steps.txt
done
run() { run_in "$1" "$2" DREMLIN_SCRIPT "${@:3}" -- taskset -c 0 "$dremlin"; }  # run DIR PLATFORM [ENV...]
run quiet offscreen || fail "the quiet run failed"
start_window_manager
run loud xcb WKIT_TRACE="$trace" &
calc=$!
watch_program $calc
wid="$(find_window 'Powder Pattern Calculator')" || fail "no window of dremlin on the display"
sleep 0.5
[ ! -e loud/big_dremlin.dat ] || fail "the pattern was done before the events: not a test of a running calculation"
measure_answers "$wid" window
probe_exposes $calc "$wid"
wait $calc || fail "the run in the window failed"
answered_before loud/big_dremlin.dat "the pattern was written"
same_files quiet loud big_dremlin.dat big.powder
