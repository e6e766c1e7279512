#!/usr/bin/env bash
# Sets up and builds the suite, copies the bundled example (Zn2(dobdc),
# neutron powder data) into a fresh run directory and refines it with zdvk
# in two stages: zn2dobdc.pcr (scale, zero, background, cell, widths and
# asymmetry, atoms fixed) and zn2dobdc_atoms.pcr (the same with the atom
# coordinates and displacement parameters).  Prints the final Rp, Rwp, Rexp,
# Chi2 and R_Bragg of each stage's summary file.  Exits non-zero when a run
# fails or a summary lacks its R-factors.  Usage: scripts/run-example.sh [RUN_DIR]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TELK_BUILD_DIR:-$root/build}"
"$root/scripts/setup.sh"

run="${1:-$(mktemp -d "${TMPDIR:-/tmp}/telk-example.XXXXXX")}"
mkdir -p "$run"
cp "$root/examples/zn2dobdc/zn2dobdc.pcr" "$root/examples/zn2dobdc/zn2dobdc_atoms.pcr" \
   "$root/examples/zn2dobdc/zn2dobdc.dat" "$run/"
cd "$run"
echo "run directory: $run"
for code in zn2dobdc zn2dobdc_atoms; do
  status=0
  t0=$(date +%s%N)
  "$build/main/job/zdvk" "$code" zn2dobdc.dat > "$code.screen" 2>&1 || status=$?
  t1=$(date +%s%N)
  if [ "$status" -ne 0 ] || [ ! -s "$code.sum" ]; then
    echo "run-example: zdvk $code ended with status $status; see $run/$code.screen and $code.out" >&2
    exit 1
  fi
  # The first R-factor line is that of all non-excluded points.
  r_line="$(grep -m1 -E '^ => Rp: .* Rwp: .* Rexp: .* Chi2: ' "$code.sum" || true)"
  bragg="$(grep -m1 -E '^ => Bragg R-factor: ' "$code.sum" || true)"
  if [ -z "$r_line" ] || [ -z "$bragg" ]; then
    echo "run-example: $code.sum has no final R-factors" >&2
    exit 1
  fi
  echo "final R-factors of $code ($code.sum), run time $(( (t1 - t0) / 1000000 )) ms:"
  echo "$r_line"
  echo "$bragg"
done
# A picture of the final fit, when matplotlib is there.
if /usr/bin/python3 -c "import matplotlib" 2>/dev/null &&
   /usr/bin/python3 "$root/scripts/plot_prf.py" zn2dobdc_atoms.prf zn2dobdc_atoms.png \
     "Zn2(dobdc), neutrons 2.0785 A: zn2dobdc_atoms.prf"; then
  echo "plot of the final fit: $run/zn2dobdc_atoms.png"
fi
