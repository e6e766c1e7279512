#!/usr/bin/env bash
# gkirenza answers its window while the representation analysis runs, on a
# real X display under openbox: a resize and an expose made during the run
# are repainted before the run's results are written, and the results equal
# those of the same run offscreen with no event.  The analysis of any real
# input takes a fraction of a second, so kirenza is started behind a stand-in
# that holds it until the window has answered: the window is served while
# its program waits for kirenza, whatever kirenza computes.
# Usage: responsive.sh GKIRENZA KIRENZA_DIR   (run by CTest on an X display of its own)
set -euo pipefail
gkirenza="$1" kirenza_dir="$2"
source "$(dirname "${BASH_SOURCE[0]}")/../../../kits/wkit/tests/responsive_lib.sh"
responsive_start gkirenza
mkdir quiet loud
for d in quiet loud; do
  printf 'TITLE Ho2BaNiO5\nSPGR  I m m m\nKVEC   0.5000  0.0000  0.5000 X \nBASIR AXIAL\n%s\n%s\n' \
    "ATOM Ni   Ni    0.00000  0.00000  0.00000" "ATOM Ho   Ho    0.50000  0.00000  0.20150" > $d/ho.smb
  printf 'menu 40006\nselector %s\nmenu 40002\nmenu 40004\n' "$work/$d/ho.smb" > $d/steps.txt
done
run() { run_in "$1" "$2" GKIRENZA_SCRIPT "${@:3}" -- "$gkirenza"; }  # run DIR PLATFORM [ENV...]
hold_program kirenza "$kirenza_dir/kirenza"
release_program  # the run without events is not held
run quiet offscreen || fail "the quiet run failed: $(cat quiet/screen.txt)"
hold_again
start_window_manager
run loud xcb WKIT_TRACE="$trace" &
prog=$!
watch_program $prog
wid="$(find_window 'Kirenza Gui Interface')" || fail "no window of gkirenza on the display"
until_held
measure_answers "$wid" window
release_program
probe_exposes $prog "$wid"
wait $prog || fail "the run in the window failed: $(cat loud/screen.txt)"
answered_before loud/ho.bsr "the results were written"
same_files quiet loud ho.bsr ho.zdvr
