#!/bin/bash
# cardomex's View file under Xvfb with openbox, driven by xdotool: a profile
# file that zdvk writes opened from the command line, File > View file from
# the keyboard, the file's name typed into the selector; the text window
# found by its title and photographed, the plot still answering its menus,
# the close request answered in the quit box.  CARDOMEX_SHOTS=DIR keeps the
# pictures.  Skipped (77) without Xvfb, openbox or xdotool.
set -u
prog=$1 zdvk=$2 root=$3
. "$(dirname "$0")/xvfb_lib.sh"
cd "$work"
printf 'first line of the notes\nsecond line\n' > notes.txt
open_main_window brucite.prf
xdotool windowactivate --sync "$win" key alt+f sleep 0.5 key v
sleep 1
xdotool type --delay 20 "$work/notes.txt"
xdotool key Return
view=$(find_window "notes.txt")
[ -n "$view" ] || fail "no text window for notes.txt: $(cat prog.out)"
sleep 0.5
grab "$shots/view_file.png" >/dev/null
kill -0 $ppid 2>/dev/null || fail "the program ended: $(cat prog.out)"
xdotool windowactivate --sync "$win" key alt+F4
box=$(find_window "Cardomex message:")
[ -n "$box" ] || fail "no quit question"
xdotool windowactivate --sync "$box" key Return
for i in $(seq 50); do kill -0 $ppid 2>/dev/null || break; sleep 0.1; done
kill -0 $ppid 2>/dev/null && fail "the program did not end after the quit question"
wait $ppid || fail "exit status $?: $(cat prog.out)"
echo PASS
