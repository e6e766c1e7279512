#!/usr/bin/env bash
# trelmix on magnetic CIF files it must not turn into a template: an operator
# that is no operator, a moment row of no atom.  Each is refused with a
# message naming the fault, exit 1, the earlier template left as it was.  The
# earliest moment loop (crystalaxis_mx/my/mz) is read.
# Usage: bad_files.sh TRELMIX
set -euo pipefail
trelmix="$1"
work="$(mktemp -d "${TMPDIR:-/tmp}/trelmix-bad.XXXXXX")"
trap 'rm -rf "$work"' EXIT
fail() { echo "trelmix bad_files: $*" >&2; cat "$work/screen.txt" >&2; exit 1; }
cd "$work"
# A P-1' cell with one chromium atom; OPS and MOMENTS are filled in.
write() {  # operator rows, moment loop
  cat > cr.mcif <<END
data_cr
_space_group_magn.number_BNS 2.6
_parent_space_group.IT_number 2
_cell_length_a 5.0
_cell_length_b 5.0
_cell_length_c 5.0
_cell_angle_alpha 90
_cell_angle_beta 90
_cell_angle_gamma 90
$1
loop_
_atom_site_label
_atom_site_type_symbol
_atom_site_fract_x
_atom_site_fract_y
_atom_site_fract_z
Cr1 Cr 0.1 0.2 0.3
$2
END
}
ops='loop_
_space_group_symop_magn_operation.id
_space_group_symop_magn_operation.xyz
1 x,y,z,+1
2 -x,-y,-z,-1'
moments='loop_
_atom_site_moment.label
_atom_site_moment.crystalaxis_x
_atom_site_moment.crystalaxis_y
_atom_site_moment.crystalaxis_z
Cr1 0 0 2.5'
refused() {  # name, expected message
  printf 'earlier template\n' > cr.pcr
  status=0
  "$trelmix" cr.mcif > screen.txt 2>&1 < /dev/null || status=$?
  [ "$status" -eq 1 ] || fail "$1: status $status"
  grep -qF -- "$2" screen.txt || fail "$1: no message \"$2\""
  [ "$(cat cr.pcr)" = "earlier template" ] || fail "$1: cr.pcr replaced"
}
moment_of_cr1() { awk '/^Cr1 /{getline; getline; print $1, $2, $3}' cr.pcr; }

write "${ops/2 -x,-y,-z,-1/2 -x,q,-z,+1}" "$moments"
refused "a letter q" "Error reading the symmetry operator '-x,q,-z,+1'"
write "${ops/2 -x,-y,-z,-1/2 x+y,x-y,z,+1}" "$moments"
refused "determinant -2" "'x+y,x-y,z,+1' in line: 2 x+y,x-y,z,+1 -> the determinant of its matrix is not 1 or -1"
write "loop_
_space_group_symop_magn_operation.id
_space_group_symop_magn_operation.xyz
_space_group_symop_magn_operation.mxmymz
1 x,y,z,+1 mx,my,mz
2 -x,-y,-z,-1 mx,q,mz" "$moments"
refused "moment operator" "Error reading the symmetry operator 'mx,q,mz'"
write "$ops
loop_
_space_group_symop_magn_centering.id
_space_group_symop_magn_centering.xyz
1 x,y,z,+1
2 x+1/2,y+1/2,w,+1" "$moments"
refused "centring" "Error reading the symmetry operator 'x+1/2,y+1/2,w,+1'"
write "$ops" "${moments/Cr1 0 0 2.5/Cr2 0 0 2.5}"
refused "moment of no atom" "its label Cr2 is that of no atom"

# The earliest names of the moment loop.
write "$ops" 'loop_
_magnetic_atom_site_moment_label
_magnetic_atom_site_moment_crystalaxis_mx
_magnetic_atom_site_moment_crystalaxis_my
_magnetic_atom_site_moment_crystalaxis_mz
Cr1 0 0 2.5'
"$trelmix" cr.mcif > screen.txt 2>&1 < /dev/null || fail "earliest moment loop: status $?"
[ "$(moment_of_cr1)" = "0.00000 0.00000 2.50000" ] || fail "earliest moment loop: Cr1 moment $(moment_of_cr1)"
write "$ops" "$moments"
"$trelmix" cr.mcif > screen.txt 2>&1 < /dev/null || fail "current moment loop: status $?"
[ "$(moment_of_cr1)" = "0.00000 0.00000 2.50000" ] || fail "current moment loop: Cr1 moment $(moment_of_cr1)"
exit 0
