#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build-fuzz) and runs each for a
# short while on its kept corpus and dictionary. A crash, a hang (over 1 s)
# or a blow-up (over 512 MB) fails the run (as many targets at once as
# there are processors); the finding is left in
# build-fuzz/findings/TARGET/. New corpus entries go to a scratch folder, so
# the kept corpus only changes when someone merges on purpose.
#   FUZZ_SECONDS   seconds per target (default 60)
#   FUZZ_TARGETS   targets to run (default: every fuzz/*_fuzz.cpp)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
cd "$ROOT"

SECONDS_PER_TARGET="${FUZZ_SECONDS:-60}"
JOBS="$(nproc)"
if [[ -z "${FUZZ_TARGETS:-}" ]]; then
  FUZZ_TARGETS="$(cd fuzz && ls *_fuzz.cpp | sed 's/\.cpp$//' | tr '\n' ' ')"
fi

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS_RELEASE="-O1 -gline-tables-only -DNDEBUG" -DWR_FUZZ=ON >/dev/null
# shellcheck disable=SC2086
cmake --build build-fuzz -j"$JOBS" --target $FUZZ_TARGETS

# The corpus merge the campaigns use, checked with the cookie target.
if [[ " $FUZZ_TARGETS " == *" cookie_fuzz "* ]]; then
  bash tests/fuzz/merge_test.sh
fi

# Runs one target; its verdict goes to build-fuzz/TARGET.verdict.
run_target() {
  local target="$1"
  local scratch="build-fuzz/corpus-scratch/$target"
  local findings="build-fuzz/findings/$target"
  rm -rf "$scratch"
  mkdir -p "$scratch" "$findings" "fuzz/corpus/$target"
  local dict=()
  [[ -f "fuzz/dict/$target.dict" ]] && dict=(-dict="fuzz/dict/$target.dict")
  # A small quarantine: with the default 256 MB, freed workbooks held back
  # by AddressSanitizer alone take a target past the memory limit below.
  if ASAN_OPTIONS=detect_leaks=1:quarantine_size_mb=64 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      "build-fuzz/$target" "${dict[@]}" -max_total_time="$SECONDS_PER_TARGET" -timeout=1 -rss_limit_mb=512 \
      -artifact_prefix="$findings/" -print_final_stats=1 "$scratch" "fuzz/corpus/$target" \
      >"build-fuzz/$target.log" 2>&1; then
    echo ok >"build-fuzz/$target.verdict"
  else
    echo fault >"build-fuzz/$target.verdict"
  fi
}

# As many targets at once as there are processors, each on its own.
started=0
for target in $FUZZ_TARGETS; do
  echo "== $target: ${SECONDS_PER_TARGET} s"
  run_target "$target" &
  started=$((started + 1))
  if (( started % JOBS == 0 )); then wait; fi
done
wait

failed=0
for target in $FUZZ_TARGETS; do
  findings="build-fuzz/findings/$target"
  if [[ "$(cat "build-fuzz/$target.verdict" 2>/dev/null)" != ok ]]; then
    echo "!! $target found a fault; its input is in $findings/ (log: build-fuzz/$target.log)"
    tail -n 40 "build-fuzz/$target.log"
    failed=1
  else
    echo "$target: $(grep -E "^stat::number_of_executed_units" "build-fuzz/$target.log" | tail -n 1 || true)"
  fi
done
exit "$failed"
