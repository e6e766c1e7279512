#!/usr/bin/env bash
# Runs a command on an X display of its own.  Xvfb chooses the display number
# itself (-displayfd) and holds it from the moment it is chosen, so runs side
# by side never pick the same number or connect to each other's server (the
# -a of xvfb-run looks for a free number and starts the server apart, a race).
# Usage: xvfb_run.sh [-s "SERVER ARGUMENTS"] COMMAND [ARGUMENT...]
set -uo pipefail
server="-screen 0 1280x1024x24"
if [ "${1:-}" = "-s" ]; then server="$2"; shift 2; fi
[ $# -gt 0 ] || { echo "usage: xvfb_run.sh [-s SERVER_ARGS] COMMAND [ARGS]" >&2; exit 2; }
dir="$(mktemp -d "${TMPDIR:-/tmp}/xvfb-run.XXXXXX")"
# shellcheck disable=SC2086
Xvfb -displayfd 3 $server -nolisten tcp 3> "$dir/display" > "$dir/log" 2>&1 &
xvfb=$!
cleanup() { kill "$xvfb" 2> /dev/null; wait "$xvfb" 2> /dev/null; rm -rf "$dir"; }
trap cleanup EXIT
# The number is written once the server takes connections.
for _ in $(seq 1 1500); do
  grep -q '^[0-9][0-9]*$' "$dir/display" 2> /dev/null && break
  kill -0 "$xvfb" 2> /dev/null || break
  sleep 0.02
done
grep -q '^[0-9][0-9]*$' "$dir/display" 2> /dev/null || { echo "xvfb_run: Xvfb did not start: $(cat "$dir/log")" >&2; exit 1; }
DISPLAY=":$(head -1 "$dir/display")" "$@"
