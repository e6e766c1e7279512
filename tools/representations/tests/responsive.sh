#!/usr/bin/env bash
# gkirenza answers its window while the representation analysis runs, on a
# real X display under openbox: a resize and an expose made during the run
# are repainted within the kit's answer limit, before the run's results are
# written, and the results equal those of the same run offscreen with no
# event.  The analysis of any real input takes a fraction of a second, so
# kirenza is started behind a wrapper that holds it 3 s first: the window is
# served while its program waits for kirenza, whatever kirenza computes.
# Usage: responsive.sh GKIRENZA KIRENZA_DIR   (run by CTest on an X display of its own)
set -euo pipefail
gkirenza="$1" kirenza_dir="$2"
source "$(dirname "${BASH_SOURCE[0]}")/../../../kits/wkit/tests/responsive_lib.sh"
responsive_start gkirenza
mkdir bin quiet loud
printf '#!/bin/sh\nsleep 3\nexec "%s/kirenza" "$@"\n' "$kirenza_dir" > bin/kirenza
chmod +x bin/kirenza
for d in quiet loud; do
  printf 'TITLE Ho2BaNiO5\nSPGR  I m m m\nKVEC   0.5000  0.0000  0.5000 X \nBASIR AXIAL\n%s\n%s\n' \
    "ATOM Ni   Ni    0.00000  0.00000  0.00000" "ATOM Ho   Ho    0.50000  0.00000  0.20150" > $d/ho.smb
  printf 'menu 40006\nselector %s\nmenu 40002\nmenu 40004\n' "$work/$d/ho.smb" > $d/steps.txt
done
run() { run_in "$1" "$2" GKIRENZA_SCRIPT "${@:3}" -- "$gkirenza"; }  # run DIR PLATFORM [ENV...]
run quiet offscreen || fail "the quiet run failed: $(cat quiet/screen.txt)"
start_window_manager
run loud xcb WKIT_TRACE="$trace" &
prog=$!
wid="$(find_window 'Kirenza Gui Interface')" || fail "no window of gkirenza on the display"
sleep 1
[ ! -e loud/ho.bsr ] || fail "the analysis was done before the events: not a test of a running analysis"
measure_answers "$wid" window
probe_exposes $prog "$wid"
wait $prog || fail "the run in the window failed: $(cat loud/screen.txt)"
[ "$(file_time_ms loud/ho.bsr)" -gt "$answered_at" ] || fail "the results were written before the events were answered"
check_answers
same_files quiet loud ho.bsr ho.zdvr
