#!/bin/bash
# cardomex-2006 under Xvfb with openbox: a series of five patterns from a
# buffer file, the player stepped through it, HKL Gen's modeless dialog
# beside the plot with its marks drawn and moved by a trackbar, the sum of
# the series; each picture checked for what it must show.
# PLOT_SHOTS=DIR keeps the pictures.  Skipped (77) without Xvfb, openbox or xdotool.
set -u
prog=$1 root=$2
work=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
. "$root/tests/support/xvfb_openbox.sh"
[ -n "${DISPLAY:-}" ] || { echo "SKIP: no X display"; exit 77; }
shots=${PLOT_SHOTS:-$work}
mkdir -p "$shots"
/usr/bin/python3 - "$root/examples/brucite/brucite.xy" "$work" <<'PY' || exit 1
import sys
lines = open(sys.argv[1]).read().splitlines()
names = []
for k in range(1, 6):
    body = lines[:5] + [f"TEMP {100 + 50 * k:.1f}"]
    for l in lines[6:]:
        if l.strip():
            x, y = (float(v) for v in l.split()[:2])
            body.append(f"{x:.4f} {y * (1 + 0.2 * k):.4f}")
    names.append(f"{sys.argv[2]}/s_{k}.xy")
    open(names[-1], "w").write("\n".join(body) + "\n")
open(f"{sys.argv[2]}/series.buf", "w").write("\n".join(names) + "\n")
PY
export HOME=$work/home ZANDROVI=$root/suite
mkdir -p "$HOME"
start_openbox
cd "$work"
cat > steps.txt <<STEPS
box 1 No preferences file
menu 40015
selector $work/series.buf
field 1010 104 1
button 1 104
snapshot 0 $shots/ops_series.png
hold $work/seen
menu 40158
button 1354 147
button 1354 147
snapshot 0 $shots/ops_player_3.png
button 1351 147
menu 40100
button 1332 141
button 1 141
snapshot 0 $shots/ops_sum.png
menu 40154
field 1424 157 P -3 m 1
field 1421 157 1.5406
button 1 157
field 1423 156 3.1472
field 1427 156 4.7698
button 1437 156
snapshot 0 $shots/ops_hklgen.png
field 1426 156 -60
snapshot 0 $shots/ops_hklgen_moved.png
button 2 156
menu 40005
STEPS
env -u QT_QPA_PLATFORM CARDOMEX_SCRIPT=steps.txt "$prog" > prog.out 2>&1 &
ppid=$!
pids+=($ppid)
win=$(find_window "Cardomex-2006 Version: 0.50-2012")
[ -n "$win" ] || fail "no main window on the X server: $(cat prog.out)"
touch "$work/seen"
for i in $(seq 600); do kill -0 $ppid 2>/dev/null || break; sleep 0.1; done
kill -0 $ppid 2>/dev/null && fail "the program did not end: $(cat prog.out)"
wait $ppid || fail "exit status $?: $(cat prog.out)"
/usr/bin/python3 - "$shots" <<'PY' || fail "the pictures do not show the operations"
import sys
import numpy as np
from PIL import Image
d = sys.argv[1]
def load(n):
    a = np.asarray(Image.open(f"{d}/{n}.png").convert("RGB")).astype(int)
    h, w, _ = a.shape
    return a[int(h * 0.2):int(h * 0.85), int(w * 0.16):int(w * 0.84)]
def curves(a):  # pixels of the drawn curves: strongly coloured ones
    return int(((a.max(axis=2) - a.min(axis=2)) > 120).sum())
blue = lambda a: int(((a[:, :, 2] > 200) & (a[:, :, 0] < 80) & (a[:, :, 1] < 80)).sum())
series, player, hkl, moved, summed = (load(n) for n in ("ops_series", "ops_player_3", "ops_hklgen", "ops_hklgen_moved", "ops_sum"))
marks = lambda a: (a[:, :, 0] < 40) & (a[:, :, 1] > 100) & (a[:, :, 1] < 160) & (a[:, :, 2] < 40)
ok = True
# The series in five colours; the player one profile at a time, in the first style.
if not (blue(series) > 50 and blue(player) < 5 and curves(player) > 200):
    print(f"the player shows one profile, not the series (blue {blue(series)} -> {blue(player)}, {curves(player)})"); ok = False
if not marks(hkl).sum() > marks(series).sum() + 100:
    print(f"HKL Gen draws no marks ({marks(series).sum()} -> {marks(hkl).sum()})"); ok = False
if not (marks(hkl) != marks(moved)).sum() > 50:
    print("the trackbar does not move the marks"); ok = False
if not curves(summed) > curves(series) * 0.9:
    print("the sum is not drawn with the series"); ok = False
sys.exit(0 if ok else 1)
PY
echo PASS
