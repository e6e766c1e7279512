#!/bin/bash
# cardomex under Xvfb with a real window manager (openbox), driven by
# xdotool: a profile file that zdvk writes opened from the command line, a
# zoom by a dragged rectangle, the Options menu's log scale chosen with the
# keyboard, a resize, the close request answered in the quit box; the
# screen photographed with PIL after each step and checked for a drawn plot
# (not a black or empty window).  CARDOMEX_SHOTS=DIR keeps the pictures.
# Skipped (77) without Xvfb, openbox or xdotool.
set -u
prog=$1 zdvk=$2 root=$3
. "$(dirname "$0")/xvfb_lib.sh"
cd "$work"
open_main_window brucite.prf
read -r coloured red spread < <(grab_plot "$shots/xvfb_open.png" "$win")
[ "$red" -gt 300 ] || fail "the opened window shows no observed points ($coloured coloured, $red red pixels)"
eval "$(xdotool getwindowgeometry --shell "$win")"
x0=$((X + WIDTH * 30 / 100)); y0=$((Y + HEIGHT * 25 / 100)); x1=$((X + WIDTH * 45 / 100)); y1=$((Y + HEIGHT * 75 / 100))
xdotool mousemove $x0 $y0 mousedown 1 mousemove $(((x0 + x1) / 2)) $(((y0 + y1) / 2)) mousemove $x1 $y1 mouseup 1
sleep 0.7
read -r coloured2 red2 spread2 < <(grab_plot "$shots/xvfb_zoom.png" "$win")
cmp -s "$shots/xvfb_open.png" "$shots/xvfb_zoom.png" && fail "the zoom changed nothing"
[ "$red2" -gt 100 ] || fail "the zoomed window shows no observed points"
# Options > Y scale > Log Y scale, from the keyboard.
xdotool windowactivate --sync "$win" key alt+o
sleep 0.4
xdotool key Right
sleep 0.3
xdotool key Down Return
sleep 0.7
read -r coloured3 red3 spread3 < <(grab_plot "$shots/xvfb_log.png" "$win")
# On the log scale the observed points spread over the height of the frame.
[ "$spread3" -gt $((spread2 * 3 / 2)) ] || fail "the log scale did not spread the points ($spread2 -> $spread3)"
xdotool windowsize --sync "$win" 1100 800
sleep 0.7
read -r coloured4 red4 spread4 < <(grab_plot "$shots/xvfb_resized.png" "$win")
[ "$coloured4" -gt 1000 ] && [ "$red4" -gt 100 ] || fail "the resized window is blank ($coloured4, $red4)"
kill -0 $ppid 2>/dev/null || fail "the program ended: $(cat prog.out)"
xdotool windowactivate --sync "$win" key alt+F4
box=$(find_window "Cardomex message:")
[ -n "$box" ] || fail "no quit question"
grab "$shots/xvfb_quit.png" >/dev/null
xdotool windowactivate --sync "$box" key Return
for i in $(seq 50); do kill -0 $ppid 2>/dev/null || break; sleep 0.1; done
kill -0 $ppid 2>/dev/null && fail "the program did not end after the quit question"
wait $ppid || fail "exit status $?: $(cat prog.out)"
echo "open $coloured/$red, zoom $coloured2/$red2/$spread2, log $coloured3/$red3/$spread3, resized $coloured4/$red4 (coloured/red pixels/spread)"
echo PASS
