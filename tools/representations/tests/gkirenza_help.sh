#!/usr/bin/env bash
# gkirenza's Help where no browser can show the page, and its command line:
# a box naming the page (the opener gives up at once, or ZANDROVI is not
# set); an argument that is no option is refused and writes nothing.
# Usage: gkirenza_help.sh GKIRENZA SUITE_DIR
set -euo pipefail
gkirenza="$1" suite="$2"
work="$(mktemp -d "${TMPDIR:-/tmp}/gkirenza-help.XXXXXX")"
trap 'rm -rf "$work"' EXIT
fail() { echo "gkirenza_help: $*" >&2; [ -f "$work/screen.txt" ] && cat "$work/screen.txt" >&2; exit 1; }
mkdir "$work/stubs" "$work/run"
printf '#!/bin/sh\necho "xdg-open: no method available for opening $1" >&2\nexit 3\n' > "$work/stubs/xdg-open"
chmod +x "$work/stubs/xdg-open"
run() {  # script text, then env assignments
  printf '%s\n' "$1" > "$work/steps.txt"
  shift
  status=0
  (cd "$work/run" && env "$@" HOME="$work" QT_QPA_PLATFORM=offscreen GKIRENZA_SCRIPT="$work/steps.txt" \
     PATH="$work/stubs:$PATH" timeout 60 "$gkirenza" > "$work/screen.txt" 2>&1) || status=$?
}
run "menu 40003
box 1 The help page $suite/Html/kirenza.html cannot be shown
menu 40004" ZANDROVI="$suite"
[ "$status" -eq 0 ] || fail "Help with no browser: status $status"
run "menu 40003
box 1 The help page kirenza.html cannot be shown: ZANDROVI
menu 40004" -u ZANDROVI
[ "$status" -eq 0 ] || fail "Help without ZANDROVI: status $status"
status=0
(cd "$work/run" && QT_QPA_PLATFORM=offscreen HOME="$work" "$gkirenza" --help > "$work/screen.txt" 2>&1) || status=$?
[ "$status" -eq 1 ] || fail "--help: status $status"
grep -q "^gkirenza: unknown option --help" "$work/screen.txt" || fail "--help is not named"
[ -z "$(ls -A "$work/run")" ] || fail "files written: $(ls -A "$work/run")"
exit 0
