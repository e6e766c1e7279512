#!/usr/bin/env bash
# wzdvk answers its window during a cycle of several seconds, on a real X
# display (Xvfb) under a window manager (openbox): a resize and an expose made
# while a cycle computes are repainted (seen in the kit's trace,
# kits/wkit/tests/responsive_lib.sh) before the cycle ends, the exposes made
# from then to the end of the run are timed, and the run's files equal those
# of the same run offscreen with no event at all.
# Usage: responsive.sh WZDVK EXAMPLE_DIR   (run by CTest on an X display of its own)
set -euo pipefail
wzdvk="$1" example="$2"
source "$(dirname "${BASH_SOURCE[0]}")/../../../kits/wkit/tests/responsive_lib.sh"
responsive_start wzdvk

# The zn2dobdc atoms job on a 0.003-degree grid with wide peak windows and
# three cycles: about three seconds a cycle on one processor.
/usr/bin/python3 - "$example" <<'PY'
import sys
import numpy as np
ex = sys.argv[1]
lines = open(f"{ex}/zn2dobdc.dat").read().splitlines()
rows = np.array([[float(v) for v in l.split()] for l in lines[6:] if l.strip()])
x = np.arange(rows[0, 0], rows[-1, 0] + 1e-9, 0.003)
with open("dense.dat", "w") as f:
    f.write("XYDATA\nTITLE dense\n!\n!\n!\n!\n")
    for a, b, c in zip(x, np.interp(x, rows[:, 0], rows[:, 1]), np.interp(x, rows[:, 0], rows[:, 2])):
        f.write(f"{a:10.4f} {b:12.2f} {c:10.2f}\n")
pcr = open(f"{ex}/zn2dobdc_atoms.pcr").read().split("\n")
for i, l in enumerate(pcr):
    if l.startswith("! Lambda1"):
        f = pcr[i + 1].split()
        f[4] = "40.000"
        pcr[i + 1] = " " + "  ".join(f)
    if l.startswith("!NCY"):
        f = pcr[i + 1].split()
        f[0], f[7] = "3", "0.003000"
        pcr[i + 1] = " " + "  ".join(f)
open("dense.pcr", "w").write("\n".join(pcr))
PY
mkdir quiet loud suite
cp dense.pcr dense.dat quiet/
cp dense.pcr dense.dat loud/
printf 'menu 40004\n' > steps.txt

# The run without events, offscreen.
(cd quiet && ZANDROVI="$work/suite" HOME="$work/quiet" QT_QPA_PLATFORM=offscreen WZDVK_SCRIPT="$work/steps.txt" \
  timeout 300 taskset -c 0 "$wzdvk" dense dense.dat > screen.txt 2>&1) || fail "the quiet run failed"

# The same run in a window of the display, with openbox managing it.
start_window_manager
(cd loud && ZANDROVI="$work/suite" HOME="$work/loud" QT_QPA_PLATFORM=xcb WZDVK_SCRIPT="$work/steps.txt" \
  WKIT_TRACE="$trace" timeout 300 taskset -c 0 "$wzdvk" dense dense.dat > screen.txt 2>&1) &
run=$!
watch_program $run
wid="$(find_window 'zdvk|ZANDROVI|Zandrovi')" || fail "no window of wzdvk on the display"
# Cycle 2 computes once cycle 1 is reported; its report marks its end.
# The listing is written beside the old copy it replaces at the end of the run.
dense_listing() { for f in loud/dense.out.~*.tmp; do [ -e "$f" ] && { echo "$f"; return; }; done; echo loud/dense.out; }
while running && ! grep -q "CYCLE No.:    1" "$(dense_listing)" 2>/dev/null; do sleep 0.01; done
grep -q "CYCLE No.:    1" "$(dense_listing)" || fail "cycle 1 never reported"
sleep 0.3
# The plot pane repainted at its new size, the window shown again.
measure_answers "$wid" paint 1100 760
cycle2_done="$(grep -c "CYCLE No.:    2" "$(dense_listing)" || true)"
# Then an expose every 0.2 s to the end of the run: the cycles, their
# reports and the final calculations all answer.
probe_exposes $run "$wid"
wait $run || fail "the run in the window failed"
[ "$cycle2_done" -eq 0 ] || fail "cycle 2 ended before the events were answered: not a test of a running cycle"

# Serving the window changed no number.
same_files quiet loud dense.pcr dense.prf dense1.ykvx
for f in dense.out dense.sum; do
  diff <(grep -v -e "Date:" -e "CPU Time" -e " minutes$" quiet/$f) <(grep -v -e "Date:" -e "CPU Time" -e " minutes$" loud/$f) > diff.txt ||
    { head -20 diff.txt >&2; fail "$f differs from the quiet run"; }
done
exit 0
