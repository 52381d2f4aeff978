#!/usr/bin/env bash
# Instructions per render of the report page: report_page_bench under
# callgrind, counting only inside WebApplication::RenderPage and dividing by
# the number of renders; the page read of the report store is shown apart.
#
#   bash bench/render_instructions.sh [BUILD_DIR]   (default build)
# Environment: FILTER (benchmark filter, default BM_ReportPageFirst; BM_ReportPageMiddle,
# BM_ReportPageChanged for the first page after a change by someone else).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
FILTER="${FILTER:-BM_ReportPageFirst}"
command -v valgrind >/dev/null || { echo "valgrind is missing (apt-get install valgrind)" >&2; exit 1; }
[ -x "$BUILD/report_page_bench" ] || cmake --build "$BUILD" --target report_page_bench
OUT="$(mktemp -d)"
trap 'rm -rf "$OUT"' EXIT
timeout 1800 valgrind --tool=callgrind --toggle-collect='web::WebApplication::RenderPage*' \
  --callgrind-out-file="$OUT/cg.out" "$BUILD/report_page_bench" --benchmark_filter="$FILTER" \
  --benchmark_min_time=0.2 >"$OUT/log" 2>&1
# Callgrind names a function in full once, then by its number alone.
renders="$(awk '
  /^c?fn=\([0-9]+\) web::WebApplication::RenderPage/ { match($0, /\([0-9]+\)/); id = substr($0, RSTART, RLENGTH) }
  id != "" && $0 ~ /^cfn=/ && index($0, id) == 5 { getline; split($1, c, "="); n += c[2] }
  END { print n }' "$OUT/cg.out")"
inclusive() {  # function name pattern -> inclusive instructions
  callgrind_annotate --inclusive=yes "$OUT/cg.out" 2>/dev/null | grep -F "$1" | head -1 | awk '{ gsub(",", "", $1); print $1 }' || true
}
total="$(inclusive 'web::WebApplication::RenderPage')"
store="$(inclusive 'app::ReportStore::SharedPage(')"
source="$(inclusive 'pages::ReportGridSource::SharedRows(')"
count="$(inclusive 'app::ReportStore::RowCount(')"
awk -v t="$total" -v s="${store:-0}" -v g="${source:-0}" -v c="${count:-0}" -v n="$renders" -v f="$FILTER" 'BEGIN {
  printf "%s: %d renders\n", f, n
  printf "%-44s %10s\n", "per render", "instr"
  printf "%-44s %10.0f\n", "whole render", t / n
  printf "%-44s %10.0f\n", "  report store page read (ReportStore::SharedPage)", s / n
  printf "%-44s %10.0f\n", "  its rows made grid rows (rest of the source)", (g - s) / n
  printf "%-44s %10.0f\n", "  row count (ReportStore::RowCount)", c / n
  printf "%-44s %10.0f\n", "  everything else (page, controls, grid)", (t - g - c) / n
}'
