# Sourced by the bench scripts (needs REPEAT and WORK set).
#
# run_timed CMD...: over $REPEAT runs, the best wall seconds, the best CPU
# seconds (user + sys, less disturbed by a busy machine) and the largest peak
# RSS in MB, as "WALL CPU MB".
run_timed() {
  local best="" best_cpu="" peak=0 i t0 t1 secs cpu kb
  for ((i = 0; i < REPEAT; i++)); do
    t0=$(date +%s%N)
    /usr/bin/time -v -o "$WORK/time.txt" "$@" >"$WORK/cmd.out" 2>"$WORK/cmd.err" || {
      echo "failed: $*" >&2; cat "$WORK/cmd.err" >&2; return 1; }
    t1=$(date +%s%N)
    secs=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", (b - a) / 1e9 }')
    cpu=$(awk -F': ' '/User time|System time/ { t += $2 } END { printf "%.3f", t }' "$WORK/time.txt")
    kb=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$WORK/time.txt")
    if [ -z "$best" ] || awk -v s="$secs" -v b="$best" 'BEGIN { exit !(s < b) }'; then best=$secs; fi
    if [ -z "$best_cpu" ] || awk -v s="$cpu" -v b="$best_cpu" 'BEGIN { exit !(s < b) }'; then best_cpu=$cpu; fi
    [ "$kb" -gt "$peak" ] && peak=$kb
  done
  echo "$best $best_cpu $(awk -v k="$peak" 'BEGIN { printf "%.1f", k / 1024 }')"
}

# merge_best FIGS1 FIGS2: the better of two "WALL CPU MB" results (least
# wall and CPU seconds, largest peak); an empty FIGS1 gives FIGS2.
merge_best() {
  if [ -z "$1" ]; then echo "$2"; return; fi
  awk -v a="$1" -v b="$2" 'BEGIN {
    split(a, x, " "); split(b, y, " ");
    printf "%s %s %s", (y[1] < x[1] ? y[1] : x[1]), (y[2] < x[2] ? y[2] : x[2]), (y[3] > x[3] ? y[3] : x[3]) }'
}
