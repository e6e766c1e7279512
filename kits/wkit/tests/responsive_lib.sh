# How soon a windowed program answers its window during a long computation,
# on a real X display (Xvfb, started by tests/support/xvfb_run.sh) under a window manager
# (openbox), driven by xdotool and timed by the kit's own trace: with
# WKIT_TRACE naming a file the kit logs "ms paint HANDLE W H" for every repaint
# of a drawing area, "ms window W H" for every repaint of a top-level window
# and "ms expose" for every window shown again.  Sourced by the tests, which
# call responsive_start first.  The answer limit is answer_limit_ms (100 ms).
answer_limit_ms=100

# responsive_start NAME: the scratch folder `work` (removed at exit, with every
# job still running), made the current folder, and the trace file `trace`.
responsive_start() {
  responsive_name="$1"
  work="$(mktemp -d "${TMPDIR:-/tmp}/$1-responsive.XXXXXX")"
  trap 'kill $(jobs -p) 2> /dev/null || true; rm -rf "$work"' EXIT
  trace="$work/trace.txt"
  cd "$work"
}

fail() { echo "$responsive_name responsive: $*" >&2; exit 1; }

# run_in DIR PLATFORM SCRIPT_VARIABLE [NAME=VALUE...] -- COMMAND [ARG...]: the
# program in $work/DIR with HOME there, its kit script $work/DIR/steps.txt,
# $work/bin first on the PATH, its screen output in DIR/screen.txt; five
# minutes at most.
run_in() {
  local dir="$1" qpa="$2" script="$3" envs=()
  shift 3
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do envs+=("$1"); shift; done
  shift
  (cd "$work/$dir" && env PATH="$work/bin:$PATH" HOME="$work/$dir" QT_QPA_PLATFORM="$qpa" \
    "$script=$work/$dir/steps.txt" "${envs[@]}" timeout 300 "$@" > screen.txt 2>&1)
}

now_ms() { date +%s%3N; }

# The time a file was last written, in ms since 1970.
file_time_ms() { stat -c %.3Y "$1" | tr -d .; }

# openbox on the display, ready when it has taken the root window.
start_window_manager() {
  openbox > "$work/openbox.log" 2>&1 &
  for _ in $(seq 1 200); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q 'window id' && return 0
    sleep 0.02
  done
  fail "openbox did not start: $(cat "$work/openbox.log")"
}

# find_window NAME_REGEX: the first visible window of that title (10 s at most).
find_window() {
  local wid=""
  for _ in $(seq 1 500); do
    wid="$(xdotool search --onlyvisible --name "$1" 2> /dev/null | head -1 || true)"
    [ -n "$wid" ] && { echo "$wid"; return 0; }
    sleep 0.02
  done
  return 1
}

# trace_after T0 KIND [NOT_SIZE [SIZE]]: the time of the first trace line of
# that kind after T0, not of size NOT_SIZE (WxH) and of size SIZE when given;
# waiting 10 s at most.
trace_after() {
  local t
  for _ in $(seq 1 2000); do
    t="$(awk -v t0="$1" -v k="$2" -v not="${3:-}" -v is="${4:-}" '
      $1 > t0 && $2 == k {
        s = (k == "paint" ? $4 "x" $5 : $3 "x" $4)
        if ((not == "" || s != not) && (is == "" || s == is)) {print $1; exit}
      }' "$trace" 2> /dev/null)"
    [ -n "$t" ] && { echo "$t"; return 0; }
    sleep 0.005
  done
  return 1
}

# last_size KIND: WxH of the last trace line of that kind (paint or window).
last_size() {
  awk -v k="$1" '$2 == k {s = (k == "paint" ? $4 "x" $5 : $3 "x" $4)} END {print s}' "$trace"
}

