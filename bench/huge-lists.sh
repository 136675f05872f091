#!/bin/sh
# Peak memory of a run whose include list and %%FILE inclusion are huge:
# list and included files are read as streams, line by line, so memory
# stays flat whatever their size (they were once read whole: an include
# list of 200,000,000 empty lines took 8 GB).
#
# Usage: bench/huge-lists.sh [BUILD_DIR]
#   BENCH_LIST_LINES   empty lines of the include list (20000000)
#   BENCH_FILE_LINES   lines of the file a footnote mask includes (5000000)
# Prints each run's peak RSS (/usr/bin/time) and time.
set -eu
. "$(cd "$(dirname "$0")" && pwd)/common.sh"
listLines=${BENCH_LIST_LINES:-20000000}
fileLines=${BENCH_FILE_LINES:-5000000}
[ -x /usr/bin/time ] || { echo "/usr/bin/time is missing: apt-get install time" >&2; exit 2; }
work=$build/bench-lists
rm -rf "$work"
mkdir -p "$work/home"
printf 'dospaths C:\\BBS\narea UPLOADS\nfile A.ZIP size=1k date=93-01-01 desc="a"\n' >"$work/host.txt"
"$mkhost" --quiet "$work/host.txt" "$work/host" >/dev/null
awk -v n="$listLines" 'BEGIN { for (i = 0; i < n; i++) printf "\r\n"; print "UPLOADS\r" }' >"$work/LIST.TXT"
awk -v n="$fileLines" 'BEGIN { for (i = 0; i < n; i++) printf "an included line\r\n" }' >"$work/INCLUDED.TXT"
printf '%%%%%s\r\n' "$work/INCLUDED.TXT" >"$work/home/BIG.FTN"
# A file set naming the footnote mask, saved by a first run.
(cd "$work" && QUILLORY_HOME="$work/home/" QUILLORY_DRIVES="C=$work/host" VUZIZ='C:\BBS' \
  setsid -w "$prog" -N:BIG -W @/dev/null </dev/null >/dev/null 2>&1) || true

measure() {
  label=$1
  shift
  t0=$(date +%s.%N)
  (cd "$work" && QUILLORY_HOME="$work/home/" QUILLORY_DRIVES="C=$work/host" VUZIZ='C:\BBS' \
    /usr/bin/time -f %M -o "$work/rss" setsid -w "$prog" "$@" </dev/null >/dev/null 2>"$work/stderr") ||
    { cat "$work/stderr" >&2; exit 2; }
  t1=$(date +%s.%N)
  printf '%-34s %8.1f MB %7.2f s\n' "$label" "$(awk "BEGIN { print $(tail -1 "$work/rss") / 1024 }")" \
    "$(awk "BEGIN { print $t1 - $t0 }")"
}

measure "include list, $listLines lines" "/@$work/LIST.TXT" @OUT.TXT
measure "%%FILE of $fileLines lines" -N:BIG @OUT.TXT
