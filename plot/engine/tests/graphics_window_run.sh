#!/bin/bash
# cardomex-2006 under Xvfb with a real window manager (openbox): a series of
# 20 patterns opened from a buffer file, the contour map (also after a
# resize), the 3-D surface and the OpenGL model turned by a drag, each
# photographed and checked for a drawn picture.
# PLOT_SHOTS=DIR keeps the pictures.  Skipped (77) without Xvfb, openbox or xdotool.
set -u
prog=$1 root=$2
for t in Xvfb openbox xdotool; do command -v $t >/dev/null || { echo "SKIP: $t is not installed"; exit 77; }; done
work=$(mktemp -d)
series_dir=$work
# The series: the brucite data at 20 temperatures, growing along the series.
/usr/bin/python3 - "$root/examples/brucite/brucite.xy" "$work" <<'PY' || exit 1
import sys
lines = open(sys.argv[1]).read().splitlines()
names = []
for k in range(1, 21):
    body = lines[:5] + [f"TEMP {100 + 10 * (k - 1):.1f}"]
    for l in lines[6:]:
        if l.strip():
            x, y = (float(v) for v in l.split()[:2])
            body.append(f"{x:.4f} {y * (1 + 0.03 * (k - 1)):.4f}")
    names.append(f"{sys.argv[2]}/s_{k}.xy")
    open(names[-1], "w").write("\n".join(body) + "\n")
open(f"{sys.argv[2]}/series.buf", "w").write("\n".join(names) + "\n")
PY
shots=${PLOT_SHOTS:-$work}
mkdir -p "$shots"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
# The X server is started by tests/support/xvfb_run.sh, which sets DISPLAY.
[ -n "${DISPLAY:-}" ] || { echo "SKIP: no X display"; exit 77; }
export HOME=$work/home ZANDROVI=$root/suite
mkdir -p "$HOME"
for i in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1
find_window() {
  local w=
  for i in $(seq 200); do
    w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)
    [ -n "$w" ] && break
    sleep 0.1
  done
  echo "$w"
}
cd "$work"
# The person's steps through the kit's script, on the X server: the series
# from the File menu's buffer command, the contour map, the 3-D surface and
# the OpenGL model (drawn through the screen's OpenGL), each photographed.
cat > steps.txt <<STEPS
box 1 No preferences file
menu 40015
selector $series_dir/series.buf
field 1010 104 1
button 1 104
snapshot 0 $shots/xvfb_series.png
hold $work/seen
menu 40031
snapshot 0 $shots/xvfb_contour.png
resize 0 1100 800
snapshot 0 $shots/xvfb_contour_resized.png
menu 40125
snapshot 0 $shots/xvfb_surface.png
menu 40022
snapshot 1 $shots/xvfb_model.png
drag 1 300 400 800 300
snapshot 1 $shots/xvfb_model_turned.png
menu 40041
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
wait $ppid || fail "exit status: $(tail -5 prog.out)"
count() {  # file: the number of distinct colours of the picture
  /usr/bin/python3 -c "import sys; from PIL import Image; import numpy as np; a=np.asarray(Image.open(sys.argv[1]).convert('RGB')).reshape(-1,3); print(len(np.unique(a,axis=0)))" "$1"
}
for f in series contour contour_resized surface model model_turned; do
  [ -s "$shots/xvfb_$f.png" ] || fail "no picture $f"
done
n1=$(count "$shots/xvfb_contour.png"); n2=$(count "$shots/xvfb_surface.png"); n3=$(count "$shots/xvfb_model.png")
[ "$n1" -gt 8 ] && [ "$n2" -gt 8 ] && [ "$n3" -gt 8 ] || fail "a blank picture: contour $n1, surface $n2, model $n3 colours"
cmp -s "$shots/xvfb_model.png" "$shots/xvfb_model_turned.png" && fail "the drag did not turn the model"
echo "contour $n1, surface $n2, model $n3 colours"
echo PASS
