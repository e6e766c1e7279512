#!/usr/bin/env bash
# wzdvk started with no argument on the job remembered from another folder:
# Run with no data file for it asks for one, and when none is chosen says so
# in one box and leaves that folder's files as they were; with its data
# file there Run runs it in that folder.
# Usage: remembered_job.sh WZDVK EXAMPLE_DIR
set -euo pipefail
wzdvk="$1" example="$2"
work="$(mktemp -d "${TMPDIR:-/tmp}/wzdvk-remembered.XXXXXX")"
trap 'rm -rf "$work"' EXIT
fail() { echo "remembered_job: $*" >&2; [ -f "$work/screen.txt" ] && cat "$work/screen.txt" >&2; exit 1; }
mkdir "$work/other" "$work/here"
cp "$example/brucite.pcr" "$work/other/"
printf 'earlier listing\n' > "$work/other/brucite.out"
printf 'earlier summary\n' > "$work/other/brucite.sum"
printf '%s\nbrucite\n' "$work/other/" > "$work/.zandrovi_dir"
run() {
  status=0
  (cd "$work/here" && HOME="$work" QT_QPA_PLATFORM=offscreen WZDVK_SCRIPT="$work/steps.txt" timeout 60 "$wzdvk" \
     > "$work/screen.txt" 2>&1) || status=$?
}
# No data file: the selector is cancelled, one box, no run.
printf 'menu 40003\nselector\nbox 1 No data file for brucite.pcr\nmenu 40004\n' > "$work/steps.txt"
run
[ "$status" -eq 0 ] || fail "Run without a data file: status $status"
[ "$(cat "$work/other/brucite.out")" = "earlier listing" ] || fail "brucite.out was rewritten"
[ "$(cat "$work/other/brucite.sum")" = "earlier summary" ] || fail "brucite.sum was rewritten"
[ -z "$(ls "$work/here")" ] || fail "files written in the start folder: $(ls "$work/here")"
# A remembered folder that is gone: one box, and a job of the same code in
# the start folder is not run in its place.
printf '%s\nbrucite\n' "$work/gone/" > "$work/.zandrovi_dir"
cp "$example/brucite.pcr" "$work/here/" && cp "$example/brucite.xy" "$work/here/brucite.dat"
printf 'menu 40003\nbox 1 cannot be entered\nmenu 40004\n' > "$work/steps.txt"
run
[ "$status" -eq 0 ] || fail "Run in a folder that is gone: status $status"
[ ! -e "$work/here/brucite.out" ] || fail "the start folder's brucite ran in place of the remembered one"
rm "$work/here/brucite.pcr" "$work/here/brucite.dat"
printf '%s\nbrucite\n' "$work/other/" > "$work/.zandrovi_dir"
# With the data file beside it the remembered job runs there.
cp "$example/brucite.xy" "$work/other/brucite.dat"
printf 'menu 40003\nmenu 40004\n' > "$work/steps.txt"
run
[ "$status" -eq 0 ] || fail "Run with the data file: status $status"
[ -s "$work/other/brucite.prf" ] || fail "the remembered job wrote no profile file"
grep -q "earlier summary" "$work/other/brucite.sum" && fail "the run left the earlier summary"
exit 0
