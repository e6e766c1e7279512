#!/usr/bin/env bash
# vesmaran's Run writes the input file only when the dialog or the file
# changed since it was opened: on the file as opened (a note the dialog does
# not keep) it runs tesvalor and leaves the file as it was.  With the dialog
# changed and the file holding something else, Run asks first; "No" leaves
# the file as it was and runs nothing, "Yes" writes it and runs tesvalor.
# Usage: vesmaran_run_asks.sh VESMARAN TESVALOR_DIR DATA_DIR
set -euo pipefail
vesmaran="$1" tesvalor_dir="$2" data="$3"
work="$(mktemp -d "${TMPDIR:-/tmp}/vesmaran-run.XXXXXX")"
trap 'rm -rf "$work"' EXIT
fail() { echo "vesmaran_run_asks: $*" >&2; [ -f "$work/screen.txt" ] && cat "$work/screen.txt" >&2; exit 1; }
cd "$work"
{ cat "$data/rutile.tkr"; printf '! my own note, kept by hand\n'; } > rutile.tkr
cp rutile.tkr before.tkr
run() {
  printf '%s\n' "$@" > steps.txt
  status=0
  HOME="$work" QT_QPA_PLATFORM=offscreen VESMARAN_SCRIPT="$work/steps.txt" PATH="$tesvalor_dir:$PATH" \
    timeout 120 "$vesmaran" > screen.txt 2>&1 || status=$?
}
run "menu 40006" "selector $work/rutile.tkr" "menu 40002" "close 1" "menu 40004"
[ "$status" -eq 0 ] || fail "Run on the file as opened: status $status"
cmp -s rutile.tkr before.tkr || fail "rutile.tkr was rewritten though nothing changed"
[ -s rutile.bvs ] || fail "tesvalor did not run on the file as opened"
rm -f rutile.bvs
run "menu 40006" "selector $work/rutile.tkr" "field 1004 101 Rutile, changed" "menu 40002" "box 2 holds something else" "menu 40004"
[ "$status" -eq 0 ] || fail "Run answered No: status $status"
cmp -s rutile.tkr before.tkr || fail "rutile.tkr was rewritten though the answer was No"
[ ! -e rutile.bvs ] || fail "tesvalor ran though the answer was No"
run "menu 40006" "selector $work/rutile.tkr" "field 1004 101 Rutile, changed" "menu 40002" "box 1 holds something else" "close 1" "menu 40004"
[ "$status" -eq 0 ] || fail "Run answered Yes: status $status"
grep -q "^Title Rutile, changed" rutile.tkr || fail "rutile.tkr was not written though the answer was Yes"
[ -s rutile.bvs ] || fail "tesvalor did not run after Yes"
exit 0
