#!/usr/bin/env bash
# Time `xlstool from-tsv IN.tsv OUT.xls --header` on a 65,535-row x 9-column
# UTF-8 table (plus its title line) against other BIFF8 writers given the same
# data: python3-xlwt, the HSSF writer of libapache-poi-java and the npm `xlsx`
# package (bookType biff8). The peers run as black boxes through the small
# drivers in bench/peers/. Missing peers are installed (apt-get, npm).
#
#   bench/from_tsv_peers.sh
#   ROWS=10000 REPEAT=5 bench/from_tsv_peers.sh   (defaults 65535, 3)
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${BUILD_DIR:-$ROOT/build}"
REPEAT="${REPEAT:-3}"
ROWS="${ROWS:-65535}"
PY=/usr/bin/python3
PEERS="$ROOT/bench/peers"
WORK="$(mktemp -d /tmp/tsv-peers.XXXXXX)"
trap 'rm -rf "$WORK"' EXIT

if [ ! -x "$BUILD/xlstool" ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release
  cmake --build "$BUILD" --target weekly-report xlstool
fi

missing=()
$PY -c "import xlwt" 2>/dev/null || missing+=(python3-xlwt)
[ -f /usr/share/java/poi.jar ] || missing+=(libapache-poi-java)
command -v javac >/dev/null || missing+=(default-jdk-headless)
command -v java >/dev/null || missing+=(default-jre-headless)
if [ ${#missing[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends "${missing[@]}"
fi

NODE_MODULES="$ROOT/tests/node/node_modules"
if [ ! -d "$NODE_MODULES/xlsx" ]; then
  (cd "$WORK" && npm install --silent --no-audit --no-fund xlsx >/dev/null)
  NODE_MODULES="$WORK/node_modules"
fi

# HSSF needs commons-collections4 (and commons-math3 for its formula code).
POI_CP="/usr/share/java/poi.jar:/usr/share/java/commons-collections4.jar:/usr/share/java/commons-math3.jar:/usr/share/java/commons-codec.jar"
javac -nowarn -d "$WORK" -cp "$POI_CP" "$PEERS/PoiTsvWriter.java"

IN="$WORK/report.tsv"
$PY "$ROOT/bench/report_rows.py" tsv "$ROWS" >"$IN"

# The best-of-$REPEAT timing, shared with the other bench scripts.
source "$ROOT/bench/run_timed.sh"

declare -A FIGS SIZES
# One run of a tool; FIGS keeps its best wall and CPU seconds and its
# largest peak over the rounds.
measure() {  # NAME OUT CMD...
  local name=$1 out=$2 figs; shift 2
  figs=$(REPEAT=1 run_timed "$@")
  FIGS[$name]=$(merge_best "${FIGS[$name]:-}" "$figs")
  SIZES[$name]=$(( $(stat -c %s "$out") / 1024 ))
}

# The tools take turns, round after round: the machine's speed drifts over
# minutes, and every tool should meet the same drift.
for ((round = 0; round < REPEAT; round++)); do
  measure xlstool "$WORK/ours.xls" "$BUILD/xlstool" from-tsv "$IN" "$WORK/ours.xls" --header
  measure xlwt "$WORK/xlwt.xls" $PY "$PEERS/xlwt_writer.py" "$IN" "$WORK/xlwt.xls"
  measure poi-hssf "$WORK/poi.xls" java -cp "$WORK:$POI_CP" PoiTsvWriter "$IN" "$WORK/poi.xls"
  measure sheetjs "$WORK/sheetjs.xls" env NODE_PATH="$NODE_MODULES" node "$PEERS/sheetjs_writer.cjs" "$IN" "$WORK/sheetjs.xls"
done

ours=${FIGS[xlstool]%% *}
echo
echo "from-tsv: $ROWS rows x 9 columns + title line, $(( $(stat -c %s "$IN") / 1024 )) KB of TSV (best of $REPEAT; ratios are the tool's time over ours)"
printf "%-10s %9s %8s %8s %7s %9s %7s\n" tool seconds cpu_s peak_MB ratio cpu_ratio xls_KB
read -r _ ours_cpu _ <<<"${FIGS[xlstool]}"
for name in xlstool xlwt poi-hssf sheetjs; do
  read -r secs cpu mb <<<"${FIGS[$name]}"
  awk -v n="$name" -v s="$secs" -v c="$cpu" -v m="$mb" -v o="$ours" -v oc="$ours_cpu" -v k="${SIZES[$name]}" \
    'BEGIN { printf "%-10s %9.3f %8.3f %8.1f %6.2fx %8.2fx %7d\n", n, s, c, m, (o > 0 ? s / o : 0), (oc > 0 ? c / oc : 0), k }'
done
