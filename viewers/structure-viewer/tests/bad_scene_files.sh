#!/bin/bash
# lumidor on a scene file that gives no scene (missing, empty, blank, binary,
# a folder, a CIF under another name): an empty viewer whose box names the file
# and the fault.  On a file with damaged lines (a space group or cell that is
# none, a line whose values do not read, no line of a scene): the scene with
# the fallback of each such line, named in a box.  Both end normally, and the
# folder's files stay as they were.  Usage: bad_scene_files.sh LUMIDOR
set -u
lumidor=$1
work=$(mktemp -d)
scripts=$(mktemp -d)
trap 'rm -rf "$work" "$scripts"' EXIT
cd "$work"
export QT_QPA_PLATFORM=offscreen HOME="$work"
: > empty.ykvx
printf '  \n\t\n\n' > blank.ykvx
printf 'CELL 4 4 4 90 90 90\n\000\001\002ATOM' > binary.ykvx
head -c 300 /dev/urandom | tr -d '\n' | { printf 'PK\003\004'; cat; } > zipped.ykvx
mkdir folder.ykvx
printf 'SPACEG Q 99 zz\nCELL 4 4 4 90 90 90\nATOM Na1 Na 0 0 0\n' > badgroup.ykvx
printf 'SPACEG P 1\nCELL 4 0 4 90 90 90\nATOM Na1 Na 0 0 0\n' > zeroedge.ykvx
printf 'SPACEG P 1\nCELL 4 4 -4 90 90 90\nATOM Na1 Na 0 0 0\n' > negedge.ykvx
printf 'SPACEG P 1\nCELL 4 4 4 90 90 190\nATOM Na1 Na 0 0 0\n' > angles.ykvx
printf 'GENR x,y,z\nGENR -x,-y\nATOM Na1 Na 0 0 0\n' > badgenr.ykvx
printf 'SPACEG P 1\nCELL 4 4 4 90 90\nATOM Na1 Na 0 0 0\n' > fivecell.ykvx
printf 'SPACEG P 1\nCELL 4 nan 4 90 90 90\nATOM Na1 Na 0 0 0\n' > nancell.ykvx
printf 'SPACEG P 1\nCELL 4 4 4 90 90 90\nATOM Cl1 Cl 0.5 0.5 0.5\nATOM Na1 Na 0 zero 0\n' > badatom.ykvx
printf 'SPACEG P 1\nCELL 4 4 4 90 90 90\nBOX 1 0 1 0 1 0\nATOM Na1 Na 0 0 0\n' > badbox.ykvx
printf 'SPACEG P 1\nCELL 4 4 4 90 90 90\nBOX 0 1 0 1\nATOM Na1 Na 0 0 0\n' > shortbox.ykvx
printf 'SPACEG P 1\nCELL 4 4 4 90 90 90\nATOM Na1 Na 0 0 0\nCONN Na Cl 0 x\n' > badconn.ykvx
printf 'SPACEG P 1\nCELL 4 4 4 90 90 90\nATOM Na1 Na 0 0 0\nBOND Na1 Cl1 3 1\n' > badbond.ykvx
printf 'CELL 3.0 5.5 6.1 85 95 10\nATOM Na1 Na 0.2 0.3 0.35\n' > flatcell.ykvx
printf 'CELL 3.0 5.5 6.1 85 95 100\nATOM Na1 Na 0.2 0.3 0.35\nATOM Cl1 Cl 0.7 0.8 0.85\nCONN Na Cl 0.0 3335\nCONN Na Cl 0.0 3.5\n' > farconn.ykvx
printf '# fragment\ndata_nacl\n_cell_length_a 5.64\n_symmetry_space_group_name_H-M "F m -3 m"\nloop_\n_atom_site_label\n_atom_site_fract_x\nNa1 0\n' > fragment.ykvx
printf 'COMM brucite\n! Files => DAT-file: brucite\n   0   7   1   0\n' > control.ykvx
echo "old listing" > scene_moments.txt
before=$(ls -lA --time-style=+%s.%N; md5sum scene_moments.txt)
status=0
check() {  # name, text of the box (the script fails when the box does not show it)
  local out rc
  printf 'box 1 %s\nmenu 40007\n' "$2" > "$scripts/script.txt"
  out=$(LUMIDOR_SCRIPT="$scripts/script.txt" timeout 30 "$lumidor" "$1" 2>&1)
  rc=$?
  if [ "$rc" -ne 0 ]; then
    echo "FAIL: $1: exit status $rc: $out"; status=1
  else
    echo "ok   $1"
  fi
}
# No scene: an empty viewer that says why.
check missing.ykvx "missing.ykvx gives no scene: no such file"
check missing "missing.ykvx gives no scene: no such file"          # .ykvx appended
check empty.ykvx "gives no scene: it is empty"
check blank.ykvx "gives no scene: it is empty"
check binary.ykvx "gives no scene: it is not a text file (byte 21"
check zipped.ykvx "gives no scene: it is not a text file"
check folder.ykvx "gives no scene: it is a folder"
check fragment.ykvx "gives no scene: it is a CIF file, not a scene file (line 2: data_nacl)"
# Damaged lines: the fallback of each, named.
check badgroup.ykvx 'badgroup.ykvx was read with its space group "Q 99 zz" is not known'
check zeroedge.ykvx "its CELL line 4 0 4 90 90 90 has an edge that is not positive: the cell 10 10 10 90 90 90 is taken"
check negedge.ykvx "its CELL line 4 4 -4 90 90 90 has an edge that is not positive"
check angles.ykvx "has angles that make no cell: the cell 10 10 10 90 90 90 is taken"
check badgenr.ykvx "its GENR lines give no space group"
check fivecell.ykvx "line 2 (CELL 4 4 4 90 90) does not give six numbers: the cell 10 10 10 90 90 90 is taken"
check nancell.ykvx "line 2 (CELL 4 nan 4 90 90 90) has a value that is not a finite number"
check badatom.ykvx "line 4 (ATOM Na1 Na 0 zero 0) does not give a label, an element and three coordinates: the line is passed over"
check badbox.ykvx "line 3 (BOX 1 0 1 0 1 0) has a lower limit above its upper one: the default box is taken"
check shortbox.ykvx "line 3 (BOX 0 1 0 1) does not give six limits"
check badconn.ykvx "line 4 (CONN Na Cl 0 x) does not give two names and two distances: the line is passed over"
check badbond.ykvx "line 4 (BOND Na1 Cl1 3 1) has a minimum distance above its maximum"
check flatcell.ykvx "its CELL line 3 5.5 6.1 85 95 10 has angles that make no cell: the cell 10 10 10 90 90 90 is taken"
check farconn.ykvx "line 4 (CONN Na Cl 0.0 3335) has a maximum distance that reaches beyond 5 cells: the line is passed over"
check control.ykvx "it is not a scene file"
after=$(ls -lA --time-style=+%s.%N; md5sum scene_moments.txt)
[ "$before" == "$after" ] || { echo "FAIL: the folder changed"; diff <(echo "$before") <(echo "$after"); status=1; }
exit $status
