#!/bin/bash
# cardomex's point tools under Xvfb with openbox, driven by xdotool: the
# brucite data opened from the command line, Points Selection > Select
# background points from the keyboard, three left clicks and a right click
# of the real mouse, then Add peaks/background points with two more clicks;
# the background-point window shown, the added points drawn with the series,
# the screen photographed after each step.  CARDOMEX_SHOTS=DIR keeps the pictures.
# Skipped (77) without Xvfb, openbox or xdotool.
set -u
prog=$1 zdvk=$2 root=$3
. "$(dirname "$0")/xvfb_lib.sh"
cd "$work"
open_main_window brucite.xy
eval "$(xdotool getwindowgeometry --shell "$win")"
click() {  # button, fractions of the window across and down
  xdotool mousemove $((X + WIDTH * $2 / 100)) $((Y + HEIGHT * $3 / 100)) click "$1"
  sleep 0.4
}
green() { /usr/bin/python3 -c "
import sys; from PIL import Image; import numpy as np
a = np.asarray(Image.open(sys.argv[1]).convert('RGB')).astype(int)
print(int(((a[:, :, 1] > 100) & (a[:, :, 1] < 160) & (a[:, :, 0] < 40) & (a[:, :, 2] < 40)).sum()))" "$1"; }
# "Points Selection" (its first item active), then the first of the two items of mnemonic S: Select background points
xdotool windowactivate --sync "$win" key alt+s sleep 0.5 key s Return
sleep 0.7
for x in 30 50 70; do click 1 $x 80; done
grab "$shots/tools_clicked.png" >/dev/null
click 3 50 50
grab "$shots/tools_series.png" >/dev/null
g1=$(green "$shots/tools_series.png")
# The point window took the focus: a click on the plot's title gives it back.
# "Points Selection", nine items down among the enabled ones (the peak
# search and its two saves, automatic background, the background points and
# their save, the points and their save, the "Save as" sub-menu): Add
# peaks/background points
click 1 50 12
xdotool windowactivate --sync "$win" key alt+s
sleep 0.5
xdotool key Down Down Down Down Down Down Down Down Down
sleep 0.3
grab "$shots/tools_menu.png" >/dev/null
xdotool key Return
sleep 0.7
click 1 40 75
click 1 60 75
grab "$shots/tools_adding.png" >/dev/null
click 3 50 50
grab "$shots/tools_added.png" >/dev/null
g2=$(green "$shots/tools_added.png")
[ "$g2" -gt "$g1" ] || fail "the added points are not drawn with the series ($g1 -> $g2 green pixels)"
bwin=$(find_window "Background points:")
[ -n "$bwin" ] || fail "no background-point window after adding"
kill -0 $ppid 2>/dev/null || fail "the program ended: $(cat prog.out)"
xdotool windowactivate --sync "$win" key alt+F4
box=$(find_window "Cardomex message:")
[ -n "$box" ] || fail "no quit question"
xdotool windowactivate --sync "$box" key Return
# then the background points not saved are offered: No
sleep 0.7
xdotool key Escape
for i in $(seq 50); do kill -0 $ppid 2>/dev/null || break; sleep 0.1; done
kill -0 $ppid 2>/dev/null && fail "the program did not end after the quit question"
wait $ppid || fail "exit status $?: $(cat prog.out)"
echo "background series $g1, after adding $g2 green pixels"
echo PASS
