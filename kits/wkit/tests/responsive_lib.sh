# How soon a windowed program answers its window during a long computation,
# on a real X display (Xvfb, started by tests/support/xvfb_run.sh) under a window manager
# (openbox), driven by xdotool and timed by the kit's own trace: with
# WKIT_TRACE naming a file the kit logs "ms paint HANDLE W H" for every repaint
# of a drawing area, "ms window W H" for every repaint of a top-level window
# and "ms expose" for every window shown again.  Sourced by the tests, which
# call responsive_start first and watch_program once the program runs.  What
# is checked is the order of events: each answer comes while the program
# computes, before its results; the times are reported, never a limit, and
# every wait lasts as long as the program runs (the test's own timeout bounds it).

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

# watch_program PID: the program under test; the waits below end with it.
watch_program() { watched_pid="$1"; }
running() { [ -z "${watched_pid:-}" ] || kill -0 "$watched_pid" 2> /dev/null; }

# hold_program NAME PROGRAM: $work/bin/NAME, a stand-in that holds PROGRAM
# until release_program (or until the scratch folder is gone), so that the
# window is served while the program under test waits for it, whatever it
# computes.  $work/held appears once the stand-in holds; hold_again makes
# the next start hold again.
hold_program() {
  mkdir -p "$work/bin"
  printf '#!/bin/sh\ntouch "%s/held"\nwhile [ ! -e "%s/release" ] && [ -d "%s" ]; do sleep 0.02; done\nexec "%s" "$@"\n' \
    "$work" "$work" "$work" "$2" > "$work/bin/$1"
  chmod +x "$work/bin/$1"
}
release_program() { touch "$work/release"; }
hold_again() { rm -f "$work/release" "$work/held"; }

# until_held: waits for the stand-in to hold its program.
until_held() {
  while [ ! -e "$work/held" ] && running; do sleep 0.02; done
  [ -e "$work/held" ] || fail "the program ended before it started the held one"
}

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
  local wm=$!
  while kill -0 "$wm" 2> /dev/null; do
    xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q 'window id' && return 0
    sleep 0.02
  done
  fail "openbox did not start: $(cat "$work/openbox.log")"
}

# find_window NAME_REGEX: the first visible window of that title, waited for
# while the watched program runs.
find_window() {
  local wid="" more=1
  while [ $more = 1 ]; do
    running || more=0
    wid="$(xdotool search --onlyvisible --name "$1" 2> /dev/null | head -1 || true)"
    [ -n "$wid" ] && { echo "$wid"; return 0; }
    sleep 0.02
  done
  return 1
}

# trace_after T0 KIND [NOT_SIZE [SIZE]]: the time of the first trace line of
# that kind after T0, not of size NOT_SIZE (WxH) and of size SIZE when given;
# waited for while the watched program runs.
trace_after() {
  local t more=1
  while [ $more = 1 ]; do
    running || more=0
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
      t1="$(trace_after "$t0" window "$before" "${w}x$h")" || fail "the program ended before it repainted at ${w}x$h after the resize"
    else
      t1="$(trace_after "$t0" "$kind" "$before")" || fail "the program ended before it repainted after the resize"
    fi
    resize_ms=$((t1 - t0))
  fi
  xdotool windowunmap --sync "$wid"
  t2="$(now_ms)"
  xdotool windowmap "$wid"
  t3="$(trace_after "$t2" expose)" || fail "the program ended before it showed the window again"
  expose_ms=$((t3 - t2))
  answered_at=$t3
  echo "resize answered in ${resize_ms:-(fixed size)} ms, expose in $expose_ms ms"
}

# probe_exposes PID WID: while the process PID runs, unmaps and maps the
# window every 0.2 s and times each expose (one the process did not answer
# before it ended counts until its end); sets worst_expose_ms and probes, a
# report of how the program answered to its end.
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

# answered_before FILE WHAT: the answers of measure_answers came before the
# program wrote FILE, its result: while it computed, not at its end.
answered_before() {
  [ -e "$1" ] || fail "no $1"
  [ "$(file_time_ms "$1")" -gt "$answered_at" ] || fail "$2 before the events were answered"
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
