#!/usr/bin/env bash
# Merges inputs into a target's kept corpus, fuzz/corpus/TARGET, minimised.
#   scripts/fuzz-merge.sh TARGET [FOLDER...]
# The kept corpus and every FOLDER are read, never written; the minimised
# result replaces the kept corpus only once both merges have passed, so a
# failed merge loses nothing. Removing a scratch FOLDER is the caller's.
# Inputs up to 16 KB are kept for every feature they add, edges and hit
# counts alike. Larger ones are kept only for an edge that no smaller input
# reaches: their hit counts mostly mean longer loops over the same records,
# and keeping them for that alone made the compound file corpus three and a
# half times as large and pushed the kept corpora past 20 MB.
#   FUZZ_LARGE_INPUT   bytes above which an input counts as large (16384)
#   FUZZ_CORPORA       the folder of the kept corpora (fuzz/corpus), for tests
# The merges' log is build-fuzz/merge-TARGET.log.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
cd "$ROOT"

TARGET="${1:?usage: fuzz-merge.sh TARGET [FOLDER...]}"
shift
BINARY="build-fuzz/$TARGET"
[[ -x "$BINARY" ]] || { echo "no $BINARY: build build-fuzz first" >&2; exit 2; }
LARGE="${FUZZ_LARGE_INPUT:-16384}"
KEPT="${FUZZ_CORPORA:-fuzz/corpus}/$TARGET"
WORK="build-fuzz/merge-$TARGET"
LOG="build-fuzz/merge-$TARGET.log"
mkdir -p "$KEPT"

rm -rf "$WORK"
mkdir -p "$WORK/small" "$WORK/large" "$WORK/merged"
# Copies, named by content, so that equal inputs of two folders count once.
find "$KEPT" "$@" -type f -print0 | while IFS= read -r -d '' input; do
  name="$(sha1sum "$input" | cut -d' ' -f1)"
  if (( $(stat -c %s "$input") > LARGE )); then
    cp "$input" "$WORK/large/$name"
  else
    cp "$input" "$WORK/small/$name"
  fi
done

merge() {
  "$BINARY" -merge=1 -timeout=10 -rss_limit_mb=512 "$@" >>"$LOG" 2>&1
}
: >"$LOG"
merge "$WORK/merged" "$WORK/small"
# -use_counters=0: an input's features are then its edges alone.
merge -use_counters=0 "$WORK/merged" "$WORK/large"

rm -rf "$KEPT"
mv "$WORK/merged" "$KEPT"
rm -rf "$WORK"
files=$(find "$KEPT" -type f | wc -l)
size=$(du -sk --apparent-size "$KEPT" | cut -f1)
echo "$TARGET: kept corpus $files files, ${size} KB"
