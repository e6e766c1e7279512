#!/bin/bash
# cardomex-2006 under Xvfb with a real window manager (openbox), driven by
# xdotool: open a profile file that zdvk writes, answer the start-up box,
# zoom by a dragged rectangle, open and leave the preferences, resize, close by the
# window manager; the screen photographed with PIL after each step and the
# pictures checked for a drawn plot (not a black or empty window).
# PLOT_SHOTS=DIR keeps the pictures.  Skipped (77) without Xvfb, openbox or xdotool.
set -u
prog=$1 zdvk=$2 root=$4
work=$(mktemp -d)
shots=${PLOT_SHOTS:-$work}
mkdir -p "$shots"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
cp "$root"/examples/brucite/brucite.pcr "$root"/examples/brucite/brucite.xy "$work"/
(cd "$work" && ZANDROVI="$root/suite" "$zdvk" brucite brucite.xy >/dev/null 2>&1) || fail "zdvk brucite"
source "$root/tests/support/xvfb_openbox.sh"
start_xvfb_openbox "$work"
export HOME=$work/home ZANDROVI=$root/suite
mkdir -p "$HOME"
cd "$work"
"$prog" brucite.prf 900 600 > prog.out 2>&1 &
ppid=$!
pids+=($ppid)
box=$(find_window "Loading preferences file")
[ -n "$box" ] || fail "no start-up box"
xdotool windowactivate --sync "$box" key Return
win=$(find_window "Cardomex-2006 Version: 0.50-2012")
[ -n "$win" ] || fail "no main window"
xdotool windowactivate --sync "$win"
sleep 0.5
read -r coloured red _ < <(grab "$shots/xvfb_open.png")
[ "$red" -gt 30 ] || fail "the opened window shows no observed points ($coloured coloured, $red red pixels)"
# Zoom: drag inside the plot area of the window.
eval "$(xdotool getwindowgeometry --shell "$win")"
x0=$((X + WIDTH * 30 / 100)); y0=$((Y + HEIGHT * 30 / 100)); x1=$((X + WIDTH * 45 / 100)); y1=$((Y + HEIGHT * 70 / 100))
xdotool mousemove $x0 $y0 mousedown 1 mousemove $(((x0 + x1) / 2)) $(((y0 + y1) / 2)) mousemove $x1 $y1 mouseup 1
sleep 0.5
read -r coloured2 red2 _ < <(grab "$shots/xvfb_zoom.png")
cmp -s "$shots/xvfb_open.png" "$shots/xvfb_zoom.png" && fail "the zoom changed nothing"
[ "$red2" -gt 10 ] || fail "the zoomed window shows no observed points"
# Options > Preferences... from the keyboard: the tabbed dialog in a window
# of its own, its Graphic 2D tab chosen for the plot, Escape leaves it.
xdotool windowactivate --sync "$win" key alt+o
sleep 0.4
xdotool key Up Return
pref=$(find_window "^Preferences$")
[ -n "$pref" ] || fail "no preferences window"
sleep 0.5
read -r coloured_p _ _ < <(grab "$shots/xvfb_preferences.png")
# The dialog moved off the plot: the main window shows its plot again.
xdotool windowmove --sync "$pref" 700 650
sleep 0.7
read -r _ red_p _ < <(grab "$shots/xvfb_preferences_moved.png")
[ "$red_p" -gt 30 ] || fail "the plot is not shown again beside the preferences ($red_p red pixels)"
xdotool windowactivate --sync "$pref" key Escape
for i in $(seq 50); do xdotool search --onlyvisible --name "^Preferences$" >/dev/null 2>&1 || break; sleep 0.1; done
xdotool search --onlyvisible --name "^Preferences$" >/dev/null 2>&1 && fail "Escape did not close the preferences"
kill -0 $ppid 2>/dev/null || fail "the program ended with the preferences: $(cat prog.out)"
# Resize: the plot is drawn again at the new size.
xdotool windowsize --sync "$win" 1100 800
sleep 0.7
read -r coloured3 red3 _ < <(grab "$shots/xvfb_resized.png")
[ "$coloured3" -gt 1000 ] || fail "the resized window is blank ($coloured3)"
kill -0 $ppid 2>/dev/null || fail "the program ended: $(cat prog.out)"
# Close through the window manager: the exit sequence writes cardomex.dir.
xdotool windowactivate --sync "$win" key alt+F4
for i in $(seq 50); do kill -0 $ppid 2>/dev/null || break; sleep 0.1; done
kill -0 $ppid 2>/dev/null && fail "the program did not end on the close request"
wait $ppid || fail "exit status $?: $(cat prog.out)"
[ "$(cat "$HOME/.qmx/cardomex.dir")" = "$work" ] || fail "cardomex.dir does not hold the last directory"
[ "$(head -1 "$work/cardomex.mlf")" = "$work/brucite.prf" ] || fail "the recent files do not start with the opened file"
echo "open $coloured/$red, zoom $coloured2/$red2, resized $coloured3/$red3 (coloured/red pixels)"
echo PASS
