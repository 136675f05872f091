#!/bin/sh
# Listing benchmarks on generated hosts, each run paired with the floor of
# the machine in the same loop.
#
# Hosts (built once with the host builder's generator, reused later; a third
# of the files with extended descriptions of 3-15 lines):
#   medium  50 areas x 2,000 files      (100,000 files)
#   large   500 areas x 2,000 files     (1,000,000 files)
#   big     100 areas x 10,000 files    (1,000,000 files)
#   wide    50 areas x 20,000 files     (1,000,000 files)
#   huge    1 area x 200,000 files      (peak RSS of one very large area)
# Cells of each host: the text listing in name order and in date order (-R),
# and in name order the other forms (UTF-8 text, HTML, JSON, and the Atom
# feed and the archive when the program has them), each into a file
# (@OUT.TXT); then the text listing and the HTML page to standard output
# redirected to a file and to a pipe. Every run is headless (new session, standard input from
# /dev/null) on a warm cache.
#
# The floor of a cell: reading every host file once (cat to /dev/null) and
# writing as many bytes as the listing (dd) the same way the listing went:
# to a file, or through a pipe to cat. bench/pairs.py runs listing and floor
# in turn, BENCH_PAIRS times (5) after a warm-up pair, and the cell's figure
# is the median of the pair-by-pair ratios.
#
# Goals, marked in the table with "!" and exit code 1 when one is missed:
# each cell of the medium, large, big and wide hosts within BENCH_GOAL (1.5)
# x its floor, large/medium within 10.5, peak RSS under 16 MB in every run.
# The huge host's goal is its peak RSS: its figures are shown, marked "~"
# where they pass the ratio goal, which is not theirs to meet.
# Usage: bench/run.sh [BUILD_DIR]   (BENCH_SIZES="medium large" to choose)
set -eu
. "$(cd "$(dirname "$0")" && pwd)/common.sh"
pairs=${BENCH_PAIRS:-5}
goal=${BENCH_GOAL:-1.5}
sizes=${BENCH_SIZES:-"medium large big wide huge"}

command -v python3 >/dev/null || { echo "python3 is needed for the benchmarks" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time (GNU time) is needed for the benchmarks" >&2; exit 2; }
timer="python3 $here/pairs.py"

work=$build/bench-work
mkdir -p "$hosts"
rm -rf "$work"
mkdir -p "$work"

# Cells: name:form-options:path. Paths: file (@OUT.TXT), stdout (> OUT.TXT),
# pipe (| cat > /dev/null).
cells="name::file date:-R:file utf8:--charset=utf-8:file html:--format=html:file json:--format=json:file"
have_option '--format=[a-z|]*atom' && cells="$cells atom:--format=atom:file"
have_option '--zip' && cells="$cells zip:--zip:file"
cells="$cells stdout::stdout pipe::pipe"
# The HTML page to standard output and into a pipe: its head, which names
# every area with its count, comes before the body there.
cells="$cells hstdout:--format=html:stdout hpipe:--format=html:pipe"

env_of() { printf "cd '%s' && export QUILLORY_HOME='%s/' %s" "$work" "$work" "$(source_of "$1")"; }

status=0
results=$work/results
rss_log=$work/rss
: >"$results"
header="host   "
for cell in $cells; do header="$header $(printf '%8s' "${cell%%:*}")"; done
echo "$header   RSS_MB"
for size in $sizes; do
  make_host "$size"
  host=$hosts/$size
  warm_host "$host"  # warm the cache
  line=$(printf '%-7s' "$size")
  peak=0
  for cell in $cells; do
    name=${cell%%:*}
    rest=${cell#*:}
    opt=${rest%%:*}
    path=${rest#*:}
    prefix=$(env_of "$host")
    # The listing once, for its size (and to fail early with its message).
    rm -f "$work/OUT.TXT" "$work/OUT.ZIP"
    sh -c "$prefix && exec '$prog' 255 $opt @OUT.TXT </dev/null >/dev/null 2>'$work/stderr'" || {
      echo "listing failed ($size $name):" >&2
      cat "$work/stderr" >&2
      exit 2
    }
    bytes=$(wc -c <"$work/OUT.TXT")
    read_host=$(read_host_of "$host")
    # The archive's floor also compresses the listing once (gzip -1).
    compress=true
    if [ -f "$work/OUT.ZIP" ]; then
      mv "$work/OUT.TXT" "$work/PLAIN.TXT"
      compress="gzip -1 -c '$work/PLAIN.TXT' >'$work/FLOOR.GZ'"
    fi
    # The program's own peak RSS, written by time(1) into $rss_log.
    measured="/usr/bin/time -q -f %M -a -o '$rss_log' '$prog'"
    case $path in
      file)
        listing="$prefix && exec $measured 255 $opt @OUT.TXT >/dev/null 2>/dev/null"
        floor="$read_host && dd if=/dev/zero of='$work/FLOOR.TXT' bs=1M count=$bytes iflag=count_bytes status=none && $compress" ;;
      stdout)
        listing="$prefix && exec $measured 255 $opt >'$work/OUT.TXT' 2>/dev/null"
        floor="$read_host && dd if=/dev/zero of='$work/FLOOR.TXT' bs=1M count=$bytes iflag=count_bytes status=none" ;;
      pipe)
        listing="$prefix && $measured 255 $opt 2>/dev/null | cat >/dev/null"
        floor="$read_host && dd if=/dev/zero bs=1M count=$bytes iflag=count_bytes status=none | cat >/dev/null" ;;
    esac
    figures=$($timer "$pairs" "$listing" "$floor" "$rss_log") || exit 2
    set -- $figures
    ratio=$3
    rss=$4
    [ "$rss" -gt "$peak" ] && peak=$rss
    mark=" "
    if above "$ratio" "$goal"; then
      case $size in
        huge) mark="~" ;;
        *) mark="!"; status=1 ;;
      esac
    fi
    line="$line $(printf '%7.2fx%s' "$ratio" "$mark")"
    echo "$size $name $1 $2 $ratio $rss" >>"$results"
  done
  rm -f "$work/FLOOR.TXT" "$work/FLOOR.GZ" "$work/PLAIN.TXT"
  rss_mb=$(calc "$peak / 1024")
  rss_mark=""
  if ! above 16 "$rss_mb"; then rss_mark="!"; status=1; fi
  echo "$line $(printf '%7.1f' "$rss_mb")$rss_mark"
done

# Scaling: the large host's listing time over the medium host's, per cell.
for cell in $cells; do
  name=${cell%%:*}
  m=$(awk -v c="$name" '$1 == "medium" && $2 == c { print $3 }' "$results")
  l=$(awk -v c="$name" '$1 == "large" && $2 == c { print $3 }' "$results")
  [ -n "$m" ] && [ -n "$l" ] || continue
  scaling=$(calc "$l / $m")
  mark=""
  if above "$scaling" 10.5; then mark="  MISSED: scaling>10.5"; status=1; fi
  printf 'scaling large/medium, %s: %.1f%s\n' "$name" "$scaling" "$mark"
done
echo "medians of $pairs pairs; raw figures (host cell listing_s floor_s ratio rss_kB) in $results"
[ $status -eq 0 ] && echo "all goals met" || echo "goals missed (marked !)"
exit $status
