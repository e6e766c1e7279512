#!/bin/bash
# kvzq under Xvfb with openbox, on a copy of the brucite example: its script
# runs the windowed main program on the current code (the data file chosen in
# the selector), after which the newer plotting program opens on the run's
# profile, then starts the windowed programs of the suite from their menu
# items; each must show a window of its own on the display.  Then kvzq alone,
# driven by xdotool: its window is found, resized, closed through the window
# manager and the close question answered; the settings are written.
# Skipped (77) when Xvfb, openbox or xdotool is missing.
# Usage: xvfb_run.sh KVZQ SUITE_DIR EXAMPLE_DIR PROGRAM...
set -u
kvzq=$1 suite=$2 example=$3
shift 3
for p in Xvfb openbox xdotool; do command -v "$p" >/dev/null || { echo "no $p"; exit 77; }; done
work=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*"; cat "$work/out.txt" 2>/dev/null; exit 1; }
# until_window PID TITLE: the first visible window of that title, waited for
# while the process PID runs.
until_window() {
  local w="" more=1
  while [ $more = 1 ]; do
    kill -0 "$1" 2>/dev/null || more=0
    w=$(xdotool search --onlyvisible --name "$2" 2>/dev/null | head -1)
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.05
  done
  return 1
}
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$work/display")" HOME="$work" ZANDROVI="$suite"
unset QT_QPA_PLATFORM
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 0.5
# The suite's programs on the PATH, found by name as a user's installation has them.
path="$PATH"
for p in "$@"; do path="$(dirname "$p"):$path"; done
export PATH="$path"
mkdir -p "$work/.qmx" "$work/job"
printf 'r_cdmx2006    !Run Cardomex -2006 after Zandrovi\n' > "$work/.qmx/kvzq.set"
cp "$example"/* "$work/job/"
cd "$work/job"
# The main program ends by itself once its job is done.
printf 'menu 40004\n' > "$work/wzdvk_steps.txt"
export WZDVK_SCRIPT="$work/wzdvk_steps.txt"
cat > "$work/steps.txt" <<S
snapshot 0 $work/kvzq.png
menu 40104
selector $work/job/brucite.xy
menu 40103
menu 40101
menu 40110
menu 40007
menu 40105
menu 40107
menu 40009
S
KVZQ_SCRIPT="$work/steps.txt" timeout 300 "$kvzq" brucite.pcr > "$work/out.txt" 2>&1 || fail "the scripted run ended with $?"
[ -s brucite.prf ] || fail "the main program wrote no profile file"
[ -s "$work/kvzq.png" ] || fail "no picture of the toolbar"
unset WZDVK_SCRIPT
# Every started windowed program shows its window; they are closed by their process number.
started=()
# Each is waited for as long as a process of that name runs (the test's own
# timeout bounds the wait), never for a fixed time.
for program in cardomex-2006 ovrin vesmaran gkirenza sorvinel tandimor lumidor; do
  found="" alive=1
  while [ -z "$found" ] && [ $alive = 1 ]; do
    pgrep -x "${program:0:15}" >/dev/null || alive=0
    for w in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
      pid=$(xdotool getwindowpid "$w" 2>/dev/null) || continue
      [ "$(cat /proc/"$pid"/comm 2>/dev/null)" = "${program:0:15}" ] && { found=$pid; break; }
    done
    [ -n "$found" ] || sleep 0.1
  done
  [ -n "$found" ] || fail "no window of $program on the display (the program ended or never started)"
  started+=("$found")
done
for p in "${started[@]}"; do kill "$p" 2>/dev/null; done
# The toolbar alone: resized, closed by the window manager, the question answered Yes.
"$kvzq" brucite.pcr >> "$work/out.txt" 2>&1 &
bar=$!
pids+=($bar)
win=$(until_window "$bar" "Zandrovi Suite ToolBar") || fail "the toolbar ended before it showed its window"
timeout 10 xdotool windowactivate --sync "$win" 2>/dev/null || true
timeout 10 xdotool windowsize --sync "$win" 900 120 2>/dev/null || true
sleep 0.3  # room for a fault on the resize to show
kill -0 "$bar" 2>/dev/null || fail "the toolbar ended on a resize"
xdotool key --window "$win" --clearmodifiers alt+F4
box=$(until_window "$bar" "^Exit$") || fail "the toolbar ended without the close question"
timeout 10 xdotool windowactivate --sync "$box" 2>/dev/null || true
xdotool key --window "$box" --clearmodifiers Return
# Its end is the event waited for: a toolbar that stays up after Yes is
# ended by the test's timeout.
wait "$bar" || fail "the toolbar ended with status $?"
grep -q "LastDirectory = $work/job" "$work/.qmx/kvzq.set" || fail "the settings were not written at the end"
# While it waits for a run of the main program (a stand-in that runs until the
# test has seen the window again) the toolbar shows its window again after an
# unmap (the kit's trace).
mkdir -p "$work/slow"
printf '#!/bin/bash\ntouch "%s/held"\nwhile [ ! -e "%s/release" ] && [ -d "%s" ]; do sleep 0.02; done\n' \
  "$work" "$work" "$work" > "$work/slow/wzdvk"
chmod +x "$work/slow/wzdvk"
printf 'menu 40104\nselector %s\nmenu 40009\n' "$work/job/brucite.xy" > "$work/wait_steps.txt"
PATH="$work/slow:$PATH" KVZQ_SCRIPT="$work/wait_steps.txt" WKIT_TRACE="$work/trace.txt" "$kvzq" brucite.pcr \
  >> "$work/out.txt" 2>&1 &
bar=$!
pids+=($bar)
win=$(until_window "$bar" "Zandrovi Suite ToolBar") || fail "the toolbar ended before it showed its window for the run"
while [ ! -e "$work/held" ] && kill -0 "$bar" 2>/dev/null; do sleep 0.05; done
[ -e "$work/held" ] || fail "the main program was not started"
t0=$(date +%s%3N)
timeout 10 xdotool windowunmap --sync "$win" 2>/dev/null || true
xdotool windowmap "$win" 2>/dev/null || true
# The main program runs until the window is shown again; the toolbar that
# does not answer while it waits leaves the test to its timeout.
repainted=""
while [ -z "$repainted" ] && kill -0 "$bar" 2>/dev/null; do
  repainted="$(awk -v t0="$t0" '$1 > t0 && $2 == "expose" {print $1; exit}' "$work/trace.txt")"
  [ -n "$repainted" ] || sleep 0.02
done
[ -n "$repainted" ] || { tail -5 "$work/trace.txt"; fail "the toolbar ended before it repainted while it waited for the main program"; }
touch "$work/release"
wait "$bar" || fail "the toolbar ended with status $? after the waited run"
if [ -n "${KVZQ_PICTURES:-}" ]; then cp "$work/kvzq.png" "$KVZQ_PICTURES/kvzq_xvfb.png"; fi
exit 0
