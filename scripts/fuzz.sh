#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang (build-fuzz/ or
# $TELK_FUZZ_BUILD_DIR) and runs each for SECONDS (default 60), at most
# $TELK_FUZZ_JOBS (default 4) at a time, each in libFuzzer's fork mode with
# $TELK_FUZZ_FORK workers (default 1) so that a finding does not end the
# run.  New inputs go to a scratch corpus under the build directory;
# crashes, leaks and timeouts are written to build-fuzz/findings/<target>/
# and should be copied into tests/fuzz/corpus/<target>/ once mended, so that
# CI replays them.  $TELK_FUZZ_FLAGS adds libFuzzer options (for instance
# -entropic=0, which speeds up targets with many features).  The targets that
# read a file write each input to a scratch folder under $TMPDIR, set to a
# folder in /dev/shm when there is one, so that no execution waits on a disk.
#   scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TELK_FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${1:-60}"
shift || true
all=(cif mcif shelx tkr format_write format_read findfmt symbol xsym pcr kirenza kwep pdf bvs anneal patterns pgf reflections
     profiles counters formats)
targets=("$@")
((${#targets[@]})) || targets=("${all[@]}")
jobs="${TELK_FUZZ_JOBS:-4}"
forks="${TELK_FUZZ_FORK:-1}"

command -v clang++ >/dev/null || { echo "fuzz: clang++ is missing (apt-get install clang libclang-rt-14-dev)" >&2; exit 1; }
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" -DTELK_FUZZ=ON -DTELK_BENCH=OFF >/dev/null
cmake --build "$build" -j "${TELK_FUZZ_BUILD_JOBS:-8}" --target "${targets[@]/#/fuzz_}"

# scratch files of the inputs in RAM; each worker's folder is removed as it
# ends, this one with what a crashed worker left
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  TMPDIR="$(mktemp -d /dev/shm/telk-fuzz.XXXXXX)"
  export TMPDIR
  trap 'rm -rf "$TMPDIR"' EXIT
fi

dict_of() {
  case "$1" in
    format_write|format_read) echo format ;;
    *) echo "$1" ;;
  esac
}

# Longest input: the symbol routes read a 20-character symbol and at most 24
# generator lines, so longer inputs only slow the run.
max_len_of() {
  case "$1" in
    symbol) echo 512 ;;
    *) echo 8192 ;;
  esac
}

# Options of a target put before $TELK_FUZZ_FLAGS (which can undo them).
# The SHELX target collects some 38,000 features; with the entropic
# scheduler libFuzzer's bookkeeping of their frequencies took more than half
# of every execution, so it runs with the plain scheduler.
flags_of() {
  case "$1" in
    shelx) echo -entropic=0 ;;
    *) echo ;;
  esac
}

run_one() {
  local t="$1"
  local work="$build/corpus/$t" found="$build/findings/$t"
  mkdir -p "$work" "$found"
  local d="$root/tests/fuzz/dict/$(dict_of "$t").dict"
  local dopt=()
  [ -f "$d" ] && dopt=(-dict="$d")
  UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$root/tests/fuzz/ubsan.supp" \
  ZANDROVI="$root/suite" "$build/tests/fuzz/fuzz_$t" "$work" "$root/tests/fuzz/corpus/$t" "${dopt[@]}" \
    -max_total_time="$seconds" -max_len="$(max_len_of "$t")" -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$found/" \
    -fork="$forks" $(flags_of "$t") ${TELK_FUZZ_FLAGS:-} -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 >"$build/findings/$t.log" 2>&1 || true
  # fork mode: the last status line holds the executions so far
  local execs
  execs=$(grep -a -o '^#[0-9]*' "$build/findings/$t.log" | tail -1 | tr -d '#' || echo 0)
  echo "fuzz: $t: ${execs:-0} executions, $(find "$found" -type f | wc -l) findings (log $build/findings/$t.log)"
}

running=0
for t in "${targets[@]}"; do
  run_one "$t" &
  running=$((running + 1))
  if ((running >= jobs)); then
    wait -n
    running=$((running - 1))
  fi
done
wait
