#!/bin/sh
# The published forms against what they are made of, each pair run in turn
# by bench/pairs.py (median of the pair-by-pair ratios):
#   zip   the listing with its download archive (--zip) against the text
#         listing followed by `gzip -1` of it (goal BENCH_ZIP_GOAL, 1.5)
#   atom  the Atom feed (--format=atom) against the text listing of the
#         same selection (goal BENCH_FEED_GOAL, 1.2); only when the program
#         offers it
# on the generated hosts of bench/run.sh (BENCH_SIZES, default "medium big").
# Usage: bench/publishing.sh [BUILD_DIR]
set -eu
. "$(cd "$(dirname "$0")" && pwd)/common.sh"
pairs=${BENCH_PAIRS:-5}
zip_goal=${BENCH_ZIP_GOAL:-1.5}
feed_goal=${BENCH_FEED_GOAL:-1.2}
sizes=${BENCH_SIZES:-"medium big"}
timer="python3 $here/pairs.py"
work=$build/bench-publishing
rm -rf "$work"
mkdir -p "$hosts" "$work"


status=0
printf '%-7s %-6s %10s %10s %8s %8s\n' host cell form_s base_s ratio goal
for size in $sizes; do
  make_host "$size"
  host=$hosts/$size
  find "$host" -type f -print0 | xargs -0 cat >/dev/null
  env="cd '$work' && export QUILLORY_HOME='$work/' QUILLORY_DRIVES='C=$host' VUZIZ='C:\\BBS'"
  text="$env && '$prog' 255 @OUT.TXT >/dev/null 2>&1"
  run_cell() {
    cell=$1
    goal=$4
    figures=$($timer "$pairs" "$2" "$3") || exit 2
    # listing_s floor_s ratio rss_kB ...
    set -- $figures
    mark=""
    if above "$3" "$goal"; then mark=" !"; status=1; fi
    printf '%-7s %-6s %10.3f %10.3f %7.2fx %7.2fx%s\n' "$size" "$cell" "$1" "$2" "$3" "$goal" "$mark"
  }
  run_cell zip "$env && exec '$prog' 255 --zip @OUT.TXT >/dev/null 2>&1" \
    "$text && gzip -1 -c '$work/OUT.TXT' >'$work/OUT.GZ'" "$zip_goal"
  if have_option '--format=[a-z|]*atom'; then
    run_cell atom "$env && exec '$prog' 255 --format=atom @OUT.XML >/dev/null 2>&1" "$text" "$feed_goal"
  fi
done
echo "medians of $pairs pairs"
exit $status
