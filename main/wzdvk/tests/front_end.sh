#!/usr/bin/env bash
# wzdvk's menu and messages offscreen on the brucite example: Load chooses
# the files and runs them, Run runs them again; a .dat data file is found by the control
# file's code and one is chosen in the data selector; Edit PCR without its editor
# and a sequential line without numbers each say what is wrong in one box; a
# missing control file is said in a box and the job then stops with its own
# message; after a series the log names this platform, the pane and the plot
# show the same Chi2 and the plot can be zoomed.
# Usage: front_end.sh WZDVK EXAMPLE_DIR
set -euo pipefail
wzdvk="$1" example="$2"
work="$(mktemp -d "${TMPDIR:-/tmp}/wzdvk-front.XXXXXX")"
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "front_end: $*" >&2; [ -f screen.txt ] && grep -v -e propagateSizeHints -e XDG_RUNTIME_DIR screen.txt >&2; exit 1; }
# wzdvk with the script in steps.txt and the given arguments; status in $status.
run() {
  status=0
  HOME="$work" QT_QPA_PLATFORM=offscreen WZDVK_SCRIPT="$work/steps.txt" timeout 60 "$wzdvk" "$@" > screen.txt 2>&1 ||
    status=$?
}
cp "$example/brucite.pcr" "$example/brucite.xy" .
cp brucite.xy brucite.dat

# Load chooses (the data file brucite.dat is found by the code) and runs; Run runs again.
cat > steps.txt <<EOF
menu 40001
selector $work/brucite.pcr
snapshot text $work/loaded.txt
menu 40003
snapshot text $work/ran.txt
menu 40004
EOF
run
[ "$status" -eq 0 ] || fail "Load and Run: status $status"
[ "$(grep -c "CYCLE:" loaded.txt)" -gt 0 ] || fail "Load did not start the run"
[ -s brucite.prf ] || fail "Load wrote no profile file"
[ "$(grep -c "CYCLE:" ran.txt)" -gt "$(grep -c "CYCLE:" loaded.txt)" ] || fail "Run did not run again"

# The data selector chooses a data file; it does not show .xy files.
cp brucite.pcr other.pcr
cp brucite.xy pattern.dat
printf 'selector %s/pattern.dat\nmenu 40004\n' "$work" > steps.txt
run other
[ "$status" -eq 0 ] || fail "data selector: status $status"
[ -s other.prf ] || fail "the run on the chosen data file wrote no profile file"
printf 'selector %s/brucite.xy\nmenu 40004\n' "$work" > steps.txt
run other
grep -q 'does not show' screen.txt || fail "the data selector showed an .xy file"

# Edit PCR without its editor says which program is missing.
printf 'menu 40007\nbox 1 ovrin, which is not installed\nmenu 40004\n' > steps.txt
PATH=/usr/bin:/bin run brucite
[ "$status" -eq 0 ] || fail "Edit PCR: status $status"

# A missing control file: its box, the data selector (cancelled), then the
# job runs and stops with its own message.
printf 'box 1 Error opening the nosuch.pcr file\nselector\nbox 1 Error opening file: nosuch.pcr\n' > steps.txt
run nosuch
[ "$status" -eq 1 ] || fail "nosuch: status $status (the job did not run and stop with its own message)"

# A sequential line without its numbers: the stop box says why.
printf 'box 1 no data file after the control-file code "brucite"\n' > steps.txt
run seq brucite
[ "$status" -eq 1 ] || fail "seq brucite: status $status"

# A series of two: the log, the Chi2 of the pane and of the plot, the zoom.
cp "$example/brucite.pcr" brucite.pcr
cp brucite.xy scan1.xy && cp brucite.xy scan2.xy
cat > steps.txt <<EOF
snapshot text $work/pane.txt
snapshot plot $work/end.svg
drag plot 0.3 0.8 0.5 0.3
snapshot plot $work/zoom.svg
menu 40004
EOF
run seq brucite scan.xy 1 2
[ "$status" -eq 0 ] || fail "series: status $status"
grep -q "(Multi_Pattern:  Linux-version - Sequential mode)" brucite.log || fail "the log does not name this platform"
pane="$(sed -n 's/.*processing scan2.xy *: Chi2 = *\([0-9.]*\).*/\1/p' pane.txt)"
plot="$(sed -n 's/.*Chi2: *\([0-9.]*\) *scan2.xy.*/\1/p' end.svg | head -1)"
[ -n "$pane" ] && [ -n "$plot" ] || fail "no Chi2 on the pane ($pane) or in the plot title ($plot)"
[ "$pane" = "$plot" ] || fail "the pane shows Chi2 $pane, the plot $plot"
! cmp -s end.svg zoom.svg || fail "the plot cannot be zoomed after the series"
exit 0
