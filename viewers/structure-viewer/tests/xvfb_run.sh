#!/bin/bash
# lumidor under Xvfb with openbox: a scripted run takes pictures of the window
# on the X display (drawn, turned, resized: never black; a moment edited in
# the magnetic atoms dialog; a picture exported at 1280 x 720; New), then a run driven by
# xdotool opens a scene, is dragged and resized, and ends on the window
# manager's close (Alt+F4) with status 0.  On screens of 1024 x 768 and
# 1600 x 1000 the rotate, zoom and reading panel stands beside the main
# window, whole on the screen, in front of it (also after a click in the
# main window), and Options brings it back once it was put away.  Skipped
# (77) when Xvfb, openbox or xdotool is missing.  Usage: xvfb_run.sh LUMIDOR SCENE.ykvx
set -u
lumidor=$1 scene=$2
export ZANDROVI=${ZANDROVI:-$(cd "$(dirname "$0")/../../.." && pwd)/suite}  # the button images
for p in Xvfb openbox xdotool; do command -v "$p" >/dev/null || { echo "no $p"; exit 77; }; done
work=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*"; cat "$work"/*.out 2>/dev/null | grep -v propagateSizeHints; exit 1; }
# An X display of the size given, with openbox on it.
start_display() {
  : > "$work/display"
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
  export DISPLAY=":$(head -1 "$work/display")" HOME="$work"
  unset QT_QPA_PLATFORM
  openbox >/dev/null 2>&1 &
  pids+=($!)
  sleep 0.5
}
# x y width height of a window's frame.
frame() {
  local g
  g=$(xdotool getwindowgeometry --shell "$1") || return 1
  eval "$g"
  echo "$X $Y $WIDTH $HEIGHT"
}
stacking() { xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g'; }
# The panel after the main window in the stacking order: in front of it.
in_front() {
  local order
  order=$(stacking | tr ' ' '\n' | awk -v m="$(printf '0x%x' "$1")" -v p="$(printf '0x%x' "$2")" '$1 == m {a = NR} $1 == p {b = NR} END {print (a && b && b > a) ? "yes" : "no"}')
  [ "$order" = yes ]
}
panel_check() {
  local size=$1 sw=${1%x*} sh=${1#*x}
  start_display "$size"
  "$lumidor" "$work/scene.ykvx" > "$work/panel_$size.out" 2>&1 &
  local viewer=$! main panel
  sleep 3  # the splash dialog, also titled Lumidor
  main=$(timeout 20 xdotool search --sync --onlyvisible --name "^Lumidor Ver-2.0$" | head -1) || fail "$size: no main window"
  panel=$(timeout 20 xdotool search --sync --onlyvisible --name "^Lumidor$" | head -1) || fail "$size: no panel"
  sleep 0.5
  xprop -id "$panel" WM_TRANSIENT_FOR | grep -qi "$(printf '0x%x' "$main")" || fail "$size: the panel does not belong to the main window"
  read -r mx my mw mh <<< "$(frame "$main")"
  read -r px py pw ph <<< "$(frame "$panel")"
  (( px >= mx + mw || px + pw <= mx )) || fail "$size: the panel ($px $py ${pw}x$ph) covers the main window ($mx $my ${mw}x$mh)"
  for w in "$mx $my $mw $mh" "$px $py $pw $ph"; do
    read -r x y ww hh <<< "$w"
    (( x >= 0 && y >= 0 && x + ww <= sw && y + hh <= sh )) || fail "$size: a window ($w) is cut by the screen edge"
  done
  in_front "$main" "$panel" || fail "$size: the panel is behind the main window"
  xdotool mousemove --window "$main" 200 300 click 1
  sleep 0.5
  in_front "$main" "$panel" || fail "$size: a click in the main window put the panel behind it"
  /usr/bin/python3 -c "from PIL import ImageGrab; ImageGrab.grab(xdisplay='$DISPLAY').save('$shots/x_screen_$size.png')"
  xdotool windowminimize "$panel"
  sleep 0.5
  xdotool windowactivate --sync "$main" 2>/dev/null || true
  xdotool key --window "$main" alt+o
  sleep 0.3
  xdotool key Return
  sleep 0.8
  xwininfo -id "$panel" | grep -q IsViewable || fail "$size: Options did not bring the panel back"
  in_front "$main" "$panel" || fail "$size: the panel brought back is behind the main window"
  kill "$viewer"
  wait "$viewer" 2>/dev/null
}
shots=${LUMIDOR_SHOTS:-$work}
cp "$scene" "$work/scene.ykvx"
command -v xwininfo >/dev/null && command -v xprop >/dev/null || { echo "no xwininfo or xprop"; exit 77; }
panel_check 1024x768
panel_check 1600x1000
start_display 1280x900
cd "$work"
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
below = [new.getpixel((x, y)) for y in range(120, h, 4) for x in range(0, w, 4)]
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
