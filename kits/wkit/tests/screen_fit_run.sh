#!/bin/bash
# Each windowed program started with no argument on an X server of its own
# with openbox, at 1024x768 and 1600x1000: every window it shows lies, frame
# included, inside the screen, and none is cut to a sliver.
#   screen_fit_run.sh SUITE_DIR PROGRAM...
set -u
suite=$1
shift
for tool in Xvfb openbox xdotool xwininfo xprop; do
  command -v $tool > /dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
server=
wm=
cleanup() {
  [ -n "$wm" ] && kill "$wm" 2> /dev/null
  [ -n "$server" ] && kill "$server" 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

try_display() {  # try_display WxH: sets DISPLAY, server and wm; false when either does not come up
  : > "$work/display"
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3> "$work/display" 2> "$work/xvfb.log" &
  server=$!
  # the display number whole, then a server that answers, before openbox
  for _ in $(seq 600); do grep -q '^[0-9][0-9]*$' "$work/display" 2> /dev/null && break; sleep 0.05; done
  grep -q '^[0-9][0-9]*$' "$work/display" 2> /dev/null || return 1
  export DISPLAY=":$(head -1 "$work/display")"
  for _ in $(seq 200); do xprop -root > /dev/null 2>&1 && break; sleep 0.05; done
  openbox > "$work/openbox.log" 2>&1 &
  wm=$!
  for _ in $(seq 300); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q 'window id' && return 0
    sleep 0.05
  done
  return 1
}

start_display() {  # start_display WxH: a server and openbox, three tries
  for _ in 1 2 3; do
    try_display "$1" && return 0
    stop_display
  done
  echo "no X server with openbox: $(cat "$work/xvfb.log") $(cat "$work/openbox.log" 2> /dev/null)"
  exit 1
}

stop_display() {
  kill "$wm" "$server" 2> /dev/null
  wait "$wm" "$server" 2> /dev/null
  wm= server=
}

value() { sed -n "s/^ *$1: *//p" | head -1; }

# check_windows NAME PID W H: every visible window of the process.
check_windows() {
  local name=$1 pid=$2 sw=$3 sh=$4 ids id info x y w h ext l r t b
  ids=$(xdotool search --onlyvisible --pid "$pid" 2> /dev/null)
  [ -n "$ids" ] || { fail "$name at ${sw}x$sh: no window shown"; return; }
  for id in $ids; do
    info=$(xwininfo -id "$id" 2> /dev/null) || continue
    x=$(value "Absolute upper-left X" <<< "$info")
    y=$(value "Absolute upper-left Y" <<< "$info")
    w=$(value "Width" <<< "$info")
    h=$(value "Height" <<< "$info")
    [ "$w" -le 1 ] && [ "$h" -le 1 ] && continue  # an unmapped helper window
    ext=$(xprop -id "$id" _NET_FRAME_EXTENTS 2> /dev/null | sed -n 's/.*= *//p' | tr -d ' ')
    IFS=, read -r l r t b <<< "${ext:-0,0,0,0}"
    if [ $((x - l)) -lt 0 ] || [ $((y - t)) -lt 0 ] || [ $((x + w + r)) -gt "$sw" ] || [ $((y + h + b)) -gt "$sh" ]; then
      fail "$name at ${sw}x$sh: window $id at $x,$y size ${w}x$h (frame $l,$r,$t,$b) is not inside the screen"
    fi
    if [ "$w" -lt 150 ] || [ "$h" -lt 60 ]; then
      fail "$name at ${sw}x$sh: window $id is only ${w}x$h"
    fi
  done
}

for size in 1024x768 1600x1000; do
  start_display "$size"
  sw=${size%x*}
  sh=${size#*x}
  for program in "$@"; do
    name=$(basename "$program")
    dir="$work/$name-$size"
    mkdir -p "$dir/home"
    (cd "$dir" && HOME="$dir/home" ZANDROVI="$suite" exec "$program" > "$dir/out.txt" 2>&1) &
    pid=$!
    for _ in $(seq 200); do
      xdotool search --onlyvisible --pid "$pid" > /dev/null 2>&1 && break
      kill -0 "$pid" 2> /dev/null || break
      sleep 0.05
    done
    sleep 1.5  # the kit fits a window again once openbox has framed it
    if kill -0 "$pid" 2> /dev/null; then
      check_windows "$name" "$pid" "$sw" "$sh"
      kill "$pid" 2> /dev/null
    else
      fail "$name at $size ended at once: $(head -5 "$dir/out.txt")"
    fi
    wait "$pid" 2> /dev/null
  done
  stop_display
done
[ "$failures" -eq 0 ] || exit 1
echo "every window inside the screen at 1024x768 and 1600x1000 ($# programs)"
