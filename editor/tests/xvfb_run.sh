#!/bin/bash
# ovrin under Xvfb with openbox, driven by xdotool: the window opens on a
# control file, is resized, saves with Ctrl+S and closes with the window
# manager's close (Alt+F4); the run ends cleanly with the file saved and the
# settings written.  Skipped (77) when Xvfb, openbox or xdotool is missing.
# Usage: xvfb_run.sh OVRIN FIXTURE.pcr
set -u
ovrin=$1 fixture=$2
for p in Xvfb openbox xdotool; do command -v "$p" >/dev/null || { echo "no $p"; exit 77; }; done
work=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*"; cat "$work/out.txt" 2>/dev/null; exit 1; }
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$work/display")" HOME="$work"
unset QT_QPA_PLATFORM
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 0.5
cp "$fixture" "$work/nacl.pcr"
cd "$work"
"$ovrin" nacl.pcr > out.txt 2>&1 &
editor=$!
win=$(timeout 20 xdotool search --sync --name "Editor of PCR Files" | head -1) || fail "no main window"
xdotool windowactivate --sync "$win" 2>/dev/null || true
xdotool windowsize --sync "$win" 900 500 || fail "resize"
sleep 0.3
xdotool key --window "$win" --clearmodifiers ctrl+s
for _ in $(seq 50); do grep -q "Current global Chi2" nacl.pcr && break; sleep 0.1; done
grep -q "Current global Chi2" nacl.pcr || fail "Ctrl+S did not save the file through the writer"
xdotool key --window "$win" --clearmodifiers alt+F4
for _ in $(seq 300); do kill -0 "$editor" 2>/dev/null || break; sleep 0.1; done
kill -0 "$editor" 2>/dev/null && fail "the editor did not end on the close request"
wait "$editor" || fail "the editor ended with status $?"
[ -s .qmx/ovrin.set ] || fail "no settings file written at exit"
exit 0
