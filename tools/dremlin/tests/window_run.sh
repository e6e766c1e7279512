#!/bin/bash
# Scripted offscreen runs of dremlin, one per command: New, Template, Open
# (.tkr and .cif), Save as, Close, Pattern Calculation with the plotting
# program a stub that records its arguments, View Results, and the bad input
# that the dialog refuses.  TELK_KEEP_PICTURES=DIR keeps the screenshots.
set -u
dremlin=$1
data=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*"; exit 1; }
mkdir bin
cat > bin/cardomex-2006 <<'E'
#!/bin/sh
printf '%s\n' "$#" "$@" > "$(dirname "$0")/../viewer-args.txt"
E
chmod +x bin/cardomex-2006
export QT_QPA_PLATFORM=offscreen HOME=$work
run() {  # run NAME: the script NAME.txt, its output in NAME.out
  PATH="$work/bin:$PATH" DREMLIN_SCRIPT=$1.txt timeout 120 "$dremlin" > $1.out 2>&1 || fail "$1: $(grep -v 'XDG\|propagate' $1.out)"
}
wait_for() { for _ in $(seq 50); do [ -s "$1" ] && return 0; sleep 0.1; done; return 1; }

# 1. At start: no listing; cancelled Template and Open change nothing and do not end the program.
cat > start.txt <<'S'
menu 40013
box 1 The file .powder does not exist!
menu 40014
selector
menu 40002
selector
snapshot 0 start.png
menu 40008
S
run start
[ -s start.png ] || fail "no picture at start"

# 2. Template under Fe.2.tkr: code Fe (up to the first dot); the calculation, the viewer and the listing.
cat > template.txt <<S
menu 40014
selector $work/Fe.2.tkr
snapshot 0 template.png
menu 40009
menu 40013
snapshot 1 results.png
snapshot 1 results.txt
close 1
menu 40008
S
run template
[ -s Fe.2.tkr ] || fail "no template written"
grep -q "^POWfile Fe_dremlin.dat" Fe.2.tkr || fail "template without its pattern file"
grep -q "0.06250" Fe.2.tkr || fail "template occupancies"
[ -s Fe_dremlin.dat ] && [ -s Fe.powder ] || fail "no pattern file or listing"
[ ! -e Fe.2_dremlin.dat ] || fail "the template code kept its second dot"
wait_for viewer-args.txt || fail "the plotting program was not started"
[ "$(cat viewer-args.txt)" = "$(printf '1\nFe_dremlin.dat')" ] || fail "viewer arguments: $(cat viewer-args.txt)"
grep -q "CALCULATION OF NEUTRON POWDER DIFFRACTION PATTERN" results.txt || fail "the results window does not show the listing"

# 3. Open the .tkr, number of atoms 9 (nine rows), X-rays, Save as saved.tkr; Save; Close.
cp Fe_dremlin.dat before.dat
cat > saveas.txt <<S
menu 40002
selector $work/Fe.2.tkr
snapshot 0 rows5.png
field 1033 102 9
snapshot 0 rows9.png
field 1033 102 3
field 1014 102 1
field 1002 102 Saved as
menu 40006
selector $work/saved.tkr
menu 40005
snapshot 0 closed.png
menu 40008
S
run saveas
[ -s saved.tkr ] || fail "Save as wrote nothing"
grep -q "^Title  Saved as" saved.tkr || fail "Save as did not take the dialog"
grep -q "^Jobtype   X-rays" saved.tkr || fail "the radio button was not read"
grep -q "^POWfile Fe_dremlin.dat" saved.tkr || fail "the line of the opened file was lost"
[ ! -e .tkr ] || fail "Close wrote a file without a name"

