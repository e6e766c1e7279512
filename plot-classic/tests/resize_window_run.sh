#!/bin/bash
# cardomex under Xvfb with openbox, driven by xdotool: brucite.prf (written
# by zdvk) in titles and file names of larger fonts, the window made large,
# then 1024x768 and 800x600: at each size the main title lies inside the
# window (not cut at both ends) and the file-names block inside the frame,
# as a plot drawn at that size has them.  Then brucite.xy from the command
# line: its whole title line.  CARDOMEX_SHOTS=DIR
# keeps the pictures.  Skipped (77) without Xvfb, openbox or xdotool.
set -u
prog=$1 zdvk=$2 root=$3
. "$(dirname "$0")/xvfb_lib.sh"
cd "$work"
cat > "$CARDOMEX/cardomex.set" <<'EOF'
[TEXT FONTS]    Typeface               point     italic  underline  strikeout       bold
 main title   :  Times New Roman           24          F          F          F          T
 X legend     :  Times New Roman           14          T          F          F          T
 Y legend     :  Times New Roman           14          T          F          F          T
 X graduations:  Times New Roman           12          F          F          F          F
 Y graduations:  Times New Roman           12          F          F          F          F
 file name    :  Courier                   14          F          F          F          F
 (hkl) indices:  Times New Roman           10          F          F          F          F
 dialog boxes :  Times New Roman           12          F          F          F          F
EOF
open_main_window brucite.prf
# check_layout FILE: the title band above the frame keeps clear of both
# sides of the window; nothing of the file names (in the curves' colours)
# lies right of the frame.
check_layout() {
  eval "$(xdotool getwindowgeometry --shell "$win")"
  /usr/bin/python3 - "$1" "$X" "$Y" "$WIDTH" "$HEIGHT" <<'PY'
import sys
from PIL import Image
import numpy as np
x, y, w, h = (int(v) for v in sys.argv[2:6])
a = np.asarray(Image.open(sys.argv[1]).convert("RGB")).astype(int)[y:y + h, x:x + w]
screen = (np.abs(a - (166, 202, 240)).sum(axis=2) < 30)
area = np.nonzero(screen.mean(axis=1) > 0.3)[0]  # the drawing area's rows: the screen colour
a = a[area[0]:area[-1] + 1]
h = a.shape[0]
dark = a.sum(axis=2) < 200
cols = dark.sum(axis=0)
left = int(np.argmax(cols[:w // 2]))
right = w // 2 + int(np.argmax(cols[w // 2:]))
while right + 1 < w and cols[right + 1] > cols[right] // 2:  # the frame's line may be a few pixels thick
    right += 1
rows = dark[:, left + 5:right - 5].sum(axis=1)
top = int(np.argmax(rows[:h // 2]))
while top > 0 and rows[top - 1] > rows[top] // 2:
    top -= 1
bottom_of_line = top
while rows[bottom_of_line + 1] > rows[top] // 2:
    bottom_of_line += 1
xs = np.nonzero(dark[:top - 2].any(axis=0))[0]
problems = []
if xs.size == 0:
    problems.append("no title above the frame")
elif xs[0] <= 2 or xs[-1] >= w - 3:
    problems.append(f"the title runs off the window ({xs[0]}..{xs[-1]} of {w})")
ink = dark | (a.max(axis=2) - a.min(axis=2) > 90)
beyond = ink[bottom_of_line + 3:top + (h - top) // 3, right + 3:]
if beyond.sum() > 0:
    problems.append(f"{int(beyond.sum())} pixels of the file names right of the frame")
print("; ".join(problems) if problems else "ok")
PY
}
for size in "1900 1150" "1024 768" "800 600"; do
  xdotool windowsize --sync "$win" $size
  shot="$shots/resize_${size/ /x}.png"
  for try in 1 2 3 4 5 6; do  # the new picture within three seconds
    sleep 0.5
    grab "$shot" >/dev/null
    verdict=$(check_layout "$shot")
    [ "$verdict" = ok ] && break
  done
  [ "$verdict" = ok ] || fail "at ${size/ /x}: $verdict"
done
kill -0 $ppid 2>/dev/null || fail "the program ended: $(cat prog.out)"
kill $ppid
# The title line of an XY file, keyword and all: the plot's title, kept in
# the plot file saved from the File menu.
printf 'menu 126\nselector %s\nbox 1 xy.PGF file has been created\nclose 0\nbox 1 Do you really want to quit\n' \
  "$work/xy" > s.script
CARDOMEX_SCRIPT=$work/s.script QT_QPA_PLATFORM=offscreen "$prog" brucite.xy > prog2.out 2>&1 || fail "brucite.xy: $(cat prog2.out)"
title=$(grep "^# MAIN LEGEND TEXT" xy.PGF)
[ "$title" = "# MAIN LEGEND TEXT: TITLE Brucite Mg(OH)2, X-ray powder pattern, Cu K-alpha1/K-alpha2" ] || fail "title: $title"
echo PASS
