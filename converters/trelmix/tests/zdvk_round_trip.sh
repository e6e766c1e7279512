#!/usr/bin/env bash
# zdvk -> trelmix -> zdvk on the bundled magnetic example: the magnetic CIF
# that zdvk writes gives the ion (Fe3+) as the atom's type symbol, trelmix
# turns it back into the form-factor code of the control file (MFE3), and
# zdvk runs the template.
# Usage: zdvk_round_trip.sh ZDVK TRELMIX EXAMPLE_DIR
set -euo pipefail
zdvk="$1" trelmix="$2" example="$3"
work="$(mktemp -d "${TMPDIR:-/tmp}/trelmix-round.XXXXXX")"
trap 'rm -rf "$work"' EXIT
fail() { echo "zdvk_round_trip: $*" >&2; exit 1; }
cd "$work"
cp "$example/afm.pcr" "$example/afm.dat" .
"$zdvk" afm > zdvk1.txt 2>&1 < /dev/null || fail "zdvk afm: status $?: $(tail -5 zdvk1.txt)"
[ -s afm1.mcif ] || fail "zdvk wrote no afm1.mcif"
grep -Eq '^ *Fe +Fe3\+ ' afm1.mcif || fail "the type symbol of Fe is not Fe3+: $(grep -E '^ *Fe ' afm1.mcif)"
! grep -q 'MFE3' afm1.mcif || fail "the form-factor code MFE3 is written into the magnetic CIF"
"$trelmix" afm1.mcif > trelmix.txt 2>&1 < /dev/null || fail "trelmix: status $?: $(cat trelmix.txt)"
grep -Eq '^Fe +MFE3 ' afm1.pcr || fail "the template's Fe is not of type MFE3: $(grep -E '^Fe ' afm1.pcr)"
"$zdvk" afm1 > zdvk2.txt 2>&1 < /dev/null || fail "zdvk afm1: status $?: $(tail -5 zdvk2.txt)"
! grep -q "NOT FOUND" zdvk2.txt || fail "zdvk afm1: $(grep "NOT FOUND" zdvk2.txt)"
exit 0
