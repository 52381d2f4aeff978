#!/usr/bin/env bash
# The grid export of 65,535, 200,000 and 1,000,000 report-like records
# (bench/export_rows_bench.cpp) through the streamed road, the streamed road
# with its columns fitted, and the road that builds each sheet's cells in
# memory, side by side in one run:
# wall and CPU seconds (best of $REPEAT), peak resident memory, sheets, file size.
#
#   bench/export_rows.sh
#   SIZES="65535 200000" REPEAT=1 bench/export_rows.sh   (defaults: the three sizes, 3)
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${BUILD_DIR:-$ROOT/build}"
REPEAT="${REPEAT:-3}"
SIZES="${SIZES:-65535 200000 1000000}"
WORK="$(mktemp -d /tmp/export-rows.XXXXXX)"
trap 'rm -rf "$WORK"' EXIT

if [ ! -x "$BUILD/export_rows_bench" ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release
  cmake --build "$BUILD" --target export_rows_bench
fi
source "$ROOT/bench/run_timed.sh"

printf "%-9s %-9s %9s %8s %8s %7s %9s\n" rows road seconds cpu_s peak_MB sheets xls_KB
for rows in $SIZES; do
  for road in streamed fitted memory; do
    read -r secs cpu mb <<<"$(run_timed "$BUILD/export_rows_bench" "$rows" "$road" "$WORK")"
    sheets=$(cat "$WORK/cmd.out")
    kb=$(( $(stat -c %s "$WORK/rows.xls") / 1024 ))
    printf "%-9s %-9s %9.3f %8.3f %8.1f %7s %9s\n" "$rows" "$road" "$secs" "$cpu" "$mb" "$sheets" "$kb"
  done
  # The same bytes from both roads (the last run of each is kept).
  "$BUILD/export_rows_bench" "$rows" streamed "$WORK" >/dev/null && mv "$WORK/rows.xls" "$WORK/streamed.xls"
  "$BUILD/export_rows_bench" "$rows" memory "$WORK" >/dev/null
  cmp -s "$WORK/streamed.xls" "$WORK/rows.xls" || echo "  (the two roads wrote different bytes for $rows rows)"
done