# 4. A CIF opened and calculated with X-rays, a reflection list, the viewer missing.
cp "$data/SrTiO3_tausonite.cif" st.cif
rm -f viewer-args.txt
cat > cif.txt <<S
menu 40002
selector $work/st.cif
field 1014 102 1
field 1046 102 1
field 1045 102 st_pattern
menu 40009
box 1 cardomex-2006
menu 40008
S
PATH_SAVE=$PATH
PATH="/usr/bin:/bin" DREMLIN_SCRIPT=cif.txt timeout 120 "$dremlin" > cif.out 2>&1 || fail "cif: $(cat cif.out)"
[ -s st_pattern.dat ] && [ -s st.powder ] || fail "the CIF gave no pattern file or listing"
grep -q "CALCULATION OF X-RAY" st.powder || fail "not an X-ray listing"
grep -qi "h   k   l" st.powder || grep -qi "  h  k  l" st.powder || fail "no reflection list in the listing"

# 5. Bad input in the dialog: one message each, nothing written.
cp Fe_dremlin.dat before.dat
cat > bad.txt <<S
menu 40002
selector $work/Fe.2.tkr
cell 1004 102 2 1 0
menu 40009
box 1 cell
cell 1004 102 2 1 3.9
field 1017 102 0
menu 40009
box 1 wavelength
field 1017 102 1.56
cell 1019 102 2 1 0
menu 40009
box 1 step
cell 1019 102 2 1 0.05
field 1013 102 Q 9 z
menu 40009
box 1
field 1013 102 P m -3 m
field 1037 102 1
field 1031 102 0.1
cell 1028 102 1 1 0
menu 40009
box 1 Habrinel
cell 1028 102 1 1 1
cell 1028 102 2 1 1
cell 1028 102 3 1 1
field 1033 102 0
menu 40009
box 1 No atoms was defined!
menu 40008
S
run bad
cmp -s before.dat Fe_dremlin.dat || fail "a refused calculation changed the pattern file"
[ ! -e Fe.2.powder ] || fail "a refused calculation wrote a listing"

# 6. New: an empty dialog with X-Rays selected.
cat > new.txt <<'S'
menu 40004
snapshot 0 new.png
menu 40008
S
run new
# 7. A dialog filled by hand after New; Close with its name selector cancelled
# keeps the dialog, which Save as then writes; the work directory from Browse...
cat > byhand.txt <<S
menu 40004
field 1002 102 By hand
field 1013 102 F m -3 m
cell 1004 102 1 1 4.05
cell 1004 102 2 1 4.05
cell 1004 102 3 1 4.05
cell 1004 102 4 1 90
cell 1004 102 5 1 90
cell 1004 102 6 1 90
field 1033 102 1
cell 1034 102 1 1 Al1
cell 1034 102 2 1 Al
cell 1034 102 3 1 0
cell 1034 102 4 1 0
cell 1034 102 5 1 0
cell 1034 102 6 1 0.5
cell 1034 102 7 1 0.02083
field 1015 102 1
field 1017 102 1.54
cell 1018 102 1 1 0.02
cell 1018 102 2 1 -0.02
cell 1018 102 3 1 0.12
cell 1018 102 4 1 0.001
cell 1019 102 1 1 10
cell 1019 102 2 1 0.05
cell 1019 102 3 1 120
field 1023 102 10
field 1038 102 2000
field 1039 102 2000
menu 40005
selector
menu 40006
selector $work/al.tkr
button 1044 102
selector $work/outdir
menu 40009
menu 40008
S
mkdir outdir
run byhand
grep -q "^Title  By hand" al.tkr || fail "the dialog was not kept after a cancelled Close"
grep -q "^Spgr F m -3 m" al.tkr || fail "space group not written"
[ -s outdir/al_dremlin.dat ] && [ -s outdir/al.powder ] ||
  fail "Save as did not set the code of the files, or Browse... did not make their folder the work directory"

for p in start template results rows5 rows9 closed new; do [ -s $p.png ] || fail "no picture $p.png"; done
if [ -n "${TELK_KEEP_PICTURES:-}" ]; then cp ./*.png "$TELK_KEEP_PICTURES"/; fi
echo "dremlin window runs passed"
