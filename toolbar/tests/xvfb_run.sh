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
for program in cardomex-2006 ovrin vesmaran gkirenza sorvinel tandimor lumidor; do
  found=""
  for _ in $(seq 100); do
    for w in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
      pid=$(xdotool getwindowpid "$w" 2>/dev/null) || continue
      [ "$(cat /proc/"$pid"/comm 2>/dev/null)" = "${program:0:15}" ] && { found=$pid; break; }
    done
    [ -n "$found" ] && break
    sleep 0.1
  done
  [ -n "$found" ] || fail "no window of $program on the display"
  started+=("$found")
done
for p in "${started[@]}"; do kill "$p" 2>/dev/null; done
# The toolbar alone: resized, closed by the window manager, the question answered Yes.
"$kvzq" brucite.pcr >> "$work/out.txt" 2>&1 &
bar=$!
pids+=($bar)
win=$(timeout 20 xdotool search --sync --onlyvisible --name "Zandrovi Suite ToolBar" | head -1) || fail "no toolbar window"
xdotool windowactivate --sync "$win" 2>/dev/null || true
xdotool windowsize --sync "$win" 900 120 2>/dev/null || true
sleep 0.3
kill -0 "$bar" 2>/dev/null || fail "the toolbar ended on a resize"
xdotool key --window "$win" --clearmodifiers alt+F4
box=$(timeout 20 xdotool search --sync --onlyvisible --name "^Exit$" | head -1) || fail "no close question"
xdotool windowactivate --sync "$box" 2>/dev/null || true
xdotool key --window "$box" --clearmodifiers Return
for _ in $(seq 100); do kill -0 "$bar" 2>/dev/null || break; sleep 0.1; done
kill -0 "$bar" 2>/dev/null && fail "the toolbar did not end after Yes"
wait "$bar" || fail "the toolbar ended with status $?"
grep -q "LastDirectory = $work/job" "$work/.qmx/kvzq.set" || fail "the settings were not written at the end"
# While it waits for a run of the main program (a stand-in that takes eight
# seconds) the toolbar shows its window again after an unmap (the kit's trace).
mkdir -p "$work/slow"
printf '#!/bin/bash\nsleep 4\n' > "$work/slow/wzdvk"
chmod +x "$work/slow/wzdvk"
printf 'menu 40104\nselector %s\nmenu 40009\n' "$work/job/brucite.xy" > "$work/wait_steps.txt"
PATH="$work/slow:$PATH" KVZQ_SCRIPT="$work/wait_steps.txt" WKIT_TRACE="$work/trace.txt" "$kvzq" brucite.pcr \
  >> "$work/out.txt" 2>&1 &
bar=$!
pids+=($bar)
win=$(timeout 20 xdotool search --sync --onlyvisible --name "Zandrovi Suite ToolBar" | head -1) || fail "no toolbar window for the run"
for _ in $(seq 100); do pgrep -f "$work/slow/wzdvk" >/dev/null && break; sleep 0.05; done
pgrep -f "$work/slow/wzdvk" >/dev/null || fail "the main program was not started"
sleep 0.5
t0=$(date +%s%3N)
xdotool windowunmap --sync "$win" 2>/dev/null || true
xdotool windowmap "$win" 2>/dev/null || true
repainted=""
for _ in $(seq 100); do
  repainted="$(awk -v t0="$t0" '$1 > t0 && $2 == "expose" {print $1; exit}' "$work/trace.txt")"
  [ -n "$repainted" ] && break
  sleep 0.02
done
pgrep -f "$work/slow/wzdvk" >/dev/null || fail "the run ended before the window was shown again: the toolbar did not answer while it waited"
[ -n "$repainted" ] || { tail -5 "$work/trace.txt"; fail "the toolbar did not repaint while it waited for the main program"; }
wait "$bar" || fail "the toolbar ended with status $? after the waited run"
if [ -n "${KVZQ_PICTURES:-}" ]; then cp "$work/kvzq.png" "$KVZQ_PICTURES/kvzq_xvfb.png"; fi
exit 0
