#!/bin/bash
# lumidor on a scene file that gives no scene (missing, empty, blank, binary,
# a folder, a space group or cell that is none, a text of another kind): no window, a line naming the file and the fault, a non-zero exit,
# and the folder's files as they were.  Usage: bad_scene_files.sh LUMIDOR
set -u
lumidor=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export QT_QPA_PLATFORM=offscreen HOME="$work"
# Were a window opened, the script would close it at once with status 0.
echo "menu 40007" > "$work/script.txt"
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
printf '# fragment\ndata_nacl\n_cell_length_a 5.64\n_symmetry_space_group_name_H-M "F m -3 m"\nloop_\n_atom_site_label\n_atom_site_fract_x\nNa1 0\n' > fragment.ykvx
printf 'COMM brucite\n! Files => DAT-file: brucite\n   0   7   1   0\n' > control.ykvx
echo "old listing" > scene_moments.txt
before=$(ls -lA --time-style=+%s.%N; md5sum scene_moments.txt)
status=0
check() {  # name, fault text
  local out rc
  out=$(LUMIDOR_SCRIPT="$work/script.txt" timeout 30 "$lumidor" "$1" 2>&1)
  rc=$?
  if [ "$rc" -eq 0 ] || [ "$rc" -eq 124 ]; then
    echo "FAIL: $1: exit status $rc"; status=1
  elif [[ "$out" != *"$1"*"$2"* ]]; then
    echo "FAIL: $1: the message does not name the file and '$2': $out"; status=1
  else
    echo "ok   $1: $out"
  fi
}
check missing.ykvx "no such file"
check missing "no such file"          # .ykvx appended
check empty.ykvx "it is empty"
check blank.ykvx "it is empty"
check binary.ykvx "it is not a text file (byte 21"
check zipped.ykvx "it is not a text file"
check folder.ykvx "it is a folder"
check badgroup.ykvx 'its space group "Q 99 zz" is not known'
check zeroedge.ykvx "its CELL line 4 0 4 90 90 90 has an edge that is not positive"
check negedge.ykvx "its CELL line 4 4 -4 90 90 90 has an edge that is not positive"
check angles.ykvx "has angles that make no cell"
check badgenr.ykvx "its GENR lines give no space group"
check fivecell.ykvx "its line 2 (CELL 4 4 4 90 90) does not give six numbers"
check nancell.ykvx "its line 2 (CELL 4 nan 4 90 90 90) has a value that is not a finite number"
check badatom.ykvx "its line 4 (ATOM Na1 Na 0 zero 0) does not give a label, an element and three coordinates"
check badbox.ykvx "its line 3 (BOX 1 0 1 0 1 0) has a lower limit above its upper one"
check shortbox.ykvx "its line 3 (BOX 0 1 0 1) does not give six limits"
check fragment.ykvx "it is a CIF file, not a scene file (line 2: data_nacl)"
check control.ykvx "it is not a scene file"
after=$(ls -lA --time-style=+%s.%N; md5sum scene_moments.txt)
[ "$before" == "$after" ] || { echo "FAIL: the folder changed"; diff <(echo "$before") <(echo "$after"); status=1; }
exit $status
