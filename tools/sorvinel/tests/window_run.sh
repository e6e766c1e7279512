#!/bin/bash
# Scripted offscreen runs of sorvinel: the dialog filled by Browse on a real
# CIF, Run, refusals answered, Exit; the .spg compared with the one written
# from a keyword file with the same settings.
set -u
sorvinel=$1
check=$2
cif=/usr/lib/python3/dist-packages/pyobjcryst/tests/testdata/paracetamol_monomethanolate_data_single_crystal.cif
[ -f "$cif" ] || { echo "SKIP: $cif not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*"; exit 1; }
cp "$cif" para.cif
export QT_QPA_PLATFORM=offscreen HOME=$work
cat > run1.txt <<S
snapshot 0 start.png
button 1028 102
box 1 Bad Cell Parameters!
button 1003 102
selector $work/para.cif
snapshot 0 filled.png
field 1005 102 7
button 1028 102
box 1 Crystallographic system was undefined!
field 1005 102 1
button 1028 102
button 1029 102
S
SORVINEL_SCRIPT=run1.txt "$sorvinel" > out1.txt 2>&1 || fail "dialog run: $(cat out1.txt)"
[ -s start.png ] && [ -s filled.png ] || fail "no pictures"
[ -f para.spg ] || fail "no para.spg: $(cat out1.txt)"
grep -q "^        14                   P 1 21/n 1            -P 2yn " para.spg || fail "P 1 21/n 1 not accepted"
mv para.spg dialog.spg
printf 'TITL\nFILE para.cif\nSYST M\nCENT Y\nTHRE 3.0\nNSIG 3.0\nHKL_ 2\n' > para.tkr
"$check" run para.tkr > out2.txt 2>&1 || fail "keyword run: $(cat out2.txt)"
# The dialog names the file as the selector returned it (with its folder).
grep -q "Input hkl-file      : $work/para.cif" dialog.spg || fail "file name in the dialog's result"
diff <(grep -v "Input hkl-file" dialog.spg) <(grep -v "Input hkl-file" para.spg) > d.txt ||
  fail "the dialog's result differs: $(head d.txt)"
# The keyword file without a CELL line on the command line: the cell field
# stays blank and Run asks for it; with the cell typed in, Run gives the
# keyword run's result.
mv para.spg keyword.spg
cell=$(for k in length_a length_b length_c angle_alpha angle_beta angle_gamma; do
  awk -v k="_cell_$k" '$1 == k { sub(/\(.*/, "", $2); print $2 }' para.cif; done | tr '\n' ' ')
printf 'button 1028 102\nbox 1 Bad Cell Parameters!\nfield 1020 102 %s\nbutton 1028 102\nbutton 1029 102\n' "$cell" > run4.txt
SORVINEL_SCRIPT=run4.txt "$sorvinel" para > out4.txt 2>&1 || fail "keyword file in the dialog: $(cat out4.txt)"
[ -f para.spg ] || fail "no para.spg from the keyword file in the dialog: $(cat out4.txt)"
diff <(grep -v "Input hkl-file" keyword.spg) <(grep -v "Input hkl-file" para.spg) > d4.txt ||
  fail "the dialog's result from the keyword file differs: $(head d4.txt)"
# A refused Run and then the close box: a normal end, status 0.
printf 'button 1028 102\nbox 1 Bad Cell Parameters!\nclose 0\n' > run9.txt
SORVINEL_SCRIPT=run9.txt "$sorvinel" > out9.txt 2>&1 || fail "close after a refused Run: status $?: $(cat out9.txt)"
# Too few good reflections: the stop box ends the program, dialog included;
# the result holds the head and the list.
printf '1 1 1 100 1\n2 1 1 80 1\n1 0 0 1 1\n2 0 0 2 1\n3 0 0 1 1\n0 1 1 2 1\n' > few.hkl
printf 'TITL few\nFILE few.hkl\nSYST O\nCENT N\nTHRE 3.0\nNSIG 3.0\nHKL_ 1\nCELL 5 6 7 90 90 90\n' > few.tkr
printf 'button 1028 102\nbox 1 Too few GOOD reflections!\nbutton 1028 102\nbutton 1029 102\n' > run10.txt
SORVINEL_SCRIPT=run10.txt "$sorvinel" few > out10.txt 2>&1
rc=$?
[ $rc -eq 1 ] || fail "too few good reflections: status $rc: $(cat out10.txt)"
grep -q "Program finished OK" out10.txt && fail "too few good reflections: the dialog went on"
[ "$(grep -c 'Too few GOOD' out10.txt)" -le 1 ] || fail "the stop box was shown twice: $(cat out10.txt)"
[ -f few.spg ] || fail "no few.spg after the stop"
# A keyword file given on the command line fills the dialog; an illegal system ends the program.
printf 'SYST X\n' > bad.tkr
cat > run2.txt <<S
box 1 Illegal crystal system: X
S
SORVINEL_SCRIPT=run2.txt "$sorvinel" bad > out3.txt 2>&1
[ $? -eq 1 ] || fail "an illegal system did not end the program: $(cat out3.txt)"
# An empty or binary file, as the keyword file or chosen as reflections: a
# box names the file and the fault, and nothing is written.
: > empty.tkr
printf 'TITL\001\002\nSYST M\n' > bin.tkr
printf 'box 1 The file empty.tkr is empty\n' > run5.txt
SORVINEL_SCRIPT=run5.txt "$sorvinel" empty > out5.txt 2>&1
[ $? -eq 1 ] || fail "an empty keyword file did not end the program: $(cat out5.txt)"
printf 'box 1 The file bin.tkr is not a text file (byte 1 at offset 4)\n' > run6.txt
SORVINEL_SCRIPT=run6.txt "$sorvinel" bin > out6.txt 2>&1
[ $? -eq 1 ] || fail "a binary keyword file did not end the program: $(cat out6.txt)"
# A text file of another kind as the keyword file: named, and the program ends.
printf 'Notes of the week\nnothing to test here\n' > note.tkr
printf 'box 1 The file note.tkr holds no line of a sorvinel input file\n' > run8.txt
SORVINEL_SCRIPT=run8.txt "$sorvinel" note > out8.txt 2>&1
[ $? -eq 1 ] || fail "a keyword file of another kind did not end the program: $(cat out8.txt)"
: > empty.hkl
cat > run7.txt <<S
button 1003 102
selector $work/empty.hkl
box 1 The file $work/empty.hkl is empty
button 1029 102
S
SORVINEL_SCRIPT=run7.txt "$sorvinel" > out7.txt 2>&1 || fail "an empty reflection file: $(cat out7.txt)"
ls empty.spg bin.spg note.spg > /dev/null 2>&1 && fail "a result was written from an empty or binary file"
[ -n "${SORVINEL_PICTURES:-}" ] && cp start.png filled.png "$SORVINEL_PICTURES"/
echo "sorvinel window runs passed"
