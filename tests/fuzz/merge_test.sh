#!/usr/bin/env bash
# Checks scripts/fuzz-merge.sh with the cookie target of build-fuzz, on copies
# of its kept corpus (the real one is never touched):
# - a large input that reaches nothing new is dropped, even with new hit
#   counts; one that reaches edges nothing smaller reaches is kept;
# - an input equal to a kept one is kept once;
# - the folders merged are left as they were;
# - a folder that is not there fails the merge and the kept corpus stays.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$ROOT"
TARGET=cookie_fuzz
[[ -x "build-fuzz/$TARGET" ]] || { echo "no build-fuzz/$TARGET: build build-fuzz first" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export FUZZ_CORPORA="$work/corpora"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
count() { find "$1" -type f | wc -l; }
listing() { (cd "$1" && find . -type f -exec sha1sum {} + | sort); }
merge() { bash scripts/fuzz-merge.sh "$TARGET" "$@" >/dev/null 2>&1; }

# A large input: one Cookie header repeated past 16 KB, as long loops over
# the same parsing give new hit counts and no new edge.
large_input() {
  printf 'sid\n'
  for _ in $(seq 1 1500); do printf 'sid=abc; x=1\n'; done
}

# Kept corpus plus a copy of one of its inputs and the large input.
mkdir -p "$FUZZ_CORPORA" "$work/new"
cp -r "fuzz/corpus/$TARGET" "$FUZZ_CORPORA/$TARGET"
kept_before=$(count "$FUZZ_CORPORA/$TARGET")
cp "$(find "$FUZZ_CORPORA/$TARGET" -type f | head -n 1)" "$work/new/copy-of-kept"
large_input >"$work/new/large"
(( $(stat -c %s "$work/new/large") > 16384 )) || fail "the large input is not over 16 KB"
new_before="$(listing "$work/new")"
merge "$work/new" || fail "the merge of the kept corpus and new inputs failed"
[[ "$(count "$FUZZ_CORPORA/$TARGET")" == "$kept_before" ]] \
  || fail "kept $(count "$FUZZ_CORPORA/$TARGET") inputs instead of $kept_before: a copy or the large input was kept"
[[ "$(listing "$work/new")" == "$new_before" ]] || fail "the merged folder was changed"

# Alone, the large input reaches edges that no smaller input reaches.
rm -rf "${FUZZ_CORPORA:?}/$TARGET"
mkdir -p "$work/only-large"
cp "$work/new/large" "$work/only-large/"
merge "$work/only-large" || fail "the merge of the large input alone failed"
[[ "$(count "$FUZZ_CORPORA/$TARGET")" == 1 ]] || fail "the large input alone was not kept"

# A folder that is not there: the merge fails, the kept corpus stays.
kept_listing="$(listing "$FUZZ_CORPORA/$TARGET")"
if merge "$work/not-there"; then fail "the merge of a missing folder passed"; fi
[[ "$(listing "$FUZZ_CORPORA/$TARGET")" == "$kept_listing" ]] || fail "a failed merge changed the kept corpus"

if (( failures )); then exit 1; fi
echo "fuzz-merge: ok"
