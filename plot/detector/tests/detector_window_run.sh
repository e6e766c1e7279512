#!/bin/bash
# cardomex-2006's detector window under Xvfb with a real window manager
# (openbox): the window found by xdotool while the kit's script reads the
# numors of the test detector, steps, zooms with the mouse, resizes the
# window, opens the 3-D zone (drawn through the screen's OpenGL) and turns
# it; each picture checked for a drawn plot, the resized one against the
# first.  PLOT_SHOTS=DIR keeps the pictures.  Skipped (77) without Xvfb,
# openbox or xdotool.
set -u
prog=$1 root=$2
for t in Xvfb openbox xdotool; do command -v $t >/dev/null || { echo "SKIP: $t is not installed"; exit 77; }; done
work=$(mktemp -d)
shots=${PLOT_SHOTS:-$work}
mkdir -p "$shots" "$work/raw/data/zorna" "$work/home"
cp "$root"/plot/tests/data/detector/* "$work/raw/data/zorna/"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
[ -n "${DISPLAY:-}" ] || { echo "SKIP: no X display"; exit 77; }
export HOME=$work/home ZANDROVI=$root/suite JQXDATA=$work/raw
source "$root/tests/support/xvfb_openbox.sh"
start_openbox
cd "$work"
cat > steps.txt <<STEPS
box 1 No preferences file
menu 40169
field 1577 165 3
field 1583 165 104
button 1584 165
snapshot 1 $shots/xvfb_detector.png
hold $work/seen
button 2019 165
drag 1 500 250 800 550
snapshot 1 $shots/xvfb_detector_zoom.png
resize 1 1200 800
snapshot 1 $shots/xvfb_detector_resized.png
menu 40182
drag 1 400 200 900 600
snapshot 2 $shots/xvfb_zone3d.png
drag 2 600 300 600 500
snapshot 2 $shots/xvfb_zone3d_turned.png
close 2
close 1
box 1 Leaving 2D mode
menu 40005
STEPS
env -u QT_QPA_PLATFORM CARDOMEX_SCRIPT=steps.txt "$prog" > prog.out 2>&1 &
ppid=$!
pids+=($ppid)
win=$(find_window "Graphics in 2D")
[ -n "$win" ] || fail "no detector window on the X server: $(cat prog.out)"
touch "$work/seen"
for i in $(seq 600); do kill -0 $ppid 2>/dev/null || break; sleep 0.1; done
kill -0 $ppid 2>/dev/null && fail "the program did not end: $(cat prog.out)"
wait $ppid || fail "exit status: $(tail -5 prog.out)"
grep -q "^cardomex-2006: " prog.out && fail "$(grep '^cardomex-2006: ' prog.out)"
/usr/bin/python3 - "$shots" <<'PY' || fail "the pictures"
import sys
import numpy as np
from PIL import Image
d = sys.argv[1]
def load(n):
    return np.asarray(Image.open(f"{d}/xvfb_{n}.png").convert("RGB")).astype(int)
def contours(a):  # strongly coloured pixels of the drawing pane
    p = a[:, int(a.shape[1] * 0.6):]
    return float(((p.max(axis=2) - p.min(axis=2)) > 80).mean())
first, zoom, resized = load("detector"), load("detector_zoom"), load("detector_resized")
ok = True
for name, a in (("first", first), ("zoom", zoom), ("resized", resized)):
    c = contours(a)
    print(f"{name}: {a.shape[1]} x {a.shape[0]}, contours {c:.4f}")
    ok &= c > 0.003 and a.mean() > 20  # drawn, not a black window
ok &= resized.shape[1] > first.shape[1]
z, t = load("zone3d"), load("zone3d_turned")
# Seen from above at three times the highest count the zone is small.
edges = float((z.min(axis=2) < 60).mean())
print(f"3-D zone: edges {edges:.4f}, turned differs {not np.array_equal(z, t)}")
ok &= edges > 0.0005 and not np.array_equal(z, t)
sys.exit(0 if ok else 1)
PY
echo PASS
