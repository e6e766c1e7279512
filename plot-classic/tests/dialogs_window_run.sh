#!/bin/bash
# cardomex's dialogs under Xvfb with a real window manager (openbox): every
# dialog of the menus opened once by the kit's script over a profile plot
# and photographed as the window manager shows it; then the zoom dialog
# opened from the keyboard and filled by xdotool as a person would, the plot
# checked for the new range.  CARDOMEX_SHOTS=DIR keeps the pictures.
# Skipped (77) without Xvfb, openbox or xdotool.
set -u
prog=$1 zdvk=$2 root=$3
. "$(dirname "$0")/xvfb_lib.sh"
cd "$work"
# ---- 1. Every dialog once: opened from its menu item, photographed, closed with Escape.
tour="101 103 113 114 201 202 203 204 205 210 212 216 218 219 306 307 309 310 311 316 501 507 623 705 801 805 806 821"
{
  for id in $tour; do printf 'menu %s\nsnapshot modal %s/xvfb_dialog_%s.png\nkey 0 Escape\n' "$id" "$shots" "$id"; done
  # the linear fit: the question, then the point list (its result goes to a text window)
  printf 'menu 626\nsnapshot modal %s/xvfb_dialog_626.png\nkey 0 Escape\nsnapshot modal %s/xvfb_dialog_626b.png\nkey 0 Escape\n' "$shots" "$shots"
  printf 'snapshot 0 %s/xvfb_after_tour.png\nclose 0\nbox 1 Do you really want to quit\n' "$shots"
} > tour.script
CARDOMEX_SCRIPT=$work/tour.script CARDOMEX=$work timeout 120 "$prog" brucite.prf > tour.out 2>&1 || fail "the dialog tour: $(tail -5 tour.out)"
for id in $tour 626 626b; do
  f=$shots/xvfb_dialog_$id.png
  [ -s "$f" ] || fail "dialog of menu item $id not shown"
done
/usr/bin/python3 - "$shots" $tour <<'PY' || fail "a dialog picture is blank"
import sys
from PIL import Image
import numpy as np
for id in sys.argv[2:]:
    a = np.asarray(Image.open(f"{sys.argv[1]}/xvfb_dialog_{id}.png").convert("L")).astype(int)
    dark = (a < 100).sum()
    if a.shape[0] < 40 or a.shape[1] < 60 or dark < 50:
        print(f"menu {id}: {a.shape}, {dark} dark pixels")
        sys.exit(1)
PY
# ---- 2. The zoom dialog filled by hand: Plot > Zoom from the keyboard, Xmin 20, Xmax 40, Enter.
grab() {  # file: the screen as PNG; prints the red pixels and their leftmost column
  /usr/bin/python3 - "$1" <<'PY'
import sys
from PIL import ImageGrab
import numpy as np
im = ImageGrab.grab()
im.save(sys.argv[1])
a = np.asarray(im.convert("RGB")).astype(int)
mask = (a[:, :, 0] > 200) & (a[:, :, 1] < 80) & (a[:, :, 2] < 80)
cols = np.where(mask.any(axis=0))[0]
print(int(mask.sum()), int(np.ptp(cols)) if cols.size else 0)
PY
}
open_main_window brucite.prf
read -r red0 width0 < <(grab "$shots/xvfb_before_zoom.png")
xdotool key alt+p
sleep 0.4
xdotool key Down Return  # Focus, then Zoom
dlg=$(find_window "Select plot extrema")
[ -n "$dlg" ] || fail "the zoom dialog did not open"
xdotool windowactivate --sync "$dlg"
sleep 0.3
grab "$shots/xvfb_zoom_dialog.png" >/dev/null
# the first field has the focus: Xmin; Tab twice reaches Xmax (past the Auto box)
xdotool key ctrl+a type 20
xdotool key Tab Tab ctrl+a
xdotool type 40
xdotool key Return
sleep 0.8
[ -z "$(xdotool search --onlyvisible --name 'Select plot extrema' 2>/dev/null)" ] || fail "the zoom dialog stayed open"
read -r red1 width1 < <(grab "$shots/xvfb_after_zoom.png")
kill -0 $ppid 2>/dev/null || fail "the program ended: $(cat prog.out)"
[ "$red1" -gt 100 ] || fail "the zoomed plot shows no observed points"
cmp -s "$shots/xvfb_before_zoom.png" "$shots/xvfb_after_zoom.png" && fail "the zoom changed nothing"
xdotool windowactivate --sync "$win" key alt+F4
box=$(find_window "Cardomex message:")
[ -n "$box" ] || fail "no quit question"
xdotool windowactivate --sync "$box" key Return
for i in $(seq 50); do kill -0 $ppid 2>/dev/null || break; sleep 0.1; done
kill -0 $ppid 2>/dev/null && fail "the program did not end after the quit question"
echo "tour of $(echo $tour | wc -w) dialogs; zoom by hand: red $red0 -> $red1"
echo PASS
