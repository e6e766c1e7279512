#!/bin/bash
# cardomex-2006 on an X display of its own (tests/support/xvfb_run.sh) with openbox: a temperature sequence of five runs
# of the main program (zdvk) over brc1.xy .. brc5.xy started from the plot's
# sequential-mode dialog (menus and dialog answered by the kit's script),
# the window found and photographed by xdotool while the runs go on; then
# each of the five profile files opened in the program and its picture
# checked for the drawn curves.  PLOT_SHOTS=DIR keeps the pictures.
# Skipped (77) without openbox or xdotool.
set -u
prog=$1 zdvk=$2 root=$3
for t in openbox xdotool; do command -v $t >/dev/null || { echo "SKIP: $t is not installed"; exit 77; }; done
work=$(mktemp -d)
shots=${PLOT_SHOTS:-$work}
mkdir -p "$shots"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
cp "$root"/examples/brucite/brucite.pcr "$root"/examples/brucite/brucite.xy "$work"/
for i in 1 2 3 4 5; do cp "$work"/brucite.xy "$work"/brc$i.xy; done
[ -n "${DISPLAY:-}" ] || fail "no X display (run under tests/support/xvfb_run.sh)"
export HOME=$work/home ZANDROVI=$root/suite PATH=$(dirname "$zdvk"):$PATH
mkdir -p "$HOME"
for i in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1
cd "$work"
cat > sequence.txt <<'EOF'
box 1 No preferences file
menu 40033
field 1563 118 zdvk
button 1 115
button 2 115
menu 40161
button 1400 151
selector brucite.pcr
field 1407 151 brc.xy
field 1401 151 1
field 1402 151 5
field 1403 151 1
button 1 151
menu 40016
selector brc5.prf
resize 0 1000 700
EOF
echo "snapshot 0 $shots/sequence_last.png" >> sequence.txt
CARDOMEX_SCRIPT=sequence.txt "$prog" > prog.out 2>&1 &
ppid=$!
pids+=($ppid)
win=
for i in $(seq 200); do
  win=$(xdotool search --onlyvisible --name "Cardomex-2006" 2>/dev/null | head -1)
  [ -n "$win" ] && break
  sleep 0.1
done
[ -n "$win" ] || fail "no window on the screen: $(cat prog.out)"
/usr/bin/python3 -c "from PIL import ImageGrab; ImageGrab.grab().save('$shots/sequence_screen.png')"
wait $ppid || fail "exit status $?: $(cat prog.out)"
for i in 1 2 3 4 5; do [ -s brc$i.prf ] || fail "the sequence wrote no brc$i.prf: $(ls)"; done
[ -s brucite.log ] || fail "no log of the series"
# Each profile file opens in the program and is drawn.
for i in 1 2 3 4 5; do
  printf 'box 1 No preferences file\nsnapshot 0 %s\n' "$shots/brc$i.png" > open$i.txt
  CARDOMEX_SCRIPT=open$i.txt "$prog" brc$i.prf > open$i.out 2>&1 || fail "brc$i.prf: $(cat open$i.out)"
  red=$(/usr/bin/python3 - "$shots/brc$i.png" <<'PY'
import sys
import numpy as np
from PIL import Image
a = np.asarray(Image.open(sys.argv[1]).convert("RGB")).astype(int)
h, w, _ = a.shape
area = a[int(h * 0.25):int(h * 0.85), int(w * 0.16):int(w * 0.84)]
print(int(((area[:, :, 0] > 200) & (area[:, :, 1] < 80) & (area[:, :, 2] < 80)).sum()))
PY
)
  [ "$red" -gt 50 ] || fail "brc$i.prf is not drawn ($red red pixels)"
done
echo "five runs, five profile files drawn"
echo PASS
