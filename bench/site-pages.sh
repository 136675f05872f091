#!/bin/sh
# Peak memory and time of the HTML pages for a big board (--format=html
# into a directory): each area's page is written into its replacement as
# the walk goes, so memory stays flat however large an area (the pages were
# once held whole, in several copies, before they were written).
#
# Usage: bench/site-pages.sh [BUILD_DIR]   (BENCH_SIZES, default "huge twenty":
# one area of 200,000 files, 20 areas of 10,000)
# Prints each run's peak RSS (/usr/bin/time) and time; a run above
# BENCH_RSS_MB (16) is marked "!" and the exit code is 1.
set -eu
. "$(cd "$(dirname "$0")" && pwd)/common.sh"
sizes=${BENCH_SIZES:-"huge twenty"}
most=${BENCH_RSS_MB:-16}
[ -x /usr/bin/time ] || { echo "/usr/bin/time is missing: apt-get install time" >&2; exit 2; }
work=$build/bench-site
rm -rf "$work"
mkdir -p "$work"
status=0
printf '%-8s %10s %9s\n' host peak time
for size in $sizes; do
  make_host "$size"
  host=$hosts/$size
  warm_host "$host"  # warm the cache
  rm -rf "$work/SITE"
  t0=$(date +%s.%N)
  (cd "$work" && QUILLORY_HOME="$work/" QUILLORY_DRIVES="C=$host" VUZIZ='C:\BBS' \
    /usr/bin/time -f %M -o "$work/rss" setsid -w "$prog" 255 --format=html @SITE/ </dev/null >/dev/null 2>"$work/stderr") ||
    { cat "$work/stderr" >&2; exit 2; }
  t1=$(date +%s.%N)
  mb=$(awk "BEGIN { print $(tail -1 "$work/rss") / 1024 }")
  mark=""
  if above "$most" "$mb"; then :; else mark=" !"; status=1; fi
  printf '%-8s %7.1f MB %7.2f s%s\n' "$size" "$mb" "$(awk "BEGIN { print $t1 - $t0 }")" "$mark"
done
exit $status
