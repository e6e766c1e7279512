#!/usr/bin/env bash
# quelvane answers its window during a cell search of several seconds (twenty
# electron-diffraction planes of unrelated bases to 0.3 A: 500 directions of
# 400,000 spot and inter-spot vectors, no cell), on a real X display under
# openbox: a resize and an expose made during the search are repainted before
# it ends, and the search's listing equals that of the same search offscreen
# with no event.
# Usage: responsive.sh QUELVANE   (run by CTest on an X display of its own)
set -euo pipefail
quelvane="$1"
source "$(dirname "${BASH_SOURCE[0]}")/../../../kits/wkit/tests/responsive_lib.sh"
responsive_start quelvane
mkdir quiet loud
for d in quiet loud; do
  /usr/bin/python3 - $d <<'PY'
import random, sys
random.seed(5)
with open(sys.argv[1] + "/planes.eld", "w") as f:
    f.write("! planes of unrelated bases\ncamera_constant 1.0\nreciprocal_bases\n")
    for i in range(20):
        f.write(f"{random.uniform(0.1, 0.25):.6f} {random.uniform(0.1, 0.3):.6f} {random.uniform(60, 120):.2f} "
                f"{random.uniform(0, 180):.2f} P\n")
    f.write("end_reciprocal_bases\n")
with open(sys.argv[1] + "/planes.tkr", "w") as f:
    f.write("TITLE planes of unrelated bases\ncell 10 10 10 90 90 90\nspgr P 1\nD_MIN 0.3\nELDFIL planes.eld\n")
PY
  # The listing of the search is the output pane's text after it.
  printf 'menu 40007\nselector %s\nmenu 40027\nbox 1\nsnapshot 1 %s\nmenu 40113\n' "$work/$d/planes.tkr" \
    "$work/$d/search.txt" > $d/steps.txt
done
run() { run_in "$1" "$2" QUELVANE_SCRIPT "${@:3}" -- taskset -c 0 "$quelvane"; }  # run DIR PLATFORM [ENV...]
run quiet offscreen || fail "the quiet run failed: $(cat quiet/screen.txt)"
grep -q "different cells has been found" quiet/search.txt || fail "no search in the listing: $(cat quiet/search.txt)"
start_window_manager
run loud xcb WKIT_TRACE="$trace" &
prog=$!
watch_program $prog
wid="$(find_window '^Reciprocal Space Visualizer')" || fail "no window of quelvane on the display"
sleep 1
[ ! -e loud/search.txt ] || fail "the search was done before the events: not a test of a running search"
measure_answers "$wid" window
probe_exposes $prog "$wid"
wait $prog || fail "the run in the window failed: $(cat loud/screen.txt)"
answered_before loud/search.txt "the search ended"
same_files quiet loud search.txt
