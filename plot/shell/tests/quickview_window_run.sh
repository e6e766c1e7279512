#!/bin/bash
# cardomex-2006's quick-view window under Xvfb with a real window manager
# (openbox): a folder of 999 profile files (one of them empty) listed through
# the kit's script; the scan's progress window found by xdotool while it
# runs and photographed, gone once the list is shown; the unreadable file
# named in the box, the window drawn.  PLOT_SHOTS=DIR keeps the pictures.
# Skipped (77) without Xvfb, openbox or xdotool.
set -u
prog=$1 zdvk=$2 root=$3
for t in Xvfb openbox xdotool; do command -v $t >/dev/null || { echo "SKIP: $t is not installed"; exit 77; }; done
work=$(mktemp -d)
shots=${PLOT_SHOTS:-$work}
mkdir -p "$shots" "$work/home" "$work/folder"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
[ -n "${DISPLAY:-}" ] || { echo "SKIP: no X display"; exit 77; }
cp "$root"/examples/brucite/brucite.pcr "$root"/examples/brucite/brucite.xy "$work"/
(cd "$work" && ZANDROVI="$root/suite" "$zdvk" brucite brucite.xy >/dev/null 2>&1) || fail "zdvk brucite"
# Links to one file: a long scan at no cost of disk.
for i in $(seq -w 1 998); do ln "$work/brucite.prf" "$work/folder/b$i.prf"; done
: > "$work/folder/broken.prf"
export HOME=$work/home ZANDROVI=$root/suite
source "$root/tests/support/xvfb_openbox.sh"
start_openbox
cd "$work"
cat > steps.txt <<STEPS
box 1 No preferences file
menu 40030
menu 40127
selector $work/folder
box 1 broken.prf
snapshot 1 $shots/xvfb_quickview.png
menu 40114
menu 40005
STEPS
env -u QT_QPA_PLATFORM CARDOMEX_SCRIPT=steps.txt "$prog" > prog.out 2>&1 &
ppid=$!
pids+=($ppid)
scan=
for i in $(seq 2000); do
  scan=$(xdotool search --onlyvisible --name "^Analizing directory for PRF files$" 2>/dev/null | head -1)
  [ -n "$scan" ] && break
  kill -0 $ppid 2>/dev/null || break
  sleep 0.01
done
[ -n "$scan" ] || fail "no progress window while the folder is scanned: $(cat prog.out)"
read -r coloured _ _ < <(grab "$shots/xvfb_quickview_scan.png")
for i in $(seq 600); do kill -0 $ppid 2>/dev/null || break; sleep 0.1; done
kill -0 $ppid 2>/dev/null && fail "the program did not end: $(cat prog.out)"
wait $ppid || fail "exit status: $(tail -5 prog.out)"
grep -q "^cardomex-2006: " prog.out && fail "$(grep '^cardomex-2006: ' prog.out)"
/usr/bin/python3 - "$shots" <<'PY' || fail "the pictures"
import sys
import numpy as np
from PIL import Image
a = np.asarray(Image.open(f"{sys.argv[1]}/xvfb_quickview.png").convert("RGB")).astype(int)
red = ((a[:, :, 0] > 200) & (a[:, :, 1] < 80) & (a[:, :, 2] < 80)).sum()
s = np.asarray(Image.open(f"{sys.argv[1]}/xvfb_quickview_scan.png").convert("RGB")).astype(int)
bar = ((s[:, :, 0] < 100) & (s[:, :, 1] > 100) & (s[:, :, 1] < 180) & (s[:, :, 2] > 180)).sum()
print(f"quick view: {a.shape[1]} x {a.shape[0]}, red {red}; progress bar {bar} pixels")
sys.exit(0 if red > 20 and bar > 100 else 1)
PY
echo "scan window $scan, screen $coloured coloured pixels"
echo PASS
