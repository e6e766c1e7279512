# A windowed program's run on a real X display: Xvfb with the openbox window
# manager, driven by xdotool, the screen photographed with PIL.  Sourced by
# the tests, which define fail() and the array `pids` (killed by their
# cleanup).  Exits 77 (skipped) when Xvfb, openbox or xdotool is missing.
for t in Xvfb openbox xdotool; do command -v $t >/dev/null || { echo "SKIP: $t is not installed"; exit 77; }; done

# start_xvfb_openbox FIRST LAST: Xvfb on a free display between FIRST and
# LAST (1280x1024x24), DISPLAY exported, openbox started on it.
start_xvfb_openbox() {
  local disp= n
  for n in $(seq "$1" "$2"); do [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || { disp=$n; break; }; done
  [ -n "$disp" ] || fail "no free display"
  Xvfb :$disp -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  export DISPLAY=:$disp
  for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
  openbox >/dev/null 2>&1 &
  pids+=($!)
  sleep 1
}

# grab FILE: the screen as PNG; prints the pixels that are neither black nor
# white, the red ones, and the spread (standard deviation) of the red rows.
grab() {
  /usr/bin/python3 - "$1" <<'PY'
import sys
from PIL import ImageGrab
import numpy as np
im = ImageGrab.grab()
im.save(sys.argv[1])
a = np.asarray(im.convert("RGB")).astype(int)
s = a.sum(axis=2)
mask = (a[:, :, 0] > 200) & (a[:, :, 1] < 80) & (a[:, :, 2] < 80)
rows = np.where(mask)[0]
spread = int(rows.std()) if rows.size else 0
print(int(((s > 60) & (s < 700)).sum()), int(mask.sum()), spread)
PY
}

# find_window NAME: a visible window of that name, waiting up to 20 s.
find_window() {
  local w=
  for _ in $(seq 200); do
    w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)
    [ -n "$w" ] && break
    sleep 0.1
  done
  echo "$w"
}
