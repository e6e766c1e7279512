#!/bin/bash
# cardomex's animation of single-crystal scans under Xvfb with openbox,
# driven by xdotool: three scans of one file opened from the command line,
# the animation started by its toolbar command (the kit's script), its stop
# box found by its title while the main window still answers, its button
# "Stop HKLrama" clicked; the animation then ends and the script quits the
# program.  CARDOMEX_SHOTS=DIR keeps the pictures.  Skipped (77) without
# Xvfb, openbox or xdotool.
set -u
prog=$1 zdvk=$2 root=$3
. "$(dirname "$0")/xvfb_lib.sh"
cd "$work"
scans="$root/plot-classic/tests/data/crystal.scn"
{ cat "$scans"; awk '/^FILE/ { n++ } n == 1' "$scans"; } > three.scn
printf 'menu 2033\nclose 0\nbox 1 Do you really want to quit\n' > run.script
CARDOMEX_SCRIPT=$work/run.script "$prog" three.scn 57 > prog.out 2>&1 &
ppid=$!
pids+=($ppid)
box=$(find_window "HKLrama")
[ -n "$box" ] || fail "no stop box: $(cat prog.out)"
sleep 2.5  # a few passes of the animation
kill -0 $ppid 2>/dev/null || fail "the program ended before the stop: $(cat prog.out)"
win=$(find_window "Cardomex \[")
[ -n "$win" ] || fail "no main window"
grab "$shots/hklrama.png" >/dev/null
eval "$(xdotool getwindowgeometry --shell "$box")"
xdotool mousemove --window "$box" --sync $((WIDTH / 2)) $((HEIGHT / 2)) click 1
for i in $(seq 50); do kill -0 $ppid 2>/dev/null || break; sleep 0.1; done
kill -0 $ppid 2>/dev/null && { grab "$shots/hklrama_after.png" >/dev/null; xdotool getwindowgeometry "$box"; fail "the animation went on after its stop button: $(cat prog.out)"; }
wait $ppid || fail "exit status $?: $(cat prog.out)"
echo PASS
