#!/bin/sh
# Listing benchmarks on generated hosts, against the floor of the machine.
#
# Hosts (built once with the host builder's generator, reused later):
#   medium  50 areas x 2,000 files (100,000 files), a third with extended
#           descriptions of 3-15 lines
#   large   500 areas x 2,000 files (1,000,000 files), the same mix
# For each host and each order (name order, and date order with -R) the
# program makes a batch listing, and in name order also the other forms
# (--charset=utf-8, --format=html, --format=json), headless (setsid, no terminal, standard
# input from /dev/null), into a file (@OUT.TXT), on a warm cache. The floor
# is reading every host file once (cat to /dev/null) plus writing a file as
# large as the listing (dd). Each figure is the best of BENCH_REPEAT runs (3).
#
# Goals: listing within 3 x the floor at both sizes and in both orders,
# large/medium within 11, peak RSS under 16 MB. Exits 1 when one is missed.
# Usage: bench/run.sh [BUILD_DIR]   (BENCH_SIZES="medium large" to choose)
set -eu
. "$(cd "$(dirname "$0")" && pwd)/common.sh"
repeat=${BENCH_REPEAT:-3}
sizes=${BENCH_SIZES:-"medium large"}

if [ ! -x /usr/bin/time ]; then
  if [ "$(id -u)" = 0 ]; then
    apt-get install -y time >/dev/null || { echo "apt-get install time failed" >&2; exit 2; }
  else
    echo "/usr/bin/time is missing: sudo apt-get install time" >&2
    exit 2
  fi
fi

hosts=$build/bench-hosts
work=$build/bench-work
mkdir -p "$hosts"
rm -rf "$work"
mkdir -p "$work"

areas_of() { case $1 in medium) echo 50 ;; large) echo 500 ;; esac; }

# A host is reused when its marker says it was built completely with the
# same generator options.
make_host() {
  size=$1
  dir=$hosts/$size
  opts="--areas $(areas_of "$size") --files 2000 --edf-share 0.33 --edf-lines 3-15 --seed 1"
  if [ -f "$dir/.bench-options" ] && [ "$(cat "$dir/.bench-options")" = "$opts" ]; then return; fi
  echo "building the $size host ($opts)..." >&2
  rm -rf "$dir"
  # shellcheck disable=SC2086
  "$mkhost" --generate $opts "$dir" >/dev/null
  echo "$opts" >"$dir/.bench-options"
}

now() { date +%s.%N; }
calc() { awk "BEGIN { print $1 }"; }
elapsed() { calc "$2 - $1"; }
min() { calc "($1 < $2) ? $1 : $2"; }
above() { [ "$(calc "($1 > $2) ? 1 : 0")" = 1 ]; }
fmt() { printf '%.3f' "$1"; }

# Best time of the listing, its peak RSS (kB) and its size; sets LIST_S,
# LIST_RSS, LIST_BYTES.
run_listing() {
  host=$1
  shift
  LIST_S=999999
  LIST_RSS=0
  i=0
  while [ $i -lt "$repeat" ]; do
    i=$((i + 1))
    rm -f "$work/OUT.TXT"
    t0=$(now)
    (cd "$work" && QUILLORY_HOME="$work/" QUILLORY_DRIVES="C=$host" VUZIZ='C:\BBS' \
      /usr/bin/time -f %M -o "$work/rss" setsid -w "$prog" "$@" @OUT.TXT </dev/null >"$work/stdout" 2>"$work/stderr") || {
      echo "listing failed ($*):" >&2
      cat "$work/stderr" >&2
      exit 2
    }
    t1=$(now)
    LIST_S=$(min "$LIST_S" "$(elapsed "$t0" "$t1")")
    rss=$(tail -1 "$work/rss")
    [ "$rss" -gt "$LIST_RSS" ] && LIST_RSS=$rss
  done
  LIST_BYTES=$(wc -c <"$work/OUT.TXT")
}

# Best time of reading every host file once and writing $2 bytes.
run_floor() {
  host=$1
  bytes=$2
  FLOOR_S=999999
  i=0
  while [ $i -lt "$repeat" ]; do
    i=$((i + 1))
    rm -f "$work/FLOOR.TXT"
    t0=$(now)
    find "$host" -type f -print0 | xargs -0 cat >/dev/null
    dd if=/dev/zero of="$work/FLOOR.TXT" bs=1M count="$bytes" iflag=count_bytes status=none
    t1=$(now)
    FLOOR_S=$(min "$FLOOR_S" "$(elapsed "$t0" "$t1")")
  done
  rm -f "$work/FLOOR.TXT"
}

status=0
results=$work/results
: >"$results"
# Form and order of each run: the text listing in both orders, the other
# forms in name order.
runs="text:name text:date utf8:name html:name json:name"
form_option() {
  case $1 in text) ;; utf8) echo --charset=utf-8 ;; html) echo --format=html ;; json) echo --format=json ;; esac
}

printf '%-7s %-5s %-5s %10s %9s %7s %7s %9s\n' size form order listing_s floor_s ratio RSS_MB listing_MB
for size in $sizes; do
  make_host "$size"
  host=$hosts/$size
  find "$host" -type f -print0 | xargs -0 cat >/dev/null  # warm the cache
  for run in $runs; do
    form=${run%%:*}
    order=${run#*:}
    opt=$(form_option "$form")
    # shellcheck disable=SC2086
    if [ "$order" = date ]; then run_listing "$host" $opt -R; else run_listing "$host" $opt; fi
    run_floor "$host" "$LIST_BYTES"
    ratio=$(calc "$LIST_S / $FLOOR_S")
    rss_mb=$(calc "$LIST_RSS / 1024")
    mark=""
    if above "$ratio" 3; then mark="$mark ratio>3"; status=1; fi
    if ! above 16 "$rss_mb"; then mark="$mark RSS>=16MB"; status=1; fi
    printf '%-7s %-5s %-5s %10s %9s %7.1f %7.1f %9.1f%s\n' "$size" "$form" "$order" "$(fmt "$LIST_S")" \
      "$(fmt "$FLOOR_S")" "$ratio" "$rss_mb" "$(calc "$LIST_BYTES / 1048576")" "${mark:+  MISSED:$mark}"
    echo "$size $form:$order $LIST_S" >>"$results"
  done
done

for run in $runs; do
  m=$(awk -v o="$run" '$1 == "medium" && $2 == o { print $3 }' "$results")
  l=$(awk -v o="$run" '$1 == "large" && $2 == o { print $3 }' "$results")
  [ -n "$m" ] && [ -n "$l" ] || continue
  scaling=$(calc "$l / $m")
  mark=""
  if above "$scaling" 11; then mark="  MISSED: scaling>11"; status=1; fi
  printf 'scaling large/medium, %s: %.1f%s\n' "$run" "$scaling" "$mark"
done
[ $status -eq 0 ] && echo "all goals met" || echo "goals missed"
exit $status