# A window whose least and greatest sizes are equal cannot be resized.
resizable() {
  local hints min max
  hints="$(xprop -id "$1" WM_NORMAL_HINTS 2> /dev/null)"
  min="$(sed -n 's/.*minimum size: *//p' <<< "$hints")"
  max="$(sed -n 's/.*maximum size: *//p' <<< "$hints")"
  [ -z "$min" ] || [ "$min" != "$max" ]
}

# measure_answers WID KIND [W H]: resizes the window and waits for the first
# repaint of that kind at another size (paint: a drawing area, the window made
# WxH; window: the top-level window, made 80x40 pixels larger than it is, at
# that size), then unmaps and maps it and waits for its expose.  Sets resize_ms
# (empty for a window of fixed size) and expose_ms, and answered_at, the time
# of the last answer.
measure_answers() {
  local wid=$1 kind=$2 w=${3:-} h=${4:-} before t0 t1 t2 t3 size
  resize_ms=""
  if resizable "$wid"; then
    before="$(last_size "$kind")"
    if [ "$kind" = window ]; then
      size="$(xdotool getwindowgeometry "$wid" | sed -n 's/.*Geometry: *//p')"
      w=$((${size%x*} + 80)) h=$((${size#*x} + 40))
    fi
    t0="$(now_ms)"
    xdotool windowsize "$wid" "$w" "$h"
    if [ "$kind" = window ]; then
      t1="$(trace_after "$t0" window "$before" "${w}x$h")" || fail "no repaint at ${w}x$h after the resize"
    else
      t1="$(trace_after "$t0" "$kind" "$before")" || fail "no repaint after the resize"
    fi
    resize_ms=$((t1 - t0))
  fi
  xdotool windowunmap --sync "$wid"
  t2="$(now_ms)"
  xdotool windowmap "$wid"
  t3="$(trace_after "$t2" expose)" || fail "the window was not shown again"
  expose_ms=$((t3 - t2))
  answered_at=$t3
  echo "resize answered in ${resize_ms:-(fixed size)} ms, expose in $expose_ms ms"
}

# probe_exposes PID WID: while the process PID runs, unmaps and maps the
# window every 0.2 s and times each expose (one the process did not answer
# before it ended counts until its end); sets worst_expose_ms and probes.
probe_exposes() {
  local pid=$1 wid=$2 t2 t d
  worst_expose_ms=0 probes=0
  while kill -0 "$pid" 2> /dev/null; do
    xdotool windowunmap --sync "$wid" 2> /dev/null || break
    t2="$(now_ms)"
    xdotool windowmap "$wid" 2> /dev/null || break
    while :; do
      t="$(awk -v t0="$t2" '$1 > t0 && $2 == "expose" {print $1; exit}' "$trace")"
      [ -n "$t" ] && break
      kill -0 "$pid" 2> /dev/null || { t="$(now_ms)"; break; }
      sleep 0.005
    done
    d=$((t - t2))
    [ "$d" -gt "$worst_expose_ms" ] && worst_expose_ms=$d
    probes=$((probes + 1))
    sleep 0.2
  done
  echo "$probes exposes to the end of the run, the slowest answered in $worst_expose_ms ms"
}

# check_answers: both answers, and the slowest probed expose, within the limit.
check_answers() {
  [ -z "$resize_ms" ] || [ "$resize_ms" -le "$answer_limit_ms" ] || fail "resize answered after $resize_ms ms"
  [ "$expose_ms" -le "$answer_limit_ms" ] || fail "expose answered after $expose_ms ms"
  [ "${worst_expose_ms:-0}" -le "$answer_limit_ms" ] || fail "an expose during the run answered after $worst_expose_ms ms"
}

# same_files DIR_A DIR_B FILE...: the files are byte for byte the same.
same_files() {
  local a=$1 b=$2 f
  shift 2
  for f in "$@"; do
    [ -e "$a/$f" ] || fail "no $f in $a"
    cmp -s "$a/$f" "$b/$f" || fail "$f differs from the run without events"
  done
}
