#!/usr/bin/env bash
# Every program of the suite run with an argument that begins with '-' and
# is none of its options: it ends with a failure status and a line naming
# the argument, having created no file (no window, no prompt waited for).
# Usage: unknown_option.sh PROGRAM...
set -uo pipefail
work="$(mktemp -d "${TMPDIR:-/tmp}/unknown-option.XXXXXX")"
trap 'rm -rf "$work"' EXIT
failed=0
for program in "$@"; do
  name="$(basename "$program")"
  dir="$work/$name"
  mkdir -p "$dir/run"
  status=0
  (cd "$dir/run" && HOME="$dir/run" QT_QPA_PLATFORM=offscreen timeout 30 "$program" --no-such-option \
     < /dev/null > "$dir/screen.txt" 2>&1) || status=$?
  if [ "$status" -eq 0 ] || [ "$status" -eq 124 ]; then
    echo "$name: status $status for --no-such-option"; failed=1
  fi
  if ! grep -q -- "--no-such-option" "$dir/screen.txt"; then
    echo "$name: the refusal does not name the argument: $(head -c 400 "$dir/screen.txt")"; failed=1
  fi
  if [ -n "$(ls -A "$dir/run")" ]; then
    echo "$name: files created: $(ls -A "$dir/run" | tr '\n' ' ')"; failed=1
  fi
done
exit "$failed"
