#!/bin/bash
# cardomex's Rietveld plot options under Xvfb with openbox, driven by xdotool:
# a profile file opened from the command line, Rietveld plot options >
# Colored tics chosen twice with the keyboard: the reflection marks change
# colour and come back; the program still answers and closes.
# CARDOMEX_SHOTS=DIR keeps the pictures.  Skipped (77) without Xvfb, openbox
# or xdotool.
set -u
prog=$1 zdvk=$2 root=$3
. "$(dirname "$0")/xvfb_lib.sh"
cd "$work"
open_main_window brucite.prf
grab_plot "$shots/options_open.png" "$win" >/dev/null
coloured_tics() {  # Rietveld plot options > Colored tics, by its mnemonic
  xdotool windowactivate --sync "$win" key alt+r
  sleep 0.4
  xdotool key c
  sleep 0.8
}
coloured_tics
grab_plot "$shots/options_tics.png" "$win" >/dev/null
coloured_tics
grab_plot "$shots/options_back.png" "$win" >/dev/null
/usr/bin/python3 - "$shots" <<'PY' || fail "the pictures of the session"
import sys
from PIL import Image
import numpy as np
def green(name):
    a = np.asarray(Image.open(f"{sys.argv[1]}/{name}").convert("RGB")).astype(int)
    return int(((np.abs(a - np.array((0, 128, 0))).sum(axis=2)) < 60).sum())
g = [green(f"options_{n}_curves.png") for n in ("open", "tics", "back")]
print("green marks", g)
sys.exit(0 if g[0] > 150 and g[1] < 0.1 * g[0] and abs(g[2] - g[0]) < 0.05 * g[0] else 1)
PY
kill -0 $ppid 2>/dev/null || fail "the program ended: $(cat prog.out)"
xdotool windowactivate --sync "$win" key alt+F4
box=$(find_window "Cardomex message:")
[ -n "$box" ] || fail "no quit question"
xdotool windowactivate --sync "$box" key Return
for i in $(seq 50); do kill -0 $ppid 2>/dev/null || break; sleep 0.1; done
kill -0 $ppid 2>/dev/null && fail "the program did not end after the quit question"
wait $ppid || fail "exit status $?: $(cat prog.out)"
echo PASS
