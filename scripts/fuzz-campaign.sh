#!/usr/bin/env bash
# Runs one long fuzzing campaign of a target built in build-fuzz, then merges
# what it found into the kept corpus and prints the row for fuzz/README.md.
#   scripts/fuzz-campaign.sh TARGET [RUNS] [SECONDS]
# RUNS (default 10,000,000) and SECONDS (default 7200) bound the campaign;
# whichever comes first ends it. The campaign runs in fork mode, so it goes
# on past an input that only looked like a hang; a crash, leak or blow-up
# ends it. Every finding is left in build-fuzz/findings/TARGET/.
# What it found is merged into the kept corpus by scripts/fuzz-merge.sh.
# The log is build-fuzz/campaign-TARGET.log.
#   FUZZ_SEEDS   more folders read as seeds, never written (for the file
#                readers: the shared corpus's workbooks under 64 KB)
#   FUZZ_JOBS    fuzzing processes the campaign runs at once (default 1);
#                RUNS counts the executions of all of them together
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
cd "$ROOT"

TARGET="${1:?usage: fuzz-campaign.sh TARGET [RUNS] [SECONDS]}"
RUNS="${2:-10000000}"
MAX_SECONDS="${3:-7200}"
JOBS="${FUZZ_JOBS:-1}"
BINARY="build-fuzz/$TARGET"
[[ -x "$BINARY" ]] || { echo "no $BINARY: build build-fuzz first" >&2; exit 2; }

SCRATCH="fuzz/corpus-$TARGET"
FINDINGS="build-fuzz/findings/$TARGET"
LOG="build-fuzz/campaign-$TARGET.log"
mkdir -p "$SCRATCH" "$FINDINGS" "fuzz/corpus/$TARGET"
dict=()
[[ -f "fuzz/dict/$TARGET.dict" ]] && dict=(-dict="fuzz/dict/$TARGET.dict")

started=$(date +%s)
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$BINARY" "${dict[@]}" -timeout=1 -rss_limit_mb=512 -max_total_time="$MAX_SECONDS" \
  -runs="$RUNS" -fork="$JOBS" -ignore_timeouts=1 -ignore_ooms=0 -ignore_crashes=0 \
  -artifact_prefix="$FINDINGS/" -print_final_stats=1 "$SCRATCH" "fuzz/corpus/$TARGET" ${FUZZ_SEEDS:-} \
  >"$LOG" 2>&1 || true
elapsed=$(( $(date +%s) - started ))

# The last status line of fork mode: "#RUNS: cov: N ft: N corp: N exec/s N ...".
status="$(grep -E '^#[0-9]+: cov:' "$LOG" | tail -n 1 || true)"
executions="$(sed -E 's/^#([0-9]+):.*/\1/' <<<"$status")"
coverage="$(sed -E 's/.* cov: ([0-9]+).*/\1/' <<<"$status")"

# "TARGET: kept corpus N files, N KB"
kept="$(bash scripts/fuzz-merge.sh "$TARGET" "$SCRATCH")"
rm -rf "$SCRATCH"

findings=$(find "$FINDINGS" -type f | wc -l)
echo "$TARGET: executions $executions, time ${elapsed} s, jobs $JOBS, cov $coverage, ${kept#*: }, findings $findings"
