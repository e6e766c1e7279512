#!/usr/bin/env bash
# wzdvk's sequential command line on two copies of the brucite pattern: the
# starting control file is kept as CODE_init_save.pcr, the first run's
# profile file is copied under its data file's name, and every line of the
# runs goes to CODE.log.  Usage: sequential_series.sh WZDVK EXAMPLE_DIR
set -euo pipefail
wzdvk="$1" example="$2"
work="$(mktemp -d "${TMPDIR:-/tmp}/wzdvk-seq.XXXXXX")"
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$example/brucite.pcr" . && cp "$example/brucite.xy" scan1.xy && cp scan1.xy scan2.xy
cp brucite.pcr start.pcr
# Both runs refine; the script then leaves the program.
printf 'menu 40004\n' > steps.txt
status=0
HOME="$work" QT_QPA_PLATFORM=offscreen WZDVK_SCRIPT="$work/steps.txt" "$wzdvk" seq brucite scan.xy 1 2 y > screen.txt 2>&1 || status=$?
fail() { echo "sequential_series: $*" >&2; cat screen.txt >&2; exit 1; }
[ "$status" -eq 0 ] || fail "wzdvk ended with status $status"
cmp -s start.pcr brucite_init_save.pcr || fail "the starting control file was not kept"
[ -s scan1.prf ] || fail "no scan1.prf"
[ -s scan2.prf ] || fail "no scan2.prf (the second run starts from the control file the first one wrote)"
grep -q "CYCLE: 1" brucite.log || fail "the log lacks the runs' lines"
! grep -q "CYCLE:" screen.txt || fail "run lines reached the terminal"
