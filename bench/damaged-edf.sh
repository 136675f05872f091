#!/bin/sh
# A damaged .EDF: one long chain of records without line ends, and every
# file's description pointing into it (file k at record k). Each file's
# description once walked the rest of the chain, so the run grew with the
# square of the file count; a description now reads no more records than
# 400 full lines fill (410).
#
# Usage: bench/damaged-edf.sh [BUILD_DIR]   (BENCH_FILES="10000 20000")
# Prints, for each file count, the run time of the damaged host and of the
# same host with no descriptions.
set -eu
. "$(cd "$(dirname "$0")" && pwd)/common.sh"
counts=${BENCH_FILES:-"10000 20000"}
work=$build/bench-edf
rm -rf "$work"
mkdir -p "$work"

now() { date +%s.%N; }

# describe N DAMAGED: a host description of N files in one area; with
# DAMAGED=1 file 1 stores N records of 250 bytes without a line end and
# file k points at record k.
describe() {
  awk -v n="$1" -v damaged="$2" 'BEGIN {
    print "dospaths C:\\BBS"
    print "area UPLOADS title=\"Damaged descriptions\""
    line = ""
    for (i = 0; i < 250; i++) line = line "x"
    for (k = 1; k <= n; k++) {
      printf "file F%07d.ZIP size=10k date=93-01-01 desc=\"file %d\"", k, k
      if (damaged && k > 1) printf " edfrecord=%d", k
      printf "\n"
      if (damaged && k == 1) for (r = 1; r <= n; r++) print "  edfraw \"" line "\""
    }
  }'
}

listing_time() {
  t0=$(now)
  (cd "$work" && QUILLORY_HOME="$work/" QUILLORY_DRIVES="C=$1" VUZIZ='C:\BBS' \
    setsid -w "$prog" @OUT.TXT </dev/null >/dev/null 2>"$work/stderr") || { cat "$work/stderr" >&2; exit 2; }
  t1=$(now)
  awk "BEGIN { printf \"%.2f\", $t1 - $t0 }"
}

printf '%-7s %12s %12s\n' files damaged_s undamaged_s
for n in $counts; do
  for d in 1 0; do
    describe "$n" "$d" >"$work/host-$n-$d.txt"
    "$mkhost" --quiet "$work/host-$n-$d.txt" "$work/host-$n-$d" >/dev/null
  done
  printf '%-7s %12s %12s\n' "$n" "$(listing_time "$work/host-$n-1")" "$(listing_time "$work/host-$n-0")"
done
