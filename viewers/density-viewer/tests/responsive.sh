#!/usr/bin/env bash
# tandimor answers its window while the density-map engine computes a map, on
# a real X display under openbox: a resize and an expose made during the run
# are repainted before the map is written, and the map and its listing equal
# those of the same run offscreen with no event.  The engine's synthesis is a
# fast Fourier transform (a 64x64x64 map of 2600 reflections takes 0.03 s),
# so quendal is started behind a stand-in that holds it until the window has
# answered: the window is served while the viewer waits for the engine,
# whatever the engine computes.
# Usage: responsive.sh TANDIMOR QUENDAL   (run by CTest on an X display of its own)
set -euo pipefail
tandimor="$1" quendal="$2"
source "$(dirname "${BASH_SOURCE[0]}")/../../../kits/wkit/tests/responsive_lib.sh"
responsive_start tandimor
mkdir quiet loud
for d in quiet loud; do
  /usr/bin/python3 - $d/map.fou <<'PY'
import random, sys
random.seed(2)
with open(sys.argv[1], "w") as f:
    for h in range(0, 9):
        for k in range(-8, 9):
            for l in range(-8, 9):
                if (h, k, l) != (0, 0, 0):
                    a = random.uniform(1, 50)
                    f.write(f"{h} {k} {l} {a:.3f} {a:.3f} {random.uniform(0, 360):.2f}\n")
PY
  printf ' Title  A map\n Cell   8.0000  8.0000  8.0000   90.00   90.00   90.00\n Spgr P 1\n Fourier fobs\n%s\n' \
    ' Grid   64  64  64
 File fou map.fou
 File bin
 Form h k l fo fc phase' > $d/map.inp
  printf 'menu 40033\nmenu 40007\n' > $d/steps.txt
done
run() { run_in "$1" "$2" TANDIMOR_SCRIPT "${@:3}" -- "$tandimor" map.inp; }  # run DIR PLATFORM [ENV...]
hold_program quendal "$quendal"
release_program  # the run without events is not held
run quiet offscreen || fail "the quiet run failed: $(cat quiet/screen.txt)"
hold_again
start_window_manager
run loud xcb WKIT_TRACE="$trace" &
prog=$!
watch_program $prog
wid="$(find_window '^Tandimor Program')" || fail "no window of tandimor on the display"
until_held
measure_answers "$wid" window
release_program
probe_exposes $prog "$wid"
wait $prog || fail "the run in the window failed: $(cat loud/screen.txt)"
answered_before loud/map.bin "the map was written"
same_files quiet loud map.bin map.pgrid
diff <(grep -v -e "Date:" -e "Cpu Time" quiet/map.fout) <(grep -v -e "Date:" -e "Cpu Time" loud/map.fout) > /dev/null ||
  fail "map.fout differs from the run without events"
