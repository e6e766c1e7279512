#!/usr/bin/env bash
# wzdvk while a job runs, offscreen, on a slow copy of the zn2dobdc atoms job
# (NCY 300, Eps 0.01, Ls2 -4): the stop file's FINISH ends the cycles within
# one cycle of the request and the final files are written; STOP shows its
# box and ends; a stop file older than the job is ignored; the window is
# painted between cycles and its close box acts as FINISH; the menu is
# disabled during the run.  Usage: during_run.sh WZDVK EXAMPLE_DIR
set -euo pipefail
wzdvk="$1" example="$2"
work="$(mktemp -d "${TMPDIR:-/tmp}/wzdvk-run.XXXXXX")"
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
cd "$work"
mkdir suite
fail() { echo "during_run: $*" >&2; [ -f screen.txt ] && grep -v -e propagateSizeHints -e XDG_RUNTIME_DIR screen.txt >&2; exit 1; }
# The slow copy, fresh before every run (a run rewrites its control file).
/usr/bin/python3 - "$example/zn2dobdc_atoms.pcr" > start.pcr <<'EOF'
import sys
lines = open(sys.argv[1]).read().split("\n")
for i, l in enumerate(lines):
    if l.startswith("!NCY"):
        f = lines[i + 1].split()
        f[0], f[1] = "300", "0.01"
        lines[i + 1] = " " + "  ".join(f)
    if l.startswith("!Ipr"):
        f = lines[i + 1].split()
        f[6] = "-4"
        lines[i + 1] = "".join("%4s" % x for x in f)
sys.stdout.write("\n".join(lines))
EOF
cp "$example/zn2dobdc.dat" slow.dat
fresh() { rm -f slow.out slow.sum slow.prf slow.new suite/zandrovi.tmp pane.txt; cp start.pcr slow.pcr; }
# The listing: during the run it is written beside the old copy it replaces at the end.
listing() { for f in slow.out.~*.tmp; do [ -e "$f" ] && { echo "$f"; return; }; done; echo slow.out; }
# Runs wzdvk on the slow job with the script in steps.txt; status in $status.
run() {
  status=0
  ZANDROVI="$work/suite" HOME="$work" QT_QPA_PLATFORM=offscreen WZDVK_SCRIPT="$work/steps.txt" \
    timeout 120 "$wzdvk" slow slow.dat > screen.txt 2>&1 || status=$?
  echo "$status" > status.txt
}
last_cycle() { grep "CYCLE No.:" "$(listing)" | tail -1 | awk '{print $NF}'; }
# Writes the request once the third cycle is in the listing; the cycle then
# listed goes to $seen.
request_after_third_cycle() {
  for _ in $(seq 1 3000); do
    if grep -q "CYCLE No.:    3" "$(listing)" 2>/dev/null; then
      echo "ZANDROVI $1 REQUIRED" > suite/zandrovi.tmp
      seen="$(last_cycle)"
      return 0
    fi
    sleep 0.01
  done
  return 1
}

# FINISH: the cycles end within one cycle of the request, the final output follows.
fresh
printf 'snapshot text %s/pane.txt\nmenu 40004\n' "$work" > steps.txt
run & pid=$!
request_after_third_cycle FINISH || fail "the third cycle never reached the listing"
wait $pid
[ "$(cat status.txt)" -eq 0 ] || fail "FINISH: status $(cat status.txt)"
forced="$(sed -n 's/.*Termination forced by user at cycle \([0-9]*\).*/\1/p' pane.txt)"
[ -n "$forced" ] || fail "FINISH: no forced termination on the pane"
[ "$forced" -le $((seen + 1)) ] || fail "FINISH seen at cycle $seen, the cycles ended at $forced"
[ "$(last_cycle)" = "$forced" ] || fail "FINISH: the listing goes on past cycle $forced"
grep -q "The program proceeds with final calculations" pane.txt || fail "FINISH: no final-calculations line"
[ -s slow.prf ] || fail "FINISH: no profile file"
grep -q "RESULTS OF REFINEMENT" slow.sum || fail "FINISH: the summary lacks the final results"
for f in slow.out slow.sum; do
  grep -q "Termination forced by user at cycle *$forced\$" $f || fail "FINISH: $f does not say the user ended the cycles at $forced"
