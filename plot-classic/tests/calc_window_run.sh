#!/bin/bash
# cardomex's calculation menu under Xvfb with openbox, driven by xdotool: a
# pattern opened from the command line, Calculations > Derivative data and
# Calculations > Centroid chosen with the keyboard; the derivative changes
# the plot, the centroid opens its results window; the program still answers
# and closes.  CARDOMEX_SHOTS=DIR keeps the pictures.  Skipped (77) without
# Xvfb, openbox or xdotool.
set -u
prog=$1 zdvk=$2 root=$3
. "$(dirname "$0")/xvfb_lib.sh"
cd "$work"
cp "$root/plot-classic/tests/data/nacl01.dat" .
open_main_window nacl01.dat
grab "$shots/calc_open.png" >/dev/null
menu_item() {  # Calculations menu, item $1 (from 1)
  xdotool windowactivate --sync "$win" key alt+c
  sleep 0.4
  for _ in $(seq $(($1 - 1))); do xdotool key Down; sleep 0.05; done
  xdotool key Return
  sleep 0.8
}
menu_item 5
grab "$shots/calc_derivative.png" >/dev/null
cmp -s "$shots/calc_open.png" "$shots/calc_derivative.png" && fail "the derivative changed nothing"
# Centroid by its mnemonic, the only "C" of the menu.
xdotool windowactivate --sync "$win" key alt+c
sleep 0.4
xdotool key c
sleep 0.8
cw=$(find_window "nacl01.dat")
[ -n "$cw" ] || fail "no centroid window: $(cat prog.out)"
grab "$shots/calc_centroid.png" >/dev/null
kill -0 $ppid 2>/dev/null || fail "the program ended: $(cat prog.out)"
xdotool windowactivate --sync "$win" key alt+F4
box=$(find_window "Cardomex message:")
[ -n "$box" ] || fail "no quit question"
xdotool windowactivate --sync "$box" key Return
for i in $(seq 50); do kill -0 $ppid 2>/dev/null || break; sleep 0.1; done
kill -0 $ppid 2>/dev/null && fail "the program did not end after the quit question"
wait $ppid || fail "exit status $?: $(cat prog.out)"
echo PASS
