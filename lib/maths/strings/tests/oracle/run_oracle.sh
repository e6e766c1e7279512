#!/bin/sh
# run_oracle.sh <oracle.f90> <driver> <cases.txt> <work dir>
# Compiles the Fortran oracle, runs it and our driver on the same cases and
# diffs the outputs.  Exit 77 (skipped) when gfortran is not installed.
f90=$1; driver=$2; cases=$3; work=$4
command -v gfortran >/dev/null 2>&1 || { echo "gfortran not found: oracle skipped"; exit 77; }
mkdir -p "$work" || exit 1
gfortran -O0 -o "$work/fortran_oracle" "$f90" || exit 1
"$work/fortran_oracle" "$cases" > "$work/gfortran.out" || exit 1
"$driver" "$cases" > "$work/ours.out" || exit 1
if cmp -s "$work/gfortran.out" "$work/ours.out"; then
  echo "$(grep -c '^case: ' "$work/ours.out") cases agree with gfortran"
  exit 0
fi
diff "$work/gfortran.out" "$work/ours.out" | head -100
exit 1