done
! cmp -s slow.pcr start.pcr || fail "FINISH: the control file was not rewritten"
grep -q "^ *0 *0 *1 *0 *1 *0 *-4" slow.pcr || fail "FINISH: the rewritten control file lost Ls2 = -4"

# STOP: the box, then the end of the program; of the run only the listing and
# the summary are written, the summary with the last cycle's results.
fresh
printf 'box 1 ZANDROVI INTERRUPTED\n' > steps.txt
run & pid=$!
request_after_third_cycle STOP || fail "the third cycle never reached the listing"
wait $pid
status="$(cat status.txt)"
[ "$status" -eq 1 ] || fail "STOP: status $status, not 1 after the stop box"
[ "$(last_cycle)" -le $((seen + 1)) ] || fail "STOP seen at cycle $seen, the cycles went on to $(last_cycle)"
[ ! -e slow.prf ] || fail "STOP: a profile file was written"
grep -q "The run was stopped at cycle" slow.sum || fail "STOP: the summary does not say where the run stopped"
grep -q "ATOM PARAMETERS" slow.sum || fail "STOP: the summary lacks the last cycle's results"
cmp -s slow.pcr start.pcr || fail "STOP: the control file was changed"

# A request left by an earlier run is not this run's.
fresh
echo "ZANDROVI FINISH REQUIRED" > suite/zandrovi.tmp
touch -d '1 hour ago' suite/zandrovi.tmp
printf 'snapshot text %s/pane.txt\nmenu 40004\n' "$work" > steps.txt
run
[ "$status" -eq 0 ] || fail "old stop file: status $status"
! grep -q "Termination forced" pane.txt || fail "an old stop file ended the cycles"
grep -q "Convergence reached" pane.txt || fail "old stop file: the run did not go on to convergence"

# The window during the run: the plot is there after the first and the fifth
# cycle, and the close box ends the cycles after the current one; the
# program then leaves with the final output written.
fresh
cat > steps.txt <<EOF
wait CYCLE: 2
snapshot plot $work/cycle1.png
wait CYCLE: 6
snapshot plot $work/cycle5.png
snapshot text $work/pane5.txt
close root
EOF
run
[ "$status" -eq 0 ] || fail "close during the run: status $status"
for p in cycle1 cycle5; do
  [ -s $p.png ] || fail "no picture $p.png"
  /usr/bin/python3 - $p.png <<'EOF' || fail "the plot pane is blank in $p.png"
import sys
from PIL import Image
px = list(Image.open(sys.argv[1]).convert("RGB").getdata())
red = sum(1 for r, g, b in px if r > 200 and g < 90 and b < 90)
dark = sum(1 for r, g, b in px if r < 60 and g < 60 and b < 60)
sys.exit(0 if red > 50 and dark > 50 else 1)
EOF
done
grep -q "CYCLE: 6" pane5.txt || fail "the pane did not follow the run"
[ "$(last_cycle)" -le 7 ] || fail "close at cycle 6: the cycles went on to $(last_cycle)"
[ -s slow.prf ] || fail "close: no profile file"
grep -q "RESULTS OF REFINEMENT" slow.sum || fail "close: the summary lacks the final results"

# Ctrl-C during the run: the half-written result files are removed, the
# control file and an old summary stay as they were.
fresh
echo "old summary" > slow.sum
cp slow.sum old.sum
printf 'menu 40004\n' > steps.txt
run & pid=$!
for _ in $(seq 1 3000); do grep -q "CYCLE No.:    2" "$(listing)" 2>/dev/null && break; sleep 0.01; done
ls slow.sum.~*.tmp >/dev/null 2>&1 || fail "interrupt: no temporary summary while the run writes"
pkill -INT -f "$wzdvk slow slow.dat" || fail "interrupt: no wzdvk to send SIGINT to"
wait $pid || true
[ "$(cat status.txt)" -ne 0 ] || fail "interrupt: wzdvk ended with status 0"
ls ./*.tmp 2>/dev/null && fail "interrupt: temporary files left"
cmp -s slow.pcr start.pcr || fail "interrupt: the control file was changed"
cmp -s slow.sum old.sum || fail "interrupt: the old summary was changed"

# The menu cannot start a second job inside the first.
fresh
printf 'wait CYCLE: 2\nmenu 40001\n' > steps.txt
run
grep -q "menu item 40001 is disabled" screen.txt || fail "Load was not disabled during the run"
exit 0
