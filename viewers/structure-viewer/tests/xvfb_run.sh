#!/bin/bash
# lumidor under Xvfb with openbox: a scripted run takes pictures of the window
# on the X display (drawn, turned, resized: never black; a moment edited in
# the magnetic atoms dialog; a picture exported at 1280 x 720; New), then a run driven by
# xdotool opens a scene, is dragged and resized, and ends on the window
# manager's close (Alt+F4) with status 0.  Skipped (77) when Xvfb, openbox or
# xdotool is missing.  Usage: xvfb_run.sh LUMIDOR SCENE.ykvx
set -u
lumidor=$1 scene=$2
for p in Xvfb openbox xdotool; do command -v "$p" >/dev/null || { echo "no $p"; exit 77; }; done
work=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*"; cat "$work"/*.out 2>/dev/null | grep -v propagateSizeHints; exit 1; }
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$work/display")" HOME="$work"
unset QT_QPA_PLATFORM
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 0.5
cp "$scene" "$work/scene.ykvx"
cd "$work"
shots=${LUMIDOR_SHOTS:-$work}
printf '%s\n' "snapshot 0 $shots/x_start.png" "drag 0 300 300 420 340" "snapshot 0 $shots/x_turned.png" \
  "resize 0 900 760" "snapshot 0 $shots/x_resized.png" \
  "menu 40020" "cell 1219 121 3 1 2.5" "field 1216 121 2.0" "button 1 121" "snapshot 0 $shots/x_moment.png" \
  "menu 40028" "selector $work/x_export.png" "field 1221 122 1280" "field 1222 122 720" "button 1 122" \
  "menu 40002" "box 2 Do you want to save" "snapshot 0 $shots/x_new.png" "menu 40007" > script.txt
LUMIDOR_SCRIPT=$work/script.txt timeout 60 "$lumidor" scene.ykvx > scripted.out 2>&1 || fail "scripted run"
/usr/bin/python3 - "$shots" <<'PY' || fail "pictures"
import sys
from PIL import Image
d = sys.argv[1]
pics = [Image.open(f"{d}/x_{n}.png").convert("RGB") for n in ("start", "turned", "resized")]
for p in pics:
    px = list(p.getdata())
    dark = sum(1 for r, g, b in px if r + g + b < 60) / len(px)
    drawn = sum(1 for r, g, b in px if abs(r - 230) > 8 or abs(g - 230) > 8 or abs(b - 230) > 8) / len(px)
    assert dark < 0.2, f"a black window ({dark:.2f} dark)"
    assert drawn > 0.05, f"nothing drawn ({drawn:.3f})"
assert list(pics[0].getdata()) != list(pics[1].getdata()), "the drag did not turn the scene"
assert pics[2].size != pics[0].size, "the resize did not reach the window"
moment = Image.open(f"{d}/x_moment.png").convert("RGB")
assert list(moment.getdata()) != list(pics[2].getdata()), "the edited moment was not redrawn"
new = Image.open(f"{d}/x_new.png").convert("RGB")
w, h = new.size
below = [new.getpixel((x, y)) for y in range(80, h, 4) for x in range(0, w, 4)]
assert sum(1 for r, g, b in below if abs(r - 230) > 8 or abs(g - 230) > 8 or abs(b - 230) > 8) < 0.002 * len(below), \
    "New left something drawn"
PY
/usr/bin/python3 - "$work/x_export.png" <<'PY' || fail "export"
import sys
from PIL import Image
assert Image.open(sys.argv[1]).size == (1280, 720), "the export is not of the size asked"
PY
"$lumidor" scene.ykvx > driven.out 2>&1 &
viewer=$!
sleep 3  # the splash dialog
win=$(timeout 20 xdotool search --sync --onlyvisible --name "^Lumidor Ver-2.0$" | head -1) || fail "no main window"
xdotool windowactivate --sync "$win" 2>/dev/null || true
xdotool mousemove --window "$win" 300 300 mousedown 1 mousemove --window "$win" 360 330 mousemove --window "$win" 420 360 mouseup 1
xdotool windowsize --sync "$win" 900 700 || fail "resize"
sleep 0.3
kill -0 "$viewer" 2>/dev/null || fail "the viewer ended during the drag"
# The window manager's close; once more when a loaded machine lost the key.
for attempt in 1 2; do
  xdotool key --window "$win" --clearmodifiers alt+F4
  for _ in $(seq 150); do kill -0 "$viewer" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$viewer" 2>/dev/null || break
done
kill -0 "$viewer" 2>/dev/null && fail "the viewer did not end on the close request"
wait "$viewer" || fail "the viewer ended with status $?"
exit 0
